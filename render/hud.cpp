// The HUD: crosshair, weapon view, stats line and health bar, weapon and slot boxes, hurt border, death panel.
// Every position is a fixed pixel position on the 320×240 frame; the weapon pictures are tables of boxes.
#include "render/hud.h"

#include <cstdint>
#include <span>

#include "render/draw.h"
#include "render/ui_text.h"

namespace {

// One filled box of a weapon picture: x, y of its top-left corner (y relative to the weapon's base row for the
// weapon itself, absolute for the flash), its size and colour.
struct HudBox {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  uint32_t colour;
};

// A weapon as the HUD shows it: its picture, drawn from the base row (restRow, or firingRow while the muzzle
// flash timer runs, when the flash boxes are drawn first), and its name in the weapon box.
struct WeaponHud {
  int32_t restRow;
  int32_t firingRow;
  std::span<const HudBox> flash;
  std::span<const HudBox> body;
  const char* name;
  uint32_t nameColour;
};

// The knife thrusts up while it strikes; it has no flash.
constexpr HudBox kKnifeBody[] = {
    {166, 0, 6, 26, 0xD0D0D0},    // blade
    {168, 0, 2, 26, 0xFFFFFF},    // blade edge
    {167, -4, 4, 4, 0xB0B0B0},    // tip
    {168, -7, 2, 3, 0xE0E0E0},    // point
    {160, 26, 18, 5, 0xD4AF37},   // guard
    {164, 31, 10, 22, 0x502A10},  // grip
};

constexpr HudBox kPistolFlash[] = {
    {157, 165, 7, 18, 0xFFFF00},
    {152, 170, 17, 8, 0xFFAA00},
    {158, 168, 5, 12, 0xFFFFFF},
};
constexpr HudBox kPistolBody[] = {
    {154, 0, 13, 28, 0x3A3A3A},   // barrel
    {156, 0, 9, 28, 0x555555},    // barrel
    {158, 0, 5, 28, 0x777777},    // barrel highlight
    {150, 24, 21, 24, 0x252525},  // body
    {152, 26, 17, 22, 0x453020},  // grip
};

constexpr HudBox kShotgunFlash[] = {
    {146, 155, 28, 22, 0xFFAA00},
    {150, 158, 20, 16, 0xFFFF00},
    {154, 162, 12, 10, 0xFFFFFF},
};
constexpr HudBox kShotgunBody[] = {
    {148, 0, 10, 32, 0x2B2B2B},   // left barrel
    {150, 0, 6, 32, 0x484848},    // left barrel highlight
    {162, 0, 10, 32, 0x2B2B2B},   // right barrel
    {164, 0, 6, 32, 0x484848},    // right barrel highlight
    {158, 0, 4, 32, 0x222222},    // gap between the barrels
    {144, 20, 32, 18, 0x603818},  // stock
    {146, 20, 28, 14, 0x7A4820},  // stock face
};

constexpr WeaponHud kKnifeHud = {190, 178, {}, kKnifeBody, kKnifeName.data(), 0x00FFFF};
constexpr WeaponHud kPistolHud = {192, 195, kPistolFlash, kPistolBody, kPistolName.data(), 0xFFFF00};
constexpr WeaponHud kShotgunHud = {188, 192, kShotgunFlash, kShotgunBody, kShotgunName.data(), 0xFFAA00};

// Any weapon value but the knife and the shotgun shows the pistol.
const WeaponHud& WeaponHudFor(int32_t weapon) {
  if (weapon == kWeaponKnife) return kKnifeHud;
  if (weapon == kWeaponShotgun) return kShotgunHud;
  return kPistolHud;
}

constexpr uint32_t kHealthLowColour = 0xFF2222;
constexpr uint32_t kHealthColour = 0x00CC33;
constexpr int32_t kHealthLowLimit = 30;      // health at or below this shows the red bar
constexpr uint32_t kHealthBarFill = 48;      // pixels of fill at full health
constexpr uint32_t kDefaultMaxHealth = 100;  // stands in for a maxHealth of 0

void DrawCrosshair(Framebuffer& frame) {
  FillBox(frame, 156, 120, 9, 1, 0xFFFFFF);
  FillBox(frame, 160, 116, 1, 9, 0xFFFFFF);
  FillBox(frame, 160, 120, 1, 1, 0x00FF00);
}

void DrawWeaponView(Framebuffer& frame, const WeaponHud& weapon, int32_t muzzleFlashTimer) {
  bool firing = muzzleFlashTimer != 0;
  if (firing) {
    for (const HudBox& b : weapon.flash) FillBox(frame, b.x, b.y, b.width, b.height, b.colour);
  }
  int32_t row = firing ? weapon.firingRow : weapon.restRow;
  for (const HudBox& b : weapon.body) FillBox(frame, b.x, row + b.y, b.width, b.height, b.colour);
}

// The fill is (health × 48) / maxHealth in unsigned arithmetic, at most 48 pixels.
int32_t HealthBarWidth(const PlayerState& p) {
  uint32_t maxHealth = p.maxHealth == 0 ? kDefaultMaxHealth : static_cast<uint32_t>(p.maxHealth);
  uint32_t w = static_cast<uint32_t>(p.health) * kHealthBarFill / maxHealth;
  return static_cast<int32_t>(w > kHealthBarFill ? kHealthBarFill : w);
}

void DrawStatsLine(Framebuffer& frame, const PlayerState& p, int32_t debugHud) {
  DrawString(frame, 8, 8, kHudHealthLabel.data(), 0x00FF00);
  DrawNumber(frame, 34, 8, static_cast<uint32_t>(p.health), 0xFFFFFF);
  FillBox(frame, 66, 8, 50, 8, 0x441010);
  DrawFrame(frame, 66, 8, 50, 8, 0xFFFFFF);
  int32_t w = HealthBarWidth(p);
  if (w > 0) FillBox(frame, 67, 9, w, 6, p.health > kHealthLowLimit ? kHealthColour : kHealthLowColour);
  DrawString(frame, 126, 8, kHudAmmoLabel.data(), 0xFFFF00);
  DrawNumber(frame, 168, 8, static_cast<uint32_t>(p.ammo), 0xFFFF00);
  if (p.keys > 0) {
    DrawString(frame, 204, 8, kHudKeyLabel.data(), 0xFF00FF);
    DrawNumber(frame, 238, 8, static_cast<uint32_t>(p.keys), 0xFF00FF);
  }
  if (debugHud != 0) {
    DrawString(frame, 8, 20, kHudScoreLabel.data(), 0x00FFFF);
    DrawNumber(frame, 58, 20, static_cast<uint32_t>(p.score), 0x00FFFF);
  }
}

void DrawWeaponBox(Framebuffer& frame, const WeaponHud& weapon) {
  FillBox(frame, 228, 222, 88, 14, 0x141414);
  DrawFrame(frame, 228, 222, 88, 14, 0x444444);
  DrawString(frame, 233, 225, weapon.name, weapon.nameColour);
}

// Three slots at x = 287, 295, 303; the current one is outlined again in yellow.
void DrawSlotBoxes(Framebuffer& frame, int32_t weapon) {
  for (int32_t slot = 0; slot < 3; ++slot) DrawFrame(frame, 287 + 8 * slot, 225, 6, 8, 0x555555);
  DrawFrame(frame, 287 + 8 * weapon, 225, 6, 8, 0xFFFF00);
}

void DrawHurtBorder(Framebuffer& frame) {
  FillBox(frame, 0, 0, 320, 3, 0xFF0000);
  FillBox(frame, 0, 237, 320, 3, 0xFF0000);
  FillBox(frame, 0, 0, 3, 240, 0xFF0000);
  FillBox(frame, 317, 0, 3, 240, 0xFF0000);
}

void DrawDeathPanel(Framebuffer& frame) {
  FillBox(frame, 20, 95, 280, 50, 0x880000);
  DrawFrame(frame, 20, 95, 280, 50, 0xFFFFFF);
  DrawString(frame, 32, 114, kDeathPanelText.data(), 0xFFFF00);
}

}  // namespace

void DrawHud(Framebuffer& frame, const FrameSource& source) {
  const GameOptions& options = source.options;
  const PlayerState& p = source.player;
  if (options.weaponsEnabled != 0 && options.showWeapons != 0 && p.currentWeapon != kWeaponNone) {
    const WeaponHud& weapon = WeaponHudFor(p.currentWeapon);
    if (options.crosshairShown != 0) DrawCrosshair(frame);
    DrawWeaponView(frame, weapon, p.muzzleFlashTimer);
    DrawStatsLine(frame, p, options.debugHud);
    DrawWeaponBox(frame, weapon);
    DrawSlotBoxes(frame, p.currentWeapon);
  }
  if (p.hurtFlashTimer > 0) DrawHurtBorder(frame);
  if (p.dead != 0) DrawDeathPanel(frame);
}

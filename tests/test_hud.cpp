// The HUD over a cleared frame: health bar, key count, the weapon gates, flash and recoil, the death panel,
// and the HUD's place in the composed frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/shell.h"
#include "game/options.h"
#include "platform/headless/headless.h"
#include "render/draw.h"
#include "render/hud.h"
#include "render/ui_text.h"
#include "tests/engine_fixture.h"

namespace {

constexpr uint32_t kClear = 0x123456;

class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = MakeBuiltInLevelEngine();
    reference = std::make_unique<Framebuffer>();
  }
  PlayerState& player() { return engine->game.world.player; }
  GameOptions& options() { return engine->game.options; }
  Framebuffer& frame() { return engine->render.frame; }
  uint32_t Pixel(int x, int y) const { return engine->render.frame.pixels[y * kScreenWidth + x]; }
  void Draw() {
    for (uint32_t& p : frame().pixels) p = kClear;
    DrawHud(frame(), FrameSourceOf(engine->game));
  }
  int CountOf(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : engine->render.frame.pixels) n += p == colour ? 1 : 0;
    return n;
  }
  // Whether rows y..y+7 of columns x..x+width−1 match what the text alone draws at (x, y) on the background.
  bool ShowsText(int x, int y, const char* text, uint32_t colour, int width, uint32_t background = kClear) {
    for (uint32_t& p : reference->pixels) p = background;
    DrawString(*reference, x, y, text, colour);
    for (int row = y; row < y + 8; ++row) {
      for (int col = x; col < x + width; ++col) {
        if (reference->pixels[row * kScreenWidth + col] != Pixel(col, row)) return false;
      }
    }
    return true;
  }
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Framebuffer> reference;
};

TEST_F(Hud, HealthBarWidthAndColour) {
  struct Case {
    int32_t health;
    int32_t maxHealth;
    int32_t width;  // pixels of fill from x = 67
    uint32_t colour;
  };
  const Case cases[] = {
      {31, 100, 14, 0x00CC33},  {30, 100, 14, 0xFF2222}, {0, 100, 0, 0},           {1, 100, 0, 0},
      {100, 100, 48, 0x00CC33}, {50, 0, 24, 0x00CC33},   {150, 100, 48, 0x00CC33}, {10, 20, 24, 0xFF2222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "health " << c.health << " of " << c.maxHealth);
    player().health = c.health;
    player().maxHealth = c.maxHealth;
    Draw();
    EXPECT_EQ(Pixel(66, 8), 0xFFFFFFu);  // outline
    EXPECT_EQ(Pixel(115, 15), 0xFFFFFFu);
    for (int x = 67; x < 67 + 48; ++x) {
      uint32_t want = x < 67 + c.width ? c.colour : 0x441010u;
      ASSERT_EQ(Pixel(x, 9), want) << "x " << x;
      ASSERT_EQ(Pixel(x, 14), want) << "x " << x;
    }
  }
}

TEST_F(Hud, StatsLineFiguresAndKeys) {
  player().health = 87;
  player().ammo = 12;
  player().score = 350;
  Draw();
  EXPECT_TRUE(ShowsText(8, 8, "HP:", 0x00FF00, 26));
  EXPECT_TRUE(ShowsText(34, 8, "87", 0xFFFFFF, 32));
  EXPECT_TRUE(ShowsText(126, 8, "AMMO:", 0xFFFF00, 42));
  EXPECT_TRUE(ShowsText(168, 8, "12", 0xFFFF00, 24));
  EXPECT_EQ(CountOf(0xFF00FF), 0);  // no keys: no "KEY:" and no number
  EXPECT_EQ(CountOf(0x00FFFF), 0);  // the score only with the debug lines

  player().keys = 1;
  options().debugHud = 1;
  Draw();
  EXPECT_TRUE(ShowsText(204, 8, "KEY:", 0xFF00FF, 34));
  EXPECT_TRUE(ShowsText(238, 8, "1", 0xFF00FF, 16));
  EXPECT_TRUE(ShowsText(8, 20, "SCORE:", 0x00FFFF, 50));
  EXPECT_TRUE(ShowsText(58, 20, "350", 0x00FFFF, 32));
}

// Each gate alone hides the weapon part; the hurt border and the death panel stay.
TEST_F(Hud, WeaponsOffLeaveOnlyHurtBorderAndDeathPanel) {
  void (*gates[])(GameOptions&, PlayerState&) = {
      [](GameOptions& o, PlayerState&) { o.weaponsEnabled = 0; },
      [](GameOptions& o, PlayerState&) { o.showWeapons = 0; },
      [](GameOptions&, PlayerState& p) { p.currentWeapon = kWeaponNone; },
      [](GameOptions& o, PlayerState& p) { ApplyWeaponsOffPreset(o, p); },
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "gate " << i);
    SetUp();
    gates[i](options(), player());
    player().muzzleFlashTimer = 3;
    Draw();
    EXPECT_EQ(CountOf(kClear), kScreenPixels);

    player().hurtFlashTimer = 2;
    player().dead = 1;
    Draw();
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(319, 239), 0xFF0000u);
    EXPECT_EQ(Pixel(2, 120), 0xFF0000u);
    EXPECT_EQ(Pixel(3, 120), kClear);
    EXPECT_EQ(Pixel(21, 96), 0x880000u);
    EXPECT_EQ(Pixel(66, 8), kClear);  // no stats line
    EXPECT_EQ(Pixel(10, 10), kClear);
    EXPECT_EQ(Pixel(230, 224), kClear);  // no weapon box
    EXPECT_EQ(Pixel(160, 160), kClear);  // no weapon view
  }
}

// Pixels that tell where each weapon stands at rest and while the muzzle flash timer runs.
TEST_F(Hud, WeaponViewsWithFlashAndRecoil) {
  struct Case {
    int32_t weapon;
    int32_t timer;
    int x;
    int y;
    uint32_t colour;
  };
  const Case cases[] = {
      // The knife thrusts up 12 rows; its point is 7 rows above the base row.
      {0, 0, 168, 183, 0xE0E0E0},
      {0, 0, 168, 182, kClear},
      {0, 0, 165, 221, 0x502A10},
      {0, 4, 168, 171, 0xE0E0E0},
      {0, 4, 168, 170, kClear},
      {0, 4, 165, 209, 0x502A10},
      // The pistol recoils 3 rows down and draws its flash first.
      {1, 0, 158, 192, 0x777777},
      {1, 0, 158, 191, kClear},
      {1, 0, 160, 166, kClear},
      {1, 6, 158, 195, 0x777777},
      {1, 6, 158, 194, kClear},
      {1, 6, 160, 166, 0xFFFF00},
      {1, 6, 153, 171, 0xFFAA00},
      {1, 6, 160, 170, 0xFFFFFF},
      {1, 6, 160, 181, 0xFFFF00},
      {1, 6, 151, 219, 0x252525},
      // Any other weapon value shows the pistol.
      {3, 0, 158, 192, 0x777777},
      // The shotgun recoils 4 rows down.
      {2, 0, 160, 188, 0x222222},
      {2, 0, 160, 187, kClear},
      {2, 0, 145, 208, 0x603818},
      {2, 5, 160, 192, 0x222222},
      {2, 5, 160, 191, kClear},
      {2, 5, 147, 156, 0xFFAA00},
      {2, 5, 151, 159, 0xFFFF00},
      {2, 5, 155, 163, 0xFFFFFF},
      {2, 5, 147, 225, 0x7A4820},
      {2, 5, 145, 229, 0x603818},
  };
  options().crosshairShown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " timer " << c.timer << " at " << c.x << ", "
                                    << c.y);
    player().currentWeapon = c.weapon;
    player().muzzleFlashTimer = c.timer;
    Draw();
    EXPECT_EQ(Pixel(c.x, c.y), c.colour);
  }
}

TEST_F(Hud, CrosshairWeaponBoxAndSlots) {
  struct Case {
    int32_t weapon;
    const char* name;
    uint32_t colour;
  };
  const Case cases[] = {{0, "KNIFE", 0x00FFFF}, {1, "PISTOL", 0xFFFF00}, {2, "SHOTGUN", 0xFFAA00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player().currentWeapon = c.weapon;
    Draw();
    EXPECT_EQ(Pixel(160, 120), 0x00FF00u);
    EXPECT_EQ(Pixel(156, 120), 0xFFFFFFu);
    EXPECT_EQ(Pixel(160, 124), 0xFFFFFFu);
    EXPECT_EQ(Pixel(155, 120), kClear);
    EXPECT_EQ(Pixel(228, 222), 0x444444u);
    EXPECT_EQ(Pixel(229, 223), 0x141414u);
    EXPECT_TRUE(ShowsText(233, 225, c.name, c.colour, 54, 0x141414));
    for (int slot = 0; slot < 3; ++slot) {
      EXPECT_EQ(Pixel(287 + 8 * slot, 225), slot == c.weapon ? 0xFFFF00u : 0x555555u) << "slot " << slot;
    }
  }
  options().crosshairShown = 0;
  Draw();
  EXPECT_EQ(Pixel(160, 120), kClear);
  EXPECT_EQ(Pixel(156, 120), kClear);
}

// The panel lies over the rest of the HUD: the crosshair is under it.
TEST_F(Hud, DeathPanel) {
  player().health = 0;
  player().dead = 1;
  Draw();
  EXPECT_EQ(Pixel(20, 95), 0xFFFFFFu);
  EXPECT_EQ(Pixel(299, 144), 0xFFFFFFu);
  EXPECT_EQ(Pixel(19, 95), kClear);
  EXPECT_EQ(Pixel(160, 124), 0x880000u);
  EXPECT_TRUE(ShowsText(32, 114, kDeathPanelText.data(), 0xFFFF00, 23 * 8, 0x880000));
  EXPECT_EQ(Pixel(0, 0), kClear);  // no hurt border without the timer
}

// As the shell composes a frame: the HUD over the overlay, and none of it while a cutscene runs.
TEST(HudInFrame, OverOverlayAndNotDuringCutscenes) {
  headless::Reset();
  auto engine = MakeBuiltInLevelEngine();
  engine->game.options.debugHud = 1;
  engine->game.world.player.hurtFlashTimer = 3;
  const uint32_t* pixels = engine->render.frame.pixels;
  DrawAndPresentFrame(*engine);
  EXPECT_EQ(pixels[223 * kScreenWidth + 229], 0x141414u);  // the weapon box on the help band
  EXPECT_EQ(pixels[9 * kScreenWidth + 67], 0x00CC33u);     // the health bar across the banner
  EXPECT_EQ(pixels[0], 0xFF0000u);

  engine->game.cutscene.active = 1;
  DrawAndPresentFrame(*engine);
  EXPECT_NE(pixels[223 * kScreenWidth + 229], 0x141414u);
  EXPECT_NE(pixels[9 * kScreenWidth + 67], 0x00CC33u);
  EXPECT_NE(pixels[0], 0xFF0000u);
  headless::Reset();
}

}  // namespace

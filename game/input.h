// What the game reads of its input: the input record one sample fills, and the action table that binds
// every action to its keys and pad controls by default. Sampling (app/keyboard), the controls file
// (app/controls), clearing and the help (app/usage) walk the table; nothing else lists keys.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/virtual_keys.h"

constexpr int kBindingCount = 24;  // just-pressed rows: twelve single bindings, three weapon digits, five menu
                                   // digits, two weapon steps, the quick save and the quick load

// One just-pressed binding's own down level (0/1).
struct RowLevel {
  uint8_t down = 0;
};

struct InputState {
  // Held keys, rewritten on every focused sample.
  uint8_t forward = 0;
  uint8_t back = 0;
  uint8_t strafeLeft = 0;
  uint8_t strafeRight = 0;
  uint8_t turnLeft = 0;
  uint8_t turnRight = 0;
  uint8_t run = 0;
  // Just-pressed flags.
  uint8_t usePressed = 0;
  uint8_t firePressed = 0;
  uint8_t restartPressed = 0;
  uint8_t cutscenePressed = 0;
  uint8_t skipPressed = 0;
  uint8_t minimapPressed = 0;
  uint8_t screenshotPressed = 0;
  uint8_t debugHudPressed = 0;
  uint8_t flashlightPressed = 0;
  uint8_t lightingModePressed = 0;
  uint8_t pausePressed = 0;
  uint8_t weaponPressed[3] = {};
  uint8_t menuPressed[5] = {};
  uint8_t savePressed = 0;
  uint8_t loadPressed = 0;
  // The pointer's turn (angle units, 1/512 turn; positive turns right) gathered by the samples since the last
  // tick; the next tick turns by it, and it is cleared with the just-pressed flags.
  int32_t mouseTurn = 0;
  // Down levels of the just-pressed rows of the action table, in table order.
  RowLevel rowLevels[kBindingCount] = {};
  // Whether the game window was the foreground window at the last sample.
  int32_t windowFocused = 1;
};

// How a row's field follows its keys.
enum class BindingKind : uint8_t {
  kHeld,        // the field is the keys' level at every sample
  kTickEdge,    // set on a press, kept until the end of the next game tick
  kFrameEdge,   // set on a press, kept until a frame has used it (the screenshot)
  kWeaponStep,  // a press sets the weapon flag of the weapon step places after the one in hand (no field)
};

constexpr int kWeaponCount = 3;

struct ActionBinding {
  BindingKind kind;
  const char* name;                // the action's name in the controls file (app/controls.h)
  int firstKey;                    // 0 = none (the row is then the pad's alone)
  int secondKey;                   // 0 = none
  int firstPad;                    // the pad control bound by default (platform/virtual_keys.h), 0 = none
  int secondPad;                   // 0 = none
  uint8_t& (*field)(InputState&);  // the level or flag the keys drive; null for a weapon step
  const char* what;                // the action's line in the help; rows with the same text share one line
  int step = 0;                    // kWeaponStep: +1 the next weapon, -1 the previous one
};

// Every binding, held keys first, then the just-pressed rows in the order they are sampled (which is the
// order of InputState::rowLevels). A key may appear in several rows: it then sets each of them. The help's key
// table and the man page are written from this table, in its order (app/usage.cpp); the controls file starts
// from it (app/controls.h).
// clang-format off
inline constexpr ActionBinding kActionTable[] = {
    {BindingKind::kHeld, "forward", vk::kW, vk::kUp, pad::kDpadUp, pad::kStickUp,
     [](InputState& s) -> uint8_t& { return s.forward; }, "walk forward"},
    {BindingKind::kHeld, "back", vk::kS, vk::kDown, pad::kDpadDown, pad::kStickDown,
     [](InputState& s) -> uint8_t& { return s.back; }, "walk back"},
    {BindingKind::kHeld, "strafe_left", vk::kA, 0, pad::kX, 0,
     [](InputState& s) -> uint8_t& { return s.strafeLeft; }, "strafe left"},
    {BindingKind::kHeld, "strafe_right", vk::kD, 0, pad::kB, 0,
     [](InputState& s) -> uint8_t& { return s.strafeRight; }, "strafe right"},
    {BindingKind::kHeld, "turn_left", vk::kLeft, 0, pad::kDpadLeft, pad::kStickLeft,
     [](InputState& s) -> uint8_t& { return s.turnLeft; }, "turn left"},
    {BindingKind::kHeld, "turn_right", vk::kRight, 0, pad::kDpadRight, pad::kStickRight,
     [](InputState& s) -> uint8_t& { return s.turnRight; }, "turn right"},
    {BindingKind::kHeld, "run", vk::kShift, 0, pad::kLeftTrigger, 0,
     [](InputState& s) -> uint8_t& { return s.run; }, "run"},
    {BindingKind::kTickEdge, "use", vk::kE, vk::kSpace, pad::kA, 0,
     [](InputState& s) -> uint8_t& { return s.usePressed; }, "use (open and close doors, switches, portals)"},
    {BindingKind::kTickEdge, "fire", vk::kControl, vk::kLButton, pad::kRightTrigger, 0,
     [](InputState& s) -> uint8_t& { return s.firePressed; }, "fire"},
    {BindingKind::kTickEdge, "fire2", vk::kSpace, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.firePressed; }, "fire"},
    {BindingKind::kTickEdge, "restart", vk::kR, 0, pad::kY, 0,
     [](InputState& s) -> uint8_t& { return s.restartPressed; }, "restart after death"},
    {BindingKind::kTickEdge, "cutscene", vk::kC, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.cutscenePressed; }, "play the level's cutscene"},
    {BindingKind::kTickEdge, "skip_cutscene", vk::kTab, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.skipPressed; }, "skip the cutscene"},
    {BindingKind::kTickEdge, "minimap", vk::kM, 0, pad::kBack, 0,
     [](InputState& s) -> uint8_t& { return s.minimapPressed; }, "minimap on/off"},
    {BindingKind::kFrameEdge, "screenshot", vk::kF12, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.screenshotPressed; },
     "screenshot (screenshot.bmp in the working directory)"},
    {BindingKind::kTickEdge, "debug_hud", vk::kF1, vk::kH, 0, 0,
     [](InputState& s) -> uint8_t& { return s.debugHudPressed; }, "debug HUD on/off"},
    {BindingKind::kTickEdge, "flashlight", vk::kF, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.flashlightPressed; }, "flashlight on/off"},
    {BindingKind::kTickEdge, "lighting_mode", vk::kL, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.lightingModePressed; }, "next lighting mode (off, baked, dynamic)"},
    {BindingKind::kTickEdge, "pause", vk::kEscape, 0, pad::kStart, 0,
     [](InputState& s) -> uint8_t& { return s.pausePressed; }, "pause or resume (the pause menu)"},
    {BindingKind::kTickEdge, "weapon_knife", vk::k1, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.weaponPressed[0]; }, "weapon: knife"},
    {BindingKind::kTickEdge, "weapon_pistol", vk::k2, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.weaponPressed[1]; }, "weapon: pistol"},
    {BindingKind::kTickEdge, "weapon_shotgun", vk::k3, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.weaponPressed[2]; }, "weapon: shotgun"},
    {BindingKind::kTickEdge, "menu_resume", vk::k1, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.menuPressed[0]; }, "in the pause menu: resume"},
    {BindingKind::kTickEdge, "menu_weapons", vk::k2, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.menuPressed[1]; }, "in the pause menu: weapons on/off"},
    {BindingKind::kTickEdge, "menu_hud", vk::k3, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.menuPressed[2]; }, "in the pause menu: clean/information HUD"},
    {BindingKind::kTickEdge, "menu_restart", vk::k4, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.menuPressed[3]; }, "in the pause menu: restart the level"},
    {BindingKind::kTickEdge, "menu_quit", vk::k5, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.menuPressed[4]; }, "in the pause menu: quit"},
    {BindingKind::kWeaponStep, "weapon_next", 0, 0, pad::kRightShoulder, 0, nullptr, "next weapon", +1},
    {BindingKind::kWeaponStep, "weapon_previous", 0, 0, pad::kLeftShoulder, 0, nullptr, "previous weapon", -1},
    {BindingKind::kTickEdge, "quick_save", vk::kF5, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.savePressed; }, "save the game to the quick save"},
    {BindingKind::kTickEdge, "quick_load", vk::kF9, 0, 0, 0,
     [](InputState& s) -> uint8_t& { return s.loadPressed; }, "load the quick save (also after death)"},
};
// clang-format on

constexpr int kActionTableRows = static_cast<int>(sizeof kActionTable / sizeof kActionTable[0]);
constexpr int kHeldRows = 7;  // the held rows lead the table
static_assert(kActionTableRows == kHeldRows + kBindingCount);
static_assert(kActionTableRows <= 32, "a sample's rows are one 32-bit mask");

constexpr bool ActionTableIsOrdered() {
  for (int row = 0; row < kActionTableRows; ++row) {
    if ((kActionTable[row].kind == BindingKind::kHeld) != (row < kHeldRows)) return false;
  }
  return true;
}
static_assert(ActionTableIsOrdered(), "held rows first, then the just-pressed rows");

constexpr bool IsNamedKey(int code) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == code) return true;
  }
  return false;
}

constexpr bool IsNamedPadControl(int code) {
  for (const NamedKey& k : kPadControls) {
    if (k.code == code) return true;
  }
  return false;
}

constexpr bool EveryBoundKeyIsNamed() {
  for (const ActionBinding& b : kActionTable) {
    for (int key : {b.firstKey, b.secondKey}) {
      if (key != 0 && !IsNamedKey(key)) return false;
    }
    for (int control : {b.firstPad, b.secondPad}) {
      if (control != 0 && !IsNamedPadControl(control)) return false;
    }
  }
  return true;
}
static_assert(EveryBoundKeyIsNamed(), "every bound key has a name for scripts and help texts");

constexpr bool ActionNamesAreUnique() {
  for (int a = 0; a < kActionTableRows; ++a) {
    for (int b = 0; b < a; ++b) {
      const char* x = kActionTable[a].name;
      const char* y = kActionTable[b].name;
      int i = 0;
      while (x[i] != '\0' && x[i] == y[i]) ++i;
      if (x[i] == y[i]) return false;
    }
  }
  return true;
}
static_assert(ActionNamesAreUnique(), "the controls file names each row by its own name");

// Clears the just-pressed flags the game tick consumes (every flag but the screenshot's) and the pointer's turn.
inline void ClearKeyEdges(InputState& input) {
  for (const ActionBinding& b : kActionTable) {
    if (b.kind == BindingKind::kTickEdge) b.field(input) = 0;
  }
  input.mouseTurn = 0;
}

// Clears every just-pressed flag, the screenshot's included, and the pointer's turn.
inline void ClearAllKeyEdges(InputState& input) {
  ClearKeyEdges(input);
  for (const ActionBinding& b : kActionTable) {
    if (b.kind == BindingKind::kFrameEdge) b.field(input) = 0;
  }
}

// Sets every held level to 0.
inline void ClearHeldKeys(InputState& input) {
  for (const ActionBinding& b : kActionTable) {
    if (b.kind == BindingKind::kHeld) b.field(input) = 0;
  }
}

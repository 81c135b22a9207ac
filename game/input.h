// What the game reads of the keyboard: the input record one sample fills, and the action table that binds
// every action to its keys. Sampling (app/keyboard), clearing and the help (app/usage) walk the table; nothing
// else lists keys.
#pragma once

#include <cstdint>

#include "platform/virtual_keys.h"

constexpr int kBindingCount =
    20;  // just-pressed rows: twelve single bindings, three weapon digits, five menu digits

// One just-pressed binding's own down level (0/1).
struct KeyBinding {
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
  // Down levels of the just-pressed rows of the action table, in table order.
  KeyBinding bindings[kBindingCount] = {};
  // Whether the game window was the foreground window at the last sample.
  int32_t windowFocused = 1;
};

// How a row's field follows its keys.
enum class BindingKind : uint8_t {
  kHeld,       // the field is the keys' level at every sample
  kTickEdge,   // set on a press, kept until the end of the next game tick
  kFrameEdge,  // set on a press, kept until a frame has used it (the screenshot)
};

struct ActionBinding {
  BindingKind kind;
  int firstKey;
  int secondKey;                   // 0 = none
  uint8_t& (*field)(InputState&);  // the level or flag the keys drive
  const char* what;                // the action's line in the help; rows with the same text share one line
};

// Every binding, held keys first, then the just-pressed rows in the order they are sampled (which is the
// order of InputState::bindings). A key may appear in several rows: it then sets each of them. The help's key
// table and the man page are written from this table, in its order (app/usage.cpp).
inline constexpr ActionBinding kActionTable[] = {
    {BindingKind::kHeld, vk::kW, vk::kUp, [](InputState& s) -> uint8_t& { return s.forward; }, "walk forward"},
    {BindingKind::kHeld, vk::kS, vk::kDown, [](InputState& s) -> uint8_t& { return s.back; }, "walk back"},
    {BindingKind::kHeld, vk::kA, 0, [](InputState& s) -> uint8_t& { return s.strafeLeft; }, "strafe left"},
    {BindingKind::kHeld, vk::kD, 0, [](InputState& s) -> uint8_t& { return s.strafeRight; }, "strafe right"},
    {BindingKind::kHeld, vk::kLeft, 0, [](InputState& s) -> uint8_t& { return s.turnLeft; }, "turn left"},
    {BindingKind::kHeld, vk::kRight, 0, [](InputState& s) -> uint8_t& { return s.turnRight; }, "turn right"},
    {BindingKind::kHeld, vk::kShift, 0, [](InputState& s) -> uint8_t& { return s.run; }, "run"},
    {BindingKind::kTickEdge, vk::kE, vk::kSpace, [](InputState& s) -> uint8_t& { return s.usePressed; },
     "use (open and close doors, switches, portals)"},
    {BindingKind::kTickEdge, vk::kControl, vk::kLButton, [](InputState& s) -> uint8_t& { return s.firePressed; },
     "fire"},
    {BindingKind::kTickEdge, vk::kSpace, 0, [](InputState& s) -> uint8_t& { return s.firePressed; }, "fire"},
    {BindingKind::kTickEdge, vk::kR, 0, [](InputState& s) -> uint8_t& { return s.restartPressed; },
     "restart after death"},
    {BindingKind::kTickEdge, vk::kC, 0, [](InputState& s) -> uint8_t& { return s.cutscenePressed; },
     "play the level's cutscene"},
    {BindingKind::kTickEdge, vk::kTab, 0, [](InputState& s) -> uint8_t& { return s.skipPressed; },
     "skip the cutscene"},
    {BindingKind::kTickEdge, vk::kM, 0, [](InputState& s) -> uint8_t& { return s.minimapPressed; },
     "minimap on/off"},
    {BindingKind::kFrameEdge, vk::kF12, 0, [](InputState& s) -> uint8_t& { return s.screenshotPressed; },
     "screenshot (screenshot.bmp in the working directory)"},
    {BindingKind::kTickEdge, vk::kF1, vk::kH, [](InputState& s) -> uint8_t& { return s.debugHudPressed; },
     "debug HUD on/off"},
    {BindingKind::kTickEdge, vk::kF, 0, [](InputState& s) -> uint8_t& { return s.flashlightPressed; },
     "flashlight on/off"},
    {BindingKind::kTickEdge, vk::kL, 0, [](InputState& s) -> uint8_t& { return s.lightingModePressed; },
     "next lighting mode (off, baked, dynamic)"},
    {BindingKind::kTickEdge, vk::kEscape, 0, [](InputState& s) -> uint8_t& { return s.pausePressed; },
     "pause or resume (the pause menu)"},
    {BindingKind::kTickEdge, vk::k1, 0, [](InputState& s) -> uint8_t& { return s.weaponPressed[0]; },
     "weapon: knife"},
    {BindingKind::kTickEdge, vk::k2, 0, [](InputState& s) -> uint8_t& { return s.weaponPressed[1]; },
     "weapon: pistol"},
    {BindingKind::kTickEdge, vk::k3, 0, [](InputState& s) -> uint8_t& { return s.weaponPressed[2]; },
     "weapon: shotgun"},
    {BindingKind::kTickEdge, vk::k1, 0, [](InputState& s) -> uint8_t& { return s.menuPressed[0]; },
     "in the pause menu: resume"},
    {BindingKind::kTickEdge, vk::k2, 0, [](InputState& s) -> uint8_t& { return s.menuPressed[1]; },
     "in the pause menu: weapons on/off"},
    {BindingKind::kTickEdge, vk::k3, 0, [](InputState& s) -> uint8_t& { return s.menuPressed[2]; },
     "in the pause menu: clean/information HUD"},
    {BindingKind::kTickEdge, vk::k4, 0, [](InputState& s) -> uint8_t& { return s.menuPressed[3]; },
     "in the pause menu: restart the level"},
    {BindingKind::kTickEdge, vk::k5, 0, [](InputState& s) -> uint8_t& { return s.menuPressed[4]; },
     "in the pause menu: quit"},
};

constexpr int kActionTableRows = static_cast<int>(sizeof kActionTable / sizeof kActionTable[0]);
constexpr int kHeldRows = 7;  // the held rows lead the table
static_assert(kActionTableRows == kHeldRows + kBindingCount);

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

constexpr bool EveryBoundKeyIsNamed() {
  for (const ActionBinding& b : kActionTable) {
    if (!IsNamedKey(b.firstKey) || (b.secondKey != 0 && !IsNamedKey(b.secondKey))) return false;
  }
  return true;
}
static_assert(EveryBoundKeyIsNamed(), "every bound key has a name for scripts and help texts");

// Clears the just-pressed flags the game tick consumes (every flag but the screenshot's).
inline void ClearKeyEdges(InputState& input) {
  for (const ActionBinding& b : kActionTable) {
    if (b.kind == BindingKind::kTickEdge) b.field(input) = 0;
  }
}

// Clears every just-pressed flag, the screenshot's included.
inline void ClearAllKeyEdges(InputState& input) {
  for (const ActionBinding& b : kActionTable) {
    if (b.kind != BindingKind::kHeld) b.field(input) = 0;
  }
}

// Sets every held level to 0.
inline void ClearHeldKeys(InputState& input) {
  for (const ActionBinding& b : kActionTable) {
    if (b.kind == BindingKind::kHeld) b.field(input) = 0;
  }
}

// Keyboard sampling: polls key state once per pass, only while the game window is in the foreground.
#include "app/keyboard.h"

#include "app/engine.h"
#include "platform/platform.h"

namespace {

struct EdgeKeys {
  int firstKey;
  int secondKey;  // 0 = none
};

// The just-pressed bindings, in the order they are sampled; BindingFlag gives each row's flag.
constexpr EdgeKeys kEdgeKeys[kBindingCount] = {
    {vk::kE, vk::kSpace},          // usePressed
    {vk::kControl, vk::kLButton},  // firePressed
    {vk::kSpace, 0},               // firePressed
    {vk::kR, 0},                   // restartPressed
    {vk::kC, 0},                   // cutscenePressed
    {vk::kTab, 0},                 // skipPressed
    {vk::kM, 0},                   // minimapPressed
    {vk::kF12, 0},                 // screenshotPressed
    {vk::kF1, vk::kH},             // debugHudPressed
    {vk::kF, 0},                   // flashlightPressed
    {vk::kL, 0},                   // lightingModePressed
    {vk::kEscape, 0},              // pausePressed
    {vk::k1, 0},                   // weaponPressed[0]
    {vk::k2, 0},                   // weaponPressed[1]
    {vk::k3, 0},                   // weaponPressed[2]
    {vk::k1, 0},                   // menuPressed[0]
    {vk::k2, 0},                   // menuPressed[1]
    {vk::k3, 0},                   // menuPressed[2]
    {vk::k4, 0},                   // menuPressed[3]
    {vk::k5, 0},                   // menuPressed[4]
};

uint8_t& BindingFlag(InputState& in, int row) {
  switch (row) {
    case 0: return in.usePressed;
    case 1:
    case 2: return in.firePressed;
    case 3: return in.restartPressed;
    case 4: return in.cutscenePressed;
    case 5: return in.skipPressed;
    case 6: return in.minimapPressed;
    case 7: return in.screenshotPressed;
    case 8: return in.debugHudPressed;
    case 9: return in.flashlightPressed;
    case 10: return in.lightingModePressed;
    case 11: return in.pausePressed;
    case 12:
    case 13:
    case 14: return in.weaponPressed[row - 12];
    default: return in.menuPressed[row - 15];
  }
}

void ClearHeldKeys(InputState& in) {
  in.forward = 0;
  in.back = 0;
  in.strafeLeft = 0;
  in.strafeRight = 0;
  in.turnLeft = 0;
  in.turnRight = 0;
  in.run = 0;
}

}  // namespace

uint8_t KeyDown(int firstKey, int secondKey) {
  uint16_t s = platform::AsyncKeyState(firstKey);
  if (secondKey != 0) s = static_cast<uint16_t>(s | platform::AsyncKeyState(secondKey));
  return static_cast<uint8_t>((s >> 15) & 1u);
}

void SampleEdgeKey(int firstKey, int secondKey, uint8_t& level, uint8_t& flag) {
  uint8_t d = KeyDown(firstKey, secondKey);
  if (d == 1) {
    if (level == 0) {
      flag = 1;
      level = 1;
    }
  } else {
    level = 0;
  }
}

void ClearKeyEdges(InputState& in) {
  in.usePressed = 0;
  in.firePressed = 0;
  in.restartPressed = 0;
  in.cutscenePressed = 0;
  in.skipPressed = 0;
  in.minimapPressed = 0;
  in.debugHudPressed = 0;
  in.flashlightPressed = 0;
  in.lightingModePressed = 0;
  in.pausePressed = 0;
  for (uint8_t& f : in.weaponPressed) f = 0;
  for (uint8_t& f : in.menuPressed) f = 0;
}

void SampleKeyboard(Engine& engine) {
  InputState& in = engine.input;
  int justFocused = 0;
  if (!platform::GameWindowIsForeground()) {
    if (in.windowFocused == 1) engine.clock.clockResetRequested = 1;
    in.windowFocused = 0;
    ClearKeyEdges(in);
    in.screenshotPressed = 0;
    ClearHeldKeys(in);
    return;  // the bindings' down levels keep their last values
  }
  if (in.windowFocused == 0) {
    engine.clock.clockResetRequested = 1;
    justFocused = 1;
  }
  in.windowFocused = 1;

  in.forward = KeyDown(vk::kW, vk::kUp);
  in.back = KeyDown(vk::kS, vk::kDown);
  in.strafeLeft = KeyDown(vk::kA, 0);
  in.strafeRight = KeyDown(vk::kD, 0);
  in.turnLeft = KeyDown(vk::kLeft, 0);
  in.turnRight = KeyDown(vk::kRight, 0);
  in.run = KeyDown(vk::kShift, 0);

  for (int row = 0; row < kBindingCount; ++row) {
    SampleEdgeKey(kEdgeKeys[row].firstKey, kEdgeKeys[row].secondKey, in.bindings[row].down,
                  BindingFlag(in, row));
  }

  // Presses seen in the first sample after the window regains the foreground count for nothing.
  if (justFocused == 1) {
    ClearKeyEdges(in);
    in.screenshotPressed = 0;
  }
}

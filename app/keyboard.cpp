// Keyboard sampling: polls key state once per pass, only while the game window is in the foreground.
#include "app/keyboard.h"

#include "platform/platform.h"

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

void SampleKeyboard(InputState& in, GameRequests& requests) {
  if (!platform::GameWindowIsForeground()) {
    if (in.windowFocused == 1) requests.clockResetRequested = 1;
    in.windowFocused = 0;
    ClearAllKeyEdges(in);
    ClearHeldKeys(in);
    return;  // the bindings' down levels keep their last values
  }
  int32_t justFocused = 0;
  if (in.windowFocused == 0) {
    requests.clockResetRequested = 1;
    justFocused = 1;
  }
  in.windowFocused = 1;

  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionBinding& b = kActionTable[row];
    if (b.kind == BindingKind::kHeld) {
      b.field(in) = KeyDown(b.firstKey, b.secondKey);
    } else {
      SampleEdgeKey(b.firstKey, b.secondKey, in.bindings[row - kHeldRows].down, b.field(in));
    }
  }

  // Presses seen in the first sample after the window regains the foreground count for nothing.
  if (justFocused == 1) ClearAllKeyEdges(in);
}

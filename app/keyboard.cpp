// Keyboard sampling: polls key state once per pass, only while the game window is in the foreground.
#include "app/keyboard.h"

#include <iterator>

#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace {

constexpr int kSampledKeyCount = static_cast<int>(std::size(kNamedKeys));
static_assert(kSampledKeyCount <= 32, "a sample's keys are one 32-bit mask");

// Every named key's state, read once each.
uint32_t PollNamedKeys() {
  uint32_t keys = 0;
  for (int i = 0; i < kSampledKeyCount; ++i) {
    if ((platform::AsyncKeyState(kNamedKeys[i].code) & 0x8000u) != 0) keys |= 1u << i;
  }
  return keys;
}

uint8_t NamedKeyDown(const KeyboardSample& sample, int key) {
  for (int i = 0; i < kSampledKeyCount; ++i) {
    if (kNamedKeys[i].code == key) return static_cast<uint8_t>((sample.keys >> i) & 1u);
  }
  return 0;
}

// Updates one binding: sets flag on the press (down while level was 0), keeps it while held.
void SampleEdgeKey(uint8_t down, uint8_t& level, uint8_t& flag) {
  if (down == 1) {
    if (level == 0) {
      flag = 1;
      level = 1;
    }
  } else {
    level = 0;
  }
}

}  // namespace

uint8_t KeyDown(const KeyboardSample& sample, int firstKey, int secondKey) {
  uint8_t down = NamedKeyDown(sample, firstKey);
  if (secondKey != 0) down = static_cast<uint8_t>(down | NamedKeyDown(sample, secondKey));
  return down;
}

KeyboardSample SampleKeyboard(InputState& in, EffectTable& requests) {
  KeyboardSample sample;
  sample.focused = platform::GameWindowIsForeground() ? 1 : 0;
  // The keys are read with or without the focus (a demo records them either way); only a focused sample
  // uses them.
  sample.keys = PollNamedKeys();
  if (sample.focused == 0) {
    if (in.windowFocused == 1) PushEffect(requests, EffectKind::kClockReset);
    in.windowFocused = 0;
    ClearAllKeyEdges(in);
    ClearHeldKeys(in);
    return sample;  // the bindings' down levels keep their last values
  }
  int32_t justFocused = 0;
  if (in.windowFocused == 0) {
    PushEffect(requests, EffectKind::kClockReset);
    justFocused = 1;
  }
  in.windowFocused = 1;

  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionBinding& b = kActionTable[row];
    uint8_t down = KeyDown(sample, b.firstKey, b.secondKey);
    if (b.kind == BindingKind::kHeld) {
      b.field(in) = down;
    } else {
      SampleEdgeKey(down, in.bindings[row - kHeldRows].down, b.field(in));
    }
  }

  // Presses seen in the first sample after the window regains the foreground count for nothing.
  if (justFocused == 1) ClearAllKeyEdges(in);
  return sample;
}

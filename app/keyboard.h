// Keyboard sampling: held keys as levels, every other action as a just-pressed flag kept until a tick sees it.
// The keys and what they drive come from the action table in game/input.h.
#pragma once

#include <cstdint>

#include "game/input.h"
#include "world/effects.h"

// What one sample read from the platform: the focus and every key of kNamedKeys (bit i is kNamedKeys[i], set
// while it is down), read with or without the focus. The demo recorder records exactly this.
struct KeyboardSample {
  uint32_t keys = 0;
  int32_t focused = 0;
};

// 1 when either virtual key is down in the sample (a second key of 0 means none).
uint8_t KeyDown(const KeyboardSample& sample, int firstKey, int secondKey);
// Polls focus and keys once into a sample and updates input from it; a change of focus asks for a clock reset
// in requests. Returns the sample.
KeyboardSample SampleKeyboard(InputState& input, EffectTable& requests);

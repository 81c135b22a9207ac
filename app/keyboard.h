// Input sampling, once per main-loop pass: the keys, the pad and the pointer read through the controls in
// force into one sample (which action-table rows are down, the focus, the pointer's turn), and the sample
// applied to InputState: held rows as levels, every other row as a just-pressed flag kept until a tick sees
// it. The demo recorder records the sample; a replay hands the pass a recorded one.
#pragma once

#include <cstdint>

#include "app/controls.h"
#include "game/input.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "world/effects.h"

// What one pass read: the rows of kActionTable that are down (bit r is row r: one of its keys or pad
// controls is down; read with or without the focus), the focus, and the turn the pointer gave.
struct InputSample {
  uint32_t rows = 0;
  int32_t focused = 0;
  int32_t mouseTurn = 0;  // angle units (1/512 turn), positive to the right; 0 unless the pointer is captured
};

// The largest turn one pass records, each way.
constexpr int32_t kMaxMouseTurnPerPass = 32768;

// The sampler's own state for the whole run.
struct InputSampler {
  int32_t pointerCaptured = 0;  // the pointer is captured for mouse turning
  int32_t turnRemainder = 0;    // 1/256 angle units of motion not yet turned
};

// A sample handed to the pass in place of the platform's (a demo's replay); unused while inactive.
struct InputFeed {
  int32_t active = 0;
  InputSample sample;
};

// The levels of every input code (virtual keys 0..255, pad controls above them): bit c of word c / 32.
struct InputLevels {
  uint32_t words[(pad::kPadButtonBase + pad::kPadControlCount + 31) / 32] = {};
};
constexpr bool InputIsDown(const InputLevels& levels, int code) {
  return ((levels.words[code / 32] >> (code % 32)) & 1u) != 0;
}
constexpr void SetInputDown(InputLevels& levels, int code) { levels.words[code / 32] |= 1u << (code % 32); }

// The pad controls a gamepad state holds down: its buttons, a trigger pressed beyond kPadTriggerThreshold,
// the stick's four directions leaning beyond the dead zone.
constexpr int32_t kPadTriggerThreshold = 8000;  // of 32767
void AddPadLevels(const platform::GamepadState& pad, int32_t deadZone, InputLevels& levels);

// The rows down when these inputs are down, through the controls' bindings.
uint32_t RowsDown(const Controls& controls, const InputLevels& levels);

// Reads the platform once: the focus, every bound key and pad control, and the pointer's motion while it
// is captured. Captures the pointer while mouse turning is on, the window has the focus and the game is not
// paused, and releases it otherwise.
InputSample PollInput(const Controls& controls, InputSampler& sampler, int32_t paused);

// Applies a sample to input: focus, held levels, just-pressed flags, the weapon steps (from currentWeapon,
// -1 for none) and the pointer's turn. A change of focus asks for a clock reset in requests.
void ApplyInputSample(InputState& input, const InputSample& sample, int32_t currentWeapon, EffectTable& requests);

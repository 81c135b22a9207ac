// Input sampling: the platform polled once per pass through the controls in force, and the sample applied to
// the game's input record (held keys while the window has the focus, presses kept until a tick sees them).
#include "app/keyboard.h"

#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "world/world.h"

namespace {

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

// The weapon step places after the one in hand, round the three; from none, the first (or last) one.
int32_t SteppedWeapon(int32_t currentWeapon, int step) {
  const int32_t from = currentWeapon < 0 ? (step > 0 ? kWeaponCount - 1 : 0) : currentWeapon;
  return ((from + step) % kWeaponCount + kWeaponCount) % kWeaponCount;
}

// The pointer's turn for this pass: motion times sensitivity, the fraction kept for the next pass.
int32_t PointerTurn(const Controls& controls, InputSampler& sampler, int32_t motion) {
  const int64_t total = static_cast<int64_t>(sampler.turnRemainder) +
                        static_cast<int64_t>(motion) * static_cast<int64_t>(controls.mouseSensitivity);
  int64_t turn = total / kMouseTurnFraction;
  sampler.turnRemainder = static_cast<int32_t>(total - turn * kMouseTurnFraction);
  if (turn > kMaxMouseTurnPerPass) turn = kMaxMouseTurnPerPass;
  if (turn < -kMaxMouseTurnPerPass) turn = -kMaxMouseTurnPerPass;
  return static_cast<int32_t>(turn);
}

}  // namespace

void AddPadLevels(const platform::GamepadState& pad, int32_t deadZone, InputLevels& levels) {
  if (pad.connected == 0) return;
  for (int bit = 0; bit < pad::kPadButtonCount; ++bit) {
    if (((pad.buttons >> bit) & 1u) != 0) SetInputDown(levels, pad::kPadButtonBase + bit);
  }
  if (pad.leftTrigger > kPadTriggerThreshold) SetInputDown(levels, pad::kLeftTrigger);
  if (pad.rightTrigger > kPadTriggerThreshold) SetInputDown(levels, pad::kRightTrigger);
  if (pad.stickY < -deadZone) SetInputDown(levels, pad::kStickUp);
  if (pad.stickY > deadZone) SetInputDown(levels, pad::kStickDown);
  if (pad.stickX < -deadZone) SetInputDown(levels, pad::kStickLeft);
  if (pad.stickX > deadZone) SetInputDown(levels, pad::kStickRight);
}

uint32_t RowsDown(const Controls& controls, const InputLevels& levels) {
  uint32_t rows = 0;
  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionInputs& inputs = controls.actions[row];
    for (int i = 0; i < inputs.count; ++i) {
      if (InputIsDown(levels, inputs.codes[i])) rows |= 1u << row;
    }
  }
  return rows;
}

InputSample PollInput(const Controls& controls, InputSampler& sampler, int32_t paused) {
  InputSample sample;
  sample.focused = platform::GameWindowIsForeground() ? 1 : 0;

  const bool capture = controls.mouseTurn != 0 && sample.focused != 0 && paused == 0;
  if (capture != (sampler.pointerCaptured != 0)) {
    platform::SetPointerCaptured(capture);
    sampler.pointerCaptured = capture ? 1 : 0;
    sampler.turnRemainder = 0;
  }
  const int32_t motion = platform::TakePointerMotionX();  // read always, so nothing piles up while released
  if (sampler.pointerCaptured != 0) sample.mouseTurn = PointerTurn(controls, sampler, motion);

  // The keys are read with or without the focus (a demo records them either way); only a focused sample
  // uses them. Each bound key is polled once.
  InputLevels levels;
  for (const ActionInputs& inputs : controls.actions) {
    for (int i = 0; i < inputs.count; ++i) {
      const int code = inputs.codes[i];
      if (IsPadControl(code) || InputIsDown(levels, code)) continue;
      if ((platform::AsyncKeyState(code) & 0x8000u) != 0) SetInputDown(levels, code);
    }
  }
  AddPadLevels(platform::ReadGamepad(), controls.padDeadZone, levels);
  sample.rows = RowsDown(controls, levels);
  return sample;
}

void ApplyInputSample(InputState& in, const InputSample& sample, int32_t currentWeapon, EffectTable& requests) {
  if (sample.focused == 0) {
    if (in.windowFocused == 1) PushEffect(requests, EffectKind::kClockReset);
    in.windowFocused = 0;
    ClearAllKeyEdges(in);
    ClearHeldKeys(in);
    return;  // the bindings' down levels keep their last values
  }
  int32_t justFocused = 0;
  if (in.windowFocused == 0) {
    PushEffect(requests, EffectKind::kClockReset);
    justFocused = 1;
  }
  in.windowFocused = 1;

  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionBinding& b = kActionTable[row];
    const uint8_t down = static_cast<uint8_t>((sample.rows >> row) & 1u);
    if (b.kind == BindingKind::kHeld) {
      b.field(in) = down;
    } else if (b.kind == BindingKind::kWeaponStep) {
      uint8_t pressed = 0;
      SampleEdgeKey(down, in.rowLevels[row - kHeldRows].down, pressed);
      if (pressed != 0) in.weaponPressed[SteppedWeapon(currentWeapon, b.step)] = 1;
    } else {
      SampleEdgeKey(down, in.rowLevels[row - kHeldRows].down, b.field(in));
    }
  }
  // Kept within one turn, so no number of passes without a tick can overflow it.
  in.mouseTurn = (in.mouseTurn + sample.mouseTurn) % kAngleCount;

  // Presses seen in the first sample after the window regains the foreground count for nothing.
  if (justFocused == 1) ClearAllKeyEdges(in);
}

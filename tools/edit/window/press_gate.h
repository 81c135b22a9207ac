// Holds back a quick release until a frame has seen its press. Dear ImGui reads the keys and buttons as levels
// once a frame, so a press and its release that both arrive before the next frame would never be seen: a quick
// click or key tap would be lost. A window back end asks the gate before it hands an event to ImGui; an event
// the gate does not admit (the release of a control pressed since the last frame, and everything after it, so
// the order stays) waits for the next frame.
#pragma once

#include <cstdint>

class PressGate {
 public:
  // Whether an event on control (a back end's own code for a key or button) that sets it down or up may reach
  // the UI in this frame. Once one event is held back, every later event of the frame is too.
  bool Admit(uint32_t control, bool down) {
    if (holding_) return false;
    if (!down && WasPressed(control)) {
      holding_ = true;
      return false;
    }
    if (down && count_ < kControls) pressed_[count_++] = control;
    return true;
  }

  // Admit for a modifier key (Ctrl, Shift, Alt): its release also waits while a press of this frame is unseen,
  // so the frame sees the chord that press was part of (a quick Ctrl+S may let Ctrl go before S).
  bool AdmitModifier(uint32_t control, bool down) {
    if (!holding_ && !down && count_ > 0) {
      holding_ = true;
      return false;
    }
    return Admit(control, down);
  }

  // A frame has read the state: what was pressed has been seen, and held events may go on.
  void FrameSeen() {
    count_ = 0;
    holding_ = false;
  }

  // Whether events are being held back in this frame.
  bool IsHolding() const { return holding_; }

 private:
  static constexpr int kControls = 32;  // presses in one frame; past them a quick release is not held back

  bool WasPressed(uint32_t control) const {
    for (int i = 0; i < count_; ++i) {
      if (pressed_[i] == control) return true;
    }
    return false;
  }

  uint32_t pressed_[kControls] = {};
  int count_ = 0;
  bool holding_ = false;
};

// Keyboard sampling: held keys as levels, every other action as a just-pressed flag kept until a tick sees it.
#pragma once

#include <cstdint>

// Virtual-key codes of the keys the game reads.
namespace vk {
constexpr int kLButton = 0x01;
constexpr int kTab = 0x09;
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int k1 = 0x31;
constexpr int k2 = 0x32;
constexpr int k3 = 0x33;
constexpr int k4 = 0x34;
constexpr int k5 = 0x35;
constexpr int kA = 0x41;
constexpr int kC = 0x43;
constexpr int kD = 0x44;
constexpr int kE = 0x45;
constexpr int kF = 0x46;
constexpr int kH = 0x48;
constexpr int kL = 0x4C;
constexpr int kM = 0x4D;
constexpr int kR = 0x52;
constexpr int kS = 0x53;
constexpr int kW = 0x57;
constexpr int kF1 = 0x70;
constexpr int kF12 = 0x7B;
}  // namespace vk

// One just-pressed binding's own down level (0/1).
struct KeyBinding {
  uint8_t down = 0;
};

constexpr int kBindingCount = 20;  // twelve single bindings, three weapon digits, five menu digits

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
  // Down levels of the bindings, in sampling order.
  KeyBinding bindings[kBindingCount] = {};
  // Whether the game window was the foreground window at the last sample.
  int32_t windowFocused = 1;
};

struct Engine;

// 1 when either virtual key is down now (a second key of 0 means none).
uint8_t KeyDown(int firstKey, int secondKey);
// Updates one binding: sets flag on the press (down while level was 0), keeps it while held.
void SampleEdgeKey(int firstKey, int secondKey, uint8_t& level, uint8_t& flag);
// Clears every just-pressed flag except screenshotPressed.
void ClearKeyEdges(InputState& input);
// Polls focus and keys into engine.input; requests a clock reset on focus changes.
void SampleKeyboard(Engine& engine);

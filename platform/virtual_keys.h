// The keys the game reads, by their virtual-key codes, each with the name scripts and help texts give it.
// The platform back ends map physical keys to these codes; the action table (game/input.h) binds them.
#pragma once

namespace vk {
constexpr int kLButton = 0x01;  // left mouse button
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

struct NamedKey {
  int code;              // virtual-key code
  const char* name;      // upper case, as scripts write it
  const char* helpName;  // as the help and the man page write it
};

// Every key the game reads, once.
inline constexpr NamedKey kNamedKeys[] = {
    {vk::kW, "W", "W"},
    {vk::kA, "A", "A"},
    {vk::kS, "S", "S"},
    {vk::kD, "D", "D"},
    {vk::kUp, "UP", "Up"},
    {vk::kDown, "DOWN", "Down"},
    {vk::kLeft, "LEFT", "Left"},
    {vk::kRight, "RIGHT", "Right"},
    {vk::kShift, "SHIFT", "Shift"},
    {vk::kControl, "CTRL", "Ctrl"},
    {vk::kSpace, "SPACE", "Space"},
    {vk::kE, "E", "E"},
    {vk::kR, "R", "R"},
    {vk::kC, "C", "C"},
    {vk::kTab, "TAB", "Tab"},
    {vk::kM, "M", "M"},
    {vk::kF, "F", "F"},
    {vk::kH, "H", "H"},
    {vk::kL, "L", "L"},
    {vk::kF1, "F1", "F1"},
    {vk::kF12, "F12", "F12"},
    {vk::kEscape, "ESC", "Esc"},
    {vk::k1, "1", "1"},
    {vk::k2, "2", "2"},
    {vk::k3, "3", "3"},
    {vk::k4, "4", "4"},
    {vk::k5, "5", "5"},
    {vk::kLButton, "LBUTTON", "left mouse button"},
};

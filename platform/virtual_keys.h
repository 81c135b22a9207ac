// The inputs a binding may name: keyboard keys and mouse buttons by their virtual-key codes, and the
// controls of a gamepad by codes of their own, each with the name scripts, the controls file and help texts
// give it. The platform back ends map physical keys and pad controls to these codes; the action table
// (game/input.h) binds them by default and the controls file (app/controls.h) binds them anew.
#pragma once

namespace vk {
constexpr int kLButton = 0x01;  // left mouse button
constexpr int kRButton = 0x02;  // right mouse button
constexpr int kMButton = 0x04;  // middle mouse button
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
constexpr int kF5 = 0x74;
constexpr int kF9 = 0x78;
constexpr int kF12 = 0x7B;
}  // namespace vk

struct NamedKey {
  int code;              // virtual-key code
  const char* name;      // upper case, as scripts write it
  const char* helpName;  // as the help and the man page write it
};

// Every key a binding may name, once: the keys of the action table's defaults first, then the rest of a
// US keyboard.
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
    {vk::kF5, "F5", "F5"},
    {vk::kF9, "F9", "F9"},
    {vk::kEscape, "ESC", "Esc"},
    {vk::k1, "1", "1"},
    {vk::k2, "2", "2"},
    {vk::k3, "3", "3"},
    {vk::k4, "4", "4"},
    {vk::k5, "5", "5"},
    {vk::kLButton, "LBUTTON", "left mouse button"},
    // clang-format off
    {0x42, "B", "B"},
    {0x47, "G", "G"},
    {0x49, "I", "I"},
    {0x4A, "J", "J"},
    {0x4B, "K", "K"},
    {0x4E, "N", "N"},
    {0x4F, "O", "O"},
    {0x50, "P", "P"},
    {0x51, "Q", "Q"},
    {0x54, "T", "T"},
    {0x55, "U", "U"},
    {0x56, "V", "V"},
    {0x58, "X", "X"},
    {0x59, "Y", "Y"},
    {0x5A, "Z", "Z"},
    {0x30, "0", "0"},
    {0x36, "6", "6"},
    {0x37, "7", "7"},
    {0x38, "8", "8"},
    {0x39, "9", "9"},
    {0x71, "F2", "F2"},
    {0x72, "F3", "F3"},
    {0x73, "F4", "F4"},
    {0x75, "F6", "F6"},
    {0x76, "F7", "F7"},
    {0x77, "F8", "F8"},
    {0x79, "F10", "F10"},
    {0x7A, "F11", "F11"},
    {vk::kRButton, "RBUTTON", "right mouse button"},
    {vk::kMButton, "MBUTTON", "middle mouse button"},
    {0x08, "BACKSPACE", "Backspace"},
    {0x0D, "ENTER", "Enter"},
    {0x12, "ALT", "Alt"},
    {0x14, "CAPSLOCK", "Caps Lock"},
    {0x21, "PAGEUP", "Page Up"},
    {0x22, "PAGEDOWN", "Page Down"},
    {0x23, "END", "End"},
    {0x24, "HOME", "Home"},
    {0x2D, "INSERT", "Insert"},
    {0x2E, "DELETE", "Delete"},
    {0x60, "KP0", "keypad 0"},
    {0x61, "KP1", "keypad 1"},
    {0x62, "KP2", "keypad 2"},
    {0x63, "KP3", "keypad 3"},
    {0x64, "KP4", "keypad 4"},
    {0x65, "KP5", "keypad 5"},
    {0x66, "KP6", "keypad 6"},
    {0x67, "KP7", "keypad 7"},
    {0x68, "KP8", "keypad 8"},
    {0x69, "KP9", "keypad 9"},
    {0x6A, "KP_MULTIPLY", "keypad *"},
    {0x6B, "KP_PLUS", "keypad +"},
    {0x6D, "KP_MINUS", "keypad -"},
    {0x6E, "KP_PERIOD", "keypad ."},
    {0x6F, "KP_DIVIDE", "keypad /"},
    {0xBA, "SEMICOLON", ";"},
    {0xBB, "EQUALS", "="},
    {0xBC, "COMMA", ","},
    {0xBD, "MINUS", "-"},
    {0xBE, "PERIOD", "."},
    {0xBF, "SLASH", "/"},
    {0xC0, "BACKQUOTE", "`"},
    {0xDB, "LEFTBRACKET", "["},
    {0xDC, "BACKSLASH", "\\"},
    {0xDD, "RIGHTBRACKET", "]"},
    {0xDE, "QUOTE", "'"},
    // clang-format on
};

// The controls of a gamepad, as codes above every virtual key (0x100 and up). The buttons' codes are
// kPadButtonBase + their bit in GamepadState::buttons (platform/platform.h); the triggers and the left stick's
// four directions are read as pressed beyond a threshold (the stick's dead zone is the controls file's).
namespace pad {
constexpr int kPadButtonBase = 0x100;
constexpr int kA = 0x100;  // the bottom face button
constexpr int kB = 0x101;  // the right face button
constexpr int kX = 0x102;  // the left face button
constexpr int kY = 0x103;  // the top face button
constexpr int kBack = 0x104;
constexpr int kStart = 0x105;
constexpr int kLeftShoulder = 0x106;
constexpr int kRightShoulder = 0x107;
constexpr int kLeftStickClick = 0x108;
constexpr int kRightStickClick = 0x109;
constexpr int kDpadUp = 0x10A;
constexpr int kDpadDown = 0x10B;
constexpr int kDpadLeft = 0x10C;
constexpr int kDpadRight = 0x10D;
constexpr int kPadButtonCount = 14;
constexpr int kLeftTrigger = 0x10E;
constexpr int kRightTrigger = 0x10F;
constexpr int kStickUp = 0x110;  // the left stick
constexpr int kStickDown = 0x111;
constexpr int kStickLeft = 0x112;
constexpr int kStickRight = 0x113;
constexpr int kPadControlCount = 20;  // codes kPadButtonBase .. kPadButtonBase + 19
}  // namespace pad

constexpr bool IsPadControl(int code) {
  return code >= pad::kPadButtonBase && code < pad::kPadButtonBase + pad::kPadControlCount;
}

// Every pad control a binding may name, once, in code order.
inline constexpr NamedKey kPadControls[] = {
    {pad::kA, "PAD_A", "pad A"},
    {pad::kB, "PAD_B", "pad B"},
    {pad::kX, "PAD_X", "pad X"},
    {pad::kY, "PAD_Y", "pad Y"},
    {pad::kBack, "PAD_BACK", "pad Back"},
    {pad::kStart, "PAD_START", "pad Start"},
    {pad::kLeftShoulder, "PAD_LB", "pad left shoulder"},
    {pad::kRightShoulder, "PAD_RB", "pad right shoulder"},
    {pad::kLeftStickClick, "PAD_LSTICK", "pad left stick click"},
    {pad::kRightStickClick, "PAD_RSTICK", "pad right stick click"},
    {pad::kDpadUp, "PAD_UP", "pad d-pad up"},
    {pad::kDpadDown, "PAD_DOWN", "pad d-pad down"},
    {pad::kDpadLeft, "PAD_LEFT", "pad d-pad left"},
    {pad::kDpadRight, "PAD_RIGHT", "pad d-pad right"},
    {pad::kLeftTrigger, "PAD_LT", "pad left trigger"},
    {pad::kRightTrigger, "PAD_RT", "pad right trigger"},
    {pad::kStickUp, "PAD_STICK_UP", "pad stick up"},
    {pad::kStickDown, "PAD_STICK_DOWN", "pad stick down"},
    {pad::kStickLeft, "PAD_STICK_LEFT", "pad stick left"},
    {pad::kStickRight, "PAD_STICK_RIGHT", "pad stick right"},
};
static_assert(sizeof kPadControls / sizeof kPadControls[0] == pad::kPadControlCount);

// The keys the game reads, by virtual-key code, and the physical keys that give them: KeyboardEvent.code
// values, which name key positions on a US layout whatever the layout in use (the SDL back end's scancodes
// are the same positions). The left mouse button (virtual key 0x01) comes from the canvas's mouse events.
#include "platform/virtual_keys.h"
#include "platform/web/web_keys.h"

namespace platform::web {

const KeyMapping kKeyMap[] = {
    {vk::kTab, "Tab", nullptr},
    {vk::kShift, "ShiftLeft", "ShiftRight"},  // Shift, either side
    {vk::kControl, "ControlLeft", "ControlRight"},
    {vk::kEscape, "Escape", nullptr},
    {vk::kSpace, "Space", nullptr},
    {vk::kLeft, "ArrowLeft", nullptr},
    {vk::kUp, "ArrowUp", nullptr},
    {vk::kRight, "ArrowRight", nullptr},
    {vk::kDown, "ArrowDown", nullptr},
    {vk::k1, "Digit1", nullptr},  // digits of the main row, not the keypad
    {vk::k2, "Digit2", nullptr},
    {vk::k3, "Digit3", nullptr},
    {vk::k4, "Digit4", nullptr},
    {vk::k5, "Digit5", nullptr},
    {vk::kA, "KeyA", nullptr},
    {vk::kC, "KeyC", nullptr},
    {vk::kD, "KeyD", nullptr},
    {vk::kE, "KeyE", nullptr},
    {vk::kF, "KeyF", nullptr},
    {vk::kH, "KeyH", nullptr},
    {vk::kL, "KeyL", nullptr},
    {vk::kM, "KeyM", nullptr},
    {vk::kR, "KeyR", nullptr},
    {vk::kS, "KeyS", nullptr},
    {vk::kW, "KeyW", nullptr},
    {vk::kF1, "F1", nullptr},
    {vk::kF12, "F12", nullptr},
};

const int kKeyMapCount = static_cast<int>(sizeof kKeyMap / sizeof kKeyMap[0]);

}  // namespace platform::web

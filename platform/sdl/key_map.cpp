// The keys the game reads, by virtual-key code, and the physical keys (SDL scancodes, i.e. key positions on a
// US layout) that give them. The left mouse button (virtual key 0x01) is read from the mouse state instead.
#include "platform/sdl/sdl_platform.h"
#include "platform/virtual_keys.h"

namespace platform::sdl {

const KeyMapping kKeyMap[] = {
    {vk::kTab, SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN},
    {vk::kShift, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},  // Shift, either side
    {vk::kControl, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},  // Ctrl, either side
    {vk::kEscape, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN},
    {vk::kSpace, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN},
    {vk::kLeft, SDL_SCANCODE_LEFT, SDL_SCANCODE_UNKNOWN},
    {vk::kUp, SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN},
    {vk::kRight, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UNKNOWN},
    {vk::kDown, SDL_SCANCODE_DOWN, SDL_SCANCODE_UNKNOWN},
    {vk::k1, SDL_SCANCODE_1, SDL_SCANCODE_UNKNOWN},  // digits of the main row, not the keypad
    {vk::k2, SDL_SCANCODE_2, SDL_SCANCODE_UNKNOWN},
    {vk::k3, SDL_SCANCODE_3, SDL_SCANCODE_UNKNOWN},
    {vk::k4, SDL_SCANCODE_4, SDL_SCANCODE_UNKNOWN},
    {vk::k5, SDL_SCANCODE_5, SDL_SCANCODE_UNKNOWN},
    {vk::kA, SDL_SCANCODE_A, SDL_SCANCODE_UNKNOWN},
    {vk::kC, SDL_SCANCODE_C, SDL_SCANCODE_UNKNOWN},
    {vk::kD, SDL_SCANCODE_D, SDL_SCANCODE_UNKNOWN},
    {vk::kE, SDL_SCANCODE_E, SDL_SCANCODE_UNKNOWN},
    {vk::kF, SDL_SCANCODE_F, SDL_SCANCODE_UNKNOWN},
    {vk::kH, SDL_SCANCODE_H, SDL_SCANCODE_UNKNOWN},
    {vk::kL, SDL_SCANCODE_L, SDL_SCANCODE_UNKNOWN},
    {vk::kM, SDL_SCANCODE_M, SDL_SCANCODE_UNKNOWN},
    {vk::kR, SDL_SCANCODE_R, SDL_SCANCODE_UNKNOWN},
    {vk::kS, SDL_SCANCODE_S, SDL_SCANCODE_UNKNOWN},
    {vk::kW, SDL_SCANCODE_W, SDL_SCANCODE_UNKNOWN},
    {vk::kF1, SDL_SCANCODE_F1, SDL_SCANCODE_UNKNOWN},
    {vk::kF12, SDL_SCANCODE_F12, SDL_SCANCODE_UNKNOWN},
};

const int kKeyMapCount = static_cast<int>(sizeof kKeyMap / sizeof kKeyMap[0]);

}  // namespace platform::sdl

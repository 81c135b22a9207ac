// The keys the game reads, by virtual-key code, and the physical keys (SDL scancodes, i.e. key positions on a
// US layout) that give them. The left mouse button (virtual key 0x01) is read from the mouse state instead.
#include "platform/sdl/sdl_platform.h"

namespace platform::sdl {

const KeyMapping kKeyMap[] = {
    {0x09, SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN},
    {0x10, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},  // Shift, either side
    {0x11, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},    // Ctrl, either side
    {0x1B, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN},
    {0x20, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN},
    {0x25, SDL_SCANCODE_LEFT, SDL_SCANCODE_UNKNOWN},
    {0x26, SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN},
    {0x27, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UNKNOWN},
    {0x28, SDL_SCANCODE_DOWN, SDL_SCANCODE_UNKNOWN},
    {0x31, SDL_SCANCODE_1, SDL_SCANCODE_UNKNOWN},  // digits of the main row, not the keypad
    {0x32, SDL_SCANCODE_2, SDL_SCANCODE_UNKNOWN},
    {0x33, SDL_SCANCODE_3, SDL_SCANCODE_UNKNOWN},
    {0x34, SDL_SCANCODE_4, SDL_SCANCODE_UNKNOWN},
    {0x35, SDL_SCANCODE_5, SDL_SCANCODE_UNKNOWN},
    {0x41, SDL_SCANCODE_A, SDL_SCANCODE_UNKNOWN},
    {0x43, SDL_SCANCODE_C, SDL_SCANCODE_UNKNOWN},
    {0x44, SDL_SCANCODE_D, SDL_SCANCODE_UNKNOWN},
    {0x45, SDL_SCANCODE_E, SDL_SCANCODE_UNKNOWN},
    {0x46, SDL_SCANCODE_F, SDL_SCANCODE_UNKNOWN},
    {0x48, SDL_SCANCODE_H, SDL_SCANCODE_UNKNOWN},
    {0x4C, SDL_SCANCODE_L, SDL_SCANCODE_UNKNOWN},
    {0x4D, SDL_SCANCODE_M, SDL_SCANCODE_UNKNOWN},
    {0x52, SDL_SCANCODE_R, SDL_SCANCODE_UNKNOWN},
    {0x53, SDL_SCANCODE_S, SDL_SCANCODE_UNKNOWN},
    {0x57, SDL_SCANCODE_W, SDL_SCANCODE_UNKNOWN},
    {0x70, SDL_SCANCODE_F1, SDL_SCANCODE_UNKNOWN},
    {0x7B, SDL_SCANCODE_F12, SDL_SCANCODE_UNKNOWN},
};

const int kKeyMapCount = static_cast<int>(sizeof kKeyMap / sizeof kKeyMap[0]);

}  // namespace platform::sdl

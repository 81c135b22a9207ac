// Internal to the Win32 back end: the game window's handle, for the focus check. Null before the window
// is opened.
#pragma once

#include "platform/win32/win32_platform.h"

namespace platform::win32 {

HWND GameWindow();

}  // namespace platform::win32

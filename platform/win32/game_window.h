// Internal to the Win32 back end: what the window and the key polls tell each other.
#pragma once

#include "platform/win32/win32_platform.h"

namespace platform::win32 {

// The game window's handle, for the focus check; null before the window is opened.
HWND GameWindow();

// Key polls (input.cpp): a message that can change a key's state or the focus, noted as the drain meets
// it; and the start of a main-loop pass, at the end of each drain.
bool IsInputMessage(UINT message);
void NoteInputMessage();
void StartKeyPollPass();

}  // namespace platform::win32

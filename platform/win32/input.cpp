// Keys and focus: GetAsyncKeyState reads the physical key state whatever the message queue holds, and the
// game has the focus while its window is the foreground window. The virtual-key codes are Windows' own.
#include "platform/platform.h"
#include "platform/win32/game_window.h"
#include "platform/win32/win32_platform.h"

namespace platform {

uint16_t AsyncKeyState(int virtualKey) { return static_cast<uint16_t>(::GetAsyncKeyState(virtualKey)); }

bool GameWindowIsForeground() {
  HWND window = win32::GameWindow();
  return window != nullptr && ::GetForegroundWindow() == window;
}

}  // namespace platform

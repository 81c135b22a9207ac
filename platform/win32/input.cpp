// Keys and focus: GetAsyncKeyState reads the physical key state whatever the message queue holds, and the
// game has the focus while its window is the foreground window. The virtual-key codes are Windows' own.
//
// The polls are skipped while nothing can have changed: when the last main-loop pass found every key it
// asked about up, and no keyboard, mouse or focus message has arrived since, every key is still up. Any
// such message, or any key found down, makes the next pass ask GetAsyncKeyState again, key by key. (Under
// wine every GetAsyncKeyState also reads the X connection; an idle game then asks nothing.)
#include "platform/platform.h"
#include "platform/win32/game_window.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

struct KeyPolls {
  bool inputSinceLastPass = true;  // a message that may change a key's state arrived during the last drain
  bool downSeenThisPass = false;   // a poll of the pass now running found a key down
  bool downSeenLastPass = true;
  bool skipThisPass = false;  // every key is known to be up in the pass now running
};

KeyPolls gPolls;

}  // namespace

namespace win32 {

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_ACTIVATE ||
         message == WM_ACTIVATEAPP || message == WM_SETFOCUS || message == WM_KILLFOCUS ||
         message == WM_CAPTURECHANGED || message == WM_NCACTIVATE;
}

void NoteInputMessage() { gPolls.inputSinceLastPass = true; }

void StartKeyPollPass() {
  gPolls.downSeenLastPass = gPolls.downSeenThisPass;
  gPolls.downSeenThisPass = false;
  gPolls.skipThisPass = !gPolls.inputSinceLastPass && !gPolls.downSeenLastPass;
  gPolls.inputSinceLastPass = false;
}

}  // namespace win32

uint16_t AsyncKeyState(int virtualKey) {
  if (gPolls.skipThisPass) return 0;
  uint16_t state = static_cast<uint16_t>(::GetAsyncKeyState(virtualKey));
  if ((state & 0x8000u) != 0) gPolls.downSeenThisPass = true;
  return state;
}

bool GameWindowIsForeground() {
  HWND window = win32::GameWindow();
  return window != nullptr && ::GetForegroundWindow() == window;
}

// ---- Pointer: while captured, hidden and held in the client area; motion is read as the distance from its
// centre, where the pointer is put back after each reading. ----

namespace {

struct Pointer {
  bool captured = false;
  POINT centre{};
};

Pointer gPointer;

}  // namespace

void SetPointerCaptured(bool captured) {
  HWND window = win32::GameWindow();
  if (window == nullptr) return;
  if (captured && !GameWindowIsForeground()) captured = false;
  if (captured == gPointer.captured) return;
  if (captured) {
    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::ClipCursor(&client);
    gPointer.centre = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ::SetCursorPos(gPointer.centre.x, gPointer.centre.y);  // motion from before the change does not count
    ::ShowCursor(FALSE);
  } else {
    ::ClipCursor(nullptr);
    ::ShowCursor(TRUE);
  }
  gPointer.captured = captured;
}

int32_t TakePointerMotionX() {
  if (!gPointer.captured) return 0;
  POINT at{};
  if (::GetCursorPos(&at) == 0) return 0;
  if (at.x == gPointer.centre.x && at.y == gPointer.centre.y) return 0;
  ::SetCursorPos(gPointer.centre.x, gPointer.centre.y);
  return at.x - gPointer.centre.x;
}

}  // namespace platform

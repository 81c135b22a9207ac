// The game window through user32 and gdi32: a registered class, CreateWindowExA with the outer size
// AdjustWindowRect gives for the client area, one device context kept from creation to shut-down, and
// StretchDIBits of the top-down 32-bit frame. In a window the frame is shown 4× at the client area's
// top-left corner, or at the largest whole scale that fits a smaller window; Alt+Enter makes a borderless
// window over the whole monitor with the largest whole scale that fits, centred on black, and back.
// Presentation is paced as in the other back ends: a frame equal to the one on screen is not presented
// again, and at most one is presented per refresh interval of the display.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/game_window.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

constexpr char kWindowClassName[] = "TarskEngine3DWndClass";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr int kScale = 4;              // in a window, each frame pixel becomes a 4×4 block
constexpr int kAssumedRefreshHz = 60;  // when the display does not say
constexpr int kMaxFrameWidth = 320;
constexpr int kMaxFrameHeight = 240;
// A window manager may answer the switch to fullscreen with the window's old size (seen under wine, as the
// frame's removal and the new size cross); the monitor's rectangle is asked for again this many times.
constexpr int kMaxFullscreenRetries = 5;
constexpr UINT kRetryFullscreenMessage = WM_APP + 1;

struct WindowState {
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  bool quitReceived = false;
  // Fullscreen (Alt+Enter): the windowed placement to return to.
  bool fullscreen = false;
  WINDOWPLACEMENT windowedPlacement{};
  RECT fullscreenRect{};  // the monitor's rectangle, which the popup covers
  int fullscreenRetries = 0;
  // Pacing: the frame last presented, whether the window lost its picture since, and when.
  uint32_t shownPixels[kMaxFrameWidth * kMaxFrameHeight] = {};
  int shownWidth = 0;
  int shownHeight = 0;
  bool presentNeeded = true;
  uint64_t refreshInterval = 0;  // PerformanceCounter counts
  uint64_t lastLookAt = 0;       // when a frame was last presented or found equal to the one shown
  bool lookedOnce = false;
};

WindowState gWindow;

void MeasureRefreshInterval(WindowState& s) {
  int hz = s.deviceContext != nullptr ? ::GetDeviceCaps(s.deviceContext, VREFRESH) : 0;
  if (hz <= 1) hz = kAssumedRefreshHz;  // 0 and 1 mean the hardware's default
  s.refreshInterval = PerformanceFrequency() / static_cast<uint64_t>(hz);
}

void CoverMonitor(const WindowState& s) {
  const RECT& r = s.fullscreenRect;
  ::SetWindowPos(s.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

// Asks for the monitor's rectangle again when the window, fullscreen, has been given another one.
void KeepCoveringMonitor(WindowState& s) {
  if (!s.fullscreen || s.fullscreenRetries >= kMaxFullscreenRetries) return;
  RECT now{};
  if (::GetWindowRect(s.window, &now) == 0 || ::EqualRect(&now, &s.fullscreenRect) != 0) return;
  ++s.fullscreenRetries;
  ::PostMessageA(s.window, kRetryFullscreenMessage, 0, 0);  // not from inside this change
}

// Alt+Enter: a borderless popup over the monitor the window is on, or back to the window as it was.
void ToggleFullscreen(WindowState& s) {
  if (!s.fullscreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    s.windowedPlacement.length = sizeof s.windowedPlacement;
    if (::GetWindowPlacement(s.window, &s.windowedPlacement) == 0 ||
        ::GetMonitorInfoA(::MonitorFromWindow(s.window, MONITOR_DEFAULTTOPRIMARY), &monitor) == 0) {
      return;
    }
    ::SetWindowLongA(s.window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    s.fullscreen = true;
    s.fullscreenRect = monitor.rcMonitor;
    s.fullscreenRetries = 0;
    CoverMonitor(s);
  } else {
    ::SetWindowLongA(s.window, GWL_STYLE, static_cast<LONG>(kWindowStyle | WS_VISIBLE));
    ::SetWindowPlacement(s.window, &s.windowedPlacement);
    ::SetWindowPos(s.window, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    s.fullscreen = false;
  }
  MeasureRefreshInterval(s);
  s.presentNeeded = true;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Focus and activation are sent, not posted: they reach the key polls here.
  if (win32::IsInputMessage(message)) win32::NoteInputMessage();
  switch (message) {
    case WM_DESTROY:
      ::PostQuitMessage(0);
      gWindow.quitReceived = true;
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Enter (bit 29: Alt held; bit 30: not a repeat). The game reads neither Alt nor Enter.
      if (wParam == VK_RETURN && (lParam & (1 << 29)) != 0 && (lParam & (1 << 30)) == 0) {
        ToggleFullscreen(gWindow);
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wParam == VK_RETURN) return 0;  // no beep for the Alt+Enter just handled
      break;
    case WM_WINDOWPOSCHANGED: KeepCoveringMonitor(gWindow); break;
    case kRetryFullscreenMessage:
      if (gWindow.fullscreen) CoverMonitor(gWindow);
      return 0;
    case WM_PAINT:
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
      gWindow.presentNeeded = true;  // the picture is gone or has a new place: draw it again
      break;
    default: break;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

// Paints the client area outside rectangle r black.
void BlackenAround(HDC dc, const RECT& client, const RECT& r) {
  if (r.top > client.top) ::PatBlt(dc, client.left, client.top, client.right, r.top - client.top, BLACKNESS);
  if (r.bottom < client.bottom) {
    ::PatBlt(dc, client.left, r.bottom, client.right, client.bottom - r.bottom, BLACKNESS);
  }
  if (r.left > client.left) ::PatBlt(dc, client.left, r.top, r.left - client.left, r.bottom - r.top, BLACKNESS);
  if (r.right < client.right) ::PatBlt(dc, r.right, r.top, client.right - r.right, r.bottom - r.top, BLACKNESS);
}

}  // namespace

namespace win32 {
HWND GameWindow() { return gWindow.window; }
}  // namespace win32

bool OpenGameWindow(const char* title, int x, int y, int clientWidth, int clientHeight, const char** errorText) {
  WindowState& s = gWindow;
  if (s.window != nullptr) return true;
  HINSTANCE instance = ::GetModuleHandleA(nullptr);

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClassName;
  ::RegisterClassExA(&windowClass);

  RECT outer{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRect(&outer, kWindowStyle, FALSE);
  s.window = ::CreateWindowExA(0, kWindowClassName, title, kWindowStyle, x, y, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (s.window == nullptr) {
    if (errorText != nullptr) *errorText = "CreateWindowExA failed";
    return false;
  }
  ::ShowWindow(s.window, SW_SHOWNORMAL);
  ::UpdateWindow(s.window);
  s.deviceContext = ::GetDC(s.window);
  MeasureRefreshInterval(s);
  return true;
}

bool DrainWindowEvents() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      gWindow.quitReceived = true;
      break;
    }
    if (win32::IsInputMessage(message.message)) win32::NoteInputMessage();
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  win32::StartKeyPollPass();
  return !gWindow.quitReceived;
}

// A frame is looked at once per refresh interval: presented when it differs from the one shown (or the
// window lost its picture), else passed over until the next interval. Frames in between are dropped, not
// waited for, so a change is never lost, only shown up to one refresh later; and the comparison, too, costs
// one look per refresh rather than one per main-loop pass.
void PresentFrame(const uint32_t* pixels, int width, int height) {
  WindowState& s = gWindow;
  if (s.deviceContext == nullptr || pixels == nullptr || width <= 0 || height <= 0 || width > kMaxFrameWidth ||
      height > kMaxFrameHeight) {
    return;
  }
  uint64_t now = PerformanceCounter();
  if (s.lookedOnce && now - s.lastLookAt < s.refreshInterval) return;
  s.lastLookAt = now;
  s.lookedOnce = true;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
  bool same = s.shownWidth == width && s.shownHeight == height && std::memcmp(s.shownPixels, pixels, bytes) == 0;
  if (same && !s.presentNeeded) return;
  std::memcpy(s.shownPixels, pixels, bytes);
  s.shownWidth = width;
  s.shownHeight = height;

  RECT client{};
  ::GetClientRect(s.window, &client);
  int clientWidth = client.right - client.left;
  int clientHeight = client.bottom - client.top;
  int scale = clientWidth / width < clientHeight / height ? clientWidth / width : clientHeight / height;
  if (!s.fullscreen && scale > kScale) scale = kScale;
  if (scale < 1) scale = 1;
  RECT picture{0, 0, width * scale, height * scale};
  if (s.fullscreen) {
    ::OffsetRect(&picture, (clientWidth - picture.right) / 2 > 0 ? (clientWidth - picture.right) / 2 : 0,
                 (clientHeight - picture.bottom) / 2 > 0 ? (clientHeight - picture.bottom) / 2 : 0);
  }

  // The header describes the frame as it lies in memory: 32 bits per pixel, top row first.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::StretchDIBits(s.deviceContext, picture.left, picture.top, picture.right - picture.left,
                  picture.bottom - picture.top, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
  BlackenAround(s.deviceContext, client, picture);
  s.presentNeeded = false;
}

// The window itself stays until the process ends; only the device context is given back.
void CloseGameWindow() {
  WindowState& s = gWindow;
  if (s.window != nullptr && s.deviceContext != nullptr) ::ReleaseDC(s.window, s.deviceContext);
  s.deviceContext = nullptr;
}

}  // namespace platform

// The game window through user32 and gdi32: a registered class, CreateWindowExA with the outer size
// AdjustWindowRect gives for the client area (at the largest whole scale up to 4 that fits the monitor's work
// area), one device context kept from creation to shut-down, StretchDIBits of the top-down 32-bit frame, and
// the wait for the next message. Where the frame goes and when it is presented is the policy of
// platform/present_policy.h; Alt+Enter makes a borderless window over the whole monitor, and back.
#include "platform/platform.h"
#include "platform/present_policy.h"
#include "platform/win32/game_window.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

constexpr char kWindowClassName[] = "TarskEngine3DWndClass";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kMaxWaitMs = 100;  // a wait ends at least this often, whatever the deadline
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
  PresentPacing pacing;
};

WindowState gWindow;

void MeasureRefreshInterval(WindowState& s) {
  int hz = s.deviceContext != nullptr ? ::GetDeviceCaps(s.deviceContext, VREFRESH) : 0;
  s.pacing.refreshInterval = RefreshInterval(PerformanceFrequency(), hz);  // 0 and 1: the hardware's default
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
  s.pacing.presentNeeded = true;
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
      gWindow.pacing.presentNeeded = true;  // the picture is gone or has a new place: draw it again
      break;
    default: break;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

// Paints the client area outside rectangle r black.
void PaintBlackAround(HDC dc, const RECT& client, const RECT& r) {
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
  // The program's own icon (its resource): the big one for Alt+Tab and the taskbar, the small one for the title
  // bar.
  windowClass.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(TARSK_ICON_RESOURCE));
  windowClass.hIconSm = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(TARSK_ICON_RESOURCE),
                                                        IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                        ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.lpszClassName = kWindowClassName;
  ::RegisterClassExA(&windowClass);

  // The largest whole scale up to 4 whose outer window fits the work area of the monitor at (x, y) (the
  // screen less the taskbar), at (x, y) when it fits there.
  const int frameWidth = clientWidth / kWindowScale;
  const int frameHeight = clientHeight / kWindowScale;
  RECT decoration{0, 0, 0, 0};
  ::AdjustWindowRect(&decoration, kWindowStyle, FALSE);
  WorkArea area;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT work{};
  if (::GetMonitorInfoA(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTOPRIMARY), &monitor) != 0) {
    work = monitor.rcWork;
  } else if (::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) == 0) {
    work = RECT{};
  }
  area = WorkArea{work.left, work.top, work.right - work.left, work.bottom - work.top};
  const int decorationWidth = decoration.right - decoration.left;
  const int decorationHeight = decoration.bottom - decoration.top;
  PresentRect start = StartWindowPlacement(area, decorationWidth, decorationHeight, frameWidth, frameHeight, x, y);
  s.window =
      ::CreateWindowExA(0, kWindowClassName, title, kWindowStyle, start.x, start.y, start.width + decorationWidth,
                        start.height + decorationHeight, nullptr, nullptr, instance, nullptr);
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

void WaitForEvents(uint64_t deadline) {
  WindowState& s = gWindow;
  if (s.window == nullptr) return;
  uint64_t look = NextLookAt(s.pacing);
  if (look != 0 && look < deadline) deadline = look;
  uint64_t now = PerformanceCounter();
  if (deadline <= now) return;
  const uint64_t countsPerMs = PerformanceFrequency() / 1000 > 0 ? PerformanceFrequency() / 1000 : 1;
  uint64_t ms = (deadline - now + countsPerMs - 1) / countsPerMs;
  if (ms > kMaxWaitMs) ms = kMaxWaitMs;
  ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void SetPresentChoice(PresentChoice /*choice*/) {}
const char* PresentPathName() { return ""; }

namespace {

// A frame is presented when the pacing policy says so; frames in between are dropped, not waited for, so a
// change is never lost, only shown up to one refresh later.
void Present(const uint32_t* pixels, int width, int height, bool held) {
  WindowState& s = gWindow;
  if (s.deviceContext == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  const uint64_t now = PerformanceCounter();
  PresentStep step = held ? LookAtHeldFrame(s.pacing, pixels, width, height, now)
                          : LookAtFrame(s.pacing, pixels, width, height, now);
  if (step != PresentStep::kPresent) return;

  RECT client{};
  ::GetClientRect(s.window, &client);
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  PresentRect r = PlaceFrame(width, height, clientWidth, clientHeight, clientWidth, clientHeight, s.fullscreen);
  RECT picture{r.x, r.y, r.x + r.width, r.y + r.height};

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
  PaintBlackAround(s.deviceContext, client, picture);
}

}  // namespace

void PresentFrame(const uint32_t* pixels, int width, int height) { Present(pixels, width, height, false); }
void PresentHeldFrame(const uint32_t* pixels, int width, int height) { Present(pixels, width, height, true); }

// The window itself stays until the process ends; only the device context is given back.
void CloseGameWindow() {
  WindowState& s = gWindow;
  if (s.window != nullptr && s.deviceContext != nullptr) ::ReleaseDC(s.window, s.deviceContext);
  s.deviceContext = nullptr;
}

}  // namespace platform

// The editor's window back end on Windows: a Win32 window with an OpenGL 2 context (WGL), ImGui's Win32
// platform and OpenGL 2 renderer back ends, GL textures as pictures, virtual-key codes as the key indices.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: GL/gl.h needs its declarations.
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_win32.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "tools/edit/window/press_gate.h"
#include "tools/edit/window/window_host.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

constexpr const char* kClassName = "TarskEditWindow";
constexpr uint32_t kMouseControl = 0x10000u;  // a mouse button's control in the gate: this plus its number
constexpr int kHeldMessages = 8;
constexpr UINT kSystemTimerMessage = 0x0118;  // WM_SYSTIMER, which windows.h does not name

struct HeldMessage {
  HWND window;
  UINT message;
  WPARAM w;
  LPARAM l;
};

struct Host {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC gl = nullptr;
  std::vector<GLuint> pictures;
  std::vector<GLuint> opaquePictures;  // those of pictures that show every pixel whole
  std::vector<uint32_t> scratch;       // a picture's pixels in GL's byte order
  PressGate gate;
  HeldMessage held[kHeldMessages] = {};
  int heldCount = 0;  // messages kept back for the next frame, in order
  bool closeAsked = false;
};

Host gHost;

// The gate's control for a key or button message and whether it sets it down; false for other messages.
bool ControlOf(UINT message, WPARAM w, uint32_t* control, bool* down) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      *control = static_cast<uint32_t>(w & 0xFF);
      *down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: *control = kMouseControl; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP: *control = kMouseControl + 1; break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP: *control = kMouseControl + 2; break;
    default: return false;
  }
  *down = message != WM_LBUTTONUP && message != WM_RBUTTONUP && message != WM_MBUTTONUP;
  return true;
}

bool IsModifier(uint32_t control) {
  return control == VK_CONTROL || control == VK_SHIFT || control == VK_MENU || control == VK_LCONTROL ||
         control == VK_RCONTROL || control == VK_LSHIFT || control == VK_RSHIFT || control == VK_LMENU ||
         control == VK_RMENU;
}

// Whether the gate lets a message through now (everything that is not a key or a button goes).
bool Admitted(UINT message, WPARAM w) {
  uint32_t control = 0;
  bool down = false;
  if (!ControlOf(message, w, &control, &down)) return true;
  const bool key =
      message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
  return key && IsModifier(control) ? gHost.gate.AdmitModifier(control, down) : gHost.gate.Admit(control, down);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (!Admitted(message, w)) {
    if (gHost.heldCount < kHeldMessages) {
      gHost.held[gHost.heldCount++] = HeldMessage{window, message, w, l};
      return 0;
    }
  }
  if (ImGui_ImplWin32_WndProcHandler(window, message, w, l) != 0) return 1;
  switch (message) {
    case WM_CLOSE: gHost.closeAsked = true; return 0;
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_KEYMENU) return 0;  // Alt alone does not open the system menu
      break;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: break;
  }
  return ::DefWindowProcA(window, message, w, l);
}

// The messages held at the last frame, through the gate again; false while some must still wait.
bool ReplayHeld() {
  int done = 0;
  while (done < gHost.heldCount) {
    const HeldMessage& m = gHost.held[done];
    if (!Admitted(m.message, m.w)) break;
    ImGui_ImplWin32_WndProcHandler(m.window, m.message, m.w, m.l);
    ++done;
  }
  std::memmove(gHost.held, gHost.held + done, static_cast<size_t>(gHost.heldCount - done) * sizeof(HeldMessage));
  gHost.heldCount -= done;
  return gHost.heldCount == 0;
}

}  // namespace

bool OpenHostWindow(const char* title, int width, int height, std::string* why) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(TARSK_ICON_RESOURCE));
  windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  ::RegisterClassExA(&windowClass);
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT outer = {0, 0, width, height};
  ::AdjustWindowRect(&outer, style, FALSE);
  gHost.window =
      ::CreateWindowExA(0, kClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                        outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (gHost.window == nullptr) {
    *why = "CreateWindowExA failed";
    return false;
  }
  gHost.dc = ::GetDC(gHost.window);
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.iLayerType = PFD_MAIN_PLANE;
  const int chosen = ::ChoosePixelFormat(gHost.dc, &format);
  if (chosen == 0 || ::SetPixelFormat(gHost.dc, chosen, &format) == FALSE ||
      (gHost.gl = ::wglCreateContext(gHost.dc)) == nullptr || ::wglMakeCurrent(gHost.dc, gHost.gl) == FALSE) {
    *why = "no OpenGL context for the window";
    if (gHost.gl != nullptr) ::wglDeleteContext(gHost.gl);
    ::ReleaseDC(gHost.window, gHost.dc);
    ::DestroyWindow(gHost.window);
    gHost = Host{};
    return false;
  }
  ::ShowWindow(gHost.window, SW_SHOWDEFAULT);
  ::UpdateWindow(gHost.window);
  ImGui_ImplWin32_Init(gHost.window);
  ImGui_ImplOpenGL2_Init();
  return true;
}

bool PumpHostEvents(int waitMs, bool* closeAsked) {
  bool any = gHost.heldCount > 0;
  if (!ReplayHeld()) return true;
  if (any) waitMs = 0;
  if (waitMs > 0) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(waitMs), QS_ALLINPUT);
  // Once the gate holds a message back, the rest stay in the queue: what the system says of the keys (the
  // modifiers ImGui's back end asks for) stays that of the messages taken.
  MSG message;
  while (gHost.heldCount == 0 && ::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    // Timers are no news: the system's own (the pointer's hover and leave tracking polls by one) would keep
    // an idle editor drawing at the busy pace.
    if (message.message != WM_TIMER && message.message != kSystemTimerMessage) any = true;
    if (message.message == WM_QUIT) {
      gHost.closeAsked = true;
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  if (gHost.closeAsked) {
    *closeAsked = true;
    gHost.closeAsked = false;
  }
  return any;
}

void NewHostFrame() {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplWin32_NewFrame();
  ImGui::NewFrame();
  gHost.gate.FrameSeen();
}

void PresentHostFrame() {
  ImGui::Render();
  const ImGuiIO& io = ImGui::GetIO();
  glViewport(0, 0, static_cast<GLsizei>(io.DisplaySize.x), static_cast<GLsizei>(io.DisplaySize.y));
  glClearColor(16 / 255.0f, 16 / 255.0f, 20 / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  ::SwapBuffers(gHost.dc);
}

void CloseHostWindow() {
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplWin32_Shutdown();
  if (!gHost.pictures.empty())
    glDeleteTextures(static_cast<GLsizei>(gHost.pictures.size()), gHost.pictures.data());
  ::wglMakeCurrent(nullptr, nullptr);
  ::wglDeleteContext(gHost.gl);
  ::ReleaseDC(gHost.window, gHost.dc);
  ::DestroyWindow(gHost.window);
  ::UnregisterClassA(kClassName, ::GetModuleHandleA(nullptr));
  gHost = Host{};
}

ImTextureID MakePicture(int width, int height, bool blended) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gHost.pictures.push_back(texture);
  if (!blended) gHost.opaquePictures.push_back(texture);
  // The renderer back end binds the id as the texture's name.
  return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture));
}

void UpdatePicture(ImTextureID picture, const uint32_t* pixels, int width, int height) {
  const GLuint texture = static_cast<GLuint>(reinterpret_cast<uintptr_t>(picture));
  if (texture == 0) return;
  const bool opaque =
      std::find(gHost.opaquePictures.begin(), gHost.opaquePictures.end(), texture) != gHost.opaquePictures.end();
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  gHost.scratch.resize(count);
  // 0xAARRGGBB to the bytes R, G, B, A.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = pixels[i];
    const uint32_t a = opaque ? 0xFF000000u : (c & 0xFF000000u);
    gHost.scratch[i] = a | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gHost.scratch.data());
}

int HostKeyIndex(const char* name) {
  struct Named {
    const char* name;
    int key;
  };
  static const Named kKeys[] = {{"Delete", VK_DELETE}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE},
                                {"Up", VK_UP},         {"Down", VK_DOWN},     {"Left", VK_LEFT},
                                {"Right", VK_RIGHT},   {"Tab", VK_TAB},       {"Backspace", VK_BACK},
                                {"=", VK_OEM_PLUS},    {"-", VK_OEM_MINUS}};
  // The letters' and the digits' codes are their own characters.
  if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')) && name[1] == '\0')
    return name[0];
  if (name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    const int n = name[2] == '\0'                                       ? name[1] - '0'
                  : name[3] == '\0' && name[2] >= '0' && name[2] <= '2' ? (name[1] - '0') * 10 + (name[2] - '0')
                                                                        : 0;
    if (n >= 1 && n <= 12) return VK_F1 + n - 1;
  }
  for (const Named& k : kKeys) {
    if (std::strcmp(name, k.name) == 0) return k.key;
  }
  return -1;
}

// The game window under SDL2: creation, the event drain (with Alt+Enter for fullscreen), and presentation
// of the frame enlarged nearest-neighbour by a whole number: in a window four times (the 1280×960 picture)
// at the client area's top-left corner, less when the window is too small for that; fullscreen at the
// largest whole scale that fits, centred on black. A frame is presented only when it would show something
// new, and at most once per refresh of the display (with the renderer's vsync where it has one), so an idle
// game does not keep a core busy presenting the same picture a thousand times a second.
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace sdl {

SdlState& State() {
  static SdlState state;
  return state;
}

}  // namespace sdl

namespace {

constexpr int kScale = 4;              // in a window, each frame pixel becomes a 4×4 block
constexpr int kAssumedRefreshHz = 60;  // when the display does not say

char gErrorText[256];  // SDL's message, kept past the SDL_Quit that follows a failed start

const char* KeepSdlError() {
  const char* text = SDL_GetError();
  if (text == nullptr || text[0] == '\0') text = "unknown SDL error";
  std::strncpy(gErrorText, text, sizeof gErrorText - 1);
  gErrorText[sizeof gErrorText - 1] = '\0';
  return gErrorText;
}

bool CreateFrameTexture(sdl::SdlState& s, int width, int height) {
  if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
  s.textureWidth = 0;
  s.textureHeight = 0;
  // RGB888 is SDL's name for 32-bit 0x00RRGGBB (XRGB8888): exactly the frame's layout, top byte ignored.
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (s.texture == nullptr) return false;
  SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeNearest);
  s.textureWidth = width;
  s.textureHeight = height;
  s.shownPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  s.presentNeeded = true;  // the new texture holds nothing yet
  return true;
}

bool FailStart(const char** errorText) {
  if (errorText != nullptr) *errorText = KeepSdlError();
  sdl::SdlState& s = sdl::State();
  if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
  if (s.renderer != nullptr) SDL_DestroyRenderer(s.renderer);
  if (s.window != nullptr) SDL_DestroyWindow(s.window);
  SDL_Quit();
  s = sdl::SdlState{};
  return false;
}

// Chooses the video drivers SDL may try: a real windowing system only. Left alone, SDL falls back to its
// invisible "offscreen" driver when no display exists, and the game would run without a window. An
// SDL_VIDEODRIVER set by the user is respected as it is. False when there is no display to try.
bool ChooseVideoDrivers(const char** errorText) {
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (requested != nullptr && requested[0] != '\0') return true;
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  bool haveX11 = x11 != nullptr && x11[0] != '\0';
  bool haveWayland = wayland != nullptr && wayland[0] != '\0';
  if (!haveX11 && !haveWayland) {
    if (errorText != nullptr) *errorText = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, haveX11 && haveWayland ? "x11,wayland" : haveX11 ? "x11" : "wayland");
  return true;
}

// The renderer: SDL's default (hardware where there is one) with vsync, then without, then software.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

// The refresh interval of the display the window is on, in PerformanceCounter counts.
void MeasureRefreshInterval(sdl::SdlState& s) {
  SDL_DisplayMode mode{};
  int hz = 0;
  int display = SDL_GetWindowDisplayIndex(s.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
  if (hz <= 0) hz = kAssumedRefreshHz;
  s.refreshInterval = PerformanceFrequency() / static_cast<uint64_t>(hz);
}

bool IsFullscreen(const sdl::SdlState& s) { return (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN) != 0; }

// Alt+Enter: a borderless window covering the display (SDL's desktop fullscreen), or back to the window
// as it was.
void ToggleFullscreen(sdl::SdlState& s) {
  SDL_SetWindowFullscreen(s.window, IsFullscreen(s) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  MeasureRefreshInterval(s);
  s.presentNeeded = true;
}

bool IsAltEnter(const SDL_KeyboardEvent& key) {
  bool enter = key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
  return enter && (key.keysym.mod & KMOD_ALT) != 0 && key.repeat == 0;
}

void HandleWindowEvent(sdl::SdlState& s, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: s.quitReceived = true; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      s.presentNeeded = true;  // the window's picture is gone or has a new size: draw it again
      break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      MeasureRefreshInterval(s);
      s.presentNeeded = true;
      break;
#endif
    default: break;
  }
}

// Where the frame goes in the renderer's output (pixels): in a window, the 1280×960 picture at the top-left
// (in window units; a high-DPI drawable gives it more pixels) or, when the window is smaller, the largest
// whole scale that fits; fullscreen, the largest whole scale that fits, centred.
SDL_Rect Destination(const sdl::SdlState& s, int width, int height) {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &outputWidth, &outputHeight) != 0 || outputWidth <= 0 ||
      outputHeight <= 0) {
    return SDL_Rect{0, 0, width * kScale, height * kScale};
  }
  int scale = outputWidth / width < outputHeight / height ? outputWidth / width : outputHeight / height;
  bool fullscreen = IsFullscreen(s);
  if (!fullscreen) {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(s.window, &windowWidth, &windowHeight);
    int limit = kScale;
    if (windowWidth > 0 && windowHeight > 0) {
      int limitX = kScale * outputWidth / windowWidth;
      int limitY = kScale * outputHeight / windowHeight;
      limit = limitX < limitY ? limitX : limitY;
    }
    if (limit < scale) scale = limit;
  }
  if (scale < 1) scale = 1;
  SDL_Rect rect{0, 0, width * scale, height * scale};
  if (fullscreen) {
    if (outputWidth > rect.w) rect.x = (outputWidth - rect.w) / 2;
    if (outputHeight > rect.h) rect.y = (outputHeight - rect.h) / 2;
  }
  return rect;
}

}  // namespace

bool OpenGameWindow(const char* title, int x, int y, int clientWidth, int clientHeight, const char** errorText) {
  sdl::SdlState& s = sdl::State();
  if (s.window != nullptr) return true;
  if (!ChooseVideoDrivers(errorText)) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailStart(errorText);
  s.videoStarted = true;

  // The size given to SDL is the client area. No SDL_WINDOW_ALLOW_HIGHDPI: the drawable keeps the window's
  // own size in pixels; should a system scale it anyway, PresentFrame measures it. Hidden until the renderer
  // is made: an OpenGL renderer makes SDL destroy the window and create another, and a window shown before
  // that would be seen (by a window manager, by anyone who looked for it) and then vanish.
  s.window = SDL_CreateWindow(title, x, y, clientWidth, clientHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (s.window == nullptr) return FailStart(errorText);
  // Never smaller than one frame at scale 1, so the picture is never cut.
  SDL_SetWindowMinimumSize(s.window, clientWidth / kScale, clientHeight / kScale);
  s.renderer = CreateRenderer(s.window);
  if (s.renderer == nullptr) return FailStart(errorText);
  if (!CreateFrameTexture(s, clientWidth / kScale, clientHeight / kScale)) return FailStart(errorText);
  MeasureRefreshInterval(s);

  // A new window takes the foreground, as it does on the original platform.
  SDL_ShowWindow(s.window);
  SDL_RaiseWindow(s.window);
  sdl::OpenAudio();
  sdl::StartGamepads();
  return true;
}

bool DrainWindowEvents() {
  sdl::SdlState& s = sdl::State();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    bool ours = s.window != nullptr;
    switch (event.type) {
      case SDL_QUIT: s.quitReceived = true; break;
      case SDL_WINDOWEVENT:
        if (ours && event.window.windowID == SDL_GetWindowID(s.window)) HandleWindowEvent(s, event.window);
        break;
      case SDL_KEYDOWN:
        // The game polls keys (AsyncKeyState) and reads neither Alt nor Enter, so this never reaches it.
        if (ours && event.key.windowID == SDL_GetWindowID(s.window) && IsAltEnter(event.key)) {
          ToggleFullscreen(s);
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED: sdl::HandleGamepadEvent(event); break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        s.presentNeeded = true;  // the texture's content may be gone: upload it again
        break;
      default: break;
    }
  }
  return !s.quitReceived;
}

// Shows the frame when it can be seen: not when it equals the frame on screen (unless the window lost its
// picture), and not sooner than one refresh interval after the last present or the last finding that the frame
// was the one on screen (so a still picture is compared once a refresh, not once a pass). A frame passed over is
// dropped, not waited for: the caller's pass goes on at once, and the newest frame is shown by the first
// call after the interval, so a change is never lost, only shown up to one refresh later.
void PresentFrame(const uint32_t* pixels, int width, int height) {
  sdl::SdlState& s = sdl::State();
  if (s.renderer == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  uint64_t now = PerformanceCounter();
  if (s.presentedOnce && now - s.lastPresentAt < s.refreshInterval) return;
  if (s.textureWidth != width || s.textureHeight != height) {
    if (!CreateFrameTexture(s, width, height)) return;
  }
  const size_t bytes = s.shownPixels.size() * sizeof(uint32_t);
  if (!s.presentNeeded && std::memcmp(s.shownPixels.data(), pixels, bytes) == 0) {
    s.lastPresentAt = now;  // the picture shown is current: the next comparison waits for the next refresh
    return;
  }
  std::memcpy(s.shownPixels.data(), pixels, bytes);
  SDL_UpdateTexture(s.texture, nullptr, pixels, width * static_cast<int>(sizeof(uint32_t)));

  SDL_Rect destination = Destination(s, width, height);
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);  // the client area beyond the picture stays black
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &destination);
  SDL_RenderPresent(s.renderer);
  s.lastPresentAt = now;
  s.presentedOnce = true;
  s.presentNeeded = false;
}

// The window itself stays until the process ends, as on the original platform.
void CloseGameWindow() {
  sdl::SdlState& s = sdl::State();
  if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
  if (s.renderer != nullptr) SDL_DestroyRenderer(s.renderer);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.textureWidth = 0;
  s.textureHeight = 0;
}

}  // namespace platform

// The game window under SDL2: creation, the event drain, and presentation of the frame enlarged four times
// (nearest neighbour) into the 1280×960 rectangle at the client area's top-left corner, whatever size the
// window has been given. No logical size or render scale is set, so resizing never rescales the picture.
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

constexpr int kScale = 4;  // each frame pixel becomes a 4×4 block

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

}  // namespace

bool OpenGameWindow(const char* title, int x, int y, int clientWidth, int clientHeight, const char** errorText) {
  sdl::SdlState& s = sdl::State();
  if (s.window != nullptr) return true;
  if (!ChooseVideoDrivers(errorText)) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailStart(errorText);
  s.videoStarted = true;

  // The size given to SDL is the client area. No SDL_WINDOW_ALLOW_HIGHDPI: the drawable keeps the window's
  // own size in pixels; should a system scale it anyway, PresentFrame measures it.
  s.window = SDL_CreateWindow(title, x, y, clientWidth, clientHeight, SDL_WINDOW_RESIZABLE);
  if (s.window == nullptr) return FailStart(errorText);
  s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (s.renderer == nullptr) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (s.renderer == nullptr) return FailStart(errorText);
  if (!CreateFrameTexture(s, clientWidth / kScale, clientHeight / kScale)) return FailStart(errorText);

  // A new window takes the foreground, as it does on the original platform.
  SDL_RaiseWindow(s.window);
  sdl::OpenAudio();
  return true;
}

bool DrainWindowEvents() {
  sdl::SdlState& s = sdl::State();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) {
      s.quitReceived = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
               s.window != nullptr && event.window.windowID == SDL_GetWindowID(s.window)) {
      s.quitReceived = true;
    }
  }
  return !s.quitReceived;
}

void PresentFrame(const uint32_t* pixels, int width, int height) {
  sdl::SdlState& s = sdl::State();
  if (s.renderer == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  if (s.textureWidth != width || s.textureHeight != height) {
    if (!CreateFrameTexture(s, width, height)) return;
  }
  SDL_UpdateTexture(s.texture, nullptr, pixels, width * static_cast<int>(sizeof(uint32_t)));

  // The destination is width×4 by height×4 in window units. Output pixels normally equal window units; where
  // a high-DPI system gives the drawable more pixels, the rectangle grows with it so it still covers the same
  // 1280×960 part of the client area.
  SDL_Rect destination{0, 0, width * kScale, height * kScale};
  int windowWidth = 0;
  int windowHeight = 0;
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetWindowSize(s.window, &windowWidth, &windowHeight);
  if (SDL_GetRendererOutputSize(s.renderer, &outputWidth, &outputHeight) == 0 && windowWidth > 0 &&
      windowHeight > 0 && (outputWidth != windowWidth || outputHeight != windowHeight)) {
    destination.w = destination.w * outputWidth / windowWidth;
    destination.h = destination.h * outputHeight / windowHeight;
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);  // the client area beyond the picture stays black
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &destination);
  SDL_RenderPresent(s.renderer);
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

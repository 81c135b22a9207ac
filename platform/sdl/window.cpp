// The game window under SDL2: creation at the largest whole scale (up to 4) that fits the display's usable
// area, the event drain (with Alt+Enter for fullscreen) and the wait for the next event, and presentation by
// the policy of platform/present_policy.h. Two present paths: where no accelerated renderer is at hand (no
// direct rendering on the X server, or a renderer that is software or a software GL such as llvmpipe) the
// frame is enlarged on the CPU into the window's own surface (X shared memory) and no GL renderer is made at
// all; elsewhere it is uploaded to a streaming texture of SDL's renderer, which enlarges it on the GPU.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SDL_syswm.h"
#include "platform/platform.h"
#include "platform/present_policy.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace sdl {

SdlState& State() {
  static SdlState state;
  return state;
}

}  // namespace sdl

namespace {

constexpr int kMaxWaitMs = 100;          // a wait ends at least this often, whatever the deadline
constexpr int kAssumedFrameWidth = 8;    // a window manager's frame around a new window: left and right borders
constexpr int kAssumedFrameHeight = 32;  // and a title bar with the bottom border

char gErrorText[256];  // SDL's message, kept past the SDL_Quit that follows a failed start
PresentChoice gChoice = PresentChoice::kAutomatic;

// Start-up times on standard error when TARSK_START_TIMES is set: microseconds of the real-time clock, so
// a launcher that notes the time before it starts the program can tell where the way to the first frame goes.
bool gStartTimes = false;

void NoteStartTime(const char* what) {
  if (!gStartTimes) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "tarsk: start time %s %lld\n", what,
               static_cast<long long>(now.tv_sec) * 1000000LL + static_cast<long long>(now.tv_nsec / 1000));
}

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
  s.pacing.presentNeeded = true;  // the new texture holds nothing yet
  return true;
}

void DestroyRenderer(sdl::SdlState& s) {
  if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
  if (s.renderer != nullptr) SDL_DestroyRenderer(s.renderer);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.textureWidth = 0;
  s.textureHeight = 0;
}

bool FailStart(const char** errorText) {
  if (errorText != nullptr) *errorText = KeepSdlError();
  sdl::SdlState& s = sdl::State();
  DestroyRenderer(s);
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

bool IsSoftwareGlName(const char* name) {
  return name != nullptr &&
         (std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
          std::strstr(name, "swrast") != nullptr || std::strstr(name, "Software") != nullptr);
}

bool EnvironmentAsksForSoftwareGl() {
  const char* always = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  const char* gallium = SDL_getenv("GALLIUM_DRIVER");
  return (always != nullptr && always[0] != '\0' && std::strcmp(always, "0") != 0) || IsSoftwareGlName(gallium);
}

enum class Acceleration { kNone, kPossible };

// Whether the window's display could draw with a GPU, asked without making a GL context (which loads the
// whole GL driver): under X, a server without direct rendering (neither DRI3 nor DRI2, as Xvfb or a remote
// display) leaves only a software GL. The X library is the one SDL has loaded already.
Acceleration DisplayAcceleration(SDL_Window* window) {
  if (EnvironmentAsksForSoftwareGl()) return Acceleration::kNone;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return Acceleration::kPossible;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
    bool direct = false;
    if (query != nullptr) {
      int opcode = 0;
      int event = 0;
      int error = 0;
      direct = query(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0 ||
               query(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
    }
    dlclose(x11);
    if (query != nullptr && !direct) return Acceleration::kNone;
  }
#else
  (void)window;
#endif
  return Acceleration::kPossible;
}

// True when the renderer draws on the CPU after all: SDL's software renderer, or a GL renderer whose GL is a
// software one.
bool RendererIsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || info.name == nullptr ||
      std::strcmp(info.name, "software") == 0) {
    return true;
  }
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  return IsSoftwareGlName(reinterpret_cast<const char*>(getString(kGlRenderer)));
}

// The GPU renderer: SDL's default with vsync, then without. Null when there is none or it draws on the CPU.
SDL_Renderer* CreateGpuRenderer(SDL_Window* window, bool forced) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer != nullptr && !forced && RendererIsSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  return renderer;
}

// The refresh interval of the display the window is on, in PerformanceCounter counts.
void MeasureRefreshInterval(sdl::SdlState& s) {
  SDL_DisplayMode mode{};
  int hz = 0;
  int display = SDL_GetWindowDisplayIndex(s.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
  s.pacing.refreshInterval = RefreshInterval(PerformanceFrequency(), hz);
}

bool IsFullscreen(const sdl::SdlState& s) { return (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN) != 0; }

// Alt+Enter: a borderless window covering the display (SDL's desktop fullscreen), or back to the window
// as it was.
void ToggleFullscreen(sdl::SdlState& s) {
  SDL_SetWindowFullscreen(s.window, IsFullscreen(s) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  MeasureRefreshInterval(s);
  s.pacing.presentNeeded = true;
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
      s.pacing.presentNeeded = true;  // the window's picture is gone or has a new size: draw it again
      break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      MeasureRefreshInterval(s);
      s.pacing.presentNeeded = true;
      break;
#endif
    default: break;
  }
}

// The client area of a new window: the usable bounds of the display it opens on (the screen less its panels).
WorkArea UsableArea(int x, int y) {
  WorkArea area;
  int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    bool here = x >= bounds.x && x < bounds.x + bounds.w && y >= bounds.y && y < bounds.y + bounds.h;
    if (!here && i != 0) continue;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    area = WorkArea{usable.x, usable.y, usable.w, usable.h};
    if (here) break;
  }
  return area;
}

// The frame on the CPU into the window's surface: enlarged straight into its pixels where they are 32-bit
// 0x00RRGGBB (X's usual visual), else through SDL's blit, which converts.
void PresentOnCpu(sdl::SdlState& s, const uint32_t* pixels, int width, int height, bool wholeWindow) {
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(s.window, &windowWidth, &windowHeight);
  PresentRect r = PlaceFrame(width, height, surface->w, surface->h, windowWidth, windowHeight, IsFullscreen(s));
  if (r.width > surface->w || r.height > surface->h) r.scale = 1;  // smaller than the minimum size: never cut
  r.width = width * r.scale;
  r.height = height * r.scale;
  const SDL_PixelFormat* f = surface->format;
  bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu &&
                r.width <= surface->w && r.height <= surface->h;
  if (direct) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* out = static_cast<uint32_t*>(surface->pixels);
    const size_t pitch = static_cast<size_t>(surface->pitch) / 4;
    if (wholeWindow) BlackenAround(out, pitch, surface->w, surface->h, r);
    ScaleFrame(pixels, width, height, r.scale, out + static_cast<size_t>(r.y) * pitch + static_cast<size_t>(r.x),
               pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGB888);
    if (frame == nullptr) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect destination{r.x, r.y, r.width, r.height};
    SDL_BlitScaled(frame, nullptr, surface, &destination);
    SDL_FreeSurface(frame);
  }
  if (wholeWindow || !direct) {
    SDL_UpdateWindowSurface(s.window);
  } else {
    SDL_Rect picture{r.x, r.y, r.width, r.height};
    SDL_UpdateWindowSurfaceRects(s.window, &picture, 1);
  }
}

void PresentOnGpu(sdl::SdlState& s, const uint32_t* pixels, int width, int height) {
  if (s.textureWidth != width || s.textureHeight != height) {
    if (!CreateFrameTexture(s, width, height)) return;
  }
  SDL_UpdateTexture(s.texture, nullptr, pixels, width * static_cast<int>(sizeof(uint32_t)));
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &outputWidth, &outputHeight) != 0) {
    outputWidth = 0;
    outputHeight = 0;
  }
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(s.window, &windowWidth, &windowHeight);
  PresentRect r = PlaceFrame(width, height, outputWidth, outputHeight, windowWidth, windowHeight, IsFullscreen(s));
  SDL_Rect destination{r.x, r.y, r.width, r.height};
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);  // the client area beyond the picture stays black
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &destination);
  SDL_RenderPresent(s.renderer);
}

}  // namespace

void SetPresentChoice(PresentChoice choice) { gChoice = choice; }

const char* PresentPathName() {
  const sdl::SdlState& s = sdl::State();
  if (s.window == nullptr) return "";
  return s.renderer != nullptr ? "GPU" : "CPU";
}

bool OpenGameWindow(const char* title, int x, int y, int clientWidth, int clientHeight, const char** errorText) {
  sdl::SdlState& s = sdl::State();
  if (s.window != nullptr) return true;
  const char* times = std::getenv("TARSK_START_TIMES");
  gStartTimes = times != nullptr && times[0] != '\0';
  NoteStartTime("window-asked");
  if (!ChooseVideoDrivers(errorText)) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window's surface is SDL's own pixels pushed to the display (X shared memory), never a texture of a
  // renderer made behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return FailStart(errorText);
  s.videoStarted = true;
  NoteStartTime("video-started");

  // The client area at the largest whole scale up to 4 whose window fits the usable area where it opens. The
  // window's frame is the window manager's, unknown before the window is shown: a title bar and thin borders
  // are allowed for. The position asked for is the frame's, as window managers take it.
  const int frameWidth = clientWidth / kWindowScale;
  const int frameHeight = clientHeight / kWindowScale;
  PresentRect start = StartWindowPlacement(UsableArea(x, y), kAssumedFrameWidth, kAssumedFrameHeight, frameWidth,
                                           frameHeight, x, y);

  // The size given to SDL is the client area. No SDL_WINDOW_ALLOW_HIGHDPI: the drawable keeps the window's
  // own size in pixels; should a system scale it anyway, PresentFrame measures it. Hidden until the present
  // path is made: an OpenGL renderer makes SDL destroy the window and create another, and a window shown before
  // that would be seen (by a window manager, by anyone who looked for it) and then vanish.
  s.window = SDL_CreateWindow(title, start.x, start.y, start.width, start.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (s.window == nullptr) return FailStart(errorText);
  NoteStartTime("window-made");
  // Never smaller than one frame at scale 1, so the picture is never cut.
  SDL_SetWindowMinimumSize(s.window, frameWidth, frameHeight);
  bool gpu = gChoice == PresentChoice::kGpu ||
             (gChoice == PresentChoice::kAutomatic && DisplayAcceleration(s.window) == Acceleration::kPossible);
  if (gpu) s.renderer = CreateGpuRenderer(s.window, gChoice == PresentChoice::kGpu);
  if (s.renderer != nullptr && !CreateFrameTexture(s, frameWidth, frameHeight)) DestroyRenderer(s);
  if (s.renderer == nullptr && SDL_GetWindowSurface(s.window) == nullptr) return FailStart(errorText);
  NoteStartTime(s.renderer != nullptr ? "gpu-path-made" : "cpu-path-made");
  MeasureRefreshInterval(s);

  // A new window takes the foreground, as it does on the original platform.
  SDL_ShowWindow(s.window);
  SDL_RaiseWindow(s.window);
  return true;
}

bool DrainWindowEvents() {
  sdl::SdlState& s = sdl::State();
  // Sound and pads start after the first frame is on screen, off the way to it.
  if (s.presentedOnce && !s.servicesStarted) {
    s.servicesStarted = true;
    sdl::OpenAudio();
    sdl::StartGamepads();
    NoteStartTime("audio-and-pads-started");
  }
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
        s.pacing.presentNeeded = true;  // the texture's content may be gone: upload it again
        break;
      default: break;
    }
  }
  return !s.quitReceived;
}

void WaitForEvents(uint64_t deadline) {
  sdl::SdlState& s = sdl::State();
  if (s.window == nullptr) return;
  uint64_t look = NextLookAt(s.pacing);
  if (look != 0 && look < deadline) deadline = look;
  uint64_t now = PerformanceCounter();
  if (deadline <= now) return;
  const uint64_t countsPerMs = PerformanceFrequency() / 1000;
  uint64_t ms = (deadline - now + countsPerMs - 1) / countsPerMs;
  if (ms > static_cast<uint64_t>(kMaxWaitMs)) ms = kMaxWaitMs;
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

// Shows the frame when the pacing policy says so (a frame passed over is dropped, not waited for: the newest
// frame is shown by the first call after the interval, so a change is never lost, only shown up to one
// refresh later).
namespace {

void Present(const uint32_t* pixels, int width, int height, bool held) {
  sdl::SdlState& s = sdl::State();
  if (s.window == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  const bool wholeWindow = s.pacing.presentNeeded;
  const uint64_t now = PerformanceCounter();
  PresentStep step = held ? LookAtHeldFrame(s.pacing, pixels, width, height, now)
                          : LookAtFrame(s.pacing, pixels, width, height, now);
  if (step != PresentStep::kPresent) return;
  if (s.renderer != nullptr) {
    PresentOnGpu(s, pixels, width, height);
  } else {
    PresentOnCpu(s, pixels, width, height, wholeWindow);
  }
  if (!s.presentedOnce) NoteStartTime("first-frame");
  s.presentedOnce = true;
}

}  // namespace

void PresentFrame(const uint32_t* pixels, int width, int height) { Present(pixels, width, height, false); }
void PresentHeldFrame(const uint32_t* pixels, int width, int height) { Present(pixels, width, height, true); }

// The window itself stays until the process ends, as on the original platform.
void CloseGameWindow() { DestroyRenderer(sdl::State()); }

}  // namespace platform

// The editor's window back end on SDL2: an SDL window and renderer, ImGui's SDL platform and SDL renderer back
// ends, SDL textures as pictures, SDL's scancodes as the key indices.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <vector>

#include "tools/edit/window/press_gate.h"
#include "tools/edit/window/window_host.h"

namespace {

constexpr uint32_t kMouseControl = 0x10000u;  // a mouse button's control in the gate: this plus its number

struct Host {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::vector<SDL_Texture*> pictures;
  PressGate gate;
  bool held = false;  // heldEvent waits for the next frame
  SDL_Event heldEvent{};
};

Host gHost;

// Hands the event to ImGui unless the gate holds it back; false when it does.
bool Feed(const SDL_Event& event, bool* closeAsked) {
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    const SDL_Scancode key = event.key.keysym.scancode;
    const bool down = event.type == SDL_KEYDOWN;
    const bool modifier = key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI;
    const uint32_t control = static_cast<uint32_t>(key);
    if (!(modifier ? gHost.gate.AdmitModifier(control, down) : gHost.gate.Admit(control, down))) return false;
  } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
    if (!gHost.gate.Admit(kMouseControl + event.button.button, event.type == SDL_MOUSEBUTTONDOWN)) return false;
  }
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    // The back end takes the modifiers from SDL's state now, which may be past the events still to come: the
    // event's own are those that went with the key.
    ImGuiIO& io = ImGui::GetIO();
    const Uint16 mod = event.key.keysym.mod;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
  }
  if (event.type == SDL_QUIT) *closeAsked = true;
  return true;
}

}  // namespace

bool OpenHostWindow(const char* title, int width, int height, std::string* why) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *why = SDL_GetError();
    return false;
  }
  // Hidden until the renderer is made: for an OpenGL renderer SDL replaces the window with a new one, and only
  // the final window may ever be seen.
  gHost.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (gHost.window != nullptr) gHost.renderer = SDL_CreateRenderer(gHost.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (gHost.renderer == nullptr && gHost.window != nullptr)
    gHost.renderer = SDL_CreateRenderer(gHost.window, -1, 0);
  if (gHost.renderer == nullptr) {
    *why = SDL_GetError();
    if (gHost.window != nullptr) SDL_DestroyWindow(gHost.window);
    gHost.window = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_ShowWindow(gHost.window);
  ImGui_ImplSDL2_InitForSDLRenderer(gHost.window);
  ImGui_ImplSDLRenderer_Init(gHost.renderer);
  return true;
}

bool PumpHostEvents(int waitMs, bool* closeAsked) {
  bool any = false;
  if (gHost.held) {
    if (!Feed(gHost.heldEvent, closeAsked)) return true;
    gHost.held = false;
    any = true;
    waitMs = 0;
  }
  SDL_Event event;
  for (bool got = SDL_WaitEventTimeout(&event, waitMs) != 0; got; got = SDL_PollEvent(&event) != 0) {
    any = true;
    if (!Feed(event, closeAsked)) {
      gHost.heldEvent = event;
      gHost.held = true;
      break;
    }
  }
  return any;
}

void NewHostFrame() {
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The back end reads the pointer through SDL's global mouse state, which SDL's X11 driver refreshes only on
  // XInput2 raw events: pointers moved by XTest (remote desktops, xdotool) stay where they were. The window's
  // own motion events are always there, so while the pointer is over the window its position comes from them.
  if (SDL_GetMouseFocus() == gHost.window) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(mx), static_cast<float>(my));
  }
  ImGui::NewFrame();
  gHost.gate.FrameSeen();
}

void PresentHostFrame() {
  ImGui::Render();
  SDL_SetRenderDrawColor(gHost.renderer, 16, 16, 20, 255);
  SDL_RenderClear(gHost.renderer);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  SDL_RenderPresent(gHost.renderer);
}

void CloseHostWindow() {
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  for (SDL_Texture* t : gHost.pictures) SDL_DestroyTexture(t);
  gHost.pictures.clear();
  SDL_DestroyRenderer(gHost.renderer);
  SDL_DestroyWindow(gHost.window);
  gHost.renderer = nullptr;
  gHost.window = nullptr;
  SDL_Quit();
}

ImTextureID MakePicture(int width, int height, bool blended) {
  SDL_Texture* t =
      blended
          ? SDL_CreateTexture(gHost.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height)
          : SDL_CreateTexture(gHost.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (t == nullptr) return nullptr;
  SDL_SetTextureBlendMode(t, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  gHost.pictures.push_back(t);
  return reinterpret_cast<ImTextureID>(t);
}

void UpdatePicture(ImTextureID picture, const uint32_t* pixels, int width, int /*height*/) {
  if (picture == nullptr) return;
  SDL_UpdateTexture(reinterpret_cast<SDL_Texture*>(picture), nullptr, pixels, width * 4);
}

// SDL's scancode names are the key table's names, "=", "-" and the digits among them.
int HostKeyIndex(const char* name) {
  const SDL_Scancode key = SDL_GetScancodeFromName(name);
  return key == SDL_SCANCODE_UNKNOWN ? -1 : static_cast<int>(key);
}

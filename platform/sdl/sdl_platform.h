// Internal to the SDL back end: the state its files share and the key table. Nothing outside platform/sdl
// includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // streaming, the size of the frames presented
  int textureWidth = 0;
  int textureHeight = 0;
  bool videoStarted = false;
  bool quitReceived = false;
};

SdlState& State();

// Audio: opened with the window; when it cannot be opened, every sound call does nothing.
void OpenAudio();
void CloseAudio();

// A virtual-key code and the one or two physical keys (SDL scancodes) that give it.
struct KeyMapping {
  int virtualKey;
  SDL_Scancode first;
  SDL_Scancode second;  // SDL_SCANCODE_UNKNOWN when there is none
};

extern const KeyMapping kKeyMap[];
extern const int kKeyMapCount;

}  // namespace platform::sdl

// Internal to the SDL back end: the state its files share and the key table. Nothing outside platform/sdl
// includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform::sdl {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // streaming, the size of the frames presented
  int textureWidth = 0;
  int textureHeight = 0;
  bool videoStarted = false;
  bool quitReceived = false;

  // Presentation pacing (window.cpp): a frame is shown only when it differs from the one on screen, and at
  // most once per refresh interval of the window's display.
  std::vector<uint32_t> shownPixels;  // the frame last uploaded and presented (textureWidth × textureHeight)
  bool presentNeeded = true;          // the window lost or changed its picture: show the next frame anyway
  uint64_t refreshInterval = 0;       // PerformanceCounter counts between two refreshes of the display
  uint64_t lastPresentAt = 0;         // PerformanceCounter at the last present
  bool presentedOnce = false;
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

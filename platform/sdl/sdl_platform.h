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

  // Input beyond the keyboard (input.cpp, gamepad.cpp).
  bool pointerCaptured = false;           // SDL's relative mouse mode is on
  SDL_GameController* gamepad = nullptr;  // the pad read, the first attached; null when none
  SDL_JoystickID gamepadId = -1;          // its instance id, for the removal event
};

SdlState& State();

// Audio: opened with the window; when it cannot be opened, every sound call does nothing.
void OpenAudio();
void CloseAudio();

// Gamepads (gamepad.cpp): the game controller subsystem started with the window (a failure leaves the game
// without a pad), the attach and removal events handled in DrainWindowEvents, everything closed at shut-down.
void StartGamepads();
void HandleGamepadEvent(const SDL_Event& event);
void StopGamepads();

// A virtual-key code and the one or two physical keys (SDL scancodes) that give it.
struct KeyMapping {
  int virtualKey;
  SDL_Scancode first;
  SDL_Scancode second;  // SDL_SCANCODE_UNKNOWN when there is none
};

extern const KeyMapping kKeyMap[];
extern const int kKeyMapCount;

}  // namespace platform::sdl

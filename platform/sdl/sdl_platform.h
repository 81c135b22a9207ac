// Internal to the SDL back end: the state its files share and the key table. Nothing outside platform/sdl
// includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/present_policy.h"

namespace platform::sdl {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // the GPU present path; null on the CPU path (the window's surface)
  SDL_Texture* texture = nullptr;    // streaming, the size of the frames presented
  int textureWidth = 0;
  int textureHeight = 0;
  bool videoStarted = false;
  bool quitReceived = false;
  bool presentedOnce = false;    // the first frame is on screen
  bool servicesStarted = false;  // audio and gamepads, started after the first frame

  // Presentation pacing (window.cpp, by the policy of platform/present_policy.h): a frame is shown only when
  // it differs from the one on screen, and at most once per refresh interval of the window's display.
  PresentPacing pacing;

  // Input beyond the keyboard (input.cpp, gamepad.cpp).
  bool pointerCaptured = false;           // SDL's relative mouse mode is on
  SDL_GameController* gamepad = nullptr;  // the pad read, the first attached; null when none
  SDL_JoystickID gamepadId = -1;          // its instance id, for the removal event
};

SdlState& State();

// Audio: opened after the window's first frame; when it cannot be opened, every sound call does nothing.
void OpenAudio();
void CloseAudio();

// Gamepads (gamepad.cpp): the game controller subsystem started after the window's first frame (a failure leaves
// the game without a pad), the attach and removal events handled in DrainWindowEvents, everything closed at
// shut-down.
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

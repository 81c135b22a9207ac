// The gamepad through SDL's game controller API and its built-in mappings: the first pad attached is read,
// and when it is removed the next one still attached takes its place (hot-plug).
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/virtual_keys.h"

namespace platform {
namespace sdl {
namespace {

// The SDL button behind each bit of GamepadState::buttons, in the order of the pad codes.
constexpr SDL_GameControllerButton kButtonOfBit[pad::kPadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

bool gStarted = false;

void Close(SdlState& s) {
  if (s.gamepad != nullptr) SDL_GameControllerClose(s.gamepad);
  s.gamepad = nullptr;
  s.gamepadId = -1;
}

// Opens the first attached device SDL knows as a game controller, when no pad is open.
void OpenFirst(SdlState& s) {
  if (s.gamepad != nullptr) return;
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_IsGameController(index) == SDL_FALSE) continue;
    s.gamepad = SDL_GameControllerOpen(index);
    if (s.gamepad == nullptr) continue;
    s.gamepadId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.gamepad));
    return;
  }
}

}  // namespace

void StartGamepads() {
  if (gStarted) return;
  gStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (gStarted) OpenFirst(State());
}

void HandleGamepadEvent(const SDL_Event& event) {
  if (!gStarted) return;
  SdlState& s = State();
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    OpenFirst(s);
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED && event.cdevice.which == s.gamepadId) {
    Close(s);
    OpenFirst(s);
  }
}

void StopGamepads() {
  if (!gStarted) return;
  Close(State());
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  gStarted = false;
}

}  // namespace sdl

GamepadState ReadGamepad() {
  GamepadState state;
  SDL_GameController* pad = sdl::State().gamepad;
  if (pad == nullptr || SDL_GameControllerGetAttached(pad) == SDL_FALSE) return state;
  state.connected = 1;
  for (int bit = 0; bit < pad::kPadButtonCount; ++bit) {
    if (SDL_GameControllerGetButton(pad, sdl::kButtonOfBit[bit]) != 0) state.buttons |= 1u << bit;
  }
  state.stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  state.stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  state.leftTrigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  state.rightTrigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return state;
}

}  // namespace platform

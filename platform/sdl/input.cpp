// Key, mouse and focus state from SDL. SDL updates its keyboard and mouse state while DrainWindowEvents pumps
// the event queue, so a poll between two drains sees the state of the last drain. The pointer is captured
// with SDL's relative mouse mode.
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/virtual_keys.h"

namespace platform {

namespace {
constexpr uint16_t kDownNow = 0x8000;
}  // namespace

uint16_t AsyncKeyState(int virtualKey) {
  if (virtualKey == vk::kLButton || virtualKey == vk::kRButton || virtualKey == vk::kMButton) {
    const Uint32 mask = virtualKey == vk::kLButton   ? SDL_BUTTON_LMASK
                        : virtualKey == vk::kRButton ? SDL_BUTTON_RMASK
                                                     : SDL_BUTTON_MMASK;
    return (SDL_GetMouseState(nullptr, nullptr) & mask) != 0 ? kDownNow : 0;
  }
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  for (int i = 0; i < sdl::kKeyMapCount; ++i) {
    const sdl::KeyMapping& key = sdl::kKeyMap[i];
    if (key.virtualKey != virtualKey) continue;
    bool down = keys[key.first] != 0 || (key.second != SDL_SCANCODE_UNKNOWN && keys[key.second] != 0);
    return down ? kDownNow : 0;
  }
  return 0;
}

bool GameWindowIsForeground() {
  SDL_Window* window = sdl::State().window;
  return window != nullptr && SDL_GetKeyboardFocus() == window;
}

void SetPointerCaptured(bool captured) {
  sdl::SdlState& s = sdl::State();
  if (s.window == nullptr) return;
  if (captured && !GameWindowIsForeground()) captured = false;
  if (captured == s.pointerCaptured) return;
  SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
  s.pointerCaptured = captured;
  SDL_GetRelativeMouseState(nullptr, nullptr);  // motion from before the change does not count
}

int32_t TakePointerMotionX() {
  int x = 0;
  SDL_GetRelativeMouseState(&x, nullptr);
  return sdl::State().pointerCaptured ? x : 0;
}

}  // namespace platform

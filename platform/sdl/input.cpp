// Key and focus state from SDL. SDL updates its keyboard and mouse state while DrainWindowEvents pumps the
// event queue, so a poll between two drains sees the state of the last drain.
#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/virtual_keys.h"

namespace platform {

namespace {
constexpr uint16_t kDownNow = 0x8000;
}  // namespace

uint16_t AsyncKeyState(int virtualKey) {
  if (virtualKey == vk::kLButton) {
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0 ? kDownNow : 0;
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

}  // namespace platform

// Keys, the mouse button, focus and handed level files in the browser. The page's events reach the exported
// calls below between two animation frames; AsyncKeyState reads the state they left, as a poll of the
// keyboard would.
#include <emscripten/emscripten.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_platform.h"

namespace {

constexpr uint16_t kDownNow = 0x8000;
constexpr int kMaxKeyRows = 64;

bool gKeyDown[kMaxKeyRows][2];  // per key-map row: its first and second physical key
bool gLeftButton = false;
char gHandedLevel[260];  // a level file handed over and not yet taken; empty for none

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

extern "C" {

// A key went down (down = 1) or up on the focused canvas, by its KeyboardEvent.code. Returns 1 when the game
// reads that key, so that the page keeps it from scrolling or moving the focus.
EMSCRIPTEN_KEEPALIVE int tarsk_web_key(const char* code, int down) {
  int used = 0;
  for (int row = 0; row < platform::web::kKeyMapCount && row < kMaxKeyRows; ++row) {
    const platform::web::KeyMapping& key = platform::web::kKeyMap[row];
    if (Same(key.first, code)) gKeyDown[row][0] = down != 0, used = 1;
    if (Same(key.second, code)) gKeyDown[row][1] = down != 0, used = 1;
  }
  return used;
}

// The left mouse button went down on the canvas (1) or up anywhere (0).
EMSCRIPTEN_KEEPALIVE void tarsk_web_mouse_button(int down) { gLeftButton = down != 0; }

// Every key and the button up: the canvas lost the focus, so their releases will not reach it.
EMSCRIPTEN_KEEPALIVE void tarsk_web_release_keys() {
  std::memset(gKeyDown, 0, sizeof gKeyDown);
  gLeftButton = false;
}

// The page wrote a level file into the file store at this path; the next main-loop pass puts it into play.
// Returns 0 for a path that does not fit.
EMSCRIPTEN_KEEPALIVE int tarsk_web_hand_level(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof gHandedLevel) return 0;
  std::strcpy(gHandedLevel, path);
  return 1;
}

}  // extern "C"

namespace platform {

uint16_t AsyncKeyState(int virtualKey) {
  if (virtualKey == vk::kLButton) return gLeftButton ? kDownNow : 0;
  for (int row = 0; row < web::kKeyMapCount && row < kMaxKeyRows; ++row) {
    if (web::kKeyMap[row].virtualKey != virtualKey) continue;
    return gKeyDown[row][0] || gKeyDown[row][1] ? kDownNow : 0;
  }
  return 0;
}

bool GameWindowIsForeground() { return tarsk_web_canvas_focused() != 0; }

bool TakeHandedLevelFile(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  size_t length = std::strlen(gHandedLevel);
  if (length == 0 || length >= outSize) return false;
  std::memcpy(out, gHandedLevel, length + 1);
  gHandedLevel[0] = '\0';
  return true;
}

}  // namespace platform

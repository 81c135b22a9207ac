// Keys, the mouse button, focus and handed level files in the browser. The page's events reach the exported
// calls below between two animation frames; each pass's DrainWindowEvents takes the state they left, and
// AsyncKeyState reads it, as a poll of the keyboard would. A key pressed and released again between two passes
// reads as down for one pass, so that no press is lost to the frame rate.
#include <emscripten/emscripten.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_platform.h"

namespace {

constexpr uint16_t kDownNow = 0x8000;
constexpr int kMaxKeyRows = 64;

// Per key-map row, its first and second physical key; the last row is the left mouse button.
bool gDown[kMaxKeyRows + 1][2];     // down now, by the page's events
bool gPressed[kMaxKeyRows + 1][2];  // went down since the last drain
bool gSeen[kMaxKeyRows + 1];        // what this pass reads: down at the drain, or pressed since the one before
constexpr int kButtonRow = kMaxKeyRows;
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
    for (int side = 0; side < 2; ++side) {
      if (!Same(side == 0 ? key.first : key.second, code)) continue;
      gDown[row][side] = down != 0;
      if (down != 0) gPressed[row][side] = true;
      used = 1;
    }
  }
  return used;
}

// The left mouse button went down on the canvas (1) or up anywhere (0).
EMSCRIPTEN_KEEPALIVE void tarsk_web_mouse_button(int down) {
  gDown[kButtonRow][0] = down != 0;
  if (down != 0) gPressed[kButtonRow][0] = true;
}

// Every key and the button up, pressed or not: the canvas lost the focus, so their releases will not reach it.
EMSCRIPTEN_KEEPALIVE void tarsk_web_release_keys() {
  std::memset(gDown, 0, sizeof gDown);
  std::memset(gPressed, 0, sizeof gPressed);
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

// A browser tab has no close message for the game (leaving the page ends everything at once): the drain only
// takes the keys' state for the pass.
bool DrainWindowEvents() {
  for (int row = 0; row <= kMaxKeyRows; ++row) {
    gSeen[row] = gDown[row][0] || gDown[row][1] || gPressed[row][0] || gPressed[row][1];
    gPressed[row][0] = false;
    gPressed[row][1] = false;
  }
  return true;
}

uint16_t AsyncKeyState(int virtualKey) {
  if (virtualKey == vk::kLButton) return gSeen[kButtonRow] ? kDownNow : 0;
  for (int row = 0; row < web::kKeyMapCount && row < kMaxKeyRows; ++row) {
    if (web::kKeyMap[row].virtualKey == virtualKey) return gSeen[row] ? kDownNow : 0;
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

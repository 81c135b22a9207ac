// Keys, the mouse buttons, the pointer, the gamepad, focus and handed level files in the browser. The page's
// events reach the exported calls below between two animation frames; each pass's DrainWindowEvents takes the
// state they left, and AsyncKeyState reads it, as a poll of the keyboard would. A key pressed and released again
// between two passes reads as down for one pass, so that no press is lost to the frame rate.
#include <emscripten/emscripten.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_platform.h"

namespace {

constexpr uint16_t kDownNow = 0x8000;
constexpr int kMaxKeyRows = 128;

// The mouse buttons by MouseEvent.button (0 left, 1 middle, 2 right), as their virtual keys.
constexpr int kButtonKeys[3] = {vk::kLButton, vk::kMButton, vk::kRButton};
constexpr int kRows = kMaxKeyRows + 3;  // the key-map rows, then the three buttons

// Per row, its first and second physical key (a button has only the first).
bool gDown[kRows][2];             // down now, by the page's events
bool gPressed[kRows][2];          // went down since the last drain
bool gSeen[kRows];                // what this pass reads: down at the drain, or pressed since the one before
char gHandedLevel[260];           // a level file handed over and not yet taken; empty for none
platform::GamepadState gGamepad;  // as of the last drain

int KeyRows() { return platform::web::kKeyMapCount < kMaxKeyRows ? platform::web::kKeyMapCount : kMaxKeyRows; }

void SetDown(int row, int side, bool down) {
  gDown[row][side] = down;
  if (down) gPressed[row][side] = true;
}

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

extern "C" {

// A key went down (down = 1) or up on the focused canvas, by its KeyboardEvent.code. Returns 1 when the key is
// one the game may read and the browser has no meaning for that the page keeps, so that the page stops it from
// scrolling, moving the focus or opening something.
EMSCRIPTEN_KEEPALIVE int tarsk_web_key(const char* code, int down) {
  int used = 0;
  for (int row = 0; row < KeyRows(); ++row) {
    const platform::web::KeyMapping& key = platform::web::kKeyMap[row];
    for (int side = 0; side < 2; ++side) {
      if (!Same(side == 0 ? key.first : key.second, code)) continue;
      SetDown(row, side, down != 0);
      if (!key.pageKeeps) used = 1;
    }
  }
  return used;
}

// A mouse button (MouseEvent.button: 0 left, 1 middle, 2 right) went down on the canvas or up anywhere.
EMSCRIPTEN_KEEPALIVE void tarsk_web_mouse_button(int button, int down) {
  if (button >= 0 && button < 3) SetDown(kMaxKeyRows + button, 0, down != 0);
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
  tarsk_web_wake();
  return 1;
}

}  // extern "C"

namespace platform {

// A browser tab has no close message for the game (leaving the page ends everything at once): the drain only
// takes the keys' state for the pass.
bool DrainWindowEvents() {
  for (int row = 0; row < kRows; ++row) {
    gSeen[row] = gDown[row][0] || gDown[row][1] || gPressed[row][0] || gPressed[row][1];
    gPressed[row][0] = false;
    gPressed[row][1] = false;
  }
  int32_t pad[6] = {};
  tarsk_web_read_gamepad(pad);
  gGamepad = GamepadState{pad[0], static_cast<uint32_t>(pad[1]), pad[2], pad[3], pad[4], pad[5]};
  return true;
}

uint16_t AsyncKeyState(int virtualKey) {
  for (int button = 0; button < 3; ++button) {
    if (kButtonKeys[button] == virtualKey) return gSeen[kMaxKeyRows + button] ? kDownNow : 0;
  }
  for (int row = 0; row < KeyRows(); ++row) {
    if (web::kKeyMap[row].virtualKey == virtualKey) return gSeen[row] ? kDownNow : 0;
  }
  return 0;
}

GamepadState ReadGamepad() { return gGamepad; }

// The pointer is locked to the canvas (the Pointer Lock API) by the next click on it while capture is wanted,
// since browsers lock it only on a click; Esc or leaving the page unlocks it.
void SetPointerCaptured(bool captured) {
  if (captured && !GameWindowIsForeground()) captured = false;
  tarsk_web_set_pointer_captured(captured ? 1 : 0);
}

int32_t TakePointerMotionX() { return tarsk_web_take_pointer_motion_x(); }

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

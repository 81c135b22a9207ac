// Internal to the web back end: the key table (key_map.cpp).
#pragma once

namespace platform::web {

// A virtual-key code and the one or two physical keys (KeyboardEvent.code values) that give it.
struct KeyMapping {
  int virtualKey;
  const char* first;
  const char* second;      // null when there is none
  bool pageKeeps = false;  // the browser keeps the key's own meaning too (F11 goes fullscreen)
};

extern const KeyMapping kKeyMap[];
extern const int kKeyMapCount;

}  // namespace platform::web

// The message line: one short text shown near the top of the screen for a number of playing ticks.
#pragma once

#include <cstdint>

struct MessageLine {
  char text[64] = {};     // Windows-1251, at most 63 characters, always NUL-terminated
  int32_t ticksLeft = 0;  // drawn while above 0
  uint32_t colour = 0;    // text and outline, 0x00RRGGBB
};

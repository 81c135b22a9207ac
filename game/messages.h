// The message line's state: one short text shown near the top of the screen for a number of playing ticks.
// The game sets it; render/message_line draws it.
#pragma once

#include <cstdint>

constexpr int32_t kMessageCapacity = 64;   // bytes, terminator included
constexpr int32_t kMessageMaxLength = 63;  // characters

struct MessageLine {
  char text[kMessageCapacity] = {};  // Windows-1251, at most 63 characters, always NUL-terminated
  int32_t ticksLeft = 0;             // playing ticks left; drawn while above 0
  uint32_t colour = 0;               // text and outline, 0x00RRGGBB
};

// One message the game shows: its text, how long and in which colour.
// A message the game shows on the message line: its text, how long and in which colour.
struct GameMessage {
  const char* text;  // Windows-1251, NUL-terminated
  int32_t ticks;
  uint32_t colour;  // 0x00RRGGBB
};

// Replaces the message at once: copies text up to and including its terminator, cut after 63 characters
// (bytes of the old text beyond the new terminator stay as they were), then sets ticksLeft and colour.
void ShowMessage(MessageLine& line, const char* text, int32_t ticks, uint32_t colour);

inline void ShowMessage(MessageLine& line, const GameMessage& message) {
  ShowMessage(line, message.text, message.ticks, message.colour);
}

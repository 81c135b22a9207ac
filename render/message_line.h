// The message line: one short text shown near the top of the screen for a number of playing ticks; and the
// pause panel drawn over the finished frame while the game is paused.
#pragma once

#include <cstdint>

struct Framebuffer;
struct GameOptions;

constexpr int32_t kMessageCapacity = 64;   // bytes, terminator included
constexpr int32_t kMessageMaxLength = 63;  // characters

struct MessageLine {
  char text[kMessageCapacity] = {};  // Windows-1251, at most 63 characters, always NUL-terminated
  int32_t ticksLeft = 0;             // playing ticks left; drawn while above 0
  uint32_t colour = 0;               // text and outline, 0x00RRGGBB
};

// Replaces the message at once: copies text up to and including its terminator, cut after 63 characters
// (bytes of the old text beyond the new terminator stay as they were), then sets ticksLeft and colour.
void ShowMessage(MessageLine& line, const char* text, int32_t ticks, uint32_t colour);

// While ticksLeft > 0 and the text is not empty: a near-black box with an outline in the message colour
// over rows 16..29, and the text centred in it at row 19. Texts over 40 characters run off both edges.
void DrawMessageLine(const MessageLine& line, Framebuffer& frame);

// The pause panel with its five menu lines, drawn only while options.paused is non-zero.
void DrawPauseMenu(const GameOptions& options, Framebuffer& frame);

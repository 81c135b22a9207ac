// Drawing the message line.
#include "render/message_line.h"

#include "render/draw.h"
#include "render/font.h"

namespace {

constexpr uint32_t kMessageBoxColour = 0x101010;
constexpr int32_t kMessageBoxTop = 16;
constexpr int32_t kMessageBoxHeight = 14;
constexpr int32_t kMessageBoxMargin = 6;  // pixels of box left and right of the text
constexpr int32_t kMessageTextTop = 19;

}  // namespace

void DrawMessageLine(const MessageLine& line, Framebuffer& frame) {
  if (line.ticksLeft <= 0) return;
  int32_t n = 0;
  while (n < kMessageMaxLength && line.text[n] != '\0') ++n;
  if (n == 0) return;
  int32_t w = kGlyphSize * n;
  int32_t x = (kScreenWidth - w) >> 1;  // negative for texts over 40 characters
  FillBox(frame, x - kMessageBoxMargin, kMessageBoxTop, w + 2 * kMessageBoxMargin, kMessageBoxHeight,
          kMessageBoxColour);
  DrawFrame(frame, x - kMessageBoxMargin, kMessageBoxTop, w + 2 * kMessageBoxMargin, kMessageBoxHeight,
            line.colour);
  DrawString(frame, x, kMessageTextTop, line.text, line.colour);
}

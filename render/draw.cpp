// Clipped drawing primitives and text, for the overlays. Per-pixel; a glyph wholly on the frame skips the
// clipping.
#include "render/draw.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/font.h"

namespace {

constexpr uint32_t kShadowColour = 0x000000;

}  // namespace

void FillPixels(uint32_t* out, int32_t count, uint32_t colour) {
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int32_t>(colour));
  for (; k + 32 <= count; k += 32) {
    auto* p = reinterpret_cast<__m128i*>(out + k);
    _mm_storeu_si128(p, four);
    _mm_storeu_si128(p + 1, four);
    _mm_storeu_si128(p + 2, four);
    _mm_storeu_si128(p + 3, four);
    _mm_storeu_si128(p + 4, four);
    _mm_storeu_si128(p + 5, four);
    _mm_storeu_si128(p + 6, four);
    _mm_storeu_si128(p + 7, four);
  }
  for (; k + 4 <= count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), four);
#endif
  for (; k < count; ++k) out[k] = colour;
}

void PutPixel(Framebuffer& frame, int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  frame.pixels[y * kScreenWidth + x] = colour;
}

void FillBox(Framebuffer& frame, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
  if (width <= 0 || height <= 0) return;
  // The ends are formed in 64 bits so that a box reaching past the 32-bit range still clips.
  const int64_t left = x < 0 ? 0 : x;
  const int64_t top = y < 0 ? 0 : y;
  const int64_t right = int64_t{x} + width < kScreenWidth ? int64_t{x} + width : kScreenWidth;
  const int64_t bottom = int64_t{y} + height < kScreenHeight ? int64_t{y} + height : kScreenHeight;
  if (left >= right) return;
  if (right - left == 1) {  // a vertical line: one pixel a row
    for (int64_t row = top; row < bottom; ++row) frame.pixels[row * kScreenWidth + left] = colour;
    return;
  }
  for (int64_t row = top; row < bottom; ++row) {
    FillPixels(frame.pixels + row * kScreenWidth + left, static_cast<int32_t>(right - left), colour);
  }
}

void DrawFrame(Framebuffer& frame, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
  if (width <= 0 || height <= 0) return;
  // Every pixel is the same colour, so the four sides are four clipped boxes one pixel thick; the far sides
  // are formed in 64 bits and drawn only when they lie on the frame.
  const int64_t right = int64_t{x} + width - 1;
  const int64_t bottom = int64_t{y} + height - 1;
  FillBox(frame, x, y, width, 1, colour);
  if (bottom < kScreenHeight) FillBox(frame, x, static_cast<int32_t>(bottom), width, 1, colour);
  FillBox(frame, x, y, 1, height, colour);
  if (right < kScreenWidth) FillBox(frame, static_cast<int32_t>(right), y, 1, height, colour);
}

void DrawGlyph(Framebuffer& frame, int32_t x, int32_t y, int32_t code, uint32_t colour) {
  // Ink reaches x + 7 and shadow x + 8 at most: a glyph this far out has no visible pixel, and
  // leaving early keeps x + k + 1 from overflowing.
  if (x < -kGlyphSize || x >= kScreenWidth || y < -kGlyphSize || y >= kScreenHeight) return;
  const uint8_t* rows = kFont.glyphs[code & 255];
  if (x >= 0 && y >= 0 && x + kGlyphSize < kScreenWidth && y + kGlyphSize < kScreenHeight) {
    // Wholly on the frame, shadow included: only the set bits are visited, in the same order, unclipped.
    uint32_t* const origin = frame.pixels + y * kScreenWidth + x;
    for (int32_t r = 0; r < kGlyphSize; ++r) {
      for (uint32_t bits = rows[r]; bits != 0;) {
        const int32_t k = std::countl_zero(static_cast<uint8_t>(bits));
        bits &= ~(0x80u >> k);
        origin[(r + 1) * kScreenWidth + k + 1] = kShadowColour;
        origin[r * kScreenWidth + k] = colour;
      }
    }
    return;
  }
  for (int32_t r = 0; r < kGlyphSize; ++r) {
    for (int32_t k = 0; k < kGlyphSize; ++k) {
      if ((rows[r] & (0x80u >> k)) == 0) continue;
      PutPixel(frame, x + k + 1, y + r + 1, kShadowColour);
      PutPixel(frame, x + k, y + r, colour);
    }
  }
}

void DrawString(Framebuffer& frame, int32_t x, int32_t y, const char* text, uint32_t colour) {
  for (int64_t pen = x; *text != '\0'; ++text, pen += kGlyphSize) {
    if (pen >= kScreenWidth) return;  // this glyph and all after it lie right of the frame
    DrawGlyph(frame, static_cast<int32_t>(pen), y, static_cast<uint8_t>(*text), colour);
  }
}

void DrawNumber(Framebuffer& frame, int32_t x, int32_t y, uint32_t value, uint32_t colour) {
  char digits[11];  // 4294967295 has ten digits, plus the terminator
  int32_t first = 10;
  digits[first] = '\0';
  do {
    digits[--first] = static_cast<char>('0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  DrawString(frame, x, y, digits + first, colour);
}

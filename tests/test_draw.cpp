// Drawing primitives: clipping at the frame edges, glyph shadows, text advance and numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "render/draw.h"
#include "render/font.h"
#include "render/framebuffer.h"
#include "world/text1251.h"

namespace {

constexpr uint32_t kBackground = 0x123456;  // neither black (shadow) nor any ink colour used here
constexpr uint32_t kInk = 0xFFEE00;

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = std::make_unique<Framebuffer>();
    expected = std::make_unique<Framebuffer>();
    Clear(*frame);
    Clear(*expected);
  }
  static void Clear(Framebuffer& f) {
    for (uint32_t& p : f.pixels) p = kBackground;
  }
  uint32_t At(int32_t x, int32_t y) const { return frame->pixels[y * kScreenWidth + x]; }
  int32_t ChangedPixels() const {
    int32_t n = 0;
    for (uint32_t p : frame->pixels) n += p != kBackground ? 1 : 0;
    return n;
  }
  // The first differing pixel, as "x,y", or "" when frame and expected agree.
  std::string FirstDifference() const {
    for (int32_t i = 0; i < kScreenPixels; ++i) {
      if (frame->pixels[i] != expected->pixels[i]) {
        return std::to_string(i % kScreenWidth) + "," + std::to_string(i / kScreenWidth);
      }
    }
    return "";
  }
  std::unique_ptr<Framebuffer> frame;
  std::unique_ptr<Framebuffer> expected;
};

bool Ink(int32_t code, int32_t column, int32_t row) {
  if (column < 0 || column > 7 || row < 0 || row > 7) return false;
  return (kFont.glyphs[code & 255][row] & (0x80u >> column)) != 0;
}

// What a glyph at (x, y) leaves at frame pixel (px, py): its colour on ink, black where an ink pixel
// up and to the left casts its shadow, else the background. Computed in 64 bits for far-out origins.
uint32_t GlyphPixel(int32_t code, int64_t x, int64_t y, int32_t px, int32_t py, uint32_t colour) {
  const int64_t column = px - x;
  const int64_t row = py - y;
  if (column < 0 || column > 8 || row < 0 || row > 8) return kBackground;
  const auto c = static_cast<int32_t>(column);
  const auto r = static_cast<int32_t>(row);
  if (Ink(code, c, r)) return colour;
  if (Ink(code, c - 1, r - 1)) return 0x000000;
  return kBackground;
}

TEST_F(DrawTest, PutPixelWritesOnlyInsideTheFrame) {
  const int32_t inside[][2] = {{0, 0}, {319, 0}, {0, 239}, {319, 239}, {160, 120}};
  for (const auto& p : inside) PutPixel(*frame, p[0], p[1], kInk);
  for (const auto& p : inside) EXPECT_EQ(At(p[0], p[1]), kInk) << p[0] << "," << p[1];
  const int32_t outside[][2] = {{-1, 0},        {320, 0},       {0, -1},
                                {0, 240},       {320, 240},     {INT32_MIN, INT32_MIN},
                                {INT32_MAX, 5}, {5, INT32_MAX}, {-1, 239}};
  for (const auto& p : outside) PutPixel(*frame, p[0], p[1], 0x00FF00);
  EXPECT_EQ(ChangedPixels(), 5);
}

struct BoxCase {
  int32_t x, y, width, height;
  int64_t left, top, right, bottom;  // expected visible pixels: columns left..right−1, rows top..bottom−1
};

TEST_F(DrawTest, FillBoxFillsExactlyTheVisiblePartOfTheRectangle) {
  const BoxCase cases[] = {
      {10, 20, 5, 3, 10, 20, 15, 23},               // inside
      {-3, -2, 6, 5, 0, 0, 3, 3},                   // over the top-left corner
      {316, 237, 10, 10, 316, 237, 320, 240},       // over the bottom-right corner
      {319, 239, 1, 1, 319, 239, 320, 240},         // the last pixel
      {0, 0, 320, 240, 0, 0, 320, 240},             // the whole frame
      {-100, 100, INT32_MAX, 2, 0, 100, 320, 102},  // ends beyond 32 bits
      {INT32_MAX, 0, INT32_MAX, 5, 0, 0, 0, 0},     // far right
      {320, 0, 5, 5, 0, 0, 0, 0},                   // just right of the frame
      {0, 240, 5, 5, 0, 0, 0, 0},                   // just below the frame
      {-5, 0, 5, 5, 0, 0, 0, 0},                    // ends just left of the frame
      {10, 10, 0, 5, 0, 0, 0, 0},                   // zero width
      {10, 10, 5, -1, 0, 0, 0, 0},                  // negative height
  };
  for (const BoxCase& c : cases) {
    Clear(*frame);
    FillBox(*frame, c.x, c.y, c.width, c.height, kInk);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      for (int32_t x = 0; x < kScreenWidth; ++x) {
        const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        wrong += At(x, y) != (in ? kInk : kBackground) ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << "box " << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

TEST_F(DrawTest, DrawFrameOutlinesTheOutermostPixelsAndClips) {
  const BoxCase cases[] = {
      // left, top, right, bottom here are the rectangle's own inclusive corners (x, y, x+w−1, y+h−1).
      {10, 20, 6, 4, 10, 20, 15, 23},        // ordinary outline
      {50, 60, 1, 7, 50, 60, 50, 66},        // width 1: a vertical line
      {50, 60, 9, 1, 50, 60, 58, 60},        // height 1: a horizontal line
      {-2, -3, 6, 8, -2, -3, 3, 4},          // left and top sides off screen
      {315, 236, 5, 4, 315, 236, 319, 239},  // sides exactly on column 319 and row 239
      {315, 236, 6, 5, 315, 236, 320, 240},  // right and bottom sides just off screen
      {-10, 100, INT32_MAX, 3, -10, 100, int64_t{INT32_MAX} - 11, 102},
      {10, 10, 0, 5, 0, 0, -1, -1},   // nothing
      {10, 10, 5, -3, 0, 0, -1, -1},  // nothing
  };
  for (const BoxCase& c : cases) {
    Clear(*frame);
    DrawFrame(*frame, c.x, c.y, c.width, c.height, kInk);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      for (int32_t x = 0; x < kScreenWidth; ++x) {
        const bool inRect = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        const bool onEdge = x == c.left || x == c.right || y == c.top || y == c.bottom;
        wrong += At(x, y) != (inRect && onEdge ? kInk : kBackground) ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << "frame " << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

TEST_F(DrawTest, GlyphInkCastsShadowOnlyWhereTheGlyphHasNoInk) {
  // '-' is a bar on row 3, columns 0..4: ink there, its shadow one row lower and one column right.
  DrawGlyph(*frame, 100, 50, '-', kInk);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(At(100 + k, 53), kInk) << k;
  for (int32_t k = 1; k < 6; ++k) EXPECT_EQ(At(100 + k, 54), 0x000000u) << k;
  EXPECT_EQ(At(105, 53), kBackground);
  EXPECT_EQ(At(100, 54), kBackground);
  EXPECT_EQ(ChangedPixels(), 10);

  // In '\' every shadow but the last falls on the next ink pixel, which wins.
  Clear(*frame);
  DrawGlyph(*frame, 0, 0, '\\', kInk);
  for (int32_t r = 1; r <= 5; ++r) EXPECT_EQ(At(r - 1, r), kInk) << r;
  EXPECT_EQ(At(5, 6), 0x000000u);
  EXPECT_EQ(ChangedPixels(), 6);
}

TEST_F(DrawTest, GlyphsClipPixelByPixelAtEveryEdge) {
  const auto kTail = Cp1251("Щ");  // ink in column 5 and row 7: the widest and lowest reach
  const int32_t codes[] = {'A', 'g', static_cast<uint8_t>(kTail[0]), 0x02};
  const int32_t positions[][2] = {{-3, 10},   {10, 236},      {-5, -6},       {315, 233},
                                  {319, 100}, {100, 239},     {-8, 50},       {-7, 50},
                                  {50, -8},   {50, -7},       {320, 0},       {0, 240},
                                  {313, 235}, {INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MIN, INT32_MIN}};
  for (int32_t code : codes) {
    for (const auto& p : positions) {
      Clear(*frame);
      DrawGlyph(*frame, p[0], p[1], code, kInk);
      for (int32_t i = 0; i < kScreenPixels; ++i) {
        expected->pixels[i] = GlyphPixel(code, p[0], p[1], i % kScreenWidth, i / kScreenWidth, kInk);
      }
      EXPECT_EQ(FirstDifference(), "") << "code 0x" << std::hex << code << std::dec << " at " << p[0] << ","
                                       << p[1];
    }
  }
}

TEST_F(DrawTest, GlyphCodeIsTakenModulo256) {
  DrawGlyph(*expected, 20, 20, 0x41, kInk);
  DrawGlyph(*frame, 20, 20, 0x341, kInk);
  EXPECT_EQ(FirstDifference(), "");
  Clear(*expected);
  Clear(*frame);
  DrawGlyph(*expected, 20, 20, 0xFF, kInk);
  DrawGlyph(*frame, 20, 20, -1, kInk);
  EXPECT_EQ(FirstDifference(), "");
}

TEST_F(DrawTest, StringAdvancesEightPixelsPerByteAndStopsAtTheTerminator) {
  const char text[] = "A\xC9\n\x01?\0Z";  // a Cyrillic byte above 0x7F, a line feed and a pictograph
  DrawString(*frame, 30, 40, text, kInk);
  const int32_t codes[] = {'A', 0xC9, 0x0A, 0x01, '?'};
  for (int32_t i = 0; i < 5; ++i) DrawGlyph(*expected, 30 + 8 * i, 40, codes[i], kInk);
  EXPECT_EQ(FirstDifference(), "");

  Clear(*frame);
  DrawString(*frame, 30, 40, "", kInk);
  EXPECT_EQ(ChangedPixels(), 0);
}

TEST_F(DrawTest, StringRunningPastTheEdgesIsCutWithoutWrapping) {
  // Glyphs at 296, 304, 312 and 320: the third is cut after column 319, the fourth is not seen, and
  // nothing appears on any other row.
  DrawString(*frame, 296, 100, "MMMM", kInk);
  for (int32_t i = 0; i < 3; ++i) DrawGlyph(*expected, 296 + 8 * i, 100, 'M', kInk);
  EXPECT_EQ(FirstDifference(), "");
  EXPECT_EQ(At(319, 100), kBackground);  // column 7 of the third M
  EXPECT_EQ(At(316, 100), kInk);         // column 4 of the third M
  for (int32_t x = 0; x < kScreenWidth; ++x) EXPECT_EQ(At(x, 109), kBackground);

  Clear(*frame);
  Clear(*expected);
  DrawString(*frame, -13, 0, "WXYZ", kInk);  // starts left of the frame
  for (int32_t i = 0; i < 4; ++i) DrawGlyph(*expected, -13 + 8 * i, 0, "WXYZ"[i], kInk);
  EXPECT_EQ(FirstDifference(), "");

  Clear(*frame);
  DrawString(*frame, INT32_MAX - 8, 0, "ABC", kInk);  // the pen never wraps round to the left
  EXPECT_EQ(ChangedPixels(), 0);
}

TEST_F(DrawTest, NumbersAreDrawnInDecimalWithoutPadding) {
  struct Case {
    uint32_t value;
    const char* digits;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {10, "10"},
                        {100, "100"},
                        {4294967295u, "4294967295"},
                        {static_cast<uint32_t>(-25), "4294967271"}};
  for (const Case& c : cases) {
    Clear(*frame);
    Clear(*expected);
    DrawNumber(*frame, 4, 30, c.value, kInk);
    DrawString(*expected, 4, 30, c.digits, kInk);
    EXPECT_EQ(FirstDifference(), "") << c.value;
  }
}

TEST_F(DrawTest, ZeroTakesOneCellAndTheLargestValueTenCells) {
  DrawNumber(*frame, 0, 0, 0, kInk);
  int32_t rightmost = -1;
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    if (frame->pixels[i] != kBackground) rightmost = std::max(rightmost, i % kScreenWidth);
  }
  EXPECT_GE(rightmost, 4);  // the "0" itself and its shadow, inside the first 8-pixel cell
  EXPECT_LT(rightmost, 8);

  Clear(*frame);
  DrawNumber(*frame, 0, 0, 4294967295u, kInk);
  int32_t leftmostOfLastCell = kScreenWidth;
  rightmost = -1;
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    if (frame->pixels[i] == kBackground) continue;
    const int32_t x = i % kScreenWidth;
    rightmost = std::max(rightmost, x);
    if (x >= 72) leftmostOfLastCell = std::min(leftmostOfLastCell, x);
  }
  EXPECT_EQ(leftmostOfLastCell, 72);  // the tenth digit starts at 9 × 8
  EXPECT_LT(rightmost, 80);
}

}  // namespace

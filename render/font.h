// The built-in 8×8 bitmap font: 256 glyphs, one per Windows-1251 byte. Part of the static data; it is
// never loaded from a file. The glyph art lives in render/font_glyphs.cpp.
#pragma once

#include <cstdint>

constexpr int32_t kGlyphCount = 256;
constexpr int32_t kGlyphSize = 8;  // pixels each way; also the pen advance of a text

// 2048 bytes, glyph n at bytes 8n..8n+7. Byte r is pixel row r (row 0 at the top); bit 7 is the
// leftmost pixel, bit 0 the rightmost; a set bit is ink.
// Metrics: ink only in columns 0..5 (bits 1 and 0 always clear, leaving two blank columns, the first of
// which takes the shadow); letters and digits stand in rows 0..6; row 7 holds only descenders.
struct Font {
  uint8_t glyphs[kGlyphCount][kGlyphSize] = {};  // [code][row]
};

extern const Font kFont;

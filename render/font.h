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

// The codes of 0xA1..0xBF that have a glyph of their own: Ў ў ¤ Ё Є Ї ° · ё № є ї.
constexpr bool HasOwnGlyphInA1ToBF(int32_t code) {
  switch (code) {
    case 0xA1:
    case 0xA2:
    case 0xA4:
    case 0xA8:
    case 0xAA:
    case 0xAF:
    case 0xB0:
    case 0xB7:
    case 0xB8:
    case 0xB9:
    case 0xBA:
    case 0xBF: return true;
    default: return false;
  }
}

// True for the codes that have no glyph of their own and are drawn with the '?' glyph: 0x80..0x9F and the codes
// of 0xA1..0xBF other than those above.
constexpr bool ShowsFallbackGlyph(int32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0xA1 && code <= 0xBF && !HasOwnGlyphInA1ToBF(code));
}

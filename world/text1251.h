// Windows-1251 text: every on-screen string is one byte per glyph. Texts are written in the source as
// readable UTF-8 literals and turned into single-byte strings at compile time by Cp1251("..."); a
// character without a Windows-1251 byte (or malformed UTF-8) is a compile error. Cp1251ToUtf8 is the
// inverse, for tools that print engine texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace text1251 {

// Unicode code points of bytes 0x80..0xFF; 0 marks 0x98, the one byte the code page leaves unassigned.
// clang-format off
inline constexpr char16_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80 Ђ Ѓ ‚ ѓ „ … † ‡
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88 € ‰ Љ ‹ Њ Ќ Ћ Џ
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90 ђ ‘ ’ “ ” • – —
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98 (none) ™ љ › њ ќ ћ џ
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0 nbsp Ў ў Ј ¤ Ґ ¦ §
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8 Ё © Є « ¬ shy ® Ї
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0 ° ± І і ґ µ ¶ ·
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8 ё № є » ј Ѕ ѕ ї
    // 0xC0..0xFF: А..Я, а..я in alphabetical order (without Ё and ё).
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// clang-format on

// Deliberately not constexpr: reaching one of these while converting a literal stops the compile, and
// the compiler's message names the reason.
void TextLiteralHasCharacterWithoutWindows1251Byte();
void TextLiteralIsNotValidUtf8();

// The Windows-1251 byte of a code point, or -1 when the code page has none.
constexpr int32_t ByteOfCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<int32_t>(c);
  for (int32_t i = 0; i < 128; ++i) {
    if (kHighHalf[i] != 0 && kHighHalf[i] == c) return 0x80 + i;
  }
  return -1;
}

// Decodes one UTF-8 sequence starting at text[i] and advances i; malformed input stops the compile.
// constexpr, not consteval: it is only ever evaluated inside the consteval Cp1251 below, which makes every
// call a compile-time one (and a consteval helper called with Cp1251's parameter is refused by clang 14).
constexpr char32_t DecodeUtf8(const char* text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
  const uint8_t lead = byte(i);
  int32_t extra = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07u;
    least = 0x10000;
  } else {
    TextLiteralIsNotValidUtf8();
  }
  ++i;
  for (int32_t k = 0; k < extra; ++k, ++i) {
    if ((byte(i) & 0xC0) != 0x80) TextLiteralIsNotValidUtf8();  // also stops at the terminating NUL
    c = (c << 6) | (byte(i) & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) TextLiteralIsNotValidUtf8();
  return c;
}

}  // namespace text1251

// The Windows-1251 form of a UTF-8 literal, zero-terminated; the array has the literal's size, so
// bytes after the terminator are zero too. Use .data() for the string:
//   constexpr auto kDoorOpened = Cp1251("ДВЕРЬ ОТКРЫТА");
template <size_t N>
consteval std::array<char, N> Cp1251(const char (&utf8)[N]) {
  std::array<char, N> out{};
  size_t in = 0;
  size_t written = 0;
  while (in + 1 < N) {  // utf8[N - 1] is the literal's own terminator
    const int32_t b = text1251::ByteOfCodePoint(text1251::DecodeUtf8(utf8, in));
    if (b < 0) text1251::TextLiteralHasCharacterWithoutWindows1251Byte();
    out[written++] = static_cast<char>(b);
  }
  return out;
}

// Writes the zero-terminated Windows-1251 text as UTF-8 into out (capacity outSize bytes, terminator
// included). The output is always terminated when outSize > 0 and is cut only between characters.
// The unassigned byte 0x98 becomes U+FFFD. Returns the number of bytes written before the terminator.
constexpr size_t Cp1251ToUtf8(const char* text, char* out, size_t outSize) {
  if (outSize == 0) return 0;
  size_t used = 0;
  for (; *text != '\0'; ++text) {
    const uint8_t b = static_cast<uint8_t>(*text);
    char32_t c = b;
    if (b >= 0x80) c = text1251::kHighHalf[b - 0x80] != 0 ? text1251::kHighHalf[b - 0x80] : 0xFFFD;
    char bytes[3];
    size_t n = 0;
    if (c < 0x80) {
      bytes[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    if (used + n + 1 > outSize) break;
    for (size_t k = 0; k < n; ++k) out[used++] = bytes[k];
  }
  out[used] = '\0';
  return used;
}

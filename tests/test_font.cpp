// The built-in font (metrics, repertoire, fallback glyph) and the Windows-1251 text converter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/font.h"
#include "world/text1251.h"

namespace {

// Checks the glyph table and the Windows-1251 converter against rules written out by hand. The
// helpers at the top sort character codes into blank ones, ones that show the question mark and
// ones with their own drawing, and the font tests walk the codes and hold the table to that
// sorting. Character lists go through Cp1251 first, so that one letter is one byte and can be
// compared with a glyph index. The text tests check the encoder at compile time and the decoder at
// run time, then run a real compiler to see bad literals rejected.
static_assert(sizeof(Font) == 2048);

// Compares the rows bit for bit. Both codes index the table directly, so they must lie in
// 0..kGlyphCount - 1.
bool SameGlyph(int32_t a, int32_t b) { return std::memcmp(kFont.glyphs[a], kFont.glyphs[b], kGlyphSize) == 0; }

bool IsBlank(int32_t code) {
  for (uint8_t row : kFont.glyphs[code]) {
    if (row != 0) return false;
  }
  return true;
}

// Codes of 0xA1..0xBF with a glyph of their own: Ў ў ¤ Ё Є Ї ° · ё № є ї.
bool HasOwnGlyphInA1ToBF(int32_t code) {
  // The number of entries here is the 12 subtracted from the expected fallback count below; change
  // both together.
  for (int32_t c : {0xA1, 0xA2, 0xA4, 0xA8, 0xAA, 0xAF, 0xB0, 0xB7, 0xB8, 0xB9, 0xBA, 0xBF}) {
    if (c == code) return true;
  }
  return false;
}

bool ShowsFallback(int32_t code) {
  // 0xA0 falls between the two ranges on purpose: it is blank, not a fallback.
  return (code >= 0x80 && code <= 0x9F) || (code >= 0xA1 && code <= 0xBF && !HasOwnGlyphInA1ToBF(code));
}

bool IsBlankCode(int32_t code) { return code == 0x00 || code == 0x20 || code == 0xA0; }

// The glyphs that reach into row 7, each of which must actually have a descender there.
const char kDescenders[] = "gjpqy,;_";
// The array is as long as the UTF-8 literal, so zeros follow the ten letters; readers stop at the
// first zero, not at size().
constexpr auto kCyrillicDescenders = Cp1251("ДЦЩдцщруфў");

bool IsDescender(int32_t code) {
  for (const char* p = kDescenders; *p != '\0'; ++p) {
    // Where char is signed, a byte such as 0xC4 would be negative and never equal its code, hence
    // the cast.
    if (static_cast<uint8_t>(*p) == code) return true;
  }
  for (const char* p = kCyrillicDescenders.data(); *p != '\0'; ++p) {
    if (static_cast<uint8_t>(*p) == code) return true;
  }
  return false;
}

TEST(Font, InkStaysInColumnsZeroToFiveAndRowSevenHoldsOnlyDescenders) {
  for (int32_t code = 0; code < kGlyphCount; ++code) {
    for (int32_t r = 0; r < kGlyphSize; ++r) {
      // Column 0 is bit 7, so the mask 0x03 covers columns 6 and 7.
      EXPECT_EQ(kFont.glyphs[code][r] & 0x03, 0) << "code 0x" << std::hex << code << " row " << r;
    }
    // The list is checked both ways: a listed code needs ink in row 7 and an unlisted one must
    // have none there. A new glyph with a tail therefore has to be added to the lists.
    if (IsDescender(code)) {
      EXPECT_NE(kFont.glyphs[code][7], 0) << "descender without a tail: 0x" << std::hex << code;
    } else {
      EXPECT_EQ(kFont.glyphs[code][7], 0) << "ink in row 7: 0x" << std::hex << code;
    }
  }
}

TEST(Font, FallbackCodesShowTheQuestionMarkAndEveryOtherCodeItsOwnGlyph) {
  EXPECT_TRUE(SameGlyph(0x8A, '?'));  // Љ is not carried
  int32_t fallbacks = 0;
  for (int32_t code = 0; code < kGlyphCount; ++code) {
    if (ShowsFallback(code)) {
      ++fallbacks;
      EXPECT_TRUE(SameGlyph(code, '?')) << "0x" << std::hex << code;
    } else if (IsBlankCode(code)) {
      EXPECT_TRUE(IsBlank(code)) << "0x" << std::hex << code;
    } else {
      EXPECT_FALSE(IsBlank(code)) << "0x" << std::hex << code;
      // The question mark's own code would match itself, so it is left out of this comparison.
      if (code != '?') {
        EXPECT_FALSE(SameGlyph(code, '?')) << "0x" << std::hex << code;
      }
    }
  }
  // 32 codes in 0x80..0x9F plus 31 in 0xA1..0xBF, less the 12 with their own glyph, gives 51. This
  // guards the helper's ranges, which the loop above takes on faith.
  EXPECT_EQ(fallbacks, 32 + 31 - 12);
}

// Latin and Cyrillic letters that share their shape; any other two glyphs must differ, which catches
// a copied glyph (Ш for Щ, Ь for Ъ, Е for Ё, З for 3, O for 0, ...).
constexpr auto kCyrillicTwins = Cp1251("АВЕКМНОРСТХаеорсух");
// Paired with the Cyrillic list by position, so both must keep the same length and order.
constexpr char kLatinTwins[] = "ABEKMHOPCTXaeopcyx";

bool AreTwins(int32_t a, int32_t b) {
  for (size_t i = 0; kLatinTwins[i] != '\0'; ++i) {
    const int32_t latin = static_cast<uint8_t>(kLatinTwins[i]);
    const int32_t cyrillic = static_cast<uint8_t>(kCyrillicTwins[i]);
    if ((a == latin && b == cyrillic) || (a == cyrillic && b == latin)) return true;
  }
  return false;
}

TEST(Font, GlyphsDifferExceptLatinAndCyrillicTwins) {
  for (int32_t a = 1; a < kGlyphCount; ++a) {
    // Fallback codes all repeat one drawing and blank codes are all empty, so they would fail as
    // duplicates. The question mark itself stays in.
    if (ShowsFallback(a) || IsBlankCode(a)) continue;
    for (int32_t b = a + 1; b < kGlyphCount; ++b) {
      if (ShowsFallback(b) || IsBlankCode(b)) continue;
      EXPECT_TRUE(!SameGlyph(a, b) || AreTwins(a, b)) << "0x" << std::hex << a << " and 0x" << b;
    }
  }
  // The loop above only permits twins to match; this one requires it.
  for (size_t i = 0; kLatinTwins[i] != '\0'; ++i) {
    EXPECT_TRUE(SameGlyph(static_cast<uint8_t>(kLatinTwins[i]), static_cast<uint8_t>(kCyrillicTwins[i])))
        << kLatinTwins[i];
  }
}

TEST(Font, GlyphBitsReadLeftToRightFromBitSeven) {
  // '|' is one stroke in column 2; 'L' has its stem in column 0 and its foot on row 6.
  for (int32_t r = 0; r < 7; ++r) EXPECT_EQ(kFont.glyphs[static_cast<uint8_t>('|')][r], 0x20) << r;
  for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(kFont.glyphs[static_cast<uint8_t>('L')][r], 0x80) << r;
  // 0xF8 is 1111 1000 in binary: the foot fills columns 0 to 4.
  EXPECT_EQ(kFont.glyphs[static_cast<uint8_t>('L')][6], 0xF8);
}

// ---- Windows-1251 text ----

constexpr auto kDoor = Cp1251("ДВЕРЬ ОТКРЫТА");
// Twelve letters of two bytes, a space and the terminator make 26 bytes, while the converted text
// needs only 13 and a terminator.
static_assert(kDoor.size() == sizeof "ДВЕРЬ ОТКРЫТА");  // sized by the UTF-8 literal, zero-padded
static_assert(kDoor[0] == '\xC4' && kDoor[1] == '\xC2' && kDoor[2] == '\xC5' && kDoor[3] == '\xD0' &&
              kDoor[4] == '\xDC' && kDoor[5] == ' ' && kDoor[12] == '\xC0' && kDoor[13] == '\0');
// These signs lie outside the unbroken run А..я, so a fixed offset from the code point cannot
// produce them.
constexpr auto kSigns = Cp1251("Ёё№°·");
static_assert(kSigns[0] == '\xA8' && kSigns[1] == '\xB8' && kSigns[2] == '\xB9' && kSigns[3] == '\xB0' &&
              kSigns[4] == '\xB7' && kSigns[5] == '\0');
static_assert(Cp1251("яЯ€")[0] == '\xFF' && Cp1251("яЯ€")[1] == '\xDF' && Cp1251("яЯ€")[2] == '\x88');
// ASCII text does not shrink, so the result has no spare zeros: eight characters and the
// terminator fill all nine places.
static_assert(Cp1251("HP: 100\n") == std::array<char, 9>{'H', 'P', ':', ' ', '1', '0', '0', '\n', '\0'});

std::string ToUtf8(const char* text) {
  // Holds at most 255 bytes of text; a longer result would come back cut short.
  char out[256];
  Cp1251ToUtf8(text, out, sizeof out);
  return out;
}

TEST(Text1251, WordsRoundTripThroughUtf8) {
  EXPECT_EQ(ToUtf8(kDoor.data()), "ДВЕРЬ ОТКРЫТА");
  // The temporary array lives until the end of the full expression, so its data() stays valid
  // during the call.
  EXPECT_EQ(ToUtf8(Cp1251("[3] ИНТЕРФЕЙС: ЧИСТЫЙ/ИНФО").data()), "[3] ИНТЕРФЕЙС: ЧИСТЫЙ/ИНФО");
  EXPECT_EQ(ToUtf8(Cp1251("Съешь же ещё этих мягких французских булок").data()),
            "Съешь же ещё этих мягких французских булок");
  EXPECT_EQ(ToUtf8(Cp1251("Ўў¤ЁЄЇ°·ё№єї «€»").data()), "Ўў¤ЁЄЇ°·ё№єї «€»");
  EXPECT_EQ(ToUtf8(Cp1251("Cannot load destination level").data()), "Cannot load destination level");
  EXPECT_EQ(ToUtf8(""), "");
}

TEST(Text1251, EveryByteDecodesAndTheUnassignedOneBecomesReplacementCharacter) {
  char text[2] = {};
  for (int32_t b = 0xC0; b <= 0xFF; ++b) {
    text[0] = static_cast<char>(b);
    char expected[4] = {};
    // 0xC0 gives 0x410, encoded as D0 90; 0xFF gives 0x44F, encoded as D1 8F. The whole range fits
    // in two bytes.
    const uint32_t c = 0x410u + static_cast<uint32_t>(b - 0xC0);  // А..я
    expected[0] = static_cast<char>(0xC0 | (c >> 6));
    expected[1] = static_cast<char>(0x80 | (c & 0x3F));
    EXPECT_EQ(ToUtf8(text), expected) << b;
  }
  text[0] = '\x98';
  EXPECT_EQ(ToUtf8(text), "\xEF\xBF\xBD");
  text[0] = '\xA0';
  EXPECT_EQ(ToUtf8(text), "\xC2\xA0");
  text[0] = '\x01';
  EXPECT_EQ(ToUtf8(text), "\x01");
}

TEST(Text1251, OutputIsCutBetweenCharactersAndAlwaysTerminated) {
  constexpr auto kText = Cp1251("AЖ€B");  // 1 + 2 + 3 + 1 UTF-8 bytes
  struct Case {
    size_t outSize;
    const char* expected;
  };
  // outSize includes the terminator. With 6, "AЖ" takes three bytes and € would need seven in all,
  // so output stops there; B would still fit but must not be pulled forward past the gap.
  const Case cases[] = {{1, ""}, {2, "A"}, {3, "A"}, {4, "AЖ"}, {6, "AЖ"}, {7, "AЖ€"}, {8, "AЖ€B"}, {20, "AЖ€B"}};
  for (const Case& c : cases) {
    char out[20];
    std::memset(out, '#', sizeof out);
    const size_t written = Cp1251ToUtf8(kText.data(), out, c.outSize);
    EXPECT_STREQ(out, c.expected) << c.outSize;
    EXPECT_EQ(written, std::strlen(c.expected)) << c.outSize;
    // With outSize 20 there is no byte beyond the limit to inspect.
    if (c.outSize < sizeof out) {
      EXPECT_EQ(out[c.outSize], '#') << "wrote past outSize " << c.outSize;
    }
  }
  char untouched = '#';
  // With no room even for a terminator, nothing may be written.
  EXPECT_EQ(Cp1251ToUtf8(kText.data(), &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
}

// A literal the code page cannot hold must stop the build. Compiles small programs with the system
// compiler; skipped when there is none.
TEST(Text1251, CharacterWithoutWindows1251ByteIsACompileError) {
  if (std::system("c++ --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no c++ compiler on PATH";
  char dir[] = "/tmp/tarsk_text1251_XXXXXX";
  // mkdtemp replaces the X's in place, so dir has to be a writable array.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/probe.cpp";
  // A probe file that cannot be opened also counts as not compiling, which is why one literal that
  // must compile is tried first.
  const auto compiles = [&](const char* literal) {
    FILE* f = std::fopen(source.c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "#include \"world/text1251.h\"\nconstexpr auto kProbe = Cp1251(\"%s\");\n", literal);
    std::fclose(f);
    const std::string command =
        "c++ -std=c++20 -fsyntax-only -I'" TARSK_SOURCE_DIR "' '" + source + "' 2> /dev/null";
    return std::system(command.c_str()) == 0;
  };
  EXPECT_TRUE(compiles("Љ ДВЕРЬ ЗАКРЫТА"));  // the probe itself works
  EXPECT_FALSE(compiles("☺"));               // U+263A has no Windows-1251 byte
  // The doubled backslash puts the escape itself into the probe's source, so the lone lead byte
  // arises in the compiler being run.
  EXPECT_FALSE(compiles("\\xD0"));           // a cut UTF-8 sequence
  std::remove(source.c_str());
  // rmdir removes only an empty directory, so the probe file has to go first.
  rmdir(dir);
}

}  // namespace

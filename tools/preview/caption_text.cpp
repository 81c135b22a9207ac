// UTF-8 to the single-byte caption text of the preview block.
#include "tools/preview/caption_text.h"

#include <cstdint>
#include <cstdio>

#include "preview/preview_block.h"
#include "world/text1251.h"

namespace {

// Decodes one UTF-8 sequence at text[i], advancing i. Returns -1 for malformed input.
int32_t NextCodePoint(const std::string& text, size_t& i) {
  // Reading past the end yields 0, which is no continuation byte, so a truncated sequence fails
  // the check in the loop.
  const auto byte = [&](size_t at) -> uint8_t {
    return at < text.size() ? static_cast<uint8_t>(text[at]) : uint8_t{0};
  };
  uint8_t lead = byte(i++);
  int32_t extra = lead < 0x80             ? 0
                  : (lead & 0xE0) == 0xC0 ? 1
                  : (lead & 0xF0) == 0xE0 ? 2
                  : (lead & 0xF8) == 0xF0 ? 3
                                          : -1;
  if (extra < 0) return -1;
  // The least value each length may encode, which rejects overlong forms: C0 80 decodes to 0,
  // below 0x80.
  static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  // The shift leaves the lead byte's payload bits: for D0 96 the mask is 0x1F, giving 0x10, and
  // the loop makes that 0x416.
  uint32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int32_t k = 0; k < extra; ++k) {
    uint8_t b = byte(i++);
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3Fu);
  }
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return static_cast<int32_t>(c);
}

}  // namespace

bool CaptionFromUtf8(const char* utf8, std::string* out, std::string* why) {
  const std::string text(utf8);
  out->clear();
  for (size_t i = 0; i < text.size();) {
    // A backslash before anything but n stays an ordinary character.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out->push_back('\n');
      i += 2;
      continue;
    }
    int32_t c = NextCodePoint(text, i);
    if (c < 0) {
      *why = "the text is not valid UTF-8";
      return false;
    }
    int32_t b = text1251::ByteOfCodePoint(static_cast<char32_t>(c));
    // Zero is refused too, so a NUL never enters the caption.
    if (b <= 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      *why = std::string("the character ") + code + " has no Windows-1251 byte";
      return false;
    }
    out->push_back(static_cast<char>(b));
  }
  // Measured after conversion, so a typed \n counts as one byte.
  if (out->size() > static_cast<size_t>(kPreviewCaptionBytes - 1)) {
    *why = "at most 95 characters fit a caption";
    return false;
  }
  return true;
}

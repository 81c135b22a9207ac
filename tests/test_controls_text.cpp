// The controls file's text as Windows editors and shells write it: UTF-8 after a byte-order mark (Notepad)
// and UTF-16 little-endian after its mark (Windows PowerShell's redirection), read as the plain file is.
#include <gtest/gtest.h>

#include <string>

#include "app/controls.h"
#include "platform/headless/headless.h"
#include "platform/virtual_keys.h"

namespace {

// The UTF-16 little-endian bytes of a UTF-8 text, after the byte-order mark.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

int FirstCode(const Controls& controls, const char* action) {
  for (int row = 0; row < kActionTableRows; ++row) {
    if (std::string(kActionTable[row].name) == action) {
      return controls.actions[row].count > 0 ? controls.actions[row].codes[0] : 0;
    }
  }
  ADD_FAILURE() << "no action " << action;
  return 0;
}

Controls Apply(const std::string& bytes) {
  headless::Reset();
  Controls controls = DefaultControls();
  ApplyControlsText(bytes.data(), bytes.size(), "c.cfg", controls);
  return controls;
}

TEST(ControlsText, AByteOrderMarkedFileReadsAsThePlainOne) {
  const std::string plain = "forward = Q\r\n# комментарий\r\nfire = J\r\nmouse_turn = on\r\n";
  const std::u16string wide = u"forward = Q\r\n# комментарий \U0001F600\r\nfire = J\r\nmouse_turn = on\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", plain},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + plain},
      {"UTF-16 LE with its mark", Utf16Le(wide)},
      {"UTF-16 LE cut in a unit", Utf16Le(wide) + "\x00"},
  };
  for (const Case& c : cases) {
    const Controls controls = Apply(c.bytes);
    EXPECT_TRUE(headless::Problems().empty()) << c.what << ": " << headless::Problems()[0];
    EXPECT_EQ(FirstCode(controls, "forward"), 'Q') << c.what;
    EXPECT_EQ(FirstCode(controls, "fire"), 'J') << c.what;
    EXPECT_EQ(controls.mouseTurn, 1) << c.what;
  }
}

TEST(ControlsText, ABadLineOfAUtf16FileIsNamedByItsLine) {
  Apply(Utf16Le(u"forward = Q\r\nfire = NOPE\r\n"));
  ASSERT_EQ(headless::Problems().size(), 1u);
  EXPECT_EQ(headless::Problems()[0], "c.cfg:2: \"NOPE\" is not the name of a key or a pad control");
  // A lone surrogate is no name either, and the lines round it still count.
  Apply(Utf16Le(std::u16string(u"use = E\r\nfire = ") + char16_t{0xD800} + u"\r\nforward = Q\r\n"));
  ASSERT_EQ(headless::Problems().size(), 1u);
  EXPECT_EQ(headless::Problems()[0].rfind("c.cfg:2: ", 0), 0u) << headless::Problems()[0];
}

}  // namespace

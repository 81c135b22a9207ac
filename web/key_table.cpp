// web_key_table: writes the page's key table, one <tr> row per line of the help's key table (app/usage.h,
// made from the game's action table), so that the page never holds a hand-kept copy. Run on the build machine
// by scripts/build-web.sh. Where the page does something else than the desktop game, its own words replace the
// help's (kPageTexts).
//   web_key_table > ROWS.html
#include <cstdio>
#include <cstring>

#include "app/usage.h"
#include "game/input.h"

namespace {

// The actions the page words its own way: by the action's name in the action table.
struct PageText {
  const char* action;
  const char* text;
};
constexpr PageText kPageTexts[] = {
    {"screenshot", "screenshot (offered as the download screenshot.bmp)"},
};

// The page's words for a help line's text, or the text itself.
const char* PageWording(const char* text) {
  for (const PageText& page : kPageTexts) {
    for (const ActionBinding& binding : kActionTable) {
      if (std::strcmp(binding.name, page.action) == 0 && std::strcmp(binding.what, text) == 0) return page.text;
    }
  }
  return text;
}

void WriteEscaped(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '<')
      std::fputs("&lt;", stdout);
    else if (*c == '>')
      std::fputs("&gt;", stdout);
    else if (*c == '&')
      std::fputs("&amp;", stdout);
    else
      std::fputc(*c, stdout);
  }
}

}  // namespace

int main() {
  KeyHelpLine lines[kMaxKeyHelpLines];
  const int32_t count = BuildKeyHelpLines(lines);
  for (int32_t i = 0; i < count; ++i) {
    std::fputs("<tr><td>", stdout);
    WriteEscaped(lines[i].keys);
    std::fputs("</td><td>", stdout);
    WriteEscaped(PageWording(lines[i].text));
    std::fputs("</td></tr>\n", stdout);
  }
  return FinishOutput(stdout);
}

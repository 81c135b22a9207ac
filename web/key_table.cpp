// web_key_table: writes the page's key table, one <tr> row per line of the help's key table (app/usage.h,
// made from the game's action table), so that the page never holds a hand-kept copy. Run on the build machine
// by scripts/build-web.sh.
//   web_key_table > ROWS.html
#include <cstdio>

#include "app/usage.h"

namespace {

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
    WriteEscaped(lines[i].text);
    std::fputs("</td></tr>\n", stdout);
  }
  return FinishOutput(stdout);
}

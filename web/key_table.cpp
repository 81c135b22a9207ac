// web_key_table: writes the page's key table, the <tr> rows of every binding of the game's action table
// (game/input.h), so that the page never holds a hand-kept copy. Rows with the same action text are one row.
// Run by scripts/build-web.sh on the build machine.
//   web_key_table > ROWS.html
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/input.h"

namespace {

// A key's name as the page shows it: the script name in title case ("ESC" → "Esc", "F12" stays), and the
// mouse button in words.
std::string DisplayName(int code) {
  if (code == vk::kLButton) return "left mouse button";
  for (const NamedKey& key : kNamedKeys) {
    if (key.code != code) continue;
    std::string name = key.name;
    for (size_t i = 1; i < name.size(); ++i) {
      name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return name;
  }
  return "?";
}

void AddKey(std::string& keys, int code) {
  if (code == 0) return;
  std::string name = DisplayName(code);
  // A key already named in the row (Space for use and fire) is not named twice.
  if ((", " + keys + ",").find(", " + name + ",") != std::string::npos) return;
  if (!keys.empty()) keys += ", ";
  keys += name;
}

std::string Escaped(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '<')
      out += "&lt;";
    else if (*c == '>')
      out += "&gt;";
    else if (*c == '&')
      out += "&amp;";
    else
      out += *c;
  }
  return out;
}

}  // namespace

int main() {
  for (int row = 0; row < kActionTableRows;) {
    std::string keys;
    const char* what = kActionTable[row].what;
    while (row < kActionTableRows && std::strcmp(kActionTable[row].what, what) == 0) {
      AddKey(keys, kActionTable[row].firstKey);
      AddKey(keys, kActionTable[row].secondKey);
      ++row;
    }
    std::printf("<tr><td>%s</td><td>%s</td></tr>\n", Escaped(keys.c_str()).c_str(), Escaped(what).c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The controls file: reading it line by line into the controls in force, and writing them back.
#include "app/controls.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"

namespace {

// Turns the text of a controls file into a Controls value and prints such a value back as text.
// Reading removes or converts a byte-order mark, then takes one line at a time, matching its name
// first to an action row and then to a setting. A line is applied whole or reported and dropped,
// so a bad one leaves the value set before it in force. Writing takes its names from the same
// tables that reading searches. The file's bytes and the converted text sit in two static buffers,
// so two reads must not overlap.
constexpr size_t kMaxQuoted = 40;  // characters of a name or value a message quotes

char gFileBytes[kMaxControlsFileBytes];  // start-up only
// A UTF-16 file's text in UTF-8: each two-byte unit becomes at most three bytes (a pair of four).
char gUtf8Text[kMaxControlsFileBytes / 2 * 3];

// Appends code point c to out[*used] in UTF-8 (out has room: see gUtf8Text).
void AppendUtf8(uint32_t c, char* out, size_t* used) {
  auto put = [&](uint32_t byte) { out[(*used)++] = static_cast<char>(byte); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is
    // E2 82 AC.
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

// UTF-16 little-endian units (length bytes; an odd last byte is left out) as UTF-8 in gUtf8Text; a lone
// surrogate becomes U+FFFD. Returns the UTF-8 length.
size_t Utf16LeToUtf8(const unsigned char* bytes, size_t length) {
  const size_t units = length / 2;
  size_t used = 0;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = bytes[2 * i] | static_cast<uint32_t>(bytes[2 * i + 1]) << 8;
    // A high surrogate needs a following unit; the test on units keeps the read of the next two
    // bytes inside the text.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const uint32_t low = bytes[2 * i + 2] | static_cast<uint32_t>(bytes[2 * i + 3]) << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. The extra step of i then skips the low half, which would otherwise be seen
        // again as a lone surrogate.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A joined pair is at least 0x10000 by now, so only an unpaired half still falls in this
    // range.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    AppendUtf8(c, gUtf8Text, &used);
  }
  return used;
}

// The carriage return counts as a blank because lines are split at '\n' alone; in a file with CRLF
// endings it would otherwise stick to the last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Compares a, which has a length and no terminator, with the NUL-terminated b. The loop fails when
// b ends first, and the final test fails when b goes on: "on" does not match "one".
bool SameNoCase(const char* a, size_t length, const char* b) {
  for (size_t i = 0; i < length; ++i) {
    if (b[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return b[length] == '\0';
}

// A word of a line: where it starts and how long it is.
struct Word {
  const char* at = nullptr;
  size_t length = 0;
};

// The word as a message quotes it: at most kMaxQuoted characters, anything but printable ASCII as '?'.
void Quote(const Word& word, char* out) {
  // out must hold kMaxQuoted + 1 bytes, the last for the terminator.
  size_t length = word.length < kMaxQuoted ? word.length : kMaxQuoted;
  for (size_t i = 0; i < length; ++i) {
    const char c = word.at[i];
    out[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  out[length] = '\0';
}

// format must hold exactly one %s, which takes the quoted word. The word goes in as an argument
// and never as part of a format, so a percent sign in the file is printed as it stands.
void Report(const char* label, int line, const char* format, const Word& word) {
  char quoted[kMaxQuoted + 1];
  Quote(word, quoted);
  char reason[160];
  std::snprintf(reason, sizeof reason, format, quoted);
  char text[512];
  std::snprintf(text, sizeof text, "%s:%d: %s", label, line, reason);
  platform::ReportProblem(text);
}

// The row found serves both kActionTable and Controls::actions, which share their order; -1 means
// no action has the name.
int FindRow(const Word& name) {
  for (int row = 0; row < kActionTableRows; ++row) {
    if (SameNoCase(name.at, name.length, kActionTable[row].name)) return row;
  }
  return -1;
}

// The pointer leads into the constant table, so it stays valid for as long as the program runs.
const ControlsSetting* FindSetting(const Word& name) {
  for (const ControlsSetting& setting : kControlsSettings) {
    if (SameNoCase(name.at, name.length, setting.name)) return &setting;
  }
  return nullptr;
}

// Splits text[0, length) at blanks into words; returns how many (at most capacity, then capacity + 1).
int SplitWords(const char* text, size_t length, Word* words, int capacity) {
  int count = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && IsBlank(text[i])) ++i;
    if (i == length) break;
    const size_t start = i;
    while (i < length && !IsBlank(text[i])) ++i;
    // Reached only when one more word has been found than fits. With capacity 4, "A B C D E" fills
    // four places and returns 5, which tells the caller of the excess without writing past the
    // array.
    if (count == capacity) return capacity + 1;
    words[count++] = Word{text + start, i - start};
  }
  return count;
}

// "ACTION = NAME ..." for the row: all names known and at most kMaxInputsPerAction of them, or nothing set.
void ApplyBinding(int row, const char* value, size_t length, const char* label, int line, Controls& controls) {
  Word words[kMaxInputsPerAction];
  const int count = SplitWords(value, length, words, kMaxInputsPerAction);
  if (count > kMaxInputsPerAction) {
    char text[96];
    // The doubled percent sign comes out as a plain %s, left for Report to fill with the action's
    // name, while the number is filled in here.
    std::snprintf(text, sizeof text, "%%s takes at most %d keys and pad controls", kMaxInputsPerAction);
    Report(label, line, text, Word{kActionTable[row].name, std::strlen(kActionTable[row].name)});
    return;
  }
  // The codes are gathered in a local value, so an unknown name in third place does not leave the
  // action half rebound. With no words at all it stays empty, and storing it unbinds the action.
  ActionInputs inputs;
  for (int i = 0; i < count; ++i) {
    const int code = FindInputCode(words[i].at, words[i].length);
    if (code == 0) {
      Report(label, line, "\"%s\" is not the name of a key or a pad control", words[i]);
      return;
    }
    inputs.codes[inputs.count++] = static_cast<int16_t>(code);
  }
  controls.actions[row] = inputs;
}

// "SETTING = VALUE": on/off or a whole number in the setting's range, or nothing set.
void ApplySetting(const ControlsSetting& setting, const char* value, size_t length, const char* label, int line,
                  Controls& controls) {
  Word words[2];
  // With a capacity of 1, a result of 2 means that more than one word follows the equals sign.
  const int count = SplitWords(value, length, words, 1);
  // An empty value still needs a word to quote, so it becomes one of length 0 at the value's
  // place.
  const Word word = count >= 1 ? words[0] : Word{value, 0};
  char format[160];
  if (setting.onOff) {
    if (count == 1 && (SameNoCase(word.at, word.length, "on") || SameNoCase(word.at, word.length, "off"))) {
      controls.*setting.field = SameNoCase(word.at, word.length, "on") ? 1 : 0;
      return;
    }
    std::snprintf(format, sizeof format, "%s: \"%%s\" is not on or off", setting.name);
    // When there are several words the whole value is quoted, not just the first, so the message
    // shows why "on off" was refused.
    Report(label, line, format, count > 1 ? Word{value, length} : word);
    return;
  }
  int64_t number = 0;
  // Nine digits make at most 999999999, which fits the int32_t field, so the sum cannot overflow
  // before the range is checked. Leading zeros count towards the nine.
  bool ok = count == 1 && word.length <= 9;
  for (size_t i = 0; ok && i < word.length; ++i) {
    // A sign or a decimal point fails here as well. The bad character still enters number, but ok
    // is then false and number goes unused.
    ok = word.at[i] >= '0' && word.at[i] <= '9';
    number = number * 10 + (word.at[i] - '0');
  }
  // Both limits are allowed: sound_volume takes 0 and 100, while 101 goes on to the report.
  if (ok && number >= setting.minimum && number <= setting.maximum) {
    controls.*setting.field = static_cast<int32_t>(number);
    return;
  }
  std::snprintf(format, sizeof format, "%s: \"%%s\" is not a whole number from %d to %d", setting.name,
                static_cast<int>(setting.minimum), static_cast<int>(setting.maximum));
  Report(label, line, format, count > 1 ? Word{value, length} : word);
}

// The comment is cut off before the blanks are trimmed, so that blanks in front of '#' go too, and
// a line holding only a comment ends up empty and is passed over in silence.
void ApplyLine(const char* text, size_t length, const char* label, int line, Controls& controls) {
  const char* hash = static_cast<const char*>(std::memchr(text, '#', length));
  if (hash != nullptr) length = static_cast<size_t>(hash - text);
  while (length > 0 && IsBlank(text[length - 1])) --length;
  size_t start = 0;
  while (start < length && IsBlank(text[start])) ++start;
  if (start == length) return;
  // The first equals sign divides the line; later ones stay in the value.
  const char* equals = static_cast<const char*>(std::memchr(text + start, '=', length - start));
  if (equals == nullptr) {
    Report(label, line, "\"%s\" is not NAME = VALUE", Word{text + start, length - start});
    return;
  }
  size_t nameEnd = static_cast<size_t>(equals - text);
  while (nameEnd > start && IsBlank(text[nameEnd - 1])) --nameEnd;
  const Word name{text + start, nameEnd - start};
  const char* value = equals + 1;
  // The value keeps the blanks after the equals sign, which SplitWords skips. In "mouse_turn = on"
  // the length is 15 and the value starts at 12, leaving the 3 characters " on".
  const size_t valueLength = length - static_cast<size_t>(value - text);
  const int row = FindRow(name);
  if (row >= 0) {
    ApplyBinding(row, value, valueLength, label, line, controls);
    return;
  }
  const ControlsSetting* setting = FindSetting(name);
  if (setting != nullptr) {
    ApplySetting(*setting, value, valueLength, label, line, controls);
    return;
  }
  Report(label, line, "\"%s\" is not an action or a setting", name);
}

// Skips a code of 0, which stands for no input, and whatever no longer fits, so the codes in use
// lie without gaps from index 0 to count - 1.
void Add(ActionInputs& inputs, int code) {
  if (code != 0 && inputs.count < kMaxInputsPerAction) inputs.codes[inputs.count++] = static_cast<int16_t>(code);
}

// Writes words after a "# " comment start, filled into lines of at most 100 characters.
void WriteComment(std::FILE* out, const char* text) {
  int column = 0;
  const char* at = text;
  while (*at != '\0') {
    while (*at == ' ') ++at;
    const char* end = at;
    while (*end != '\0' && *end != ' ') ++end;
    const int length = static_cast<int>(end - at);
    // Blanks at the end of the text lead here: the skip above has reached the terminator and no
    // word is left.
    if (length == 0) break;
    // The 1 is for the blank before the word. At column 94 a word of 5 fills the line to exactly
    // 100; at column 95 it starts a new one. A word too long for any line gets a line of its own.
    if (column != 0 && column + 1 + length > 100) {
      std::fputc('\n', out);
      column = 0;
    }
    if (column == 0) {
      std::fputs("#", out);
      column = 1;
    }
    std::fputc(' ', out);
    std::fwrite(at, 1, static_cast<size_t>(length), out);
    column += 1 + length;
    at = end;
  }
  if (column != 0) std::fputc('\n', out);
}

void WriteNames(std::FILE* out, const char* intro, const NamedKey* names, size_t count) {
  char line[128];
  std::snprintf(line, sizeof line, "#   %s", intro);
  size_t used = std::strlen(line);
  for (size_t i = 0; i < count; ++i) {
    const size_t length = std::strlen(names[i].name);
    // The line is gathered in memory and printed only when the next name would take it past 100
    // characters, so used must always match the length of the text in line.
    if (used + 1 + length > 100) {
      std::fprintf(out, "%s\n", line);
      std::snprintf(line, sizeof line, "#    ");
      used = std::strlen(line);
    }
    std::snprintf(line + used, sizeof line - used, " %s", names[i].name);
    used += 1 + length;
  }
  // Prints the last line, which the loop has filled but not yet written.
  std::fprintf(out, "%s\n", line);
}

}  // namespace

// Fills only the bindings; the settings' defaults come from the member initializers of Controls.
Controls DefaultControls() {
  Controls controls;
  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionBinding& b = kActionTable[row];
    ActionInputs& inputs = controls.actions[row];
    // This order, keys before pad controls, is also the order in which WriteControls lists them.
    for (int code : {b.firstKey, b.secondKey, b.firstPad, b.secondPad}) Add(inputs, code);
  }
  return controls;
}

// Keys are searched before pad controls, so a key wins if both tables hold the name.
int FindInputCode(const char* name, size_t length) {
  for (const NamedKey& k : kNamedKeys) {
    if (SameNoCase(name, length, k.name)) return k.code;
  }
  for (const NamedKey& k : kPadControls) {
    if (SameNoCase(name, length, k.name)) return k.code;
  }
  return 0;
}

// When a code has several names, the first in the table is the one written.
const char* InputName(int code) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == code) return k.name;
  }
  for (const NamedKey& k : kPadControls) {
    if (k.code == code) return k.name;
  }
  return nullptr;
}

void ApplyControlsText(const char* text, size_t length, const char* label, Controls& controls) {
  // As Notepad and Windows PowerShell write it: UTF-8 after a byte-order mark, or UTF-16 little-endian after
  // its mark (PowerShell's redirection of `tarsk --controls`). A UTF-16 text longer than a file may be is cut.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Only the three mark bytes are skipped; left in place, they would become part of the first
  // line's name.
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    text += 3;
    length -= 3;
  } else if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // The limit keeps the result inside gUtf8Text: 16384 bytes are 8192 units, at most 24576 bytes
    // of UTF-8.
    length = Utf16LeToUtf8(bytes + 2, length - 2 < kMaxControlsFileBytes ? length - 2 : kMaxControlsFileBytes);
    text = gUtf8Text;
  }
  size_t at = 0;
  int line = 0;
  while (at < length) {
    const char* newline = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
    const size_t end = newline != nullptr ? static_cast<size_t>(newline - text) : length;
    // Blank and comment lines are counted too, so the number in a message is the one an editor
    // shows.
    ++line;
    ApplyLine(text + at, end - at, label, line, controls);
    // Steps over the newline. After a last line without one, at becomes length + 1 and the loop
    // ends; a newline at the very end adds no empty line.
    at = end + 1;
  }
}

bool ReadControlsFile(Controls& controls) {
  char path[4096];
  if (!platform::UserConfigPath(kControlsFileName, path, sizeof path)) return false;
  platform::File file;
  if (!platform::OpenContentFile(path, &file)) return false;
  size_t length = 0;
  // One read may bring fewer bytes than asked for, so reading goes on until the buffer is full or
  // nothing more comes.
  while (length < sizeof gFileBytes) {
    const int64_t got = platform::ReadFile(file, gFileBytes + length, sizeof gFileBytes - length);
    if (got <= 0) break;
    length += static_cast<size_t>(got);
  }
  char extra = 0;
  // A full buffer alone does not show whether the file goes on, so one more byte is tried: a file
  // of exactly 16384 bytes passes without a message.
  const bool longer = length == sizeof gFileBytes && platform::ReadFile(file, &extra, 1) == 1;
  platform::CloseFile(file);
  // If the buffer holds no newline at all, length falls to 0 and nothing is applied.
  if (longer) {
    // The last line may be cut: it is left out with the rest.
    while (length > 0 && gFileBytes[length - 1] != '\n') --length;
    char text[4200];
    std::snprintf(text, sizeof text, "%s: the file is longer than %zu bytes; the lines after byte %zu are ignored",
                  path, kMaxControlsFileBytes, length);
    platform::ReportProblem(text);
  }
  ApplyControlsText(gFileBytes, length, path, controls);
  return true;
}

void WriteControls(const Controls& controls, std::FILE* out) {
  char path[4096];
  if (!platform::UserConfigPath(kControlsFileName, path, sizeof path)) std::snprintf(path, sizeof path, "%s", "");
  std::fputs("# TARSK ENGINE 3D controls", out);
  if (path[0] != '\0') std::fprintf(out, " (the game reads them from %s)", path);
  std::fputs(
      ".\n# ACTION = up to 4 keys and pad controls by name, in any letter case; nothing after = unbinds the\n"
      "# action. A key may be bound to several actions. The names:\n",
      out);
  WriteNames(out, "keys:", kNamedKeys, sizeof kNamedKeys / sizeof kNamedKeys[0]);
  WriteNames(out, "pad:", kPadControls, sizeof kPadControls / sizeof kPadControls[0]);
  for (int row = 0; row < kActionTableRows; ++row) {
    const ActionBinding& b = kActionTable[row];
    std::fputc('\n', out);
    // Rows with the same help text count as one action with further keys; the note tells the
    // reader why the text appears again.
    bool again = false;
    for (int earlier = 0; earlier < row; ++earlier)
      again = again || std::strcmp(kActionTable[earlier].what, b.what) == 0;
    WriteComment(out, b.what);
    if (again) std::fputs("# (more keys for it, each pressed apart from the ones above)\n", out);
    std::fputs(b.name, out);
    std::fputs(" =", out);
    const ActionInputs& inputs = controls.actions[row];
    // An action without inputs leaves just "NAME =", which reads back as unbound.
    for (int i = 0; i < inputs.count; ++i) {
      const char* name = InputName(inputs.codes[i]);
      std::fprintf(out, " %s", name != nullptr ? name : "?");
    }
    std::fputc('\n', out);
  }
  for (const ControlsSetting& setting : kControlsSettings) {
    std::fputc('\n', out);
    WriteComment(out, setting.help);
    const int32_t value = controls.*setting.field;
    if (setting.onOff) {
      // The words written here are the two that ApplySetting accepts for an on/off setting.
      std::fprintf(out, "%s = %s\n", setting.name, value != 0 ? "on" : "off");
    } else {
      std::fprintf(out, "%s = %d\n", setting.name, static_cast<int>(value));
    }
  }
}

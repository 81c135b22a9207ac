// The game's help: one set of tables and paragraphs, written as `tarsk --help`, as the man page and as the
// README's key table.
#include "app/usage.h"

#include <cstring>
#include <initializer_list>

#include "app/launch_options.h"
#include "platform/virtual_keys.h"
#include "tarsk_version.h"

const HelpRow kGameFiles[] = {
    {"project.tarskproj", "GameMode=0 or ShowWeapons=0: no weapons; GameMode=1: weapons (the words win)"},
    {"assets\\", "content: in the working folder, else beside the program, else share/tarsk/assets"},
    {"assets\\map.dat", "the first level, when no LEVEL is given"},
    {"assets\\textures\\texturepack.bin", "the texture pack (else the generated textures)"},
    {"assets\\sounds\\", "the WAV files of the sound effects and of cutscene sounds"},
    {"screenshot.bmp", "written by F12"},
};
const int32_t kGameFileCount = static_cast<int32_t>(sizeof kGameFiles / sizeof kGameFiles[0]);

namespace {

// The window's own key, not one the game samples.
constexpr HelpRow kWindowKey = {"Alt+Enter", "fullscreen on/off"};

const char* KeyHelpName(int code) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == code) return k.helpName;
  }
  return "?";  // not reached: every bound key is named (game/input.h)
}

void Append(char* to, const char* text) {
  size_t used = std::strlen(to);
  size_t room = static_cast<size_t>(kKeyHelpKeysCapacity) - 1 - used;
  size_t length = std::strlen(text);
  if (length > room) length = room;
  std::memcpy(to + used, text, length);
  to[used + length] = '\0';
}

}  // namespace

namespace {

// The help name of a key or pad control.
const char* InputHelpName(int code) {
  if (IsPadControl(code)) {
    for (const NamedKey& k : kPadControls) {
      if (k.code == code) return k.helpName;
    }
  }
  return KeyHelpName(code);
}

// The lines of the action table's default keys (pad false) or pad controls (pad true): rows with the same
// text share one line, listing their inputs each once; a row without any is left out.
int32_t BuildHelpLines(KeyHelpLine* lines, bool pad) {
  int32_t count = 0;
  for (int row = 0; row < kActionTableRows; ++row) {
    const char* text = kActionTable[row].what;
    bool told = false;
    for (int earlier = 0; earlier < row; ++earlier) {
      if (std::strcmp(kActionTable[earlier].what, text) == 0) told = true;
    }
    if (told) continue;
    // The inputs of every row with this text, in table order, each once.
    int codes[2 * kActionTableRows];
    int codeCount = 0;
    for (int same = row; same < kActionTableRows; ++same) {
      const ActionBinding& b = kActionTable[same];
      if (std::strcmp(b.what, text) != 0) continue;
      for (int code : {pad ? b.firstPad : b.firstKey, pad ? b.secondPad : b.secondKey}) {
        bool seen = code == 0;
        for (int k = 0; k < codeCount; ++k) seen = seen || codes[k] == code;
        if (!seen) codes[codeCount++] = code;
      }
    }
    if (codeCount == 0) continue;
    KeyHelpLine& line = lines[count++];
    line.keys[0] = '\0';
    line.text = text;
    for (int k = 0; k < codeCount; ++k) {
      if (k > 0) Append(line.keys, k == codeCount - 1 ? " or " : ", ");
      Append(line.keys, InputHelpName(codes[k]));
    }
  }
  return count;
}

}  // namespace

int32_t BuildKeyHelpLines(KeyHelpLine* lines) {
  int32_t count = BuildHelpLines(lines, false);
  KeyHelpLine& window = lines[count++];
  window.keys[0] = '\0';
  Append(window.keys, kWindowKey.term);
  window.text = kWindowKey.text;
  return count;
}

int32_t BuildPadHelpLines(KeyHelpLine* lines) { return BuildHelpLines(lines, true); }

namespace {

constexpr const char* kSummary = "a first-person game on grid levels, drawn by a software raycaster";

constexpr const char* kDescription =
    "TARSK ENGINE 3D composes every picture in a 320x240 frame and shows it four times enlarged in a 1280x960 "
    "window (Alt+Enter: fullscreen, at the largest whole scale that fits). Without any content file it "
    "generates its textures and builds a small built-in level.";

constexpr const char* kLevelLookup =
    "LEVEL is the level file to start with; only the first argument can be one. It is looked up under "
    "assets\\ in the working directory: maps\\level2.dat opens assets\\maps\\level2.dat. A path that begins "
    "with /, \\, a drive letter (X:) or assets\\ is taken as it is. \\ and / both separate folders, and where "
    "the exact name is not found letter case does not matter. Without LEVEL the game starts assets\\map.dat; "
    "when the level cannot be loaded it starts the built-in level. A first argument that begins with - is "
    "never a level name. The levels that portals lead to are looked up under assets\\ too.";

constexpr const char* kRecordText =
    "--record FILE, as the first two arguments, writes a demo of the game to FILE: the launch, then the keys, "
    "the focus and the ticks of every main-loop pass. tarsk-sim --replay FILE, run where the same content "
    "is, plays it back to the same pictures: a player who meets a bug can send the file. The rest of the "
    "command line is the game's own, taken as it would be without the two.";

constexpr const char* kControlsText =
    "The controls file $XDG_CONFIG_HOME/tarsk/controls.cfg (~/.config/tarsk/controls.cfg when XDG_CONFIG_HOME "
    "is not set) binds each action to up to four keys and pad controls by name, one line ACTION = NAME ... "
    "each, and sets pad_dead_zone, mouse_turn (on: the window captures the pointer while it has the focus and "
    "the game is not paused, and the pointer's sideways motion turns the view) and mouse_sensitivity. tarsk "
    "--controls prints the controls in force as such a file, with every action and every name, to start from. "
    "A line the game cannot use is named on standard error and skipped. Without the file the keys and pad "
    "controls above are the ones in force.";

constexpr const char* kWordRules =
    "Words count anywhere on the command line (the level path included), in any letter case, with or "
    "without a leading -; of two that disagree, the later one in this list wins:";

constexpr const char* kOnlyExactHelp =
    "Only an exact first argument --controls, --help, -h or --version prints the controls, this help or the "
    "version; any other argument belongs to the game.";

constexpr const char* kFilesIntro =
    "Files, read from the working directory, every one optional (\\ or /, any letter case):";

constexpr const char* kKeysIntro =
    "Keys, read by their position on a US keyboard and only while the window has the focus:";

constexpr const char* kPadIntro =
    "A gamepad, through SDL's game controller mappings (attached or removed at any time; the first one "
    "attached is read), while the window has the focus:";

constexpr int kHelpWidth = 100;

// Writes text filled into lines of at most kHelpWidth characters, each line after the first starting with
// indent spaces; the first line starts at column firstColumn (already written by the caller).
void WriteFilled(std::FILE* out, const char* text, int firstColumn, int indent) {
  int column = firstColumn;
  bool lineHasWord = false;
  const char* at = text;
  while (*at != '\0') {
    while (*at == ' ') ++at;
    if (*at == '\0') break;
    const char* end = at;
    while (*end != '\0' && *end != ' ') ++end;
    int length = static_cast<int>(end - at);
    if (lineHasWord && column + 1 + length > kHelpWidth) {
      std::fprintf(out, "\n%*s", indent, "");
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      std::fputc(' ', out);
      ++column;
    }
    std::fwrite(at, 1, static_cast<size_t>(length), out);
    column += length;
    lineHasWord = true;
    at = end;
  }
  std::fputc('\n', out);
}

// A two-column table: the terms padded to the widest, the texts filled beside them.
void WriteTableRow(std::FILE* out, int width, const char* term, const char* text) {
  std::fprintf(out, "  %-*s  ", width, term);
  WriteFilled(out, text, 2 + width + 2, 2 + width + 2);
}

int Widest(int width, const char* term) {
  int length = static_cast<int>(std::strlen(term));
  return length > width ? length : width;
}

void WriteTable(std::FILE* out, const HelpRow* rows, int32_t count) {
  int width = 0;
  for (int32_t i = 0; i < count; ++i) width = Widest(width, rows[i].term);
  for (int32_t i = 0; i < count; ++i) WriteTableRow(out, width, rows[i].term, rows[i].text);
}

void WriteOptionWordTable(std::FILE* out) {
  int width = 0;
  for (const OptionWord& option : kOptionWords) width = Widest(width, option.word);
  for (const OptionWord& option : kOptionWords) WriteTableRow(out, width, option.word, option.help);
}

void WriteKeyTable(std::FILE* out, int32_t (*build)(KeyHelpLine*)) {
  KeyHelpLine lines[kMaxKeyHelpLines];
  int32_t count = build(lines);
  int width = 0;
  for (int32_t i = 0; i < count; ++i) width = Widest(width, lines[i].keys);
  for (int32_t i = 0; i < count; ++i) WriteTableRow(out, width, lines[i].keys, lines[i].text);
}

// roff text: a backslash is \e, a minus sign typed by the user is \-, a line never starts with a control
// character (the texts hold no newlines).
void WriteRoff(std::FILE* out, const char* text) {
  if (*text == '.' || *text == '\'') std::fputs("\\&", out);
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\\') {
      std::fputs("\\e", out);
    } else if (*at == '-') {
      std::fputs("\\-", out);
    } else {
      std::fputc(*at, out);
    }
  }
}

void WriteRoffParagraph(std::FILE* out, const char* text) {
  std::fputs(".PP\n", out);
  WriteRoff(out, text);
  std::fputc('\n', out);
}

void WriteRoffRow(std::FILE* out, const char* term, const char* text) {
  std::fputs(".TP\n.B ", out);
  WriteRoff(out, term);
  std::fputc('\n', out);
  WriteRoff(out, text);
  std::fputc('\n', out);
}

}  // namespace

void WriteGameUsage(std::FILE* out) {
  std::fputs(
      "Usage: tarsk [--record FILE] [LEVEL] [WORD...]\n"
      "       tarsk --controls | --help | -h | --version\n\n",
      out);
  WriteFilled(out, kDescription, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kLevelLookup, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kRecordText, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kWordRules, 0, 0);
  WriteOptionWordTable(out);
  std::fputc('\n', out);
  WriteFilled(out, kFilesIntro, 0, 0);
  WriteTable(out, kGameFiles, kGameFileCount);
  std::fputc('\n', out);
  WriteFilled(out, kKeysIntro, 0, 0);
  WriteKeyTable(out, BuildKeyHelpLines);
  std::fputc('\n', out);
  WriteFilled(out, kPadIntro, 0, 0);
  WriteKeyTable(out, BuildPadHelpLines);
  std::fputc('\n', out);
  WriteFilled(out, kControlsText, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kOnlyExactHelp, 0, 0);
}

void WriteVersion(std::FILE* out, const char* program) {
  std::fprintf(out, "%s %s\nTARSK ENGINE 3D\n", program, kTarskVersion);
}

void WriteKeyTableMarkdown(std::FILE* out) {
  std::fputs("| Key | Action |\n|---|---|\n", out);
  KeyHelpLine lines[kMaxKeyHelpLines];
  int32_t count = BuildKeyHelpLines(lines);
  for (int32_t i = 0; i < count; ++i) std::fprintf(out, "| %s | %s |\n", lines[i].keys, lines[i].text);
}

void WriteGameManPage(std::FILE* out) {
  std::fprintf(out, ".TH TARSK 6 \"\" \"tarsk %s\" \"Games\"\n", kTarskVersion);
  std::fputs(".SH NAME\ntarsk \\- ", out);
  WriteRoff(out, kSummary);
  std::fputs(
      "\n.SH SYNOPSIS\n"
      ".B tarsk\n"
      "[\\-\\-record \\fIFILE\\fR] [\\fILEVEL\\fR] [\\fIWORD\\fR ...]\n"
      ".br\n"
      ".B tarsk\n"
      "\\-\\-controls | \\-\\-help | \\-h | \\-\\-version\n"
      ".SH DESCRIPTION\n",
      out);
  WriteRoff(out, kDescription);
  std::fputc('\n', out);
  WriteRoffParagraph(out, kLevelLookup);
  WriteRoffParagraph(out, kRecordText);
  WriteRoffParagraph(out, kOnlyExactHelp);
  std::fputs(".SH WORDS\n", out);
  WriteRoff(out, kWordRules);
  std::fputc('\n', out);
  for (const OptionWord& option : kOptionWords) WriteRoffRow(out, option.word, option.help);
  std::fputs(".SH KEYS\n", out);
  WriteRoff(out, kKeysIntro);
  std::fputc('\n', out);
  KeyHelpLine lines[kMaxKeyHelpLines];
  int32_t lineCount = BuildKeyHelpLines(lines);
  for (int32_t i = 0; i < lineCount; ++i) WriteRoffRow(out, lines[i].keys, lines[i].text);
  std::fputs(".SH GAMEPAD\n", out);
  WriteRoff(out, kPadIntro);
  std::fputc('\n', out);
  lineCount = BuildPadHelpLines(lines);
  for (int32_t i = 0; i < lineCount; ++i) WriteRoffRow(out, lines[i].keys, lines[i].text);
  std::fputs(".SH CONTROLS\n", out);
  WriteRoff(out, kControlsText);
  std::fputc('\n', out);
  std::fputs(".SH FILES\n", out);
  WriteRoff(out, kFilesIntro);
  std::fputc('\n', out);
  for (int32_t i = 0; i < kGameFileCount; ++i) WriteRoffRow(out, kGameFiles[i].term, kGameFiles[i].text);
  std::fputs(
      ".SH EXIT STATUS\n"
      "0 when the game ends (the pause menu's quit, or the window closed), and after \\-\\-controls, "
      "\\-\\-help and \\-\\-version; 1 when no game window can be opened (no display) or the demo file of "
      "\\-\\-record "
      "cannot be created, with the reason on standard error.\n"
      ".SH SEE ALSO\n"
      "\\fBtarsk\\-sim\\fR \\-\\-help, \\fBtarsk\\-level\\fR \\-\\-help\n",
      out);
}

int32_t FinishOutput(std::FILE* out) {
  bool ok = std::fflush(out) == 0 && std::ferror(out) == 0;
  return ok ? 0 : 1;
}

bool AnswerHelpOrVersion(const char* argument, const char* program, const char* usage, const char* help,
                         int* exitCode) {
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
    std::fputs(usage, stdout);
    std::fputs(help, stdout);
  } else if (std::strcmp(argument, "--version") == 0) {
    WriteVersion(stdout, program);
  } else {
    return false;
  }
  *exitCode = FinishOutput(stdout);
  return true;
}

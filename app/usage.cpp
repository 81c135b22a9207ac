// The game's help: one table of its parts (paragraphs and tables, in one order), and three small writers of it:
// the text of `tarsk --help`, the man page in roff, and the README's key table in markdown. What differs by
// system (the controls file's folder, what reads a gamepad) comes from platform::HelpFacts().
#include "app/usage.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "app/controls.h"
#include "app/launch_options.h"
#include "platform/platform.h"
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

// ---- What the help says ----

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

constexpr const char* kExitStatus =
    "Exit status: 0 when the game ends (the pause menu's quit, or the window closed), and after --controls, "
    "--help and "
    "--version; 1 when no game window can be opened (no display) or the demo file of --record cannot be "
    "created, with the reason on standard error.";

constexpr const char* kSeeAlso = "tarsk-sim --help, tarsk-level --help";

// The command lines of the synopsis, after the program's name.
constexpr const char* kSynopsis[] = {"[--record FILE] [LEVEL | --load=SAVE] [WORD...]",
                                     "--controls | --help | -h | --version"};

// The paragraphs that name this system's facts (the controls file's folder, what reads a gamepad), written
// into out.
void ComposePadIntro(char* out, size_t size) {
  std::snprintf(out, size,
                "A gamepad, through %s (attached or removed at any time; the first one attached is read), while "
                "the window has the focus:",
                platform::HelpFacts().gamepadReader);
}

void ComposeControlsText(char* out, size_t size) {
  std::snprintf(out, size,
                "The controls file %s in %s binds each action to up to four keys and pad controls by name, one "
                "line ACTION = NAME ... each, and sets pad_dead_zone, mouse_turn (on: the window captures the "
                "pointer while it has the focus and the game is not paused, and the pointer's sideways motion "
                "turns the view) and mouse_sensitivity. tarsk --controls prints the controls in force as such a "
                "file, with every action and every name, to start from. A line the game cannot use is named on "
                "standard error and skipped. Without the file the keys and pad controls above are the ones in "
                "force.",
                kControlsFileName, platform::HelpFacts().configFolder);
}

void ComposeSaveText(char* out, size_t size) {
  std::snprintf(out, size,
                "F5 saves the game to the quick save while playing or paused (not during a cutscene, a level "
                "change or after death) and F9 loads it, after death too; each level's start is kept as the "
                "autosave. Saves are the files quick.sav and auto.sav in the save folder, %s. --load=SAVE, as the "
                "first argument, starts from a save: a name (quick, auto) in the save folder or a path. A save "
                "holds the level as play left it and is loaded only where its level file and texture pack are "
                "the same as when it was saved; a refused save changes nothing, and the reason is named on the "
                "message line and on standard error.",
                platform::HelpFacts().saveFolder);
}

enum class HelpTable { kNone, kOptionWords, kFiles, kKeys, kPad };

// One part of the help, in the order every writer writes them. A part without a title continues the section
// before it.
struct HelpSection {
  const char* title;  // the man page's section; the text help shows none
  const char* text;   // the paragraph (before the table, when there is one); nullptr: compose gives it
  void (*compose)(char* out, size_t size);
  HelpTable table;
  bool manOnly;  // only the man page has it
};

// clang-format off
constexpr HelpSection kGameHelp[] = {
    {"DESCRIPTION", kDescription,   nullptr,             HelpTable::kNone,        false},
    {nullptr,       kLevelLookup,   nullptr,             HelpTable::kNone,        false},
    {nullptr,       kRecordText,    nullptr,             HelpTable::kNone,        false},
    {nullptr,       nullptr,        ComposeSaveText,     HelpTable::kNone,        false},
    {nullptr,       kOnlyExactHelp, nullptr,             HelpTable::kNone,        false},
    {"WORDS",       kWordRules,     nullptr,             HelpTable::kOptionWords, false},
    {"FILES",       kFilesIntro,    nullptr,             HelpTable::kFiles,       false},
    {"KEYS",        kKeysIntro,     nullptr,             HelpTable::kKeys,        false},
    {"GAMEPAD",     nullptr,        ComposePadIntro,     HelpTable::kPad,         false},
    {"CONTROLS",    nullptr,        ComposeControlsText, HelpTable::kNone,        false},
    {"EXIT STATUS", kExitStatus,    nullptr,             HelpTable::kNone,        false},
    {"SEE ALSO",    kSeeAlso,       nullptr,             HelpTable::kNone,        true},
};
// clang-format on

constexpr size_t kParagraphCapacity = 1024;

const char* SectionText(const HelpSection& section, char* buffer) {
  if (section.compose == nullptr) return section.text;
  section.compose(buffer, kParagraphCapacity);
  return buffer;
}

constexpr int32_t kMaxHelpRows = kMaxKeyHelpLines > kOptionWordCount ? kMaxKeyHelpLines : kOptionWordCount;

void Copy(KeyHelpLine& line, const char* term, const char* text) {
  line.keys[0] = '\0';
  Append(line.keys, term);
  line.text = text;
}

// The rows of a section's table (room for kMaxHelpRows); returns how many.
int32_t TableRows(HelpTable table, KeyHelpLine* rows) {
  switch (table) {
    case HelpTable::kOptionWords:
      for (int32_t i = 0; i < kOptionWordCount; ++i) Copy(rows[i], kOptionWords[i].word, kOptionWords[i].help);
      return kOptionWordCount;
    case HelpTable::kFiles:
      for (int32_t i = 0; i < kGameFileCount; ++i) Copy(rows[i], kGameFiles[i].term, kGameFiles[i].text);
      return kGameFileCount;
    case HelpTable::kKeys: return BuildKeyHelpLines(rows);
    case HelpTable::kPad: return BuildPadHelpLines(rows);
    case HelpTable::kNone: break;
  }
  return 0;
}

// ---- The text writer ----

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

// The text help: the synopsis, then every part's paragraph and table, a blank line between parts.
void WriteText(std::FILE* out, const HelpSection* sections, size_t count) {
  for (size_t i = 0; i < std::size(kSynopsis); ++i)
    std::fprintf(out, "%s tarsk %s\n", i == 0 ? "Usage:" : "      ", kSynopsis[i]);
  char buffer[kParagraphCapacity];
  KeyHelpLine rows[kMaxHelpRows];
  for (size_t s = 0; s < count; ++s) {
    if (sections[s].manOnly) continue;
    std::fputc('\n', out);
    WriteFilled(out, SectionText(sections[s], buffer), 0, 0);
    const int32_t rowCount = TableRows(sections[s].table, rows);
    int width = 0;
    for (int32_t r = 0; r < rowCount; ++r) width = std::max(width, static_cast<int>(std::strlen(rows[r].keys)));
    for (int32_t r = 0; r < rowCount; ++r) {
      std::fprintf(out, "  %-*s  ", width, rows[r].keys);
      WriteFilled(out, rows[r].text, 2 + width + 2, 2 + width + 2);
    }
  }
}

// ---- The roff writer ----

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

// The synopsis's words in capitals are what the user fills in: italic. The line starts with no control
// character (it begins with '[' or '-').
void WriteRoffSynopsis(std::FILE* out, const char* line) {
  for (const char* at = line; *at != '\0';) {
    const char* end = at;
    while (*end >= 'A' && *end <= 'Z') ++end;
    if (end - at >= 2) {
      std::fprintf(out, "\\fI%.*s\\fR", static_cast<int>(end - at), at);
      at = end;
    } else {
      if (*at == '-') {
        std::fputs("\\-", out);
      } else {
        std::fputc(*at, out);
      }
      ++at;
    }
  }
}

// The man page: NAME and SYNOPSIS, then every part as a section (.SH) or a paragraph of one (.PP), each
// table row a tagged paragraph (.TP).
void WriteMan(std::FILE* out, const HelpSection* sections, size_t count) {
  std::fprintf(out, ".TH TARSK 6 \"\" \"tarsk %s\" \"Games\"\n", kTarskVersion);
  std::fputs(".SH NAME\ntarsk \\- ", out);
  WriteRoff(out, kSummary);
  std::fputs("\n.SH SYNOPSIS\n", out);
  for (size_t i = 0; i < std::size(kSynopsis); ++i) {
    std::fputs(i == 0 ? ".B tarsk\n" : ".br\n.B tarsk\n", out);
    WriteRoffSynopsis(out, kSynopsis[i]);
    std::fputc('\n', out);
  }
  char buffer[kParagraphCapacity];
  KeyHelpLine rows[kMaxHelpRows];
  for (size_t s = 0; s < count; ++s) {
    if (sections[s].title != nullptr) {
      std::fprintf(out, ".SH %s\n", sections[s].title);
    } else {
      std::fputs(".PP\n", out);
    }
    WriteRoff(out, SectionText(sections[s], buffer));
    std::fputc('\n', out);
    const int32_t rowCount = TableRows(sections[s].table, rows);
    for (int32_t r = 0; r < rowCount; ++r) {
      std::fputs(".TP\n.B ", out);
      WriteRoff(out, rows[r].keys);
      std::fputc('\n', out);
      WriteRoff(out, rows[r].text);
      std::fputc('\n', out);
    }
  }
}

}  // namespace

void WriteGameUsage(std::FILE* out) { WriteText(out, kGameHelp, std::size(kGameHelp)); }

void WriteGameManPage(std::FILE* out) { WriteMan(out, kGameHelp, std::size(kGameHelp)); }

void WriteVersion(std::FILE* out, const char* program) {
  std::fprintf(out, "%s %s\nTARSK ENGINE 3D\n", program, kTarskVersion);
}

// ---- The markdown writer: the README's key table ----

void WriteKeyTableMarkdown(std::FILE* out) {
  std::fputs("| Key | Action |\n|---|---|\n", out);
  KeyHelpLine lines[kMaxKeyHelpLines];
  int32_t count = BuildKeyHelpLines(lines);
  for (int32_t i = 0; i < count; ++i) std::fprintf(out, "| %s | %s |\n", lines[i].keys, lines[i].text);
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

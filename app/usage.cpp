// The game's help: one set of tables and paragraphs, written as `tarsk --help`, as the man page and as the
// README's key table.
#include "app/usage.h"

#include <cstring>

#include "tarsk_version.h"

const HelpRow kGameKeys[] = {
    {"W / S, Up / Down", "walk forward / back"},
    {"A / D", "strafe left / right"},
    {"Left / Right", "turn"},
    {"Shift", "run"},
    {"E or Space", "use (open doors, switches, portals)"},
    {"Ctrl, Space or left mouse button", "fire"},
    {"1, 2, 3", "knife, pistol, shotgun"},
    {"R", "restart after death"},
    {"C", "play the level's cutscene"},
    {"Tab", "skip the cutscene"},
    {"M", "minimap on/off"},
    {"F1 or H", "debug HUD on/off"},
    {"F", "flashlight on/off"},
    {"L", "next lighting mode (off, baked, dynamic)"},
    {"Esc", "pause menu: 1 resume, 2 weapons on/off, 3 clean/information HUD, 4 restart level, 5 quit"},
    {"F12", "screenshot (screenshot.bmp in the working directory)"},
    {"Alt+Enter", "fullscreen on/off"},
};
const int32_t kGameKeyCount = static_cast<int32_t>(sizeof kGameKeys / sizeof kGameKeys[0]);

const HelpRow kGameOptionWords[] = {
    {"noweapons", "start without weapons"},
    {"adventure", "start without weapons"},
    {"action", "start with weapons (the default); wins over noweapons and adventure"},
    {"debug-hud", "show the debug lines"},
    {"clean-hud", "hide the debug lines; wins over debug-hud"},
};
const int32_t kGameOptionWordCount = static_cast<int32_t>(sizeof kGameOptionWords / sizeof kGameOptionWords[0]);

const HelpRow kGameFiles[] = {
    {"project.tarskproj", "GameMode=0 or ShowWeapons=0: no weapons; GameMode=1: weapons (the words win)"},
    {"assets\\map.dat", "the first level, when no LEVEL is given"},
    {"assets\\textures\\texturepack.bin", "the texture pack (else the generated textures)"},
    {"assets\\sounds\\", "the WAV files of cutscene sounds"},
    {"screenshot.bmp", "written by F12"},
};
const int32_t kGameFileCount = static_cast<int32_t>(sizeof kGameFiles / sizeof kGameFiles[0]);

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

constexpr const char* kWordRules =
    "Words count anywhere on the command line (the level path included), in any letter case, with or "
    "without a leading -; of two that disagree, the later one in this list wins:";

constexpr const char* kOnlyExactHelp =
    "Only an exact first argument --help, -h or --version prints this help or the version; any other "
    "argument belongs to the game.";

constexpr const char* kFilesIntro =
    "Files, read from the working directory, every one optional (\\ or /, any letter case):";

constexpr const char* kKeysIntro =
    "Keys, read by their position on a US keyboard and only while the window has the focus:";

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

void WriteTable(std::FILE* out, const HelpRow* rows, int32_t count) {
  int width = 0;
  for (int32_t i = 0; i < count; ++i) {
    int length = static_cast<int>(std::strlen(rows[i].term));
    if (length > width) width = length;
  }
  const int textColumn = 2 + width + 2;
  for (int32_t i = 0; i < count; ++i) {
    std::fprintf(out, "  %-*s  ", width, rows[i].term);
    WriteFilled(out, rows[i].text, textColumn, textColumn);
  }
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

void WriteRoffTable(std::FILE* out, const HelpRow* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    std::fputs(".TP\n.B ", out);
    WriteRoff(out, rows[i].term);
    std::fputc('\n', out);
    WriteRoff(out, rows[i].text);
    std::fputc('\n', out);
  }
}

}  // namespace

void WriteGameUsage(std::FILE* out) {
  std::fputs(
      "Usage: tarsk [--record FILE] [LEVEL] [WORD...]\n"
      "       tarsk --help | -h | --version\n\n",
      out);
  WriteFilled(out, kDescription, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kLevelLookup, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kRecordText, 0, 0);
  std::fputc('\n', out);
  WriteFilled(out, kWordRules, 0, 0);
  WriteTable(out, kGameOptionWords, kGameOptionWordCount);
  std::fputc('\n', out);
  WriteFilled(out, kFilesIntro, 0, 0);
  WriteTable(out, kGameFiles, kGameFileCount);
  std::fputc('\n', out);
  WriteFilled(out, kKeysIntro, 0, 0);
  WriteTable(out, kGameKeys, kGameKeyCount);
  std::fputc('\n', out);
  WriteFilled(out, kOnlyExactHelp, 0, 0);
}

void WriteVersion(std::FILE* out, const char* program) {
  std::fprintf(out, "%s %s\nTARSK ENGINE 3D\n", program, kTarskVersion);
}

void WriteKeyTableMarkdown(std::FILE* out) {
  std::fputs("| Key | Action |\n|---|---|\n", out);
  for (int32_t i = 0; i < kGameKeyCount; ++i) {
    std::fprintf(out, "| %s | %s |\n", kGameKeys[i].term, kGameKeys[i].text);
  }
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
      "\\-\\-help | \\-h | \\-\\-version\n"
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
  WriteRoffTable(out, kGameOptionWords, kGameOptionWordCount);
  std::fputs(".SH KEYS\n", out);
  WriteRoff(out, kKeysIntro);
  std::fputc('\n', out);
  WriteRoffTable(out, kGameKeys, kGameKeyCount);
  std::fputs(".SH FILES\n", out);
  WriteRoff(out, kFilesIntro);
  std::fputc('\n', out);
  WriteRoffTable(out, kGameFiles, kGameFileCount);
  std::fputs(
      ".SH EXIT STATUS\n"
      "0 when the game ends (the pause menu's quit, or the window closed), and after \\-\\-help and "
      "\\-\\-version; 1 when no game window can be opened (no display) or the demo file of \\-\\-record "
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

// --help and --version of every program, run as programs; the README's key table against the help's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/usage.h"
#include "game/input.h"
#include "platform/platform.h"
#include "tarsk_version.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string Captured(void (*write)(std::FILE*)) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return {};
  write(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  return text;
}

class ProgramHelp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  // Skips the test when the program was not built (the game needs TARSK_BUILD_GAME).
  bool Built(const std::string& name) { return std::filesystem::exists(ProgramPath(name)); }
  TempWorkDir dir_;
};

TEST_F(ProgramHelp, GameHelpAndItsShortFormPrintTheUsageAndExitZero) {
  if (!Built("tarsk")) GTEST_SKIP() << "the game is not built";
  ProgramRun help = RunProgram("tarsk", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(FirstLine(help.out), "Usage: tarsk [--record FILE] [LEVEL | --load=SAVE] [WORD...]");
  EXPECT_NE(help.out.find("\nLEVEL is the level file to start with"), std::string::npos);
  EXPECT_NE(help.out.find(" assets\\maps\\level2.dat."), std::string::npos);
  EXPECT_NE(help.out.find("  debug-hud  show the debug lines\n"), std::string::npos);
  EXPECT_NE(help.out.find("  Alt+Enter "), std::string::npos);
  EXPECT_EQ(help.err, "");

  ProgramRun shortForm = RunProgram("tarsk", {"-h"});
  EXPECT_EQ(shortForm.exitCode, 0);
  EXPECT_EQ(shortForm.out, help.out);
}

TEST_F(ProgramHelp, GameVersionPrintsTheProjectVersion) {
  if (!Built("tarsk")) GTEST_SKIP() << "the game is not built";
  ProgramRun run = RunProgram("tarsk", {"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(FirstLine(run.out), std::string("tarsk ") + kTarskVersion);
  EXPECT_EQ(run.err, "");
}

TEST_F(ProgramHelp, GameHelpThatCannotBeWrittenFails) {
  if (!Built("tarsk")) GTEST_SKIP() << "the game is not built";
  EXPECT_EQ(RunProgram("tarsk", {"--help"}, "/dev/full").exitCode, 1);
}

// Anything but an exact first --help, -h or --version is the game's own command line (the launch options): here
// the game starts, and without a display it stops at its window.
TEST_F(ProgramHelp, OtherWordsStillStartTheGame) {
  if (!Built("tarsk")) GTEST_SKIP() << "the game is not built";
  const std::vector<std::vector<std::string>> lines = {
      {"--HELP"}, {"-help"}, {"--version=1"}, {"maps\\level2.dat", "--help"}, {"action", "--version"}};
  for (const std::vector<std::string>& args : lines) {
    ProgramRun run = RunProgram("tarsk", args);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_NE(run.err.find("tarsk: cannot open the game window: "), std::string::npos)
        << args[0] << ": " << run.err;
    // An absent texture pack is no problem; a level named but not there is said before the window.
    EXPECT_EQ(run.err.find("texture pack"), std::string::npos) << run.err;
  }
}

TEST_F(ProgramHelp, SimHelpVersionAndNoArguments) {
  ASSERT_TRUE(Built("tarsk-sim"));
  ProgramRun help = RunProgram("tarsk-sim", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(FirstLine(help.out).rfind("usage: tarsk-sim [--script FILE]", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\n  W A S D UP DOWN "), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunProgram("tarsk-sim", {"-h"}).out, help.out);

  ProgramRun version = RunProgram("tarsk-sim", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(FirstLine(version.out), std::string("tarsk-sim ") + kTarskVersion);

  ProgramRun bare = RunProgram("tarsk-sim", {});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(FirstLine(bare.err).rfind("tarsk-sim: nothing to do: give a --script FILE", 0), 0u) << bare.err;
}

TEST_F(ProgramHelp, LevelToolHelpAndVersion) {
  ASSERT_TRUE(Built("tarsk-level"));
  ProgramRun help = RunProgram("tarsk-level", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(FirstLine(help.out), "usage: tarsk-level check FILE...");
  EXPECT_NE(help.out.find("Exit status: 0 on success, 1 when a file is refused"), std::string::npos);
  EXPECT_NE(help.out.find("build SOURCE -o FILE"), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunProgram("tarsk-level", {"-h"}).out, help.out);

  ProgramRun version = RunProgram("tarsk-level", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(FirstLine(version.out), std::string("tarsk-level ") + kTarskVersion);
}

// Every tool answers --help, -h and --version on standard output with exit code 0.
TEST_F(ProgramHelp, EveryToolAnswersHelpAndVersionWithZero) {
  for (const char* tool :
       {"tarsk-sim", "tarsk-level", "tarsk-texpack", "tarsk-preview", "tarsk-frames", "tarsk-edit"}) {
    if (!Built(tool)) continue;
    for (const char* word : {"--help", "-h", "--version"}) {
      ProgramRun run = RunProgram(tool, {word});
      EXPECT_EQ(run.exitCode, 0) << tool << " " << word << ": " << run.err;
      EXPECT_EQ(run.err, "") << tool << " " << word;
      const std::string first = std::string(word) == "--version" ? std::string(tool) + " " + kTarskVersion
                                                                 : std::string("usage: ") + tool;
      EXPECT_EQ(FirstLine(run.out).rfind(first, 0), 0u) << tool << " " << word << ": " << run.out;
    }
  }
}

// The README's key table is the help's table: to update it, paste the output of
// `build/tarsk_docgen keys-markdown` (or the expected text below) over it.
TEST(ReadmeKeys, TableIsTheHelpTable) {
  const std::string readme = ReadAll(std::string(TARSK_SOURCE_DIR) + "/README.md");
  const std::string header = "| Key | Action |\n";
  size_t start = readme.find(header);
  ASSERT_NE(start, std::string::npos) << "README.md has no key table";
  size_t end = readme.find("\n\n", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(start, end + 1 - start), Captured(WriteKeyTableMarkdown));
}

TEST(ManPage, HoldsTheHelpTables) {
  const std::string page = Captured(WriteGameManPage);
  EXPECT_EQ(FirstLine(page), std::string(".TH TARSK 6 \"\" \"tarsk ") + kTarskVersion + "\" \"Games\"");
  EXPECT_NE(page.find(".SH KEYS\n"), std::string::npos);
  EXPECT_NE(page.find(".TP\n.B Alt+Enter\nfullscreen on/off\n"), std::string::npos);
  EXPECT_NE(page.find(".TP\n.B debug\\-hud\n"), std::string::npos);
  EXPECT_NE(page.find("assets\\e"), std::string::npos);
}

// The help and the man page are written from one table of parts: both tell them in the same order.
TEST(GameHelp, TheHelpAndTheManPageTellTheirPartsInOneOrder) {
  const std::string help = Captured(WriteGameUsage);
  const std::string page = Captured(WriteGameManPage);
  const char* const parts[] = {"TARSK ENGINE 3D composes",
                               "LEVEL is the level file",
                               "record FILE, as the first",
                               "Only an exact first",
                               "Words count anywhere",
                               "Files, read from",
                               "Keys, read by",
                               "A gamepad, through",
                               "The controls file",
                               "Exit status: 0"};
  size_t inHelp = 0, inPage = 0;
  for (const char* part : parts) {
    const size_t h = help.find(part), p = page.find(part);
    ASSERT_NE(h, std::string::npos) << part;
    ASSERT_NE(p, std::string::npos) << part;
    EXPECT_GT(h, inHelp) << part << " comes earlier in the help";
    EXPECT_GT(p, inPage) << part << " comes earlier in the man page";
    inHelp = h;
    inPage = p;
  }
  EXPECT_NE(page.find(".SH EXIT STATUS\n"), std::string::npos);
  EXPECT_NE(page.find(".SH SEE ALSO\n"), std::string::npos);
  EXPECT_EQ(help.find("SEE ALSO"), std::string::npos);
}

// What differs by system comes from the platform: the help names its configuration folder and what reads a
// gamepad, and no other system's.
TEST(GameHelp, TheHelpTellsThisSystemsFacts) {
  std::string help = Captured(WriteGameUsage);
  std::replace(help.begin(), help.end(), '\n', ' ');  // the filled lines joined into their paragraphs
  const platform::SystemHelpFacts& facts = platform::HelpFacts();
  EXPECT_NE(help.find(std::string("The controls file controls.cfg in ") + facts.configFolder + " binds"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find(std::string("A gamepad, through ") + facts.gamepadReader + " ("), std::string::npos) << help;
#ifdef _WIN32
  EXPECT_EQ(help.find("XDG_CONFIG_HOME"), std::string::npos);
  EXPECT_EQ(help.find("SDL"), std::string::npos);
#else
  EXPECT_EQ(help.find("APPDATA"), std::string::npos);
  EXPECT_EQ(help.find("XInput"), std::string::npos);
  EXPECT_NE(help.find("$XDG_CONFIG_HOME/tarsk/"), std::string::npos);
#endif
}

// The help's key lines are the action table's: every row is told with all its keys, rows that do the same
// share one line, and each key is said once on it.
TEST(HelpKeys, LinesComeFromTheActionTable) {
  KeyHelpLine lines[kMaxKeyHelpLines];
  const int32_t count = BuildKeyHelpLines(lines);
  ASSERT_GT(count, 0);
  ASSERT_LE(count, kMaxKeyHelpLines);
  const auto lineOf = [&](const std::string& text) -> const KeyHelpLine* {
    const KeyHelpLine* found = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      if (text == lines[i].text) {
        EXPECT_EQ(found, nullptr) << "two lines say " << text;
        found = &lines[i];
      }
    }
    return found;
  };
  for (const ActionBinding& binding : kActionTable) {
    if (binding.firstKey == 0) continue;  // the pad's alone: in the pad table
    const KeyHelpLine* line = lineOf(binding.what);
    ASSERT_NE(line, nullptr) << binding.what << " is not in the help";
    for (int key : {binding.firstKey, binding.secondKey}) {
      if (key == 0) continue;
      for (const NamedKey& k : kNamedKeys) {
        if (k.code == key) {
          EXPECT_NE(std::string(line->keys).find(k.helpName), std::string::npos) << binding.what;
        }
      }
    }
  }
  const struct {
    const char* text;
    const char* keys;
  } kLines[] = {
      {"walk forward", "W or Up"},
      {"use (open and close doors, switches, portals)", "E or Space"},
      {"fire", "Ctrl, left mouse button or Space"},
      {"run", "Shift"},
      {"in the pause menu: quit", "5"},
  };
  for (const auto& c : kLines) {
    const KeyHelpLine* line = lineOf(c.text);
    ASSERT_NE(line, nullptr) << c.text;
    EXPECT_STREQ(line->keys, c.keys);
  }
  EXPECT_STREQ(lines[count - 1].keys, "Alt+Enter");

  // The pad's table comes from the same rows' pad controls.
  KeyHelpLine padLines[kMaxKeyHelpLines];
  const int32_t padCount = BuildPadHelpLines(padLines);
  std::map<std::string, std::string> pad;
  for (int32_t i = 0; i < padCount; ++i) pad[padLines[i].text] = padLines[i].keys;
  EXPECT_EQ(pad["walk forward"], "pad d-pad up or pad stick up");
  EXPECT_EQ(pad["fire"], "pad right trigger");
  EXPECT_EQ(pad["next weapon"], "pad right shoulder");
  EXPECT_EQ(pad["pause or resume (the pause menu)"], "pad Start");
  EXPECT_EQ(pad.count("skip the cutscene"), 0u);  // no pad control by default
}

}  // namespace

// The level checker, run as a program on good, bad and missing files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"

namespace {

using ToolRun = ProgramRun;

// Each argument is its own string and the program's name is kept apart, so an empty list runs the
// tool with no arguments at all.
ToolRun RunLevelTool(const std::vector<std::string>& args) { return RunProgram("tarsk-level", args); }

class LevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // These checks sit in SetUp because the ASSERT_ macros need a function that returns void,
    // which a constructor is not. A fatal failure here makes googletest skip the test body, so an
    // absent tool is not misread as a wrong exit code.
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(std::filesystem::exists(std::string(TARSK_BIN_DIR) + "/tarsk-level")) << "build tarsk-level first";
  }
  TempWorkDir dir_;
};

TEST_F(LevelTool, GoodFilesReportTheirContents) {
  ASSERT_TRUE(FullLevel().WriteTo("full.dat"));
  LevelBuilder one;
  one.version = 1;
  one.AddEntity(0x00A08000, 0x00A08000, 3);
  std::filesystem::create_directory("maps");
  ASSERT_TRUE(one.WriteTo("maps/One.dat"));

  ToolRun run = RunLevelTool({"check", "full.dat", "maps/One.dat"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "full.dat: ok (version 5, 4 entities, 2 portals, 10 events, 2 texts, 2 lights)\n"
            "maps/One.dat: ok (version 1, 1 entity, 0 portals, 0 events, 0 texts, 0 lights)\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(LevelTool, BadAndMissingFilesNameTheRuleAndExitWith1) {
  LevelBuilder sprite = FullLevel();
  // Sprites run from 0 to 15, so 16 is the first value out of range. Index 3 is the last of the
  // four entities, so the check has to walk the whole list.
  sprite.entities[3].sprite = 16;
  ASSERT_TRUE(sprite.WriteTo("sprite.dat"));
  LevelBuilder longer = FullLevel();
  longer.sizeDelta = 1;
  ASSERT_TRUE(longer.WriteTo("longer.dat"));
  LevelBuilder portal = FullLevel();
  // Each cell with code 10 needs a portal record that names it. The full level's two records do
  // not name (15, 14), so this cell is left without one.
  portal.Cell(15, 14) = 10;
  ASSERT_TRUE(portal.WriteTo("portal.dat"));
  ASSERT_TRUE(FullLevel().WriteTo("good.dat"));
  std::filesystem::create_directory("folder.dat");

  // Good and bad files are mixed so that the tool has to go on after a failure and still exit with
  // 1 at the end. The last name exists but is a directory, which gets its own wording.
  ToolRun run =
      RunLevelTool({"check", "sprite.dat", "good.dat", "longer.dat", "missing.dat", "portal.dat", "folder.dat"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "sprite.dat: invalid: entity 3: sprite 16 is not below 16\n"
            "good.dat: ok (version 5, 4 entities, 2 portals, 10 events, 2 texts, 2 lights)\n"
            "longer.dat: invalid: file is 5803 bytes, the header's counts need exactly 5802\n"
            "missing.dat: cannot open: No such file or directory\n"
            "portal.dat: invalid: cell (15, 14): code 10 (portal) has no portal record\n"
            "folder.dat: cannot open: is a directory\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(LevelTool, BadUsageExitsWith2WithOneLine) {
  // In turn: no command, no file, an unknown command, a command in the wrong case, build without
  // -o, dump without a file and dump with two. None of the named files exists, yet the code must
  // be 2 and not the 1 of a missing file.
  const std::vector<std::vector<std::string>> usages = {
      {}, {"check"}, {"pack", "a.dat"}, {"CHECK", "a.dat"}, {"build", "a.toml"}, {"dump"}, {"dump", "a", "b"}};
  for (const auto& args : usages) {
    ToolRun run = RunLevelTool(args);
    EXPECT_EQ(run.exitCode, 2) << args.size();
    EXPECT_EQ(run.out, "");
    // With start position 0, rfind can match only at the very beginning, so 0 means the text
    // starts with this prefix and any other text gives npos.
    EXPECT_EQ(run.err.rfind("tarsk-level: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_NE(RunLevelTool({"pack", "a.dat"}).err.find("unknown command \"pack\""), std::string::npos);
}

// ---- Level sources ----

void WriteText(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A 32-row grid: a wall ring, with the rows given replacing rows 1, 2, ... in order.
std::string Grid(const std::vector<std::string>& rows = {}) {
  // TOML drops a line end directly after the opening quotes, so the top wall is the first row and
  // no empty row precedes it. The text takes 34 lines: the opening, 32 rows and the closing
  // quotes. Line numbers expected further down rest on that.
  std::string grid = "grid = \"\"\"\n" + std::string(32, '#') + "\n";
  for (int y = 1; y < 31; ++y) {
    // Row y takes rows[y - 1], and rows past the end of the list get the open default. The width
    // is not checked here, which lets a test hand in a row that is too short.
    grid += static_cast<size_t>(y - 1) < rows.size() ? rows[static_cast<size_t>(y - 1)]
                                                     : "#" + std::string(30, '.') + "#";
    grid += "\n";
  }
  return grid + std::string(32, '#') + "\n\"\"\"\n";
}

// The chain is full.dat, one.toml, one.dat, two.toml, two.dat. The two sources and the two rebuilt
// files must match whole; full.dat is compared with the last one only by size and block.
TEST_F(LevelTool, BuildThenDumpThenBuildGivesTheSameBytes) {
  // The sample level that uses every block, dumped to source first: its filler bytes are not source.
  ASSERT_TRUE(FullLevel().WriteTo("full.dat"));
  ToolRun dump = RunLevelTool({"dump", "full.dat", "-o", "one.toml"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  ToolRun build = RunLevelTool({"build", "one.toml", "-o", "one.dat"});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  // The file holds what standard output gets, line ends included.
  EXPECT_EQ(RunLevelTool({"dump", "full.dat"}).out, ReadAll("one.toml"));
  ASSERT_EQ(RunLevelTool({"dump", "one.dat", "-o", "two.toml"}).exitCode, 0);
  ASSERT_EQ(RunLevelTool({"build", "two.toml", "-o", "two.dat"}).exitCode, 0);
  EXPECT_EQ(ReadAll("one.toml"), ReadAll("two.toml"));
  EXPECT_EQ(ReadAll("one.dat"), ReadAll("two.dat"));
  EXPECT_EQ(RunLevelTool({"check", "two.dat"}).out,
            "two.dat: ok (version 5, 4 entities, 2 portals, 10 events, 2 texts, 2 lights)\n");
  // Every text and number survived: the blocks after the header match the original's but for the filler.
  const std::string original = ReadAll("full.dat");
  const std::string rebuilt = ReadAll("two.dat");
  ASSERT_EQ(original.size(), rebuilt.size());
  // The header takes 38 bytes and the 32 x 32 = 1024 cells follow at one byte each, offsets 38 to
  // 1061.
  EXPECT_EQ(original.substr(38, 1024), rebuilt.substr(38, 1024));                             // the grid
  EXPECT_EQ(original.substr(original.size() - 4096), rebuilt.substr(rebuilt.size() - 4096));  // the lightmap
}

// Portals need version 2, a script 4 and a light 5; a level with none of them stays at 1. A
// version asked for in the source wins over a smaller one that would do, as 3 does here.
TEST_F(LevelTool, BuildWritesTheSmallestVersionThatHoldsTheLevel) {
  struct Case {
    const char* name;
    std::string extra;
    int version;
  };
  const Case cases[] = {
      {"grid and entities", "[[entity]]\ncell = [3, 3]\nsprite = 13\n", 1},
      {"a portal", "[[portal]]\ncell = [3, 3]\nto = \"b.dat\"\narrive = [2, 2]\n", 2},
      {"a script", "[cutscene]\nautostart = true\nscript = \"\"\"\n0 wait 10\n10 end\n\"\"\"\n", 4},
      {"a light", "[[light]]\nat = [100, 100]\nradius = 64\nintensity = 200\n", 5},
      {"an asked-for version", "version = 3\n", 3},
  };
  for (const Case& c : cases) {
    // The P is at column 3 of row 3, the cell [3, 3] that the portal record names, and the row is
    // 4 + 27 + 1 = 32 characters long. The other cases have no portal record and take the plain
    // ring.
    std::string grid = Grid(
        {"#" + std::string(30, '.') + "#", "#" + std::string(30, '.') + "#", "###P" + std::string(27, '.') + "#"});
    if (c.version != 2) grid = Grid();
    std::string extra = c.extra;
    std::string top = "start = { cell = [2, 2] }\n";
    // A version is a top-level key and goes to the front. The other extras open a table and must
    // follow the grid, since in TOML a key after a table header belongs to that table. Clearing
    // extra keeps the key from being given twice, which TOML forbids.
    if (extra.rfind("version", 0) == 0) {
      top = extra + top;
      extra.clear();
    }
    WriteText("v.toml", top + grid + extra);
    ToolRun run = RunLevelTool({"build", "v.toml", "-o", "v.dat"});
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "v.dat: version " + std::to_string(c.version) + ", " +
                           std::to_string(ReadAll("v.dat").size()) + " bytes\n")
        << c.name;
  }
}

TEST_F(LevelTool, SourceFaultsAndLoaderRefusalsNameTheSourceLine) {
  const std::string start =
      "start = { cell = [2, 2] }\n";  // line 1; the grid's rows are lines 3..34, 35 closes it
  struct Case {
    const char* name;
    std::string source;
    // Only the beginning of what standard error must hold. Rows that stop at "bad.toml:2:" pin the
    // line and leave the wording open.
    std::string message;
  };
  const Case cases[] = {
      // TOML syntax in the tool's words, with line and column.
      {"TOML syntax", start + "grid = [\n", "bad.toml:2:10: TOML syntax error in an array: the file ends first"},
      // Input on which the TOML reader breaks its own preconditions (undefined behaviour in a release build
      // where they are assumptions) ends as a syntax error, with its line and column like every other.
      {"a table header cut short", "[+\n", "bad.toml:1:2: TOML syntax error: '+' cannot stand here"},
      {"an array closed by a brace", "a=[}\n", "bad.toml:1:4: TOML syntax error: '}' cannot stand here"},
      // What the reader saw is quoted with its line end as an escape: the message stays one line.
      {"a boolean cut short by its line end", start + "a = f\n",
       "bad.toml:2:6: TOML syntax error in a boolean: expected 'false', saw 'f\\n'\n"},
      {"a table header cut short further down", start + "  [+\n", "bad.toml:2:4: TOML syntax error: '+'"},
      // Letters from U+00A1 to U+0499 where whitespace may stand once reached a point the TOML reader
      // marks unreachable.
      {"a Cyrillic key", start + "\xD0\x90 = 1\n" + Grid(), "bad.toml:2:"},
      {"a Cyrillic letter after a value", start + "ceiling = 0x383838 \xD0\x96\n" + Grid(), "bad.toml:2:"},
      {"an empty one-line grid", start + "grid = \"\"\n", "bad.toml:2: grid: 0 rows, a level has 32"},
      {"scale nan", start + Grid() + "\n[[entity]]\ncell = [3, 3]\nsprite = 1\nscale = nan\n",
       "bad.toml:40: entity: \"scale\" is not a finite number"},
      {"scale inf", start + Grid() + "\n[[entity]]\ncell = [3, 3]\nsprite = 1\nscale = -inf\n",
       "bad.toml:40: entity: \"scale\" is not a finite number"},
      {"a NUL in a text", start + Grid() + "[cutscene]\ntexts = [\"ok\", \"a\\u0000b\"]\n",
       "bad.toml:37: text 1: holds a NUL character"},
      {"a NUL in a portal name",
       start + Grid() + "[[portal]]\ncell = [2, 3]\nto = \"a\\u0000.dat\"\narrive = [2, 2]\n",
       "bad.toml:38: portal: \"to\": holds a NUL character"},
      {"unknown key", start + "colour = 3\n" + Grid(), "bad.toml:2: level: unknown key \"colour\""},
      {"short row", start + Grid({"#....#"}), "bad.toml:4: grid row 1: 6 characters, a row has 32"},
      {"unknown cell", start + Grid({"#" + std::string(29, '.') + "?#"}),
       "bad.toml:4: grid row 1: '?' is not a cell character"},
      {"sprite 16", start + Grid() + "\n[[entity]]\ncell = [3, 3]\nsprite = 16\n",
       "bad.toml:39: entity 0: \"sprite\" is 16, not in 0..15"},
      {"unknown opcode", start + Grid() + "[cutscene]\nscript = \"\"\"\n0 wait 5\n5 jump 3\n\"\"\"\n",
       "bad.toml:39: script: \"jump\" is not one of end, wait, move-camera"},
      {"text without a 1251 byte", start + Grid() + "[cutscene]\ntexts = [\"\u263A\"]\n",
       "bad.toml:37: text 0: the character U+263A has no Windows-1251 byte"},
      // Refused by the loader in the built file, pointed back at the source.
      {"portal on a wall", start + Grid() + "[[portal]]\ncell = [0, 5]\nto = \"b.dat\"\narrive = [2, 2]\n",
       "bad.toml:36: portal 0: cell (0, 5) has code 1, not 0, 6 or 10"},
      {"script without end", start + Grid() + "[cutscene]\nscript = \"\"\"\n0 wait 5\n\"\"\"\n",
       "bad.toml:38: event 0: the last event is wait (opcode 1), not end (opcode 0)"},
      {"start in a wall", "start = { cell = [0, 0] }\n" + Grid(), "bad.toml:1: start cell (0, 0) has code 1"},
  };
  for (const Case& c : cases) {
    WriteText("bad.toml", c.source);
    // A file written by an earlier row would otherwise make the check below blame the wrong case.
    std::filesystem::remove("bad.dat");
    ToolRun run = RunLevelTool({"build", "bad.toml", "-o", "bad.dat"});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.name << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists("bad.dat")) << c.name << ": a refused level must not be written";
    EXPECT_FALSE(std::filesystem::exists("bad.dat.part")) << c.name;
  }
}

// What build cannot read or write is named as given, a directory in the game's own words.
TEST_F(LevelTool, BuildNamesTheFileItCannotReadOrWrite) {
  WriteText("good.toml", "start = { cell = [2, 2] }\n" + Grid());
  std::filesystem::create_directory("folder");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"build", "folder", "-o", "x.dat"}, "tarsk-level: folder: cannot read: is a directory\n"},
      {{"build", "good.toml", "-o", "folder"}, "tarsk-level: folder: cannot write: is a directory\n"},
      {{"build", "good.toml", "-o", "nowhere/x.dat"},
       "tarsk-level: nowhere/x.dat: cannot write: No such file or directory\n"},
      {{"dump", "folder"}, "folder: cannot open: is a directory\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunLevelTool(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args[1];
    // Compared whole, prefix included: build puts the tool's name before the file, while dump
    // starts with the file.
    EXPECT_EQ(run.err, c.message);
  }
  // The first name would be left by the row whose output is a directory, the second by the row
  // whose input is one.
  EXPECT_FALSE(std::filesystem::exists("folder.part"));
  EXPECT_FALSE(std::filesystem::exists("x.dat"));
}

// U+00AB has a Windows-1251 byte, so the text can be stored and the level is built; only the glyph
// is lacking. U+263A in the table above has no such byte, and that stops the build.
TEST_F(LevelTool, ACharacterWithoutAGlyphBuildsWithAWarningOnItsLine) {
  WriteText("quote.toml", "start = { cell = [2, 2] }\n" + Grid() +
                              "[cutscene]\ntexts = [\"\u00ABПривет\u00BB\", \"fine\"]\n"
                              "script = \"\"\"\n0 show-caption 0 60\n60 end\n\"\"\"\n");
  ToolRun run = RunLevelTool({"build", "quote.toml", "-o", "quote.dat"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "quote.toml:37: text 0: '\u00AB' has no glyph in the game's font and is drawn as '?'\n");
  EXPECT_TRUE(std::filesystem::exists("quote.dat"));
}

}  // namespace

// Every tool's answer to a bad invocation and to a folder given where a file belongs, run as programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/temp_workdir.h"

namespace {

// Runs the command-line tools with bad arguments, or with a folder in place of a file, and checks
// the exit code and both output streams. Each test walks a table of tool, arguments and expected
// answer, and passes over tools whose program does not exist. The fixture prepares a temporary
// working directory with an empty directory named folder in it, which the relative names in the
// tables refer to.
constexpr const char* kTools[] = {"tarsk-sim",     "tarsk-level",  "tarsk-texpack",
                                  "tarsk-preview", "tarsk-frames", "tarsk-edit"};

// Lets the tests run in a build that has only some of the tools: a missing program is skipped, not
// failed.
bool Built(const std::string& tool) { return std::filesystem::exists(ProgramPath(tool)); }

// Counts newline characters, so text without a final newline gives 0. Expecting 1 therefore also
// demands that the line is ended.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class ToolsUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here stops SetUp, so the folder is not created in whatever directory the
    // tests were started from.
    ASSERT_TRUE(dir_.ok());
    std::filesystem::create_directory("folder");
  }
  TempWorkDir dir_;
};

// A bad invocation: exit code 2, nothing on standard output, one line on standard error naming the tool and
// what is wrong.
TEST_F(ToolsUsage, EveryToolAnswersABadInvocationWithOneLineAndExitCode2) {
  // Here problem is only a fragment that must occur in the error line, unlike the full message
  // compared in the folder test.
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    const char* problem;
  };
  std::vector<Case> cases;
  // Each tool gets the same unknown option and has to repeat its name; the rows below add mistakes
  // particular to one tool.
  for (const char* tool : kTools) cases.push_back({tool, {"--bogus-option"}, "--bogus-option"});
  const Case more[] = {
      {"tarsk-sim", {}, "nothing to do"},
      {"tarsk-sim", {"--frames"}, "--frames needs a value"},
      {"tarsk-sim", {"--frame-every", "0"}, "--frame-every needs a positive whole number, not '0'"},
      {"tarsk-sim", {"--frame-at", "3"}, "--frame-at and --frame-every need --frames DIR"},
      {"tarsk-level", {}, "no command given"},
      {"tarsk-level", {"pack", "a.dat"}, "unknown command \"pack\""},
      {"tarsk-level", {"check"}, "no level files given"},
      {"tarsk-texpack", {}, "no command given"},
      {"tarsk-texpack", {"unpack", "-o", "out"}, "unpack needs FILE and -o DIR"},
      {"tarsk-preview", {"--x"}, "--x needs a value"},
      {"tarsk-preview", {"--frames", "0"}, "--frames needs a whole number from 1 to 1000, not '0'"},
      {"tarsk-frames", {"--frames"}, "--frames needs a value"},
      {"tarsk-frames", {"--mode", "7"}, "--mode is 0, 1 or 2"},
      {"tarsk-edit", {"a.toml", "b.toml"}, "unknown argument \"b.toml\""},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  for (const Case& c : cases) {
    if (!Built(c.tool)) continue;
    // Some rows have no arguments, so args[0] may be read only after the empty check.
    const std::string what = std::string(c.tool) + (c.args.empty() ? "" : " " + c.args[0]);
    ProgramRun run = RunProgram(c.tool, c.args);
    EXPECT_EQ(run.exitCode, 2) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(Lines(run.err), 1) << what << ": " << run.err;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the line begins with the tool's name.
    EXPECT_EQ(run.err.rfind(std::string(c.tool) + ": ", 0), 0u) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << what << ": " << run.err;
    EXPECT_NE(run.err.find(std::string(c.tool) + " --help"), std::string::npos) << what << ": " << run.err;
  }
}

// A folder given as a tool's input file (or as its output file): the tool fails, says so in one line naming
// the folder and "is a directory", and writes nothing.
TEST_F(ToolsUsage, EveryToolRefusesAFolderAsItsFile) {
  // The temporary stream closes at the end of the statement, leaving an empty script. The last row
  // needs it so that the folder is refused as the level and not as the script.
  std::ofstream("empty.txt") << "";
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // the one line of standard error (or, for check, standard output)
  };
  const Case cases[] = {
      {"tarsk-sim", {"--script", "folder"}, 2, "tarsk-sim: cannot read script 'folder': is a directory\n"},
      {"tarsk-sim", {"--replay", "folder"}, 2, "tarsk-sim: cannot read demo 'folder': is a directory\n"},
      {"tarsk-level", {"check", "folder"}, 1, "folder: cannot open: is a directory\n"},
      {"tarsk-level", {"build", "folder", "-o", "x.dat"}, 1, "tarsk-level: folder: cannot read: is a directory\n"},
      {"tarsk-level", {"dump", "folder"}, 1, "folder: cannot open: is a directory\n"},
      {"tarsk-texpack", {"unpack", "folder", "-o", "out"}, 1, "tarsk-texpack: folder: is a directory\n"},
      {"tarsk-preview",
       {"--level", "folder"},
       1,
       "tarsk-preview: cannot use the level 'folder': is a directory\n"},
      {"tarsk-preview",
       {"--textures", "folder"},
       1,
       "tarsk-preview: cannot use the texture pack 'folder': is a directory\n"},
      {"tarsk-frames", {"--png", "folder"}, 1, "tarsk-frames: folder: cannot write: is a directory\n"},
      {"tarsk-edit", {"--batch", "folder"}, 2, "folder: cannot read the script: is a directory\n"},
      {"tarsk-edit", {"--batch", "empty.txt", "folder"}, 2, "tarsk-edit: folder: is a directory\n"},
  };
  for (const Case& c : cases) {
    if (!Built(c.tool)) continue;
    // Reads two arguments without a check, so each row of this table must have at least two.
    const std::string what = std::string(c.tool) + " " + c.args[0] + " " + c.args[1];
    ProgramRun run = RunProgram(c.tool, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err;
    // Only the check command gives its finding on standard output; the other rows, dump included,
    // use standard error.
    const std::string& report = c.args[0] == "check" ? run.out : run.err;
    EXPECT_EQ(report, c.message) << what;
    // These are the outputs named by the build and unpack rows. The cases share one directory, so
    // a leftover would fail the later rows as well.
    EXPECT_FALSE(std::filesystem::exists("x.dat") || std::filesystem::exists("out")) << what;
  }
}

}  // namespace

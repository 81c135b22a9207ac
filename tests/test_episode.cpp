// The shipped episode under assets/: every level file is its source rebuilt, the engine accepts each, each
// starts as itself, and the route through the episode can be walked by script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TARSK_SOURCE_DIR) / "assets";

// The files of a folder with the given extension, sorted by name.
std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs tarsk-level with the arguments in the current directory.
ProgramRun RunLevelTool(const std::string& args) {
  return RunCommand(std::string(TARSK_BIN_DIR) + "/tarsk-level " + args);
}

// A working directory whose assets/ is the repository's, so tarsk-sim finds the episode as the game does.
class Episode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(fs::is_directory(kAssets / "src")) << kAssets;
    fs::create_directory_symlink(kAssets, "assets");
  }
  TempWorkDir dir_;
};

// The "level" of a state dump as the JSON text holds it (a backslash is written twice).
std::string LevelOf(const SimRun& run) { return JsonString(run.out, "", "level"); }

TEST_F(Episode, EveryLevelFileIsItsSourceRebuilt) {
  std::vector<fs::path> sources = FilesWithExtension(kAssets / "src", ".toml");
  ASSERT_GE(sources.size(), 3u);
  for (const fs::path& source : sources) {
    const std::string name = source.stem().string() + ".dat";
    SCOPED_TRACE(name);
    const ProgramRun build = RunLevelTool("build " + source.string() + " -o " + name);
    ASSERT_EQ(build.exitCode, 0) << build.err;
    std::string committed = ReadAll((kAssets / name).string());
    ASSERT_FALSE(committed.empty()) << "assets/" << name << " is missing";
    EXPECT_TRUE(ReadAll(name) == committed)
        << "assets/" << name << " differs from its source: run scripts/build-assets.sh";
  }
  // And no level file without a source.
  for (const fs::path& level : FilesWithExtension(kAssets, ".dat")) {
    EXPECT_TRUE(fs::exists(kAssets / "src" / (level.stem().string() + ".toml"))) << level << " has no source";
  }
}

TEST_F(Episode, TheEngineAcceptsEveryLevelFile) {
  std::vector<fs::path> levels = FilesWithExtension(kAssets, ".dat");
  ASSERT_GE(levels.size(), 3u);
  for (const fs::path& level : levels) {
    const std::string path = "assets/" + level.filename().string();
    const ProgramRun check = RunLevelTool("check " + path);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out.rfind(path + ": ok (", 0), 0u) << check.out;
  }
}

TEST_F(Episode, EachLevelStartsAsItself) {
  struct Case {
    const char* argument;     // the game's level argument ("" = the default level)
    const char* level;        // currentLevel.path as the dump writes it
    const char* firstPortal;  // a feature of that level: where its first portal leads
    int lightingMode;
    int cutsceneAfterOnePass;
    const char* startRow;  // the grid row of the start cell
  };
  const Case cases[] = {
      {"", "assets\\\\map.dat", "cellar.dat", 1, 0, "100000000050000000000000060000a1"},
      {"map.dat", "assets\\\\map.dat", "cellar.dat", 1, 0, "100000000050000000000000060000a1"},
      {"cellar.dat", "assets\\\\cellar.dat", "map.dat", 2, 0, "1a000000000000000000000000000021"},
      {"finale.dat", "assets\\\\finale.dat", "map.dat", 1, 1, "12a0000060000000000000000a111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    SimRun r = RunSim("1\n", std::string("--state -") + (c.argument[0] != '\0' ? " -- " : "") + c.argument);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LevelOf(r), c.level);
    EXPECT_EQ(JsonString(r.out, "portals", "fileName"), c.firstPortal);
    EXPECT_EQ(JsonInt(r.out, "lighting", "mode"), c.lightingMode);
    EXPECT_EQ(JsonInt(r.out, "cutscene", "active"), c.cutsceneAfterOnePass);
    EXPECT_NE(r.out.find(c.startRow), std::string::npos) << "the start row is not in the grid";
  }
}

// The main route from the checkpoint's start: along the corridor (3 units a pass), E at the door, on through
// the hall (taking the ammunition and the key) into the faded portal; in the cellar east along the corridor, a
// quarter turn right, south into the immediate portal; in the radio room the cutscene plays to its end and its
// level change fades back to the checkpoint.
const std::string kToCellar = "145 W\n1 E\n446 W\n40\n";
const std::string kToRadioRoom = "512 W\n32 RIGHT\n506 W\n10\n";
const std::string kThroughTheCutscene = "600\n";

TEST_F(Episode, TheMainRouteLeadsThroughEveryLevelAndBackToTheStart) {
  SimRun cellar = RunSim(kToCellar);
  ASSERT_EQ(cellar.exitCode, 0) << cellar.err;
  EXPECT_EQ(LevelOf(cellar), "assets\\\\cellar.dat");
  EXPECT_EQ(JsonInt(cellar.out, "player", "x"), 2 * 64 + 32);
  EXPECT_EQ(JsonInt(cellar.out, "player", "y"), 4 * 64 + 32);
  EXPECT_EQ(JsonInt(cellar.out, "player", "keys"), 1);   // the key in the hall, carried down
  EXPECT_EQ(JsonInt(cellar.out, "player", "ammo"), 70);  // 50 and the box on the way
  EXPECT_EQ(JsonInt(cellar.out, "transition", "state"), 0);

  SimRun radioRoom = RunSim(kToCellar + kToRadioRoom);
  ASSERT_EQ(radioRoom.exitCode, 0) << radioRoom.err;
  EXPECT_EQ(LevelOf(radioRoom), "assets\\\\finale.dat");
  EXPECT_EQ(JsonInt(radioRoom.out, "cutscene", "active"), 1);
  EXPECT_EQ(JsonInt(radioRoom.out, "player", "dead"), 0);

  SimRun back = RunSim(kToCellar + kToRadioRoom + kThroughTheCutscene);
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(LevelOf(back), "assets\\\\map.dat");
  EXPECT_EQ(JsonInt(back.out, "cutscene", "active"), 0);
  EXPECT_EQ(JsonInt(back.out, "transition", "state"), 0);
  EXPECT_EQ(JsonInt(back.out, "player", "x"), 2 * 64 + 32);
  EXPECT_EQ(JsonInt(back.out, "player", "y"), 15 * 64 + 32);
  EXPECT_EQ(JsonInt(back.out, "player", "keys"), 1);
  // The cutscene's cues in order, the room's hum looping.
  const char* cues[] = {"machine.wav\",\n      \"loop\": 0", "ambient.wav\",\n      \"loop\": 1",
                        "radio.wav\",\n      \"loop\": 0", "alarm.wav\",\n      \"loop\": 0"};
  size_t at = 0;
  for (const char* cue : cues) {
    at = back.out.find(cue, at);
    EXPECT_NE(at, std::string::npos) << cue;
  }
}

TEST_F(Episode, ThePortalsBackLeadWhereTheyCameFrom) {
  // From the cellar's arrival, 11 passes backwards put the player's centre in the portal cell (1, 4) behind
  // it: at once back in the checkpoint, beside the portal that led down, facing into the hall.
  SimRun up = RunSim(kToCellar + "11 S\n5\n");
  ASSERT_EQ(up.exitCode, 0) << up.err;
  EXPECT_EQ(LevelOf(up), "assets\\\\map.dat");
  EXPECT_EQ(JsonInt(up.out, "player", "x"), 29 * 64 + 32);
  EXPECT_EQ(JsonInt(up.out, "player", "y"), 15 * 64 + 32);
  EXPECT_EQ(JsonInt(up.out, "player", "angle"), 256);

  // In the radio room, Tab skips the cutscene; a half turn and a few steps west reach the faded portal to
  // the cellar, which arrives at the foot of the cellar's south corridor facing north.
  SimRun down = RunSim("1\n1 TAB\n64 LEFT\n30 W\n40\n", "--state - -- finale.dat");
  ASSERT_EQ(down.exitCode, 0) << down.err;
  EXPECT_EQ(LevelOf(down), "assets\\\\cellar.dat");
  EXPECT_EQ(JsonInt(down.out, "player", "x"), 26 * 64 + 32);
  EXPECT_EQ(JsonInt(down.out, "player", "y"), 27 * 64 + 32);
  EXPECT_EQ(JsonInt(down.out, "player", "angle"), 384);
  EXPECT_EQ(JsonInt(down.out, "transition", "state"), 0);
  EXPECT_EQ(JsonInt(down.out, "cutscene", "active"), 0);
}

}  // namespace

// Refused content said on the terminal: the first level and a portal's destination, one line each through
// the platform, with the file and the broken rule; the game goes on exactly as it does without the line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/effects_runner.h"
#include "game/level_start.h"
#include "game/transition.h"
#include "platform/headless/headless.h"
#include "tests/content_workdir.h"
#include "tests/engine_fixture.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"

namespace {

// Drives level loading through the game's own entry points and checks the exact lines that reach
// the platform. StartFirstLevel or the transition code works on the game state, then
// CarryOutEffects must be given game.requests before headless::Problems() is read. The collected
// lines live outside any engine, so they are cleared before and after each test, and inside a test
// wherever a case needs an empty list. Level files are written under assets/ before the load that
// names them.
class LoadReports : public ContentWorkDir {
 protected:
  void SetUp() override {
    ContentWorkDir::SetUp();
    headless::Reset();
  }
  void TearDown() override { headless::Reset(); }
};

// Copies at most one byte less than the array holds and never writes the last byte, so termination
// of a longer path relies on that byte already being zero. A shorter path is padded with zeros to
// that point, leaving no tail of an earlier argument.
void SetArgument(Engine& engine, const char* path) {
  std::strncpy(engine.levelPathArgument, path, sizeof engine.levelPathArgument - 1);
}

TEST_F(LoadReports, ARefusedFirstLevelIsNamedWithItsRuleAndTheBuiltInLevelPlays) {
  LevelBuilder good;
  ASSERT_TRUE(good.WriteTo("assets/good.dat"));
  std::vector<uint8_t> bytes = good.Build();
  // Patched after Build, so this byte is the only change made to the good level's bytes.
  bytes[4] = 9;  // version
  LevelBuilder badSprite;
  // 16 is the first sprite number refused, since the rule asks for a value below 16.
  badSprite.AddEntity(100, 100, 16);
  ASSERT_TRUE(badSprite.WriteTo("assets/sprite.dat"));
  ASSERT_TRUE(LevelBuilder().WriteTo("assets/map.dat"));
  {
    FILE* f = std::fopen("assets/version.dat", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // A bare name is looked up under assets, so "gone.dat" is reported as assets\gone.dat, while the
  // path starting with a slash is reported as given.
  struct Case {
    const char* argument;
    const char* line;  // "" when the level loads
  } cases[] = {
      {"good.dat", ""},
      {"", ""},  // the default assets\map.dat
      {"version.dat", "level assets\\version.dat: version 9 is not 1..5 (the built-in level is played)"},
      {"sprite.dat",
       "level assets\\sprite.dat: entity 0: sprite 16 is not below 16 (the built-in level is played)"},
      {"gone.dat", "level assets\\gone.dat: cannot open the file (the built-in level is played)"},
      {"/tmp/no/such/level.dat",
       "level /tmp/no/such/level.dat: cannot open the file (the built-in level is played)"},
      {"folder.dat", "level assets\\folder.dat: is a directory (the built-in level is played)"},
  };
  ASSERT_TRUE(std::filesystem::create_directory("assets/folder.dat"));
  for (const Case& c : cases) {
    headless::Reset();
    auto engine = MakeBuiltInLevelEngine();
    // Never started, so its grid remains the built-in one to compare against.
    auto reference = MakeBuiltInLevelEngine();
    SetArgument(*engine, c.argument);
    StartFirstLevel(engine->game, engine->levelPathArgument);
    CarryOutEffects(engine->game.requests);
    if (c.line[0] == '\0') {
      EXPECT_TRUE(headless::Problems().empty()) << c.argument;
      EXPECT_NE(engine->game.world.currentLevel.path[0], '\0') << c.argument;
      continue;
    }
    // Comparing the whole list also fails on a repeated or additional line.
    EXPECT_EQ(headless::Problems(), std::vector<std::string>{c.line}) << c.argument;
    // The line changes nothing: the built-in level, as without it.
    EXPECT_EQ(engine->game.world.currentLevel.path[0], '\0') << c.argument;
    // A refused load that had already written some cells would show up here.
    EXPECT_EQ(std::memcmp(&engine->game.world.grid, &reference->game.world.grid, sizeof engine->game.world.grid),
              0)
        << c.argument;
  }

  // The default file: absent, the built-in level is meant and nothing is said; there but refused, it is said.
  ASSERT_EQ(std::remove("assets/map.dat"), 0);
  headless::Reset();
  auto none = MakeBuiltInLevelEngine();
  StartFirstLevel(none->game, none->levelPathArgument);
  CarryOutEffects(none->game.requests);
  EXPECT_TRUE(headless::Problems().empty());
  EXPECT_EQ(none->game.world.currentLevel.path[0], '\0');
  // Same path as the silent case above; only the file's presence and content differ.
  ASSERT_TRUE(badSprite.WriteTo("assets/map.dat"));
  headless::Reset();
  auto broken = MakeBuiltInLevelEngine();
  StartFirstLevel(broken->game, broken->levelPathArgument);
  CarryOutEffects(broken->game.requests);
  EXPECT_EQ(headless::Problems(),
            std::vector<std::string>{
                "level assets\\map.dat: entity 0: sprite 16 is not below 16 (the built-in level is played)"});
}

TEST_F(LoadReports, ARefusedPortalDestinationIsNamedOnceAndTheLevelStays) {
  LevelBuilder a;
  a.AddPortal(3, 2, "missing.dat", 7, 3, 128, 0);
  a.AddPortal(4, 2, "broken.dat", 7, 3, 128, 1);
  ASSERT_TRUE(a.WriteTo("assets/a.dat"));
  LevelBuilder broken;
  // The file itself is a valid level; the refusal comes from the start cell requested below.
  ASSERT_TRUE(broken.WriteTo("assets/broken.dat"));
  auto engine = MakeBuiltInLevelEngine();
  SetArgument(*engine, "a.dat");
  StartFirstLevel(engine->game, engine->levelPathArgument);
  CarryOutEffects(engine->game.requests);
  ASSERT_TRUE(headless::Problems().empty());
  // Copied by value once a.dat is loaded, so later changes to the engine cannot reach it.
  const LevelGrid gridBefore = engine->game.world.grid;
  const PlayerState playerBefore = engine->game.world.player;

  RequestTransition(engine->game, "missing.dat", 7, 3, 128, 0);  // immediate
  CarryOutEffects(engine->game.requests);
  EXPECT_EQ(engine->game.transition.loadErrorTimer, kLoadErrorTicks);
  // The destination cell (31, 31) is the wall ring: refused only once the fade has run out.
  engine->game.transition = TransitionState{};
  RequestTransition(engine->game, "broken.dat", 31, 31, 0, 1);
  // Effects are carried out after every tick, so a request reported again on a later tick would
  // add a second line.
  for (int tick = 0; tick < 40; ++tick) {
    TransitionTick(engine->game);
    CarryOutEffects(engine->game.requests);
  }

  // No reset separates the two requests, so both lines must be here, in the order they were made.
  const std::vector<std::string> expected = {
      "level assets\\missing.dat: cannot open the file (the level stays as it is)",
      "level assets\\broken.dat: requested start cell (31, 31) has code 1, not 0, 6 or 10 (the level stays as it "
      "is)",
  };
  EXPECT_EQ(headless::Problems(), expected);
  EXPECT_EQ(std::memcmp(&engine->game.world.grid, &gridBefore, sizeof gridBefore), 0);
  EXPECT_EQ(engine->game.world.player.x, playerBefore.x);
  EXPECT_EQ(engine->game.world.player.y, playerBefore.y);
  EXPECT_STREQ(engine->game.world.currentLevel.path, "assets\\a.dat");
}

}  // namespace

// Doors, portals, level transitions, level start and restart, on the built-in level and on built files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/shell.h"
#include "game/doors_portals.h"
#include "game/level_file.h"
#include "game/level_install.h"
#include "game/level_start.h"
#include "game/transition.h"
#include "platform/headless/headless.h"
#include "render/fade.h"
#include "render/projection.h"
#include "tests/content_workdir.h"
#include "tests/engine_fixture.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "world/world.h"

namespace {

// Gives each test its own engine, already in the built-in level, and lets it call the game
// functions directly rather than through the main loop. Tests that need a second level write level
// B into the working directory first, then reach it through a portal, a requested transition or a
// handed file.
class LevelFlow : public ContentWorkDir {
 protected:
  // This override replaces the base SetUp, so it has to call it itself. The engine is built last,
  // after the platform reset and the base class's own setup.
  void SetUp() override {
    headless::Reset();
    ContentWorkDir::SetUp();
    engine = MakeBuiltInLevelEngine();
  }
  // Returns a reference into the live world, so writes through it change the game state the next
  // call sees. It stays valid across level loads because those refill the same Engine object.
  PlayerState& player() { return engine->game.world.player; }
  // Writes the pose directly, in world units of 64 per cell, with no collision or portal check. A
  // full turn is 512 angle units, so 64 is 45° and 128 faces +y.
  void Place(int32_t x, int32_t y, int32_t angle) {
    player().x = x;
    player().y = y;
    player().angle = angle;
  }
  // Level B: open floor, a portal back on (7, 3) to a.dat, start (4, 4).
  static LevelBuilder LevelB() {
    // The start (4, 4) differs from the (7, 3) that the tests request as destination, so the
    // player's position afterwards shows which of the two poses a load used.
    LevelBuilder b;
    b.startX = 4;
    b.startY = 4;
    b.startAngle = 0;
    // A marker: finding 2 in this cell later shows that the grid really came from this level's
    // file.
    b.Cell(9, 9) = 2;
    // No test writes a.dat, so using this portal always ends in a failed load.
    b.AddPortal(7, 3, "a.dat", 2, 2, 0, 0);
    return b;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(LevelFlow, UseOpensAndClosesTheDoorAheadButNeverOnThePlayer) {
  // Door (10, 8): its face is at y = 512. 40 units away, facing +y.
  Place(672, 472, 128);
  UseAction(engine->game);
  EXPECT_EQ(GetCell(engine->game.world.grid, 10, 8), kCellOpenDoor);
  EXPECT_EQ(engine->game.message.ticksLeft, 50);
  EXPECT_EQ(engine->game.message.colour, 0x00FF00u);
  EXPECT_STREQ(engine->game.message.text, "\xC4\xC2\xC5\xD0\xDC \xCE\xD2\xCA\xD0\xDB\xD2\xC0");  // ДВЕРЬ ОТКРЫТА
  UseAction(engine->game);
  EXPECT_EQ(GetCell(engine->game.world.grid, 10, 8), kCellClosedDoor);
  EXPECT_EQ(engine->game.message.colour, 0xFFFF00u);
  EXPECT_STREQ(engine->game.message.text, "\xC4\xC2\xC5\xD0\xDC \xC7\xC0\xCA\xD0\xDB\xD2\xC0");  // ДВЕРЬ ЗАКРЫТА

  // Standing in the doorway: the box covers the open door's cell, so nothing happens.
  UseAction(engine->game);
  Place(672, 500, 128);  // 500 + 16 reaches row 8
  // Blanked so that a zero ticksLeft below shows the refused close posted no message either.
  engine->game.message = MessageLine{};
  UseAction(engine->game);
  EXPECT_EQ(GetCell(engine->game.world.grid, 10, 8), kCellOpenDoor);
  EXPECT_EQ(engine->game.message.ticksLeft, 0);

  // 70 units from the face: the point 60 ahead is still in row 7.
  SetCell(engine->game.world.grid, 10, 8, kCellClosedDoor);
  // 442 + 60 = 502, still short of the door's face at 512.
  Place(672, 442, 128);
  UseAction(engine->game);
  EXPECT_EQ(GetCell(engine->game.world.grid, 10, 8), kCellClosedDoor);
  EXPECT_EQ(GetUsePrompt(engine->game), kPromptNone);
  // 460 + 60 = 520 falls in row 8, so the prompt appears. It follows the same reach as the use
  // action.
  Place(672, 460, 128);
  EXPECT_EQ(GetUsePrompt(engine->game), kPromptDoor);
}

TEST_F(LevelFlow, UseTargetRoundsNegativeOffsetsDown) {
  Place(640, 640, 64);  // 45°: +42 on each axis
  CellPos t = UseTarget(engine->game);
  EXPECT_EQ(t.x, (640 + 42) >> 6);
  // 60 units at 45° give about 42.4 per axis, and rounding down makes that -43 on the negative
  // side. Truncating towards zero would give 618 - 42 = 576, the first unit of cell 9, so this
  // position tells the two roundings apart.
  Place(618, 618, 64 + 128 + 128);  // 225°: -43 on each axis, 618 - 43 = 575 lies in cell 8
  t = UseTarget(engine->game);
  EXPECT_EQ(t.x, 8);
  EXPECT_EQ(t.y, 8);
  Place(618 - 1, 618, 256);  // 180°: exactly -60
  EXPECT_EQ(UseTarget(engine->game).x, (617 - 60) >> 6);
}

TEST_F(LevelFlow, ImmediatePortalLoadsInTheSameTickAndFreezesIt) {
  ASSERT_TRUE(LevelB().WriteTo("assets/b.dat"));
  // Replaces the built-in level's portal list with a single record; the reset record keeps its
  // defaults in every field not set below.
  engine->game.world.portals.portalCount = 1;
  PortalRecord& p = engine->game.world.portals.records[0];
  p = PortalRecord{};
  p.cellX = 11;
  p.cellY = 2;
  std::strcpy(p.fileName, "b.dat");
  p.destX = 7;
  p.destY = 3;
  p.destAngle = 300;
  player().health = 37;
  player().ammo = 12;
  // x = 714 and y = 160 lie in cell (11, 2), the portal's own cell, away from its centre. Arrival
  // is at the centre of the destination cell, so the offset of 10 must not carry over.
  Place(11 * 64 + 10, 160, 0);
  // Cleared first, so the 1 expected below can only come from the load.
  engine->game.tick.frozenThisTick = 0;
  CheckWalkInPortal(engine->game);
  EXPECT_EQ(engine->game.tick.frozenThisTick, 1);
  EXPECT_EQ(engine->game.transition.state, kTransitionIdle);
  // The stored path is the portal's bare file name joined to the assets folder with a backslash,
  // although the test wrote the file with a forward slash.
  EXPECT_STREQ(engine->game.world.currentLevel.path, "assets\\b.dat");
  EXPECT_EQ(player().x, 7 * 64 + 32);
  EXPECT_EQ(player().y, 3 * 64 + 32);
  EXPECT_EQ(player().angle, 300);
  EXPECT_EQ(player().health, 37);  // stats carry over
  EXPECT_EQ(player().ammo, 12);
  EXPECT_EQ(GetCell(engine->game.world.grid, 9, 9), 2);
  // Cells are numbered y * 32 + x, here 103. The load records the arrival cell as already
  // triggered, which keeps a portal there from sending the player straight back.
  EXPECT_EQ(engine->game.portalTrigger.lastTriggerCell, 3 * 32 + 7);

  // Arrived on B's portal back to a.dat: it does not fire until the player leaves the cell and returns.
  CheckWalkInPortal(engine->game);
  EXPECT_STREQ(engine->game.world.currentLevel.path, "assets\\b.dat");
  // Stepping one cell to the right records cell 104, and this is what rearms the portal at cell
  // 103.
  player().x += 64;
  CheckWalkInPortal(engine->game);
  EXPECT_EQ(engine->game.portalTrigger.lastTriggerCell, 3 * 32 + 8);
  player().x -= 64;
  CheckWalkInPortal(engine->game);
  EXPECT_EQ(engine->game.transition.loadErrorTimer, kLoadErrorTicks);  // a.dat does not exist
  EXPECT_EQ(player().x, 7 * 64 + 32);
}

TEST_F(LevelFlow, FadedTransitionTakesThirtyOneTicksAndLoadsAtBlack) {
  ASSERT_TRUE(LevelB().WriteTo("assets/b.dat"));
  RequestTransition(engine->game, "b.dat", 7, 3, 128, 1);
  EXPECT_EQ(engine->game.transition.state, kTransitionFadingOut);
  EXPECT_EQ(engine->game.transition.fadeLevel, 1);
  // An immediate request is dropped too, so it cannot overwrite the destination of the fade in
  // progress.
  RequestTransition(engine->game, "other.dat", 1, 1, 0, 0);  // ignored while one runs
  EXPECT_STREQ(engine->game.transition.destFile, "b.dat");
  int ticks = 0;
  // The cap of 100 turns a transition that never ends into a failed count instead of a hung test.
  while (engine->game.transition.state != kTransitionIdle && ticks < 100) {
    TransitionTick(engine->game);
    ++ticks;
    // The request set the level to 1, so 14 ticks bring it to 15, one step short of black; the old
    // level must still be in place.
    if (ticks == 14) {
      EXPECT_STREQ(engine->game.world.currentLevel.path, "");
    }
    // The 15th tick reaches 16, full black, and the load happens in that same tick so the switch
    // is not visible. Another 16 ticks bring the level back to 0, which makes 15 + 16 = 31.
    if (ticks == 15) {
      EXPECT_EQ(engine->game.transition.fadeLevel, 16);
      EXPECT_EQ(engine->game.transition.state, kTransitionFadingIn);
      EXPECT_STREQ(engine->game.world.currentLevel.path, "assets\\b.dat");
    }
  }
  EXPECT_EQ(ticks, 31);
  EXPECT_EQ(engine->game.transition.fadeLevel, 0);
  EXPECT_EQ(player().angle, 128);
}

TEST_F(LevelFlow, FailedDestinationArmsTheErrorAndStillFades) {
  Place(300, 200, 17);
  RequestTransition(engine->game, "missing.dat", 3, 3, 0, 1);
  int ticks = 0;
  while (engine->game.transition.state != kTransitionIdle && ticks < 100) {
    TransitionTick(engine->game);
    ++ticks;
  }
  // A failed load takes as long as a successful one: the fade back in still runs, over the old
  // level and with the player's pose unchanged. The error timer still holds its full value when
  // the fade is over.
  EXPECT_EQ(ticks, 31);
  EXPECT_EQ(engine->game.transition.loadErrorTimer, kLoadErrorTicks);
  EXPECT_EQ(player().x, 300);
  EXPECT_EQ(player().angle, 17);
}

TEST_F(LevelFlow, LongDestinationNamesAreCutToThirtyOneCharacters) {
  const char* name = "abcdefghijklmnopqrstuvwxyz0123456789.dat";  // 40 characters
  RequestTransition(engine->game, name, 3, 3, 0, 1);
  // The 26 letters and the digits 0 to 4 survive; the cut takes the extension with it, and the
  // result is still terminated.
  EXPECT_EQ(std::strlen(engine->game.transition.destFile), 31u);
  EXPECT_EQ(std::strncmp(engine->game.transition.destFile, name, 31), 0);
}

TEST_F(LevelFlow, FadeScalesEachChannelBySixteenths) {
  struct Case {
    int32_t level;
    uint32_t in, out;
  };
  // Each channel becomes channel * (16 - level) / 16, rounded down: at level 8, 0xFF gives 127
  // (0x7F) and 0x80 gives 64 (0x40). Levels above 16 stay black instead of going negative, and the
  // last case shows that the unused top byte does not leak into the colour channels.
  const Case cases[] = {{0, 0xFFFFFF, 0xFFFFFF},  {1, 0xFFFFFF, 0xEFEFEF}, {8, 0xFF80FF, 0x7F407F},
                        {15, 0xFFFFFF, 0x0F0F0F}, {16, 0x123456, 0},       {20, 0xFFFFFF, 0},
                        {1, 0xAB000000, 0}};
  for (const Case& c : cases) {
    Framebuffer frame;
    // Checking the first and last pixel catches a fade loop that starts late or stops early.
    frame.pixels[0] = c.in;
    frame.pixels[kScreenPixels - 1] = c.in;
    TransitionState t;
    t.fadeLevel = c.level;
    DrawTransitionFade(t, frame);
    EXPECT_EQ(frame.pixels[0], c.out) << c.level;
    EXPECT_EQ(frame.pixels[kScreenPixels - 1], c.out) << c.level;
  }
}

TEST_F(LevelFlow, RestartReloadsTheLevelAsEnteredWithFreshStats) {
  ASSERT_TRUE(LevelB().WriteTo("assets/b.dat"));
  // The restart must return to this requested pose, (7, 3) at angle 300, and not to the start
  // stored in the file, (4, 4) at angle 0.
  RequestTransition(engine->game, "b.dat", 7, 3, 300, 0);
  ASSERT_STREQ(engine->game.world.currentLevel.path, "assets\\b.dat");
  // Everything from here to the restart is set to a value a fresh start would not have, so each
  // check below proves a reset. The weapon is the exception: it must keep its 2.
  player().currentWeapon = 2;
  player().health = 0;
  player().dead = 1;
  player().score = 99;
  player().keys = 3;
  player().muzzleFlashTimer = 4;
  SetCell(engine->game.world.grid, 9, 9, 0);
  Place(900, 900, 5);
  engine->game.options.paused = 1;
  engine->game.message.ticksLeft = 20;
  // A transition is faked as half finished, because a restart has to cancel it; otherwise the fade
  // would go on over the restarted level.
  engine->game.transition.state = kTransitionFadingOut;
  engine->game.transition.fadeLevel = 9;
  engine->game.transition.loadErrorTimer = 5;

  EXPECT_EQ(RestartLevel(engine->game), 1);
  EXPECT_EQ(player().x, 7 * 64 + 32);
  EXPECT_EQ(player().y, 3 * 64 + 32);
  EXPECT_EQ(player().angle, 300);
  EXPECT_EQ(player().health, 100);
  EXPECT_EQ(player().ammo, 50);
  EXPECT_EQ(player().score, 0);
  EXPECT_EQ(player().keys, 0);
  EXPECT_EQ(player().dead, 0);
  EXPECT_EQ(player().muzzleFlashTimer, 0);
  EXPECT_EQ(player().currentWeapon, 2);
  EXPECT_EQ(GetCell(engine->game.world.grid, 9, 9), 2);
  EXPECT_EQ(engine->game.options.paused, 0);
  EXPECT_EQ(engine->game.message.ticksLeft, 0);
  EXPECT_EQ(engine->game.transition.state, kTransitionIdle);
  EXPECT_EQ(engine->game.transition.fadeLevel, 0);
  EXPECT_EQ(engine->game.transition.loadErrorTimer, 0);
  EXPECT_EQ(engine->game.tick.frozenThisTick, 1);
  // The restart does not reset the clock itself but leaves a request for it in the effect queue.
  EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
}

TEST_F(LevelFlow, RestartOfAVanishedFileChangesNothing) {
  ASSERT_TRUE(LevelB().WriteTo("assets/b.dat"));
  RequestTransition(engine->game, "b.dat", 7, 3, 300, 0);
  player().dead = 1;
  engine->game.options.paused = 1;
  ASSERT_EQ(std::remove("assets/b.dat"), 0);
  // The copy is taken after the file is gone and the state is set up, so the restart is the only
  // thing between the two. Comparing the whole Engine byte for byte also covers the staging area
  // and the request queue, so a refused restart may not leave traces there either.
  auto before = std::make_unique<Engine>(*engine);
  EXPECT_EQ(RestartLevel(engine->game), 0);
  EXPECT_EQ(std::memcmp(before.get(), engine.get(), sizeof(Engine)), 0);
}

TEST_F(LevelFlow, RestartOfTheBuiltInLevelRebuildsIt) {
  // An opened door stands in for changes made during play; finding it closed afterwards shows the
  // grid was rebuilt and not just the player moved.
  SetCell(engine->game.world.grid, 10, 8, kCellOpenDoor);
  Place(1000, 1000, 9);
  EXPECT_EQ(RestartLevel(engine->game), 1);
  EXPECT_EQ(GetCell(engine->game.world.grid, 10, 8), kCellClosedDoor);
  EXPECT_EQ(player().x, kBuiltInStartX);
  EXPECT_EQ(player().angle, kBuiltInStartAngle);
}

TEST_F(LevelFlow, FirstLevelFallsBackToTheBuiltInLevel) {
  LevelBuilder map;
  map.startX = 5;
  map.startY = 6;
  ASSERT_TRUE(map.WriteTo("assets/map.dat"));

  StartFirstLevel(engine->game, engine->levelPathArgument);  // no argument: the default file
  EXPECT_STREQ(engine->game.world.currentLevel.path, "assets\\map.dat");
  EXPECT_EQ(player().x, 5 * 64 + 32);

  // A new engine for each case, so nothing from the earlier start can pass for a result of this
  // one. map.dat still exists here, which is what shows that a failed argument skips it.
  auto fresh = std::make_unique<Engine>();
  std::strcpy(fresh->levelPathArgument, "nothing-here.dat");
  StartFirstLevel(fresh->game,
                  fresh->levelPathArgument);  // an argument that fails: the built-in level, not map.dat
  EXPECT_STREQ(fresh->game.world.currentLevel.path, "");
  EXPECT_EQ(fresh->game.world.player.x, kBuiltInStartX);
  EXPECT_EQ(GetCell(fresh->game.world.grid, 10, 8), kCellClosedDoor);

  // With the default file gone and no argument given, the built-in level is the remaining choice,
  // and the player still gets full starting stats.
  ASSERT_EQ(std::remove("assets/map.dat"), 0);
  auto none = std::make_unique<Engine>();
  StartFirstLevel(none->game, none->levelPathArgument);
  EXPECT_STREQ(none->game.world.currentLevel.path, "");
  EXPECT_EQ(none->game.world.player.health, 100);
  EXPECT_EQ(none->game.world.player.ammo, 50);
}

// A level file handed to the running game (dropped on the page) is put into play by the next main-loop pass,
// from its own start pose with what a restart resets; a file the loader refuses is reported and changes nothing.
TEST_F(LevelFlow, AHandedLevelFileStartsAtTheNextPassAndARefusedOneChangesNothing) {
  const char* error = nullptr;
  ASSERT_TRUE(LaunchEngine(*engine, &error));
  ASSERT_TRUE(std::filesystem::create_directory("dropped"));
  ASSERT_TRUE(LevelB().WriteTo("dropped/b.dat"));
  // A dead player and a paused game must not keep the handed level from starting, and both states
  // must be cleared by it.
  player().health = 0;
  player().dead = 1;
  engine->game.options.paused = 1;

  // The page hands an absolute path in its file store, which the loader takes as given.
  const std::string dropped = std::filesystem::current_path().string() + "/dropped/";
  headless::HandLevelFile((dropped + "b.dat").c_str());
  ASSERT_TRUE(MainLoopPass(*engine));
  // Only the end of the path is looked for, because the absolute part depends on the working
  // directory.
  EXPECT_NE(std::strstr(engine->game.world.currentLevel.path, "b.dat"), nullptr);
  // 4 * 64 + 32 = 288, the centre of the level's own start cell.
  EXPECT_EQ(player().x, 4 * 64 + 32);
  EXPECT_EQ(player().y, 4 * 64 + 32);
  EXPECT_EQ(player().health, 100);
  EXPECT_EQ(player().dead, 0);
  EXPECT_EQ(engine->game.options.paused, 0);
  EXPECT_EQ(std::strcmp(engine->game.world.portals.records[0].fileName, "a.dat"), 0);

  // Handed once: the next pass does not start it again.
  Place(1000, 1000, 9);
  ASSERT_TRUE(MainLoopPass(*engine));
  EXPECT_EQ(player().x, 1000);

  std::FILE* junk = std::fopen("dropped/junk.dat", "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a level", junk);
  std::fclose(junk);
  // Counted beforehand, so the check asks for exactly one new report whatever was reported
  // earlier.
  const size_t problemsBefore = headless::Problems().size();
  headless::HandLevelFile((dropped + "junk.dat").c_str());
  ASSERT_TRUE(MainLoopPass(*engine));
  ASSERT_EQ(headless::Problems().size(), problemsBefore + 1);
  EXPECT_NE(headless::Problems().back().find("junk.dat"), std::string::npos);
  EXPECT_NE(std::strstr(engine->game.world.currentLevel.path, "b.dat"), nullptr);
  EXPECT_EQ(player().x, 1000);
}

// Every install derives the entity states from its entity table, but the editor preview's, which leaves them
// as they were; every install asks for the cutscene's sound stop.
TEST_F(LevelFlow, TheInstallDerivesEntityStatesForEverySourceButThePreview) {
  LevelStaging& staging = engine->game.levelStaging;
  const struct {
    const InstallVariant* variant;
    bool derived;
  } cases[] = {{&kInstallFromFile, true}, {&kInstallBuiltIn, true}, {&kInstallFromPreview, false}};
  for (const auto& c : cases) {
    // Staged afresh for each variant, so every case commits the same level with the same single
    // entity.
    StageBuiltInLevel(staging);
    staging.entityCount = 1;
    staging.entities[0].x = 300;
    staging.entities[0].y = 300;
    staging.entities[0].sprite = 13;  // an enemy
    // Planted values that deriving an enemy would not produce: it would give kKindEnemy and health
    // 100. Either outcome can therefore be told from the other.
    engine->game.world.entityStates.kind[0] = kKindHealth;
    engine->game.world.entityStates.health[0] = 7;
    // Emptied so that the count below covers this commit alone and not the previous case's
    // effects.
    ClearEffects(engine->game.requests);
    CommitLevel(engine->game, staging, *c.variant);
    EXPECT_EQ(engine->game.world.entityStates.kind[0], c.derived ? kKindEnemy : kKindHealth);
    EXPECT_EQ(engine->game.world.entityStates.health[0], c.derived ? 100 : 7);
    // The cutscene's sound stop, then the autosave of a level's start (none for the preview).
    ASSERT_EQ(engine->game.requests.count, c.derived ? 2 : 1);
    EXPECT_EQ(engine->game.requests.effects[0].kind, EffectKind::kSoundStop);
    if (c.derived) {
      EXPECT_EQ(engine->game.requests.effects[1].kind, EffectKind::kAutosave);
    }
  }
}

}  // namespace

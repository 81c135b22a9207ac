// World model: cell queries, entity-state derivation, the built-in level.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/engine.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "world/effects.h"
#include "world/world.h"

namespace {

// Calls the world-model functions on small hand-made inputs and compares the results with numbers
// written out in full. Cell queries work on a bare grid, InitEntityStates turns entity records
// into per-slot state arrays, and BuildBuiltInLevel replaces the level inside a whole game. The
// last two get targets that already hold wrong values, so whatever the call fails to set shows as
// leftover data. Each test builds its own objects and shares nothing with the others.
TEST(CellQueries, OutsideTheGridReadsAsWallAndIgnoresWrites) {
  LevelGrid grid;
  // Both coordinates need their own range check: with plain y * 32 + x, {32, 0} would land on cell
  // (0, 1) and {-1, 5} on cell (31, 4). INT32_MAX as y would overflow the multiplication, so the
  // check has to come first.
  const int32_t outside[][2] = {{-1, 5}, {32, 0}, {0, 32}, {-1, -1}, {INT32_MIN, 0}, {0, INT32_MAX}};
  for (const auto& p : outside) {
    EXPECT_EQ(GetCell(grid, p[0], p[1]), 1) << p[0] << "," << p[1];
    SetCell(grid, p[0], p[1], 7);
  }
  for (uint8_t cell : grid.cells) ASSERT_EQ(cell, 0);
  SetCell(grid, 31, 31, 9);
  EXPECT_EQ(GetCell(grid, 31, 31), 9);
  EXPECT_EQ(grid.cells[31 * 32 + 31], 9);
  // Unequal x and y tell the storage order: (3, 1) is index 35, swapped axes would give 97.
  SetCell(grid, 3, 1, 4);
  EXPECT_EQ(grid.cells[1 * 32 + 3], 4);
}

TEST(CellQueries, SolidAndLightPassableCodes) {
  for (uint32_t code = 0; code < 16; ++code) {
    EXPECT_EQ(IsSolidCode(code), (code == 0 || code == 6) ? 0 : 1) << code;
  }
  LevelGrid grid;
  for (uint8_t code = 0; code < 16; ++code) SetCell(grid, code, 0, code);
  for (int32_t code = 0; code < 16; ++code) {
    // Code 10 is the one that differs: solid in the loop above, yet light passes it.
    EXPECT_EQ(IsLightPassable(grid, code, 0), (code == 0 || code == 6 || code == 10) ? 1 : 0) << code;
  }
  EXPECT_EQ(IsLightPassable(grid, -1, 0), 0);
  EXPECT_EQ(IsLightPassable(grid, 0, 32), 0);
}

TEST(InitEntityStates, DecodesBehaviourWordsAndSpriteDefaults) {
  struct Case {
    uint32_t sprite, behaviour;
    int32_t kind, health, speed, range;
  };
  // The behaviour word is read by bytes, lowest first: kind, health, speed, and range in steps of
  // 64. 0x03050A01 gives 1, 10, 5 and 3 * 64 = 192. A zero byte for health, speed or range means
  // 100, 2 or 384; if the whole word is zero, the sprite decides the kind.
  const Case cases[] = {
      {13, 0x03050A01, 1, 10, 5, 192},   // packed enemy
      {13, 0x00000002, 2, 100, 2, 384},  // the word overrides the sprite's default
      {12, 0, 0, 100, 2, 384},           // inert
      {11, 0, 6, 100, 2, 384},           // barrel
      {13, 0, 1, 100, 2, 384},           // enemy
      {14, 0, 2, 100, 2, 384},           // health pack
      {15, 0, 3, 100, 2, 384},           // ammunition
      {4, 0, 0, 100, 2, 384},            // keys exist only through a behaviour word
      {1, 0x00000100, 0, 1, 2, 384},     // kind 0 with health 1
      {1, 0xFF000005, 5, 100, 2, 255 * 64},
  };
  auto engine = std::make_unique<Engine>();
  World& world = engine->game.world;
  int32_t n = 0;
  for (const Case& c : cases) {
    world.entities.records[n].sprite = c.sprite;
    world.entities.records[n].behaviour = c.behaviour;
    ++n;
  }
  world.entities.entityCount = n;
  // A slot beyond the count keeps the defaults whatever it holds.
  world.entities.records[n].behaviour = 0x01010101;
  // Nonzero marks in the whole arrays show that the call clears state and timer itself, in used
  // and unused slots alike.
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    world.entityStates.state[i] = 9;
    world.entityStates.timer[i] = 9;
  }
  InitEntityStates(world);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(world.entityStates.kind[i], cases[i].kind);
    EXPECT_EQ(world.entityStates.health[i], cases[i].health);
    EXPECT_EQ(world.entityStates.speed[i], cases[i].speed);
    EXPECT_EQ(world.entityStates.range[i], cases[i].range);
  }
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    EXPECT_EQ(world.entityStates.state[i], 0);
    EXPECT_EQ(world.entityStates.timer[i], 0);
  }
  // Decoded, the word 0x01010101 would have given kind 1 and health 1 here.
  EXPECT_EQ(world.entityStates.kind[n], 0);
  EXPECT_EQ(world.entityStates.health[n], 100);
}

TEST(BuiltInLevel, GridMatchesThePlan) {
  const char* rows[32] = {};
  const char* wall = "11111111111111111111111111111111";
  const char* open = "1...................2..........1";
  for (int y = 0; y < 32; ++y) rows[y] = open;
  rows[0] = rows[31] = wall;
  rows[4] = "1...7..7............2..........1";
  rows[8] = "133333333353333333332..........1";
  rows[12] = "1....4.........4....2..........1";
  rows[14] = "1..............................1";
  rows[18] = "1.......7...7.......2..........1";
  rows[24] = "1....33533..........2..........1";
  for (int y = 25; y <= 30; ++y) rows[y] = "1..............................1";

  auto engine = std::make_unique<Engine>();
  // 9 appears nowhere in the plan, so a cell the builder skips fails the comparison.
  std::memset(engine->game.world.grid.cells, 9, sizeof engine->game.world.grid.cells);
  engine->game.world.entities.entityCount = 5;
  engine->game.world.portals.portalCount = 3;
  engine->game.world.player.health = 42;
  engine->game.world.player.x = 900;
  engine->game.world.player.angle = 300;
  engine->game.movement.moveRemainderX = 77;
  engine->game.portalTrigger.lastTriggerCell = 12;
  engine->game.lighting.settings.mode = 2;
  engine->game.script.eventCount = 4;
  engine->game.cutscene.startRequested = 1;
  engine->game.world.ceilingColour = 1;
  std::strcpy(engine->game.world.currentLevel.path, "assets/map.dat");

  BuildBuiltInLevel(engine->game);

  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      char c = rows[y][x];
      int expected = c == '.' ? 0 : c - '0';
      ASSERT_EQ(GetCell(engine->game.world.grid, x, y), expected) << "cell " << x << "," << y;
    }
  }
  EXPECT_EQ(GetCell(engine->game.world.grid, 10, 8), kCellClosedDoor);
  // Row 14 has no 2 in column 20, unlike rows 13 and 15, which leaves a gap in the long wall.
  EXPECT_EQ(GetCell(engine->game.world.grid, 20, 14), kCellEmpty);
  const World& w = engine->game.world;
  // The start pose in numbers, so that a changed constant shows here.
  EXPECT_EQ(w.player.x, 160);
  // 160 is 2 * 64 + 32, the middle of start cell 2 with 64 units to a cell.
  EXPECT_EQ(w.player.y, 160);
  EXPECT_EQ(w.player.angle, 0);
  EXPECT_EQ(w.player.health, 42);  // stats are left alone
  EXPECT_EQ(w.currentLevel.path[0], '\0');
  EXPECT_EQ(w.currentLevel.startCellX, 2);
  EXPECT_EQ(w.currentLevel.startCellY, 2);
  EXPECT_EQ(w.currentLevel.startAngle, 0);
  EXPECT_EQ(w.entities.entityCount, 0);
  EXPECT_EQ(w.portals.portalCount, 0);
  EXPECT_EQ(engine->game.movement.moveRemainderX, 0);
  // Not zero like the counters around it: merely zeroing the trigger state would fail here.
  EXPECT_EQ(engine->game.portalTrigger.lastTriggerCell, -1);
  EXPECT_EQ(engine->game.lighting.settings.mode, 0);
  EXPECT_EQ(engine->game.lighting.lightmap[517], 0x282828u);
  EXPECT_EQ(engine->game.script.eventCount, 0);
  EXPECT_EQ(engine->game.cutscene.startRequested, 0);
  EXPECT_EQ(w.ceilingColour, 0x383838u);
  EXPECT_EQ(w.floorColour, 0x222222u);
}

TEST(EffectTable, LongTextsAreCutAndAFullTableDropsWhatComesAfter) {
  auto table = std::make_unique<EffectTable>();
  const std::string longLine(kEffectTextBytes + 50, 'x');
  PushEffect(*table, EffectKind::kProblemReport, longLine.c_str());
  EXPECT_EQ(std::strlen(table->effects[0].text), static_cast<size_t>(kEffectTextBytes - 1));
  while (table->count < kMaxEffects) PushEffect(*table, EffectKind::kSoundStop);
  PushEffect(*table, EffectKind::kQuit);
  EXPECT_EQ(table->count, kMaxEffects);
  EXPECT_FALSE(HasEffect(*table, EffectKind::kQuit));
  // The first effect pushed is still there: a full table does not overwrite old entries to make
  // room.
  EXPECT_TRUE(HasEffect(*table, EffectKind::kProblemReport));
}

}  // namespace

// Player movement and collision: turning, walking with 16.16 remainders, stepping with sliding, CanStandAt.
#include <gtest/gtest.h>

#include <memory>

#include "app/engine.h"
#include "game/game_tick.h"
#include "game/movement.h"
#include "game/player.h"
#include "render/projection.h"
#include "tests/engine_fixture.h"
#include "world/world.h"

namespace {

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = MakeBuiltInLevelEngine(); }
  PlayerState& Player() { return engine->game.world.player; }
  MovementState& Movement() { return engine->game.movement; }
  void Place(int32_t x, int32_t y, int32_t angle) {
    Player().x = x;
    Player().y = y;
    Player().angle = angle;
  }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) GameTick(engine->game);
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(MovementTest, WalkAndRunAlongX) {
  Place(160, 160, 0);
  engine->game.input.forward = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 163);
  EXPECT_EQ(Player().y, 160);
  EXPECT_EQ(Movement().moveRemainderX, 0);
  EXPECT_EQ(Movement().moveRemainderY, 0);

  engine->game.input.run = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 169);
  EXPECT_EQ(Player().y, 160);

  engine->game.input.forward = 0;
  engine->game.input.back = 1;
  engine->game.input.run = 0;
  Ticks(2);
  EXPECT_EQ(Player().x, 163);
}

TEST_F(MovementTest, DiagonalKeysCarryRemainders) {
  Place(160, 160, 0);
  engine->game.input.forward = 1;
  engine->game.input.strafeRight = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 162);
  EXPECT_EQ(Player().y, 162);
  EXPECT_EQ(Movement().moveRemainderX, 7951);  // 139023 - 2 × 65536
  EXPECT_EQ(Movement().moveRemainderY, 7951);
  Ticks(1);
  EXPECT_EQ(Player().x, 164);
  EXPECT_EQ(Player().y, 164);
  EXPECT_EQ(Movement().moveRemainderX, 15902);
  EXPECT_EQ(Movement().moveRemainderY, 15902);

  // Running diagonally: 278046 + 15902 = 293948 gives 4 steps and 31804 left.
  engine->game.input.run = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 168);
  EXPECT_EQ(Player().y, 168);
  EXPECT_EQ(Movement().moveRemainderX, 31804);
}

TEST_F(MovementTest, WalkingAtFortyFiveDegrees) {
  Place(600, 600, 64);
  engine->game.input.forward = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 602);
  EXPECT_EQ(Player().y, 602);
  EXPECT_EQ(Movement().moveRemainderX, 7951);
  EXPECT_EQ(Movement().moveRemainderY, 7951);
}

TEST_F(MovementTest, RemaindersSurviveStoppingAndKeepTheSignOfTheMotion) {
  Place(160, 160, 0);
  engine->game.input.forward = 1;
  engine->game.input.strafeRight = 1;
  Ticks(1);  // remainders 7951, 7951
  engine->game.input.forward = 0;
  engine->game.input.strafeRight = 0;
  engine->game.input.turnRight = 1;
  Ticks(3);  // standing and turning leave them alone
  EXPECT_EQ(Player().angle, 12);
  EXPECT_EQ(Movement().moveRemainderX, 7951);
  EXPECT_EQ(Movement().moveRemainderY, 7951);

  // Backwards at angle 0: -196608 + 7951 = -188657, truncated toward zero: 2 steps back, -57585 left.
  engine->game.input.turnRight = 0;
  Player().angle = 0;
  engine->game.input.back = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 160);
  EXPECT_EQ(Player().y, 162);
  EXPECT_EQ(Movement().moveRemainderX, -57585);
  EXPECT_EQ(Movement().moveRemainderY, 7951);

  ResetMovementRemainders(engine->game.movement);
  EXPECT_EQ(Movement().moveRemainderX, 0);
  EXPECT_EQ(Movement().moveRemainderY, 0);
}

TEST_F(MovementTest, OppositeKeysCancel) {
  Place(400, 400, 0);
  InputState& in = engine->game.input;
  in.forward = in.back = in.strafeLeft = in.strafeRight = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 400);
  EXPECT_EQ(Player().y, 400);
  EXPECT_EQ(engine->game.tick.frozenThisTick, 0);  // normal play went on, so the walk-in check ran

  in.back = 0;  // forward with both strafe keys: straight ahead at walking speed, not the diagonal
  Ticks(1);
  EXPECT_EQ(Player().x, 403);
  EXPECT_EQ(Player().y, 400);
  EXPECT_EQ(Movement().moveRemainderX, 0);
}

TEST_F(MovementTest, WallStopsOneUnitShortAndDropsThatRemainder) {
  // Column 31 is the outer wall (x 1984..): the box is free up to x + 16 = 1983.
  Place(1960, 160, 0);
  Movement().moveRemainderX = 30000;
  engine->game.input.forward = 1;
  for (int tick = 0; tick < 12; ++tick) {
    Ticks(1);
    EXPECT_LE(Player().x, 1967);
  }
  EXPECT_EQ(Player().x, 1967);
  EXPECT_EQ(Movement().moveRemainderX, 0);
  EXPECT_EQ(CanStandAt(engine->game.world, 1967, 160), 1);
  EXPECT_EQ(CanStandAt(engine->game.world, 1968, 160), 0);
}

TEST_F(MovementTest, BlockedAxisStopsWhileTheOtherSlides) {
  // Against the outer wall at angle 0, W and D together: x is blocked at once, y goes on.
  Place(1967, 160, 0);
  engine->game.input.forward = 1;
  engine->game.input.strafeRight = 1;
  Ticks(1);
  EXPECT_EQ(Player().x, 1967);
  EXPECT_EQ(Player().y, 162);
  EXPECT_EQ(Movement().moveRemainderX, 0);
  EXPECT_EQ(Movement().moveRemainderY, 7951);
  Ticks(1);
  EXPECT_EQ(Player().y, 164);
  EXPECT_EQ(Movement().moveRemainderX, 0);
  EXPECT_EQ(Movement().moveRemainderY, 15902);
}

TEST_F(MovementTest, TurningWrapsAround) {
  Place(160, 160, 510);
  engine->game.input.turnRight = 1;
  Ticks(1);
  EXPECT_EQ(Player().angle, 2);
  engine->game.input.turnRight = 0;
  engine->game.input.turnLeft = 1;
  Ticks(1);
  EXPECT_EQ(Player().angle, 510);
  engine->game.input.turnRight = 1;  // both: no turn
  Ticks(1);
  EXPECT_EQ(Player().angle, 510);
}

TEST_F(MovementTest, TurnsBeforeItWalks) {
  // Right turn from 124 reaches 128 (+y) in the same tick, so the walk goes along +y.
  Place(400, 400, 124);
  engine->game.input.turnRight = 1;
  engine->game.input.forward = 1;
  Ticks(1);
  EXPECT_EQ(Player().angle, 128);
  EXPECT_EQ(Player().x, 400);
  EXPECT_EQ(Player().y, 403);
}

TEST(CanStandAt, BoxAgainstCellCodes) {
  auto engine = std::make_unique<Engine>();
  World& world = engine->game.world;
  // Column 1 holds the code under test; the box at x = 47 reaches 63 (column 0), at 48 it reaches 64.
  struct Case {
    uint8_t code;
    int32_t blocks;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {5, 1}, {6, 0}, {7, 1}, {8, 1}, {10, 0}, {15, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    for (uint8_t& cell : world.grid.cells) cell = 0;
    SetCell(world.grid, 1, 3, c.code);
    EXPECT_EQ(CanStandAt(world, 47, 3 * 64 + 10), 1);
    EXPECT_EQ(CanStandAt(world, 48, 3 * 64 + 10), c.blocks ? 0 : 1);
    // The box reaches 16 units up and down: row 3 (y 192..255) is touched from y = 176 to y = 271.
    EXPECT_EQ(CanStandAt(world, 80, 175), 1);
    EXPECT_EQ(CanStandAt(world, 80, 176), c.blocks ? 0 : 1);
    EXPECT_EQ(CanStandAt(world, 80, 271), c.blocks ? 0 : 1);
    EXPECT_EQ(CanStandAt(world, 80, 272), 1);
  }
}

TEST(CanStandAt, OutsideTheGridBlocksEvenWithAnOpenRing) {
  auto engine = std::make_unique<Engine>();
  World& world = engine->game.world;  // all cells empty, the outer ring included
  const int32_t cases[][3] = {
      {16, 1000, 1}, {15, 1000, 0},   {2031, 1000, 1}, {2032, 1000, 0}, {1000, 16, 1},
      {1000, 15, 0}, {1000, 2031, 1}, {1000, 2032, 0}, {-40, 1000, 0},  {1000, -1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CanStandAt(world, c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST_F(MovementTest, CentreStaysInsideTheGridWithAnOpenRing) {
  for (uint8_t& cell : engine->game.world.grid.cells) cell = 0;
  Place(40, 40, 256);  // facing -x
  engine->game.input.forward = 1;
  engine->game.input.run = 1;
  Ticks(10);
  EXPECT_EQ(Player().x, 16);
  Player().angle = 384;  // facing -y
  Ticks(10);
  EXPECT_EQ(Player().y, 16);
  EXPECT_EQ(Player().x, 16);
}

}  // namespace

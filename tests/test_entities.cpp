// Entities: enemy chase and strikes, dying, pickups, switches, the player's death and the restart after it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/engine.h"
#include "game/entities.h"
#include "game/game_text.h"
#include "game/game_tick.h"
#include "tests/content_workdir.h"
#include "tests/engine_fixture.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "world/world.h"

namespace {

constexpr int32_t kPlayerX = 1024;  // the player stands in the middle of an empty walled room
constexpr int32_t kPlayerY = 1024;

constexpr uint32_t kEnemySprite = 13;
constexpr uint32_t kPickupSprite = 9;  // any non-zero slot: the behaviour word sets the kind

// A level with these entities: the built-in engine with its grid emptied to the outer wall ring, the player
// in the middle, and entities added by kind (through the behaviour word) at offsets from the player.
class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = MakeBuiltInLevelEngine();
    LevelGrid& grid = engine->game.world.grid;
    for (int32_t y = 1; y < kGridSize - 1; ++y) {
      for (int32_t x = 1; x < kGridSize - 1; ++x) SetCell(grid, x, y, kCellEmpty);
    }
    Player().x = kPlayerX;
    Player().y = kPlayerY;
  }

  // Adds an entity at (player + offset) and recomputes the entity states; returns its index.
  int32_t Add(int32_t offsetX, int32_t offsetY, uint32_t behaviour, uint32_t sprite = kPickupSprite) {
    EntityTable& table = engine->game.world.entities;
    int32_t i = table.entityCount++;
    table.records[i] = EntityRecord{};
    table.records[i].x = kPlayerX + offsetX;
    table.records[i].y = kPlayerY + offsetY;
    table.records[i].sprite = sprite;
    table.records[i].behaviour = behaviour;
    InitEntityStates(engine->game.world);
    return i;
  }
  int32_t AddEnemy(int32_t offsetX, int32_t offsetY, uint32_t behaviour = kKindEnemy) {
    return Add(offsetX, offsetY, behaviour, kEnemySprite);
  }

  // EntityTick as the play sequence reaches it: nothing earlier in the tick has blocked play.
  void Step(int32_t ticks = 1) {
    for (int32_t t = 0; t < ticks; ++t) {
      engine->game.tick.frozenThisTick = 0;
      EntityTick(engine->game);
    }
  }
  // A whole game tick, with the clock taking any reset it asked for.
  void Tick() {
    GameTick(engine->game);
    ClearEffects(engine->game.requests);
  }

  PlayerState& Player() { return engine->game.world.player; }
  EntityRecord& Record(int32_t i) { return engine->game.world.entities.records[i]; }
  EntityState& States() { return engine->game.world.entityStates; }
  std::unique_ptr<Engine> engine;
};

TEST_F(EntityTest, EnemyWakesInRangeAndStepsTowardThePlayerOutsideTheDeadZone) {
  struct Case {
    int32_t offsetX, offsetY;  // enemy minus player
    uint32_t behaviour;
    int32_t stepX, stepY;  // expected move this tick
    int32_t state;
  };
  const Case cases[] = {
      {16, 0, kKindEnemy, 0, 0, kEnemyChasing},  // within 16 on x: no step on x
      {17, 0, kKindEnemy, -2, 0, kEnemyChasing},
      {-17, 0, kKindEnemy, 2, 0, kEnemyChasing},
      {0, -16, kKindEnemy, 0, 0, kEnemyChasing},
      {0, -17, kKindEnemy, 0, 2, kEnemyChasing},
      {100, 100, kKindEnemy, -2, -2, kEnemyChasing},  // diagonal: the full speed on each axis
      {-100, 50, 0x00050001, 5, -5, kEnemyChasing},   // speed 5
      {384, 0, kKindEnemy, -2, 0, kEnemyChasing},     // exactly at the wake distance
      {385, 0, kKindEnemy, 0, 0, kEnemyIdle},
      {271, 271, kKindEnemy, -2, -2, kEnemyChasing},  // 2 × 271² <= 384²
      {272, 272, kKindEnemy, 0, 0, kEnemyIdle},       // 2 × 272² > 384²
      {128, 0, 0x02000001, -2, 0, kEnemyChasing},     // range 2 cells = 128
      {129, 0, 0x02000001, 0, 0, kEnemyIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetX << ", " << c.offsetY);
    SetUp();
    int32_t i = AddEnemy(c.offsetX, c.offsetY, c.behaviour);
    Step();
    EXPECT_EQ(Record(i).x, kPlayerX + c.offsetX + c.stepX);
    EXPECT_EQ(Record(i).y, kPlayerY + c.offsetY + c.stepY);
    EXPECT_EQ(States().state[i], c.state);
  }
}

TEST_F(EntityTest, OnlyEmptyCellsAndOpenDoorsLetAnEnemyThrough) {
  struct Case {
    uint8_t code;
    bool passes;
  };
  const Case cases[] = {{kCellEmpty, true},       {kCellOpenDoor, true}, {kCellClosedDoor, false},
                        {kCellSeeThrough, false}, {kCellPortal, false},  {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    SetUp();
    // The enemy's centre is one unit short of cell (15, 16); the player lies east of it.
    int32_t i = AddEnemy(-(kPlayerX - (15 * 64 - 1)), 0);
    SetCell(engine->game.world.grid, 15, kPlayerY >> kCellShift, c.code);
    Step();
    EXPECT_EQ(Record(i).x, c.passes ? 15 * 64 + 1 : 15 * 64 - 1);
  }
}

TEST_F(EntityTest, TheYStepIsTestedFromTheNewX) {
  // At the corner of cell (10, 10), chasing toward +x +y: x steps into (11, 10), and from there the y step
  // would enter the wall at (11, 11), though (10, 11) below the old x is empty.
  int32_t i = AddEnemy(703 - kPlayerX, 703 - kPlayerY);
  Player().x = 803;
  Player().y = 803;
  SetCell(engine->game.world.grid, 11, 11, 1);
  Step();
  EXPECT_EQ(Record(i).x, 705);
  EXPECT_EQ(Record(i).y, 703);
}

TEST_F(EntityTest, StrikeCountRunsWithin48UnitsMeasuredBeforeTheStep) {
  struct Case {
    int32_t offsetX, offsetY;
    int32_t timer;
  };
  const Case cases[] = {{48, 0, 1}, {49, 0, 0}, {33, 34, 1}, {34, 34, 0}, {10, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetX << ", " << c.offsetY);
    SetUp();
    int32_t i = AddEnemy(c.offsetX, c.offsetY);
    Step();
    EXPECT_EQ(States().timer[i], c.timer);
  }
}

TEST_F(EntityTest, ThirteenBlowsKillFromFullHealth) {
  int32_t i = AddEnemy(10, 0);  // in reach and inside the dead zone: it stands and strikes
  Step(kEnemyStrikeTicks - 1);
  EXPECT_EQ(Player().health, 100);
  EXPECT_EQ(States().timer[i], 34);
  Step();
  EXPECT_EQ(Player().health, 92);
  EXPECT_EQ(Player().hurtFlashTimer, kEnemyHurtFlashTicks);
  EXPECT_EQ(States().timer[i], 0);

  Step(11 * kEnemyStrikeTicks);
  EXPECT_EQ(Player().health, 4);
  EXPECT_EQ(Player().dead, 0);
  Step(kEnemyStrikeTicks);
  EXPECT_EQ(Player().health, 0);  // not -4
  EXPECT_EQ(Player().dead, 1);

  Step(100);  // the death blocks every later tick
  EXPECT_EQ(Player().health, 0);
  EXPECT_EQ(States().timer[i], 0);
}

TEST_F(EntityTest, TheStrikeCountWaitsWhileThePlayerIsAway) {
  int32_t i = AddEnemy(10, 0);
  Step(20);
  Player().x = kPlayerX - 1000;  // out of range: the enemy stands still and keeps chasing
  Step(50);
  EXPECT_EQ(States().timer[i], 20);
  EXPECT_EQ(States().state[i], kEnemyChasing);
  EXPECT_EQ(Record(i).x, kPlayerX + 10);

  Player().x = kPlayerX;
  Step(14);
  EXPECT_EQ(Player().health, 100);
  Step();
  EXPECT_EQ(Player().health, 92);
}

TEST_F(EntityTest, ADyingEnemyLies120TicksWithoutMovingOrStriking) {
  int32_t i = AddEnemy(30, 0);
  ASSERT_EQ(DamageEnemy(States(), i, 100), 1);
  States().timer[i] = 0;  // a killing shot starts the dying count at 0
  Step(kEnemyDyingTicks - 1);
  EXPECT_EQ(Record(i).sprite, kEnemySprite);
  EXPECT_EQ(Record(i).x, kPlayerX + 30);
  EXPECT_EQ(Player().health, 100);
  Step();
  EXPECT_EQ(Record(i).sprite, 0u);
  EXPECT_EQ(States().timer[i], kEnemyDyingTicks);
  Step(5);  // gone: no longer processed
  EXPECT_EQ(States().timer[i], kEnemyDyingTicks);
}

TEST(EntityDamage, HealthFallsToZeroAndNoFurther) {
  struct Case {
    int32_t health, damage, left, killed;
  };
  const Case cases[] = {{100, 35, 65, 0}, {35, 35, 0, 1}, {10, 60, 0, 1}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << " - " << c.damage);
    EntityState s;
    s.health[3] = c.health;
    s.timer[3] = 17;
    EXPECT_EQ(DamageEnemy(s, 3, c.damage), c.killed);
    EXPECT_EQ(s.health[3], c.left);
    EXPECT_EQ(s.state[3], c.killed != 0 ? kEnemyDying : kEnemyIdle);
    EXPECT_EQ(s.timer[3], 17);  // the dying count goes on from the timer

    PlayerState p;
    p.health = c.health;
    EXPECT_EQ(DamagePlayer(p, c.damage), c.killed);
    EXPECT_EQ(p.health, c.left);
    EXPECT_EQ(p.dead, c.killed);
  }
}

TEST_F(EntityTest, AKillEarlyInTheTableEndsTheEntityTick) {
  Player().health = 8;
  int32_t first = AddEnemy(10, 0);
  int32_t second = AddEnemy(-10, 0);
  int32_t box = Add(0, 0, kKindAmmo);
  States().timer[first] = kEnemyStrikeTicks - 1;
  States().timer[second] = kEnemyStrikeTicks - 1;
  Step();
  EXPECT_EQ(Player().dead, 1);
  EXPECT_EQ(Player().health, 0);
  EXPECT_EQ(States().timer[second], kEnemyStrikeTicks - 1);  // not touched
  EXPECT_EQ(Record(box).sprite, kPickupSprite);              // not taken
  EXPECT_EQ(Player().ammo, 50);
}

TEST_F(EntityTest, PickupsTakenWithinReachUpToTheirLimits) {
  struct Case {
    uint32_t kind;
    int32_t offsetX, offsetY;
    int32_t health, ammo;  // before
    int32_t wantHealth, wantAmmo, wantKeys, wantScore;
    const GameMessage* message;  // nullptr: not taken
  };
  const Case cases[] = {
      {kKindHealth, 0, 0, 90, 50, 100, 50, 0, 25, &kHealthMessage},
      {kKindHealth, 31, -31, 50, 50, 75, 50, 0, 25, &kHealthMessage},
      {kKindHealth, 0, 0, 100, 50, 100, 50, 0, 0, nullptr},  // full health: it stays
      {kKindAmmo, 0, 0, 100, 95, 100, 99, 0, 10, &kAmmoMessage},
      {kKindAmmo, -31, 31, 100, 99, 100, 99, 0, 10, &kAmmoMessage},  // taken even at the maximum
      {kKindAmmo, 32, 0, 100, 50, 100, 50, 0, 0, nullptr},
      {kKindKey, 0, 0, 100, 50, 100, 50, 1, 50, &kKeyMessage},
      {kKindKey, 0, 32, 100, 50, 100, 50, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.offsetX << ", " << c.offsetY);
    SetUp();
    engine->game.message = MessageLine{};
    Player().health = c.health;
    Player().ammo = c.ammo;
    int32_t i = Add(c.offsetX, c.offsetY, c.kind);
    Step();
    EXPECT_EQ(Player().health, c.wantHealth);
    EXPECT_EQ(Player().ammo, c.wantAmmo);
    EXPECT_EQ(Player().keys, c.wantKeys);
    EXPECT_EQ(Player().score, c.wantScore);
    if (c.message != nullptr) {
      EXPECT_EQ(Record(i).sprite, 0u);
      EXPECT_EQ(States().kind[i], kKindInert);
      EXPECT_STREQ(engine->game.message.text, c.message->text);
      EXPECT_EQ(engine->game.message.ticksLeft, c.message->ticks);
      EXPECT_EQ(engine->game.message.colour, c.message->colour);
    } else {
      EXPECT_EQ(Record(i).sprite, kPickupSprite);
      EXPECT_EQ(States().kind[i], static_cast<int32_t>(c.kind));
      EXPECT_EQ(engine->game.message.ticksLeft, 0);
    }
  }
}

TEST_F(EntityTest, OfTwoHealthPacksAt90OnlyTheFirstIsTaken) {
  Player().health = 90;
  int32_t first = Add(5, 5, kKindHealth);
  int32_t second = Add(-5, 0, kKindHealth);
  Step();
  EXPECT_EQ(Player().health, 100);
  EXPECT_EQ(Player().score, 25);
  EXPECT_EQ(Record(first).sprite, 0u);
  EXPECT_EQ(Record(second).sprite, kPickupSprite);
}

TEST_F(EntityTest, OnePressTogglesOnlyTheFirstSwitchInReach) {
  int32_t far = Add(48, 0, kKindSwitch);  // out of reach, first in the table
  int32_t first = Add(47, -47, kKindSwitch);
  int32_t second = Add(0, 0, kKindSwitch);

  Step();  // no press: nothing
  EXPECT_EQ(States().state[first], kSwitchOff);

  engine->game.input.usePressed = 1;
  Step();
  EXPECT_EQ(engine->game.input.usePressed, 0);  // the switch took the press
  EXPECT_EQ(States().state[far], kSwitchOff);
  EXPECT_EQ(States().state[first], kSwitchOn);
  EXPECT_EQ(States().state[second], kSwitchOff);
  EXPECT_STREQ(engine->game.message.text, kSwitchOnMessage.text);
  EXPECT_EQ(engine->game.message.colour, kSwitchOnMessage.colour);

  engine->game.input.usePressed = 1;
  Step();
  EXPECT_EQ(States().state[first], kSwitchOff);
  EXPECT_EQ(States().state[second], kSwitchOff);
  EXPECT_STREQ(engine->game.message.text, kSwitchOffMessage.text);
  EXPECT_EQ(engine->game.message.ticksLeft, kSwitchOffMessage.ticks);
  EXPECT_EQ(Record(first).sprite, kPickupSprite);  // a switch stays in place
}

TEST_F(EntityTest, AnEnemyWalksUpStrikesAndKillsAPlayerWhoStandsStill) {
  int32_t i = AddEnemy(300, 0);
  // It closes 2 units a tick; the count starts in tick 127, the first tick that begins 48 units away, and the
  // 13th blow lands 13 × 35 counted ticks later.
  const int32_t deathTick = 127 + 13 * kEnemyStrikeTicks - 1;
  for (int32_t t = 1; t < deathTick; ++t) Tick();
  EXPECT_EQ(Player().dead, 0);
  EXPECT_EQ(Player().health, 4);
  EXPECT_EQ(Record(i).x, kPlayerX + kEnemyStepDeadZone);  // stopped inside the dead zone
  Tick();
  EXPECT_EQ(Player().dead, 1);
  EXPECT_EQ(Player().health, 0);
  EXPECT_EQ(SelectPlayMode(engine->game), kModeDead);
}

// The entities of a tarsk-sim state dump: each object of the "entities" list as its text.
std::vector<std::string> DumpedEntities(const std::string& json) {
  std::vector<std::string> objects;
  size_t at = json.find("\"entities\": [");
  if (at == std::string::npos) return objects;
  const size_t end = json.find(']', at);
  for (at = json.find('{', at); at < end; at = json.find('{', at + 1)) {
    objects.push_back(json.substr(at, json.find('}', at) - at + 1));
  }
  return objects;
}

class EntitySim : public ContentWorkDir {};

TEST_F(EntitySim, DeathThenRRestartsTheLevelWithFreshStatsAndEntities) {
  // At the start cell (2, 2): a key and an ammunition box under the player's feet, an enemy 40 units east.
  LevelBuilder level;
  level.AddEntity(160, 160, 9, 0, kKindKey);
  level.AddEntity(160, 160, 15);
  level.AddEntity(200, 160, 13);
  ASSERT_TRUE(level.WriteTo("assets/arena.dat"));

  // The count runs from the first tick: the 13th blow lands in tick 455.
  SimRun alive = RunSim("454\n", "--state - -- arena.dat");
  ASSERT_EQ(alive.exitCode, 0) << alive.err;
  EXPECT_EQ(JsonInt(alive.out, "player", "health"), 4);
  EXPECT_EQ(JsonInt(alive.out, "player", "keys"), 1);
  EXPECT_EQ(JsonInt(alive.out, "player", "score"), 60);
  EXPECT_EQ(JsonInt(alive.out, "player", "ammo"), 70);

  SimRun dead = RunSim("455\n20 W\n1 E\n", "--state - -- arena.dat");
  EXPECT_EQ(JsonInt(dead.out, "player", "dead"), 1);
  EXPECT_EQ(JsonInt(dead.out, "player", "health"), 0);
  EXPECT_EQ(JsonInt(dead.out, "player", "x"), 160);  // dead: no movement
  std::vector<std::string> lying = DumpedEntities(dead.out);
  ASSERT_EQ(lying.size(), 3u);
  EXPECT_EQ(JsonInt(lying[0], "", "sprite"), 0);
  EXPECT_EQ(JsonInt(lying[2], "", "x"), 176);
  EXPECT_EQ(JsonInt(lying[2], "", "state"), kEnemyChasing);

  SimRun restarted = RunSim("455\n20\n1 R\n", "--state - -- arena.dat");
  ASSERT_EQ(restarted.exitCode, 0) << restarted.err;
  EXPECT_EQ(JsonInt(restarted.out, "player", "dead"), 0);
  EXPECT_EQ(JsonInt(restarted.out, "player", "health"), 100);
  EXPECT_EQ(JsonInt(restarted.out, "player", "ammo"), 50);
  EXPECT_EQ(JsonInt(restarted.out, "player", "score"), 0);
  EXPECT_EQ(JsonInt(restarted.out, "player", "keys"), 0);
  EXPECT_EQ(JsonInt(restarted.out, "player", "hurtFlashTimer"), 0);
  EXPECT_EQ(JsonInt(restarted.out, "player", "x"), 160);
  std::vector<std::string> fresh = DumpedEntities(restarted.out);
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_EQ(JsonInt(fresh[0], "", "sprite"), 9);
  EXPECT_EQ(JsonInt(fresh[0], "", "kind"), kKindKey);
  EXPECT_EQ(JsonInt(fresh[1], "", "sprite"), 15);
  EXPECT_EQ(JsonInt(fresh[2], "", "x"), 200);
  EXPECT_EQ(JsonInt(fresh[2], "", "state"), kEnemyIdle);
  EXPECT_EQ(JsonInt(fresh[2], "", "timer"), 0);

  // The tick after the restart is play again: the pickups are taken anew.
  SimRun playing = RunSim("455\n20\n1 R\n1\n", "--state - -- arena.dat");
  EXPECT_EQ(JsonInt(playing.out, "player", "keys"), 1);
  EXPECT_EQ(JsonInt(playing.out, "player", "ammo"), 70);
}

}  // namespace

// Weapons and combat: cooldowns and ammunition, the target search (reach, half-width, walls, ties), kills,
// barrel blasts, the flash lights, and whole fights through tarsk-sim.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/entities.h"
#include "game/game_state.h"
#include "game/game_text.h"
#include "game/weapons.h"
#include "tests/content_workdir.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "world/trig.h"
#include "world/world.h"

namespace {

constexpr int32_t kKnife = 0;
constexpr int32_t kPistol = 1;
constexpr int32_t kShotgun = 2;

// An open 32×32 room walled round, the player at (160, 160) facing +x with the pistol and 50 rounds.
class WeaponsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<GameState>();
    BuildTrigTables(game->trig);
    for (int32_t i = 0; i < kGridSize; ++i) {
      SetCell(Grid(), i, 0, 1);
      SetCell(Grid(), i, 31, 1);
      SetCell(Grid(), 0, i, 1);
      SetCell(Grid(), 31, i, 1);
    }
    Player().x = 160;
    Player().y = 160;
    Player().angle = 0;
  }

  // Appends an entity of the kind with the given health; returns its index.
  int32_t Add(int32_t kind, int32_t x, int32_t y, int32_t health = 100, int32_t scale = 0) {
    EntityTable& table = game->world.entities;
    int32_t i = table.entityCount++;
    table.records[i] = EntityRecord{x, y, kind == kKindBarrel ? 11u : 13u, scale, 0, 0};
    EntityState& s = game->world.entityStates;
    s.kind[i] = kind;
    s.health[i] = health;
    s.state[i] = 0;
    s.timer[i] = 0;
    return i;
  }

  // One weapon tick with the fire key just pressed, or without.
  void Tick(bool fire = false) {
    game->input.firePressed = fire ? 1 : 0;
    WeaponTick(*game);
    game->input.firePressed = 0;
  }

  LevelGrid& Grid() { return game->world.grid; }
  PlayerState& Player() { return game->world.player; }
  EntityState& States() { return game->world.entityStates; }
  const LightSource& Light(int32_t slot) { return game->lighting.lights[slot]; }

  std::unique_ptr<GameState> game;
};

void ExpectFlashLight(const LightSource& l, int32_t x, int32_t y, int32_t radius, int32_t intensity,
                      uint32_t colour, int32_t decay) {
  EXPECT_EQ(l.x, x);
  EXPECT_EQ(l.y, y);
  EXPECT_EQ(l.radius, radius);
  EXPECT_EQ(l.baseIntensity, intensity);
  EXPECT_EQ(l.intensity, intensity);
  EXPECT_EQ(l.type, 3);
  EXPECT_EQ(l.flags, 3);
  EXPECT_EQ(l.colour, colour);
  EXPECT_EQ(l.decay, decay);
  EXPECT_EQ(l.spare, 0);
}

TEST_F(WeaponsTest, EachWeaponsCooldownAllowsTheNextShotExactlyThatManyTicksLater) {
  struct Case {
    int32_t weapon, cooldown, flash, ammoPerShot;
  };
  const Case cases[] = {{kKnife, 8, 3, 0}, {kPistol, 12, 5, 1}, {kShotgun, 22, 7, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    SetUp();
    Player().currentWeapon = c.weapon;
    Tick(true);
    EXPECT_EQ(Player().fireCooldown, c.cooldown);
    EXPECT_EQ(Player().muzzleFlashTimer, c.flash);
    EXPECT_EQ(Player().ammo, 50 - c.ammoPerShot);
    // Pressed again 5 ticks later and one tick before the cooldown runs out: nothing.
    for (int32_t t = 1; t < c.cooldown; ++t) Tick(t == 5 || t == c.cooldown - 1);
    EXPECT_EQ(Player().fireCooldown, 1);
    EXPECT_EQ(Player().ammo, 50 - c.ammoPerShot);
    Tick(true);  // tick T + cooldown
    EXPECT_EQ(Player().fireCooldown, c.cooldown);
    EXPECT_EQ(Player().ammo, 50 - 2 * c.ammoPerShot);
  }
}

TEST_F(WeaponsTest, PistolFiveTicksAfterAShotHasSevenTicksOfCooldownLeft) {
  Tick(true);
  for (int32_t t = 1; t < 5; ++t) Tick();
  Tick(true);
  EXPECT_EQ(Player().fireCooldown, 7);
  EXPECT_EQ(Player().ammo, 49);
  EXPECT_EQ(Player().muzzleFlashTimer, 0);
}

TEST_F(WeaponsTest, WithoutEnoughAmmunitionAPressOnlySetsTheCooldown) {
  struct Case {
    int32_t weapon, ammo, cooldown, flash, ammoAfter, lit;
  };
  const Case cases[] = {
      {kPistol, 0, 12, 0, 0, 0},
      {kShotgun, 1, 12, 0, 1, 0},  // no fall-back to the pistol
      {kShotgun, 2, 22, 7, 0, 1},
      {kKnife, 0, 8, 3, 0, 0},  // the knife needs none and lights nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << " with " << c.ammo);
    SetUp();
    int32_t enemy = Add(kKindEnemy, 200, 160);
    Player().currentWeapon = c.weapon;
    Player().ammo = c.ammo;
    Tick(true);
    EXPECT_EQ(Player().fireCooldown, c.cooldown);
    EXPECT_EQ(Player().muzzleFlashTimer, c.flash);
    EXPECT_EQ(Player().ammo, c.ammoAfter);
    EXPECT_EQ(Light(kMuzzleFlashLightSlot).flags, c.lit != 0 ? 3 : 0);
    EXPECT_EQ(States().health[enemy] < 100, c.flash != 0);
  }
}

TEST_F(WeaponsTest, NothingFiresWithWeaponsOffButTheTimersStillRunDown) {
  struct Case {
    int32_t weaponsEnabled, showWeapons, weapon;
  };
  const Case cases[] = {{0, 0, -1}, {0, 1, kPistol}, {1, 0, kPistol}, {1, 1, -1}};
  for (const Case& c : cases) {
    SetUp();
    game->options.weaponsEnabled = c.weaponsEnabled;
    game->options.showWeapons = c.showWeapons;
    Player().currentWeapon = c.weapon;
    Player().fireCooldown = 3;
    Player().muzzleFlashTimer = 2;
    Player().hurtFlashTimer = 1;
    Tick(true);
    EXPECT_EQ(Player().ammo, 50);
    EXPECT_EQ(Player().fireCooldown, 2);
    EXPECT_EQ(Player().muzzleFlashTimer, 1);
    EXPECT_EQ(Player().hurtFlashTimer, 0);
  }
  // A tick blocked by something earlier in it changes nothing at all.
  SetUp();
  Player().fireCooldown = 3;
  game->tick.frozenThisTick = 1;
  Tick(true);
  EXPECT_EQ(Player().fireCooldown, 3);
  EXPECT_EQ(Player().ammo, 50);
}

TEST_F(WeaponsTest, ReachAndMinimumDepthAlongTheView) {
  struct Case {
    int32_t weapon, depth;
    bool hit;
  };
  const Case cases[] = {
      {kKnife, 16, false},  {kKnife, 17, true},  {kKnife, 64, true},    {kKnife, 65, false},
      {kPistol, 16, false}, {kPistol, 17, true}, {kPistol, 1800, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << " at depth " << c.depth);
    SetUp();
    Player().currentWeapon = c.weapon;
    int32_t enemy = Add(kKindEnemy, 160 + c.depth, 160);
    Tick(true);
    EXPECT_EQ(States().health[enemy] < 100, c.hit);
  }
}

TEST_F(WeaponsTest, HalfWidthScalesWithTheTargetsScale) {
  struct Case {
    int32_t weapon, scale, offset;
    bool hit;
  };
  const Case cases[] = {
      {kPistol, 0, 16, true},      {kPistol, 0, 17, false},      {kPistol, 65536, -16, true},
      {kPistol, 131072, 32, true}, {kPistol, 131072, -32, true}, {kPistol, 131072, 33, false},
      {kPistol, 32768, 8, true},   {kPistol, 32768, 9, false},   {kShotgun, 0, 32, true},
      {kShotgun, 0, 33, false},    {kKnife, 0, 24, true},        {kKnife, 0, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << " scale " << c.scale << " offset " << c.offset);
    SetUp();
    Player().currentWeapon = c.weapon;
    int32_t enemy = Add(kKindEnemy, 200, 160 + c.offset, 100, c.scale);
    Tick(true);
    EXPECT_EQ(States().health[enemy] < 100, c.hit);
  }
}

TEST_F(WeaponsTest, TheDepthIsMeasuredAlongAnyViewAngle) {
  // Facing +y (angle 128) the enemy straight below is hit, one beside the view line by 17 is not.
  Player().angle = 128;
  int32_t beside = Add(kKindEnemy, 160 + 17, 400);
  int32_t below = Add(kKindEnemy, 160, 500);
  Tick(true);
  EXPECT_EQ(States().health[beside], 100);
  EXPECT_EQ(States().health[below], 65);
}

TEST_F(WeaponsTest, TheNearestLiveTargetIsHitAndTiesGoToTheEarlierInTheTable) {
  // Equal depth 240 on both sides of the view line: the first in the table.
  int32_t first = Add(kKindEnemy, 400, 150);
  int32_t second = Add(kKindEnemy, 400, 170);
  Tick(true);
  EXPECT_EQ(States().health[first], 65);
  EXPECT_EQ(States().health[second], 100);

  // A nearer enemy later in the table wins; dying and gone enemies and other kinds are looked through.
  SetUp();
  int32_t far = Add(kKindEnemy, 600, 160);
  int32_t dying = Add(kKindEnemy, 300, 160);
  States().state[dying] = kEnemyDying;
  int32_t gone = Add(kKindEnemy, 280, 160);
  game->world.entities.records[gone].sprite = 0;
  int32_t pack = Add(kKindHealth, 250, 160);
  int32_t nearer = Add(kKindEnemy, 400, 160);
  Tick(true);
  EXPECT_EQ(States().health[far], 100);
  EXPECT_EQ(States().health[dying], 100);
  EXPECT_EQ(States().health[gone], 100);
  EXPECT_EQ(States().health[pack], 100);
  EXPECT_EQ(States().health[nearer], 65);
}

TEST_F(WeaponsTest, ShotsStopAtTheFirstCellThatIsNotEmptyOrAnOpenDoor) {
  struct Case {
    uint8_t code;  // of cell (4, 2), between the player and the enemy in cell (5, 2)
    bool hit;
  };
  const Case cases[] = {{kCellEmpty, true},       {kCellOpenDoor, true},    {1, false},
                        {kCellClosedDoor, false}, {kCellSeeThrough, false}, {kCellPortal, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    SetUp();
    SetCell(Grid(), 4, 2, c.code);
    int32_t enemy = Add(kKindEnemy, 352, 160);
    Tick(true);
    EXPECT_EQ(States().health[enemy] < 100, c.hit);
  }
  // With the wall's face at x = 320 (ray length 160 × 256): an enemy standing in front of it is hit, one on
  // the face or straddling it is not.
  const struct {
    int32_t x;
    bool hit;
  } atWall[] = {{319, true}, {320, false}, {330, false}};
  for (const auto& c : atWall) {
    SCOPED_TRACE(c.x);
    SetUp();
    SetCell(Grid(), 5, 2, 1);
    int32_t enemy = Add(kKindEnemy, c.x, 160);
    Tick(true);
    EXPECT_EQ(States().health[enemy] < 100, c.hit);
  }
}

TEST_F(WeaponsTest, WallDistanceAheadWalksTheGrid) {
  struct Case {
    int32_t x, y, angle;
    int32_t wallX, wallY;  // one extra wall cell, or -1
    int32_t distance;      // 1/256 world units
  };
  const Case cases[] = {
      {160, 160, 0, -1, -1, (1984 - 160) * 256},  // to the outer wall's face at x = 1984
      {160, 160, 256, -1, -1, (160 - 64) * 256},  // facing -x
      {160, 160, 0, 2, 2, 0},                     // standing in a solid cell
      {160, 160, 0, 5, 2, 160 * 256},
      // Facing the corner diagonally: a tie of both crossings, decided by the cell beside on x first,
      // then by the cell beyond on y.
      {160, 160, 64, 3, 2, 32 * 23170 >> 6},
      {160, 160, 64, 2, 3, 32 * 23170 >> 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " angle " << c.angle);
    SetUp();
    if (c.wallX >= 0) SetCell(Grid(), c.wallX, c.wallY, 1);
    EXPECT_EQ(WallDistanceAhead(Grid(), game->trig, c.x, c.y, c.angle), c.distance);
  }
}

TEST_F(WeaponsTest, HitsLowerHealthAndAKillGivesScoreAndAmmunitionUpToTheMaximum) {
  struct Case {
    int32_t weapon, health, ammo;
    int32_t healthAfter, stateAfter, timerAfter, score, ammoAfter;
  };
  const Case cases[] = {
      {kPistol, 100, 50, 65, 1, 7, 0, 49},  // a hit that does not kill changes nothing else
      {kPistol, 35, 95, 0, kEnemyDying, 0, 100, 99},
      {kPistol, 20, 50, 0, kEnemyDying, 0, 100, 59},  // not below 0
      {kShotgun, 70, 50, 0, kEnemyDying, 0, 100, 58},
      {kKnife, 30, 0, 0, kEnemyDying, 0, 100, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << " on " << c.health);
    SetUp();
    Player().currentWeapon = c.weapon;
    Player().ammo = c.ammo;
    int32_t enemy = Add(kKindEnemy, 200, 160, c.health);
    States().state[enemy] = 1;  // chasing, its strike count at 7
    States().timer[enemy] = 7;
    Tick(true);
    EXPECT_EQ(States().health[enemy], c.healthAfter);
    EXPECT_EQ(States().state[enemy], c.stateAfter);
    EXPECT_EQ(States().timer[enemy], c.timerAfter);
    EXPECT_EQ(Player().score, c.score);
    EXPECT_EQ(Player().ammo, c.ammoAfter);
    EXPECT_EQ(game->world.entities.records[enemy].sprite, 13u);  // the dying sprite stays
  }
}

TEST_F(WeaponsTest, ABarrelBlastScoresAndDamagesTheEnemiesAroundIt) {
  Player().hurtFlashTimer = 3;
  int32_t barrel = Add(kKindBarrel, 600, 160);
  int32_t corner = Add(kKindEnemy, 600 + 128, 160 - 128, 50);  // at the corner of the blast square
  States().timer[corner] = 9;
  int32_t near = Add(kKindEnemy, 500, 210, 50);
  int32_t tough = Add(kKindEnemy, 600, 260, 100);
  int32_t outside = Add(kKindEnemy, 600 + 129, 160, 50);
  int32_t dying = Add(kKindEnemy, 610, 170, 50);
  States().state[dying] = kEnemyDying;
  int32_t other = Add(kKindBarrel, 650, 170);
  Tick(true);

  EXPECT_EQ(game->world.entities.records[barrel].sprite, 0u);
  EXPECT_EQ(States().state[barrel], kEnemyDying);
  EXPECT_EQ(Player().score, 200 + 150 + 150);
  EXPECT_EQ(Player().ammo, 49);  // blast kills give no ammunition
  EXPECT_EQ(Player().hurtFlashTimer, 8);
  EXPECT_EQ(Player().health, 100);  // 440 units away

  EXPECT_EQ(States().health[corner], 0);
  EXPECT_EQ(States().state[corner], kEnemyDying);
  EXPECT_EQ(States().timer[corner], 9);  // the dying count goes on from the strike count
  EXPECT_EQ(States().health[near], 0);
  EXPECT_EQ(States().health[tough], 40);
  EXPECT_EQ(States().state[tough], 0);
  EXPECT_EQ(States().health[outside], 50);
  EXPECT_EQ(States().health[dying], 50);
  EXPECT_EQ(game->world.entities.records[other].sprite, 11u);
  EXPECT_EQ(States().state[other], 0);

  EXPECT_STREQ(game->message.text, kMessageBarrelExploded.data());
  EXPECT_EQ(game->message.ticksLeft, 60);
  EXPECT_EQ(game->message.colour, 0xFFA020u);
}

TEST_F(WeaponsTest, TheBlastLeavesEnemiesThatAreAlreadyGone) {
  int32_t barrel = Add(kKindBarrel, 400, 160);
  int32_t gone = Add(kKindEnemy, 420, 180, 50);
  game->world.entities.records[gone].sprite = 0;
  Tick(true);
  EXPECT_EQ(game->world.entities.records[barrel].sprite, 0u);
  EXPECT_EQ(States().health[gone], 50);
  EXPECT_EQ(States().state[gone], 0);
  EXPECT_EQ(Player().score, 200);
}

TEST_F(WeaponsTest, TheBlastHurtsThePlayerWithin96UnitsOnBothAxes) {
  struct Case {
    int32_t px, py, health;
    int32_t healthAfter, dead;
  };
  const Case cases[] = {
      {304, 160, 100, 75, 0},  {303, 160, 100, 100, 0}, {304, 256, 100, 75, 0},
      {304, 257, 100, 100, 0}, {304, 64, 100, 75, 0},   {304, 160, 20, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    SetUp();
    Player().x = c.px;
    Player().y = c.py;
    Player().health = c.health;
    Add(kKindBarrel, 400, 160, 100, 1048576);  // scale 16.0: wide enough to be hit from off its row
    Tick(true);
    EXPECT_EQ(Player().score, 200);
    EXPECT_EQ(Player().health, c.healthAfter);
    EXPECT_EQ(Player().dead, c.dead);
    EXPECT_EQ(Player().hurtFlashTimer, 8);
  }
}

TEST_F(WeaponsTest, ShotsAndExplosionsRewriteTheirLightSlotsWhole) {
  game->lighting.lights[kMuzzleFlashLightSlot] = LightSource{1, 2, 3, 4, 60, 1, 7, 0x123456, 5, 0x1234};
  Player().currentWeapon = kShotgun;
  Add(kKindBarrel, 500, 170);
  Tick(true);
  ExpectFlashLight(Light(kMuzzleFlashLightSlot), 160, 160, 350, 240, 0xFFFFEE, 60);
  ExpectFlashLight(Light(kExplosionLightSlot), 500, 170, 450, 255, 0xFFAA33, 12);
  // The level's own slots are left alone.
  for (int32_t slot = 0; slot < kMuzzleFlashLightSlot; ++slot) EXPECT_EQ(Light(slot).flags, 0) << slot;
}

// ---- Whole fights through tarsk-sim, in a walled room with the player at (160, 160) facing +x. ----
// The enemies' wake range is one cell (64 units), and every enemy but the knife's target stands farther
// away than that, so none of them moves before the shots land.

constexpr uint32_t Behaviour(int32_t kind, int32_t health) {
  return static_cast<uint32_t>(kind) | static_cast<uint32_t>(health) << 8 | 1u << 24;
}

class WeaponSim : public ContentWorkDir {
 protected:
  SimRun Run(const LevelBuilder& level, const std::string& script) {
    EXPECT_TRUE(level.WriteTo("assets/fight.dat"));
    SimRun r = RunSim(script, "--state - -- fight.dat");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }
};

TEST_F(WeaponSim, ThePistolKillsAnEnemyAcrossTheRoomInThreeShots) {
  LevelBuilder level;
  level.AddEntity(1312, 160, 13, 0, Behaviour(kKindEnemy, 100));
  SimRun two = Run(level, "1 CTRL\n11\n1 CTRL\n11\n");
  EXPECT_EQ(JsonInt(two.out, "player", "score"), 0);
  EXPECT_EQ(JsonInt(two.out, "player", "ammo"), 48);

  SimRun three = Run(level, "1 CTRL\n11\n1 CTRL\n11\n1 CTRL\n");
  EXPECT_EQ(JsonInt(three.out, "player", "score"), 100);
  EXPECT_EQ(JsonInt(three.out, "player", "ammo"), 47 + 10);
  EXPECT_EQ(JsonInt(three.out, "player", "fireCooldown"), 12);
  EXPECT_EQ(JsonInt(three.out, "player", "muzzleFlashTimer"), 5);

  SimRun held = Run(level, "60 CTRL\n");  // one shot per press
  EXPECT_EQ(JsonInt(held.out, "player", "ammo"), 49);
}

TEST_F(WeaponSim, TheShotgunBlastsABarrelAndTheBlastTakesTheEnemiesNearIt) {
  LevelBuilder level;
  level.AddEntity(800, 160, 11, 0, Behaviour(kKindBarrel, 0));
  level.AddEntity(850, 260, 13, 0, Behaviour(kKindEnemy, 50));
  level.AddEntity(700, 100, 13, 0, Behaviour(kKindEnemy, 50));
  level.AddEntity(930, 160, 13, 0, Behaviour(kKindEnemy, 50));  // 130 beyond the barrel: spared
  SimRun r = Run(level, "1 3\n1 CTRL\n");
  EXPECT_EQ(JsonInt(r.out, "player", "currentWeapon"), 2);
  EXPECT_EQ(JsonInt(r.out, "player", "score"), 200 + 150 + 150);
  EXPECT_EQ(JsonInt(r.out, "player", "ammo"), 48);
  EXPECT_EQ(JsonInt(r.out, "player", "health"), 100);
  EXPECT_EQ(JsonInt(r.out, "player", "hurtFlashTimer"), 8);
  EXPECT_EQ(JsonString(r.out, "message", "text"), "ВЗРЫВ БОЧКИ!");
  EXPECT_EQ(JsonInt(r.out, "message", "colour"), 0xFFA020);

  // The barrel is gone: a second shot along the same line finds the spared enemy behind it.
  SimRun again = Run(level, "1 3\n1 CTRL\n21\n1 CTRL\n");
  EXPECT_EQ(JsonInt(again.out, "player", "score"), 500 + 100);

  LevelBuilder close;
  close.AddEntity(240, 160, 11, 0, Behaviour(kKindBarrel, 0));
  SimRun hurt = Run(close, "1 3\n1 CTRL\n");
  EXPECT_EQ(JsonInt(hurt.out, "player", "health"), 75);
  EXPECT_EQ(JsonInt(hurt.out, "player", "score"), 200);
}

TEST_F(WeaponSim, TheKnifeReachesOnlyWhatIsClose) {
  LevelBuilder near;
  near.AddEntity(210, 160, 13, 0, Behaviour(kKindEnemy, 30));
  SimRun stab = Run(near, "1 1 CTRL\n");
  EXPECT_EQ(JsonInt(stab.out, "player", "currentWeapon"), 0);
  EXPECT_EQ(JsonInt(stab.out, "player", "score"), 100);
  EXPECT_EQ(JsonInt(stab.out, "player", "ammo"), 60);

  LevelBuilder far;
  far.AddEntity(230, 160, 13, 0, Behaviour(kKindEnemy, 30));  // depth 70
  SimRun miss = Run(far, "1 1 CTRL\n");
  EXPECT_EQ(JsonInt(miss.out, "player", "score"), 0);
  EXPECT_EQ(JsonInt(miss.out, "player", "fireCooldown"), 8);
  SimRun pistol = Run(far, "1 1 CTRL\n10\n1 2\n1 CTRL\n");  // the same enemy is in the pistol's reach
  EXPECT_EQ(JsonInt(pistol.out, "player", "score"), 100);
}

}  // namespace

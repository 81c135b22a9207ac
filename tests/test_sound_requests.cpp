// The sounds a tick asks for: which event asks for which effect, from where, and a full request table that
// keeps the higher priorities without touching the other effects.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/doors_portals.h"
#include "game/entities.h"
#include "game/game_state.h"
#include "game/transition.h"
#include "game/weapons.h"
#include "world/effects.h"
#include "world/trig.h"
#include "world/world.h"

namespace {

// An open room walled round, the player at (160, 160) facing +x with the pistol.
class SoundRequestsTest : public ::testing::Test {
 protected:
  // The test framework runs this before each test, and tests also call it themselves to begin a
  // new scene. Replacing the whole GameState drops the entities, the spent ammo and the requests
  // of the scene before, so the next Add starts at index 0 again.
  void SetUp() override {
    game = std::make_unique<GameState>();
    BuildTrigTables(game->trig);
    // The literal 31 is the far edge only while kGridSize is 32.
    for (int32_t i = 0; i < kGridSize; ++i) {
      SetCell(game->world.grid, i, 0, 1);
      SetCell(game->world.grid, i, 31, 1);
      SetCell(game->world.grid, 0, i, 1);
      SetCell(game->world.grid, 31, i, 1);
    }
    game->world.player.x = 160;
    game->world.player.y = 160;
    game->tick.frozenThisTick = 0;
  }

  // Appends to the entity table and fills the state arrays at the same index, which is returned so
  // that a test can change that entity later. Records and states must stay in step.
  int32_t Add(int32_t kind, int32_t x, int32_t y, int32_t health = 100) {
    EntityTable& table = game->world.entities;
    const int32_t i = table.entityCount++;
    table.records[i] = EntityRecord{x, y, kind == kKindBarrel ? 11u : 13u, 0, 0, 0};
    EntityState& s = game->world.entityStates;
    s.kind[i] = kind;
    s.health[i] = health;
    s.range[i] = 300;
    s.speed[i] = 1;
    return i;
  }

  // The press lasts for exactly one WeaponTick, so one call is one shot or swing.
  void Fire(int32_t weapon) {
    game->world.player.currentWeapon = weapon;
    game->input.firePressed = 1;
    WeaponTick(*game);
    game->input.firePressed = 0;
  }

  // Returns a copy in the order of asking, unaffected by a later ClearEffects or SetUp.
  std::vector<SoundRequest> Asked() const {
    const EffectTable& t = game->requests;
    return std::vector<SoundRequest>(t.sounds, t.sounds + t.soundCount);
  }

  std::unique_ptr<GameState> game;
};

// Order counts as well as content. The size check leaves this helper on a mismatch, before the
// loop could index past the shorter list.
void ExpectSounds(const std::vector<SoundRequest>& got, const std::vector<SoundRequest>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].sound, want[i].sound);
    EXPECT_EQ(got[i].x, want[i].x);
    EXPECT_EQ(got[i].y, want[i].y);
  }
}

TEST_F(SoundRequestsTest, ShotsSwingsHitsAndDryFireAskFromWhereTheyHappen) {
  Fire(kWeaponPistol);  // a miss
  ExpectSounds(Asked(), {{SoundId::kPistol, 160, 160}});

  SetUp();
  Add(kKindEnemy, 200, 160, 100);
  Fire(kWeaponKnife);  // 30 damage: hurt
  // The swing sounds at the player, the hit and the cry at the enemy, which keeps 100 − 30 = 70
  // health and so does not die.
  ExpectSounds(
      Asked(),
      {{SoundId::kKnifeSwing, 160, 160}, {SoundId::kKnifeHit, 200, 160}, {SoundId::kEnemyHurt, 200, 160}});

  SetUp();
  Add(kKindEnemy, 300, 160, 10);
  Fire(kWeaponShotgun);
  // A killing shot asks for the death alone, with no hurt sound before it.
  ExpectSounds(Asked(), {{SoundId::kShotgun, 160, 160}, {SoundId::kEnemyDie, 300, 160}});

  SetUp();
  game->world.player.ammo = 0;
  Fire(kWeaponPistol);
  ExpectSounds(Asked(), {{SoundId::kDryFire, 160, 160}});
}

TEST_F(SoundRequestsTest, ABarrelAsksForItsBlastAndForEveryoneItHurts) {
  // The barrel stands 60 ahead on the line of fire. Both enemies are 40 to the side of that line,
  // about 64 and 45 from the barrel, so the blast reaches them and not the shot.
  Add(kKindBarrel, 300, 160);
  Add(kKindEnemy, 350, 200, 100);  // hurt by the blast
  Add(kKindEnemy, 320, 120, 50);   // killed by it
  game->world.player.x = 240;      // within the blast's reach of the player
  game->world.player.health = 20;  // and killed by it
  Fire(kWeaponPistol);
  // Victims follow the blast in table order, with the player last.
  ExpectSounds(Asked(), {{SoundId::kPistol, 240, 160},
                         {SoundId::kBarrelExplode, 300, 160},
                         {SoundId::kEnemyHurt, 350, 200},
                         {SoundId::kEnemyDie, 320, 120},
                         {SoundId::kPlayerDie, 240, 160}});
}

TEST_F(SoundRequestsTest, EntitiesAskOnWakingStrikingAndBeingPickedUpOrSwitched) {
  const int32_t enemy = Add(kKindEnemy, 200, 160);
  Add(kKindHealth, 170, 170);
  Add(kKindAmmo, 150, 150);
  Add(kKindKey, 160, 180);
  Add(kKindSwitch, 180, 160);
  game->world.player.health = 50;
  game->input.usePressed = 1;
  EntityTick(*game);
  // One tick serves every entity, and the requests come in the order the entities were added.
  ExpectSounds(Asked(), {{SoundId::kEnemyWake, 200, 160},
                         {SoundId::kPickupHealth, 170, 170},
                         {SoundId::kPickupAmmo, 150, 150},
                         {SoundId::kPickupKey, 160, 180},
                         {SoundId::kSwitch, 180, 160}});
  // A chasing enemy does not wake again; its blow hurts.
  ClearEffects(game->requests);
  game->world.entities.records[enemy].x = 180;
  // One tick short of the strike, so a single EntityTick lands the blow. usePressed is still 1 and
  // the player has not moved, yet the pickups and the switch must not ask again.
  game->world.entityStates.timer[enemy] = kEnemyStrikeTicks - 1;
  EntityTick(*game);
  ExpectSounds(Asked(), {{SoundId::kPlayerHurt, 160, 160}});
}

TEST_F(SoundRequestsTest, DoorsAskFromTheirCellAndAPortalFromThePlayer) {
  SetCell(game->world.grid, 3, 2, kCellClosedDoor);  // 60 ahead of (160, 160) lies in cell (3, 2)
  UseAction(*game);
  UseAction(*game);
  // Door sounds come from the middle of the cell: 3 · 64 + 32 = 224 and 2 · 64 + 32 = 160.
  ExpectSounds(Asked(), {{SoundId::kDoorOpen, 224, 160}, {SoundId::kDoorClose, 224, 160}});
  ClearEffects(game->requests);
  RequestTransition(*game, "elsewhere.dat", 2, 2, 0, 1);
  RequestTransition(*game, "elsewhere.dat", 2, 2, 0, 1);  // under way already: nothing new
  ExpectSounds(Asked(), {{SoundId::kPortal, 160, 160}});
}

TEST(SoundRequestTable, AFullTableKeepsTheHigherPrioritiesAndNeverTheOtherEffects) {
  auto table = std::make_unique<EffectTable>();
  while (table->count < kMaxEffects) PushEffect(*table, EffectKind::kSoundStop);
  // The other effects are already at their limit here, so these requests fit only because sounds
  // have their own array and count. Each x records the slot it was pushed into.
  for (int32_t i = 0; i < kMaxSoundRequests; ++i) PushSound(*table, SoundId::kEnemyHurt, i, 0);
  PushSound(*table, SoundId::kDryFire, 1000, 0);    // lower than all: dropped
  PushSound(*table, SoundId::kEnemyHurt, 1001, 0);  // equal: dropped
  PushSound(*table, SoundId::kPlayerDie, 1002, 0);  // higher: takes the first lowest
  EXPECT_EQ(table->soundCount, kMaxSoundRequests);
  EXPECT_EQ(table->count, kMaxEffects);
  EXPECT_EQ(table->sounds[0].sound, SoundId::kPlayerDie);
  EXPECT_EQ(table->sounds[0].x, 1002);
  // Slot 1 still holds its own request: the newcomer replaced slot 0 in place and shifted nothing.
  EXPECT_EQ(table->sounds[1].x, 1);
  ClearEffects(*table);
  EXPECT_EQ(table->soundCount, 0);
}

}  // namespace

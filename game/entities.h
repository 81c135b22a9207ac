// The entities' tick: enemies wake, chase and strike, dying enemies vanish, pickups are taken by touch and
// switches toggle with the use key. Also the damage operations that enemy strikes and weapons share.
#pragma once

#include <cstdint>

#include "world/world.h"

struct GameState;

// EntityState::state of an enemy.
enum EnemyPhase : int32_t {
  kEnemyIdle = 0,
  kEnemyChasing = 1,
  kEnemyDying = 3,
};

// EntityState::state of a switch.
enum SwitchPosition : int32_t {
  kSwitchOff = 0,
  kSwitchOn = 1,
};

// Enemies.
constexpr int32_t kEnemyStepDeadZone = 16;     // world units: within this on an axis, no step on that axis
constexpr int32_t kEnemyStrikeReachSq = 2304;  // squared world units (48²): the strike count runs within it
constexpr int32_t kEnemyStrikeTicks = 35;      // counted ticks per blow
constexpr int32_t kEnemyStrikeDamage = 8;      // player health per blow, whatever the enemy
constexpr int32_t kEnemyHurtFlashTicks = 6;    // hurt border after a blow
constexpr int32_t kEnemyDyingTicks = 120;      // a dying enemy lies this long, then is gone

// Pickups and switches: reach is a square around the player's centre, half-side in world units.
constexpr int32_t kPickupReach = 31;
constexpr int32_t kSwitchReach = 47;
constexpr int32_t kHealthPackGain = 25;
constexpr int32_t kHealthPackScore = 25;
constexpr int32_t kAmmoBoxGain = 20;
constexpr int32_t kAmmoBoxScore = 10;
constexpr int32_t kKeyScore = 50;

// One tick of every entity in table order, unless gameplay is blocked; stops at once when the player dies.
// Reads the player's position and game.input.usePressed (cleared when a switch takes the press); sets entity
// positions, sprites and states, the player's health, ammo, score, keys, hurtFlashTimer and dead, and the
// message line.
void EntityTick(GameState& game);

// Lowers enemy i's health by damage, not below 0. When it reaches 0 the enemy starts dying (state
// kEnemyDying; its timer is left as it was) and 1 is returned; otherwise 0.
int32_t DamageEnemy(EntityState& states, int32_t i, int32_t damage);

// Lowers the player's health by damage, not below 0; at 0 sets dead and returns 1, otherwise returns 0.
// The hurt border is the caller's.
int32_t DamagePlayer(PlayerState& player, int32_t damage);

// ammo = min(ammo + amount, maxAmmo).
inline void GiveAmmo(PlayerState& player, int32_t amount) {
  player.ammo = player.ammo + amount < player.maxAmmo ? player.ammo + amount : player.maxAmmo;
}

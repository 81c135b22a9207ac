// Weapons and combat: the combat timers, firing the knife, pistol and shotgun, the shot's target search
// along the view, damage and kills, barrel explosions with their blast, and the two flash lights.
#pragma once

#include <cstdint>

#include "light/lighting.h"
#include "world/trig.h"
#include "world/world.h"

struct GameState;

constexpr int32_t kMuzzleFlashLightSlot = 14;
constexpr int32_t kExplosionLightSlot = 15;

// One weapon's figures.
// What a weapon does when fired.
struct WeaponStats {
  int32_t ammoPerShot;  // rounds spent by a shot
  int32_t damage;       // hit points taken from an enemy
  int32_t reach;        // greatest depth hit, world units
  int32_t halfWidth;    // greatest offset across the view hit at scale 1.0, world units
  int32_t cooldown;     // fireCooldown after a shot, ticks
  int32_t flashTicks;   // muzzleFlashTimer after a shot, ticks
  int32_t muzzleLight;  // 1 = a shot lights the muzzle-flash light
};

// The weapon that currentWeapon selects: 0 the knife, 2 the shotgun, any other value the pistol.
const WeaponStats& WeaponFor(int32_t currentWeapon);

// Once per playing tick after the entities, unless gameplay is blocked: counts fireCooldown, muzzleFlashTimer
// and hurtFlashTimer down, then on a fire press with the cooldown run out fires the current weapon. Reads
// options, input.firePressed, grid, trig tables and entities; sets the player's ammunition, timers, score,
// health and death, the hit entities' state, the message line and the muzzle-flash and explosion light
// slots.
void WeaponTick(GameState& game);

// Ray length (1/256 world units) from (x, y) along `angle` to the first solid cell; 0 when the cell of (x, y)
// is solid itself. Reads the grid.
int32_t WallDistanceAhead(const LevelGrid& grid, const TrigTables& trig, int32_t x, int32_t y, int32_t angle);

// The entity a shot from the player's pose hits: the nearest enemy or barrel (not dying, not gone) with
// 16 < depth ≤ reach, depth × 256 < wall and its offset across the view within halfWidth scaled by its scale;
// the earlier in the table on equal depth. -1 when there is none. Reads the world only.
int32_t FindShotTarget(const World& world, const TrigTables& trig, int32_t reach, int32_t halfWidth, int32_t wall);

// Barrel i explodes: it is gone at once, the hurt border flashes, the barrel's score and message, the explosion
// light at the barrel, and the blast's damage to every enemy still there and to the player within their
// reaches (weapons.cpp's barrel constants). Sets entities, entityStates, player, message line, the explosion
// light slot.
void ExplodeBarrel(GameState& game, int32_t i);

// Rewrite the muzzle-flash or the explosion light slot whole: a burst light at (x, y), world units.
void SpawnMuzzleFlashLight(LightingState& lighting, int32_t x, int32_t y);
void SpawnExplosionLight(LightingState& lighting, int32_t x, int32_t y);

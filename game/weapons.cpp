// Weapons and combat: the per-tick combat timers, one shot per fire press, the target search along the
// view, enemy damage and kills, barrel explosions and their blast, and the muzzle-flash and explosion lights.
#include "game/weapons.h"

#include <cstdlib>

#include "game/entities.h"
#include "game/game_state.h"
#include "game/game_text.h"
#include "game/messages.h"
#include "game/play_mode.h"
#include "world/effects.h"
#include "world/fixed.h"
#include "world/grid_ray.h"

namespace {

// Indexed by WeaponId: knife, pistol, shotgun.
constexpr WeaponStats kWeapons[3] = {
    {0, 30, 64, 24, 8, 3, 0},
    {1, 35, 999999, 16, 12, 5, 1},
    {2, 70, 999999, 32, 22, 7, 1},
};
// The sound of a shot (or a swing), by the weapon's row of kWeapons.
constexpr SoundId kShotSounds[3] = {SoundId::kKnifeSwing, SoundId::kPistol, SoundId::kShotgun};
constexpr int32_t kEmptyCooldown = 12;  // ticks: a press without enough ammunition

constexpr int32_t kMinTargetDepth = 16;  // targets at this depth or nearer are never hit, world units
constexpr int32_t kNoTargetDepth = 999999;
constexpr int32_t kShotRaySteps = 66;  // cells the shot ray crosses at most

constexpr int32_t kShotKillScore = 100;
constexpr int32_t kShotKillAmmo = 10;

constexpr int32_t kBarrelScore = 200;
constexpr int32_t kBarrelHurtFlash = 8;    // ticks of the hurt border, wherever the player is
constexpr int32_t kBlastEnemyReach = 128;  // world units on each axis
constexpr int32_t kBlastEnemyDamage = 60;
constexpr int32_t kBlastKillScore = 150;
constexpr int32_t kBlastPlayerReach = 96;  // world units on each axis
constexpr int32_t kBlastPlayerDamage = 25;

// A burst light (a muzzle flash, an explosion): lit at full intensity, loses `decay` per tick and switches
// itself off at 0.
constexpr int32_t kFlashLightType = 3;
constexpr int32_t kFlashLightFlags = 3;  // active, needs line of sight
struct BurstLight {
  int32_t slot;
  int32_t radius;     // world units
  int32_t intensity;  // 0..255
  uint32_t colour;    // 0x00RRGGBB
  int32_t decay;      // intensity lost per tick
};
constexpr BurstLight kMuzzleFlashLight{kMuzzleFlashLightSlot, 350, 240, 0xFFFFEE, 60};
constexpr BurstLight kExplosionLight{kExplosionLightSlot, 450, 255, 0xFFAA33, 12};

void SpawnFlashLight(LightingState& lighting, const BurstLight& spec, int32_t x, int32_t y) {
  LightSource light;
  light.x = x;
  light.y = y;
  light.radius = spec.radius;
  light.baseIntensity = spec.intensity;
  light.intensity = spec.intensity;
  light.type = kFlashLightType;
  light.flags = kFlashLightFlags;
  light.colour = spec.colour;
  light.decay = spec.decay;
  lighting.lights[spec.slot] = light;
}

// |a - b| ≤ reach, the difference taken in 64 bits.
bool Within(int32_t a, int32_t b, int32_t reach) { return std::llabs(static_cast<int64_t>(a) - b) <= reach; }

}  // namespace

const WeaponStats& WeaponFor(int32_t currentWeapon) {
  if (currentWeapon == kWeaponKnife) return kWeapons[kWeaponKnife];
  if (currentWeapon == kWeaponShotgun) return kWeapons[kWeaponShotgun];
  return kWeapons[kWeaponPistol];
}

void SpawnMuzzleFlashLight(LightingState& lighting, int32_t x, int32_t y) {
  SpawnFlashLight(lighting, kMuzzleFlashLight, x, y);
}

void SpawnExplosionLight(LightingState& lighting, int32_t x, int32_t y) {
  SpawnFlashLight(lighting, kExplosionLight, x, y);
}

int32_t WallDistanceAhead(const LevelGrid& grid, const TrigTables& trig, int32_t x, int32_t y, int32_t angle) {
  int32_t cx = x >> kCellShift;
  int32_t cy = y >> kCellShift;
  if (IsSolidCode(GetCell(grid, cx, cy)) != 0) return 0;
  const int32_t a = angle & kAngleMask;
  const int32_t dirX = trig.cosTable[a];
  const int32_t dirY = trig.sinTable[a];
  const int32_t deltaX = StepLength(dirX);
  const int32_t deltaY = StepLength(dirY);
  int32_t stepX = 1;
  int32_t stepY = 1;
  int32_t firstX = 0;
  int32_t firstY = 0;
  FirstCrossing(x, cx, dirX, deltaX, &stepX, &firstX);
  FirstCrossing(y, cy, dirY, deltaY, &stepY, &firstY);

  // The lengths are compared and summed as unsigned words; on a tie the cell beside on x decides first.
  uint32_t sideX = static_cast<uint32_t>(firstX);
  uint32_t sideY = static_cast<uint32_t>(firstY);
  uint32_t last = 0;
  for (int32_t i = 0; i < kShotRaySteps; ++i) {
    if (sideX < sideY) {
      last = sideX;
      sideX += static_cast<uint32_t>(deltaX);
      cx += stepX;
    } else {
      if (sideX == sideY && IsSolidCode(GetCell(grid, cx + stepX, cy)) != 0) {
        return static_cast<int32_t>(sideX);
      }
      last = sideY;
      sideY += static_cast<uint32_t>(deltaY);
      cy += stepY;
    }
    if (IsSolidCode(GetCell(grid, cx, cy)) != 0) return static_cast<int32_t>(last);
  }
  return static_cast<int32_t>(last);
}

int32_t FindShotTarget(const World& world, const TrigTables& trig, int32_t reach, int32_t halfWidth,
                       int32_t wall) {
  const PlayerState& player = world.player;
  // The view direction turned onto the x axis: c is the cosine of the view angle, s the negated sine.
  const int32_t b = (kAngleCount - player.angle) & kAngleMask;
  const int32_t c = trig.cosTable[b];
  const int32_t s = trig.sinTable[b];
  const EntityState& states = world.entityStates;

  int32_t best = -1;
  int32_t bestDepth = kNoTargetDepth;
  for (int32_t i = 0; i < world.entities.entityCount; ++i) {
    const EntityRecord& e = world.entities.records[i];
    const int32_t kind = states.kind[i];
    if (kind != kKindEnemy && kind != kKindBarrel) continue;
    if (states.state[i] == kEnemyDying || e.sprite == 0) continue;
    const int32_t dx = e.x - player.x;
    const int32_t dy = e.y - player.y;
    const int32_t depth = Mul16(dx, c) - Mul16(dy, s);  // along the view
    if (depth <= kMinTargetDepth || depth > reach) continue;
    if (static_cast<int32_t>(static_cast<uint32_t>(depth) * 256u) >= wall) continue;
    const int32_t side = Mul16(dx, s) + Mul16(dy, c);  // across the view
    const int32_t scale = e.scale == 0 ? 65536 : e.scale;
    const int32_t hw = static_cast<int32_t>(static_cast<uint32_t>(scale) * static_cast<uint32_t>(halfWidth)) >> 16;
    if (std::llabs(static_cast<int64_t>(side)) > hw) continue;
    if (depth < bestDepth) {
      best = i;
      bestDepth = depth;
    }
  }
  return best;
}

void ExplodeBarrel(GameState& game, int32_t i) {
  World& world = game.world;
  EntityRecord& barrel = world.entities.records[i];
  EntityState& states = world.entityStates;
  PlayerState& player = world.player;

  states.state[i] = kEnemyDying;
  barrel.sprite = 0;
  player.hurtFlashTimer = kBarrelHurtFlash;
  player.score += kBarrelScore;
  ShowMessage(game.message, kBarrelExplodedMessage);
  PushSound(game.requests, SoundId::kBarrelExplode, barrel.x, barrel.y);
  SpawnExplosionLight(game.lighting, barrel.x, barrel.y);

  // Walls do not shield and other barrels are not set off. Enemies already gone (sprite 0) are left alone:
  // they are neither hurt nor counted. A blast kill keeps the enemy's timer and gives no ammunition.
  for (int32_t j = 0; j < world.entities.entityCount; ++j) {
    const EntityRecord& e = world.entities.records[j];
    if (j == i || states.kind[j] != kKindEnemy || states.state[j] == kEnemyDying || e.sprite == 0) continue;
    if (!Within(e.x, barrel.x, kBlastEnemyReach) || !Within(e.y, barrel.y, kBlastEnemyReach)) continue;
    const int32_t killed = DamageEnemy(states, j, kBlastEnemyDamage);
    if (killed != 0) player.score += kBlastKillScore;
    PushSound(game.requests, killed != 0 ? SoundId::kEnemyDie : SoundId::kEnemyHurt, e.x, e.y);
  }

  if (Within(player.x, barrel.x, kBlastPlayerReach) && Within(player.y, barrel.y, kBlastPlayerReach)) {
    const int32_t died = DamagePlayer(player, kBlastPlayerDamage);
    PushSound(game.requests, died != 0 ? SoundId::kPlayerDie : SoundId::kPlayerHurt, player.x, player.y);
  }
}

void WeaponTick(GameState& game) {
  if (IsGameplayBlocked(game)) return;
  World& world = game.world;
  PlayerState& player = world.player;
  if (player.fireCooldown != 0) player.fireCooldown -= 1;
  if (player.muzzleFlashTimer != 0) player.muzzleFlashTimer -= 1;
  if (player.hurtFlashTimer != 0) player.hurtFlashTimer -= 1;

  // One shot per press: firePressed is a just-pressed flag.
  const GameOptions& options = game.options;
  if (options.weaponsEnabled == 0 || options.showWeapons == 0 || player.currentWeapon == kWeaponNone ||
      game.input.firePressed == 0 || player.fireCooldown != 0) {
    return;
  }
  const WeaponStats& weapon = WeaponFor(player.currentWeapon);
  if (weapon.ammoPerShot > 0 && player.ammo < weapon.ammoPerShot) {
    player.fireCooldown = kEmptyCooldown;  // no shot, no flash; the shotgun does not fall back to the pistol
    PushSound(game.requests, SoundId::kDryFire, player.x, player.y);
    return;
  }
  player.ammo -= weapon.ammoPerShot;
  player.fireCooldown = weapon.cooldown;
  player.muzzleFlashTimer = weapon.flashTicks;
  if (weapon.muzzleLight != 0) SpawnMuzzleFlashLight(game.lighting, player.x, player.y);
  PushSound(game.requests, kShotSounds[&weapon - kWeapons], player.x, player.y);

  const int32_t wall = WallDistanceAhead(world.grid, game.trig, player.x, player.y, player.angle);
  const int32_t target = FindShotTarget(world, game.trig, weapon.reach, weapon.halfWidth, wall);
  if (target < 0) return;  // a miss: the ammunition is spent and the timers set all the same

  const EntityRecord& hit = world.entities.records[target];
  if (player.currentWeapon == kWeaponKnife) PushSound(game.requests, SoundId::kKnifeHit, hit.x, hit.y);
  if (world.entityStates.kind[target] == kKindEnemy) {
    const int32_t killed = DamageEnemy(world.entityStates, target, weapon.damage);
    if (killed != 0) {
      world.entityStates.timer[target] = 0;  // the dying count starts
      player.score += kShotKillScore;
      GiveAmmo(player, kShotKillAmmo);
    }
    PushSound(game.requests, killed != 0 ? SoundId::kEnemyDie : SoundId::kEnemyHurt, hit.x, hit.y);
  } else {
    ExplodeBarrel(game, target);  // whatever the damage
  }
}

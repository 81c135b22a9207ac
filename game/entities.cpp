// The entities' tick: enemy chase and strikes, dying enemies, pickups and switches, in table order.
#include "game/entities.h"

#include "game/game_state.h"
#include "game/game_text.h"
#include "game/play_mode.h"
#include "world/effects.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// -speed, 0 or +speed: the step toward the player on one axis, none within the dead zone.
int32_t StepToward(int32_t delta, int32_t speed) {
  if (delta > kEnemyStepDeadZone) return speed;
  if (delta < -kEnemyStepDeadZone) return -speed;
  return 0;
}

// One enemy's tick. dx, dy: player minus enemy, d2 their squared length, all from before the step.
void EnemyTick(GameState& game, int32_t i, int32_t dx, int32_t dy, int32_t d2) {
  World& world = game.world;
  EntityRecord& e = world.entities.records[i];
  EntityState& s = world.entityStates;

  if (s.state[i] == kEnemyDying) {
    s.timer[i] += 1;
    if (s.timer[i] >= kEnemyDyingTicks) e.sprite = 0;
    return;
  }
  if (d2 > s.range[i] * s.range[i]) return;  // out of range: stands still, keeps its state and count
  if (s.state[i] != kEnemyChasing) PushSound(game.requests, SoundId::kEnemyWake, e.x, e.y);
  s.state[i] = kEnemyChasing;

  // Axis by axis, x first; only the centre point is tested, and the y test sees the new x.
  const int32_t mx = StepToward(dx, s.speed[i]);
  const int32_t my = StepToward(dy, s.speed[i]);
  if (mx != 0 && IsSolidCode(GetCell(world.grid, (e.x + mx) >> kCellShift, e.y >> kCellShift)) == 0) {
    e.x += mx;
  }
  if (my != 0 && IsSolidCode(GetCell(world.grid, e.x >> kCellShift, (e.y + my) >> kCellShift)) == 0) {
    e.y += my;
  }

  if (d2 > kEnemyStrikeReachSq) return;  // the count waits while the player is out of reach
  s.timer[i] += 1;
  if (s.timer[i] < kEnemyStrikeTicks) return;
  s.timer[i] = 0;
  world.player.hurtFlashTimer = kEnemyHurtFlashTicks;
  const int32_t died = DamagePlayer(world.player, kEnemyStrikeDamage);
  PushSound(game.requests, died != 0 ? SoundId::kPlayerDie : SoundId::kPlayerHurt, world.player.x, world.player.y);
}

// A pickup within reach: taken (sprite and kind cleared) unless it is a health pack at full health.
void PickupTick(GameState& game, int32_t i) {
  PlayerState& p = game.world.player;
  EntityState& s = game.world.entityStates;
  const EntityRecord& e = game.world.entities.records[i];
  switch (s.kind[i]) {
    case kKindHealth:
      if (p.health >= p.maxHealth) return;
      p.health = p.health + kHealthPackGain < p.maxHealth ? p.health + kHealthPackGain : p.maxHealth;
      p.score += kHealthPackScore;
      ShowMessage(game.message, kHealthMessage);
      PushSound(game.requests, SoundId::kPickupHealth, e.x, e.y);
      break;
    case kKindAmmo:
      GiveAmmo(p, kAmmoBoxGain);
      p.score += kAmmoBoxScore;
      ShowMessage(game.message, kAmmoMessage);
      PushSound(game.requests, SoundId::kPickupAmmo, e.x, e.y);
      break;
    case kKindKey:
      p.keys += 1;
      p.score += kKeyScore;
      ShowMessage(game.message, kKeyMessage);
      PushSound(game.requests, SoundId::kPickupKey, e.x, e.y);
      break;
    default: return;
  }
  game.world.entities.records[i].sprite = 0;
  s.kind[i] = kKindInert;
}

// A switch within reach of a use press takes the press, so one press toggles at most one switch.
void SwitchTick(GameState& game, int32_t i) {
  game.input.usePressed = 0;
  int32_t& position = game.world.entityStates.state[i];
  position ^= 1;
  ShowMessage(game.message, position == kSwitchOn ? kSwitchOnMessage : kSwitchOffMessage);
  const EntityRecord& e = game.world.entities.records[i];
  PushSound(game.requests, SoundId::kSwitch, e.x, e.y);
}

}  // namespace

int32_t DamageEnemy(EntityState& states, int32_t i, int32_t damage) {
  states.health[i] = states.health[i] > damage ? states.health[i] - damage : 0;
  if (states.health[i] != 0) return 0;
  states.state[i] = kEnemyDying;
  return 1;
}

int32_t DamagePlayer(PlayerState& player, int32_t damage) {
  player.health = player.health > damage ? player.health - damage : 0;
  if (player.health != 0) return 0;
  player.dead = 1;
  return 1;
}

void EntityTick(GameState& game) {
  World& world = game.world;
  const PlayerState& p = world.player;
  // A death blocks play, so the loop ends with the blow that killed: later entities see nothing of this tick.
  for (int32_t i = 0; i < world.entities.entityCount && !IsGameplayBlocked(game); ++i) {
    const EntityRecord& e = world.entities.records[i];
    if (e.sprite == 0) continue;
    const int32_t dx = p.x - e.x;
    const int32_t dy = p.y - e.y;
    const int32_t d2 = dx * dx + dy * dy;
    switch (world.entityStates.kind[i]) {
      case kKindEnemy: EnemyTick(game, i, dx, dy, d2); break;
      case kKindHealth:
      case kKindAmmo:
      case kKindKey:
        if (Abs(dx) <= kPickupReach && Abs(dy) <= kPickupReach) PickupTick(game, i);
        break;
      case kKindSwitch:
        if (Abs(dx) <= kSwitchReach && Abs(dy) <= kSwitchReach && game.input.usePressed != 0) {
          SwitchTick(game, i);
        }
        break;
      default:  // inert and barrels: barrels react only to weapons
        break;
    }
  }
}

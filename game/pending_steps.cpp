// Placeholder bodies of the tick steps that other subsystems will provide (see game/pending_steps.h).
#include "game/pending_steps.h"

#include "game/game_state.h"

// Enemies wake, chase and attack; pickups, switches and barrels react to the player.
void EntityTick(GameState&) {}
// Cooldown and flash timers count down; a fire press attacks with the current weapon.
void WeaponTick(GameState&) {}
// The light animation counter advances; flash, pulse and flicker lights update their intensity.
void AnimateLights(GameState&) {}

// One 1/60-second step of the game: play-mode choice, option and pause-menu keys, then the work of the mode.
#pragma once

#include <cstdint>

#include "game/options.h"

struct GameState;

// Runs one game tick: sets frozenThisTick, handles the keys (unless unfocused), runs the mode's work (unless a
// clock reset was asked for), and always ends by clearing the just-pressed key flags.
void GameTick(GameState& game);

// The play mode for the current state, first match of: unfocused, paused, transition, dead, cutscene, playing.
PlayMode SelectPlayMode(const GameState& game);

// Non-zero when something earlier in this tick changed the world or stopped play: frozenThisTick, death, an
// active or requested cutscene, a transition under way, or the pause.
int32_t IsGameplayBlocked(const GameState& game);

// Esc, the pause-menu items while paused, else M, F1/H and (only while playing) F, L and the weapon keys.
// Reads game.input; sets options, lighting settings, currentWeapon, and the clock-reset and quit requests.
void HandleKeyActions(GameState& game);

// One 1/60-second step of the game: play-mode choice, option and pause-menu keys, then the work of the mode.
#pragma once

#include <cstdint>

#include "game/play_mode.h"

struct GameState;

// Runs one game tick: resets the tick scratch (frozenThisTick set), handles the keys (unless unfocused), runs
// the mode's work (unless a clock reset was asked for), and always ends by clearing the just-pressed key flags.
// Changes only game; what the shell must do (sounds, problem lines, quit, clock reset) is appended to
// game.requests, which the caller carries out after the tick.
void GameTick(GameState& game);

// F9 (the quick load, which ends the key handling) and F5 (the quick save while playing or paused, else the
// refusal on the message line), then Esc, the pause-menu items while paused, else M, F1/H and (only while
// playing) F, L and the weapon keys. Reads game.input; sets options, lighting settings, currentWeapon and the
// message line; asks for the load, the save, the clock reset and the quit.
void HandleKeyActions(GameState& game);

// The player's tick: the cutscene start, step and skip, turning, the use action, walking and strafing with box
// collision against the grid, and the walk-in portal check.
#pragma once

#include <cstdint>

#include "game/movement.h"

struct GameState;

// One tick of the player, run in the Playing and Cutscene modes. Reads game.input and the trig tables; sets
// game.tick.frozenThisTick (cleared only when normal play goes on), the player's pose and game.movement.
void PlayerTick(GameState& game);

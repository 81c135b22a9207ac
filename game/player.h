// The player's tick: the cutscene hand-off, turning, the use action, walking and strafing with box collision
// against the grid, and the walk-in portal check.
#pragma once

#include <cstdint>

#include "game/movement.h"

struct GameState;
struct World;

// One tick of the player, run in the Playing and Cutscene modes. Reads game.input and the trig tables; sets
// frozenThisTick (cleared only when normal play goes on), the player's pose and game.movement.
void PlayerTick(GameState& game);

// 1 when the player's collision box (radius units each way) centred at (x, y) touches only enterable cells
// (empty, open doors, portal cells); everything outside the grid blocks.
int32_t CanStandAt(const World& world, int32_t x, int32_t y);

// Ends any cutscene: the player takes the camera's pose when a cutscene was running and the player can stand
// there; then the movement remainders, StopCutscene, and the portal trigger set to the player's cell (so the
// cell the player ends in does not fire at once).
void EndCutscene(GameState& game);

// The player's tick: the cutscene hand-off, turning, the use action, walking and strafing with box collision
// against the grid, and the walk-in portal check.
#pragma once

#include <cstdint>

#include "game/movement.h"

struct Engine;
struct World;

// One tick of the player, run in the Playing and Cutscene modes. Reads engine.input and the trig tables; sets
// frozenThisTick (cleared only when normal play goes on), the player's pose and engine.movement.
void PlayerTick(Engine& engine);

// 1 when the player's collision box (radius units each way) centred at (x, y) touches no blocking cell: only
// empty cells, open doors and portal cells are free, and everything outside the grid blocks.
int32_t CanStandAt(const World& world, int32_t x, int32_t y);

// A busy lit test scene for the renderer's tests, benchmarks and frame counter: a pillared hall lit by 13
// coloured lights that need line of sight, a lightmap with a colour of its own per cell, the flashlight on,
// a see-through grate with a further room and a portal behind it, and the full table of 32 billboards.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// Where the scene is seen from: inside the hall, the grate ahead.
constexpr int32_t kBusySceneEyeX = 330;
constexpr int32_t kBusySceneEyeY = 1000;
constexpr int32_t kBusySceneEyeAngle = 20;

// Installs the scene into game: grid, entities, colours, lighting (mode `lightingMode`) and the player's pose.
// The trig tables are not touched.
void BuildBusyLitScene(GameState& game, int32_t lightingMode);

// Doors and portals: the use target ahead of the player, the use action, the walk-in portal check and the
// use prompt.
#pragma once

#include <cstdint>

struct GameState;

constexpr int32_t kUseReach = 60;  // world units ahead of the player

struct CellPos {
  int32_t x;
  int32_t y;
};

// The cell holding the point kUseReach world units ahead of the player along the view angle.
CellPos UseTarget(const GameState& game);

// Opens or closes the door ahead, or fires the first portal on the target cell.
void UseAction(GameState& game);

// Fires the first portal of the player's cell on the tick the player's centre enters that cell.
void CheckWalkInPortal(GameState& game);

enum UsePrompt : int32_t { kPromptNone = 0, kPromptDoor = 1, kPromptPortal = 2 };
// What the use key would act on now.
int32_t GetUsePrompt(const GameState& game);

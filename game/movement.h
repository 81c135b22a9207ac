// Sub-unit motion carried between ticks by the player's movement.
#pragma once

#include <cstdint>

struct MovementState {
  int32_t moveRemainderX = 0;  // 16.16 world units not yet walked
  int32_t moveRemainderY = 0;
};

inline void ResetMovementRemainders(MovementState& movement) {
  movement.moveRemainderX = 0;
  movement.moveRemainderY = 0;
}

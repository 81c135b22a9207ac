// The first steps of a walk through the grid along a 16.16 direction, shared by the view rays and the shot
// ray: the ray length per cell crossed on one axis and the length to the first grid line. Ray lengths are in
// 1/256 world units.
#pragma once

#include <cstdint>

#include "world/fixed.h"
#include "world/world.h"

constexpr uint32_t kUnitStepLength = 0x40000000;  // ray length per cell for a unit direction, × 65536
constexpr int32_t kNoStepLength = 0x3FFFFFFF;     // step length and first crossing of an axis never stepped

// Ray length per cell crossed on one axis: 0x40000000 / |dir| (unsigned), or kNoStepLength when dir is 0.
inline int32_t StepLength(int32_t dir) {
  if (dir == 0) return kNoStepLength;
  uint32_t magnitude = dir < 0 ? 0u - static_cast<uint32_t>(dir) : static_cast<uint32_t>(dir);
  return static_cast<int32_t>(kUnitStepLength / magnitude);
}

// Step direction (±1) and ray length to the first grid line crossed on one axis, from position `pos` (world
// units) in cell `cell` (pos >> 6): (distance to the line × delta) >> 6, 64-bit product, low 32 bits kept.
inline void FirstCrossing(int32_t pos, int32_t cell, int32_t dir, int32_t delta, int32_t* step,
                          int32_t* sideDist) {
  if (dir == 0) {
    *step = 1;
    *sideDist = kNoStepLength;
  } else if (dir < 0) {
    *step = -1;
    *sideDist = MulShift(pos - cell * kCellSize, delta, kCellShift);
  } else {
    *step = 1;
    *sideDist = MulShift((cell + 1) * kCellSize - pos, delta, kCellShift);
  }
}

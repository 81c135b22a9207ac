// The sine and cosine tables every layer turns angles with: 512 entries of 16.16, built once at start-up.
#pragma once

#include <cstdint>

#include "world/world.h"

struct TrigTables {
  int32_t sinTable[kAngleCount] = {};  // 16.16, entry i = round(sin(i·π/256)·65536)
  int32_t cosTable[kAngleCount] = {};  // 16.16
};

// Fills both tables; the one place outside the projection tables where floating point is used.
void BuildTrigTables(TrigTables& trig);

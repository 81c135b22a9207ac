// Trigonometry and projection tables, built once with floating point and read everywhere afterwards.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"

struct ProjectionTables {
  int32_t sinTable[512] = {};     // 16.16, entry i = round(sin(i·π/256)·65536)
  int32_t cosTable[512] = {};     // 16.16
  int32_t columnAngle[kScreenWidth] = {};  // angle offset of each screen column, -48..48
  int32_t columnCos[kScreenWidth] = {};    // cosTable[columnAngle[c] & 511], 16.16
};

void BuildProjectionTables(ProjectionTables& tables);

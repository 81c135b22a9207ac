// The column tables of the projection: the angle offset of every screen column and its cosine, built once.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"
#include "world/trig.h"

struct ProjectionTables {
  int32_t columnAngle[kScreenWidth] = {};  // angle offset of each screen column, -48..48
  int32_t columnCos[kScreenWidth] = {};    // cosTable[columnAngle[c] & 511], 16.16
};

// Fills the column tables from the trigonometry tables (which must be built first).
void BuildProjectionTables(ProjectionTables& tables, const TrigTables& trig);

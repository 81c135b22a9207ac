// The column tables of the projection: the angle offset of every screen column, its cosine and the run of
// columns that share its ray, built once.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"
#include "world/trig.h"

struct ProjectionTables {
  int32_t columnAngle[kScreenWidth] = {};  // angle offset of each screen column, -48..48
  int32_t columnCos[kScreenWidth] = {};    // cosTable[columnAngle[c] & 511], 16.16
  // The column after the run of neighbouring columns that share column c's angle and cosine (and so cast the
  // same ray), c + 1..320.
  int32_t runEnd[kScreenWidth] = {};
};

// Fills the column tables from the trigonometry tables (which must be built first).
void BuildProjectionTables(ProjectionTables& tables, const TrigTables& trig);

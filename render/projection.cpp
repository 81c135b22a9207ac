// The column tables: floating point once at start-up.
#include "render/projection.h"

#include <cmath>

namespace {

// Single-precision constants, promoted to double where they are used: tan 33.75° (half the horizontal
// field of view) and 256/π (angle units per radian).
constexpr float kHalfFieldTan = 0.6681786f;
constexpr float kAngleUnitsPerRadian = 81.48733f;

}  // namespace

void BuildProjectionTables(ProjectionTables& tables, const TrigTables& trig) {
  for (int32_t c = 0; c < kScreenWidth; ++c) {
    double t = (c - 160.0) / 160.0 * static_cast<double>(kHalfFieldTan);
    tables.columnAngle[c] =
        static_cast<int32_t>(std::lround(std::atan(t) * static_cast<double>(kAngleUnitsPerRadian)));
    tables.columnCos[c] = trig.cosTable[tables.columnAngle[c] & kAngleMask];
  }
  for (int32_t c = kScreenWidth - 1; c >= 0; --c) {
    const bool sameAsNext = c + 1 < kScreenWidth && tables.columnAngle[c + 1] == tables.columnAngle[c] &&
                            tables.columnCos[c + 1] == tables.columnCos[c];
    tables.runEnd[c] = sameAsNext ? tables.runEnd[c + 1] : c + 1;
  }
}

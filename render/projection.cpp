// The trigonometry and column tables: the one place floating point is used, once at start-up.
#include "render/projection.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Single-precision constants, promoted to double where they are used: tan 33.75° (half the horizontal
// field of view) and 256/π (angle units per radian).
constexpr float kHalfFieldTan = 0.6681786f;
constexpr float kAngleUnitsPerRadian = 81.48733f;

inline int32_t RoundToInt(double value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

void BuildProjectionTables(ProjectionTables& tables) {
  for (int32_t i = 0; i < 512; ++i) {
    double angle = kPi * i / 256.0;
    tables.cosTable[i] = RoundToInt(std::cos(angle) * 65536.0);
    tables.sinTable[i] = RoundToInt(std::sin(angle) * 65536.0);
  }
  for (int32_t c = 0; c < kScreenWidth; ++c) {
    double t = (c - 160.0) / 160.0 * static_cast<double>(kHalfFieldTan);
    tables.columnAngle[c] = RoundToInt(std::atan(t) * static_cast<double>(kAngleUnitsPerRadian));
    tables.columnCos[c] = tables.cosTable[tables.columnAngle[c] & 511];
  }
}

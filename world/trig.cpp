// The trigonometry tables, built with floating point once at start-up.
#include "world/trig.h"

#include <cmath>

void BuildTrigTables(TrigTables& trig) {
  constexpr double kPi = 3.14159265358979323846;
  for (int32_t i = 0; i < kAngleCount; ++i) {
    double angle = kPi * i / 256.0;
    trig.cosTable[i] = static_cast<int32_t>(std::lround(std::cos(angle) * 65536.0));
    trig.sinTable[i] = static_cast<int32_t>(std::lround(std::sin(angle) * 65536.0));
  }
}

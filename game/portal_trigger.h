// The walk-in portal trigger's memory of the last cell it fired on (or suppressed).
#pragma once

#include <cstdint>

struct PortalTrigger {
  int32_t lastTriggerCell = -1;  // cell index y * 32 + x; -1 = none
};

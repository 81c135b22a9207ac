// Level transitions: the request, the fade out, the load at full black, the fade in, and the load-error timer.
#pragma once

#include <cstdint>

enum TransitionPhase : int32_t {
  kTransitionIdle = 0,
  kTransitionFadingOut = 1,
  kTransitionLoading = 2,
  kTransitionFadingIn = 3,
};

struct TransitionState {
  int32_t state = kTransitionIdle;
  int32_t fadeLevel = 0;         // 0..16 sixteenths of darkness; 16 is black
  char destFile[32] = {};        // NUL-terminated, at most 31 characters
  int32_t destX = 0;             // destination cell column
  int32_t destY = 0;             // destination cell row
  int32_t destAngle = 0;         // angle units
  int32_t loadErrorTimer = 0;    // ticks left of "Cannot load destination level"
};

// The game options and the per-tick freeze flag.
#pragma once

#include <cstdint>

struct GameOptions {
  int32_t paused = 0;
  int32_t weaponsEnabled = 1;
  int32_t showWeapons = 1;      // always written with the value of weaponsEnabled
  int32_t crosshairShown = 1;
  int32_t debugHud = 0;
  uint8_t minimapShown = 1;
  int32_t frozenThisTick = 0;   // the rest of this tick's gameplay work is skipped
};

enum PlayMode : int32_t {
  kModePlaying = 0,
  kModeCutscene = 1,
  kModeTransition = 2,
  kModeDead = 3,
  kModePaused = 4,
  kModeUnfocused = 6,
};

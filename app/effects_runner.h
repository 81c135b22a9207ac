// The shell's side of the effect table: carrying out what the engine asked for, in the order it asked.
#pragma once

#include "world/effects.h"

// What of the carried-out effects the caller must act on itself.
struct EffectsCarriedOut {
  bool quit = false;        // the main loop ends after this pass's frame
  bool clockReset = false;  // the clock drops its pending time and runs no further tick in this pass
};

// Carries out every effect in table order (sound cues and stops through the platform's wave playback,
// problem lines through platform::ReportProblem), then empties the table. Quit and clock reset are returned.
EffectsCarriedOut CarryOutEffects(EffectTable& effects);

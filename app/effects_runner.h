// The shell's side of the effect table: carrying out what the engine asked for, in the order it asked.
#pragma once

#include "world/effects.h"

// What of the carried-out effects the caller must act on itself.
struct EffectsCarriedOut {
  bool quit = false;        // the main loop ends after this pass's frame
  bool clockReset = false;  // the clock drops its pending time and runs no further tick in this pass
  bool save = false;        // the quick save is to be written
  bool load = false;        // the quick save is to be put into play
  bool autosave = false;    // the autosave of a level's start is to be written
};

// Carries out every effect in table order (sound cues and stops through the platform's wave playback,
// problem lines through platform::ReportProblem), then empties the table. Quit, clock reset and the saves are
// returned.
EffectsCarriedOut CarryOutEffects(EffectTable& effects);

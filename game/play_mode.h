// The play-mode gate at the bottom of the game layer: which mode a tick runs in, and whether the rest of a
// tick's gameplay work is skipped because something earlier in it changed the world.
#pragma once

#include <cstdint>

struct GameState;

enum PlayMode : int32_t {
  kModePlaying = 0,
  kModeCutscene = 1,
  kModeTransition = 2,
  kModeDead = 3,
  kModePaused = 4,
  kModeUnfocused = 6,
};

// Scratch of the tick under way; GameTick resets it at its start, nothing else outlives the tick.
struct TickScratch {
  int32_t frozenThisTick = 0;  // the rest of this tick's gameplay work is skipped
};

// The play mode for the current state, first match of: unfocused, paused, transition, dead, cutscene, playing.
PlayMode SelectPlayMode(const GameState& game);

// True when something earlier in this tick changed the world or stopped play: frozenThisTick, death, an
// active or requested cutscene, a transition under way, or the pause.
bool IsGameplayBlocked(const GameState& game);

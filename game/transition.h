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
  int32_t fadeLevel = 0;       // 0..16 sixteenths of darkness; 16 is black
  char destFile[32] = {};      // NUL-terminated, at most 31 characters
  int32_t destX = 0;           // destination cell column
  int32_t destY = 0;           // destination cell row
  int32_t destAngle = 0;       // angle units
  int32_t loadErrorTimer = 0;  // ticks left of "Cannot load destination level"
};

struct GameState;

constexpr int32_t kLoadErrorTicks = 180;
constexpr int32_t kFadeSteps = 16;

// Asks for a level change; ignored while a transition runs. Sets game.tick.frozenThisTick, stores the destination
// (the name cut to 31 characters), and either starts the fade out or loads at once.
void RequestTransition(GameState& game, const char* fileName, uint32_t cellX, uint32_t cellY, uint32_t angle,
                       uint8_t fade);
// Loads the stored destination at its cell and angle; on failure arms the load-error timer and asks for the
// problem line.
void PerformTransitionLoad(GameState& game);
// One tick of a transition under way: fade out, load at full black, fade in.
void TransitionTick(GameState& game);

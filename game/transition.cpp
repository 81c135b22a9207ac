// Level transitions: request, fade out, load at full black, fade in, and the load-error timer.
#include "game/transition.h"

#include "game/game_state.h"
#include "game/level_load.h"
#include "game/load_report.h"
#include "world/effects.h"

// Changes level through a small state machine that TransitionTick advances one step per call. A
// request is taken only while idle, so a second one cannot overwrite the stored destination during
// a fade. With fade 0 the load runs inside the request itself; otherwise it waits for full black.
void RequestTransition(GameState& game, const char* fileName, uint32_t cellX, uint32_t cellY, uint32_t angle,
                       uint8_t fade) {
  TransitionState& t = game.transition;
  if (t.state != kTransitionIdle) return;
  game.tick.frozenThisTick = 1;
  PushSound(game.requests, SoundId::kPortal, game.world.player.x, game.world.player.y);
  size_t i = 0;
  for (; i < sizeof t.destFile; ++i) {
    t.destFile[i] = fileName[i];
    if (fileName[i] == '\0') break;
  }
  // i reaches 32 only when no NUL was copied, so a 40-character name keeps its first 31.
  if (i == sizeof t.destFile) t.destFile[sizeof t.destFile - 1] = '\0';
  t.destX = static_cast<int32_t>(cellX);
  t.destY = static_cast<int32_t>(cellY);
  t.destAngle = static_cast<int32_t>(angle);
  if (fade != 0) {
    t.state = kTransitionFadingOut;
    t.fadeLevel = 1;
  } else {
    PerformTransitionLoad(game);
  }
}

void PerformTransitionLoad(GameState& game) {
  TransitionState& t = game.transition;
  LevelLoadError error;
  if (LoadLevel(game, t.destFile, t.destX, t.destY, t.destAngle, &error) == 0) {
    ReportRefusedLevel(game.requests, game.levelStaging, t.destFile, error, "the level stays as it is");
    t.loadErrorTimer = kLoadErrorTicks;
  }
}

void TransitionTick(GameState& game) {
  TransitionState& t = game.transition;
  switch (t.state) {
    case kTransitionFadingOut:
      t.fadeLevel += 1;
      // Counting from 1, the 15th tick reaches 16 and loads in that same tick.
      if (t.fadeLevel >= kFadeSteps) {
        t.fadeLevel = kFadeSteps;
        t.state = kTransitionLoading;
        PerformTransitionLoad(game);
        // Set whether or not the load worked, so a refused level still fades back in.
        t.state = kTransitionFadingIn;
      }
      break;
    case kTransitionLoading:
      PerformTransitionLoad(game);
      t.state = kTransitionFadingIn;
      break;
    case kTransitionFadingIn:
      t.fadeLevel -= 1;
      // From 16 this takes 16 ticks, and until then new requests are ignored.
      if (t.fadeLevel <= 0) {
        t.fadeLevel = 0;
        t.state = kTransitionIdle;
      }
      break;
    default: break;
  }
}

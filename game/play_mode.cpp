// The play-mode gate.
#include "game/play_mode.h"

#include "game/game_state.h"

// Derives the tick's mode and the gameplay block from live state, storing neither. The order of
// tests decides overlaps: a dead player in a paused game gives kModePaused.
PlayMode SelectPlayMode(const GameState& game) {
  if (game.input.windowFocused == 0) return kModeUnfocused;
  if (game.options.paused != 0) return kModePaused;
  if (game.transition.state != kTransitionIdle) return kModeTransition;
  if (game.world.player.dead != 0) return kModeDead;
  if (game.cutscene.active != 0 || game.cutscene.startRequested != 0) return kModeCutscene;
  return kModePlaying;
}

// Ignores window focus, unlike SelectPlayMode; callers can ask again mid-tick, as PlayerTick does
// after UseAction.
bool IsGameplayBlocked(const GameState& game) {
  return game.tick.frozenThisTick != 0 || game.world.player.dead != 0 || game.cutscene.active != 0 ||
         game.cutscene.startRequested != 0 || game.transition.state != kTransitionIdle || game.options.paused != 0;
}

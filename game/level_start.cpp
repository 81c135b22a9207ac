// Level start and restart.
#include "game/level_start.h"

#include "game/game_state.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "game/load_report.h"

namespace {

// What a restart resets beyond the level itself: the player's stats, the pause, the message line and any
// transition; the tick ends frozen and the clock drops its pending time.
void ResetForRestart(GameState& game) {
  ResetPlayerStats(game.world.player);
  game.options.paused = 0;
  game.message.ticksLeft = 0;
  game.transition = TransitionState{};
  game.tick.frozenThisTick = 1;
  PushEffect(game.requests, EffectKind::kClockReset);
}

}  // namespace

void StartFirstLevel(GameState& game, const char* levelPathArgument) {
  const char* path = levelPathArgument[0] != '\0' ? levelPathArgument : kLevelFileDefaultPath;
  LevelLoadError error;
  if (LoadLevel(game, path, kUseFileStartPose, -1, 0, &error) == 0) {
    // Without a level named and without the default file the built-in level is meant; every other refusal
    // is said.
    const bool defaultAbsent = levelPathArgument[0] == '\0' && error.rule == LevelRule::kCannotOpen;
    if (!defaultAbsent)
      ReportRefusedLevel(game.requests, game.levelStaging, path, error, "the built-in level is played");
    BuildBuiltInLevel(game);
  }
}

int32_t StartHandedLevel(GameState& game, const char* path) {
  LevelLoadError error;
  if (LoadLevel(game, path, kUseFileStartPose, -1, 0, &error) == 0) {
    ReportRefusedLevel(game.requests, game.levelStaging, path, error, "the level in play goes on");
    return 0;
  }
  ResetForRestart(game);
  return 1;
}

int32_t RestartLevel(GameState& game) {
  const CurrentLevel& level = game.world.currentLevel;
  if (level.path[0] != '\0') {
    // Staging gets its own copy of the path, so CurrentLevel is free to change at the install.
    if (StageLevel(game.levelStaging, level.path, level.startCellX, level.startCellY, level.startAngle) == 0) {
      return 0;
    }
    CommitLevel(game, game.levelStaging, kInstallFromFile);
  } else {
    BuildBuiltInLevel(game);
  }
  ResetForRestart(game);
  return 1;
}

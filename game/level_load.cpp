// Loading a level into play: stage, check, and install only what passed.
#include "game/level_load.h"

#include "game/game_state.h"
#include "game/level_install.h"

// Joins staging to installing for each source of a level. File loads return 0 before CommitLevel
// when staging refuses, so only game.levelStaging may have changed; the built-in level has no such
// check.
int32_t LoadLevel(GameState& game, const char* path, int32_t startX, int32_t startY, int32_t startAngle,
                  LevelLoadError* error) {
  if (StageLevel(game.levelStaging, path, startX, startY, startAngle, error) == 0) return 0;
  CommitLevel(game, game.levelStaging, kInstallFromFile);
  return 1;
}

int32_t LoadLevelFromExactPath(GameState& game, const char* path, int32_t startX, int32_t startY,
                               int32_t startAngle, LevelLoadError* error) {
  if (StageLevelFromExactPath(game.levelStaging, path, startX, startY, startAngle, error) == 0) return 0;
  CommitLevel(game, game.levelStaging, kInstallFromFile);
  return 1;
}

void BuildBuiltInLevel(GameState& game) {
  // Overwrites the staging record, including the path of a refused file, so report a refusal
  // before this call.
  StageBuiltInLevel(game.levelStaging);
  CommitLevel(game, game.levelStaging, kInstallBuiltIn);
}

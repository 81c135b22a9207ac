// Loading a level into play: a source is staged and checked (game/level_file.h, or the built-in level), and
// only a staged level that passed every check is installed (game/level_install.h).
#pragma once

#include <cstdint>

#include "game/level_file.h"

struct GameState;

// StageLevel into game.levelStaging, then, only when everything held, CommitLevel from the file: cutscene
// ended, script, grid, entity and portal tables, colours, lastTriggerCell, player pose, CurrentLevel, movement
// remainders, loadErrorTimer, lighting, entity states. The player's stats and weapon and the transition state
// (but loadErrorTimer) are left alone. Returns 1 when installed, 0 when refused (nothing live changed).
int32_t LoadLevel(GameState& game, const char* path, int32_t startX, int32_t startY, int32_t startAngle,
                  LevelLoadError* error = nullptr);

// LoadLevel of a path opened as given (see StageLevelFromExactPath).
int32_t LoadLevelFromExactPath(GameState& game, const char* path, int32_t startX, int32_t startY,
                               int32_t startAngle, LevelLoadError* error = nullptr);

// StageBuiltInLevel into game.levelStaging and CommitLevel with kInstallBuiltIn.
void BuildBuiltInLevel(GameState& game);

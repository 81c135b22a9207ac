// Telling whoever runs the game why a level file was refused: one line through platform::ReportProblem.
#pragma once

#include "game/level_file.h"

// Reports "level PATH: REASON (consequence)". PATH is the path the loader opened (staging.path), or the
// requested one when it could not be resolved. Reads staging.path only.
void ReportRefusedLevel(const LevelStaging& staging, const char* requested, const LevelLoadError& error,
                        const char* consequence);

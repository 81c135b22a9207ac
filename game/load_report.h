// Telling whoever runs the game why a level file was refused: one problem line asked of the shell.
#pragma once

#include "game/level_file.h"
#include "world/effects.h"

// Asks for the problem line "level PATH: REASON (consequence)" in requests. PATH is the path the loader opened
// (staging.path), or the requested one when it could not be resolved. Reads staging.path only.
void ReportRefusedLevel(EffectTable& requests, const LevelStaging& staging, const char* requested,
                        const LevelLoadError& error, const char* consequence);

// One 1/60-second step of the game: play-mode choice, option and pause-menu keys, then the work of the mode.
#pragma once

#include <cstdint>

#include "game/options.h"

struct Engine;

void GameTick(Engine& engine);

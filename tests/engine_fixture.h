// A fresh engine as most gameplay tests start it: the static tables built, the built-in level installed with its
// entity states, the player at the start pose (cell (2, 2), facing +x).
#pragma once

#include <memory>

#include "app/engine.h"
#include "app/static_tables.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "world/world.h"

inline std::unique_ptr<Engine> MakeBuiltInLevelEngine() {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBuiltInLevel(engine->game);
  return engine;
}

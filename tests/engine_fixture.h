// A fresh engine as most gameplay tests start it: projection tables built, the built-in level installed
// with its entity states, the player in cell (2, 2) facing +x.
#pragma once

#include <memory>

#include "app/engine.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "render/projection.h"
#include "world/trig.h"
#include "world/world.h"

inline std::unique_ptr<Engine> MakeBuiltInLevelEngine() {
  auto engine = std::make_unique<Engine>();
  BuildTrigTables(engine->game.trig);
  BuildProjectionTables(engine->render.projection, engine->game.trig);
  BuildBuiltInLevel(engine->game);
  return engine;
}

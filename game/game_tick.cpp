// The game tick.
#include "game/game_tick.h"

#include "app/engine.h"
#include "app/keyboard.h"

void GameTick(Engine& engine) {
  engine.options.frozenThisTick = 1;
  ClearKeyEdges(engine.input);
}

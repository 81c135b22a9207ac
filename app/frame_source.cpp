// The frame source of the game state.
#include "app/frame_source.h"

#include "game/doors_portals.h"
#include "game/game_state.h"

// Lays out the game's records in the form the renderer reads, so that drawing needs no GameState.
// Everything but usePrompt is taken straight from game or its world; GetUsePrompt works that one
// out anew at each call.
FrameSource FrameSourceOf(const GameState& game) {
  const World& world = game.world;
  return FrameSource{.trig = game.trig,
                     .options = game.options,
                     .grid = world.grid,
                     .entities = world.entities,
                     .player = world.player,
                     .ceilingColour = world.ceilingColour,
                     .floorColour = world.floorColour,
                     .lighting = game.lighting,
                     .script = game.script,
                     .cutscene = game.cutscene,
                     .transition = game.transition,
                     .message = game.message,
                     .usePrompt = GetUsePrompt(game)};
}

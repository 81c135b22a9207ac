// The cutscene hand-off: the player's pose to the camera at the start, the camera's pose back at the end.
#include "game/cutscene_handoff.h"

#include "cutscene/cutscene.h"
#include "game/game_state.h"

namespace {

// The game's side of every cutscene stop: the player takes the camera's pose when a cutscene runs and the
// player can stand there, the movement remainders are dropped, and the portal trigger is set to the player's
// cell. Reads the cutscene's active flag and camera; sets the player's pose, game.movement, game.portalTrigger.
void SettlePlayerAfterCutscene(GameState& game) {
  const CutsceneState& c = game.cutscene;
  PlayerState& p = game.world.player;
  if (c.active != 0 && CanStandAt(game.world, c.camera.x, c.camera.y)) {
    p.x = c.camera.x;
    p.y = c.camera.y;
    p.angle = c.camera.angle;
  }
  ResetMovementRemainders(game.movement);
  game.portalTrigger.lastTriggerCell = (p.y >> kCellShift) * kGridSize + (p.x >> kCellShift);
}

}  // namespace

void BeginCutscene(GameState& game) {
  if (game.script.eventCount != 0) SettlePlayerAfterCutscene(game);
  const PlayerState& p = game.world.player;
  StartCutscene(game.cutscene, game.script, CutsceneCamera{p.x, p.y, p.angle}, game.requests);
}

void EndCutscene(GameState& game) {
  SettlePlayerAfterCutscene(game);
  StopCutscene(game.cutscene, game.requests);
}

// Cutscene player: start, advance and stop.
#include "cutscene/cutscene.h"

#include "app/engine.h"
#include "game/movement.h"
#include "game/player.h"
#include "platform/platform.h"

void StopCutscene(Engine& engine) {
  CutsceneState& c = engine.cutscene;
  PlayerState& p = engine.world.player;
  if (c.active != 0 && CanStandAt(engine.world, c.camera.x, c.camera.y) != 0) {
    p.x = c.camera.x;
    p.y = c.camera.y;
    p.angle = c.camera.angle;
  }
  ResetMovementRemainders(engine.movement);
  c.active = 0;
  c.startRequested = 0;
  c.captionIndex = -1;
  c.captionEndTick = 0;
  c.sceneFade = 0;
  c.move.duration = 0;
  c.turn.duration = 0;
  c.fade.duration = 0;
  c.waitTicks = 0;
  // sceneTick and nextEvent stay; StartCutscene resets them.
  engine.portalTrigger.lastTriggerCell = (p.y >> kCellShift) * kGridSize + (p.x >> kCellShift);
  platform::StopWave();
}

// Cutscene player: start, advance and stop.
#include "cutscene/cutscene.h"

#include "platform/platform.h"

void StopCutscene(CutsceneState& c) {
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
  platform::StopWave();
}

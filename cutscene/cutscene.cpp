// Cutscene player: start, advance and stop.
#include "cutscene/cutscene.h"

#include "app/engine.h"
#include "platform/platform.h"

void StopCutscene(Engine& engine) {
  engine.cutscene = CutsceneState{};
  platform::StopWave();
}

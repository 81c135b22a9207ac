// Carrying out the engine's effects through the platform.
#include "app/effects_runner.h"

#include "platform/platform.h"

// Walks the table once: sounds and problem lines go straight to the platform, the rest become
// flags in the result, so two equal requests in one table still give one flag. The table is
// cleared only after the loop, which reads its entries in place.
EffectsCarriedOut CarryOutEffects(EffectTable& effects) {
  EffectsCarriedOut done;
  for (int32_t i = 0; i < effects.count; ++i) {
    const Effect& e = effects.effects[i];
    switch (e.kind) {
      case EffectKind::kSoundCue: platform::PlayWave(e.text, e.loop != 0); break;
      case EffectKind::kSoundStop: platform::StopWave(); break;
      case EffectKind::kProblemReport: platform::ReportProblem(e.text); break;
      case EffectKind::kQuit: done.quit = true; break;
      case EffectKind::kClockReset: done.clockReset = true; break;
      case EffectKind::kSaveGame: done.save = true; break;
      case EffectKind::kLoadGame: done.load = true; break;
      case EffectKind::kAutosave: done.autosave = true; break;
    }
  }
  ClearEffects(effects);
  return done;
}

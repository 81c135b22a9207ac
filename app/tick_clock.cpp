// The fixed-rate tick clock. The accumulator holds elapsed counts × 60, so one tick costs exactly
// counterFrequency units and no division is needed.
#include "app/tick_clock.h"

#include "app/effects_runner.h"
#include "app/engine.h"
#include "app/save_slots.h"
#include "app/sound_output.h"
#include "game/game_tick.h"
#include "platform/platform.h"

// Each tick mixes one block of sound (PlayTickSounds).
static_assert(kMixRate % static_cast<int32_t>(kTicksPerSecond) == 0 &&
                  kMixFramesPerTick == kMixRate / static_cast<int32_t>(kTicksPerSecond),
              "one mix block per game tick");

namespace {

void ResetClock(TickClock& clock) { clock.tickAccumulator = 0; }

// Carries out what the game has asked for so far; a quit clears running, and the saves are written or loaded.
// True when a clock reset was asked (a load asks for one).
bool CarryOutGameEffects(Engine& engine) {
  const EffectsCarriedOut done = CarryOutEffects(engine.game.requests);
  if (done.quit) engine.shell.running = 0;
  return CarryOutSaveEffects(engine, done) || done.clockReset;
}

}  // namespace

void StartClock(Engine& engine) {
  TickClock& clock = engine.clock;
  clock.counterFrequency = platform::PerformanceFrequency();
  clock.lastCounter = platform::PerformanceCounter();
  ResetClock(clock);
}

int RunDueTicks(Engine& engine, uint64_t delta) {
  TickClock& clock = engine.clock;
  // A clock reset asked for before this pass's ticks (a change of focus) drops the pending time.
  if (CarryOutGameEffects(engine)) {
    ResetClock(clock);
    return 0;
  }
  // Stalls of more than a quarter second (or a counter that went back) are dropped, not made up.
  if (delta > (clock.counterFrequency >> 2)) {
    ResetClock(clock);
    return 0;
  }
  clock.tickAccumulator += delta * kTicksPerSecond;
  int ran = 0;
  while (ran < kMaxTicksPerPass) {
    if (clock.tickAccumulator < clock.counterFrequency) return ran;
    clock.tickAccumulator -= clock.counterFrequency;
    GameTick(engine.game);
    clock.ticksRun += 1;
    PlayTickSounds(engine.sound, engine.game);
    ++ran;
    if (CarryOutGameEffects(engine)) {
      ResetClock(clock);
      return ran;
    }
  }
  ResetClock(clock);
  return ran;
}

uint64_t NextTickAt(const TickClock& clock) {
  // A tick costs counterFrequency units of the accumulator, and every count of the counter adds 60.
  if (clock.tickAccumulator >= clock.counterFrequency) return clock.lastCounter;
  const uint64_t missing = clock.counterFrequency - clock.tickAccumulator;
  return clock.lastCounter + (missing + kTicksPerSecond - 1) / kTicksPerSecond;
}

int AdvanceClock(Engine& engine) {
  uint64_t now = platform::PerformanceCounter();
  uint64_t delta = now - engine.clock.lastCounter;
  engine.clock.lastCounter = now;
  return RunDueTicks(engine, delta);
}

// The fixed-rate tick clock. The accumulator holds elapsed counts × 60, so one tick costs exactly
// counterFrequency units and no division is needed.
#include "app/tick_clock.h"

#include "app/engine.h"
#include "game/game_tick.h"
#include "platform/platform.h"

namespace {

void ResetClock(TickClock& clock, GameRequests& requests) {
  clock.tickAccumulator = 0;
  requests.clockResetRequested = 0;
}

}  // namespace

void StartClock(Engine& engine) {
  TickClock& clock = engine.clock;
  clock.counterFrequency = platform::PerformanceFrequency();
  clock.lastCounter = platform::PerformanceCounter();
  ResetClock(clock, engine.game.requests);
}

int RunDueTicks(Engine& engine, uint64_t delta) {
  TickClock& clock = engine.clock;
  if (engine.game.requests.clockResetRequested != 0) {
    ResetClock(clock, engine.game.requests);
    return 0;
  }
  // Stalls of more than a quarter second (or a counter that went back) are dropped, not made up.
  if (delta > (clock.counterFrequency >> 2)) {
    ResetClock(clock, engine.game.requests);
    return 0;
  }
  clock.tickAccumulator += delta * kTicksPerSecond;
  int ran = 0;
  while (ran < kMaxTicksPerPass) {
    if (clock.tickAccumulator < clock.counterFrequency) return ran;
    clock.tickAccumulator -= clock.counterFrequency;
    GameTick(engine.game);
    ++ran;
    if (engine.game.requests.clockResetRequested != 0) {
      ResetClock(clock, engine.game.requests);
      return ran;
    }
  }
  ResetClock(clock, engine.game.requests);
  return ran;
}

int AdvanceClock(Engine& engine) {
  uint64_t now = platform::PerformanceCounter();
  uint64_t delta = now - engine.clock.lastCounter;
  engine.clock.lastCounter = now;
  return RunDueTicks(engine, delta);
}

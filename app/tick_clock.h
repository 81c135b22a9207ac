// The fixed-rate tick clock: 60 game ticks per second from the performance counter, at most eight per pass.
#pragma once

#include <cstdint>

constexpr uint64_t kTicksPerSecond = 60;
constexpr int kMaxTicksPerPass = 8;

struct TickClock {
  uint64_t counterFrequency = 0;  // counts per second
  uint64_t lastCounter = 0;       // counter at the previous measurement
  uint64_t tickAccumulator = 0;   // elapsed counts × 60 not yet spent; one tick costs counterFrequency
  uint64_t ticksRun = 0;          // game ticks run since start-up; a save carries it on
};

struct Engine;

// Reads the counter's frequency and value; the accumulator is cleared.
void StartClock(Engine& engine);
// Measures the time since the last pass and runs the due game ticks (0..8). Returns the number run.
int AdvanceClock(Engine& engine);
// The counter value at which the next game tick becomes due, as the clock stands after a pass.
uint64_t NextTickAt(const TickClock& clock);
// The tick-running core of AdvanceClock for a measured delta; returns the number of ticks run. The game's
// effects (game.requests) are carried out before the first tick and after each one, in order: a quit clears
// engine.shell.running, and a clock reset drops the pending time and ends the pass's ticks.
int RunDueTicks(Engine& engine, uint64_t delta);

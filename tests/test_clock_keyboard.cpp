// Tick clock and keyboard sampling through the headless platform.
#include <gtest/gtest.h>

#include <memory>

#include "app/engine.h"
#include "app/keyboard.h"
#include "app/shell.h"
#include "app/tick_clock.h"
#include "platform/headless/headless.h"

namespace {

constexpr uint64_t kFrequency = 600'000;  // divisible by 60 and by 100

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetPerformanceFrequency(kFrequency);
    headless::SetPerformanceCounter(5'000'000);
    engine = std::make_unique<Engine>();
    StartClock(*engine);
  }
  int Pass(uint64_t counts) {
    headless::AdvancePerformanceCounter(counts);
    return AdvanceClock(*engine);
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(ClockTest, SteadyHundredPassesPerSecondRunSixtyTicks) {
  int total = 0;
  for (int pass = 0; pass < 300; ++pass) {
    int ran = Pass(kFrequency / 100);
    ASSERT_LE(ran, 1);
    total += ran;
  }
  EXPECT_EQ(total, 180);
  EXPECT_EQ(engine->clock.tickAccumulator, 0u);
}

// The main loop waits until NextTickAt: a pass there runs exactly one tick, a count sooner none.
TEST_F(ClockTest, TheNextTickIsDueWhereAPassWouldRunIt) {
  const uint64_t perTick = kFrequency / 60;  // 10 000 counts
  EXPECT_EQ(NextTickAt(engine->clock), 5'000'000 + perTick);
  EXPECT_EQ(Pass(3'333), 0);
  uint64_t due = NextTickAt(engine->clock);
  EXPECT_EQ(due, 5'000'000 + perTick);
  headless::SetPerformanceCounter(due - 1);
  EXPECT_EQ(AdvanceClock(*engine), 0);
  EXPECT_EQ(NextTickAt(engine->clock), due);
  headless::SetPerformanceCounter(due);
  EXPECT_EQ(AdvanceClock(*engine), 1);
  EXPECT_EQ(NextTickAt(engine->clock), due + perTick);
  // A remainder that is not a whole count rounds the wait up, never down.
  EXPECT_EQ(Pass(7), 0);
  engine->clock.tickAccumulator += 1;
  EXPECT_EQ(NextTickAt(engine->clock), due + 7 + (kFrequency - 7 * 60 - 1 + 59) / 60);
}

TEST_F(ClockTest, LongPassesAreCappedOrDropped) {
  struct Case {
    uint64_t delta;
    int ticks;
    uint64_t accumulatorAfter;
  };
  const Case cases[] = {
      {kFrequency / 5, 8, 0},                        // 200 ms: 12 due, 8 run, the rest dropped
      {kFrequency / 4, 8, 0},                        // exactly a quarter second: accepted, 15 due, 8 run
      {kFrequency / 4 + 1, 0, 0},                    // just over: no tick, fraction dropped
      {kFrequency / 60, 1, 0},                       // one tick exactly
      {kFrequency / 120, 0, kFrequency / 120 * 60},  // half a tick waits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    engine->clock.tickAccumulator = 0;
    EXPECT_EQ(Pass(c.delta), c.ticks);
    EXPECT_EQ(engine->clock.tickAccumulator, c.accumulatorAfter);
  }
}

TEST_F(ClockTest, DroppedStallKeepsTheFractionAwayAndMeasuresFromThisPass) {
  Pass(kFrequency / 120);  // half a tick accumulated
  EXPECT_EQ(Pass(kFrequency), 0);
  EXPECT_EQ(engine->clock.tickAccumulator, 0u);
  // The next pass measures from the stalled pass's counter: half a tick again, no tick.
  EXPECT_EQ(Pass(kFrequency / 120), 0);
  EXPECT_EQ(Pass(kFrequency / 120), 1);
}

TEST_F(ClockTest, CounterGoingBackRunsNoTick) {
  headless::SetPerformanceCounter(1'000);
  EXPECT_EQ(AdvanceClock(*engine), 0);
  EXPECT_EQ(Pass(kFrequency / 60), 1);
}

TEST_F(ClockTest, ResetRequestDropsThePass) {
  Pass(kFrequency / 120);
  PushEffect(engine->game.requests, EffectKind::kClockReset);
  EXPECT_EQ(Pass(kFrequency / 10), 0);
  EXPECT_FALSE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(engine->clock.tickAccumulator, 0u);
  EXPECT_EQ(Pass(kFrequency / 60), 1);
}

// The effects a tick asks for are carried out as it ends: the quit item ends the loop only after the pass,
// so the pass's other due ticks still run.
TEST_F(ClockTest, AQuitAskedByATickClearsRunningAndThePassGoesOn) {
  engine->game.input.windowFocused = 1;
  engine->game.options.paused = 1;
  engine->game.input.menuPressed[4] = 1;  // quit
  EXPECT_EQ(Pass(kFrequency / 20), 3);
  EXPECT_EQ(engine->shell.running, 0);
  EXPECT_EQ(engine->game.requests.count, 0);
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    engine = std::make_unique<Engine>();
  }
  void Sample() { SampleInput(*engine); }
  InputState& in() { return engine->game.input; }
  std::unique_ptr<Engine> engine;
};

TEST_F(KeyboardTest, HeldKeysFollowTheKeysAndEitherKeyOfAPair) {
  headless::SetKeyDown(vk::kUp, true);
  headless::SetKeyDown(vk::kA, true);
  headless::SetKeyDown(vk::kShift, true);
  Sample();
  EXPECT_EQ(in().forward, 1);
  EXPECT_EQ(in().strafeLeft, 1);
  EXPECT_EQ(in().run, 1);
  EXPECT_EQ(in().back, 0);
  EXPECT_EQ(in().turnLeft, 0);
  headless::ReleaseAllKeys();
  headless::SetKeyDown(vk::kS, true);
  Sample();
  EXPECT_EQ(in().forward, 0);
  EXPECT_EQ(in().back, 1);
}

TEST_F(KeyboardTest, APressSetsItsFlagOnceAndTheFlagWaitsForATick) {
  headless::SetKeyDown(vk::kE, true);
  Sample();
  EXPECT_EQ(in().usePressed, 1);
  ClearKeyEdges(in());  // a tick saw it
  Sample();             // still held: no new press
  EXPECT_EQ(in().usePressed, 0);
  headless::SetKeyDown(vk::kE, false);
  Sample();
  headless::SetKeyDown(vk::kE, true);
  Sample();
  EXPECT_EQ(in().usePressed, 1);

  // Pressed and released across passes without a tick: the flag stays set.
  ClearKeyEdges(in());
  headless::ReleaseAllKeys();
  Sample();
  headless::SetKeyDown(vk::kR, true);
  Sample();
  headless::SetKeyDown(vk::kR, false);
  Sample();
  Sample();
  EXPECT_EQ(in().restartPressed, 1);
}

TEST_F(KeyboardTest, SharedKeysSetEveryBindingTheyBelongTo) {
  headless::SetKeyDown(vk::kSpace, true);
  headless::SetKeyDown(vk::k2, true);
  headless::SetKeyDown(vk::kH, true);
  headless::SetKeyDown(vk::kLButton, true);
  Sample();
  EXPECT_EQ(in().usePressed, 1);
  EXPECT_EQ(in().firePressed, 1);
  EXPECT_EQ(in().weaponPressed[1], 1);
  EXPECT_EQ(in().menuPressed[1], 1);
  EXPECT_EQ(in().weaponPressed[0], 0);
  EXPECT_EQ(in().menuPressed[4], 0);
  EXPECT_EQ(in().debugHudPressed, 1);
  headless::ReleaseAllKeys();
  headless::SetKeyDown(vk::k5, true);
  headless::SetKeyDown(vk::kF12, true);
  Sample();
  EXPECT_EQ(in().menuPressed[4], 1);
  EXPECT_EQ(in().screenshotPressed, 1);
  ClearKeyEdges(in());
  EXPECT_EQ(in().screenshotPressed, 1);  // only the frame consumes it
  EXPECT_EQ(in().menuPressed[4], 0);
}

TEST_F(KeyboardTest, LosingFocusClearsEverythingAndRequestsOneReset) {
  headless::SetKeyDown(vk::kW, true);
  headless::SetKeyDown(vk::kF12, true);
  headless::SetKeyDown(vk::kM, true);
  Sample();
  ASSERT_EQ(in().forward, 1);
  ASSERT_EQ(in().minimapPressed, 1);
  headless::SetFocused(false);
  Sample();
  EXPECT_EQ(in().windowFocused, 0);
  EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(in().forward, 0);
  EXPECT_EQ(in().minimapPressed, 0);
  EXPECT_EQ(in().screenshotPressed, 0);
  ClearEffects(engine->game.requests);
  headless::SetKeyDown(vk::kEscape, true);
  Sample();  // still unfocused: no second request, no flag
  EXPECT_FALSE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(in().pausePressed, 0);
  EXPECT_EQ(in().forward, 0);
}

TEST_F(KeyboardTest, KeysHeldWhileRegainingFocusDoNotAct) {
  headless::SetFocused(false);
  Sample();
  ClearEffects(engine->game.requests);
  headless::SetKeyDown(vk::kE, true);
  headless::SetKeyDown(vk::kW, true);
  headless::SetFocused(true);
  Sample();
  EXPECT_EQ(in().windowFocused, 1);
  EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(in().usePressed, 0);
  EXPECT_EQ(in().forward, 1);  // held keys read normally
  Sample();
  EXPECT_EQ(in().usePressed, 0);  // still the same press
  headless::SetKeyDown(vk::kE, false);
  Sample();
  headless::SetKeyDown(vk::kE, true);
  Sample();
  EXPECT_EQ(in().usePressed, 1);
}

// The sample is what the demo records: the action rows down and the focus; the keys are read unfocused too,
// but only a focused sample drives the input.
TEST_F(KeyboardTest, TheSampleHoldsTheRowsDownAndTheFocus) {
  headless::SetKeyDown(vk::kW, true);
  headless::SetKeyDown(vk::kLButton, true);
  Sample();
  EXPECT_EQ(engine->sample.focused, 1);
  EXPECT_EQ(engine->sample.rows, (1u << 0) | (1u << 8));  // forward (W) and fire (LBUTTON)
  headless::SetFocused(false);
  Sample();
  EXPECT_EQ(engine->sample.focused, 0);
  EXPECT_EQ(engine->sample.rows, (1u << 0) | (1u << 8));
  EXPECT_EQ(in().forward, 0);
}

}  // namespace

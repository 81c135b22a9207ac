// The cutscene player: event timing, the move, turn and fade tracks, captions, waits and sound cues; the game's
// hand-off (C, Tab, End, ChangeLevel with the fade hand-over); the cutscene fade and the caption band.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/effects_runner.h"
#include "app/engine.h"
#include "cutscene/cutscene.h"
#include "game/game_tick.h"
#include "platform/headless/headless.h"
#include "render/cutscene_view.h"
#include "render/draw.h"
#include "render/fade.h"
#include "tests/engine_fixture.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"

namespace {

// Appends one event, so call order is script order, which matters where events share a time. What
// a, b and c mean depends on the opcode: a move takes x, y and ticks; a turn takes angle and
// ticks; a fade takes level and ticks; a caption takes text index and ticks; a wait takes ticks; a
// level change takes a portal index; a sound cue takes a text index, with flag as its loop switch.
void AddEvent(ScriptData& s, uint16_t time, uint8_t opcode, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
              uint8_t flag = 0) {
  ScriptEvent& e = s.events[s.eventCount++];
  e.time = time;
  e.opcode = opcode;
  e.flag = flag;
  e.paramA = a;
  e.paramB = b;
  e.paramC = c;
}

// Events refer to texts by index, so the first text added is 0, the next 1. The copy is unbounded:
// text and its terminator must fit one slot of texts.
void AddText(ScriptData& s, const char* text) { std::strcpy(s.texts[s.textCount++], text); }

// The cutscene layer on its own: a script, a state, and a start from a given pose.
class CutscenePlayer : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override { headless::Reset(); }
  // A failed ASSERT returns from this helper only, so the test body would carry on with a cutscene
  // that did not start. Carrying out the effects here leaves the table empty for the first Step.
  void Start(int32_t x = 100, int32_t y = 100, int32_t angle = 0) {
    ASSERT_EQ(StartCutscene(state, script, CutsceneCamera{x, y, angle}, effects), 1);
    CarryOutEffects(effects);
  }
  // One step, and the shell's part: the sounds it asked for.
  CutsceneOutcome Step() {
    // The outcome is taken before the effects are carried out, so a step that ends the scene still
    // has its sounds played or stopped before the test looks at the log.
    const CutsceneOutcome outcome = AdvanceCutscene(state, script, effects);
    CarryOutEffects(effects);
    return outcome;
  }
  void Stop() {
    // Stopping too only asks for the sound to end; without carrying out the effects the headless
    // log would still show it playing.
    StopCutscene(state, effects);
    CarryOutEffects(effects);
  }
  // GoogleTest builds a new fixture for each test, so script, state and effects start fresh; a
  // test that loops over cases has to reset them itself.
  ScriptData script;
  CutsceneState state;
  EffectTable effects;
};

TEST_F(CutscenePlayer, EventsAtTimeZeroRunInTheFirstStepAndAtTimeTInTheStepAfterT) {
  AddText(script, "a");
  AddText(script, "b");
  AddEvent(script, 0, kOpShowCaption, 0);
  AddEvent(script, 5, kOpShowCaption, 1);
  AddEvent(script, 200, kOpEnd);
  // Stale values that would skip both captions if the start kept them: nextEvent 3 is already past
  // the last of the three events.
  state.sceneTick = 77;  // left over from an earlier run
  state.nextEvent = 3;
  Start(100, 120, 7);
  EXPECT_EQ(state.active, 1);
  EXPECT_EQ(state.sceneTick, 0u);
  EXPECT_EQ(state.nextEvent, 0u);
  EXPECT_EQ(state.camera.x, 100);
  EXPECT_EQ(state.camera.y, 120);
  EXPECT_EQ(state.camera.angle, 7);

  Step();
  EXPECT_EQ(state.captionIndex, 0);
  EXPECT_EQ(state.sceneTick, 1u);
  // A step works at the current sceneTick and counts up at its end. The first step left it at 1,
  // so these four work at 1 to 4 and leave it at 5, with the event of time 5 still to run.
  for (int i = 2; i <= 5; ++i) Step();
  EXPECT_EQ(state.captionIndex, 0);  // five steps: sceneTick 0..4
  Step();                            // the sixth runs at sceneTick 5
  EXPECT_EQ(state.captionIndex, 1);
  EXPECT_EQ(state.nextEvent, 2u);
}

// The request flag is taken even though nothing starts; otherwise it would stay set and ask again
// later. The return value of 0 tells the caller that no cutscene began.
TEST_F(CutscenePlayer, AScriptWithoutEventsOnlyTakesTheRequest) {
  state.startRequested = 1;
  EXPECT_EQ(StartCutscene(state, script, CutsceneCamera{1, 2, 3}, effects), 0);
  EXPECT_EQ(state.startRequested, 0);
  EXPECT_EQ(state.active, 0);
  EXPECT_EQ(state.camera.x, 160);  // untouched
  EXPECT_EQ(Step().step, CutsceneStep::kRunning);
  EXPECT_EQ(state.sceneTick, 0u);  // nothing advances while idle
}

TEST_F(CutscenePlayer, MoveOfFourTicksLandsOnTheTargetInTheFourthFollowingStep) {
  // The tracks advance before the events of a step run, so a move set at tick 0 first shows at
  // tick 1: 100 + 200 × 1 / 4 = 150, and 100 + 200 × 4 / 4 = 300 at tick 4.
  AddEvent(script, 0, kOpMoveCamera, 300, 100, 4);
  AddEvent(script, 100, kOpEnd);
  Start(100, 100);
  Step();  // sceneTick 0: the move starts, the camera has not moved yet
  EXPECT_EQ(state.camera.x, 100);
  for (int32_t expected : {150, 200, 250, 300}) {
    Step();
    EXPECT_EQ(state.camera.x, expected);
    EXPECT_EQ(state.camera.y, 100);
  }
  // A duration of 0 marks a track as idle, which is why the next step leaves the camera at 300
  // instead of carrying on past the target.
  EXPECT_EQ(state.move.duration, 0u);  // ended
  Step();
  EXPECT_EQ(state.camera.x, 300);
}

TEST_F(CutscenePlayer, MovesTruncateTowardZeroAndAZeroDurationJumps) {
  // The target 98 lies below the start so that the rounding shows: rounding down would give 99 and
  // 98 in the two middle steps, where truncation gives 100 and 99. Each position is worked out
  // from the start of the move, so rounding errors do not add up.
  AddEvent(script, 0, kOpMoveCamera, 98, 203, 3);  // -2 and +103 over 3 ticks
  AddEvent(script, 3, kOpMoveCamera, 500, 600, 0);
  AddEvent(script, 100, kOpEnd);
  Start(100, 100);
  Step();
  Step();
  EXPECT_EQ(state.camera.x, 100);  // 100 + (-2 × 1) / 3, truncated toward zero
  EXPECT_EQ(state.camera.y, 134);  // 100 + 103 / 3
  Step();
  EXPECT_EQ(state.camera.x, 99);   // 100 + (-4) / 3
  EXPECT_EQ(state.camera.y, 168);  // 100 + 206 / 3
  Step();                          // sceneTick 3: the last step lands, then the jump
  EXPECT_EQ(state.camera.x, 500);
  EXPECT_EQ(state.camera.y, 600);
}

// A full circle is 512 units, and the difference is wrapped into -256 to 255. From 10 to 500 is
// +490, which becomes -22; from 500 to 10 is -490, which becomes +22. Exactly half a circle could
// go either way and is taken as -256 from both sides.
TEST_F(CutscenePlayer, TurnsTakeTheShortWayAndAHalfTurnGoesNegative) {
  struct Case {
    int32_t from;
    uint32_t to;
    int32_t delta;
    int32_t halfWay;  // the angle after the first of two steps
  };
  const Case cases[] = {
      {10, 500, -22, 511},  // through 0: 10 - 11 wraps to 511
      {0, 256, -256, 384},
      {500, 10, 22, 511},
      {256, 0, -256, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // AddEvent appends, so without a new script the second case would still run the first case's
    // turn. The new state likewise drops the pose and the clock of the case before.
    script = ScriptData{};
    state = CutsceneState{};
    AddEvent(script, 0, kOpTurnCamera, c.to, 2);
    AddEvent(script, 100, kOpEnd);
    Start(100, 100, c.from);
    Step();
    EXPECT_EQ(state.turn.delta, c.delta);
    // Half of the delta is applied and the result wrapped into 0 to 511: 0 - 128 becomes 384,
    // while 256 - 128 stays 128.
    Step();
    EXPECT_EQ(state.camera.angle, c.halfWay);
    Step();
    EXPECT_EQ(state.camera.angle, static_cast<int32_t>(c.to));
    EXPECT_EQ(state.turn.duration, 0u);
  }
}

TEST_F(CutscenePlayer, FadeToBlackOverThirtyTwoTicksAndAtOnce) {
  AddEvent(script, 0, kOpFade, 16, 32);
  AddEvent(script, 40, kOpFade, 0, 0);
  AddEvent(script, 41, kOpFade, 16, 0);
  AddEvent(script, 100, kOpEnd);
  Start();
  Step();
  std::vector<int32_t> levels;
  // The fade was set at tick 0, so these are ticks 1 to 32, and levels[i] belongs to tick i + 1.
  // The level is 16 × tick / 32 cut to a whole number: tick 3 gives 1, tick 4 gives 2, tick 31
  // gives 15.
  for (int i = 0; i < 32; ++i) {
    Step();
    levels.push_back(state.sceneFade);
  }
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[1], 1);
  EXPECT_EQ(levels[2], 1);
  EXPECT_EQ(levels[3], 2);
  EXPECT_EQ(levels[30], 15);
  EXPECT_EQ(levels[31], 16);
  EXPECT_EQ(state.fade.duration, 0u);
  while (state.sceneTick <= 40) Step();
  // A fade of duration 0 takes effect within the step that runs its event, with no tick in between
  // as a timed track has. The loop above ended just after the step at 40, and the next one, at 41,
  // goes straight back to black.
  EXPECT_EQ(state.sceneFade, 0);
  Step();
  EXPECT_EQ(state.sceneFade, 16);
}

// The loops pick the side of an event to look at: running while sceneTick <= 100 includes the step
// at 100, while sceneTick < 160 stops just before the step at 160.
TEST_F(CutscenePlayer, CaptionsExpireStayAndAreReplacedOrHidden) {
  AddText(script, "timed");
  AddText(script, "stays");
  AddText(script, "next");
  AddEvent(script, 100, kOpShowCaption, 0, 60);
  AddEvent(script, 200, kOpShowCaption, 1, 0);
  AddEvent(script, 300, kOpShowCaption, 2, 0);
  AddEvent(script, 400, kOpHideCaption);
  AddEvent(script, 500, kOpEnd);
  Start();
  while (state.sceneTick <= 100) Step();
  EXPECT_EQ(state.captionIndex, 0);
  // The end is stored as an absolute tick, 100 + 60 = 160. A stored 0 means no end, which is how a
  // caption with a duration of 0 stays until another replaces it or a hide event comes.
  EXPECT_EQ(state.captionEndTick, 160u);
  while (state.sceneTick < 160) Step();  // the step at 159 still shows it: 60 ticks in all
  EXPECT_EQ(state.captionIndex, 0);
  Step();  // the step at 160
  EXPECT_EQ(state.captionIndex, -1);
  EXPECT_EQ(state.captionEndTick, 0u);

  while (state.sceneTick < 300) Step();
  EXPECT_EQ(state.captionIndex, 1);
  EXPECT_EQ(state.captionEndTick, 0u);
  Step();
  EXPECT_EQ(state.captionIndex, 2);
  while (state.sceneTick <= 400) Step();
  EXPECT_EQ(state.captionIndex, -1);
}

TEST_F(CutscenePlayer, WaitHoldsLaterEventsButNotTheTracks) {
  AddText(script, "after the wait");
  // All four events share time 0, so only their order and the wait decide when each runs. The move
  // is listed before the wait and is therefore already under way when the script is held.
  AddEvent(script, 0, kOpMoveCamera, 200, 100, 100);
  AddEvent(script, 0, kOpWait, 10);
  AddEvent(script, 0, kOpWait, 0);  // holds nothing
  AddEvent(script, 0, kOpShowCaption, 0);
  AddEvent(script, 100, kOpEnd);
  Start(100, 100);
  Step();  // sceneTick 0 sets the wait
  EXPECT_EQ(state.waitTicks, 10u);
  // The wait itself counts as consumed, so nextEvent already points at the second wait. The step
  // ends its event loop here although the remaining events are due.
  EXPECT_EQ(state.nextEvent, 2u);
  while (state.sceneTick < 10) Step();
  EXPECT_EQ(state.captionIndex, -1);
  // Ticks 1 to 9 have moved the camera: 100 + 100 × 9 / 100 = 109.
  EXPECT_EQ(state.camera.x, 109);  // the move went on: 9 of 100 ticks
  Step();                          // the step at 10 runs the wait of 0 and the caption
  EXPECT_EQ(state.captionIndex, 0);
  EXPECT_EQ(state.nextEvent, 4u);
  EXPECT_EQ(state.waitTicks, 0u);
}

// The player only reports these outcomes; acting on them is left to its caller. It does not stop
// itself, so a further step resumes at the event after the level change and meets the end event.
TEST_F(CutscenePlayer, EndAndChangeLevelEndTheStepForTheGame) {
  AddEvent(script, 0, kOpChangeLevel, 3);
  AddEvent(script, 0, kOpEnd);
  Start();
  CutsceneOutcome outcome = Step();
  EXPECT_EQ(outcome.step, CutsceneStep::kChangeLevel);
  EXPECT_EQ(outcome.portalIndex, 3u);
  EXPECT_EQ(state.sceneTick, 0u);  // the step ended before counting
  EXPECT_EQ(state.nextEvent, 1u);
  EXPECT_EQ(Step().step, CutsceneStep::kEnded);
}

TEST_F(CutscenePlayer, ALoopingCuePlaysUntilStoppedReplacedOrEnded) {
  AddText(script, "hum.wav");
  AddText(script, "door.wav");
  AddEvent(script, 0, kOpSoundCue, 0, 0, 0, 1);
  // The first parameter is normally a text index; kSoundCueStop in its place asks for silence
  // instead of a sound.
  AddEvent(script, 5, kOpSoundCue, kSoundCueStop);
  AddEvent(script, 6, kOpSoundCue, 1);
  AddEvent(script, 7, kOpSoundCue, 0, 0, 0, 1);
  AddEvent(script, 100, kOpEnd);
  Start();
  // The log is a live reference that changes as steps run, so the stop count has to be copied out
  // before the steps to compare against.
  const headless::SoundLog& log = headless::Sounds();
  const uint32_t stopsAtStart = log.stopCount;  // the start stops any sound first
  Step();
  EXPECT_STREQ(state.soundPath, "assets\\sounds\\hum.wav");
  EXPECT_TRUE(log.playing);
  EXPECT_TRUE(log.looping);
  while (state.sceneTick <= 5) Step();
  EXPECT_FALSE(log.playing);
  EXPECT_EQ(log.stopCount, stopsAtStart + 1);
  // These two steps work at ticks 6 and 7: the door sound once, then the looping hum again, which
  // makes three plays with the first.
  Step();
  Step();
  EXPECT_STREQ(state.soundPath, "assets\\sounds\\hum.wav");
  const std::vector<headless::SoundPlay>& plays = headless::SoundPlays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[1].path, "assets/sounds/door.wav");  // resolved; no such file: silence, the script goes on
  EXPECT_FALSE(plays[1].loop);
  EXPECT_TRUE(plays[2].loop);
  Stop();
  EXPECT_FALSE(log.playing);
}

// The game's side: the built-in level, the player at (160, 160) facing +x, ticks run through GameTick.
class CutsceneGame : public ::testing::Test {
 protected:
  // The engine is built by its member initializer, before SetUp runs, so this reset also clears
  // whatever building it left in the headless platform.
  void SetUp() override { headless::Reset(); }
  void TearDown() override { headless::Reset(); }
  GameState& game() { return engine->game; }
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // Carrying out the requests after each tick, not after the whole run, keeps the order of the
      // real loop and gives each tick an empty table.
      GameTick(engine->game);
      CarryOutEffects(engine->game.requests);  // the shell's part
    }
  }
  // A press costs one whole tick. Pressing C therefore both starts the cutscene and runs its step
  // at tick 0, leaving sceneTick at 1; the tick counts in the tests below build on that.
  void Press(uint8_t InputState::*key) {
    game().input.*key = 1;
    Tick();
  }
  std::unique_ptr<Engine> engine = MakeBuiltInLevelEngine();
};

// A tick only asks for its sounds; the shell plays them afterwards in the order asked, the start's stop first.
TEST_F(CutsceneGame, ATickAsksForItsSoundsAndTheShellPlaysThemInOrder) {
  ScriptData& s = game().script;
  AddText(s, "hum.wav");
  AddText(s, "door.wav");
  AddEvent(s, 0, kOpSoundCue, 0, 0, 0, 1);
  AddEvent(s, 0, kOpSoundCue, kSoundCueStop);
  AddEvent(s, 0, kOpSoundCue, 1);
  AddEvent(s, 100, kOpEnd);
  // Requests left from building the level would otherwise come before the four that are counted
  // below.
  ClearEffects(game().requests);  // the fixture's install
  game().input.cutscenePressed = 1;
  // GameTick is called directly, not through Tick, because Tick would carry out the requests
  // before they could be looked at.
  GameTick(game());
  EXPECT_EQ(headless::Sounds().playCount, 0u);
  EXPECT_EQ(headless::Sounds().stopCount, 0u);
  const EffectTable& asked = game().requests;
  const EffectKind expected[] = {EffectKind::kSoundStop, EffectKind::kSoundCue, EffectKind::kSoundStop,
                                 EffectKind::kSoundCue};
  ASSERT_EQ(asked.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(asked.effects[i].kind, expected[i]) << i;
  EXPECT_STREQ(asked.effects[1].text, "assets\\sounds\\hum.wav");
  EXPECT_EQ(asked.effects[1].loop, 1);
  EXPECT_STREQ(asked.effects[3].text, "assets\\sounds\\door.wav");

  CarryOutEffects(game().requests);
  EXPECT_EQ(game().requests.count, 0);
  EXPECT_EQ(headless::Sounds().stopCount, 2u);
  const std::vector<headless::SoundPlay>& plays = headless::SoundPlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_TRUE(plays[0].loop);
  EXPECT_EQ(plays[1].path, "assets/sounds/door.wav");
  EXPECT_FALSE(plays[1].loop);
}

TEST_F(CutsceneGame, TabDuringAMoveStopsAtOnceAndThePlayerTakesTheHalfWayPose) {
  ScriptData& s = game().script;
  AddText(s, "hum.wav");
  AddEvent(s, 0, kOpSoundCue, 0, 0, 0, 1);
  AddEvent(s, 0, kOpMoveCamera, 560, 160, 100);
  AddEvent(s, 0, kOpTurnCamera, 128, 100);
  AddEvent(s, 200, kOpChangeLevel, 0);
  AddEvent(s, 201, kOpEnd);
  game().world.portals.portalCount = 1;
  std::strcpy(game().world.portals.records[0].fileName, "nowhere.dat");
  // A leftover from walking that must not survive the jump to the camera's pose; it is expected to
  // be 0 after the skip.
  game().movement.moveRemainderX = 1234;

  Press(&InputState::cutscenePressed);
  EXPECT_EQ(game().cutscene.active, 1);
  Tick(50);  // the move and the turn are half done
  // Ticks 1 to 50 of 100 have run: x is 160 + 400 × 50 / 100 = 360 and the angle 128 × 50 / 100 =
  // 64.
  EXPECT_EQ(game().cutscene.camera.x, 360);
  EXPECT_EQ(game().cutscene.camera.angle, 64);
  EXPECT_TRUE(headless::Sounds().playing);

  Press(&InputState::skipPressed);
  EXPECT_EQ(game().cutscene.active, 0);
  EXPECT_EQ(game().world.player.x, 360);
  EXPECT_EQ(game().world.player.y, 160);
  EXPECT_EQ(game().world.player.angle, 64);
  EXPECT_EQ(game().movement.moveRemainderX, 0);
  // The cell the player now stands in, counted row by row with 32 cells to a row: x 360 / 64 = 5
  // and y 160 / 64 = 2, so 69.
  EXPECT_EQ(game().portalTrigger.lastTriggerCell, 2 * 32 + 5);
  EXPECT_FALSE(headless::Sounds().playing);
  // Well past tick 200, where the level change would have run had the script gone on after the
  // skip.
  Tick(300);  // the script's level change never comes
  EXPECT_EQ(game().transition.state, kTransitionIdle);
  EXPECT_EQ(game().transition.loadErrorTimer, 0);
}

TEST_F(CutsceneGame, EndBeforeTheMoveFinishesPlacesThePlayerWhereTheCameraIs) {
  AddEvent(game().script, 0, kOpMoveCamera, 160, 400, 60);
  AddEvent(game().script, 30, kOpEnd);
  Press(&InputState::cutscenePressed);
  Tick(30);  // the step at sceneTick 30 ends it, with the camera 30 of 60 ticks along
  EXPECT_EQ(game().cutscene.active, 0);
  EXPECT_EQ(game().world.player.x, 160);
  // The move still advances in the step that runs the end event: 160 + 240 × 30 / 60 = 280, not
  // the 276 of the step before.
  EXPECT_EQ(game().world.player.y, 280);
  EXPECT_EQ(game().world.player.angle, 0);
}

TEST_F(CutsceneGame, ACameraWhereThePlayerCannotStandLeavesThePlayerAsItWas) {
  // An angle unlike both the start and the camera's 300 shows that the pose is taken whole or not
  // at all: a refused position must not leave the player turned.
  game().world.player.angle = 100;
  AddEvent(game().script, 0, kOpMoveCamera, 40, 100, 0);  // the box would reach into the outer wall
  AddEvent(game().script, 0, kOpTurnCamera, 300, 0);
  AddEvent(game().script, 1, kOpEnd);
  Press(&InputState::cutscenePressed);
  EXPECT_EQ(game().cutscene.camera.x, 40);
  Tick();
  EXPECT_EQ(game().cutscene.active, 0);
  EXPECT_EQ(game().world.player.x, 160);
  EXPECT_EQ(game().world.player.y, 160);
  EXPECT_EQ(game().world.player.angle, 100);
}

TEST_F(CutsceneGame, CWhileRunningDoesNothingAndAfterTheEndPlaysAgainFromTheStart) {
  AddEvent(game().script, 0, kOpMoveCamera, 300, 160, 10);
  AddEvent(game().script, 20, kOpEnd);
  Press(&InputState::cutscenePressed);
  Tick(5);
  Press(&InputState::cutscenePressed);
  // The first press ran tick 0, Tick(5) ran 1 to 5 and the second press was just tick 6, so 7
  // comes next. The 14 ticks that follow reach the end event at 20.
  EXPECT_EQ(game().cutscene.sceneTick, 7u);  // not restarted
  Tick(14);
  EXPECT_EQ(game().cutscene.active, 0);
  EXPECT_EQ(game().world.player.x, 300);

  Press(&InputState::cutscenePressed);
  EXPECT_EQ(game().cutscene.active, 1);
  EXPECT_EQ(game().cutscene.sceneTick, 1u);
  EXPECT_EQ(game().cutscene.camera.x, 300);  // from the player, where the last run left it
  Tick(2);
  EXPECT_EQ(game().cutscene.camera.x, 300);  // the move to where it already is
}

// The refused start must leave the play mode alone too, or the player would be stuck in a cutscene
// with no event to end it.
TEST_F(CutsceneGame, CInALevelWithoutEventsDoesNothing) {
  Press(&InputState::cutscenePressed);
  EXPECT_EQ(game().cutscene.active, 0);
  EXPECT_EQ(SelectPlayMode(game()), kModePlaying);
}

TEST_F(CutsceneGame, ChangeLevelAfterAFadeToBlackLoadsInTheNextTick) {
  // The level is opened by a relative path, so the test works in a directory of its own, which has
  // to outlive the ticks that load the file.
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(std::filesystem::create_directory("assets"));
  LevelBuilder b;
  ASSERT_TRUE(b.WriteTo("assets/b.dat"));

  ScriptData& s = game().script;
  AddEvent(s, 0, kOpFade, 16, 4);
  AddEvent(s, 4, kOpChangeLevel, 0);
  AddEvent(s, 5, kOpEnd);
  PortalRecord& portal = game().world.portals.records[0];
  std::strcpy(portal.fileName, "b.dat");
  portal.destX = 7;
  portal.destY = 3;
  portal.destAngle = 128;
  portal.fade = 1;
  game().world.portals.portalCount = 1;

  Press(&InputState::cutscenePressed);
  Tick(3);
  EXPECT_EQ(game().cutscene.sceneFade, 12);
  Tick();  // sceneTick 4: black, then the level change
  EXPECT_EQ(game().cutscene.active, 0);
  // The darkness changes hands: the cutscene's own fade drops to 0 while the transition starts at
  // 16, fully black. Starting the transition at 0 would flash the old level for the fade-out. The
  // path is still empty because the load waits for the next tick.
  EXPECT_EQ(game().cutscene.sceneFade, 0);
  EXPECT_EQ(game().transition.state, kTransitionFadingOut);
  EXPECT_EQ(game().transition.fadeLevel, 16);
  EXPECT_STREQ(game().world.currentLevel.path, "");
  Tick();
  EXPECT_EQ(game().transition.state, kTransitionFadingIn);
  EXPECT_STREQ(game().world.currentLevel.path, "assets\\b.dat");
  // Portal destinations are cells of 64 units, and the player is put in the middle of one: 7 × 64
  // + 32 = 480.
  EXPECT_EQ(game().world.player.x, 7 * 64 + 32);
  EXPECT_EQ(game().world.player.angle, 128);
}

TEST_F(CutsceneGame, ChangeLevelThroughAPortalWithoutFadeLoadsInTheSameTick) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(std::filesystem::create_directory("assets"));
  LevelBuilder b;
  ASSERT_TRUE(b.WriteTo("assets/b.dat"));
  // A half-dark scene fade of 8 that must not be handed over: with no fade on the portal, the
  // transition's fade level stays 0 and the new level shows at full brightness.
  AddEvent(game().script, 0, kOpFade, 8, 0);
  AddEvent(game().script, 0, kOpChangeLevel, 0);
  AddEvent(game().script, 1, kOpEnd);
  std::strcpy(game().world.portals.records[0].fileName, "b.dat");
  game().world.portals.records[0].destX = 4;
  game().world.portals.records[0].destY = 5;
  game().world.portals.portalCount = 1;

  Press(&InputState::cutscenePressed);
  EXPECT_EQ(game().transition.state, kTransitionIdle);
  EXPECT_EQ(game().transition.fadeLevel, 0);
  EXPECT_STREQ(game().world.currentLevel.path, "assets\\b.dat");
  EXPECT_EQ(game().world.player.x, 4 * 64 + 32);
  EXPECT_EQ(game().cutscene.active, 0);
}

TEST_F(CutsceneGame, ARunningCutsceneFreezesThePlayerAndPauseFreezesTheCutscene) {
  AddEvent(game().script, 0, kOpMoveCamera, 300, 160, 100);
  AddEvent(game().script, 200, kOpEnd);
  game().input.forward = 1;
  Press(&InputState::cutscenePressed);
  Tick(4);
  EXPECT_EQ(game().world.player.x, 160);  // W is held, the player stands still
  Press(&InputState::pausePressed);
  ClearEffects(game().requests);  // the shell's part
  Tick(10);
  // The start ran tick 0 and Tick(4) ran 1 to 4, so the count stands at 5. The tick that takes the
  // pause press does not advance the cutscene either.
  EXPECT_EQ(game().cutscene.sceneTick, 5u);
  EXPECT_EQ(SelectPlayMode(game()), kModePaused);
}

// ---- Presentation ----

Framebuffer& Filled(Framebuffer& frame, uint32_t colour) {
  // Returns the same frame it fills, so every pixel has a known colour and whatever differs
  // afterwards was drawn by the code under test.
  for (uint32_t& p : frame.pixels) p = colour;
  return frame;
}

TEST(CutsceneFade, ScalesEveryChannelAndLeavesLevelsOutsideTheRangeAlone) {
  struct Case {
    int32_t level;
    uint32_t expected;
  };
  // Each channel is scaled by (16 - level) / 16 and truncated on its own. At level 8, FF gives 255
  // × 8 / 16 = 127, or 7F, 80 gives 40, and 01 gives 0. Nothing carries from one channel into the
  // next.
  const Case cases[] = {
      {0, 0xFF8001}, {8, 0x7F4000}, {1, 0xEF7800}, {15, 0x0F0800}, {16, 0x000000}, {-1, 0xFF8001}, {17, 0xFF8001},
  };
  auto frame = std::make_unique<Framebuffer>();
  for (const Case& c : cases) {
    Filled(*frame, 0xFF8001);
    DrawCutsceneFade(*frame, c.level);
    EXPECT_EQ(frame->pixels[0], c.expected) << "level " << c.level;
    EXPECT_EQ(frame->pixels[kScreenPixels - 1], c.expected) << "level " << c.level;
  }
}

TEST(CutscenePresentation, WithoutAValidCaptionOnlyTheBarsAndTheHintAreDrawn) {
  ScriptData script;
  AddText(script, "shown only when chosen");
  CutsceneState state;
  auto frame = std::make_unique<Framebuffer>();
  // One text exists, so only index 0 is valid: -1 means no caption, 1 is the first index past the
  // end and 32 lies far beyond it.
  for (int32_t index : {-1, 1, 32}) {
    state.captionIndex = index;
    Filled(*frame, 0x808080);
    DrawCutscenePresentation(*frame, state, script);
    // These rows sit on both sides of each bar's edge: the upper bar ends with row 51 and the
    // lower one begins with row 188, leaving rows 52 to 187 for the picture.
    EXPECT_EQ(frame->pixels[51 * kScreenWidth + 5], 0u);
    EXPECT_EQ(frame->pixels[188 * kScreenWidth + 5], 0u);
    EXPECT_EQ(frame->pixels[52 * kScreenWidth + 5], 0x808080u);
    EXPECT_EQ(frame->pixels[187 * kScreenWidth + 5], 0x808080u) << "band not darkened for index " << index;
    EXPECT_EQ(frame->pixels[160 * kScreenWidth + 160], 0x808080u);
  }
  state.captionIndex = 0;
  Filled(*frame, 0x808080);
  DrawCutscenePresentation(*frame, state, script);
  // With a caption, rows 158 to 187 are halved across the full width, 80 to 40 in each channel.
  // Row 157 just above keeps its colour, and the band ends where the lower bar begins.
  EXPECT_EQ(frame->pixels[158 * kScreenWidth + 0], 0x404040u);
  EXPECT_EQ(frame->pixels[187 * kScreenWidth + 319], 0x404040u);
  EXPECT_EQ(frame->pixels[157 * kScreenWidth + 0], 0x808080u);
}

}  // namespace

// The game tick: play-mode choice, the pause menu and option keys, focus, and what runs in each mode.
#include <gtest/gtest.h>

#include <memory>

#include "app/engine.h"
#include "app/keyboard.h"
#include "app/shell.h"
#include "game/game_tick.h"
#include "platform/headless/headless.h"
#include "render/projection.h"
#include "tests/engine_fixture.h"
#include "world/world.h"

namespace {

// Drives GameTick on a built-in level by writing input flags and game state directly, running
// ticks and reading back what changed. Key presses are one-shot flags that a tick consumes, while
// movement such as forward stays set until the test clears it. Effects asked for by a tick collect
// in game.requests; Tick() empties them afterwards, so tests that check for a clock reset or quit
// call GameTick themselves. Table tests call SetUp again for each row to get a fresh engine, which
// invalidates references into the previous one. A derived fixture at the end feeds keys through
// the headless platform instead.
class GameTickTest : public ::testing::Test {
 protected:
  // Assigning the new engine destroys the old one, so calling this in the middle of a test is a
  // full reset.
  void SetUp() override { engine = MakeBuiltInLevelEngine(); }
  // One tick as the clock runs it: a reset asked for in a tick is taken by the clock before the next one.
  void Tick() {
    GameTick(engine->game);
    // This drops every pending effect, a quit request included.
    ClearEffects(engine->game.requests);
  }
  // Sets the flags one press of a digit key sets: the weapon binding (1-3) and the menu binding.
  void PressDigit(int digit) {
    // Digits 4 and 5 have no weapon binding. Digits 1 to 3 set both flags, and the tick decides by
    // pause state which of them counts.
    if (digit <= 3) engine->game.input.weaponPressed[digit - 1] = 1;
    engine->game.input.menuPressed[digit - 1] = 1;
  }
  // Looked up through engine on each call, so it still reaches the right object after SetUp has
  // replaced the engine.
  GameOptions& Options() { return engine->game.options; }
  PlayerState& Player() { return engine->game.world.player; }
  std::unique_ptr<Engine> engine;
};

// Covers only one-shot presses. Held movement such as forward is left out, because a tick does not
// clear it.
bool AnyKeyEdgeSet(const InputState& in) {
  int sum = in.usePressed + in.firePressed + in.restartPressed + in.cutscenePressed + in.skipPressed +
            in.minimapPressed + in.debugHudPressed + in.flashlightPressed + in.lightingModePressed +
            in.pausePressed;
  for (uint8_t f : in.weaponPressed) sum += f;
  for (uint8_t f : in.menuPressed) sum += f;
  return sum != 0;
}

TEST_F(GameTickTest, PlayModeFirstConditionWins) {
  struct Case {
    int32_t focused, paused, transition, dead, active, requested;
    PlayMode mode;
  };
  // The order is unfocused, paused, transition, dead, cutscene, playing. The rows for the first
  // four modes also set every weaker cause, so a wrong order picks another mode. The last two rows
  // show that a running cutscene and a merely requested one each suffice.
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0, kModePlaying},    {0, 1, 1, 1, 1, 1, kModeUnfocused}, {1, 1, 1, 1, 1, 1, kModePaused},
      {1, 0, 3, 1, 1, 1, kModeTransition}, {1, 0, 0, 1, 1, 1, kModeDead},      {1, 0, 0, 0, 1, 0, kModeCutscene},
      {1, 0, 0, 0, 0, 1, kModeCutscene},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Each row writes all six inputs, so nothing carries over and no fresh engine is needed.
    engine->game.input.windowFocused = c.focused;
    Options().paused = c.paused;
    engine->game.transition.state = c.transition;
    Player().dead = c.dead;
    engine->game.cutscene.active = c.active;
    engine->game.cutscene.startRequested = c.requested;
    EXPECT_EQ(SelectPlayMode(engine->game), c.mode);
  }
}

TEST_F(GameTickTest, GameplayBlockedByEachCause) {
  // This flag is itself one of the causes, so it must be down before the unblocked case can be
  // checked.
  engine->game.tick.frozenThisTick = 0;
  EXPECT_EQ(IsGameplayBlocked(engine->game), 0);
  // Each cause is raised alone and lowered again, so every one has to block by itself.
  int32_t* causes[] = {&engine->game.tick.frozenThisTick, &Player().dead,
                       &engine->game.cutscene.active,     &engine->game.cutscene.startRequested,
                       &engine->game.transition.state,    &Options().paused};
  for (int32_t* cause : causes) {
    *cause = 1;
    EXPECT_NE(IsGameplayBlocked(engine->game), 0);
    *cause = 0;
  }
}

TEST_F(GameTickTest, UnfocusedTickDoesNothingNotEvenEsc) {
  engine->game.input.windowFocused = 0;
  engine->game.input.pausePressed = 1;
  engine->game.input.minimapPressed = 1;
  engine->game.input.forward = 1;
  engine->game.message.ticksLeft = 10;
  // Called directly, because Tick() would wipe the requests before they could be checked.
  GameTick(engine->game);
  EXPECT_EQ(Options().paused, 0);
  // The minimap starts shown, so 1 means the press had no effect.
  EXPECT_EQ(Options().minimapShown, 1);
  EXPECT_FALSE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(Player().x, kBuiltInStartX);
  EXPECT_EQ(engine->game.message.ticksLeft, 10);
  EXPECT_EQ(engine->game.tick.frozenThisTick, 1);
  // Presses made without focus are dropped, not kept for the tick after focus returns.
  EXPECT_FALSE(AnyKeyEdgeSet(engine->game.input));
}

TEST_F(GameTickTest, PlayingTickRunsTheWholeSequence) {
  engine->game.input.forward = 1;
  engine->game.message.ticksLeft = 2;
  engine->game.transition.loadErrorTimer = 5;
  Tick();
  // The player starts at x 160 and walks 3 units a tick.
  EXPECT_EQ(Player().x, 163);
  EXPECT_EQ(engine->game.message.ticksLeft, 1);
  EXPECT_EQ(engine->game.transition.loadErrorTimer, 4);
  EXPECT_EQ(engine->game.tick.frozenThisTick, 0);
  Tick();
  Tick();
  // Three ticks from 2 give 1, 0 and 0; without the stop the value would be -1.
  EXPECT_EQ(engine->game.message.ticksLeft, 0);  // stops at 0
}

TEST_F(GameTickTest, EscTickDoesNothingElse) {
  engine->game.input.pausePressed = 1;
  engine->game.input.forward = 1;
  engine->game.message.ticksLeft = 10;
  GameTick(engine->game);
  EXPECT_EQ(Options().paused, 1);
  EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(Player().x, kBuiltInStartX);
  EXPECT_EQ(engine->game.message.ticksLeft, 10);
  EXPECT_FALSE(AnyKeyEdgeSet(engine->game.input));

  // Paused ticks: nothing moves and the message does not count down.
  ClearEffects(engine->game.requests);
  Tick();
  Tick();
  EXPECT_EQ(Player().x, kBuiltInStartX);
  EXPECT_EQ(engine->game.message.ticksLeft, 10);

  // Esc again resumes; that tick still does nothing else, the next one walks.
  engine->game.input.pausePressed = 1;
  // The pause flag flips, but the clock reset asked for here ends the tick before movement.
  GameTick(engine->game);
  EXPECT_EQ(Options().paused, 0);
  EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  EXPECT_EQ(Player().x, kBuiltInStartX);
  ClearEffects(engine->game.requests);
  Tick();
  // forward has been set since the start of the test, so this single step shows that none of the
  // earlier ticks moved the player.
  EXPECT_EQ(Player().x, 163);
  EXPECT_EQ(engine->game.message.ticksLeft, 9);
}

TEST_F(GameTickTest, EscAndAMenuKeyInOneTick) {
  struct Case {
    int digit;
    int32_t paused, weaponsEnabled, currentWeapon, debugHud, quitRequested;
  };
  // The columns after the digit are the expected results. Esc is handled before the menu, so the
  // menu is already open when the digit is read in the same tick.
  const Case cases[] = {
      {1, 0, 1, 1, 0, 0},   // opened and resumed at once
      {2, 1, 0, -1, 0, 0},  // weapons off
      {3, 1, 1, 1, 1, 0},   // debug lines on
      {5, 1, 1, 1, 0, 1},   // quit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    // The rows toggle options, so each needs the starting values back.
    SetUp();
    engine->game.input.pausePressed = 1;
    PressDigit(c.digit);
    GameTick(engine->game);
    EXPECT_EQ(Options().paused, c.paused);
    EXPECT_EQ(Options().weaponsEnabled, c.weaponsEnabled);
    EXPECT_EQ(Options().showWeapons, c.weaponsEnabled);
    EXPECT_EQ(Options().crosshairShown, c.weaponsEnabled);
    EXPECT_EQ(Player().currentWeapon, c.currentWeapon);  // the weapon keys are not read while paused
    EXPECT_EQ(Options().debugHud, c.debugHud);
    EXPECT_EQ(HasEffect(engine->game.requests, EffectKind::kQuit) ? 1 : 0, c.quitRequested);
    // Esc asks for the reset in every row, even where item 1 closes the menu again at once.
    EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
  }
}

TEST_F(GameTickTest, EveryPressedMenuItemActsInOrder) {
  Options().paused = 1;
  PressDigit(2);
  PressDigit(3);
  PressDigit(5);
  GameTick(engine->game);
  EXPECT_EQ(Options().weaponsEnabled, 0);
  EXPECT_EQ(Options().debugHud, 1);
  // A quit request does not stop the tick from handling the other items, nor does it close the
  // menu.
  EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kQuit));
  EXPECT_EQ(Options().paused, 1);
  EXPECT_FALSE(
      HasEffect(engine->game.requests, EffectKind::kClockReset));  // only Esc and resume ask for a clock reset
}

TEST_F(GameTickTest, WhilePausedOnlyTheMenuActs) {
  Options().paused = 1;
  // Safe to keep for the whole test, since the engine is not replaced here.
  InputState& in = engine->game.input;
  in.minimapPressed = 1;
  in.debugHudPressed = 1;
  in.flashlightPressed = 1;
  in.lightingModePressed = 1;
  in.restartPressed = 1;
  Tick();
  EXPECT_EQ(Options().minimapShown, 1);
  EXPECT_EQ(Options().debugHud, 0);
  EXPECT_EQ(engine->game.lighting.settings.flashlightOn, 1);
  EXPECT_EQ(engine->game.lighting.settings.mode, 0);

  PressDigit(3);  // item 3 toggles the debug lines; the shotgun is not selected
  Tick();
  EXPECT_EQ(Options().debugHud, 1);
  EXPECT_EQ(Player().currentWeapon, 1);
  // A restart clears the pause flag, so this also shows that R was ignored in the first tick.
  EXPECT_EQ(Options().paused, 1);
}

TEST_F(GameTickTest, EscClosingTheMenuLetsTheOtherKeysAct) {
  Options().paused = 1;
  engine->game.input.pausePressed = 1;
  engine->game.input.minimapPressed = 1;
  engine->game.input.flashlightPressed = 1;
  // Sets the shotgun key and menu item 3 together. Esc has already cleared the pause flag when
  // they are read, so the weapon key wins, the reverse of pressing Esc to open the menu.
  PressDigit(3);
  engine->game.input.forward = 1;
  GameTick(engine->game);
  EXPECT_EQ(Options().paused, 0);
  EXPECT_EQ(Options().minimapShown, 0);
  EXPECT_EQ(engine->game.lighting.settings.flashlightOn, 0);
  EXPECT_EQ(Player().currentWeapon, 2);
  EXPECT_EQ(Options().debugHud, 0);       // the menu item is not read once unpaused
  EXPECT_EQ(Player().x, kBuiltInStartX);  // the clock reset still ends the tick
}

TEST_F(GameTickTest, OptionKeysByPlayMode) {
  struct Case {
    const char* name;
    int32_t transition, dead, active;
    bool playing;
  };
  // The minimap and debug keys work in all four modes; the flashlight, lighting mode and weapon
  // keys work only in play.
  const Case cases[] = {
      {"playing", 0, 0, 0, true},
      {"transition", 1, 0, 0, false},
      {"dead", 0, 1, 0, false},
      {"cutscene", 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    engine->game.transition.state = c.transition;
    Player().dead = c.dead;
    engine->game.cutscene.active = c.active;
    // Taken after SetUp, because a reference from the previous row would point into a destroyed
    // engine.
    InputState& in = engine->game.input;
    in.minimapPressed = 1;
    in.debugHudPressed = 1;
    in.flashlightPressed = 1;
    in.lightingModePressed = 1;
    PressDigit(3);
    Tick();
    EXPECT_EQ(Options().minimapShown, 0);
    // Digit 3 also set the menu flag for the debug lines. Had the closed menu acted on it, the
    // second toggle would have brought this back to 0.
    EXPECT_EQ(Options().debugHud, 1);
    EXPECT_EQ(engine->game.lighting.settings.flashlightOn, c.playing ? 0 : 1);
    EXPECT_EQ(engine->game.lighting.settings.mode, c.playing ? 1 : 0);
    EXPECT_EQ(Player().currentWeapon, c.playing ? 2 : 1);
    // Keys that a mode ignores are cleared as well, so they cannot act later when play resumes.
    EXPECT_FALSE(AnyKeyEdgeSet(in));
  }
}

TEST_F(GameTickTest, LightingModeCycles) {
  // The mode starts at 0 and wraps after 2.
  const int32_t expected[] = {1, 2, 0, 1};
  for (int32_t mode : expected) {
    // Set again each time, because the previous tick consumed the press.
    engine->game.input.lightingModePressed = 1;
    Tick();
    EXPECT_EQ(engine->game.lighting.settings.mode, mode);
  }
}

TEST_F(GameTickTest, WeaponKeysLaterOneWins) {
  engine->game.input.weaponPressed[0] = 1;
  engine->game.input.weaponPressed[1] = 1;
  Tick();
  // Weapon 1 is also the starting weapon, so this alone proves little; the pair below, which ends
  // at 2, shows that the later key wins.
  EXPECT_EQ(Player().currentWeapon, 1);
  engine->game.input.weaponPressed[0] = 1;
  engine->game.input.weaponPressed[2] = 1;
  Tick();
  EXPECT_EQ(Player().currentWeapon, 2);
  engine->game.input.weaponPressed[0] = 1;
  Tick();
  // Pressed alone, the first key does select weapon 0, so it lost above only because a later key
  // followed it.
  EXPECT_EQ(Player().currentWeapon, 0);
}

TEST_F(GameTickTest, WeaponsOffInTheMenu) {
  // Starts from a weapon other than the default, which shows below that turning weapons on again
  // does not bring the old one back.
  Player().currentWeapon = 2;
  Options().paused = 1;
  PressDigit(2);
  Tick();
  EXPECT_EQ(Options().weaponsEnabled, 0);
  EXPECT_EQ(Options().showWeapons, 0);
  EXPECT_EQ(Options().crosshairShown, 0);
  // -1 stands for no weapon in hand.
  EXPECT_EQ(Player().currentWeapon, -1);

  engine->game.input.pausePressed = 1;  // back to play: the weapon keys do nothing now
  Tick();
  for (int digit = 1; digit <= 3; ++digit) {
    // This raises the menu flags too, but the menu is closed, so digit 2 does not turn weapons
    // back on.
    PressDigit(digit);
    Tick();
    EXPECT_EQ(Player().currentWeapon, -1);
  }

  engine->game.input.pausePressed = 1;  // on again: the pistol
  // Esc opens the menu and item 2 acts within the same tick.
  PressDigit(2);
  Tick();
  EXPECT_EQ(Options().weaponsEnabled, 1);
  EXPECT_EQ(Options().showWeapons, 1);
  EXPECT_EQ(Options().crosshairShown, 1);
  EXPECT_EQ(Player().currentWeapon, 1);
}

TEST_F(GameTickTest, WhatCountsDownInEachMode) {
  struct Case {
    const char* name;
    int32_t paused, transition, dead, active;
    int32_t messageAfter, loadErrorAfter;
  };
  // Both counters start at 10, so 9 means counted and 10 means held.
  const Case cases[] = {
      {"playing", 0, 0, 0, 0, 9, 9}, {"paused", 1, 0, 0, 0, 10, 10},  {"transition", 0, 1, 0, 0, 10, 10},
      {"dead", 0, 0, 1, 0, 10, 10},  {"cutscene", 0, 0, 0, 1, 10, 9},  // the load-error timer runs, the message
                                                                       // line stands still
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Options().paused = c.paused;
    engine->game.transition.state = c.transition;
    Player().dead = c.dead;
    engine->game.cutscene.active = c.active;
    engine->game.message.ticksLeft = 10;
    engine->game.transition.loadErrorTimer = 10;
    engine->game.input.forward = 1;
    Tick();
    EXPECT_EQ(engine->game.message.ticksLeft, c.messageAfter);
    EXPECT_EQ(engine->game.transition.loadErrorTimer, c.loadErrorAfter);
    // Only the playing row expects the message at 9, so that value doubles as the mark for a tick
    // in which the player walks and the game is not frozen.
    EXPECT_EQ(Player().x, c.messageAfter == 9 ? kBuiltInStartX + 3 : kBuiltInStartX);
    EXPECT_EQ(engine->game.tick.frozenThisTick, c.messageAfter == 9 ? 0 : 1);
  }
}

TEST_F(GameTickTest, AutostartRequestWithoutScriptEventsLetsPlayGoOn) {
  // The test depends on this: with no events in the script, the requested cutscene has nothing to
  // start.
  ASSERT_EQ(engine->game.script.eventCount, 0);
  engine->game.world.portals.records[0] = PortalRecord{};  // a portal elsewhere, so that the walk-in check shows
  engine->game.world.portals.records[0].cellX = 20;
  engine->game.world.portals.records[0].cellY = 20;
  engine->game.world.portals.portalCount = 1;
  // A pending request blocks gameplay by itself, so it has to be taken before the tick decides
  // whether to move the player.
  engine->game.cutscene.startRequested = 1;
  engine->game.input.forward = 1;
  engine->game.message.ticksLeft = 5;
  Tick();
  EXPECT_EQ(engine->game.cutscene.startRequested, 0);  // the request is taken even though nothing starts
  EXPECT_EQ(engine->game.cutscene.active, 0);
  EXPECT_EQ(Player().x, 163);
  // Cells are numbered row * 32 + column, so column 2 of row 2 is 66.
  EXPECT_EQ(engine->game.portalTrigger.lastTriggerCell, 2 * 32 + 2);  // the walk-in check ran
  EXPECT_EQ(engine->game.message.ticksLeft, 4);                       // and the rest of the play sequence
  EXPECT_EQ(SelectPlayMode(engine->game), kModePlaying);
}

TEST_F(GameTickTest, RestartKeepsWeaponAndOptions) {
  struct Case {
    const char* name;
    int32_t paused, dead;
    bool restartKey, menuItem;
  };
  const Case cases[] = {
      {"R after death", 0, 1, true, false},
      {"pause-menu item 4", 1, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Moved away from the start, so that its return shows the level was really loaded again.
    Player().x = 400;
    Player().currentWeapon = 2;
    Player().score = 7;
    Options().debugHud = 1;
    Options().minimapShown = 0;
    Options().paused = c.paused;
    Player().dead = c.dead;
    engine->game.message.ticksLeft = 30;
    engine->game.input.restartPressed = c.restartKey ? 1 : 0;
    // Digit 4 sets no weapon flag, so it cannot disturb the check that the weapon is kept.
    if (c.menuItem) PressDigit(4);
    GameTick(engine->game);
    EXPECT_EQ(Player().x, kBuiltInStartX);
    EXPECT_EQ(Player().dead, 0);
    EXPECT_EQ(Player().score, 0);
    EXPECT_EQ(Options().paused, 0);
    EXPECT_EQ(engine->game.message.ticksLeft, 0);
    // The rest of the restart tick is skipped, so the reloaded level is not advanced before the
    // clock reset.
    EXPECT_EQ(engine->game.tick.frozenThisTick, 1);
    EXPECT_TRUE(HasEffect(engine->game.requests, EffectKind::kClockReset));
    EXPECT_EQ(Player().currentWeapon, 2);
    EXPECT_EQ(Options().debugHud, 1);
    EXPECT_EQ(Options().minimapShown, 0);
  }
}

TEST_F(GameTickTest, FailedRestartChangesNothing) {
  const char missing[] = "no-such-folder/no-such-level.dat";
  // sizeof counts the terminator, so the copied path ends properly even if the old one was longer.
  for (size_t i = 0; i < sizeof missing; ++i) engine->game.world.currentLevel.path[i] = missing[i];

  Player().dead = 1;
  engine->game.input.restartPressed = 1;
  Tick();
  EXPECT_EQ(Player().dead, 1);
  EXPECT_EQ(SelectPlayMode(engine->game), kModeDead);

  // The player is still dead here, but pause ranks above death, so the menu item is the one that
  // acts.
  Options().paused = 1;
  PressDigit(4);
  GameTick(engine->game);
  EXPECT_EQ(Options().paused, 1);
  // The reset is asked for only once a restart has succeeded; a failed one leaves the menu open
  // and the clock alone.
  EXPECT_FALSE(HasEffect(engine->game.requests, EffectKind::kClockReset));
}

TEST_F(GameTickTest, UsingAPortalEndsTheTickBeforeMovement) {
  // A portal on the cell 60 units ahead of the player (cell 3, 2) to a level that cannot be loaded.
  PortalRecord& portal = engine->game.world.portals.records[0];
  // An empty record has no fade, so using the portal tries to load its level at once.
  portal = PortalRecord{};
  portal.cellX = 3;
  portal.cellY = 2;
  const char name[] = "missing.dat";
  for (size_t i = 0; i < sizeof name; ++i) portal.fileName[i] = name[i];
  engine->game.world.portals.portalCount = 1;
  engine->game.message.ticksLeft = 5;

  engine->game.input.usePressed = 1;
  engine->game.input.forward = 1;
  Tick();
  // The full 180 is still there because the timer is set after this tick's countdown has passed.
  EXPECT_EQ(engine->game.transition.loadErrorTimer, 180);
  EXPECT_EQ(Player().x, kBuiltInStartX);                      // no movement in that tick
  // -1 means no cell has been checked yet.
  EXPECT_EQ(engine->game.portalTrigger.lastTriggerCell, -1);  // and no walk-in check
  EXPECT_EQ(engine->game.message.ticksLeft, 5);

  // The next tick plays on: the walk-in check runs, whether or not the player moves.
  engine->game.input.forward = 0;
  Tick();
  EXPECT_EQ(engine->game.portalTrigger.lastTriggerCell, 2 * 32 + 2);
  EXPECT_EQ(engine->game.transition.loadErrorTimer, 179);
  EXPECT_EQ(engine->game.message.ticksLeft, 4);

  // With a fade the portal starts a transition; the following ticks are transition ticks.
  portal.fade = 1;
  engine->game.input.usePressed = 1;
  Tick();
  EXPECT_EQ(engine->game.transition.state, kTransitionFadingOut);
  // The level is already 1 in the tick that starts the fade; each transition tick then adds one.
  EXPECT_EQ(engine->game.transition.fadeLevel, 1);
  EXPECT_EQ(SelectPlayMode(engine->game), kModeTransition);
  Tick();
  EXPECT_EQ(engine->game.transition.fadeLevel, 2);
  // The timer fell from 179 to 178 in the tick that used the portal, since it counts before the
  // use key is handled, and stood still in the transition tick. The message line counts later and
  // misses both.
  EXPECT_EQ(engine->game.transition.loadErrorTimer, 178);  // counts only in play
}

// Through the headless platform: the keys go down, ApplyInputSample sees the presses, the tick acts on them.
class GameTickKeyboardTest : public GameTickTest {
 protected:
  void SetUp() override {
    // Headless state is shared by the whole process, so keys or focus left by another test must be
    // cleared before this one starts.
    headless::Reset();
    GameTickTest::SetUp();
  }
  void TearDown() override { headless::Reset(); }
  void Pass() {
    // Sampling must come before the tick, because it turns keys held down into the one-shot
    // presses the tick reads.
    SampleInput(*engine);
    GameTick(engine->game);
  }
};

TEST_F(GameTickKeyboardTest, EscAndTwoOpenTheMenuAndTurnWeaponsOff) {
  headless::SetKeyDown(vk::kEscape, true);
  headless::SetKeyDown(vk::k2, true);
  Pass();
  EXPECT_EQ(Options().paused, 1);
  EXPECT_EQ(Options().weaponsEnabled, 0);
  EXPECT_EQ(Player().currentWeapon, -1);
  // Held keys act once.
  Pass();
  // A repeated Esc would have closed the menu and a repeated 2 would have turned weapons back on.
  EXPECT_EQ(Options().paused, 1);
  EXPECT_EQ(Options().weaponsEnabled, 0);
}

TEST_F(GameTickKeyboardTest, NothingActsWhileAnotherWindowIsInFront) {
  // Focus is lost before the keys go down, so both passes sample them as an unfocused window.
  headless::SetFocused(false);
  headless::SetKeyDown(vk::kEscape, true);
  headless::SetKeyDown(vk::kW, true);
  Pass();
  Pass();
  EXPECT_EQ(Options().paused, 0);
  EXPECT_EQ(Player().x, kBuiltInStartX);
}

}  // namespace

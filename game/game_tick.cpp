// The game tick: picks the play mode, handles the mode and option keys, then runs the mode's work in a fixed
// order, stopping as soon as something earlier in the tick has changed the world.
#include "game/game_tick.h"

#include "app/engine.h"
#include "app/keyboard.h"
#include "game/pending_steps.h"
#include "game/player.h"
#include "world/level_start.h"
#include "world/transition.h"

namespace {

constexpr int32_t kLightingModeCount = 3;  // off, baked, dynamic

// The pause-menu items, in key order; every item whose key was pressed in this tick acts.
void HandlePauseMenu(Engine& engine) {
  const InputState& in = engine.input;
  GameOptions& options = engine.options;
  if (in.menuPressed[0] != 0) {  // resume
    options.paused = 0;
    engine.clock.clockResetRequested = 1;
  }
  if (in.menuPressed[1] != 0) {  // weapons on/off
    options.weaponsEnabled ^= 1;
    options.showWeapons = options.weaponsEnabled;
    options.crosshairShown = options.weaponsEnabled;
    engine.world.player.currentWeapon = options.weaponsEnabled != 0 ? 1 : -1;
  }
  if (in.menuPressed[2] != 0) options.debugHud ^= 1;    // clean/information HUD
  if (in.menuPressed[3] != 0) RestartLevel(engine);     // on success it also unpauses
  if (in.menuPressed[4] != 0) engine.shell.running = 0;  // quit after the current frame; the last item
}

// The play sequence of the Playing and Cutscene modes.
void RunPlaySequence(Engine& engine) {
  if (engine.transition.loadErrorTimer != 0) engine.transition.loadErrorTimer -= 1;
  PlayerTick(engine);
  if (IsGameplayBlocked(engine) != 0) {
    // Lights go on flickering during a cutscene; entities, weapons and the message timer stand still.
    if (engine.cutscene.active != 0) AnimateLights(engine);
    return;
  }
  EntityTick(engine);
  if (IsGameplayBlocked(engine) != 0) return;
  WeaponTick(engine);
  if (IsGameplayBlocked(engine) != 0) return;
  AnimateLights(engine);
  if (engine.message.ticksLeft > 0) engine.message.ticksLeft -= 1;
}

}  // namespace

PlayMode SelectPlayMode(const Engine& engine) {
  if (engine.input.windowFocused == 0) return kModeUnfocused;
  if (engine.options.paused != 0) return kModePaused;
  if (engine.transition.state != kTransitionIdle) return kModeTransition;
  if (engine.world.player.dead != 0) return kModeDead;
  if (engine.cutscene.active != 0 || engine.cutscene.startRequested != 0) return kModeCutscene;
  return kModePlaying;
}

int32_t IsGameplayBlocked(const Engine& engine) {
  return (engine.options.frozenThisTick != 0 || engine.world.player.dead != 0 || engine.cutscene.active != 0 ||
          engine.cutscene.startRequested != 0 || engine.transition.state != kTransitionIdle ||
          engine.options.paused != 0)
             ? 1
             : 0;
}

void HandleKeyActions(Engine& engine) {
  const InputState& in = engine.input;
  GameOptions& options = engine.options;

  // Esc works in every mode but Unfocused, and a menu key caught by the same tick acts on the menu it opened.
  if (in.pausePressed != 0) {
    options.paused ^= 1;
    engine.clock.clockResetRequested = 1;
  }
  if (options.paused != 0) {
    HandlePauseMenu(engine);
    return;
  }

  if (in.minimapPressed != 0) options.minimapShown ^= 1;
  if (in.debugHudPressed != 0) options.debugHud ^= 1;
  if (SelectPlayMode(engine) != kModePlaying) return;

  LightingSettings& lighting = engine.lighting.settings;
  if (in.flashlightPressed != 0) lighting.flashlightOn ^= 1;
  if (in.lightingModePressed != 0) {
    lighting.mode += 1;
    if (lighting.mode >= kLightingModeCount) lighting.mode = 0;
  }
  if (options.weaponsEnabled != 0 && options.showWeapons == 1) {
    // Tested in order, so of two pressed in the same tick the later one wins.
    PlayerState& player = engine.world.player;
    if (in.weaponPressed[0] != 0) player.currentWeapon = 0;
    if (in.weaponPressed[1] != 0) player.currentWeapon = 1;
    if (in.weaponPressed[2] != 0) player.currentWeapon = 2;
  }
}

void GameTick(Engine& engine) {
  engine.options.frozenThisTick = 1;
  if (SelectPlayMode(engine) != kModeUnfocused) {
    HandleKeyActions(engine);
    // Esc, resume and a restart end the tick here: the clock drops the time and runs no further tick.
    if (engine.clock.clockResetRequested == 0) {
      switch (SelectPlayMode(engine)) {
        case kModeTransition:
          TransitionTick(engine);
          break;
        case kModeDead:
          if (engine.input.restartPressed != 0) RestartLevel(engine);
          break;
        case kModePlaying:
        case kModeCutscene:
          RunPlaySequence(engine);
          break;
        case kModePaused:
        case kModeUnfocused:
          break;
      }
    }
  }
  ClearKeyEdges(engine.input);
}

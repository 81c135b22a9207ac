// The game tick: picks the play mode, handles the mode and option keys, then runs the mode's work in a fixed
// order, stopping as soon as something earlier in the tick has changed the world.
#include "game/game_tick.h"

#include "game/entities.h"
#include "game/game_state.h"
#include "game/game_text.h"
#include "game/level_start.h"
#include "game/play_mode.h"
#include "game/player.h"
#include "game/transition.h"
#include "game/weapons.h"
#include "light/light_anim.h"

namespace {

// The pause-menu items, in key order; every item whose key was pressed in this tick acts.
void HandlePauseMenu(GameState& game) {
  const InputState& in = game.input;
  GameOptions& options = game.options;
  if (in.menuPressed[0] != 0) {  // resume
    options.paused = 0;
    PushEffect(game.requests, EffectKind::kClockReset);
  }
  if (in.menuPressed[1] != 0) {  // weapons on/off
    if (options.weaponsEnabled != 0) {
      ApplyWeaponsOffPreset(options, game.world.player);
    } else {
      ApplyWeaponsOnPreset(options, game.world.player);
    }
  }
  if (in.menuPressed[2] != 0) options.debugHud ^= 1;  // clean/information HUD
  if (in.menuPressed[3] != 0) RestartLevel(game);     // on success it also unpauses
  if (in.menuPressed[4] != 0)
    PushEffect(game.requests, EffectKind::kQuit);  // after the current frame; the last item
}

// The play sequence of the Playing and Cutscene modes.
void RunPlaySequence(GameState& game) {
  if (game.transition.loadErrorTimer != 0) game.transition.loadErrorTimer -= 1;
  PlayerTick(game);
  if (IsGameplayBlocked(game)) {
    // Lights go on flickering during a cutscene; entities, weapons and the message timer stand still.
    if (game.cutscene.active != 0) AnimateLights(game.lighting, game.trig);
    return;
  }
  EntityTick(game);
  if (IsGameplayBlocked(game)) return;
  WeaponTick(game);
  if (IsGameplayBlocked(game)) return;
  AnimateLights(game.lighting, game.trig);
  if (game.message.ticksLeft > 0) game.message.ticksLeft -= 1;
}

}  // namespace

void HandleKeyActions(GameState& game) {
  const InputState& in = game.input;
  GameOptions& options = game.options;

  // The quick load acts in every mode but Unfocused, after death too, and ends the tick: the shell puts the
  // save into play once the tick is over.
  if (in.loadPressed != 0) {
    PushEffect(game.requests, EffectKind::kLoadGame);
    PushEffect(game.requests, EffectKind::kClockReset);
    return;
  }
  // The quick save is taken while playing or paused, of the state this tick leaves; a cutscene, a
  // transition or death refuses it.
  if (in.savePressed != 0) {
    const PlayMode mode = SelectPlayMode(game);
    if (mode == kModePlaying || mode == kModePaused) {
      PushEffect(game.requests, EffectKind::kSaveGame);
    } else {
      ShowMessage(game.message, kSaveRefusedMessage);
    }
  }

  // Esc works in every mode but Unfocused, and a menu key caught by the same tick acts on the menu it opened.
  if (in.pausePressed != 0) {
    options.paused ^= 1;
    PushEffect(game.requests, EffectKind::kClockReset);
  }
  if (options.paused != 0) {
    HandlePauseMenu(game);
    return;
  }

  if (in.minimapPressed != 0) options.minimapShown ^= 1;
  if (in.debugHudPressed != 0) options.debugHud ^= 1;
  if (SelectPlayMode(game) != kModePlaying) return;

  LightingSettings& lighting = game.lighting.settings;
  if (in.flashlightPressed != 0) lighting.flashlightOn ^= 1;
  if (in.lightingModePressed != 0) {
    lighting.mode += 1;
    if (lighting.mode >= kLightingModeCount) lighting.mode = 0;
  }
  if (options.weaponsEnabled != 0 && options.showWeapons == 1) {
    // Tested in order, so of two pressed in the same tick the later one wins.
    PlayerState& player = game.world.player;
    if (in.weaponPressed[0] != 0) player.currentWeapon = 0;
    if (in.weaponPressed[1] != 0) player.currentWeapon = 1;
    if (in.weaponPressed[2] != 0) player.currentWeapon = 2;
  }
}

void GameTick(GameState& game) {
  game.tick = TickScratch{};
  game.tick.frozenThisTick = 1;
  if (SelectPlayMode(game) != kModeUnfocused) {
    HandleKeyActions(game);
    // Esc, resume and a restart end the tick here: the clock drops the time and runs no further tick.
    if (!HasEffect(game.requests, EffectKind::kClockReset)) {
      switch (SelectPlayMode(game)) {
        case kModeTransition: TransitionTick(game); break;
        case kModeDead:
          if (game.input.restartPressed != 0) RestartLevel(game);
          break;
        case kModePlaying:
        case kModeCutscene: RunPlaySequence(game); break;
        case kModePaused:
        case kModeUnfocused: break;
      }
    }
  }
  ClearKeyEdges(game.input);
}

// The game layer's state: everything a game tick reads and writes, grouped by lifetime, and the effects it
// asks of the shell. The Engine record (app/engine.h) holds one GameState beside the shell's own records.
#pragma once

#include <cstdint>

#include "cutscene/cutscene.h"
#include "game/input.h"
#include "game/level_file.h"
#include "game/messages.h"
#include "game/movement.h"
#include "game/options.h"
#include "game/play_mode.h"
#include "game/portal_trigger.h"
#include "game/transition.h"
#include "light/lighting.h"
#include "world/effects.h"
#include "world/trig.h"
#include "world/world.h"

struct GameState {
  // For the whole run.
  TrigTables trig;
  GameOptions options;
  InputState input;

  // Replaced as a whole by a level install (the player persists except where the install sets it).
  World world;
  MovementState movement;
  PortalTrigger portalTrigger;
  ScriptData script;
  LightingState lighting;

  // Running state of play.
  CutsceneState cutscene;
  TransitionState transition;
  MessageLine message;

  // Per tick: the scratch GameTick resets at its start, and the effects asked of the shell (it carries them
  // out after the tick, in order, and empties the table).
  TickScratch tick;
  EffectTable requests;

  // Loader staging, apart from all live state.
  LevelStaging levelStaging;
};

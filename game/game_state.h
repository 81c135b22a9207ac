// The game layer's state: everything a game tick reads and writes, grouped by lifetime, and the requests it
// leaves for the shell. The shell (app/game.h) holds one GameState beside its own records.
#pragma once

#include <cstdint>

#include "cutscene/cutscene.h"
#include "game/input.h"
#include "game/level_file.h"
#include "game/messages.h"
#include "game/movement.h"
#include "game/options.h"
#include "game/portal_trigger.h"
#include "game/transition.h"
#include "light/lighting.h"
#include "world/trig.h"
#include "world/world.h"

// What a tick asks of the shell; the shell reads and clears them.
struct GameRequests {
  int32_t clockResetRequested = 0;  // drop the pending time and run no further tick in this pass
  int32_t quitRequested = 0;        // end the main loop after the current frame
};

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
  GameRequests requests;

  // Loader staging, apart from all live state.
  LevelStaging levelStaging;
};

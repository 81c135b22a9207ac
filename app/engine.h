// The one engine state record: every subsystem's state, grouped by lifetime. The program has exactly one,
// with static storage; a test makes a fresh one of its own (on the heap: it is large).
#pragma once

#include "app/keyboard.h"
#include "app/shell.h"
#include "app/tick_clock.h"
#include "cutscene/cutscene.h"
#include "game/movement.h"
#include "game/options.h"
#include "game/portal_trigger.h"
#include "light/lighting.h"
#include "render/framebuffer.h"
#include "render/message_line.h"
#include "render/projection.h"
#include "render/raycaster.h"
#include "world/level_file.h"
#include "world/texture_atlas.h"
#include "world/transition.h"
#include "world/world.h"

struct Engine {
  // For the whole run.
  ShellState shell;
  TickClock clock;
  InputState input;
  GameOptions options;
  ProjectionTables tables;
  TextureAtlas atlas;
  char levelPathArgument[260] = {};  // first command-line argument, at most 258 characters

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

  // Rewritten every frame.
  ViewPose view;
  ColumnBuffers columns;
  Framebuffer frame;

  // Loader staging, apart from all live state.
  TexturePackStaging textureStaging;
  LevelStaging levelStaging;
};

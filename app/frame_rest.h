// Resting on a still view: the records a composed frame is drawn from, kept from the last frame the shell
// composed, so that a main-loop pass whose frame would be the same presents the held frame again instead of
// composing it.
#pragma once

#include <cstdint>

#include "cutscene/cutscene.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/portal_trigger.h"
#include "game/transition.h"
#include "light/lighting.h"
#include "world/world.h"

struct GameState;

// Copies of every part of the game state that ComposeFrame and FinishFrame read, beside the FPS figure the
// frame showed. The trig tables, the atlas and the projection tables are set at start-up and never change.
struct FrameRest {
  int32_t enabled = 1;  // 0: every pass composes (the rule off, for comparison)
  int32_t held = 0;     // 1 once a composed frame is held below
  int32_t framesPerSecond = 0;
  uint64_t framesComposed = 0;  // frames held so far, for tools and tests that watch the rule work
  GameOptions options;
  World world;
  PortalTrigger portalTrigger;
  ScriptData script;
  LightingState lighting;
  CutsceneState cutscene;
  TransitionState transition;
  MessageLine message;
};

// True when the rule is on, a frame is held, and game and the FPS figure are byte for byte what it was drawn
// from: composing again would give the same pixels.
bool FrameRepeats(const FrameRest& rest, const GameState& game, int32_t framesPerSecond);

// Records game and the FPS figure as what the frame just composed was drawn from.
void HoldFrame(FrameRest& rest, const GameState& game, int32_t framesPerSecond);

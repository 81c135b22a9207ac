// The one engine state record, assembled here at the top: the shell's own records beside the game's state,
// the textures and the renderer's. The program has exactly one, with static storage; a test makes a fresh
// one of its own (on the heap: it is large). Nothing below app/ includes this header.
#pragma once

#include "app/controls.h"
#include "app/demo_recorder.h"
#include "app/frame_rest.h"
#include "app/keyboard.h"
#include "app/launch_options.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "app/sound_output.h"
#include "app/tick_clock.h"
#include "game/game_state.h"
#include "render/view.h"
#include "world/texture_atlas.h"

struct Engine {
  // For the whole run.
  ShellState shell;
  TickClock clock;
  TextureAtlas atlas;
  char levelPathArgument[260] = {};       // first command-line argument, at most 258 characters
  PreviewLaunch previewLaunch;            // "--preview:NAME" as the first argument
  Controls controls = DefaultControls();  // the bindings in force (the controls file, read at start-up)
  InputSampler sampler;                   // the sampler's pointer capture and turn remainder
  InputSample sample;                     // what this pass's input sample read
  InputFeed feed;                         // a replay's sample for the next pass, in place of the platform's
  DemoRecorder demo;                      // `--record FILE`: the demo being written; inactive otherwise
  SaveSlots saves;                        // the save folder, the save being written or read
  SoundOutput sound;                      // the effects' bank, the mixer's voices, the tick's block

  // Everything a game tick reads and writes.
  GameState game;

  // The column tables, and the pose, column buffers and frame rewritten every frame.
  RenderState render;
  // What the frame in render was composed from, for passes that rest on a still view.
  FrameRest frameRest;

  // Texture-pack staging, apart from the atlas.
  TexturePackStaging textureStaging;
};

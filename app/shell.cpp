// The process shell: start-up sequence, main-loop pass, frame composition and presentation, shut-down.
#include "app/shell.h"

#include <cstdio>

#include "app/demo_recorder.h"
#include "app/effects_runner.h"
#include "app/engine.h"
#include "app/frame_rest.h"
#include "app/frame_source.h"
#include "app/keyboard.h"
#include "app/launch_options.h"
#include "app/save_slots.h"
#include "app/screenshot.h"
#include "app/sound_output.h"
#include "app/static_tables.h"
#include "app/tick_clock.h"
#include "game/cutscene_handoff.h"
#include "game/game_text.h"
#include "game/level_start.h"
#include "light/lighting.h"
#include "platform/platform.h"
#include "render/frame_compose.h"
#include "world/texture_atlas.h"

bool StartEngine(Engine& engine, const char** errorText) {
  platform::BeginTimerPeriod();
  BuildStaticTables(engine);
  LoadTexturePack(engine.atlas, engine.textureStaging);
  ResetLighting(engine.game.lighting);
  StartFirstLevel(engine.game, engine.levelPathArgument);
  // The install's sound stop, any problem line and its autosave; no quit or reset. A save named at launch
  // takes the place of the first level's start, and of its autosave while it loads.
  const EffectsCarriedOut installed = CarryOutEffects(engine.game.requests);
  if (engine.saves.launchLoad[0] == '\0' || LoadSaveShown(engine, engine.saves.launchLoad) == 0) {
    CarryOutSaveEffects(engine, installed);
  }
  CarryOutEffects(engine.game.requests);
  ApplySoundSettings(engine.sound, engine.controls);
  RefreshSoundBank(engine.sound, engine.game.world.currentLevel.path);

  if (!platform::OpenGameWindow(kWindowTitle, kWindowX, kWindowY, kClientWidth, kClientHeight, errorText)) {
    return false;
  }
  engine.shell.windowOpen = 1;
  engine.shell.lastFpsTick = platform::TickCountMs();
  // The clock starts last, so loading time never counts as game time.
  StartClock(engine);
  return true;
}

ProjectFileEffect ReadLaunchOptions(Engine& engine) {
  ProjectFileEffect effect = ReadProjectFileEffect();
  ApplyLaunchOptions(engine, effect);
  return effect;
}

void ApplyLaunchOptions(Engine& engine, ProjectFileEffect projectFileEffect) {
  ApplyProjectFileEffect(engine, projectFileEffect);
  // The command line comes second, so its option words win over the project file.
  ParseCommandLine(engine);
}

bool LaunchEngine(Engine& engine, const char** errorText) {
  ReadLaunchOptions(engine);
  return StartEngine(engine, errorText);
}

namespace {

// Presents what engine.render.frame holds (held: the frame presented last, again) and counts it towards the
// FPS figure.
void PresentAndCount(Engine& engine, bool held) {
  if (held) {
    platform::PresentHeldFrame(engine.render.frame.pixels, kScreenWidth, kScreenHeight);
  } else {
    platform::PresentFrame(engine.render.frame.pixels, kScreenWidth, kScreenHeight);
  }

  ShellState& shell = engine.shell;
  shell.framesThisSecond += 1;
  int32_t elapsed = static_cast<int32_t>(platform::TickCountMs() - shell.lastFpsTick);
  if (elapsed >= 1000) {
    shell.framesPerSecond = shell.framesThisSecond;
    shell.framesThisSecond = 0;
    shell.lastFpsTick = platform::TickCountMs();
  }
}

}  // namespace

void DrawAndPresentFrame(Engine& engine) {
  GameState& game = engine.game;
  Framebuffer& frame = engine.render.frame;
  FrameLayers layers = kGameFrameLayers;
  layers.framesPerSecond = engine.shell.framesPerSecond;
  layers.presentPath = platform::PresentPathName();
  const FrameSource source = FrameSourceOf(game);
  ComposeFrame(engine.render, source, engine.atlas, layers);
  // The screenshot holds everything but the transition fade.
  if (game.input.screenshotPressed != 0) {
    game.input.screenshotPressed = 0;
    TakeScreenshot(frame);
  }
  FinishFrame(frame, source, layers);
  HoldFrame(engine.frameRest, source, layers.framesPerSecond);
  PresentAndCount(engine, false);
}

void SampleInput(Engine& engine) {
  // A replay hands the pass its recorded sample; otherwise the platform is read through the controls.
  engine.sample = engine.feed.active != 0 ? engine.feed.sample
                                          : PollInput(engine.controls, engine.sampler, engine.game.options.paused);
  ApplyInputSample(engine.game.input, engine.sample, engine.game.world.player.currentWeapon, engine.game.requests);
}

bool MainLoopPass(Engine& engine) {
  if (engine.shell.running == 0) return false;
  // A closed window ends the process at once, without drawing another frame.
  if (!platform::DrainWindowEvents()) {
    engine.shell.running = 0;
    return false;
  }
  // A level file handed over since the last pass (dropped on the page) is put into play before the keys are read.
  char handedLevel[kPathCapacity];
  if (platform::TakeHandedLevelFile(handedLevel, sizeof handedLevel)) StartHandedLevel(engine.game, handedLevel);
  SampleInput(engine);
  // The ticks' effects are carried out as each tick ends; the pause menu's quit item clears running there,
  // which ends the loop after this pass's frame.
  engine.shell.ticksThisPass = AdvanceClock(engine);
  RecordDemoPass(engine.demo, engine.sample, engine.shell.ticksThisPass, engine.shell.framesPerSecond);
  RecordDemoContent(engine.demo, engine.game.world.currentLevel.path);
  ShowProblemLogNotice(engine.game.message);
  // A pass whose frame would be the same as the one held presents that one again; a screenshot always
  // composes, since the held frame has the transition fade over it.
  if (engine.game.input.screenshotPressed == 0 &&
      FrameRepeats(engine.frameRest, FrameSourceOf(engine.game), engine.shell.framesPerSecond)) {
    PresentAndCount(engine, true);
  } else {
    DrawAndPresentFrame(engine);
  }
  // Nothing is due before the next tick unless an event comes first.
  platform::WaitForEvents(NextTickAt(engine.clock));
  return true;
}

void ShutDownEngine(Engine& engine) {
  EndCutscene(engine.game);
  CarryOutEffects(engine.game.requests);  // the sound stop
  FinishDemoRecording(engine.demo);
  if (engine.sampler.pointerCaptured != 0) platform::SetPointerCaptured(false);
  engine.sampler.pointerCaptured = 0;
  if (engine.shell.windowOpen != 0) platform::CloseGameWindow();
  engine.shell.windowOpen = 0;
  platform::EndTimerPeriod();
}

void ShowProblemLogNotice(MessageLine& message) {
  const char* log = platform::TakeProblemLogNotice();
  if (log == nullptr) return;
  char text[kMessageCapacity];
  std::snprintf(text, sizeof text, "%s%s", kMessageProblemLogged.data(), log);
  ShowMessage(message, text, kProblemLoggedTicks, kProblemLoggedColour);
}

namespace {
bool RunPass(void* engine) { return MainLoopPass(*static_cast<Engine*>(engine)); }
void FinishRun(void* engine) { ShutDownEngine(*static_cast<Engine*>(engine)); }
}  // namespace

void MainLoop(Engine& engine) { platform::RunMainLoop(RunPass, FinishRun, &engine); }

// The process shell: start-up sequence, main-loop pass, frame composition and presentation, shut-down.
#include "app/shell.h"

#include "app/engine.h"
#include "app/keyboard.h"
#include "app/launch_options.h"
#include "app/screenshot.h"
#include "app/tick_clock.h"
#include "cutscene/cutscene.h"
#include "light/lighting.h"
#include "platform/platform.h"
#include "render/message_line.h"
#include "render/overlay.h"
#include "render/projection.h"
#include "render/raycaster.h"
#include "world/texture_atlas.h"
#include "world/level_start.h"
#include "world/transition.h"
#include "world/world.h"

bool StartEngine(Engine& engine, const char** errorText) {
  platform::BeginTimerPeriod();
  BuildProjectionTables(engine.tables);
  GenerateTextures(engine.atlas);
  LoadTexturePack(engine.atlas, engine.textureStaging);
  ResetLighting(engine.lighting);
  StartFirstLevel(engine);

  if (!platform::OpenGameWindow(kWindowTitle, kWindowX, kWindowY, kClientWidth, kClientHeight, errorText)) {
    return false;
  }
  engine.shell.windowOpen = 1;
  engine.shell.lastFpsTick = platform::TickCountMs();
  // The clock starts last, so loading time never counts as game time.
  StartClock(engine);
  return true;
}

bool LaunchEngine(Engine& engine, const char** errorText) {
  ReadProjectFile(engine);
  // The command line comes second, so its option words win over the project file.
  ParseCommandLine(engine);
  return StartEngine(engine, errorText);
}

void DrawAndPresentFrame(Engine& engine) {
  RenderView(engine);
  DrawOverlay(engine);
  // DrawHud, only when no cutscene is active.
  // DrawCutsceneFade.
  DrawPauseMenu(engine.options, engine.frame);
  // The screenshot holds everything but the transition fade.
  if (engine.input.screenshotPressed != 0) {
    engine.input.screenshotPressed = 0;
    TakeScreenshot(engine.frame);
  }
  DrawTransitionFade(engine.transition, engine.frame);

  platform::PresentFrame(engine.frame.pixels, kScreenWidth, kScreenHeight);

  ShellState& shell = engine.shell;
  shell.framesThisSecond += 1;
  int32_t elapsed = static_cast<int32_t>(platform::TickCountMs() - shell.lastFpsTick);
  if (elapsed >= 1000) {
    shell.framesPerSecond = shell.framesThisSecond;
    shell.framesThisSecond = 0;
    shell.lastFpsTick = platform::TickCountMs();
  }
}

bool MainLoopPass(Engine& engine) {
  if (engine.shell.running == 0) return false;
  // A closed window ends the process at once, without drawing another frame.
  if (!platform::DrainWindowEvents()) {
    engine.shell.running = 0;
    return false;
  }
  SampleKeyboard(engine);
  AdvanceClock(engine);
  DrawAndPresentFrame(engine);
  platform::SleepMs(1);
  return true;
}

void ShutDownEngine(Engine& engine) {
  StopCutscene(engine);
  if (engine.shell.windowOpen != 0) platform::CloseGameWindow();
  engine.shell.windowOpen = 0;
  platform::EndTimerPeriod();
}

void MainLoop(Engine& engine) {
  while (MainLoopPass(engine)) {
  }
  ShutDownEngine(engine);
  platform::ExitProcess(0);
}

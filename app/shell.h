// The process shell: start-up, one main-loop pass, frame composition and presentation, shut-down.
#pragma once

#include <cstdint>

#include "app/launch_options.h"
#include "game/messages.h"
#include "platform/present_policy.h"
#include "render/framebuffer.h"

struct ShellState {
  int32_t running = 1;           // the main loop goes on while non-zero
  int32_t framesThisSecond = 0;  // frames presented since the last count
  uint32_t lastFpsTick = 0;      // milliseconds, TickCountMs at the last count
  int32_t framesPerSecond = 60;  // frames presented in the last counted second
  int32_t windowOpen = 0;        // a window was created
  int32_t ticksThisPass = 0;     // game ticks the clock ran in the last main-loop pass (0..8)
};

struct Engine;

inline constexpr const char* kWindowTitle = "TARSK ENGINE 3D - Retro Raycaster [Pure x86 Assembly]";
constexpr int kWindowX = 100;
constexpr int kWindowY = 50;
constexpr int kClientWidth = kScreenWidth * platform::kWindowScale;    // 1280
constexpr int kClientHeight = kScreenHeight * platform::kWindowScale;  // 960

// The launch options: the project file, then the command line, so its option words win. Returns what the
// project file did (a demo records it).
ProjectFileEffect ReadLaunchOptions(Engine& engine);
// The launch options from a project file's known effect and the command line (a demo's replay).
void ApplyLaunchOptions(Engine& engine, ProjectFileEffect projectFileEffect);

// ReadLaunchOptions, then StartEngine. The game program itself runs the preview check between the two
// (program/main.cpp), since the preview server sits above the engine. Returns false when no window could be
// created; errorText then says why.
bool LaunchEngine(Engine& engine, const char** errorText);

// Start-up after the launch options: tables, textures, lighting, first level, window, FPS counter, clock.
// Returns false when no window could be created; errorText then says why.
bool StartEngine(Engine& engine, const char** errorText);

// The pass's input sample: the replay's feed when active, else the platform read through the controls in
// force; applied to the game's input (engine.sample keeps it for the demo recorder).
void SampleInput(Engine& engine);

// One main-loop pass: window events, keyboard, due ticks, the demo's pass record, one frame, then the wait for
// the next event or the next tick. The
// frame is composed only when it would differ from the one last composed (engine.frameRest); otherwise that
// one is presented again. Either way it counts towards the FPS figure. Returns
// false when the process should shut down (running was 0 at the start of the pass, or the window was closed).
bool MainLoopPass(Engine& engine);

// When a problem went to a log because the player has no standard error to see it on
// (platform::TakeProblemLogNotice), shows the log's name on the message line; otherwise changes nothing.
void ShowProblemLogNotice(MessageLine& message);

// Composes one frame in engine.render.frame, holds what it was drawn from and presents it; counts frames per
// second.
void DrawAndPresentFrame(Engine& engine);

// Stops the cutscene (and its sound), finishes the demo being recorded, releases the window's drawing resources,
// restores the timer period.
void ShutDownEngine(Engine& engine);

// Runs MainLoopPass until it reports the end, then shuts down and exits with code 0. Does not return.
[[noreturn]] void MainLoop(Engine& engine);

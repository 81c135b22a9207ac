// The game program: launch options, the preview check (which never returns when "--preview:NAME" is asked
// for), the controls file, the demo recorder when asked for, then the engine with its window and main loop.
#include <cstdio>
#include <cstring>

#include "app/controls.h"
#include "app/demo_recorder.h"
#include "app/engine.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "app/usage.h"
#include "platform/platform.h"
#include "preview/preview_server.h"

namespace {
Engine gEngine;          // the program's one engine state
PreviewServer gPreview;  // used only in preview mode
}  // namespace

int main(int argc, char** argv) {
  // "--record FILE" as the first two arguments records a demo; the rest is the game's own command line,
  // taken exactly as it would be without them (the program name first).
  const char* demoPath = nullptr;
  if (argc >= 3 && std::strcmp(argv[1], "--record") == 0) {
    demoPath = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }

  // Only an exact first argument asks for the help or the version; every other command line is the game's
  // own (the launch options), "-help" and "--HELP" included.
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    WriteGameUsage(stdout);
    return FinishOutput(stdout);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    WriteVersion(stdout, "tarsk");
    return FinishOutput(stdout);
  }
  // The controls in force, as a controls file to start from; the file's bad lines go to standard error.
  if (argc >= 2 && std::strcmp(argv[1], "--controls") == 0) {
    ReadControlsFile(gEngine.controls);
    WriteControls(gEngine.controls, stdout);
    return FinishOutput(stdout);
  }

  // Content comes from the working folder's assets\, else from beside the program, else from the installed
  // data folder.
  char executable[4096];
  if (platform::RunningExecutablePath(executable, sizeof executable)) platform::ChooseContentFolder(executable);

  platform::SetCommandLineFromArgs(argc, argv);
  UseUserSaveFolder(gEngine.saves);  // without one (no HOME) nothing is saved, and F5 says so
  ProjectFileEffect projectFileEffect = ReadLaunchOptions(gEngine);
  RunPreviewServer(gEngine, gPreview);
  ReadControlsFile(gEngine.controls);  // the game's own: the preview server reads no input
  platform::SetPresentChoice(static_cast<platform::PresentChoice>(gEngine.controls.presentPath));
  const char* error = nullptr;
  if (demoPath != nullptr && !StartDemoRecording(gEngine.demo, demoPath, projectFileEffect, &error)) {
    std::fprintf(stderr, "tarsk: cannot record the demo '%s': %s\n", demoPath, error);
    return 1;
  }
  if (!StartEngine(gEngine, &error)) {
    FinishDemoRecording(gEngine.demo);
    std::fprintf(stderr, "tarsk: cannot open the game window: %s\n", error != nullptr ? error : "no display");
    return 1;
  }
  MainLoop(gEngine);
}

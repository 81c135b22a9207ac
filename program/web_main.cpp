// The game in a browser: the launch options (a project file in the file store; the command line is the
// program's name alone), then the engine and its main loop, one pass per animation frame of the page. The
// preview server is not part of the browser build.
#include "app/engine.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "platform/platform.h"

namespace {
Engine gEngine;  // the program's one engine state
}  // namespace

int main() {
  const char* const argv[] = {"tarsk"};
  platform::SetCommandLineFromArgs(1, argv);
  UseUserSaveFolder(gEngine.saves);  // in the page's file store: kept while the page stays open
  const char* error = nullptr;
  if (!LaunchEngine(gEngine, &error)) {
    platform::ReportProblem(error != nullptr ? error : "the game could not start");
    return 1;
  }
  MainLoop(gEngine);
}

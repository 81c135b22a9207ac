// The game program: launch options, the preview check (which never returns when "--preview:NAME" is asked
// for), then the engine with its window and main loop.
#include <cstdio>

#include "app/engine.h"
#include "app/shell.h"
#include "platform/platform.h"
#include "preview/preview_server.h"

namespace {
Engine gEngine;          // the program's one engine state
PreviewServer gPreview;  // used only in preview mode
}

int main(int argc, char** argv) {
  platform::SetCommandLineFromArgs(argc, argv);
  ReadLaunchOptions(gEngine);
  RunPreviewServer(gEngine, gPreview);
  const char* error = nullptr;
  if (!StartEngine(gEngine, &error)) {
    std::fprintf(stderr, "tarsk: cannot open the game window: %s\n", error != nullptr ? error : "no display");
    return 1;
  }
  MainLoop(gEngine);
}

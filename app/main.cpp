// The game program: launch options, the preview check (which never returns when "--preview:NAME" is asked
// for), then the engine with its window and main loop.
#include <cstdio>
#include <cstring>

#include "app/engine.h"
#include "app/shell.h"
#include "app/usage.h"
#include "platform/platform.h"
#include "preview/preview_server.h"

namespace {
Engine gEngine;          // the program's one engine state
PreviewServer gPreview;  // used only in preview mode
}

int main(int argc, char** argv) {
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

// The game program: launch options, then the engine with its window and main loop.
#include <cstdio>

#include "app/engine.h"
#include "app/shell.h"
#include "platform/platform.h"

namespace {
Engine gEngine;  // the program's one engine state
}

int main(int argc, char** argv) {
  platform::SetCommandLineFromArgs(argc, argv);
  const char* error = nullptr;
  if (!LaunchEngine(gEngine, &error)) {
    std::fprintf(stderr, "tarsk: cannot open the game window: %s\n", error != nullptr ? error : "no display");
    return 1;
  }
  MainLoop(gEngine);
}

// The main loop of the game on Windows: the passes run back to back (each one sleeps its own 1 ms), then the
// finish and the end of the process. The game takes its level on the command line, so no level file is ever
// handed to it while it runs.
#include "platform/platform.h"

namespace platform {

void RunMainLoop(bool (*pass)(void* context), void (*finish)(void* context), void* context) {
  while (pass(context)) {
  }
  finish(context);
  ExitProcess(0);
}

bool TakeHandedLevelFile(char* out, size_t outSize) {
  if (out != nullptr && outSize > 0) out[0] = '\0';
  return false;
}

}  // namespace platform

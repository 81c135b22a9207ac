// The main loop of the desktop programs (SDL and Win32): the passes run back to back (each one ends by
// waiting for its next event or tick), then the finish and the end of the process. The desktop game takes its
// level on the command line, so no level file is ever handed to it while it runs.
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

// Problems with content for the real program: one line each on standard error.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void ReportProblem(const char* line) {
  std::fprintf(stderr, "tarsk: %s\n", line != nullptr ? line : "");
  std::fflush(stderr);
}

const char* TakeProblemLogNotice() { return nullptr; }

}  // namespace platform

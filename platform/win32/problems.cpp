// Problems with content: "tarsk: " + line on standard error when the program has one (a console, a pipe or
// a file), else to the debugger through OutputDebugStringA, since a program started from Explorer has none.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A Windows program started from a command prompt gets no standard output or error of its own: it takes
// the prompt's console instead, so --help, --version and problem reports are seen there. Handles the
// caller gave it (a redirection, a pipe) are kept. Runs once, before main.
struct ParentConsole {
  bool errorReachable = false;  // standard error goes somewhere someone may read
  ParentConsole() {
    bool output = IsUsable(::GetStdHandle(STD_OUTPUT_HANDLE));
    errorReachable = IsUsable(::GetStdHandle(STD_ERROR_HANDLE));
    if ((output && errorReachable) || ::AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!errorReachable) errorReachable = std::freopen("CONOUT$", "w", stderr) != nullptr;
  }
};
const ParentConsole gParentConsole;

}  // namespace

void ReportProblem(const char* line) {
  if (line == nullptr) line = "";
  if (gParentConsole.errorReachable) {
    std::fprintf(stderr, "tarsk: %s\n", line);
    std::fflush(stderr);
    return;
  }
  char text[1024];
  std::snprintf(text, sizeof text, "tarsk: %s\n", line);
  ::OutputDebugStringA(text);
}

}  // namespace platform

// Problems with content: "tarsk: " + line on standard error when the program has one (a console, a pipe or
// a file), else to the debugger through OutputDebugStringA, since a program started from Explorer has none.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {

void ReportProblem(const char* line) {
  if (line == nullptr) line = "";
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE && ::GetFileType(error) != FILE_TYPE_UNKNOWN) {
    std::fprintf(stderr, "tarsk: %s\n", line);
    std::fflush(stderr);
    return;
  }
  char text[1024];
  std::snprintf(text, sizeof text, "tarsk: %s\n", line);
  ::OutputDebugStringA(text);
}

}  // namespace platform

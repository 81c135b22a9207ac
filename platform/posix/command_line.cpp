// The command line as one string, program name first, as the launch-option parser expects it.
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

// 32768 bytes: the longest command line the original platform passes (32767 characters and the NUL).
constexpr size_t kCommandLineCapacity = 32768;
char gCommandLine[kCommandLineCapacity] = "tarsk";

bool NeedsQuotes(const char* argument) {
  // An empty argument is quoted too, so it keeps its place: "tarsk "" level.dat" still has an empty first
  // argument rather than making level.dat the first one.
  return argument[0] == '\0' || std::strpbrk(argument, " \t") != nullptr;
}

}  // namespace

// Arguments are appended whole. When the next argument (with its separator and quotes) does not fit, it and
// every argument after it are dropped, so the string never ends inside an argument or an open quote. A program
// name too long to fit on its own leaves the line empty.
void SetCommandLineFromArgs(int argc, const char* const* argv) {
  size_t length = 0;
  gCommandLine[0] = '\0';
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    const char* argument = argv[i];
    bool quoted = NeedsQuotes(argument);
    size_t argumentLength = std::strlen(argument);
    size_t needed = (i > 0 ? 1 : 0) + argumentLength + (quoted ? 2 : 0);
    if (length + needed >= kCommandLineCapacity) break;
    if (i > 0) gCommandLine[length++] = ' ';
    if (quoted) gCommandLine[length++] = '"';
    std::memcpy(gCommandLine + length, argument, argumentLength);
    length += argumentLength;
    if (quoted) gCommandLine[length++] = '"';
    gCommandLine[length] = '\0';
  }
}

// Text longer than the buffer is cut at the buffer's end.
void SetCommandLineText(const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  if (length >= kCommandLineCapacity) length = kCommandLineCapacity - 1;
  std::memcpy(gCommandLine, text, length);
  gCommandLine[length] = '\0';
}

const char* CommandLine() { return gCommandLine; }

}  // namespace platform

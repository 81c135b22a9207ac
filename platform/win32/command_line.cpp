// The command line as Windows gives it: GetCommandLineA(), program name first, taken as it is. Only a
// program that consumed leading arguments of its own (tarsk's "--record FILE") cuts them out of that text;
// everything after them stays byte for byte as typed.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/command_line_text.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

constexpr size_t kCommandLineCapacity = 32768;  // 32767 characters and the NUL, the longest Windows passes
char gCommandLine[kCommandLineCapacity];
bool gSet = false;

const char* WindowsCommandLine() {
  const char* line = ::GetCommandLineA();
  return line != nullptr ? line : "";
}

}  // namespace

// argc counts the arguments the caller still passes on: when it is below the process's own count, the
// arguments between the program name and those are the caller's and are cut out. The text of argv itself is
// not used; Windows' own line is the truth.
void SetCommandLineFromArgs(int argc, const char* const* /*argv*/) {
  win32::CutLeadingArguments(WindowsCommandLine(), __argc - argc, gCommandLine, sizeof gCommandLine);
  gSet = true;
}

// Text longer than the buffer is cut at the buffer's end.
void SetCommandLineText(const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  if (length >= kCommandLineCapacity) length = kCommandLineCapacity - 1;
  std::memcpy(gCommandLine, text, length);
  gCommandLine[length] = '\0';
  gSet = true;
}

const char* CommandLine() { return gSet ? gCommandLine : WindowsCommandLine(); }

}  // namespace platform

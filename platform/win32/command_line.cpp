// The command line as Windows gives it: GetCommandLineW(), program name first, in UTF-8 as on every other
// platform (so a caption or a path in any script survives whatever the system's code page is). Only a
// program that consumed leading arguments of its own (tarsk's "--record FILE") cuts them out of that text;
// everything after them stays as typed.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/command_line_text.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

constexpr size_t kCommandLineCapacity = 32768;  // 32767 characters and the NUL, the longest Windows passes
char gCommandLine[kCommandLineCapacity];
bool gSet = false;
// Windows' own line in UTF-8: each UTF-16 unit becomes at most three bytes.
char gWindowsLine[kCommandLineCapacity * 3];
bool gWindowsLineRead = false;

const char* WindowsCommandLine() {
  if (gWindowsLineRead) return gWindowsLine;
  gWindowsLineRead = true;
  gWindowsLine[0] = '\0';
  const wchar_t* line = ::GetCommandLineW();
  if (line == nullptr) return gWindowsLine;
  int written = ::WideCharToMultiByte(CP_UTF8, 0, line, -1, gWindowsLine, static_cast<int>(sizeof gWindowsLine),
                                      nullptr, nullptr);
  if (written <= 0) gWindowsLine[0] = '\0';
  return gWindowsLine;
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

// The command line as Windows gives it: GetCommandLineA(), program name first, taken as it is. Only a
// program that consumed leading arguments of its own (tarsk's "--record FILE") cuts them out of that text;
// everything after them stays byte for byte as typed.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

constexpr size_t kCommandLineCapacity = 32768;  // 32767 characters and the NUL, the longest Windows passes
char gCommandLine[kCommandLineCapacity];
bool gSet = false;

// The end of the argument that starts at text, by the rules the C runtime splits argv with: blanks end it
// outside quotes; a quote toggles quoting; backslashes before a quote escape it in pairs.
const char* SkipArgument(const char* text) {
  bool quoted = false;
  while (*text != '\0' && (quoted || (*text != ' ' && *text != '\t'))) {
    if (*text == '\\') {
      size_t slashes = 0;
      while (text[slashes] == '\\') ++slashes;
      text += slashes;
      if (*text == '"' && slashes % 2 == 1) ++text;  // an escaped quote is part of the argument
      continue;
    }
    if (*text == '"') quoted = !quoted;
    ++text;
  }
  return text;
}

// The program name has rules of its own: quoted up to the next quote, else up to the first blank.
const char* SkipProgramName(const char* text) {
  if (*text == '"') {
    const char* end = std::strchr(text + 1, '"');
    return end != nullptr ? end + 1 : text + std::strlen(text);
  }
  while (*text != '\0' && *text != ' ' && *text != '\t') ++text;
  return text;
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

void Keep(const char* text, size_t length) {
  if (length >= kCommandLineCapacity) length = kCommandLineCapacity - 1;
  std::memcpy(gCommandLine, text, length);
  gCommandLine[length] = '\0';
  gSet = true;
}

}  // namespace

// argc counts the arguments the caller still passes on: when it is below the process's own count, the
// arguments between the program name and those are the caller's and are cut out. The text of argv itself is
// not used; Windows' own line is the truth.
void SetCommandLineFromArgs(int argc, const char* const* /*argv*/) {
  const char* line = ::GetCommandLineA();
  if (line == nullptr) line = "";
  int dropped = __argc - argc;
  if (dropped <= 0) {
    Keep(line, std::strlen(line));
    return;
  }
  const char* nameEnd = SkipProgramName(line);
  const char* rest = SkipBlanks(nameEnd);
  for (int i = 0; i < dropped && *rest != '\0'; ++i) rest = SkipBlanks(SkipArgument(rest));
  size_t nameLength = static_cast<size_t>(nameEnd - line);
  Keep(line, nameLength);
  size_t restLength = std::strlen(rest);
  if (restLength > 0 && nameLength + 1 + restLength < kCommandLineCapacity) {
    gCommandLine[nameLength] = ' ';
    std::memcpy(gCommandLine + nameLength + 1, rest, restLength + 1);
  }
}

void SetCommandLineText(const char* text) {
  if (text == nullptr) text = "";
  Keep(text, std::strlen(text));
}

const char* CommandLine() {
  if (!gSet) {
    const char* line = ::GetCommandLineA();
    return line != nullptr ? line : "";
  }
  return gCommandLine;
}

}  // namespace platform

// Splitting a Windows command line as the C runtime does, to cut out leading arguments.
#include "platform/win32/command_line_text.h"

#include <cstring>

namespace platform::win32 {
namespace {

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

// Appends length bytes of text at out[*used], as far as they fit with the NUL.
void Append(const char* text, size_t length, char* out, size_t outSize, size_t* used) {
  if (*used + length >= outSize) length = outSize - 1 - *used;
  std::memcpy(out + *used, text, length);
  *used += length;
  out[*used] = '\0';
}

}  // namespace

void CutLeadingArguments(const char* line, int dropped, char* out, size_t outSize) {
  if (outSize == 0) return;
  out[0] = '\0';
  if (line == nullptr) return;
  size_t used = 0;
  if (dropped <= 0) {
    Append(line, std::strlen(line), out, outSize, &used);
    return;
  }
  const char* nameEnd = SkipProgramName(line);
  const char* rest = SkipBlanks(nameEnd);
  for (int i = 0; i < dropped && *rest != '\0'; ++i) rest = SkipBlanks(SkipArgument(rest));
  Append(line, static_cast<size_t>(nameEnd - line), out, outSize, &used);
  if (*rest == '\0') return;
  Append(" ", 1, out, outSize, &used);
  Append(rest, std::strlen(rest), out, outSize, &used);
}

}  // namespace platform::win32

// Whole-file reads for the tools.
#include "tools/common/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "world/content_names.h"

// Reads files whole through a stream and turns each failure into one line of text, with a folder
// reported by a fixed text instead of the system's.
const char* FileErrorText(int error) { return error == EISDIR ? kIsDirectoryText : std::strerror(error); }

bool ReadWholeFile(const std::string& path, std::string& out, std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return fail(kIsDirectoryText);
  // Cleared so that a non-zero value after a failure stems from this read; when none is set, a
  // fixed text stands in.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(errno != 0 ? FileErrorText(errno) : "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(errno != 0 ? FileErrorText(errno) : "cannot read the file");
  out = text.str();
  return true;
}

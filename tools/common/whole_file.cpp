// Whole-file reads for the tools.
#include "tools/common/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "world/content_names.h"

const char* FileErrorText(int error) { return error == EISDIR ? kIsDirectoryText : std::strerror(error); }

bool CanReadFile(const std::string& path) { return std::ifstream(path, std::ios::binary).is_open(); }

bool ReadWholeFile(const std::string& path, std::string& out, std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return fail(kIsDirectoryText);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(errno != 0 ? FileErrorText(errno) : "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail(errno != 0 ? FileErrorText(errno) : "cannot read the file");
  out = text.str();
  return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* reason,
                    const std::function<bool(const std::string& part)>& check, bool text) {
  auto fail = [&](const std::string& why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  std::string lines;
#if defined(_WIN32)
  if (text) {
    const char* chars = static_cast<const char*>(data);
    for (size_t i = 0; i < size; ++i) {
      if (chars[i] == '\n') lines += '\r';
      lines += chars[i];
    }
    data = lines.data();
    size = lines.size();
  }
#else
  (void)text;
#endif
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return fail(kIsDirectoryText);
  platform::File file;
  if (!platform::StartFileReplacing(path.c_str(), &file)) return fail(platform::FileReplacingFailure());
  if (platform::WriteFile(file, data, size) != static_cast<int64_t>(size)) {
    platform::FinishFileReplacing(path.c_str(), file, false);
    return fail(platform::FileReplacingFailure());
  }
  if (check && !check(path + ".part")) {
    platform::FinishFileReplacing(path.c_str(), file, false);
    return fail("");
  }
  if (!platform::FinishFileReplacing(path.c_str(), file, true)) return fail(platform::FileReplacingFailure());
  return true;
}

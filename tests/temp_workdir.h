// A temporary working directory for tests of code that opens relative paths: made and entered on
// construction, left and removed on destruction.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

class TempWorkDir {
 public:
  TempWorkDir() {
    char previous[PATH_MAX];
    if (getcwd(previous, sizeof previous) != nullptr) previous_ = previous;
    char pattern[] = "/tmp/tarsk_work_XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
      path_ = pattern;
      ok_ = chdir(pattern) == 0;
    }
  }
  ~TempWorkDir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
  bool ok_ = false;
};

// A temporary working directory for tests of code that opens relative paths: made and entered on
// construction, left and removed on destruction. Plain std::filesystem, so the Windows suite has it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempWorkDir {
 public:
  TempWorkDir() {
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device random;
    // A new name each try: create_directory reports false for a folder that exists already.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = base / ("tarsk_work_" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
    if (path_.empty()) return;
    std::filesystem::current_path(path_, error);
    ok_ = !error;
  }
  ~TempWorkDir() {
    std::error_code error;
    if (!previous_.empty()) {
      std::filesystem::current_path(previous_, error);
      if (error) std::abort();
    }
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::string path_;
  bool ok_ = false;
};

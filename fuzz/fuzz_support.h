// What the fuzz targets share: a private scratch directory that inputs are written into as files, a failed
// check that libFuzzer reports as a crash, and byte snapshots of records for the no-change checks.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

// Stops the run; libFuzzer keeps the input that got here as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// A fresh directory under /tmp with "assets/textures", made on first use and removed at the normal end of
// the process. Its path.
inline const std::string& ScratchDirectory() {
  static std::string path;
  if (!path.empty()) return path;
  char pattern[] = "/tmp/tarsk_fuzz_XXXXXX";
  Check(mkdtemp(pattern) != nullptr, "cannot make a scratch directory");
  path = pattern;
  std::filesystem::create_directories(path + "/assets/textures");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  });
  return path;
}

// Works in the scratch directory for one input and goes back to the directory it was in, so the corpus
// paths libFuzzer was given (often relative) keep their meaning between inputs.
class InScratchDirectory {
 public:
  InScratchDirectory() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    Check(previous_ >= 0 && chdir(ScratchDirectory().c_str()) == 0, "cannot enter the scratch directory");
  }
  ~InScratchDirectory() {
    if (fchdir(previous_) != 0) Fail("cannot leave the scratch directory");
    close(previous_);
  }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

 private:
  int previous_;
};

// Writes bytes as the whole file at path (relative to the scratch directory).
inline void WriteBytes(const char* path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path, "wb");
  Check(file != nullptr, "cannot write an input file");
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  Check(std::fclose(file) == 0 && ok, "cannot write an input file");
}

// The bytes of a record but the member range [skipOffset, skipOffset + skipSize).
template <typename Record>
std::vector<uint8_t> SnapshotWithout(const Record& record, size_t skipOffset, size_t skipSize) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  std::vector<uint8_t> out(bytes, bytes + skipOffset);
  out.insert(out.end(), bytes + skipOffset + skipSize, bytes + sizeof(Record));
  return out;
}

template <typename Record>
std::vector<uint8_t> Snapshot(const Record& record) {
  return SnapshotWithout(record, 0, 0);
}

}  // namespace fuzz

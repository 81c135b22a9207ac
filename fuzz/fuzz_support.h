// What the fuzz targets share: a private scratch directory that inputs are written into as files, a failed
// check that libFuzzer reports as a crash, and the no-change checks: a hash of the records an input may reach
// on every run, with a byte-for-byte comparison of the whole record on a sample of runs.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "world/level_format.h"
#include "world/world.h"

namespace fuzz {

// Stops the run; libFuzzer keeps the input that got here as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// A fresh directory with "assets/textures", made on first use and removed at the normal end of the process:
// under /dev/shm where there is one (every input is written as a file, and a memory file system keeps that off
// the disk), else under /tmp. It is also the process's TMPDIR. Its path.
inline const std::string& ScratchDirectory() {
  static std::string path;
  if (!path.empty()) return path;
  std::error_code ignored;
  std::string pattern =
      std::string(std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : "/tmp") + "/tarsk_fuzz_XXXXXX";
  Check(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch directory");
  path = pattern;
  std::filesystem::create_directories(path + "/assets/textures");
  // The programs' own scratch folders (the editor's check of a level it builds) go there too.
  setenv("TMPDIR", path.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  });
  return path;
}

// The player stands inside the grid, in an enterable cell; `after` names what put it there.
inline void CheckPlayerInAnOpenCell(const World& world, const char* after) {
  const PlayerState& p = world.player;
  const bool inside = p.x >= 0 && p.x < kWorldExtent && p.y >= 0 && p.y < kWorldExtent;
  if (!inside || !IsEnterableCode(GetCell(world.grid, p.x / kCellSize, p.y / kCellSize))) {
    Fail((std::string(after) + (inside ? " put the player in a wall" : " put the player outside the grid"))
             .c_str());
  }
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

// A byte range of a record: [offset, offset + size).
struct Range {
  size_t offset;
  size_t size;
};

// A 64-bit hash of bytes, eight words at a time in eight lanes. Each step of a lane (xor a word, multiply by
// an odd constant) is a bijection, so a change of one word always changes the hash. Left out of the sanitizers
// and the fuzzer's coverage: it reads only the caller's own records, and it runs over hundreds of kilobytes on
// every input.
__attribute__((no_sanitize("address", "undefined", "coverage"))) inline uint64_t HashBytes(const void* data,
                                                                                           size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  constexpr int kLanes = 8;
  uint64_t lanes[kLanes];
  for (int lane = 0; lane < kLanes; ++lane) lanes[lane] = size + 0x243F6A8885A308D3ull * (lane + 1);
  size_t at = 0;
  for (; at + 8 * kLanes <= size; at += 8 * kLanes) {
    for (int lane = 0; lane < kLanes; ++lane) {
      uint64_t word;
      std::memcpy(&word, bytes + at + 8 * lane, 8);
      lanes[lane] = (lanes[lane] ^ word) * kMultiplier;
    }
  }
  uint64_t tail = 0;
  for (size_t shift = 0; at < size; ++at, shift = (shift + 8) % 64) {
    tail ^= static_cast<uint64_t>(bytes[at]) << shift;
    if (shift == 56) tail *= kMultiplier;
  }
  uint64_t h = (tail ^ (tail >> 29)) * kMultiplier;
  for (int lane = 0; lane < kLanes; ++lane) h = (h ^ lanes[lane] ^ (lanes[lane] >> 31)) * kMultiplier;
  return h ^ (h >> 32);
}

// The no-change check of one record: Before() takes a hash of the ranges a refusal could reach and, on every
// kFullEvery-th run, a copy of the whole record but one skipped range; Unchanged() compares the same. The copy's
// buffer is kept between runs, so a run allocates nothing.
class NoChange {
 public:
  static constexpr uint64_t kFullEvery = 64;

  template <typename Record>
  void Before(const Record& record, std::initializer_list<Range> hashed, Range skip) {
    whole_ = reinterpret_cast<const uint8_t*>(&record);
    wholeSize_ = sizeof(Record);
    hashed_.assign(hashed.begin(), hashed.end());
    skip_ = skip;
    hash_ = HashRanges();
    full_ = run_++ % kFullEvery == 0;
    if (full_) {
      copy_.resize(wholeSize_);
      std::memcpy(copy_.data(), whole_, wholeSize_);
    }
  }

  bool Unchanged() const {
    if (HashRanges() != hash_) return false;
    if (!full_) return true;
    const size_t end = skip_.offset + skip_.size;
    return std::memcmp(copy_.data(), whole_, skip_.offset) == 0 &&
           std::memcmp(copy_.data() + end, whole_ + end, wholeSize_ - end) == 0;
  }

 private:
  uint64_t HashRanges() const {
    uint64_t h = 0;
    for (const Range& r : hashed_) h = h * 31 + HashBytes(whole_ + r.offset, r.size);
    return h;
  }

  const uint8_t* whole_ = nullptr;
  size_t wholeSize_ = 0;
  std::vector<Range> hashed_;
  Range skip_{0, 0};
  uint64_t hash_ = 0;
  bool full_ = false;
  uint64_t run_ = 0;
  std::vector<uint8_t> copy_;
};

}  // namespace fuzz

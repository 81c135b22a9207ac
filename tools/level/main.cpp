// tarsk-level: checks level files for designers with the engine's own loader.
//   tarsk-level check FILE...   one line per file: "FILE: ok (...)", "FILE: invalid: REASON" or
//                               "FILE: cannot open: REASON"; exit 0 when every file loads, 1 otherwise.
// Each FILE is opened as given (not inside the assets folder). Bad usage exits with 2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/level_file.h"

namespace {

constexpr const char* kUsage = "usage: tarsk-level check FILE...\n";

int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "tarsk-level: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// Why the loader could not open path, in the words of the operating system where it has them.
const char* OpenFailureReason(const char* path, const LevelLoadError& error) {
  if (error.rule == LevelRule::kPathTooLong) return "the path is longer than 258 characters";
  struct stat info;
  if (stat(path, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "the file cannot be opened";
}

const char* Plural(int32_t count, const char* one, const char* many) { return count == 1 ? one : many; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  if (std::strcmp(argv[1], "check") != 0) {
    char problem[128];
    std::snprintf(problem, sizeof problem, "unknown command \"%.64s\"", argv[1]);
    return Usage(problem);
  }
  if (argc < 3) return Usage("no level files given");

  // Each file is staged and checked exactly as the game loads it, without installing it anywhere.
  auto staging = std::make_unique<LevelStaging>();
  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    const char* path = argv[i];
    LevelLoadError error;
    if (StageLevelFromExactPath(*staging, path, kUseFileStartPose, 0, 0, &error) != 0) {
      const LevelStaging& s = *staging;
      std::printf("%s: ok (version %d, %d %s, %d %s, %d %s, %d %s, %d %s)\n", path, s.version, s.entityCount,
                  Plural(s.entityCount, "entity", "entities"), s.portalCount, Plural(s.portalCount, "portal", "portals"),
                  s.eventCount, Plural(s.eventCount, "event", "events"), s.textCount, Plural(s.textCount, "text", "texts"),
                  s.lightCount, Plural(s.lightCount, "light", "lights"));
      continue;
    }
    failed = 1;
    if (error.rule == LevelRule::kCannotOpen || error.rule == LevelRule::kPathTooLong) {
      std::printf("%s: cannot open: %s\n", path, OpenFailureReason(path, error));
    } else {
      char reason[256];
      std::printf("%s: invalid: %s\n", path, FormatLevelLoadError(error, reason, sizeof reason));
    }
  }
  std::fflush(stdout);
  return failed;
}

// tarsk-level: level files for designers, with the engine's own loader.
//   tarsk-level check FILE...           one line per file: "FILE: ok (...)", "FILE: invalid: REASON" or
//                                       "FILE: cannot open: REASON"; exit 0 when every file loads, 1 otherwise.
//   tarsk-level build SOURCE -o FILE    builds a level file from its source (docs/level-format.md); the built
//                                       file is checked by the loader before it is written; exit 1 on a fault.
//   tarsk-level dump FILE [-o SOURCE]   writes a level file back as source (to standard output by default).
//   tarsk-level --help | -h | --version
// Each FILE is opened as given (not inside the assets folder). Bad usage exits with 2.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/usage.h"
#include "game/level_file.h"
#include "tools/common/level_source.h"
#include "tools/common/tool_usage.h"
#include "tools/common/whole_file.h"
#include "world/content_names.h"

namespace {

constexpr const char* kUsage =
    "usage: tarsk-level check FILE...\n"
    "       tarsk-level build SOURCE -o FILE.dat\n"
    "       tarsk-level dump FILE.dat [-o SOURCE]\n"
    "       tarsk-level --help | -h | --version\n";

constexpr const char* kHelp =
    "\n"
    "Level files for designers, checked with the game's own loader.\n"
    "\n"
    "  check FILE...            load each FILE and print one line for it: \"FILE: ok (version, counts)\",\n"
    "                           \"FILE: invalid: REASON\" naming the rule, the record and the value, or\n"
    "                           \"FILE: cannot open: REASON\"\n"
    "  build SOURCE -o FILE     build a level file from its TOML source (see docs/level-format.md); a\n"
    "                           fault is reported as SOURCE:LINE: REASON and nothing is written\n"
    "  dump FILE [-o SOURCE]    write a level file back as source, to standard output by default\n"
    "\n"
    "Each FILE is opened as given, not looked up under assets\\ as the game looks up level names.\n"
    "Exit status: 0 on success, 1 when a file is refused, 2 for bad usage.\n";

int Usage(const std::string& problem) { return FailUsage("tarsk-level", problem); }

// The operating system's words for an error number, but the game's own for a directory.
// True when the loader refused path before reading it.
bool IsOpenFailure(const LevelLoadError& error) {
  return error.rule == LevelRule::kCannotOpen || error.rule == LevelRule::kIsDirectory ||
         error.rule == LevelRule::kPathTooLong;
}

// Why the loader could not open path, in the words of the operating system where it has them.
const char* OpenFailureReason(const char* path, const LevelLoadError& error) {
  if (error.rule == LevelRule::kPathTooLong) {
    static char tooLong[64];
    std::snprintf(tooLong, sizeof tooLong, "the path is longer than %d characters", kMaxLevelPathChars);
    return tooLong;
  }
  struct stat info;
  if (stat(path, &info) != 0) return FileErrorText(errno);
  if (S_ISDIR(info.st_mode)) return kIsDirectoryText;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return FileErrorText(errno);
  std::fclose(file);
  return "the file cannot be opened";
}

const char* Plural(int32_t count, const char* one, const char* many) { return count == 1 ? one : many; }

int Check(int argc, char** argv) {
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
                  Plural(s.entityCount, "entity", "entities"), s.portalCount,
                  Plural(s.portalCount, "portal", "portals"), s.eventCount,
                  Plural(s.eventCount, "event", "events"), s.textCount, Plural(s.textCount, "text", "texts"),
                  s.lightCount, Plural(s.lightCount, "light", "lights"));
      continue;
    }
    failed = 1;
    if (IsOpenFailure(error)) {
      std::printf("%s: cannot open: %s\n", path, OpenFailureReason(path, error));
    } else {
      char reason[256];
      std::printf("%s: invalid: %s\n", path, FormatLevelLoadError(error, reason, sizeof reason));
    }
  }
  std::fflush(stdout);
  return failed;
}

// SOURCE and the value of "-o", in either order.
bool ParseInOut(int argc, char** argv, bool outputRequired, std::string& in, std::string& out) {
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && out.empty()) {
      out = argv[++i];
    } else if (in.empty() && argv[i][0] != '-') {
      in = argv[i];
    } else {
      return false;
    }
  }
  return !in.empty() && (!outputRequired || !out.empty());
}

int Build(int argc, char** argv) {
  std::string sourcePath, outPath;
  if (!ParseInOut(argc, argv, true, sourcePath, outPath)) return Usage("build needs SOURCE and -o FILE.dat");
  std::string text, why;
  if (!ReadWholeFile(sourcePath, text, &why)) {
    std::fprintf(stderr, "tarsk-level: %s: cannot read: %s\n", sourcePath.c_str(), why.c_str());
    return 1;
  }
  auto level = std::make_unique<LevelBuilder>();
  SourceLines lines;
  SourceResult read = ReadLevelSource(text, *level, lines);
  for (const std::string& warning : read.warnings)
    std::fprintf(stderr, "%s:%s\n", sourcePath.c_str(), warning.c_str());
  if (!read.ok) {
    // "SOURCE:LINE: message", or "SOURCE: message" for the file as a whole.
    const bool hasLine = !read.error.empty() && read.error[0] >= '0' && read.error[0] <= '9';
    std::fprintf(stderr, "%s:%s%s\n", sourcePath.c_str(), hasLine ? "" : " ", read.error.c_str());
    return 1;
  }
  // The built bytes go through the engine's loader before anything is replaced: the part file beside the
  // output is renamed over it only when the loader takes it.
  const std::vector<uint8_t> bytes = level->Build();
  auto staging = std::make_unique<LevelStaging>();
  bool refused = false;
  auto loads = [&](const std::string& part) {
    LevelLoadError error;
    if (StageLevelFromExactPath(*staging, part.c_str(), kUseFileStartPose, 0, 0, &error) != 0) return true;
    refused = true;
    char reason[256];
    FormatLevelLoadError(error, reason, sizeof reason);
    int line = LineOfLoadError(error, lines);
    if (line > 0) {
      std::fprintf(stderr, "%s:%d: %s\n", sourcePath.c_str(), line, reason);
    } else {
      std::fprintf(stderr, "%s: %s\n", sourcePath.c_str(), reason);
    }
    return false;
  };
  why.clear();
  if (!WriteWholeFile(outPath, bytes.data(), bytes.size(), &why, loads)) {
    // Named as asked: the part file is this program's own business.
    if (!refused) std::fprintf(stderr, "tarsk-level: %s: cannot write: %s\n", outPath.c_str(), why.c_str());
    return 1;
  }
  std::printf("%s: version %d, %zu bytes\n", outPath.c_str(), staging->version, bytes.size());
  return 0;
}

int Dump(int argc, char** argv) {
  std::string levelPath, outPath;
  if (!ParseInOut(argc, argv, false, levelPath, outPath)) return Usage("dump needs FILE.dat [-o SOURCE]");
  auto staging = std::make_unique<LevelStaging>();
  LevelLoadError error;
  if (StageLevelFromExactPath(*staging, levelPath.c_str(), kUseFileStartPose, 0, 0, &error) == 0) {
    char reason[256];
    if (IsOpenFailure(error)) {
      std::fprintf(stderr, "%s: cannot open: %s\n", levelPath.c_str(),
                   OpenFailureReason(levelPath.c_str(), error));
    } else {
      std::fprintf(stderr, "%s: invalid: %s\n", levelPath.c_str(),
                   FormatLevelLoadError(error, reason, sizeof reason));
    }
    return 1;
  }
  const std::string source = WriteLevelSource(*staging);
  if (outPath.empty()) {
    std::fputs(source.c_str(), stdout);
    return 0;
  }
  std::string why;
  if (!WriteWholeFile(outPath, source.data(), source.size(), &why, nullptr, true)) {
    std::fprintf(stderr, "tarsk-level: %s: cannot write: %s\n", outPath.c_str(), why.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string command = argv[1];
  int exitCode = 0;
  if (AnswerHelpOrVersion(argv[1], "tarsk-level", kUsage, kHelp, &exitCode)) return exitCode;
  if (command == "check") return Check(argc, argv);
  if (command == "build") return Build(argc, argv);
  if (command == "dump") return Dump(argc, argv);
  return Usage("unknown command \"" + command + "\"");
}

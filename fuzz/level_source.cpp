// Fuzzes the content tool's source reader: the input is a level source text. A source the reader takes is
// built and loaded with LoadLevel into an engine, as `tarsk-level build` checks it; a refused build leaves the
// engine (but the loader's staging record) byte for byte as it was and names a line of the source. A level
// that loads is written back as source, and that source builds the same bytes again.
// Fuzzed code: tools/common/level_source_read.cpp tools/common/level_source_write.cpp
#include "tools/common/level_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/engine.h"
#include "fuzz/fuzz_support.h"
#include "game/level_file.h"
#include "game/level_install.h"
#include "game/level_load.h"

namespace {

constexpr size_t kStagingOffset = offsetof(Engine, game) + offsetof(GameState, levelStaging);

struct Fixture {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<GameState> start = std::make_unique<GameState>();
  std::unique_ptr<LevelBuilder> level = std::make_unique<LevelBuilder>();
  std::unique_ptr<LevelBuilder> again = std::make_unique<LevelBuilder>();
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    ResetLighting(f->engine->game.lighting);
    BuildBuiltInLevel(f->engine->game);
    *f->start = f->engine->game;
    return f;
  }();
  return *fixture;
}

int CountLines(const std::string& text) {
  int lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  const std::string text(reinterpret_cast<const char*>(data), size);
  SourceLines lines;
  SourceResult read = ReadLevelSource(text, *f.level, lines);
  if (!read.ok) {
    fuzz::Check(!read.error.empty(), "a refused source gave no reason");
    return 0;
  }

  const std::vector<uint8_t> bytes = f.level->Build();
  fuzz::WriteBytes("assets/source.dat", bytes.data(), bytes.size());
  Engine& engine = *f.engine;
  engine.game = *f.start;
  const std::vector<uint8_t> before = fuzz::SnapshotWithout(engine, kStagingOffset, sizeof(LevelStaging));
  LevelLoadError error;
  if (LoadLevel(engine.game, "source.dat", kUseFileStartPose, 0, 0, &error) == 0) {
    fuzz::Check(fuzz::SnapshotWithout(engine, kStagingOffset, sizeof(LevelStaging)) == before,
                "a refused build changed live state");
    const int line = LineOfLoadError(error, lines);
    fuzz::Check(line >= 0 && line <= CountLines(text), "a refused build named a line the source does not have");
    return 0;
  }

  const std::string written = WriteLevelSource(engine.game.levelStaging);
  SourceLines writtenLines;
  SourceResult reread = ReadLevelSource(written, *f.again, writtenLines);
  if (!reread.ok) {
    std::fprintf(stderr, "%s\n--- written source refused: %s\n", written.c_str(), reread.error.c_str());
    fuzz::Fail("the source written from a loaded level was refused");
  }
  fuzz::Check(f.again->Build() == bytes, "the written source builds other bytes");
  return 0;
}

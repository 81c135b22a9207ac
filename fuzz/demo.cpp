// Fuzzes the demo file and its replay: the input is a demo file's bytes, read as tarsk-sim reads one. A demo
// taken holds only runs within their limits, its end record counts its passes, and written again it gives the
// same bytes. Its first passes are then replayed through the shell's own main-loop pass on a small level of
// doors, enemies, a cutscene and a portal (the recorded launch is the launch options' target's), and the
// player ends in an open cell of the grid. On a sample of runs the replay is played twice and must give the
// same game state (each replay with an empty save folder, as the quick save and the autosave go there).
// Fuzzed code: app/demo_format.cpp tools/sim/replay.cpp
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_format.h"
#include "app/engine.h"
#include "app/save_slots.h"
#include "app/shell.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless/headless.h"
#include "tools/common/level_writer.h"
#include "tools/sim/replay.h"

namespace {

constexpr uint64_t kMaxPassesReplayed = 48;
constexpr uint64_t kTwiceEvery = 16;
constexpr const char* kSaveFolder = "saves";

struct Fixture {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<Engine> start = std::make_unique<Engine>();
  std::vector<uint8_t> encoded;
  Demo demo;
  uint64_t replays = 0;
};

void StartHeadless() {
  headless::Reset();
  headless::SetPerformanceFrequency(kTicksPerSecond);
  headless::SetPerformanceCounter(0);
}

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    LevelBuilder b = FullLevel();
    b.portals.clear();
    b.Cell(6, 5) = 0;
    b.AddPortal(10, 10, "tiny.dat", 3, 4, 128, 1);
    fuzz::Check(b.WriteTo("assets/tiny.dat"), "cannot write the replay's level");
    Engine& e = *f->start;
    StartHeadless();
    std::strcpy(e.levelPathArgument, "tiny.dat");
    UseSaveFolder(e.saves, kSaveFolder);
    const char* why = nullptr;
    fuzz::Check(StartEngine(e, &why), "the replay's engine does not start");
    fuzz::Check(std::strstr(e.game.world.currentLevel.path, "tiny.dat") != nullptr,
                "the replay's level did not load");
    f->encoded.resize(kDemoHeaderMaxBytes + kDemoRunBytes + kDemoEndBytes);
    return f;
  }();
  return *fixture;
}

void CheckDecoded(Fixture& f, const uint8_t* data, size_t size) {
  const Demo& demo = f.demo;
  const DemoHeader& h = demo.header;
  fuzz::Check(h.version >= kDemoFirstVersion && h.version <= kDemoVersion, "a demo of an unknown version");
  fuzz::Check(h.keyCount >= 1 && h.keyCount <= kDemoMaxKeys, "a demo with a bad input count");
  fuzz::Check(h.content.count <= kDemoContentSlots, "a demo with too many content files");
  for (int i = 0; i < h.content.count; ++i) {
    const DemoContentFile& file = h.content.files[i];
    fuzz::Check(file.pathLength >= 1 && file.pathLength < kDemoContentPathBytes &&
                    std::strlen(file.path) == file.pathLength,
                "a demo's content path of another length");
  }
  uint64_t passes = 0;
  for (const DemoRun& run : demo.runs) {
    fuzz::Check(run.repeat >= 1 && run.focused <= 1 && run.ticks <= kDemoMaxTicksPerPass, "a run off limits");
    fuzz::Check(h.keyCount == 32 || (run.keys >> h.keyCount) == 0, "a run with keys the header lacks");
    fuzz::Check(run.mouseTurn >= -kDemoMaxMouseTurn && run.mouseTurn <= kDemoMaxMouseTurn,
                "a run with a turn off limits");
    fuzz::Check(DemoRecordsTurn(h.version) || run.mouseTurn == 0, "a run of an old version with a turn");
    passes += run.repeat;
  }
  fuzz::Check(passes == demo.passes, "the passes counted are not the runs' repeats");

  // Written again: the same bytes.
  size_t at = EncodeDemoHeader(h, f.encoded.data());
  fuzz::Check(at <= size && std::memcmp(f.encoded.data(), data, at) == 0, "the header writes as other bytes");
  for (const DemoRun& run : demo.runs) {
    const size_t n = EncodeDemoRun(h, run, f.encoded.data());
    fuzz::Check(at + n <= size && std::memcmp(f.encoded.data(), data + at, n) == 0, "a run writes as other bytes");
    at += n;
  }
  if (demo.ended) {
    const size_t n = EncodeDemoEnd(demo.passes, f.encoded.data());
    fuzz::Check(at + n <= size && std::memcmp(f.encoded.data(), data + at, n) == 0,
                "the end record writes as other bytes");
    at += n;
  }
  fuzz::Check(at == size, "a demo holds bytes that are no record");
}

// Replays the demo's first passes from the started engine. The game state's hash after them.
uint64_t Replay(Fixture& f);

// Two replays differed: replays twice more and names the first bytes of the game state that differ.
[[noreturn]] void FailReplayedOtherwise(Fixture& f) {
  auto first = std::make_unique<GameState>();
  Replay(f);
  std::memcpy(static_cast<void*>(first.get()), &f.engine->game, sizeof(GameState));
  Replay(f);
  const auto* a = reinterpret_cast<const uint8_t*>(first.get());
  const auto* b = reinterpret_cast<const uint8_t*>(&f.engine->game);
  int shown = 0;
  for (size_t at = 0; at < sizeof(GameState) && shown < 8; ++at) {
    if (a[at] != b[at]) {
      std::fprintf(stderr, "game state byte %zu: %u then %u\n", at, a[at], b[at]);
      ++shown;
    }
  }
  fuzz::Fail("the same demo replayed otherwise");
}

uint64_t Replay(Fixture& f) {
  Engine& engine = *f.engine;
  std::memcpy(static_cast<void*>(&engine), f.start.get(), sizeof(Engine));
  StartHeadless();
  // Every replay starts from an empty save folder: a load (F9) must not find what another replay saved.
  std::error_code ignored;
  std::filesystem::remove_all(kSaveFolder, ignored);
  std::filesystem::create_directories(kSaveFolder, ignored);
  uint64_t passes = 0;
  for (const DemoRun& run : f.demo.runs) {
    for (uint32_t i = 0; i < run.repeat && passes < kMaxPassesReplayed; ++i, ++passes) {
      PrepareDemoPass(engine, f.demo, run);
      if (!MainLoopPass(engine)) return fuzz::HashBytes(&engine.game, sizeof(GameState));
    }
    if (passes == kMaxPassesReplayed) break;
  }
  const World& world = engine.game.world;
  fuzz::CheckPlayerInAnOpenCell(world, "the replay");
  fuzz::Check(world.entities.entityCount <= kMaxEntities, "the replay made more entities than the table holds");
  return fuzz::HashBytes(&engine.game, sizeof(GameState));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  fuzz::WriteBytes("fuzz.dem", data, size);
  std::string error;
  if (!LoadDemo("fuzz.dem", f.demo, error)) {
    fuzz::Check(!error.empty(), "a refused demo gave no reason");
    return 0;
  }
  CheckDecoded(f, data, size);
  const uint64_t first = Replay(f);
  if (f.replays++ % kTwiceEvery == 0 && Replay(f) != first) FailReplayedOtherwise(f);
  return 0;
}

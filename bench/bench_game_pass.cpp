// A whole main-loop pass as tarsk-sim runs it, with a full table of 32 active entities: the headless
// platform's events and keyboard sample, exactly one game tick, the frame composed and presented.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/shell.h"
#include "app/tick_clock.h"
#include "game/entities.h"
#include "light/lighting.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "tools/common/level_writer.h"

namespace {

constexpr uint64_t kFrequency = 600'000;                           // counts per second
constexpr uint64_t kCountsPerPass = kFrequency / kTicksPerSecond;  // one tick per pass

// An open hall with four pillars: the player circles in its middle; 24 enemies, awake wherever they are
// (wake range 31 cells), start spread over the hall and chase him; 8 health packs lie in the corners (never
// taken: the player stays at full health) so every entity is looked at every tick.
LevelBuilder GamePassLevel(int32_t lightingMode) {
  LevelBuilder b;
  b.version = 5;
  b.startX = 16;
  b.startY = 16;
  for (int32_t c : {8, 24}) {
    b.Cell(c, 8) = 2;
    b.Cell(c, 24) = 3;
  }
  const uint32_t chaser = 1u | 100u << 8 | 1u << 16 | 31u << 24;  // enemy, 100 health, speed 1, range 31
  for (int32_t i = 0; i < 24; ++i) {
    b.AddEntity(96 + (i % 6) * 352, 96 + (i / 6) * 576, 13, 0, chaser);
  }
  for (int32_t i = 0; i < 8; ++i) {
    b.AddEntity(i % 2 == 0 ? 96 : 1952, 96 + (i / 2) * 600, 14);
  }
  b.lighting.mode = lightingMode;
  b.AddLight(1024, 1024, 512, 220, kLightTypeSteady, 3, 0xFFE0C0);
  b.AddLight(512, 512, 384, 200, kLightTypeSteady, 3, 0x80A0FF);
  b.AddLight(1536, 1536, 384, 200, kLightTypeSteady, 3, 0xFF8060);
  return b;
}

// The engine launched as tarsk-sim launches it, from a working folder holding assets/map.dat.
std::unique_ptr<Engine> LaunchInFolder(const LevelBuilder& level, std::string* error) {
  char pattern[] = "/tmp/tarsk_bench_pass_XXXXXX";
  char previous[PATH_MAX];
  if (::mkdtemp(pattern) == nullptr || ::getcwd(previous, sizeof previous) == nullptr) {
    *error = "cannot make a working folder";
    return nullptr;
  }
  const std::string dir = pattern;
  std::unique_ptr<Engine> engine;
  if (::mkdir((dir + "/assets").c_str(), 0777) == 0 && level.WriteTo(dir + "/assets/map.dat") &&
      ::chdir(pattern) == 0) {
    headless::Reset();
    headless::SetPerformanceFrequency(kFrequency);
    headless::SetPerformanceCounter(0);
    engine = std::make_unique<Engine>();
    const char* launchError = nullptr;
    if (!LaunchEngine(*engine, &launchError)) {
      *error = launchError != nullptr ? launchError : "the engine did not start";
      engine.reset();
    } else if (engine->game.world.entities.entityCount != 32) {
      *error = "the level was not loaded";
      engine.reset();
    }
    if (::chdir(previous) != 0) std::abort();
  } else {
    *error = "cannot write the level";
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return engine;
}

// Passes per second, the player walking and turning in a circle (W and Right held) while the enemies chase.
// The player's health is set back to full each pass, so the chase never ends in a death.
void BM_GamePass32Entities(benchmark::State& state) {
  std::string error;
  std::unique_ptr<Engine> engine = LaunchInFolder(GamePassLevel(static_cast<int32_t>(state.range(0))), &error);
  if (engine == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  headless::SetKeyDown(vk::kW, true);
  headless::SetKeyDown(vk::kRight, true);
  uint64_t pass = 0;
  for (auto _ : state) {
    ++pass;
    headless::AdvancePerformanceCounter(kCountsPerPass);
    headless::SetTickCountMs(static_cast<uint32_t>(pass * 1000 / kTicksPerSecond));
    engine->game.world.player.health = engine->game.world.player.maxHealth;
    bool running = MainLoopPass(*engine);
    benchmark::DoNotOptimize(running);
  }
  state.counters["passes"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  int32_t chasing = 0;
  for (int32_t i = 0; i < engine->game.world.entities.entityCount; ++i) {
    chasing += engine->game.world.entityStates.state[i] == kEnemyChasing ? 1 : 0;
  }
  state.counters["chasing"] = chasing;
  headless::Reset();
}
BENCHMARK(BM_GamePass32Entities)->ArgName("lighting")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

// Per-tick and per-level costs: a playing tick with the player walking, a whole composed frame, and loading
// a full version-5 level file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/engine.h"
#include "app/shell.h"
#include "game/game_tick.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "tests/engine_fixture.h"
#include "tools/common/level_writer.h"
#include "world/texture_atlas.h"

namespace {

// Walking and turning in circles in the built-in level: movement, collision and the walk-in check.
void BM_GameTickWalking(benchmark::State& state) {
  auto engine = MakeBuiltInLevelEngine();
  engine->game.world.player.x = 800;
  engine->game.world.player.y = 1200;
  for (auto _ : state) {
    engine->game.input.forward = 1;
    engine->game.input.turnRight = 1;
    engine->game.input.run = 1;
    GameTick(engine->game);
    benchmark::DoNotOptimize(engine->game.world.player.x);
  }
}
BENCHMARK(BM_GameTickWalking);

// RenderView, the overlay, the HUD, the pause panel and the presentation copy of the headless platform.
void BM_DrawAndPresentFramePaused(benchmark::State& state) {
  headless::Reset();
  auto engine = MakeBuiltInLevelEngine();
  engine->game.options.paused = 1;
  engine->game.options.debugHud = 1;
  for (auto _ : state) {
    DrawAndPresentFrame(*engine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawAndPresentFramePaused);

// Loading and installing a level that uses every block, from a file in the temp folder.
void BM_LoadLevelFullVersion5(benchmark::State& state) {
  char path[] = "/tmp/tarsk_bench_XXXXXX.dat";
  int fd = mkstemps(path, 4);
  if (fd < 0) {
    state.SkipWithError("cannot create a temp file");
    return;
  }
  close(fd);
  if (!FullLevel().WriteTo(path)) {
    state.SkipWithError("cannot write the level");
    return;
  }
  auto engine = MakeBuiltInLevelEngine();
  for (auto _ : state) {
    int32_t ok = LoadLevel(engine->game, path, kUseFileStartPose, 0, 0);
    benchmark::DoNotOptimize(ok);
  }
  std::remove(path);
}
BENCHMARK(BM_LoadLevelFullVersion5);

}  // namespace

// RenderView on the busy lit scene in each lighting mode: 13 coloured lights that need line of sight, the
// flashlight, a see-through grate and 32 billboards (drawn once the sprite pass draws the entity table).
// The built-in level's start view in mode 0 is BM_RenderViewStart in bench_render.cpp. For instruction
// counts per frame run build/bin/tarsk-frames under valgrind --tool=callgrind.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/engine.h"
#include "app/static_tables.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "tools/common/busy_scene.h"
#include "world/texture_atlas.h"

namespace {

void BM_RenderViewBusyScene(benchmark::State& state) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBusyLitScene(engine->game, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    RenderView(engine->render, engine->game, engine->atlas);
    benchmark::DoNotOptimize(engine->render.frame.pixels[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderViewBusyScene)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

}  // namespace

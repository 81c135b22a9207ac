// RenderView on the busy lit scene in each lighting mode: 13 coloured lights that need line of sight, the
// flashlight, a see-through grate and 32 billboards (drawn once the sprite pass draws the entity table); and
// its yardstick, the plain textured column frame: every pixel written once from a 128×128 texture walked
// column by column, unshaded. The busy frame's time over the yardstick's, in the same run, says how far the
// busy frame is from the cheapest frame that touches every pixel.
// The built-in level's start view in mode 0 is BM_RenderViewStart in bench_render.cpp. For instruction
// counts per frame run build/bin/tarsk-frames under valgrind --tool=callgrind.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/engine.h"
#include "app/frame_source.h"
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
    RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
    benchmark::DoNotOptimize(engine->render.frame.pixels[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderViewBusyScene)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

// Column c samples texture column c mod 128 of slot 1's column copy, rows stretched over the frame's 240.
void DrawPlainColumnFrame(Framebuffer& frame, const uint32_t* columns) {
  constexpr uint32_t kStep = (static_cast<uint32_t>(kTextureSize) << 16) / kScreenHeight;
  for (int32_t c = 0; c < kScreenWidth; ++c) {
    const uint32_t* texColumn = columns + (c & (kTextureSize - 1)) * kTextureSize;
    uint32_t* out = frame.pixels + c;
    uint32_t v = 0;
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      *out = texColumn[v >> 16];
      out += kScreenWidth;
      v += kStep;
    }
  }
}

void BM_PlainColumnFrame(benchmark::State& state) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  for (auto _ : state) {
    DrawPlainColumnFrame(engine->render.frame, engine->atlas.columns[1]);
    benchmark::DoNotOptimize(engine->render.frame.pixels[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainColumnFrame);

}  // namespace

// RenderView on the built-in level: the start view and a longer view across the open eastern part; and a
// yard with a see-through grate and a full table of billboards.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "world/texture_atlas.h"
#include "world/world.h"

namespace {

std::unique_ptr<Engine> BuiltInEngine(int32_t x, int32_t y, int32_t angle) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBuiltInLevel(engine->game);
  engine->game.world.player.x = x;
  engine->game.world.player.y = y;
  engine->game.world.player.angle = angle;
  return engine;
}

void RunRenderView(benchmark::State& state, int32_t x, int32_t y, int32_t angle) {
  auto engine = BuiltInEngine(x, y, angle);
  for (auto _ : state) {
    RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
    benchmark::DoNotOptimize(engine->render.frame.pixels[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Cell (2, 2) facing +x: the built-in level's start view.
void BM_RenderViewStart(benchmark::State& state) {
  RunRenderView(state, kBuiltInStartX, kBuiltInStartY, kBuiltInStartAngle);
}
BENCHMARK(BM_RenderViewStart);

// From the gap at (20, 14) looking back west-south-west over the pillars: long rays, many steps.
void BM_RenderViewAcrossTheLevel(benchmark::State& state) { RunRenderView(state, 1300, 928, 230); }
BENCHMARK(BM_RenderViewAcrossTheLevel);

// A wall right in front of the eye: full-height slices in every column.
void BM_RenderViewCloseWall(benchmark::State& state) { RunRenderView(state, 80, 160, 256); }
BENCHMARK(BM_RenderViewCloseWall);

// An open yard seen from (352, 1056) facing +x with lighting off: a grate of see-through cells across it at
// depth 224 and all 32 billboards (slots 10..12, scales 0.5..2.0) spread in front of and behind it, in view.
void BM_RenderViewSpritesAndGrate(benchmark::State& state) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  World& world = engine->game.world;
  for (int32_t y = 8; y <= 24; ++y) SetCell(world.grid, 9, y, kCellSeeThrough);
  world.player.x = 352;
  world.player.y = 1056;
  world.player.angle = 0;
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    EntityRecord& e = world.entities.records[i];
    const int32_t depth = 100 + (i % 8) * 60;  // 100..520: in front of the grate and behind it
    e.x = world.player.x + depth;
    e.y = world.player.y + ((i * 37) % 9 - 4) * depth / 7;  // lateral offsets within the view
    e.sprite = static_cast<uint32_t>(10 + i % 3);
    e.scale = 32768 << (i % 3);
  }
  world.entities.entityCount = kMaxEntities;
  for (auto _ : state) {
    RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
    benchmark::DoNotOptimize(engine->render.frame.pixels[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderViewSpritesAndGrate);

}  // namespace

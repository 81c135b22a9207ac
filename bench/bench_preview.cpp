// The preview round trip through a real server process (build/bin/tarsk --preview:NAME): post a request,
// wait for the frame, read it. Both sides wait on the request word and wake each other, so a round trip is
// the server's work and two wake-ups. Set TARSK_ENGINE to use another engine binary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/engine.h"
#include "game/level_file.h"
#include "game/level_install.h"
#include "preview/preview_block.h"
#include "preview/preview_server.h"
#include "tools/common/preview_client.h"

namespace {

constexpr int kTimeoutMs = 10'000;

// build/bin/tarsk, beside this program's build/tarsk_bench.
std::string EnginePath() {
  const char* given = std::getenv("TARSK_ENGINE");
  if (given != nullptr && given[0] != '\0') return given;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "bin/tarsk";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "bin/tarsk";
}

void RunRoundTrip(benchmark::State& state, bool changeTextures) {
  const std::string engine = EnginePath();
  if (access(engine.c_str(), X_OK) != 0) {
    state.SkipWithError(("skipped: no engine at " + engine + " (build the tarsk target)").c_str());
    return;
  }
  PreviewClient client;
  std::string why;
  if (!CreatePreviewBlock(client, UniquePreviewName("tarsk-bench"), static_cast<uint32_t>(getpid()), &why) ||
      !StartPreviewServer(client, engine, &why)) {
    state.SkipWithError(why.c_str());
    ClosePreviewClient(client);
    return;
  }
  PreviewBlock& block = *client.block;
  auto level = std::make_unique<LevelStaging>();
  StageBuiltInLevel(*level);
  FillPreviewRequest(block, *level);
  block.textureGeneration = 0;
  block.lightPhase = 1;
  uint32_t sum = 0;
  for (auto _ : state) {
    if (changeTextures) {
      block.textures[block.textureGeneration & 15][0] = block.textureGeneration;
      block.textureGeneration += 1;
    }
    block.cameraAngle = (block.cameraAngle + 1) & 511;
    if (RequestPreviewFrame(client, kTimeoutMs) != PreviewWait::kFrameDone) {
      state.SkipWithError("the server sent no frame");
      break;
    }
    sum += block.frame[kScreenPixels / 2];
  }
  benchmark::DoNotOptimize(sum);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  StopPreviewServer(client, kTimeoutMs);
  ClosePreviewClient(client);
}

void BM_PreviewRoundTrip(benchmark::State& state) { RunRoundTrip(state, false); }
BENCHMARK(BM_PreviewRoundTrip)->UseRealTime()->MinTime(2.0);

// Every request brings a new texture generation: the server copies the 1 MiB texture area each time.
void BM_PreviewRoundTripNewTextures(benchmark::State& state) { RunRoundTrip(state, true); }
BENCHMARK(BM_PreviewRoundTripNewTextures)->UseRealTime()->MinTime(2.0);

// The server's own share of a round trip, in-process: copy, check, install, render, publish.
void RunServeInProcess(benchmark::State& state, bool changeTextures) {
  auto engine = std::make_unique<Engine>();
  StartPreviewRenderer(*engine);
  auto block = std::make_unique<PreviewBlock>();
  auto level = std::make_unique<LevelStaging>();
  StageBuiltInLevel(*level);
  FillPreviewRequest(*block, *level);
  block->textureGeneration = 0;
  PreviewServer server;
  server.block = block.get();
  server.mapping.bytes = reinterpret_cast<uint8_t*>(block.get());  // the block as the server maps it
  server.mapping.size = kPreviewBlockBytes;
  for (auto _ : state) {
    if (changeTextures) block->textureGeneration += 1;
    PublishPreviewState(*block, kPreviewRequestPosted);
    benchmark::DoNotOptimize(ServePreviewRequest(server, *engine));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ServePreviewRequest(benchmark::State& state) { RunServeInProcess(state, false); }
BENCHMARK(BM_ServePreviewRequest);
void BM_ServePreviewRequestNewTextures(benchmark::State& state) { RunServeInProcess(state, true); }
BENCHMARK(BM_ServePreviewRequestNewTextures);

}  // namespace

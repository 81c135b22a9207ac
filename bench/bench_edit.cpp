// One edit in tarsk-edit to a new frame of its live view: the command on the model (with its undo snapshot),
// the request, the real preview server (build/bin/tarsk --preview:NAME) rendering it, the frame back. The
// editor shows each change in its next display frame when this stays well under a display frame (5 ms).
// Set TARSK_ENGINE to use another engine binary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "render/framebuffer.h"
#include "tools/edit/edit_commands.h"

namespace {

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

void BM_EditToViewFrame(benchmark::State& state) {
  auto session = std::make_unique<EditSession>();
  session->view.enginePath = EnginePath();
  if (access(session->view.enginePath.c_str(), X_OK) != 0) {
    state.SkipWithError(
        ("skipped: no engine at " + session->view.enginePath + " (build the tarsk target)").c_str());
    return;
  }
  NewLevel(session->model);
  // A level with something to draw: walls of several textures and a few entities in sight.
  for (const char* line : {"rect 8 1 8 20 3", "rect 4 8 7 8 7", "cell 12 2 5", "entity add enemy 400 200",
                           "entity add health 300 300", "entity add barrel 500 150", "camera 160 160 20"}) {
    RunEditCommand(*session, line);
  }
  ViewOptions options;
  std::string why;
  if (!RenderLiveView(session->view, session->model, options, &why)) {
    state.SkipWithError(why.c_str());
    StopLiveView(session->view);
    return;
  }
  uint32_t sum = 0;
  int n = 0;
  for (auto _ : state) {
    const std::string line = "cell 5 " + std::to_string(1 + n % 6) + " " + std::to_string(n % 2 == 0 ? 4 : 0);
    ++n;
    if (!RunEditCommand(*session, line).ok || !RenderLiveView(session->view, session->model, options, &why)) {
      state.SkipWithError(why.c_str());
      break;
    }
    sum += session->view.client.block->frame[kScreenPixels / 2];
  }
  benchmark::DoNotOptimize(sum);
  state.counters["edits/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  StopLiveView(session->view);
}
BENCHMARK(BM_EditToViewFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The game in a browser tab: the frame drawn into the page's canvas, the clock from performance.now(), sound
// through Web Audio, problems on the console and the page, and the main loop run by the browser, one pass per
// animation frame. The JavaScript half is web_platform.js; files, paths and the command line are the shared
// POSIX ones over the build's file store.
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include "platform/platform.h"
#include "platform/present_policy.h"

// The page's whole scale for the canvas in an area of width × height CSS pixels: the presentation policy's.
extern "C" EMSCRIPTEN_KEEPALIVE int tarsk_web_fit_scale(int width, int height) {
  return platform::LargestWholeScale(width, height, platform::kMaxPresentWidth, platform::kMaxPresentHeight);
}

namespace platform {
namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
// How long a resting loop sleeps past the next tick: two ticks, so that the ticks due meanwhile (three) run
// together when it wakes and their blocks of the sound stream still fit the 50 ms Web Audio is fed ahead; an
// event of the page first runs them with the input as it was, so each tick still reads the input of its time.
// Waking for every tick costs the browser more than drawing does.
constexpr double kRestMicroseconds = 2.0 * 1'000'000 / 60;
// Passes in a row that put no new frame before the loop rests: a pass of a moving view that came before its
// tick was due puts none either, and must not make the next frame late.
constexpr int kPassesBeforeRest = 8;

struct MainLoopCalls {
  bool (*pass)(void*) = nullptr;
  void (*finish)(void*) = nullptr;
  void* context = nullptr;
};
MainLoopCalls gLoop;
// The browser's animation frames pace the presents (no interval of its own); a frame equal to the one in the
// canvas is neither converted nor put again. The canvas keeps its picture until its size changes.
PresentPacing gPacing;
// Whether this pass put a frame into the canvas; a pass that put none lets the loop rest.
bool gPutThisPass = false;
int gPassesWithoutPut = 0;    // in a row, this one included
bool gSoundThisPass = false;  // the pass fed the stream something other than silence
// Resting: the animation frames are paused, and the next pass runs from a timer a little after the next tick,
// or at once on the page's next event (a key, the mouse, the focus, a level handed over).
bool gResting = false;
bool gEnded = false;  // the main loop is over: nothing wakes it

void AnimationFrame(void* /*unused*/) {
  gPutThisPass = false;
  gSoundThisPass = false;
  const double start = tarsk_web_now_us();
  const bool more = gLoop.pass(gLoop.context);
  tarsk_web_count_pass(tarsk_web_now_us() - start, gPutThisPass ? 1 : 0);
  if (more) return;
  emscripten_cancel_main_loop();
  gLoop.finish(gLoop.context);
  ExitProcess(0);
}

void StopResting() {
  if (!gResting || gEnded) return;
  gResting = false;
  tarsk_web_cancel_wake();
  emscripten_resume_main_loop();
}

}  // namespace
}  // namespace platform

extern "C" {

// The timer of a resting loop, and the page before it records an event: one pass, as an animation frame would
// run it (the ticks due so far, with the input as it was).
EMSCRIPTEN_KEEPALIVE void tarsk_web_rested_pass() {
  if (platform::gResting && !platform::gEnded) platform::AnimationFrame(nullptr);
}

// An event reached the page: a resting loop runs its passes per animation frame again.
EMSCRIPTEN_KEEPALIVE void tarsk_web_wake() { platform::StopResting(); }

}  // extern "C"

namespace platform {

bool OpenGameWindow(const char* title, int /*x*/, int /*y*/, int /*clientWidth*/, int /*clientHeight*/,
                    const char** errorText) {
  if (tarsk_web_open_canvas(title) != 0) return true;
  if (errorText != nullptr) *errorText = "the page has no <canvas id=\"screen\">";
  return false;
}

// The canvas's drawing buffer is the frame's own size; the page scales it by CSS.
void PresentFrame(const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  if (LookAtFrame(gPacing, pixels, width, height, PerformanceCounter()) != PresentStep::kPresent) {
    tarsk_web_present_held();
    return;
  }
  tarsk_web_present(pixels, width, height);
  gPutThisPass = true;
}

void PresentHeldFrame(const uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  if (LookAtHeldFrame(gPacing, pixels, width, height, PerformanceCounter()) != PresentStep::kPresent) {
    tarsk_web_present_held();
    return;
  }
  tarsk_web_present(pixels, width, height);
  gPutThisPass = true;
}

void CloseGameWindow() {}

void SetPresentChoice(PresentChoice /*choice*/) {}
const char* PresentPathName() { return ""; }
// A pass that put a new frame into the canvas keeps the animation frames going; one that put none (a still
// view: the held frame) rests until a little after the next tick or until an event comes, on a timer rather
// than on the browser's animation frames, which would make the browser compose the page 60 times a second
// for nothing.
void WaitForEvents(uint64_t deadline) {
  gPassesWithoutPut = gPutThisPass ? 0 : gPassesWithoutPut + 1;
  if (gPassesWithoutPut < kPassesBeforeRest) {
    StopResting();
    return;
  }
  if (!gResting) {
    emscripten_pause_main_loop();
    gResting = true;
  }
  const uint64_t now = PerformanceCounter();
  // While the stream sounds, each tick's block goes out on its own time: the loop wakes for every tick.
  const double rest = gSoundThisPass ? 0.0 : kRestMicroseconds;
  tarsk_web_wake_after_us((deadline > now ? static_cast<double>(deadline - now) : 0.0) + rest);
}

// The browser's animation frames pace the passes, or a timer while the loop rests (WaitForEvents): a pass
// never sleeps.
void RunMainLoop(bool (*pass)(void* context), void (*finish)(void* context), void* context) {
  gLoop = MainLoopCalls{pass, finish, context};
  emscripten_set_main_loop_arg(AnimationFrame, nullptr, 0, 1);
  __builtin_unreachable();  // emscripten_set_main_loop_arg hands control back to the browser
}

uint64_t PerformanceFrequency() { return kMicrosecondsPerSecond; }
uint64_t PerformanceCounter() { return static_cast<uint64_t>(tarsk_web_now_us()); }
uint32_t TickCountMs() { return static_cast<uint32_t>(PerformanceCounter() / 1000); }
void SleepMs(uint32_t /*milliseconds*/) {}
void BeginTimerPeriod() {}
void EndTimerPeriod() {}

// The browser decodes the file; a path that names no file, or a file it cannot decode, gives silence.
void PlayWave(const char* path, bool loop) {
  tarsk_web_stop_sound();
  if (path == nullptr) return;
  static char resolved[4096];
  if (!ResolveContentPath(path, resolved, sizeof resolved)) return;
  tarsk_web_play_sound(resolved, loop ? 1 : 0);
}

void StopWave() { tarsk_web_stop_sound(); }

void SetWaveVolume(int32_t percent) {
  tarsk_web_set_cue_volume(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
}

// Web Audio schedules each block right after the one before, at most 50 ms ahead.
void FeedSound(const int16_t* frames, int32_t frameCount) {
  if (frames == nullptr || frameCount <= 0) return;
  for (int32_t i = 0; i < 2 * frameCount && !gSoundThisPass; ++i) gSoundThisPass = frames[i] != 0;
  tarsk_web_feed_sound(frames, frameCount);
}

void ReportProblem(const char* line) { tarsk_web_report(line != nullptr ? line : ""); }
const char* TakeProblemLogNotice() { return nullptr; }

// The tab stays: the page says the game has ended and offers to start it again.
void ExitProcess(int code) {
  gEnded = true;
  tarsk_web_cancel_wake();
  emscripten_cancel_main_loop();
  tarsk_web_ended(code);
  emscripten_force_exit(code);
  __builtin_unreachable();
}

}  // namespace platform

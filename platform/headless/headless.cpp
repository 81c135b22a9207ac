// The headless back end: keys, focus and the clock are set by the caller; presented frames, sounds and
// reported problems are recorded; files, paths and the command line are the shared POSIX ones. Owns only the
// state below.
#include "platform/headless/headless.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace headless {
namespace {

constexpr int kKeyCount = 256;
constexpr int kFramePixels = 320 * 240;

struct HeadlessState {
  bool keyDown[kKeyCount] = {};
  bool focused = true;
  platform::GamepadState gamepad = {};
  bool pointerCaptured = false;
  int32_t pointerMotionX = 0;
  uint64_t frequency = 1'000'000;
  uint64_t counter = 0;
  uint32_t tickCountMs = 0;
  bool windowAvailable = true;
  bool windowClosed = false;
  uint64_t framesPresented = 0;
  bool keepFrames = false;  // copy each presented frame into gLastFrame
  bool frameKept = false;   // gLastFrame holds one
  FrameHook frameHook = nullptr;
  void* frameHookUser = nullptr;
  SoundLog sounds = {};
  std::vector<SoundPlay> soundPlays;
  int32_t waveVolume = 100;
  uint64_t soundFramesFed = 0;
  bool keepSoundStream = false;
  std::vector<int16_t> soundStream;  // interleaved stereo, while kept
  std::vector<std::string> problems;
  ProblemHook problemHook = nullptr;
  void* problemHookUser = nullptr;
  std::string problemLogName;      // "" for a back end without a problem log
  bool problemLogPending = false;  // a report since the last TakeProblemLogNotice
  ExitHook exitHook = nullptr;
  void* exitHookUser = nullptr;
  std::string handedLevel;  // the level file handed to the game and not yet taken; empty for none
};

HeadlessState gState;
uint32_t gLastFrame[kFramePixels];  // the last presented frame, kept apart from the resettable state

}  // namespace

void Reset() {
  gState = HeadlessState{};
  platform::SetCommandLineText("tarsk");
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < kKeyCount) gState.keyDown[virtualKey] = down;
}

void ReleaseAllKeys() {
  for (bool& down : gState.keyDown) down = false;
}

void SetFocused(bool focused) { gState.focused = focused; }

void SetGamepad(const platform::GamepadState& state) { gState.gamepad = state; }
void AddPointerMotion(int32_t pixelsX) { gState.pointerMotionX += pixelsX; }
bool PointerCaptured() { return gState.pointerCaptured; }

void SetPerformanceFrequency(uint64_t countsPerSecond) { gState.frequency = countsPerSecond; }
void SetPerformanceCounter(uint64_t counter) { gState.counter = counter; }
void AdvancePerformanceCounter(uint64_t counts) { gState.counter += counts; }
void SetTickCountMs(uint32_t milliseconds) { gState.tickCountMs = milliseconds; }
void AdvanceTickCountMs(uint32_t milliseconds) { gState.tickCountMs += milliseconds; }

void CloseWindow() { gState.windowClosed = true; }
void SetWindowAvailable(bool available) { gState.windowAvailable = available; }

uint64_t PresentedFrameCount() { return gState.framesPresented; }
void KeepPresentedFrames(bool keep) { gState.keepFrames = keep; }
const uint32_t* LastPresentedFrame() { return gState.frameKept ? gLastFrame : nullptr; }

void SetFrameHook(FrameHook hook, void* user) {
  gState.frameHook = hook;
  gState.frameHookUser = user;
}

const SoundLog& Sounds() { return gState.sounds; }
const std::vector<SoundPlay>& SoundPlays() { return gState.soundPlays; }

int32_t WaveVolume() { return gState.waveVolume; }
uint64_t SoundFramesFed() { return gState.soundFramesFed; }
void KeepSoundStream(bool keep) { gState.keepSoundStream = keep; }
const std::vector<int16_t>& SoundStream() { return gState.soundStream; }

const std::vector<std::string>& Problems() { return gState.problems; }

void SetProblemHook(ProblemHook hook, void* user) {
  gState.problemHook = hook;
  gState.problemHookUser = user;
}

void SetProblemLogName(const char* name) { gState.problemLogName = name != nullptr ? name : ""; }

void SetExitHook(ExitHook hook, void* user) {
  gState.exitHook = hook;
  gState.exitHookUser = user;
}

void HandLevelFile(const char* path) { gState.handedLevel = path != nullptr ? path : ""; }

}  // namespace headless

namespace platform {

using headless::gState;

bool OpenGameWindow(const char* /*title*/, int /*x*/, int /*y*/, int /*clientWidth*/, int /*clientHeight*/,
                    const char** errorText) {
  if (!gState.windowAvailable) {
    if (errorText != nullptr) *errorText = "no display available (headless)";
    return false;
  }
  return true;
}

bool DrainWindowEvents() { return !gState.windowClosed; }

// Records a copy of the frame (at most 320×240 pixels are kept), then calls the hook with the caller's pixels.
void PresentFrame(const uint32_t* pixels, int width, int height) {
  size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  if (count > static_cast<size_t>(headless::kFramePixels)) count = headless::kFramePixels;
  if (gState.keepFrames && pixels != nullptr && count > 0) {
    std::memcpy(headless::gLastFrame, pixels, count * sizeof(uint32_t));
    gState.frameKept = true;
  }
  gState.framesPresented += 1;
  if (gState.frameHook != nullptr) gState.frameHook(pixels, width, height, gState.frameHookUser);
}

// A held frame is recorded as any other: the tests count what the engine hands over.
void PresentHeldFrame(const uint32_t* pixels, int width, int height) { PresentFrame(pixels, width, height); }

void CloseGameWindow() {}

void SetPresentChoice(PresentChoice /*choice*/) {}
const char* PresentPathName() { return ""; }
void WaitForEvents(uint64_t /*deadline*/) {}

void RunMainLoop(bool (*pass)(void* context), void (*finish)(void* context), void* context) {
  while (pass(context)) {
  }
  finish(context);
  ExitProcess(0);
}

// Hands over the file a test handed, once; a path that does not fit in out is dropped.
bool TakeHandedLevelFile(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  std::string path;
  path.swap(gState.handedLevel);
  if (path.empty() || path.size() >= outSize) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

uint16_t AsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= headless::kKeyCount) return 0;
  return gState.keyDown[virtualKey] ? 0x8000 : 0;
}

bool GameWindowIsForeground() { return gState.focused; }

void SetPointerCaptured(bool captured) { gState.pointerCaptured = captured && gState.focused; }

int32_t TakePointerMotionX() {
  int32_t motion = gState.pointerCaptured ? gState.pointerMotionX : 0;
  gState.pointerMotionX = 0;
  return motion;
}

GamepadState ReadGamepad() { return gState.gamepad.connected != 0 ? gState.gamepad : GamepadState{}; }

uint64_t PerformanceFrequency() { return gState.frequency; }
uint64_t PerformanceCounter() { return gState.counter; }
uint32_t TickCountMs() { return gState.tickCountMs; }
void SleepMs(uint32_t /*milliseconds*/) {}
void BeginTimerPeriod() {}
void EndTimerPeriod() {}

void PlayWave(const char* path, bool loop) {
  headless::SoundLog& log = gState.sounds;
  log.playCount += 1;
  log.playing = true;
  log.looping = loop;
  // The path the SDL back end would open; for a file that is not there, the path with '/' separators.
  if (path == nullptr) path = "";
  if (!ResolveContentPath(path, log.lastPath, sizeof log.lastPath) && log.lastPath[0] == '\0') {
    size_t length = std::strlen(path);
    if (length >= sizeof log.lastPath) length = sizeof log.lastPath - 1;
    std::memcpy(log.lastPath, path, length);
    log.lastPath[length] = '\0';
  }
  gState.soundPlays.push_back(headless::SoundPlay{log.lastPath, loop});
}

void StopWave() {
  headless::SoundLog& log = gState.sounds;
  log.stopCount += 1;
  log.playing = false;
  log.looping = false;
  log.lastPath[0] = '\0';
}

void SetWaveVolume(int32_t percent) { gState.waveVolume = percent; }

void FeedSound(const int16_t* frames, int32_t frameCount) {
  if (frameCount <= 0) return;
  gState.soundFramesFed += static_cast<uint64_t>(frameCount);
  if (gState.keepSoundStream) gState.soundStream.insert(gState.soundStream.end(), frames, frames + 2 * frameCount);
}

void ReportProblem(const char* line) {
  if (line == nullptr) line = "";
  gState.problems.emplace_back(line);
  if (gState.problemHook != nullptr) gState.problemHook(line, gState.problemHookUser);
  gState.problemLogPending = !gState.problemLogName.empty();
}

const char* TakeProblemLogNotice() {
  if (!gState.problemLogPending) return nullptr;
  gState.problemLogPending = false;
  return gState.problemLogName.c_str();
}

// The hook runs first (a test can record the code); then std::exit, so static destructors run and buffered
// output is flushed, as a normal end of the program would.
void ExitProcess(int code) {
  if (gState.exitHook != nullptr) gState.exitHook(code, gState.exitHookUser);
  std::exit(code);
}

}  // namespace platform

// Controls of the headless platform: the caller sets keys, focus and the clock, and reads back the frames
// presented and the sounds started. Used by the tests and the tools; the engine never includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace headless {

// Back to the start state: no key down, focused, counter 0 at 1,000,000 counts/s, tick count 0, no frames,
// no sounds, no problems, no hooks, window open, command line "tarsk".
void Reset();

void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();
void SetFocused(bool focused);

// The fake gamepad ReadGamepad reports (connected or not, buttons, stick, triggers); none after Reset.
void SetGamepad(const platform::GamepadState& state);
// Pointer motion to the right (pixels) that TakePointerMotionX reports while the pointer is captured; motion
// added while it is not captured is dropped there, as a real pointer's is.
void AddPointerMotion(int32_t pixelsX);
// Whether the engine has the pointer captured now.
bool PointerCaptured();

void SetPerformanceFrequency(uint64_t countsPerSecond);
void SetPerformanceCounter(uint64_t counter);
void AdvancePerformanceCounter(uint64_t counts);
void SetTickCountMs(uint32_t milliseconds);
void AdvanceTickCountMs(uint32_t milliseconds);

// Makes DrainWindowEvents report the window as closed from now on.
void CloseWindow();
// False when OpenGameWindow should fail (simulates a missing display).
void SetWindowAvailable(bool available);

// Frames: the number presented so far, and a copy of the last one for callers that asked for copies (the tools
// that write frames): 320×240 0x00RRGGBB, or null until a frame is presented after the asking. Without the
// asking a presented frame is counted and handed to the hook, never copied. Reset stops the copying.
uint64_t PresentedFrameCount();
void KeepPresentedFrames(bool keep);
const uint32_t* LastPresentedFrame();
// Called with every presented frame, after it is recorded; null for none.
using FrameHook = void (*)(const uint32_t* pixels, int width, int height, void* user);
void SetFrameHook(FrameHook hook, void* user);

// Sounds: calls to PlayWave and StopWave so far, and the last path started (empty after a stop). Paths are
// recorded as the content-path resolver gives them: the file found, or the path with '/' separators when
// there is none.
struct SoundLog {
  uint32_t playCount;
  uint32_t stopCount;
  bool playing;
  bool looping;
  char lastPath[260];
};
const SoundLog& Sounds();

// Every PlayWave so far, in order (the log of a test tool; it grows with each call).
struct SoundPlay {
  std::string path;  // as resolved, like SoundLog::lastPath
  bool loop = false;
};
const std::vector<SoundPlay>& SoundPlays();

// The cue volume last set (100 after Reset), and the engine's sound stream: the frames fed so far, and with
// the asking every frame fed since (interleaved stereo; tarsk-sim writes it as a WAV file). Reset stops the
// keeping and empties the stream.
int32_t WaveVolume();
uint64_t SoundFramesFed();
void KeepSoundStream(bool keep);
const std::vector<int16_t>& SoundStream();

// Problems reported through platform::ReportProblem so far, in order, and a hook called with each one as it
// is reported (null for none; tarsk-sim prints them on standard error).
const std::vector<std::string>& Problems();
using ProblemHook = void (*)(const char* line, void* user);
void SetProblemHook(ProblemHook hook, void* user);
// Makes the back end act as one that keeps a problem log under this name (empty: none, the default): each
// report then makes platform::TakeProblemLogNotice return it once.
void SetProblemLogName(const char* name);

// Hands a level file to the running game, as a drop on the page does: the next TakeHandedLevelFile returns
// it, once.
void HandLevelFile(const char* path);

// ExitProcess in the headless back end calls this hook (if set) and then ends the process with the code.
using ExitHook = void (*)(int code, void* user);
void SetExitHook(ExitHook hook, void* user);

}  // namespace headless

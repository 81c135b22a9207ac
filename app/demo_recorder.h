// The demo recorder of `tarsk --record FILE`: the launch once, then what every main-loop pass saw (the
// action rows down, focus, the pointer's turn, ticks granted, the FPS figure drawn), written as it goes in runs of
// identical passes. The shell's own: the game never sees it, and a pass runs the same with or without it.
#pragma once

#include <cstdint>

#include "app/demo_format.h"
#include "app/keyboard.h"
#include "app/launch_options.h"
#include "platform/platform.h"

struct DemoRecorder {
  int32_t active = 0;          // 1 while a demo is being written
  int32_t failed = 0;          // 1 once a write failed: nothing more is written
  const char* path = nullptr;  // the file as given, for the failure message; outlives the recorder
  platform::File file;
  DemoRun pending;                // the run not yet written (pending.repeat passes; none when passes is 0)
  uint64_t passes = 0;            // passes recorded so far
  size_t contentCountOffset = 0;  // where the header's content count lies in the file
  DemoContent content;            // the content files recorded so far, as the header holds them
  int32_t texturePackLooked = 0;  // 1 once the texture pack was looked for
};

// Creates the file (as FILE.part, renamed over FILE when the recording finishes) and writes the header: the
// current version, the action table's row count, the project file's effect and the command line as
// platform::CommandLine() gives it. Sets recorder active. Returns false, with errorText saying why and recorder
// inactive, when the file cannot be created or written.
bool StartDemoRecording(DemoRecorder& recorder, const char* path, ProjectFileEffect effect,
                        const char** errorText);

// Records the pass: the rows, focus and turn of the pass's input sample, the ticks the clock ran and the FPS
// figure the frame is drawn with. Does nothing while inactive.
void RecordDemoPass(DemoRecorder& recorder, const InputSample& sample, int32_t ticks, int32_t framesPerSecond);

// Records the content the game has loaded so far, in the header's content section, each file once: the
// texture pack (looked for once, on the first call) and the level file levelPath (the current level's
// resolved path; empty for the built-in level). Called once a pass; a new file is read whole for its size and
// hash. Beyond kDemoContentSlots files nothing more is recorded. Does nothing while inactive.
void RecordDemoContent(DemoRecorder& recorder, const char* levelPath);

// Writes the pending run and the end record, closes the file and renames it over FILE; recorder becomes
// inactive. A failed write is reported on standard error, once, and FILE is then left as it was. Does nothing
// while inactive.
void FinishDemoRecording(DemoRecorder& recorder);

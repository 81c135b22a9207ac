// Demo replay for tarsk-sim: the demo file read and checked whole, the launch it records, and the headless
// platform set up before each recorded pass so that the shell's own main-loop pass runs it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/demo_format.h"

struct Engine;

struct Demo {
  std::string bytes;  // the whole file; header.commandLine points into it
  DemoHeader header;
  std::vector<DemoRun> runs;  // in order
  uint64_t passes = 0;        // sum of the runs' repeats
  bool ended = false;         // the file closes with its end record
};

// Reads and checks the whole file. On failure returns false with a one-line reason in error.
bool LoadDemo(const std::string& path, Demo& demo, std::string& error);

// Compares the content the demo records (its header's content section) with the files here, in the recorded
// order. False at the first file that is missing or differs in size or hash, with error naming it.
bool CheckDemoContent(const Demo& demo, std::string& error);

// The recorded launch: the headless platform reset with a clock of one count per tick, the command line and
// the project file's effect as recorded, then the engine started. False, with error set, when the demo asks
// for preview mode or the engine does not start.
bool LaunchFromDemo(Engine& engine, const Demo& demo, std::string& error);

// Sets up one recorded pass before MainLoopPass runs it: the pass's input sample (the action rows down, from
// the recorded keys through the action table for a version 1 demo; the focus; the pointer's turn) fed to the
// pass, the FPS figure the frame is drawn with, and the counter advanced by exactly the pass's ticks (so the
// tick clock grants them, with its own reset rules).
void PrepareDemoPass(Engine& engine, const Demo& demo, const DemoRun& run);

// Makes the problems the engine reports (a refused level or texture pack) lines on standard error, as the
// game prints them. Call after headless::Reset.
void SayEngineProblemsOnStderr();

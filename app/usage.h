// What `tarsk --help` says and what the man page says, from one set of tables: the keys (the action table,
// game/input.h), the option words (app/launch_options.h), the files and how a level name is looked up. The
// README's key table is checked against the same table (tests/test_program_help.cpp). Used before start-up only;
// nothing here touches engine state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "game/input.h"

// One line of a two-column help table: what to type or press, and what it does.
struct HelpRow {
  const char* term;
  const char* text;
};

// One line of the help's key table: the keys ("E or Space") and what they do.
constexpr int32_t kKeyHelpKeysCapacity = 64;
struct KeyHelpLine {
  char keys[kKeyHelpKeysCapacity];
  const char* text;
};
constexpr int32_t kMaxKeyHelpLines = kActionTableRows + 1;

// The help's key table, written from the action table in its order: rows with the same text share one line,
// listing their keys by help name, each once; rows without a key are left out; the window's Alt+Enter comes
// last. Fills lines (room for
// kMaxKeyHelpLines) and returns how many lines it wrote.
int32_t BuildKeyHelpLines(KeyHelpLine* lines);
// The help's pad table, written the same way from the action table's pad controls (no window key).
int32_t BuildPadHelpLines(KeyHelpLine* lines);

extern const HelpRow kGameFiles[];
extern const int32_t kGameFileCount;

// `tarsk --help`: the usage, the level lookup, the option words, the files, the keys. ASCII, lines of at
// most 100 characters.
void WriteGameUsage(std::FILE* out);

// `PROGRAM --version`: "PROGRAM VERSION" and one line naming the project.
void WriteVersion(std::FILE* out, const char* program);

// The README's key table: "| Key | Action |", the rule line, one row per key.
void WriteKeyTableMarkdown(std::FILE* out);

// The man page tarsk(6) in roff (man macros); built into the build folder and installed by CMake.
void WriteGameManPage(std::FILE* out);

// Flushes out; 0 when everything written reached it, else 1 (the exit code for --help and --version, so
// that `tarsk --help > /dev/full` fails as it should).
int32_t FinishOutput(std::FILE* out);

// A tool's answer to an exact --help or -h (its usage, then its help) or --version as argument. Returns
// true when the argument was one of them; *exitCode is then what the program exits with.
bool AnswerHelpOrVersion(const char* argument, const char* program, const char* usage, const char* help,
                         int* exitCode);

// The editor's command layer as its tests drive it: a fresh session on a new level, lines run as a batch would
// run them, and the check every edit command owes its undo and redo.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/edit/edit_commands.h"

// Runs each line; every one must succeed. Returns what they printed.
inline std::string Lines(EditSession& s, const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    CommandResult r = RunEditCommand(s, line);
    EXPECT_TRUE(r.ok) << line << ": " << r.error;
    out += r.output;
  }
  return out;
}

inline std::unique_ptr<EditSession> NewSession() {
  auto s = std::make_unique<EditSession>();
  NewLevel(s->model);
  return s;
}

// An edit after the setup lines: it does what done checks, changes the level file, is one undo step, and undo
// and redo give back the file's bytes before and after it exactly.
inline void ExpectUndoneAndRedoneExactly(const std::vector<std::string>& setup, const std::string& line,
                                         const std::function<bool(const LevelBuilder&)>& done) {
  SCOPED_TRACE(line);
  auto s = NewSession();
  Lines(*s, setup);
  const std::vector<uint8_t> before = LevelFileBytes(s->model);
  const size_t undoDepth = s->model.undo.size();
  Lines(*s, {line});
  EXPECT_TRUE(done(s->model.level));
  const std::vector<uint8_t> after = LevelFileBytes(s->model);
  EXPECT_NE(before, after);
  EXPECT_EQ(s->model.undo.size(), undoDepth + 1) << "one edit, one undo step";
  Lines(*s, {"undo"});
  EXPECT_EQ(LevelFileBytes(s->model), before);
  Lines(*s, {"redo"});
  EXPECT_EQ(LevelFileBytes(s->model), after);
}

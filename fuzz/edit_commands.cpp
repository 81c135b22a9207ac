// Fuzzes the level editor's command layer: the input is a batch of command lines, run one by one on a small
// level (walls, a door, entities, a portal, lights, a cutscene). A refused line changes nothing and says why;
// an accepted edit is undone to exactly the level before it and redone to exactly the level after it; a line
// that records no edit changes nothing. `build` either refuses with the engine's reason and writes nothing, or
// writes bytes that the engine's loader takes. Lines that read or write files by name (open, save, view,
// texture) are left out; every `build` writes the same file in the scratch directory.
// Fuzzed code: tools/edit/edit_commands.cpp tools/edit/command_words.cpp
#include "tools/edit/edit_commands.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/edit_support.h"
#include "platform/headless/headless.h"
#include "tools/edit/command_words.h"

namespace {

constexpr size_t kMaxLines = 16;
constexpr size_t kMaxLineBytes = 512;

// The line to run, or empty for one left out; *build when it is a build.
std::string LineToRun(const std::string& line, bool* build) {
  std::vector<std::string> words;
  std::string why;
  *build = false;
  if (!SplitCommandWords(line, words, &why) || words.empty()) return line;
  for (const char* named : {"open", "save", "view", "texture"}) {
    if (words[0] == named) return std::string();
  }
  if (words[0] != "build") return line;
  *build = true;
  return std::string("build ") + fuzz::kBuiltLevel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  fuzz::EditFixture& f = fuzz::EditSetup();
  headless::Reset();
  EditSession& s = f.session;
  s.model = f.start->model;
  std::remove(fuzz::kBuiltLevel);

  const auto* text = reinterpret_cast<const char*>(data);
  size_t lines = 0;
  for (size_t at = 0; at < size && lines < kMaxLines; ++lines) {
    size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    bool build = false;
    const std::string line = LineToRun(std::string(text + at, std::min(end - at, kMaxLineBytes)), &build);
    at = end + 1;
    if (line.empty()) continue;

    const LevelBuilder before = s.model.level;
    const size_t undoDepth = s.model.undo.size();
    const CommandResult r = RunEditCommand(s, line);
    if (build) fuzz::CheckBuilt(*f.staging, r);
    if (!r.ok) {
      if (r.error.empty() || r.error.find('\n') != std::string::npos) {
        std::fprintf(stderr, "line: %s\nrefusal: %s\n", line.c_str(), r.error.c_str());
        fuzz::Fail("a refusal is not one line");
      }
      fuzz::Check(fuzz::SameLevel(s.model.level, before), "a refused line changed the level");
      fuzz::Check(s.model.undo.size() == undoDepth, "a refused line recorded an edit");
      continue;
    }
    std::vector<std::string> words;
    std::string why;
    SplitCommandWords(line, words, &why);
    const bool history = !words.empty() && (words[0] == "undo" || words[0] == "redo" || words[0] == "new");
    if (history) continue;
    if (s.model.undo.size() == undoDepth + 1) {
      fuzz::CheckUndoRedo(s.model, before);
    } else {
      fuzz::Check(s.model.undo.size() == undoDepth, "one line recorded more than one edit");
      fuzz::Check(fuzz::SameLevel(s.model.level, before), "a line that recorded no edit changed the level");
    }
  }
  return 0;
}

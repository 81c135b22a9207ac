// Fuzzes the level editor's command layer: the input is a batch of command lines, run one by one on a small
// level (walls, a door, entities, a portal, lights, a cutscene). A refused line changes nothing and says why;
// an accepted edit is undone to exactly the level before it and redone to exactly the level after it; a line
// that records no edit changes nothing. `build` either refuses with the engine's reason and writes nothing, or
// writes bytes that the engine's loader takes. Lines that read or write files by name (open, save, view,
// texture) are left out; every `build` writes the same file in the scratch directory.
#include "tools/edit/edit_commands.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "tools/edit/command_words.h"

namespace {

constexpr size_t kMaxLines = 48;
constexpr size_t kMaxLineBytes = 512;
constexpr const char* kBuilt = "fuzz_build.dat";

template <typename T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameLevel(const LevelBuilder& a, const LevelBuilder& b) {
  return std::memcmp(a.magic, b.magic, sizeof a.magic) == 0 && a.version == b.version && a.width == b.width &&
         a.height == b.height && a.startX == b.startX && a.startY == b.startY && a.startAngle == b.startAngle &&
         a.ceilingColour == b.ceilingColour && a.floorColour == b.floorColour && a.scriptFlags == b.scriptFlags &&
         a.reserved == b.reserved && a.entityCount == b.entityCount && a.portalCount == b.portalCount &&
         a.eventCount == b.eventCount && a.textCount == b.textCount && a.lightCount == b.lightCount &&
         std::memcmp(a.grid, b.grid, sizeof a.grid) == 0 && SameRecords(a.entities, b.entities) &&
         SameRecords(a.portals, b.portals) && SameRecords(a.events, b.events) && SameRecords(a.texts, b.texts) &&
         std::memcmp(&a.lighting, &b.lighting, sizeof a.lighting) == 0 && SameRecords(a.lights, b.lights) &&
         a.lightmap == b.lightmap && a.sizeDelta == b.sizeDelta;
}

struct Fixture {
  EditSession start;
  EditSession session;
  std::unique_ptr<LevelStaging> staging = std::make_unique<LevelStaging>();
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    EditSession& s = f->start;
    NewLevel(s.model);
    for (const char* line :
         {"rect 5 5 9 5 1", "cell 7 5 5", "cell 12 3 2", "entity add enemy 300 200", "entity add health 200 400",
          "portal add 10 10 fuzz_build.dat 3 4 128 fade", "cell 10 10 10", "light add 400 300 radius=200",
          "lighting mode=dynamic ambient=40", "text add \"Hello\"", "event add 0 show-caption 0 60",
          "event add 20 fade 16 20", "cutscene autostart on"}) {
      const CommandResult r = RunEditCommand(s, line);
      if (!r.ok) {
        std::fprintf(stderr, "%s: %s\n", line, r.error.c_str());
        fuzz::Fail("the editor's start level does not build");
      }
    }
    s.model.undo.clear();
    s.model.redo.clear();
    return f;
  }();
  return *fixture;
}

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
  return std::string("build ") + kBuilt;
}

void CheckBuilt(Fixture& f, const CommandResult& r) {
  if (!r.ok) {
    fuzz::Check(r.error.find("nothing written") != std::string::npos, "a refused build gave no reason");
    fuzz::Check(std::fopen(kBuilt, "rb") == nullptr, "a refused build wrote a file");
    return;
  }
  fuzz::Check(StageLevelFromExactPath(*f.staging, kBuilt, kUseFileStartPose, 0, 0) == 1,
              "the loader refused a level that build wrote");
  LevelLoadError error;
  fuzz::Check(CheckStagedLevel(*f.staging, kLevelFileRules, &error) == 1, "the checks refused a built level");
  std::remove(kBuilt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  headless::Reset();
  EditSession& s = f.session;
  s.model = f.start.model;
  std::remove(kBuilt);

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
    if (build) CheckBuilt(f, r);
    if (!r.ok) {
      fuzz::Check(!r.error.empty() && r.error.find('\n') == std::string::npos, "a refusal is not one line");
      fuzz::Check(SameLevel(s.model.level, before), "a refused line changed the level");
      fuzz::Check(s.model.undo.size() == undoDepth, "a refused line recorded an edit");
      continue;
    }
    std::vector<std::string> words;
    std::string why;
    SplitCommandWords(line, words, &why);
    const bool history = !words.empty() && (words[0] == "undo" || words[0] == "redo" || words[0] == "new");
    if (history) continue;
    if (s.model.undo.size() == undoDepth + 1) {
      const LevelBuilder after = s.model.level;
      fuzz::Check(Undo(s.model) && SameLevel(s.model.level, before), "undo did not give the level before");
      fuzz::Check(Redo(s.model) && SameLevel(s.model.level, after), "redo did not give the level after");
    } else {
      fuzz::Check(s.model.undo.size() == undoDepth, "one line recorded more than one edit");
      fuzz::Check(SameLevel(s.model.level, before), "a line that recorded no edit changed the level");
    }
  }
  return 0;
}

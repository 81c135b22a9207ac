// What the editor's fuzz targets share: the small level they edit (walls, a door, entities, a portal, lights,
// a cutscene), a comparison of two levels field by field, and the check of what `build` did.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "tools/edit/edit_commands.h"

namespace fuzz {

// The file every fuzzed `build` writes, in the scratch directory; the start level's portal leads to it.
constexpr const char* kBuiltLevel = "fuzz_build.dat";

template <typename T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool SameLevel(const LevelBuilder& a, const LevelBuilder& b) {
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

// A session on the small start level, its history empty.
inline std::unique_ptr<EditSession> StartEditSession() {
  auto s = std::make_unique<EditSession>();
  NewLevel(s->model);
  for (const char* line :
       {"rect 5 5 9 5 1", "cell 7 5 5", "cell 12 3 2", "entity add enemy 300 200", "entity add health 200 400",
        "portal add 10 10 fuzz_build.dat 3 4 128 fade", "cell 10 10 10", "light add 400 300 radius=200",
        "lighting mode=dynamic ambient=40", "text add \"Hello\"", "event add 0 show-caption 0 60",
        "event add 20 fade 16 20", "cutscene autostart on"}) {
    const CommandResult r = RunEditCommand(*s, line);
    if (!r.ok) {
      std::fprintf(stderr, "%s: %s\n", line, r.error.c_str());
      Fail("the editor's start level does not build");
    }
  }
  s->model.undo.clear();
  s->model.redo.clear();
  return s;
}

// What the editor's targets keep between runs: the start session, the session a run edits, and the loader's
// staging record for what `build` writes. Made on first use, inside the scratch directory.
struct EditFixture {
  std::unique_ptr<EditSession> start = StartEditSession();
  EditSession session;
  std::unique_ptr<LevelStaging> staging = std::make_unique<LevelStaging>();
};

inline EditFixture& EditSetup() {
  static EditFixture* fixture = new EditFixture;
  return *fixture;
}

// What `build` did: refused with the engine's reason and wrote nothing, or wrote a level that the loader and
// its checks take. The built file is removed afterwards.
inline void CheckBuilt(LevelStaging& staging, const CommandResult& r) {
  if (!r.ok) {
    Check(r.error.find("nothing written") != std::string::npos, "a refused build gave no reason");
    Check(std::fopen(kBuiltLevel, "rb") == nullptr, "a refused build wrote a file");
    return;
  }
  Check(StageLevelFromExactPath(staging, kBuiltLevel, kUseFileStartPose, 0, 0) == 1,
        "the loader refused a level that build wrote");
  LevelLoadError error;
  Check(CheckStagedLevel(staging, kLevelFileRules, &error) == 1, "the checks refused a built level");
  std::remove(kBuiltLevel);
}

// An accepted edit recorded one undo step: undo gives exactly the level before, redo exactly the level after.
inline void CheckUndoRedo(EditorModel& model, const LevelBuilder& before) {
  const LevelBuilder after = model.level;
  Check(Undo(model) && SameLevel(model.level, before), "undo did not give the level before");
  Check(Redo(model) && SameLevel(model.level, after), "redo did not give the level after");
}

}  // namespace fuzz

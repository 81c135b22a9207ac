// The editor's model: the level, undo snapshots, the clipboard and the checks.
#include "tools/edit/edit_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "game/level_file.h"
#include "game/player.h"
#include "platform/editor_host.h"
#include "render/font.h"
#include "tools/common/level_source.h"
#include "tools/common/whole_file.h"
#include "tools/edit/command_words.h"
#include "world/content_names.h"

namespace {

// Cells the player may walk through on the way from the start: empty, doors (E opens them), open doors.
bool Walkable(uint8_t code) { return code == 0 || code == 5 || code == 6; }
// Cells an entity, the start or a portal may stand in.
bool Open(uint8_t code) { return code == 0 || code == 6; }

std::string CellText(int32_t x, int32_t y) {
  return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

int32_t CellOfUnit(int32_t units) { return std::clamp(units >> kCellShift, 0, kGridSize - 1); }

bool InRect(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// The smallest file version that holds what the level uses (as the source reader chooses it).
uint16_t NeededVersion(const LevelBuilder& level) {
  if (level.version == 5 || !level.lights.empty()) return 5;
  if (!level.events.empty() || !level.texts.empty() || level.scriptFlags != 0) return 4;
  if (!level.portals.empty()) return 2;
  return 1;
}

uint16_t FileVersion(const LevelBuilder& level) { return std::max(level.version, NeededVersion(level)); }

// A scratch file for the loader in a folder of its own, both removed on destruction.
struct ScratchFile {
  std::string folder, path;
  explicit ScratchFile(const std::vector<uint8_t>& bytes) {
    char made[4096];
    if (!platform::MakeScratchFolder("tarsk-edit", made, sizeof made)) return;
    folder = made;
    const std::string file = (std::filesystem::path(folder) / "level.dat").string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) path = file;
  }
  ~ScratchFile() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// The cell a loader refusal points at, and the entity or portal it names.
LevelProblem PlaceOfRefusal(const LevelBuilder& level, const LevelLoadError& e) {
  LevelProblem p;
  auto cell = [&](int64_t index) {
    p.cellX = static_cast<int32_t>(index % kGridSize);
    p.cellY = static_cast<int32_t>(index / kGridSize);
  };
  switch (PlaceOfRule(e.rule)) {
    case FaultPlace::kCell: cell(e.index); break;
    case FaultPlace::kEntity:
      if (e.index >= 0 && e.index < static_cast<int32_t>(level.entities.size())) {
        p.entity = e.index;
        p.cellX = CellOfUnit(level.entities[static_cast<size_t>(e.index)].x);
        p.cellY = CellOfUnit(level.entities[static_cast<size_t>(e.index)].y);
      }
      break;
    case FaultPlace::kPortal:
      if (e.index >= 0 && e.index < static_cast<int32_t>(level.portals.size())) {
        p.portal = e.index;
        p.cellX = std::min<int32_t>(level.portals[static_cast<size_t>(e.index)].cellX, kGridSize - 1);
        p.cellY = std::min<int32_t>(level.portals[static_cast<size_t>(e.index)].cellY, kGridSize - 1);
      }
      break;
    case FaultPlace::kStart:
      if (e.rule == LevelRule::kStartCell) {
        cell(e.index);
      } else {
        p.cellX = std::min<int32_t>(level.startX, kGridSize - 1);
        p.cellY = std::min<int32_t>(level.startY, kGridSize - 1);
      }
      break;
    case FaultPlace::kScript:
      if (e.scriptRule == ScriptRule::kMoveTargetCell) {  // the detail is the target's cell
        p.cellX = static_cast<int32_t>(e.detail % kGridSize);
        p.cellY = static_cast<int32_t>(e.detail / kGridSize);
      }
      break;
    default: break;
  }
  char reason[256];
  FormatLevelLoadError(e, reason, sizeof reason);
  p.text = CellText(p.cellX, p.cellY) + ": the engine refuses the level: " + reason;
  return p;
}

}  // namespace

void NewLevel(EditorModel& model) {
  model.level = LevelBuilder{};
  model.level.version = 1;
  model.camera = EditCamera{};
  model.camera.x = model.level.startX * kCellSize + kCellSize / 2;
  model.camera.y = model.level.startY * kCellSize + kCellSize / 2;
  model.camera.angle = model.level.startAngle;
  model.path.clear();
  model.dirty = false;
  model.undo.clear();
  model.redo.clear();
}

bool OpenLevel(EditorModel& model, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  const std::string named = QuoteArgument(path);  // one line whatever the path holds
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return fail(named + ": is a directory");
  const std::string extension = std::filesystem::path(path).extension().string();
  std::string text;
  if (extension == ".dat") {
    auto staging = std::make_unique<LevelStaging>();
    LevelLoadError refusal;
    if (StageLevelFromExactPath(*staging, path.c_str(), kUseFileStartPose, 0, 0, &refusal) == 0) {
      char reason[256];
      return fail(named + ": " + FormatLevelLoadError(refusal, reason, sizeof reason));
    }
    text = WriteLevelSource(*staging);
  } else if (extension == ".toml") {
    std::string why;
    if (!ReadWholeFile(path, text, &why)) return fail(named + ": cannot read: " + why);
  } else {
    return fail(named + ": not a level source (.toml) or level file (.dat)");
  }
  LevelBuilder level;
  SourceLines lines;
  SourceResult read = ReadLevelSource(text, level, lines);
  if (!read.ok) return fail(named + ":" + read.error);
  if (level.version == 1) {
    for (EntityRecord& e : level.entities) {  // the reader stores version-1 positions as 16.16
      e.x >>= 16;
      e.y >>= 16;
    }
  }
  model.level = level;
  model.camera.x = level.startX * kCellSize + kCellSize / 2;
  model.camera.y = level.startY * kCellSize + kCellSize / 2;
  model.camera.angle = level.startAngle;
  model.path = path;
  model.dirty = false;
  model.undo.clear();
  model.redo.clear();
  return true;
}

void StageModel(const EditorModel& model, LevelStaging& s) {
  const LevelBuilder& l = model.level;
  s = LevelStaging{};
  s.version = FileVersion(l);
  s.header.version = static_cast<uint16_t>(s.version);
  s.header.ceilingColour = l.ceilingColour;
  s.header.floorColour = l.floorColour;
  s.startX = l.startX;
  s.startY = l.startY;
  s.startAngle = l.startAngle;
  std::copy(std::begin(l.grid), std::end(l.grid), s.grid.cells);
  s.entityCount = static_cast<int32_t>(std::min<size_t>(l.entities.size(), kMaxEntities));
  std::copy_n(l.entities.begin(), s.entityCount, s.entities);
  s.portalCount = static_cast<int32_t>(std::min<size_t>(l.portals.size(), kMaxPortals));
  std::copy_n(l.portals.begin(), s.portalCount, s.portals);
  if (s.version >= 4) {
    s.eventCount = static_cast<int32_t>(std::min<size_t>(l.events.size(), kMaxScriptEvents));
    std::copy_n(l.events.begin(), s.eventCount, s.events);
    s.textCount = static_cast<int32_t>(std::min<size_t>(l.texts.size(), kMaxTexts));
    for (int32_t i = 0; i < s.textCount; ++i) std::copy_n(l.texts[static_cast<size_t>(i)].begin(), 96, s.texts[i]);
    s.scriptFlags = l.scriptFlags;
  }
  // Levels before version 5 play with the reset lighting, whatever the builder holds.
  if (s.version == 5) {
    s.lightingHeader = l.lighting;
    s.lightCount = static_cast<int32_t>(std::min<size_t>(l.lights.size(), kMaxLevelLights));
    std::copy_n(l.lights.begin(), s.lightCount, s.lights);
    std::copy_n(l.lightmap.begin(), std::min<size_t>(l.lightmap.size(), kCellCount), s.lightmap);
  } else {
    std::fill(std::begin(s.lightmap), std::end(s.lightmap), LevelBuilder{}.lightmap[0]);
  }
}

std::string LevelSourceText(const EditorModel& model) {
  auto staging = std::make_unique<LevelStaging>();
  StageModel(model, *staging);
  return WriteLevelSource(*staging);
}

std::vector<uint8_t> LevelFileBytes(const EditorModel& model) {
  LevelBuilder b = model.level;
  b.version = FileVersion(b);
  if (b.version == 1) {
    for (EntityRecord& e : b.entities) {
      e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) << 16);
      e.y = static_cast<int32_t>(static_cast<uint32_t>(e.y) << 16);
    }
  }
  return b.Build();
}

bool CheckWithEngine(const EditorModel& model, LevelProblem* refusal) {
  ScratchFile file(LevelFileBytes(model));
  auto staging = std::make_unique<LevelStaging>();
  LevelLoadError error;
  if (file.path.empty()) {
    error.rule = LevelRule::kCannotOpen;
  } else if (StageLevelFromExactPath(*staging, file.path.c_str(), kUseFileStartPose, 0, 0, &error) != 0) {
    return true;
  }
  if (refusal != nullptr) *refusal = PlaceOfRefusal(model.level, error);
  return false;
}

void Checkpoint(EditorModel& model) {
  model.undo.push_back(model.level);
  model.redo.clear();
  model.dirty = true;
}

bool Undo(EditorModel& model) {
  if (model.undo.empty()) return false;
  model.redo.push_back(std::move(model.level));
  model.level = std::move(model.undo.back());
  model.undo.pop_back();
  model.dirty = true;
  return true;
}

bool Redo(EditorModel& model) {
  if (model.redo.empty()) return false;
  model.undo.push_back(std::move(model.level));
  model.level = std::move(model.redo.back());
  model.redo.pop_back();
  model.dirty = true;
  return true;
}

std::vector<int32_t> FillRegion(const LevelBuilder& level, int32_t x, int32_t y) {
  const uint8_t code = level.grid[y * kGridSize + x];
  std::vector<uint8_t> seen(kCellCount, 0);
  std::vector<int32_t> stack{y * kGridSize + x};
  std::vector<int32_t> region;
  seen[static_cast<size_t>(stack[0])] = 1;
  while (!stack.empty()) {
    int32_t c = stack.back();
    stack.pop_back();
    region.push_back(c);
    const int32_t cx = c % kGridSize, cy = c / kGridSize;
    const int32_t next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= kGridSize || n[1] < 0 || n[1] >= kGridSize) continue;
      int32_t i = n[1] * kGridSize + n[0];
      if (seen[static_cast<size_t>(i)] == 0 && level.grid[i] == code) {
        seen[static_cast<size_t>(i)] = 1;
        stack.push_back(i);
      }
    }
  }
  std::sort(region.begin(), region.end());
  return region;
}

GridClip CopyRect(const LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  GridClip clip;
  clip.width = x1 - x0 + 1;
  clip.height = y1 - y0 + 1;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) clip.cells.push_back(level.grid[y * kGridSize + x]);
  }
  for (EntityRecord e : level.entities) {
    if (!InRect(e.x >> kCellShift, e.y >> kCellShift, x0, y0, x1, y1)) continue;
    e.x -= x0 * kCellSize;
    e.y -= y0 * kCellSize;
    clip.entities.push_back(e);
  }
  for (PortalRecord p : level.portals) {
    if (!InRect(p.cellX, p.cellY, x0, y0, x1, y1)) continue;
    p.cellX = static_cast<uint8_t>(p.cellX - x0);
    p.cellY = static_cast<uint8_t>(p.cellY - y0);
    clip.portals.push_back(p);
  }
  return clip;
}

void ClearRect(LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) level.grid[y * kGridSize + x] = 0;
  }
  std::erase_if(level.entities, [&](const EntityRecord& e) {
    return InRect(e.x >> kCellShift, e.y >> kCellShift, x0, y0, x1, y1);
  });
  std::erase_if(level.portals, [&](const PortalRecord& p) { return InRect(p.cellX, p.cellY, x0, y0, x1, y1); });
}

bool PasteClip(LevelBuilder& level, const GridClip& clip, int32_t x, int32_t y, std::string* error) {
  if (clip.width == 0) {
    if (error != nullptr) *error = "nothing has been copied";
    return false;
  }
  LevelBuilder result = level;
  const int32_t x1 = std::min(x + clip.width - 1, kGridSize - 1);
  const int32_t y1 = std::min(y + clip.height - 1, kGridSize - 1);
  std::erase_if(result.entities,
                [&](const EntityRecord& e) { return InRect(e.x >> kCellShift, e.y >> kCellShift, x, y, x1, y1); });
  std::erase_if(result.portals, [&](const PortalRecord& p) { return InRect(p.cellX, p.cellY, x, y, x1, y1); });
  for (int32_t cy = 0; cy < clip.height; ++cy) {
    for (int32_t cx = 0; cx < clip.width; ++cx) {
      if (x + cx <= x1 && y + cy <= y1) {
        result.grid[(y + cy) * kGridSize + x + cx] =
            clip.cells[static_cast<size_t>(cy) * static_cast<size_t>(clip.width) + static_cast<size_t>(cx)];
      }
    }
  }
  for (EntityRecord e : clip.entities) {
    e.x += x * kCellSize;
    e.y += y * kCellSize;
    if (e.x > 2047 || e.y > 2047) continue;
    result.entities.push_back(e);
  }
  for (PortalRecord p : clip.portals) {
    if (x + p.cellX > x1 || y + p.cellY > y1) continue;
    p.cellX = static_cast<uint8_t>(p.cellX + x);
    p.cellY = static_cast<uint8_t>(p.cellY + y);
    result.portals.push_back(p);
  }
  if (result.entities.size() > kMaxEntities || result.portals.size() > kMaxPortals) {
    if (error != nullptr) *error = "the level would hold more than 32 entities or 16 portals";
    return false;
  }
  level = std::move(result);
  return true;
}

bool CameraMayStand(const LevelBuilder& level, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x > 2047 || y > 2047) return false;
  auto world = std::make_unique<World>();
  std::copy(std::begin(level.grid), std::end(level.grid), world->grid.cells);
  return CanStandAt(*world, x, y) != 0;
}

std::string ContentFolderOf(const std::string& levelPath) {
  if (levelPath.empty()) return "";
  std::filesystem::path folder = std::filesystem::path(levelPath).parent_path();
  if (folder.filename() == "src") folder = folder.parent_path();
  return folder.string();
}

std::vector<LevelProblem> FindProblems(const EditorModel& model, const std::string& levelFolder) {
  const LevelBuilder& l = model.level;
  std::vector<LevelProblem> problems;
  LevelProblem refusal;
  if (!CheckWithEngine(model, &refusal)) problems.push_back(refusal);
  auto add = [&](int32_t x, int32_t y, const std::string& what, int32_t entity = -1, int32_t portal = -1) {
    problems.push_back(LevelProblem{CellText(x, y) + ": " + what, x, y, entity, portal});
  };
  auto code = [&](int32_t x, int32_t y) { return l.grid[y * kGridSize + x]; };

  if (!Open(code(l.startX & 31, l.startY & 31)) && code(l.startX & 31, l.startY & 31) != 10) {
    add(l.startX & 31, l.startY & 31, "the start is inside a wall");
  }
  for (size_t i = 0; i < l.entities.size(); ++i) {
    const EntityRecord& e = l.entities[i];
    int32_t x = CellOfUnit(e.x), y = CellOfUnit(e.y);
    if (!Open(code(x, y))) add(x, y, "entity " + std::to_string(i) + " is inside a wall", static_cast<int32_t>(i));
  }
  std::vector<uint8_t> hasPortal(kCellCount, 0);
  for (size_t i = 0; i < l.portals.size(); ++i) {
    const PortalRecord& p = l.portals[i];
    const int32_t x = std::min<int32_t>(p.cellX, 31), y = std::min<int32_t>(p.cellY, 31);
    hasPortal[static_cast<size_t>(y) * kGridSize + static_cast<size_t>(x)] = 1;
    char name[33] = {};
    std::copy_n(p.fileName, 32, name);
    const std::string where = "portal " + std::to_string(i) + ": destination \"" + name + "\"";
    const std::string file =
        levelFolder.empty() ? std::string(name) : (std::filesystem::path(levelFolder) / name).string();
    if (!IsValidLevelFileName(p.fileName)) continue;  // the engine's refusal names it
    if (!CanReadFile(file)) {
      add(x, y, where + " is missing (no " + file + ")", -1, static_cast<int32_t>(i));
      continue;
    }
    auto staging = std::make_unique<LevelStaging>();
    LevelLoadError error;
    if (StageLevelFromExactPath(*staging, file.c_str(), p.destX, p.destY, p.destAngle, &error) == 0) {
      char reason[256];
      add(x, y, where + " refuses the arrival: " + FormatLevelLoadError(error, reason, sizeof reason), -1,
          static_cast<int32_t>(i));
    }
  }
  for (int32_t y = 0; y < kGridSize; ++y) {
    for (int32_t x = 0; x < kGridSize; ++x) {
      if (code(x, y) == 10 && hasPortal[static_cast<size_t>(y) * kGridSize + static_cast<size_t>(x)] == 0) {
        add(x, y, "a portal cell without a portal");
      }
    }
  }

  // Lighting and the cutscene.
  for (size_t i = 0; i < l.lights.size(); ++i) {
    const int32_t x = CellOfUnit(l.lights[i].x), y = CellOfUnit(l.lights[i].y);
    if (!Open(code(x, y))) add(x, y, "light " + std::to_string(i) + " is inside a wall, outside the open grid");
  }
  if (FileVersion(l) == 5 && l.lighting.mode != kLightingOff &&
      std::all_of(l.lightmap.begin(), l.lightmap.end(), [](uint32_t c) { return c == kDefaultLightmapColour; })) {
    add(l.startX & 31, l.startY & 31, "the lightmap is left at the default colour in a lit level");
  }
  for (size_t i = 0; i < l.texts.size(); ++i) {
    for (char c : l.texts[i]) {
      if (c == '\0') break;
      if (ShowsFallbackGlyph(static_cast<uint8_t>(c))) {
        add(l.startX & 31, l.startY & 31,
            "text " + std::to_string(i) + " has characters the game's font draws as '?'");
        break;
      }
    }
  }
  for (size_t i = 0; i < l.events.size(); ++i) {
    const ScriptEvent& e = l.events[i];
    if (e.opcode != kOpSoundCue || e.paramA == kSoundCueStop || e.paramA >= l.texts.size()) continue;
    char name[kLevelTextBytes + 1] = {};
    std::copy_n(l.texts[e.paramA].begin(), kLevelTextBytes, name);
    if (!IsValidSoundFileName(name)) continue;  // the engine's refusal names it
    const std::string file =
        (std::filesystem::path(levelFolder.empty() ? "." : levelFolder) / "sounds" / name).string();
    if (!CanReadFile(file)) {
      add(l.startX & 31, l.startY & 31,
          "event " + std::to_string(i) + ": the sound \"" + name + "\" is missing (no " + file + ")");
    }
  }

  // Reachability: flood from the start over walkable cells; portal cells are reached but lead elsewhere.
  std::vector<uint8_t> reached(kCellCount, 0);
  std::vector<int32_t> stack;
  const int32_t start = (l.startY & 31) * kGridSize + (l.startX & 31);
  reached[static_cast<size_t>(start)] = 1;
  stack.push_back(start);
  while (!stack.empty()) {
    int32_t c = stack.back();
    stack.pop_back();
    const int32_t cx = c % kGridSize, cy = c / kGridSize;
    if (code(cx, cy) == 10 && c != start) continue;
    const int32_t next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= kGridSize || n[1] < 0 || n[1] >= kGridSize) continue;
      const int32_t i = n[1] * kGridSize + n[0];
      const uint8_t k = code(n[0], n[1]);
      if (reached[static_cast<size_t>(i)] == 0 && (Walkable(k) || k == 10)) {
        reached[static_cast<size_t>(i)] = 1;
        stack.push_back(i);
      }
    }
  }
  // Each part out of reach once, at its first cell in grid order.
  std::vector<uint8_t> counted(kCellCount, 0);
  for (int32_t i = 0; i < kCellCount; ++i) {
    if (reached[static_cast<size_t>(i)] != 0 || counted[static_cast<size_t>(i)] != 0) continue;
    if (!Walkable(l.grid[i])) continue;
    int32_t size = 0;
    std::vector<int32_t> part{i};
    counted[static_cast<size_t>(i)] = 1;
    while (!part.empty()) {
      int32_t c = part.back();
      part.pop_back();
      ++size;
      const int32_t cx = c % kGridSize, cy = c / kGridSize;
      const int32_t next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= kGridSize || n[1] < 0 || n[1] >= kGridSize) continue;
        const int32_t j = n[1] * kGridSize + n[0];
        if (counted[static_cast<size_t>(j)] == 0 && reached[static_cast<size_t>(j)] == 0 && Walkable(l.grid[j])) {
          counted[static_cast<size_t>(j)] = 1;
          part.push_back(j);
        }
      }
    }
    add(i % kGridSize, i / kGridSize,
        std::to_string(size) + (size == 1 ? " cell" : " cells") + " the start cannot reach");
  }
  return problems;
}

// The editor's model: the level, undo snapshots, the clipboard and the checks.
#include "tools/edit/edit_model.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "game/level_file.h"
#include "game/player.h"
#include "render/font.h"
#include "tools/common/level_source.h"
#include "tools/common/level_source_names.h"
#include "tools/common/whole_file.h"
#include "tools/edit/command_words.h"
#include "world/content_names.h"

namespace {

// Cells the player may walk through on the way from the start: the enterable ones and closed doors (E opens
// them), but portal cells, which are reached (they are enterable) and lead elsewhere.
bool Walkable(uint8_t code) { return code != kCellPortal && (IsEnterableCode(code) || code == kCellClosedDoor); }

std::string CellText(int32_t x, int32_t y) {
  return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Finds the cell a world position lies in and clamps it to the grid, so a result can index the
// grid even for a position outside it. With 64 units to a cell, 130 gives cell 2, and -5 shifts to
// -1 and is clamped to 0. Use the bare shift where a position outside the grid must not count as
// an edge cell.
int32_t CellOfUnit(int32_t units) { return std::clamp(units >> kCellShift, 0, kGridSize - 1); }

// Both corners belong to the rectangle, so x0 == x1 is one column wide. The corners must come in
// order: with x1 < x0 nothing is inside.
bool InRect(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// The smallest file version that holds what the level uses (as the source reader chooses it).
uint16_t NeededVersion(const LevelBuilder& level) {
  // A level already at the lighting version counts as using lighting even with no lights, since it
  // still has its lighting header and lightmap. Scripts count as used when there are events, texts
  // or script flags.
  return static_cast<uint16_t>(SmallestLevelVersion(
      level.version >= kLevelLightingSince || !level.lights.empty(),
      !level.events.empty() || !level.texts.empty() || level.scriptFlags != 0, !level.portals.empty()));
}

// The version a save really gets: the level's own, raised when its contents need more but never
// lowered. A level of the first version that gains one portal is written at the version portals
// need, while model.level.version itself stays as it was.
uint16_t FileVersion(const LevelBuilder& level) { return std::max(level.version, NeededVersion(level)); }

// A scratch file for the loader, removed on destruction.
struct ScratchFile {
  // Empty when the file could not be made or written in full; users must test it before loading.
  std::string path;
  // mkstemp replaces the X's in the pattern with a unique name and creates the file in one step. A
  // short write counts as failure and the partial file is removed at once, so a path that is set
  // names a complete file.
  explicit ScratchFile(const std::vector<uint8_t>& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarsk-edit-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (ok)
      path = pattern;
    else
      std::remove(pattern.c_str());
  }
  ~ScratchFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// The cell a loader refusal points at, and the entity or portal it names.
LevelProblem PlaceOfRefusal(const LevelBuilder& level, const LevelLoadError& e) {
  // The fields start at the defaults and are filled in only where the refusal gives a usable
  // place; an index outside the level's lists leaves the entity, portal or light unset instead of
  // reading past the end.
  LevelProblem p;
  // Splits a grid index into column and row, as cells are stored row by row: index kGridSize + 3
  // is cell (3, 1).
  auto cell = [&](int64_t index) {
    p.cellX = static_cast<int32_t>(index % kGridSize);
    p.cellY = static_cast<int32_t>(index / kGridSize);
  };
  switch (PlaceOf(e)) {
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
        // Portal and start cells are stored unsigned, so clamping the upper end is enough to keep
        // them on the grid.
        p.cellX = std::min<int32_t>(level.portals[static_cast<size_t>(e.index)].cellX, kGridSize - 1);
        p.cellY = std::min<int32_t>(level.portals[static_cast<size_t>(e.index)].cellY, kGridSize - 1);
      }
      break;
    case FaultPlace::kStart:
      p.cellX = std::min<int32_t>(level.startX, kGridSize - 1);
      p.cellY = std::min<int32_t>(level.startY, kGridSize - 1);
      break;
    case FaultPlace::kLight:
      if (e.index >= 0 && e.index < static_cast<int32_t>(level.lights.size())) {
        p.light = e.index;
        p.cellX = CellOfUnit(level.lights[static_cast<size_t>(e.index)].x);
        p.cellY = CellOfUnit(level.lights[static_cast<size_t>(e.index)].y);
      }
      break;
    default: break;
  }
  p.severity = ProblemSeverity::kError;
  // A cell index given by the loader is more exact than the place guessed from the record, so it
  // replaces it. A portal fault keeps the portal's own cell. This must come before the text is
  // built, because the text quotes the final cell.
  if (const int64_t at = CellOf(e); at >= 0 && at < kCellCount && PlaceOf(e) != FaultPlace::kPortal) cell(at);
  char reason[256];
  FormatLevelLoadError(e, reason, sizeof reason);
  p.text = CellText(p.cellX, p.cellY) + ": the engine refuses the level: " + reason;
  return p;
}

// Declared ahead because both FindProblems overloads call it; the definition is in the last
// unnamed namespace below.
std::vector<LevelProblem> FindProblemsIn(const EditorModel& model, const std::string& levelFolder,
                                         bool checkDestinations);

}  // namespace

// Starts again from a default level at the first file version; later features raise the version
// through FileVersion when the level is written. The history is emptied and the result marked
// saved, so an untouched new level is not dirty.
void NewLevel(EditorModel& model) {
  model.level = LevelBuilder{};
  model.level.version = kLevelFirstVersion;
  model.camera = EditCamera{};
  // The start is a cell, the camera a world position: half a cell is added to stand in the cell's
  // centre. For cell 2 with 64 units to a cell that is 2 * 64 + 32 = 160.
  model.camera.x = model.level.startX * kCellSize + kCellSize / 2;
  model.camera.y = model.level.startY * kCellSize + kCellSize / 2;
  model.camera.angle = model.level.startAngle;
  model.path.clear();
  model.hasContentFolder = DefaultContentFolder(&model.contentFolder);
  model.contentChosen = false;
  model.undo.clear();
  model.redo.clear();
  MarkSaved(model);
}

// Reads either kind of file into a local builder and touches the model only after the last check
// has passed, so a failed open leaves the current level, its path and its history as they were. A
// .dat is loaded by the engine's loader, turned into source text and read back, which lets both
// kinds share one reader.
bool OpenLevel(EditorModel& model, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  const std::string named = QuoteArgument(path);  // one line whatever the path holds
  std::error_code ignored;
  // Tested before the extension, so a folder named like a level gets a clear reason. The
  // error_code form does not throw; a missing path gives false here and is reported by the read
  // that follows.
  if (std::filesystem::is_directory(path, ignored)) return fail(named + ": is a directory");
  const std::string extension = std::filesystem::path(path).extension().string();
  std::string text;
  if (extension == ".dat") {
    auto staging = std::make_unique<LevelStaging>();
    LevelLoadError refusal;
    // A return of 0 means refused; the file's own start pose is used, so the two zeros and the
    // null-like arrival values do not describe a real arrival.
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
  // Inside the editor positions are plain world units whatever the version. LevelFileBytes shifts
  // them back when it writes such an old version, so the two shifts must stay a pair.
  if (level.version < kLevelPortalsSince) {
    for (EntityRecord& e : level.entities) {  // the reader stores version-1 positions as 16.16
      e.x >>= kVersion1PositionShift;
      e.y >>= kVersion1PositionShift;
    }
  }
  model.level = level;
  model.camera.x = level.startX * kCellSize + kCellSize / 2;
  model.camera.y = level.startY * kCellSize + kCellSize / 2;
  model.camera.angle = level.startAngle;
  model.path = path;
  // Opening a file drops a content folder chosen by hand: from here the folder follows the path
  // again. The flag is set even when the folder is "", which then means the working directory.
  model.contentFolder = ContentFolderOf(path);
  model.hasContentFolder = true;
  model.contentChosen = false;
  model.undo.clear();
  model.redo.clear();
  MarkSaved(model);
  return true;
}

// Fills the staging area straight from the builder, without passing through a file, for the source
// writer to read. Positions stay in world units here; the version 1 shift belongs to
// LevelFileBytes alone.
void StageModel(const EditorModel& model, LevelStaging& s) {
  const LevelBuilder& l = model.level;
  // Resets everything first, so blocks skipped below for an old version hold defaults and not what
  // an earlier level left.
  s = LevelStaging{};
  s.version = FileVersion(l);
  s.header.version = static_cast<uint16_t>(s.version);
  s.header.ceilingColour = l.ceilingColour;
  s.header.floorColour = l.floorColour;
  s.startX = l.startX;
  s.startY = l.startY;
  s.startAngle = l.startAngle;
  std::copy(std::begin(l.grid), std::end(l.grid), s.grid.cells);
  // The staging arrays have fixed sizes while the builder's lists can grow, so each count is cut
  // to the capacity before copying. Records past the limit are not staged.
  s.entityCount = static_cast<int32_t>(std::min<size_t>(l.entities.size(), kMaxEntities));
  std::copy_n(l.entities.begin(), s.entityCount, s.entities);
  s.portalCount = static_cast<int32_t>(std::min<size_t>(l.portals.size(), kMaxPortals));
  std::copy_n(l.portals.begin(), s.portalCount, s.portals);
  // s.version comes from FileVersion, so a level that has events, texts or script flags is not
  // skipped here merely because its own version is old.
  if (s.version >= kLevelScriptSince) {
    s.eventCount = static_cast<int32_t>(std::min<size_t>(l.events.size(), kMaxScriptEvents));
    std::copy_n(l.events.begin(), s.eventCount, s.events);
    s.textCount = static_cast<int32_t>(std::min<size_t>(l.texts.size(), kMaxTexts));
    for (int32_t i = 0; i < s.textCount; ++i)
      std::copy_n(l.texts[static_cast<size_t>(i)].begin(), kTextCapacity, s.texts[i]);
    s.scriptFlags = l.scriptFlags;
  }
  // Levels before the lighting block play with the reset lighting, whatever the builder holds.
  if (s.version >= kLevelLightingSince) {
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

// Works on a copy, as both the raised version and the shifted positions are wanted in the file and
// not in the model. The version must be set first: it decides whether positions are shifted. A
// level raised past version 1 by a portal is therefore written with unshifted positions.
std::vector<uint8_t> LevelFileBytes(const EditorModel& model) {
  LevelBuilder b = model.level;
  b.version = FileVersion(b);
  if (b.version < kLevelPortalsSince) {
    for (EntityRecord& e : b.entities) {
      // Shifts the bits as unsigned, so a position too large for the old format wraps instead of
      // being a signed overflow.
      e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) << kVersion1PositionShift);
      e.y = static_cast<int32_t>(static_cast<uint32_t>(e.y) << kVersion1PositionShift);
    }
  }
  return b.Build();
}

// Writes the level to a scratch file and loads it with the engine's own loader, so the answer is
// the one the written file would get. True when it is accepted; otherwise refusal, when given,
// holds the reason and its place.
bool CheckWithEngine(const EditorModel& model, LevelProblem* refusal) {
  ScratchFile file(LevelFileBytes(model));
  auto staging = std::make_unique<LevelStaging>();
  LevelLoadError error;
  // No scratch file means nothing could be checked. That is reported as a file that cannot be
  // opened, not as a pass.
  if (file.path.empty()) {
    error.rule = LevelRule::kCannotOpen;
  } else if (StageLevelFromExactPath(*staging, file.path.c_str(), kUseFileStartPose, 0, 0, &error) != 0) {
    return true;
  }
  if (refusal != nullptr) *refusal = PlaceOfRefusal(model.level, error);
  return false;
}

// Call this before changing the level: it stores the level as it stands, with the text of the
// command about to change it. Stamps tell levels apart without comparing them. With stamp 4 saved
// and 5 next, a checkpoint stores 4 and makes the level 5, which is dirty; undoing brings back 4,
// which is clean again.
void Checkpoint(EditorModel& model) {
  model.undo.push_back(UndoStep{model.level, model.commandText, model.stamp});
  // The undone steps led on from a level that the new edit leaves behind, so they can no longer be
  // redone.
  model.redo.clear();
  // Each checkpoint takes a fresh number. Were one reused after an undo, a different level could
  // carry the saved stamp and pass for saved.
  model.stamp = model.nextStamp++;
  model.dirty = model.stamp != model.savedStamp;
}

namespace {
// Moves the current level onto to and the last step of from into the level; the step's text goes with it.
bool StepOver(EditorModel& model, std::vector<UndoStep>& from, std::vector<UndoStep>& to, std::string* text) {
  if (from.empty()) return false;
  UndoStep step = std::move(from.back());
  from.pop_back();
  if (text != nullptr) *text = step.text;
  // The level being left keeps its own stamp, so going back and forth finds the saved level again
  // in either direction. The step's text names the same change whether it is undone or redone.
  to.push_back(UndoStep{std::move(model.level), step.text, model.stamp});
  model.level = std::move(step.level);
  model.stamp = step.stamp;
  model.dirty = model.stamp != model.savedStamp;
  return true;
}
}  // namespace

bool Undo(EditorModel& model, std::string* text) { return StepOver(model, model.undo, model.redo, text); }

bool Redo(EditorModel& model, std::string* text) { return StepOver(model, model.redo, model.undo, text); }

// Joins the steps made since the undo list had depth entries into one. With depth 3 and six
// entries, entries 4 and 5 go and entry 3 stays with the new text; it holds the level from before
// the first joined step, so one undo takes back the whole group. With no step past depth nothing
// changes.
void CollapseUndo(EditorModel& model, size_t depth, const std::string& text) {
  if (model.undo.size() <= depth) return;
  model.undo.erase(model.undo.begin() + static_cast<std::ptrdiff_t>(depth) + 1, model.undo.end());
  model.undo.back().text = text;
}

// Remembers which stamp was saved, so a later undo or redo that lands on it clears dirty by
// itself.
void MarkSaved(EditorModel& model) {
  model.savedStamp = model.stamp;
  model.dirty = false;
}

std::vector<HistoryStep> History(const EditorModel& model) {
  std::vector<HistoryStep> steps;
  for (const UndoStep& u : model.undo) steps.push_back({u.text, true});
  // The redo list keeps the next step to redo at its back, so it is read backwards to list the
  // steps in the order they were made. The second field is true for steps now in effect and false
  // for undone ones.
  for (auto r = model.redo.rbegin(); r != model.redo.rend(); ++r) steps.push_back({r->text, false});
  return steps;
}

const char* SeverityName(ProblemSeverity severity) {
  return severity == ProblemSeverity::kError ? "error" : "warning";
}

bool HasErrors(const std::vector<LevelProblem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const LevelProblem& p) { return p.severity == ProblemSeverity::kError; });
}

// Collects the cells joined to (x, y) that have the same code, the first cell included. Joined
// means sharing a side; a diagonal touch does not count. (x, y) must be on the grid, as it is used
// as an index without a check.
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
        // Marked when pushed, not when popped: a cell with several neighbours in the region would
        // otherwise be pushed and listed more than once.
        seen[static_cast<size_t>(i)] = 1;
        stack.push_back(i);
      }
    }
  }
  // The stack visits cells in an order that depends on the start; sorting gives the same grid
  // order from wherever the region was entered.
  std::sort(region.begin(), region.end());
  return region;
}

// Takes the rectangle with both corners included, cells row by row, and makes the positions of
// what stands in it relative to its top left corner. The corners must be ordered and on the grid.
// Lights are left out and hasLights is not set, so pasting such a clip leaves the lights at the
// target alone.
GridClip CopyRect(const LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  GridClip clip;
  clip.width = x1 - x0 + 1;
  clip.height = y1 - y0 + 1;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) clip.cells.push_back(level.grid[y * kGridSize + x]);
  }
  for (EntityRecord e : level.entities) {
    // The bare shift is used, not CellOfUnit: an entity outside the grid must not be clamped into
    // a rectangle that touches the edge.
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

// Sets the cells to 0 and removes the entities and portals standing there. Lights stay;
// ClearRectWithLights removes those too.
void ClearRect(LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) level.grid[y * kGridSize + x] = 0;
  }
  std::erase_if(level.entities, [&](const EntityRecord& e) {
    return InRect(e.x >> kCellShift, e.y >> kCellShift, x0, y0, x1, y1);
  });
  std::erase_if(level.portals, [&](const PortalRecord& p) { return InRect(p.cellX, p.cellY, x0, y0, x1, y1); });
}

// Replaces what stands in the target rectangle with the clip, its top left corner at (x, y), which
// must not be negative: only the right and bottom edges are cut. The work is done on a copy, so a
// refusal leaves the level unchanged.
bool PasteClip(LevelBuilder& level, const GridClip& clip, int32_t x, int32_t y, std::string* error) {
  if (clip.width == 0) {
    if (error != nullptr) *error = "nothing has been copied";
    return false;
  }
  LevelBuilder result = level;
  // Cuts the target at the grid's edge. A clip 5 cells wide placed at column kGridSize - 2 fills
  // two columns, and the rest is dropped.
  const int32_t x1 = std::min(x + clip.width - 1, kGridSize - 1);
  const int32_t y1 = std::min(y + clip.height - 1, kGridSize - 1);
  // The old entities and portals must go before the clip's are added, or the new ones would be
  // removed with them.
  std::erase_if(result.entities,
                [&](const EntityRecord& e) { return InRect(e.x >> kCellShift, e.y >> kCellShift, x, y, x1, y1); });
  std::erase_if(result.portals, [&](const PortalRecord& p) { return InRect(p.cellX, p.cellY, x, y, x1, y1); });
  // hasLights separates a clip that was taken with its lights but had none, which clears the
  // lights at the target, from one that never recorded lights.
  if (clip.hasLights) {
    std::erase_if(result.lights, [&](const LightSource& l) {
      return InRect(l.x >> kCellShift, l.y >> kCellShift, x, y, x1, y1);
    });
    for (LightSource l : clip.lights) {
      l.x += x * kCellSize;
      l.y += y * kCellSize;
      if (l.x < kWorldExtent && l.y < kWorldExtent) result.lights.push_back(l);
    }
    // Lights need the lighting version; a level already above it keeps its own.
    if (!clip.lights.empty()) result.version = std::max<uint16_t>(result.version, kLevelLightingSince);
  }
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
    if (e.x >= kWorldExtent || e.y >= kWorldExtent) continue;
    result.entities.push_back(e);
  }
  for (PortalRecord p : clip.portals) {
    // Tested before the addition is narrowed to a byte, so the stored cell is one inside the cut
    // rectangle.
    if (x + p.cellX > x1 || y + p.cellY > y1) continue;
    p.cellX = static_cast<uint8_t>(p.cellX + x);
    p.cellY = static_cast<uint8_t>(p.cellY + y);
    result.portals.push_back(p);
  }
  // Counted after the replaced records are gone, so a level at the limit still accepts a clip that
  // brings no more than it replaces.
  if (result.entities.size() > kMaxEntities || result.portals.size() > kMaxPortals ||
      result.lights.size() > static_cast<size_t>(kMaxLevelLights)) {
    if (error != nullptr) {
      *error = "the level would hold more than " + std::to_string(kMaxEntities) + " entities, " +
               std::to_string(kMaxPortals) + " portals or " + std::to_string(kMaxLevelLights) + " lights";
    }
    return false;
  }
  level = std::move(result);
  return true;
}

// Asks the engine's standing test, in a world that holds only the level's cells; entities are not
// copied in and so cannot block the camera. The range is tested first, so the engine is asked only
// about positions on the grid.
bool CameraMayStand(const LevelBuilder& level, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= kWorldExtent || y >= kWorldExtent) return false;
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

// Looks for assets under the working directory. Unlike in LevelContentFolder, folder must not be
// null.
bool DefaultContentFolder(std::string* folder) {
  std::error_code ignored;
  if (!std::filesystem::is_directory("assets", ignored)) {
    folder->clear();
    return false;
  }
  *folder = "assets";
  return true;
}

// A folder chosen by hand wins; then a saved level's folder follows from its path, and an unsaved
// one uses the default if it was found. The result is returned apart from the folder because "" is
// a real answer, the working directory, and must not be taken for having none.
bool LevelContentFolder(const EditorModel& model, std::string* folder) {
  std::string found;
  bool has = true;
  if (model.contentChosen || (model.path.empty() && model.hasContentFolder)) {
    found = model.contentFolder;
  } else if (!model.path.empty()) {
    found = ContentFolderOf(model.path);
  } else {
    has = false;
  }
  if (folder != nullptr) *folder = found;
  return has;
}

std::string LevelContentFolder(const EditorModel& model) {
  std::string folder;
  LevelContentFolder(model, &folder);
  return folder;
}

// Puts the .dat in the content folder under the source's name: assets/src/e1.toml suggests
// assets/e1.dat. A level never saved is called level.
std::string SuggestedBuildPath(const EditorModel& model) {
  std::string folder;
  LevelContentFolder(model, &folder);
  const std::string name =
      model.path.empty() ? std::string("level") : std::filesystem::path(model.path).stem().string();
  return folder.empty() ? name + ".dat" : (std::filesystem::path(folder) / (name + ".dat")).string();
}

// Bresenham's line in whole numbers, both ends included, for any direction; equal ends give one
// cell. From (0, 0) to (3, 1), err starts at 3 - 1 = 2 and the cells are (0, 0), (1, 0), (2, 1),
// (3, 1). Both ends must be on the grid, or an index would name a cell of another row.
std::vector<int32_t> LineCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::vector<int32_t> cells;
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  for (int32_t x = x0, y = y0;;) {
    cells.push_back(y * kGridSize + x);
    if (x == x1 && y == y1) break;
    // Both tests below use this one value, taken before err changes, so a single pass can step in
    // x and y together and the line moves diagonally.
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return cells;
}

namespace {
// A position within a span of cells (world units, 0 .. cells * 64 - 1) mirrored: a cell's centre stays one.
// The index of cell (x, y) of a clip width cells wide.
size_t ClipIndex(int32_t x, int32_t y, int32_t width) {
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

// The plain mirror of 0 would be the far edge, which already belongs to the next cell, so it is
// held one unit inside. In 2 cells of 64 units, 0 gives 127 rather than 128, and the centre 32
// gives 96, the centre of the other cell.
int32_t MirrorUnits(int32_t units, int32_t cells) {
  return std::min(cells * kCellSize - units, cells * kCellSize - 1);
}
}  // namespace

// Mirrors left to right first and turns afterwards; the other order would give a different clip
// for an odd number of turns. Cells, entities, lights and portals go through the same mapping, so
// each record stays on its cell.
GridClip TransformClip(const GridClip& in, int32_t quarterTurns, bool flip) {
  GridClip clip = in;
  if (flip) {
    for (int32_t y = 0; y < clip.height; ++y) {
      for (int32_t x = 0; x < clip.width; ++x) {
        // Reads from the untouched input, since mirroring a row in place would read cells already
        // overwritten.
        clip.cells[ClipIndex(x, y, clip.width)] = in.cells[ClipIndex(clip.width - 1 - x, y, clip.width)];
      }
    }
    for (EntityRecord& e : clip.entities) e.x = MirrorUnits(e.x, clip.width);
    for (LightSource& l : clip.lights) l.x = MirrorUnits(l.x, clip.width);
    for (PortalRecord& p : clip.portals) p.cellX = static_cast<uint8_t>(clip.width - 1 - p.cellX);
  }
  // The mask keeps the count to 0..3 and makes negative turns work: -1 & 3 is 3, and three turns
  // clockwise are one the other way.
  for (int32_t turn = 0; turn < (quarterTurns & 3); ++turn) {
    // A quarter turn clockwise (x right, y down): (x, y) goes to (height - 1 - y, x).
    GridClip t = clip;
    t.width = clip.height;
    t.height = clip.width;
    for (int32_t y = 0; y < clip.height; ++y) {
      for (int32_t x = 0; x < clip.width; ++x) {
        // In a clip 3 wide and 2 high, cell (2, 0) goes to (1, 2) in one 2 wide and 3 high: index
        // 2 moves to index 2 * 2 + 1 = 5. The target index must use the new width.
        t.cells[ClipIndex(clip.height - 1 - y, x, t.width)] = clip.cells[ClipIndex(x, y, clip.width)];
      }
    }
    for (EntityRecord& e : t.entities) {
      const int32_t x = e.x;
      // The same turn in world units: in a clip 2 cells high, (10, 100) becomes (128 - 100, 10) =
      // (28, 10), so cell (0, 1) becomes cell (0, 0). The old x is kept aside because it is
      // overwritten before y needs it.
      e.x = MirrorUnits(e.y, clip.height);
      e.y = x;
    }
    for (LightSource& l : t.lights) {
      const int32_t x = l.x;
      l.x = MirrorUnits(l.y, clip.height);
      l.y = x;
    }
    for (PortalRecord& p : t.portals) {
      const uint8_t x = p.cellX;
      p.cellX = static_cast<uint8_t>(clip.height - 1 - p.cellY);
      p.cellY = x;
    }
    clip = std::move(t);
  }
  return clip;
}

GridClip CopyRectWithLights(const LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  GridClip clip = CopyRect(level, x0, y0, x1, y1);
  // Set even when no light is found, so that pasting the clip also clears the lights at its
  // target.
  clip.hasLights = true;
  for (LightSource l : level.lights) {
    if (!InRect(l.x >> kCellShift, l.y >> kCellShift, x0, y0, x1, y1)) continue;
    l.x -= x0 * kCellSize;
    l.y -= y0 * kCellSize;
    clip.lights.push_back(l);
  }
  return clip;
}

void ClearRectWithLights(LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  ClearRect(level, x0, y0, x1, y1);
  std::erase_if(level.lights, [&](const LightSource& l) {
    return InRect(l.x >> kCellShift, l.y >> kCellShift, x0, y0, x1, y1);
  });
}

namespace {
std::string UnitsText(int32_t x, int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
}  // namespace

// Matches "*" for every entity, "auto" for those with behaviour 0, or a kind name. The kind is the
// one InitEntityStates works out in a scratch world, so an entity on auto is also found under the
// kind the engine gives it.
std::vector<FoundPlace> FindEntities(const LevelBuilder& level, const std::string& kind) {
  std::vector<FoundPlace> found;
  auto world = std::make_unique<World>();
  for (size_t i = 0; i < level.entities.size() && i < static_cast<size_t>(kMaxEntities); ++i) {
    world->entities.records[i] = level.entities[i];
  }
  world->entities.entityCount = static_cast<int32_t>(std::min<size_t>(level.entities.size(), kMaxEntities));
  InitEntityStates(*world);
  for (size_t i = 0; i < level.entities.size(); ++i) {
    const EntityRecord& e = level.entities[i];
    const bool fromSprite = e.behaviour == 0;
    // Entities past the engine's limit were not put into the world and have no kind; -1 keeps them
    // from matching a name, while "*" and "auto" still find them.
    const int32_t k = i < static_cast<size_t>(kMaxEntities) ? world->entityStates.kind[i] : -1;
    const bool named = kind == "*" || (kind == "auto" && fromSprite) ||
                       (k >= 0 && k < level_source::kKindCount && kind == level_source::kKindNames[k]);
    if (!named) continue;
    const int32_t cx = CellOfUnit(e.x), cy = CellOfUnit(e.y);
    found.push_back(
        FoundPlace{"entity " + std::to_string(i) + " at " + UnitsText(e.x, e.y) + " in " + CellText(cx, cy), cx,
                   cy, static_cast<int32_t>(i), -1, -1});
  }
  return found;
}

std::vector<FoundPlace> FindPortals(const LevelBuilder& level, const std::string& destination) {
  std::vector<FoundPlace> found;
  for (size_t i = 0; i < level.portals.size(); ++i) {
    const PortalRecord& p = level.portals[i];
    // One byte longer than the field and zeroed, so a name that fills the whole field still ends
    // in a zero.
    char name[kLevelFileNameBytes + 1] = {};
    std::copy_n(p.fileName, kLevelFileNameBytes, name);
    if (destination != "*" && destination != name) continue;
    const int32_t cx = std::min<int32_t>(p.cellX, kGridSize - 1), cy = std::min<int32_t>(p.cellY, kGridSize - 1);
    found.push_back(
        FoundPlace{"portal " + std::to_string(i) + " to " + QuotedWord(name) + " on " + CellText(cx, cy), cx, cy,
                   -1, static_cast<int32_t>(i), -1});
  }
  return found;
}

std::vector<FoundPlace> FindCells(const LevelBuilder& level, uint8_t code) {
  std::vector<FoundPlace> found;
  for (int32_t i = 0; i < kCellCount; ++i) {
    if (level.grid[i] != code) continue;
    const int32_t cx = i % kGridSize, cy = i / kGridSize;
    found.push_back(FoundPlace{CellText(cx, cy), cx, cy, -1, -1, -1});
  }
  return found;
}

// Without a content folder the destinations have nowhere to be looked up. One warning, placed on
// the first portal, then stands for the portals as a group instead of reporting each file as
// missing.
std::vector<LevelProblem> FindProblems(const EditorModel& model) {
  std::string folder;
  if (LevelContentFolder(model, &folder)) return FindProblems(model, folder);
  std::vector<LevelProblem> problems = FindProblemsIn(model, "", false);
  if (!model.level.portals.empty()) {
    const PortalRecord& p = model.level.portals[0];
    const int32_t x = std::min<int32_t>(p.cellX, kGridSize - 1), y = std::min<int32_t>(p.cellY, kGridSize - 1);
    problems.push_back(LevelProblem{CellText(x, y) +
                                        ": the portals cannot be checked yet: the level has no content folder "
                                        "(save it, or name one with content DIR)",
                                    x, y, -1, 0, -1, ProblemSeverity::kWarning});
  }
  return problems;
}

std::vector<LevelProblem> FindProblems(const EditorModel& model, const std::string& levelFolder) {
  return FindProblemsIn(model, levelFolder, true);
}

namespace {
// Gathers the problems in a fixed order: the engine's refusal, start and entities, portals,
// lighting, texts and sounds, then reach. The engine's refusal does not end the search, so the
// later checks clamp positions or test names themselves and do not rely on a level the loader
// accepted.
std::vector<LevelProblem> FindProblemsIn(const EditorModel& model, const std::string& levelFolder,
                                         bool checkDestinations) {
  const LevelBuilder& l = model.level;
  std::vector<LevelProblem> problems;
  LevelProblem refusal;
  if (!CheckWithEngine(model, &refusal)) problems.push_back(refusal);
  auto add = [&](int32_t x, int32_t y, const std::string& what, int32_t entity = -1, int32_t portal = -1,
                 ProblemSeverity severity = ProblemSeverity::kWarning, int32_t light = -1) {
    problems.push_back(LevelProblem{CellText(x, y) + ": " + what, x, y, entity, portal, light, severity});
  };
  constexpr ProblemSeverity kError = ProblemSeverity::kError;
  // Has no range check; callers clamp the cell or test it against the grid first.
  auto code = [&](int32_t x, int32_t y) { return l.grid[y * kGridSize + x]; };
  // The start's cell; a start outside the grid is the engine's refusal, and is looked at on the grid's edge.
  const int32_t startX = std::min<int32_t>(l.startX, kGridSize - 1);
  const int32_t startY = std::min<int32_t>(l.startY, kGridSize - 1);

  if (!IsEnterableCode(code(startX, startY))) add(startX, startY, "the start is inside a wall");
  for (size_t i = 0; i < l.entities.size(); ++i) {
    const EntityRecord& e = l.entities[i];
    int32_t x = CellOfUnit(e.x), y = CellOfUnit(e.y);
    if (!IsEnterableCode(code(x, y)))
      add(x, y, "entity " + std::to_string(i) + " is inside a wall", static_cast<int32_t>(i));
  }
  std::vector<uint8_t> hasPortal(kCellCount, 0);
  for (size_t i = 0; i < l.portals.size(); ++i) {
    const PortalRecord& p = l.portals[i];
    const int32_t x = std::min<int32_t>(p.cellX, kGridSize - 1), y = std::min<int32_t>(p.cellY, kGridSize - 1);
    // Recorded before the name is checked, so a portal with a bad destination is not also reported
    // as a portal cell without a portal.
    hasPortal[static_cast<size_t>(y) * kGridSize + static_cast<size_t>(x)] = 1;
    char name[kLevelFileNameBytes + 1] = {};
    std::copy_n(p.fileName, kLevelFileNameBytes, name);
    const std::string where = "portal " + std::to_string(i) + ": destination \"" + name + "\"";
    const std::string file =
        levelFolder.empty() ? std::string(name) : (std::filesystem::path(levelFolder) / name).string();
    if (!IsValidLevelFileName(p.fileName) || !checkDestinations) continue;  // the engine's refusal names it
    if (access(file.c_str(), R_OK) != 0) {
      add(x, y, where + " is missing (no " + file + ")", -1, static_cast<int32_t>(i), kError);
      continue;
    }
    auto staging = std::make_unique<LevelStaging>();
    LevelLoadError error;
    // Loads the destination with the portal's own arrival position and angle in place of that
    // file's start, so an arrival the loader refuses shows up here and not when the player steps
    // in.
    if (StageLevelFromExactPath(*staging, file.c_str(), p.destX, p.destY, p.destAngle, &error) == 0) {
      char reason[256];
      add(x, y, where + " refuses the arrival: " + FormatLevelLoadError(error, reason, sizeof reason), -1,
          static_cast<int32_t>(i), kError);
    }
  }
  for (int32_t y = 0; y < kGridSize; ++y) {
    for (int32_t x = 0; x < kGridSize; ++x) {
      if (code(x, y) == kCellPortal &&
          hasPortal[static_cast<size_t>(y) * kGridSize + static_cast<size_t>(x)] == 0) {
        add(x, y, "a portal cell without a portal");
      }
    }
  }

  // Lighting and the cutscene.
  LevelGrid grid;
  std::copy(std::begin(l.grid), std::end(l.grid), grid.cells);
  for (size_t i = 0; i < l.lights.size(); ++i) {
    const int32_t x = CellOfUnit(l.lights[i].x), y = CellOfUnit(l.lights[i].y);
    if (!IsLightPassable(grid, x, y))
      add(x, y, "light " + std::to_string(i) + " is inside a wall, outside the open grid", -1, -1,
          ProblemSeverity::kWarning, static_cast<int32_t>(i));
  }
  // Uses the version the file would get, so lights added to an older level already make it count
  // as lit.
  if (FileVersion(l) >= kLevelLightingSince && l.lighting.mode != kLightingOff &&
      std::all_of(l.lightmap.begin(), l.lightmap.end(), [](uint32_t c) { return c == kDefaultLightmapColour; })) {
    add(startX, startY, "the lightmap is left at the default colour in a lit level");
  }
  for (size_t i = 0; i < l.texts.size(); ++i) {
    for (char c : l.texts[i]) {
      if (c == '\0') break;
      if (ShowsFallbackGlyph(static_cast<uint8_t>(c))) {
        add(startX, startY, "text " + std::to_string(i) + " has characters the game's font draws as '?'");
        // One warning is enough for a text, however many such characters it has.
        break;
      }
    }
  }
  for (size_t i = 0; i < l.events.size(); ++i) {
    const ScriptEvent& e = l.events[i];
    // paramA is an index into the texts, except for the stop value, which names no sound. The
    // range test has to come before the text is read.
    if (e.opcode != kOpSoundCue || e.paramA == kSoundCueStop || e.paramA >= l.texts.size()) continue;
    char name[kLevelTextBytes + 1] = {};
    std::copy_n(l.texts[e.paramA].begin(), kLevelTextBytes, name);
    if (!IsValidSoundFileName(name)) continue;  // the engine's refusal names it
    const std::string file =
        (std::filesystem::path(levelFolder.empty() ? "." : levelFolder) / "sounds" / name).string();
    if (access(file.c_str(), R_OK) != 0) {
      add(startX, startY,
          "event " + std::to_string(i) + ": the sound \"" + name + "\" is missing (no " + file + ")");
    }
  }

  // Reachability: flood from the start over walkable cells; portal cells are reached but lead elsewhere.
  std::vector<uint8_t> reached(kCellCount, 0);
  std::vector<int32_t> stack;
  const int32_t start = startY * kGridSize + startX;
  // The start is marked whatever its cell holds, so a start inside a wall still floods out to its
  // open neighbours.
  reached[static_cast<size_t>(start)] = 1;
  stack.push_back(start);
  while (!stack.empty()) {
    int32_t c = stack.back();
    stack.pop_back();
    const int32_t cx = c % kGridSize, cy = c / kGridSize;
    // A portal cell ends the flood, so a corridor that can be entered only across one counts as
    // out of reach. The start is excepted: a player who begins on a portal cell can still walk off
    // it.
    if (code(cx, cy) == kCellPortal && c != start) continue;
    const int32_t next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= kGridSize || n[1] < 0 || n[1] >= kGridSize) continue;
      const int32_t i = n[1] * kGridSize + n[0];
      const uint8_t k = code(n[0], n[1]);
      // Walkable leaves out portal cells; the second test lets them be marked as reached, and the
      // check above then stops the flood there.
      if (reached[static_cast<size_t>(i)] == 0 && (Walkable(k) || IsEnterableCode(k))) {
        reached[static_cast<size_t>(i)] = 1;
        stack.push_back(i);
      }
    }
  }
  // Each part out of reach once, at its first cell in grid order.
  std::vector<uint8_t> counted(kCellCount, 0);
  for (int32_t i = 0; i < kCellCount; ++i) {
    if (reached[static_cast<size_t>(i)] != 0 || counted[static_cast<size_t>(i)] != 0) continue;
    // Walls and portal cells do not begin a part, so a portal cell out of reach is not reported by
    // itself.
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
        // Fills one unreached part and counts its cells. A closed room of 3 by 2 cells gives a
        // single warning, "6 cells the start cannot reach", because counted keeps the outer loop
        // from starting again at its other five cells.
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
}  // namespace

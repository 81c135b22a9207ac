// The level editor's model: one level as the level source reader and writer hold it (LevelBuilder), the
// editor's camera, snapshots for undo and redo, a grid clipboard, and the checks a designer sees as the
// problems list. Nothing here draws or opens a window; the commands (edit_commands.h) are the only writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/level_writer.h"

struct LevelStaging;

// Where the live view looks from, in world units and 1/512 turns.
struct EditCamera {
  int32_t x = 160;
  int32_t y = 160;
  int32_t angle = 0;
};

// A grid rectangle with what stands in it. Entity positions and portal cells are relative to the rectangle's
// top-left cell, so a paste elsewhere (also in another level) moves them along.
struct GridClip {
  int32_t width = 0;  // 0: empty
  int32_t height = 0;
  std::vector<uint8_t> cells;  // row-major, width * height
  std::vector<EntityRecord> entities;
  std::vector<PortalRecord> portals;
  bool hasLights = false;  // the clip carries the lights standing in it (a prefab, a rotated selection)
  std::vector<LightSource> lights;
};

// One step of the undo history: the level before (on the undo list) or after (on the redo list) an edit, and
// the command line that made the edit. stamp names the level state, so the model knows the saved one again.
struct UndoStep {
  LevelBuilder level;
  std::string text;  // "rect 10 10 18 18 0"
  uint64_t stamp = 0;
};

struct EditorModel {
  LevelBuilder level;  // entity positions in whole world units, also while the level is a version-1 level
  EditCamera camera;
  std::string path;            // the file opened or saved last; empty for a level never saved
  bool dirty = false;          // the level differs from the one last opened, saved or made new
  std::vector<UndoStep> undo;  // the level before each edit, oldest first
  std::vector<UndoStep> redo;  // the level after each edit taken back, the next to redo last
  GridClip clip;               // kept across new and open, so a rectangle can go from one level to another
  // Where the level's textures, sprites, sounds and portal destinations are found (LevelContentFolder): the
  // folder named by `content DIR`, else the folder of the level's file, else the working folder's assets/
  // when it has one.
  std::string contentFolder;      // "" with hasContentFolder: the working folder
  bool hasContentFolder = false;  // contentFolder holds a folder
  bool contentChosen = false;     // contentFolder was named by `content DIR`: it holds over the file's folder
  std::string commandText;        // the command line now running: the text of the undo step it records
  uint64_t stamp = 0;             // the current level state; a new one at every edit
  uint64_t savedStamp = 0;        // the state last opened, saved or made new
  uint64_t nextStamp = 1;
  std::string autosavePath;  // this session's autosave file, once one was written or recovered
};

// How bad a problem is: an error is a refusal of the engine's own rules (the level, or a portal's destination
// level, would not load); a warning is a designer's hint (it loads, but will not play as meant).
enum class ProblemSeverity { kError, kWarning };

// A problem of the level and where it is: a cell always, and the entity, portal or light when it is about one.
struct LevelProblem {
  std::string text;  // "cell (X, Y): ..." as `problems` prints it after the severity
  int32_t cellX = 0;
  int32_t cellY = 0;
  int32_t entity = -1;
  int32_t portal = -1;
  int32_t light = -1;
  ProblemSeverity severity = ProblemSeverity::kWarning;
};

// "error" or "warning".
const char* SeverityName(ProblemSeverity severity);

// ---- The level as a whole ----

// An empty level: a wall ring, the start in cell (2, 2) facing +x, the camera there; undo history cleared.
void NewLevel(EditorModel& model);
// Reads a level source (.toml) or a level file (.dat, through the engine's loader and the source writer, so
// both come in as the same model). On failure the model is unchanged and error says why.
bool OpenLevel(EditorModel& model, const std::string& path, std::string* error);
// The level as source text: what `save` writes and `tarsk-level build` reads back.
std::string LevelSourceText(const EditorModel& model);
// The level file bytes: the level's version, or the smallest later one that holds what the level uses.
std::vector<uint8_t> LevelFileBytes(const EditorModel& model);
// The level as the loader stages it (without its checks): for the source writer and the preview request.
void StageModel(const EditorModel& model, LevelStaging& staging);
// The engine's loader over the level's bytes: true when it takes them, else the first refusal with its place.
bool CheckWithEngine(const EditorModel& model, LevelProblem* refusal);

// ---- Undo ----

// Records the level before an edit: pushes it to undo with model.commandText, clears redo, marks the model
// dirty.
void Checkpoint(EditorModel& model);
// Take back the last edit / do again the last one taken back; *text gets the step's command line. The model
// is dirty unless the level is back at the state last opened, saved or made new. False when there is nothing.
bool Undo(EditorModel& model, std::string* text = nullptr);
bool Redo(EditorModel& model, std::string* text = nullptr);
// Makes the undo steps recorded above depth one step with the given text (a paint stroke, a moved
// rectangle): undo then goes back to the level before them at once.
void CollapseUndo(EditorModel& model, size_t depth, const std::string& text);
// Marks the current level as the saved one (after a save, new or open): not dirty.
void MarkSaved(EditorModel& model);

// One line of the history: done steps oldest first, then the steps taken back, the next one to redo first.
struct HistoryStep {
  std::string text;
  bool done = true;  // false: taken back, a redo does it again
};
std::vector<HistoryStep> History(const EditorModel& model);

// ---- Grid edits (bounds are the caller's: every cell 0..31, every code 0..15) ----

// The cells of a 4-connected region of the same code as (x, y), row-major order.
std::vector<int32_t> FillRegion(const LevelBuilder& level, int32_t x, int32_t y);
// Copies the inclusive rectangle with the entities standing in it and the portals on it.
GridClip CopyRect(const LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Clears the rectangle to code 0 and removes what stands in it (cut = copy, then this).
void ClearRect(LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Pastes clip with its top-left cell at (x, y): cells outside the grid are dropped, and so are entities and
// portals that would leave it; what stood in the covered rectangle is replaced. False (and nothing changed)
// when the level cannot hold the result (32 entities, 16 portals).
bool PasteClip(LevelBuilder& level, const GridClip& clip, int32_t x, int32_t y, std::string* error);

// Line, outline and transforms. The cells of the line from (x0, y0) to (x1, y1), both ends included, in
// order: each step moves one cell along the longer axis (Bresenham's line).
std::vector<int32_t> LineCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The clip turned by quarterTurns quarter turns clockwise (0..3), mirrored left to right first when flip:
// cells, entity and light positions within it and portal cells move along; a portal's arrival stays.
GridClip TransformClip(const GridClip& clip, int32_t quarterTurns, bool flip);
// CopyRect with the lights standing in the rectangle too (hasLights set).
GridClip CopyRectWithLights(const LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// ClearRect, also removing the lights standing in the rectangle.
void ClearRectWithLights(LevelBuilder& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// ---- Search ----

// One place a search found: its cell, and the entity, portal or light index when it is one.
struct FoundPlace {
  std::string text;  // "entity 3 at (500, 980) in cell (7, 15)"
  int32_t cellX = 0;
  int32_t cellY = 0;
  int32_t entity = -1;
  int32_t portal = -1;
  int32_t light = -1;
};
// Entities of a kind ("enemy", "health", ..., or "auto" for those that take it from the sprite).
std::vector<FoundPlace> FindEntities(const LevelBuilder& level, const std::string& kind);
// Portals to a destination file name (exactly, or every portal for "*").
std::vector<FoundPlace> FindPortals(const LevelBuilder& level, const std::string& destination);
// Cells holding code, row-major order.
std::vector<FoundPlace> FindCells(const LevelBuilder& level, uint8_t code);

// ---- Checks ----

// True when the player could stand at (x, y): the game's own collision rule.
bool CameraMayStand(const LevelBuilder& level, int32_t x, int32_t y);
// The engine's refusal (if any), then the designer checks: an entity or the start inside a wall, a portal
// whose destination is missing or refused, a portal cell without a portal, parts of the level the start
// cannot reach. levelFolder is where portal destinations are looked for ("" = the working folder).
std::vector<LevelProblem> FindProblems(const EditorModel& model, const std::string& levelFolder);
// The same in the model's content folder; without one, a warning that portals cannot be checked yet takes the
// place of the portal destination checks.
std::vector<LevelProblem> FindProblems(const EditorModel& model);
// True when a problem is an error.
bool HasErrors(const std::vector<LevelProblem>& problems);
// The folder portal destinations of the level at path live in: the level's own folder, or for a source in a
// folder named "src" the folder above it (assets/src/map.toml builds assets/map.dat).
std::string ContentFolderOf(const std::string& levelPath);
// The content folder a level never saved starts with: "assets" when the working folder has one; false when
// there is none (the designer picks one).
bool DefaultContentFolder(std::string* folder);
// The content folder of the model: the chosen one, the file's (ContentFolderOf), or the one a level never saved
// started with; "" for the working folder. False when it has none yet.
bool LevelContentFolder(const EditorModel& model, std::string* folder);
std::string LevelContentFolder(const EditorModel& model);  // "" also when it has none
// Where `build` puts the level file when none is named: the content folder the game reads levels from, with
// the level's name (assets/src/map.toml builds assets/map.dat; a level never saved, CONTENT/level.dat).
std::string SuggestedBuildPath(const EditorModel& model);

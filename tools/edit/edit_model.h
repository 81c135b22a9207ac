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
};

struct EditorModel {
  LevelBuilder level;  // entity positions in whole world units, also while the level is a version-1 level
  EditCamera camera;
  std::string path;  // the file opened or saved last; empty for a level never saved
  bool dirty = false;
  std::vector<LevelBuilder> undo;  // the level before each edit, oldest first
  std::vector<LevelBuilder> redo;
  GridClip clip;  // kept across new and open, so a rectangle can go from one level to another
};

// A problem of the level and where it is: a cell always, and the entity or portal when it is about one.
struct LevelProblem {
  std::string text;  // "cell (X, Y): ..." as `problems` prints it
  int32_t cellX = 0;
  int32_t cellY = 0;
  int32_t entity = -1;
  int32_t portal = -1;
};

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

// Records the level before an edit: pushes it to undo, clears redo, marks the model dirty.
void Checkpoint(EditorModel& model);
bool Undo(EditorModel& model);  // false when there is nothing to undo
bool Redo(EditorModel& model);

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

// ---- Checks ----

// True when the player could stand at (x, y): the game's own collision rule.
bool CameraMayStand(const LevelBuilder& level, int32_t x, int32_t y);
// The engine's refusal (if any), then the designer checks: an entity or the start inside a wall, a portal
// whose destination is missing or refused, a portal cell without a portal, parts of the level the start
// cannot reach. levelFolder is where portal destinations are looked for ("" = the working folder).
std::vector<LevelProblem> FindProblems(const EditorModel& model, const std::string& levelFolder);
// The folder portal destinations of the level at path live in: the level's own folder, or for a source in a
// folder named "src" the folder above it (assets/src/map.toml builds assets/map.dat).
std::string ContentFolderOf(const std::string& levelPath);

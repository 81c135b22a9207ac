// Level files ("TKLN", versions 1 to 5): path resolution and the loader that stages and checks a whole file
// before anything is installed (loading into play is LoadLevel, game/level_load.h). A refused file leaves the
// engine untouched; the reason can be had through an optional out-parameter (for tools).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cutscene/cutscene.h"
#include "cutscene/script_rules.h"
#include "light/lighting.h"
#include "world/content_names.h"
#include "world/level_fault.h"
#include "world/level_format.h"
#include "world/level_rules.h"
#include "world/world.h"

constexpr int32_t kUseFileStartPose = -1;  // startX value that asks for the file's own start pose
inline constexpr const char* kLevelFileDefaultPath = "assets\\map.dat";

// The 38-byte header, decoded from its little-endian bytes. Fields a version does not have are kept as read.
struct LevelFileHeader {
  uint8_t magic[4] = {};
  uint16_t version = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t startX = 0;
  uint16_t startY = 0;
  uint16_t startAngle = 0;
  uint16_t entityCount = 0;
  uint32_t ceilingColour = 0;  // top byte ignored
  uint32_t floorColour = 0;
  uint16_t portalCount = 0;  // versions 2..5
  uint16_t eventCount = 0;   // versions 4..5
  uint16_t textCount = 0;
  uint16_t scriptFlags = 0;
  uint16_t lightCount = 0;  // version 5
  uint16_t reserved = 0;
};

// Working storage of the loader, apart from every live table. Overwritten by each load; after a successful
// load it still describes the file installed (tools read the version and counts from it).
struct LevelStaging {
  uint8_t headerBytes[kLevelHeaderBytes] = {};
  LevelFileHeader header;
  // The counts in effect for the file's version (a count the version lacks is 0).
  int32_t version = 0;
  int32_t entityCount = 0;
  int32_t portalCount = 0;
  int32_t eventCount = 0;
  int32_t textCount = 0;
  uint32_t scriptFlags = 0;
  int32_t lightCount = 0;
  LevelGrid grid;
  EntityRecord entities[kMaxEntities] = {};
  PortalRecord portals[kMaxPortals] = {};
  ScriptEvent events[kMaxScriptEvents] = {};
  char texts[kMaxTexts][kTextCapacity] = {};
  LightingHeader lightingHeader;
  LightSource lights[kMaxLevelLights] = {};
  uint32_t lightmap[kCellCount] = {};
  // The start pose used (a cell; for the editor preview a position in world units) and the path opened.
  int32_t startX = 0;
  int32_t startY = 0;
  int32_t startAngle = 0;
  int32_t startFromCaller = 0;  // 1 when the loader's caller gave the start pose, 0 for the file's own
  char path[kPathCapacity] = {};
};

// ---- The rules of a staged level ----

// Which parts of a staged level are checked beyond its grid, entities, lighting and lightmap, which every
// staged level carries. A level file brings all of them; the editor's preview request brings none (its camera
// is a position in world units and is the request's own check).
struct StagedLevelRules {
  bool script = true;     // events and texts (ValidateScript)
  bool portals = true;    // portal records, and a record for every code-10 cell
  bool startCell = true;  // startX, startY, startAngle: an enterable cell and an angle
};
inline constexpr StagedLevelRules kLevelFileRules{};
inline constexpr StagedLevelRules kPreviewRequestRules{false, false, false};

// The level rules over a staged level, in the loader's order: lighting header and lights, lightmap colours,
// script, grid codes, entities (positions already in world units), portals, code-10 cells, start pose. Uses the
// staged counts (entityCount, lightCount, ...) and reads nothing else. Returns 1 when every rule holds, else 0
// with the first broken rule in fault when one is given.
int32_t CheckStagedLevel(const LevelStaging& staging, const StagedLevelRules& rules,
                         LevelLoadError* fault = nullptr);

// Why a load was refused is FormatLevelLoadError's (world/level_rules.h).

// ---- Paths and names ----

// The path a level load opens: the default for a null or empty path; otherwise the path itself when it
// starts with a drive letter ("X:"), '\' or '/', or "assets" (any case) and '\' or '/'; otherwise "assets\"
// plus the path. Returns 1 and writes out (NUL-ended) when the result has at most 258 characters; returns 0
// with out empty when it is longer. Reads at most 259 characters of path.
int32_t ResolveLevelPath(const char* path, char (&out)[kPathCapacity]);

// ---- Staging ----

// Reads and checks the level file at path (resolved by ResolveLevelPath; null or empty means
// "assets\map.dat") into staging, installing nothing. startX = -1 uses the file's start pose; any other value
// makes (startX, startY, startAngle) the start pose, which must be enterable. Returns 1 when every rule holds
// (staging then holds the level, its start pose and path), 0 when refused; the reason goes to error when one
// is given. Only staging is written.
int32_t StageLevel(LevelStaging& staging, const char* path, int32_t startX, int32_t startY, int32_t startAngle,
                   LevelLoadError* error = nullptr);

// StageLevel of a path opened as given, without the "assets\" prefix (tools). The path must have at most 258
// characters; it becomes the staged path.
int32_t StageLevelFromExactPath(LevelStaging& staging, const char* path, int32_t startX, int32_t startY,
                                int32_t startAngle, LevelLoadError* error = nullptr);

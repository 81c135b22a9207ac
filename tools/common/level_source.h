// The readable level source (TOML, see docs/level-format.md): reading it into a level file, and writing a
// level file back as source. Reading names the source line of every fault it finds, and of every rule the
// engine's loader refuses in the built file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/level_file.h"
#include "tools/common/level_writer.h"

// Where in the source each part of a level was written, for messages about the built file.
struct SourceLines {
  int header = 0;  // the top of the file
  int start = 0;
  int grid = 0;  // the first grid row
  int lightmapGrid = 0;
  int lighting = 0;
  int cutscene = 0;
  int script = 0;  // the first line of the script text
  std::vector<int> entities, portals, events, texts, lights;
};

struct SourceResult {
  bool ok = false;
  std::string
      error;  // "LINE: message", "LINE:COLUMN: message" for TOML syntax, or "message" for the file as a whole
  std::vector<std::string> warnings;  // "LINE: message": what builds but will not look as meant
};

// Reads source text into a level writer: the smallest version that holds what the source uses unless the
// source names one. Faults of the source itself are reported with their line.
SourceResult ReadLevelSource(const std::string& text, LevelBuilder& level, SourceLines& lines);

// The source line a refused load points at, or 0 when the fault is the file's as a whole.
int LineOfLoadError(const LevelLoadError& error, const SourceLines& lines);

// Writes a staged level file (as the loader staged it) as source text; reading that text back builds the
// same bytes for every file this tool builds.
std::string WriteLevelSource(const LevelStaging& staging);

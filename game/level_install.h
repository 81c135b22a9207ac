// The one level install. Every source — a level file, the built-in level, a restart of either, and the editor
// preview — fills a LevelStaging record and hands it to CommitLevel (loading a source is game/level_load.h); where
// the sources must differ, the difference is an InstallVariant, named here once.
#pragma once

#include "game/level_file.h"

struct GameState;

// What a level install does differently by source. Every other step is the same for all sources.
struct InstallVariant {
  // The start cell counts as already triggered, so a level that starts on a portal does not fire it at once.
  // The built-in level has no portals and starts with no cell remembered (-1).
  bool startCellTriggered;
  // A level that loads clears "Cannot load destination level"; the built-in level, installed when a load has
  // just failed, leaves the line standing.
  bool clearLoadError;
  // The staged start pose is an exact position in world units (the editor preview's camera), not a cell on
  // whose centre the player is put. CurrentLevel then records the cell the position lies in.
  bool startInWorldUnits;
  // The entity states are derived afresh from the entity table. The editor preview leaves them untouched:
  // nothing of its frame depends on them.
  bool deriveEntityStates;
  // The shell is asked for the autosave of the level's start. The editor preview is no play to save.
  bool autosave;
};

inline constexpr InstallVariant kInstallFromFile{true, true, false, true, true};
inline constexpr InstallVariant kInstallBuiltIn{false, false, false, true, true};
// The editor preview: no portal is ever walked into and no load-error line is drawn, so neither is touched.
inline constexpr InstallVariant kInstallFromPreview{false, false, true, false, false};

// Installs a staged level, in this fixed order: the cutscene ended (the camera handed to the player), the
// script and its autostart request, grid, entity and portal tables and their counts, colours, the portal
// trigger, the player's pose (by variant), CurrentLevel (path and start pose), movement remainders, the load-error
// line (by variant), lighting, the entity states (by variant). The player's stats and weapon and the
// transition state (but loadErrorTimer) stay. The cutscene's end asks for a sound stop in game.requests, and
// then (by variant) the autosave.
void CommitLevel(GameState& game, const LevelStaging& staging, const InstallVariant& variant);

// Fills staging with the built-in level: its grid, no entities, portals, script or lights, the default
// colours and lightmap, the start pose (kBuiltInStartCellX, kBuiltInStartCellY, kBuiltInStartAngle) and an empty
// path.
void StageBuiltInLevel(LevelStaging& staging);

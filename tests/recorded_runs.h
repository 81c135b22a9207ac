// The recorded whole-game runs under tests/sim: each scenario's name, the level files it plays on, the ticks
// whose frames are kept, and the game's command line. tests/test_sim_guard.cpp replays them against their
// recordings; tests/test_save_continuation.cpp saves and loads along them.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "tools/common/level_writer.h"

namespace recorded {

// a.dat: a portal cell at (3, 2), straight ahead of the start, fading to b.dat at (7, 3) facing +y.
// b.dat has its own colours and walls ahead of the arrival.
inline bool WritePortalLevels() {
  LevelBuilder a;
  a.Cell(3, 2) = kCellPortal;
  a.AddPortal(3, 2, "b.dat", 7, 3, 128, 1);
  LevelBuilder b;
  b.startX = 5;
  b.startY = 5;
  b.ceilingColour = 0x203048;
  b.floorColour = 0x402818;
  for (int x = 4; x <= 10; ++x) b.Cell(x, 8) = 2;
  b.Cell(7, 8) = 7;
  b.Cell(5, 6) = 4;
  b.Cell(9, 6) = 4;
  return a.WriteTo("assets/a.dat") && b.WriteTo("assets/b.dat");
}

// a.dat: a portal cell at (4, 2), straight ahead of the start, whose destination file does not exist.
inline bool WriteMissingDestinationLevel() {
  LevelBuilder a;
  a.Cell(4, 2) = kCellPortal;
  a.AddPortal(4, 2, "missing.dat", 7, 3, 128, 0);
  return a.WriteTo("assets/a.dat");
}

struct Scenario {
  const char* name;       // tests/sim/NAME.sim, NAME.state.json, NAME.TICK.png
  bool (*writeLevels)();  // writes the level files under assets/, or nullptr for the built-in level
  std::vector<uint64_t> frameTicks;
  const char* gameArgs;  // the game's own command line
};

// Names the scenario in test failures instead of its bytes.
inline void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

inline const Scenario kScenarios[] = {
    // Facing the wall up close; sliding along it at a slant; pushed into the corner.
    {"walls", nullptr, {72, 138, 234}, ""},
    // The door just opened with the green message; from inside the doorway (use does nothing there);
    // closed behind the player with the yellow message.
    {"door", nullptr, {303, 408, 420}, ""},
    // Fading out (9/16 dark), full black at the load, fading in on b.dat (8/16), playing in b.dat.
    {"portal_fade", WritePortalLevels, {19, 26, 34, 60}, "a.dat"},
    // The portal prompt; the failed load's line over the unchanged level.
    {"missing_destination", WriteMissingDestinationLevel, {20, 21}, "a.dat"},
    // The pause panel; the panel after weapons off and the information HUD on; play after resuming.
    // The run ends with item 5: the dump shows the pass that quit and running = 0.
    {"pause_menu", nullptr, {31, 36, 50}, ""},
    // Paused with the door open and the shotgun; the fresh start after item 4.
    {"restart", nullptr, {326, 347}, ""},
};

}  // namespace recorded

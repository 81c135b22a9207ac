// The game options and the two game-mode presets.
#pragma once

#include <cstdint>

#include "world/world.h"

struct GameOptions {
  int32_t paused = 0;
  int32_t weaponsEnabled = 1;
  int32_t showWeapons = 1;  // always written with the value of weaponsEnabled
  int32_t crosshairShown = 1;
  int32_t debugHud = 0;
  uint8_t minimapShown = 1;
};

// The game-mode presets: weaponsEnabled, showWeapons, crosshairShown and the player's currentWeapon (-1 with
// weapons off, 1 = pistol with weapons on). The project file, the command line and the pause menu use them.
inline void ApplyWeaponsOffPreset(GameOptions& options, PlayerState& player) {
  options.weaponsEnabled = 0;
  options.showWeapons = 0;
  options.crosshairShown = 0;
  player.currentWeapon = -1;
}

inline void ApplyWeaponsOnPreset(GameOptions& options, PlayerState& player) {
  options.weaponsEnabled = 1;
  options.showWeapons = 1;
  options.crosshairShown = 1;
  player.currentWeapon = 1;
}

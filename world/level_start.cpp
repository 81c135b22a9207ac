// Level start and restart.
#include "world/level_start.h"

#include "app/engine.h"
#include "world/level_file.h"

// Loads a level file or builds the built-in level, then sets up entity states from the world that
// results; a restart also puts the player, timers, pause and transition back to their starting
// values.
void StartFirstLevel(Engine& engine) {
  const char* path = engine.levelPathArgument[0] != '\0' ? engine.levelPathArgument : kLevelFileDefaultPath;
  if (LoadLevel(engine, path, -1, -1, 0) == 0) BuildBuiltInLevel(engine);
  InitEntityStates(engine.world);
}

int32_t RestartLevel(Engine& engine) {
  World& world = engine.world;
  CurrentLevel& level = world.currentLevel;
  // An empty path means there is no file to reload, so the built-in level is built again.
  if (level.path[0] != '\0') {
    // The loader may read the path while it replaces CurrentLevel, so it gets a copy.
    char path[kPathCapacity];
    for (int32_t i = 0; i < kPathCapacity; ++i) path[i] = level.path[i];
    path[kPathCapacity - 1] = '\0';
    // A failed load returns before any of the resets below, so health, score and the transition
    // are not reset here.
    if (LoadLevel(engine, path, level.startCellX, level.startCellY, level.startAngle) == 0) return 0;
  } else {
    BuildBuiltInLevel(engine);
  }
  InitEntityStates(world);
  ResetMovementRemainders(engine.movement);

  PlayerState& p = world.player;
  p.health = 100;
  p.ammo = 50;
  p.score = 0;
  p.keys = 0;
  p.dead = 0;
  engine.options.paused = 0;
  engine.message.ticksLeft = 0;
  p.fireCooldown = 0;
  p.muzzleFlashTimer = 0;
  p.hurtFlashTimer = 0;

  // Drops a transition still in progress, so it cannot carry on into the restarted level.
  engine.transition = TransitionState{};

  engine.options.frozenThisTick = 1;
  engine.clock.clockResetRequested = 1;
  return 1;
}

// The level install shared by every source, and the built-in level as a staged level.
#include "game/level_install.h"

#include "game/cutscene_handoff.h"
#include "game/game_state.h"

// Moves a staged level into the live game state, and stages the one level that needs no file.
// CommitLevel reports no failure and overwrites as it goes, so callers finish their checks first.
// StageBuiltInLevel only fills the record; nothing is live until that record is committed.
void CommitLevel(GameState& game, const LevelStaging& s, const InstallVariant& variant) {
  // Must come before the pose is written: ending a cutscene can hand the camera's pose to the
  // player, which would replace the level's start.
  EndCutscene(game);

  ScriptData& script = game.script;
  // Entries past the new count keep the previous level's data, so readers must stop at eventCount.
  for (int32_t i = 0; i < s.eventCount; ++i) script.events[i] = s.events[i];
  for (int32_t i = 0; i < s.textCount; ++i) {
    for (int32_t b = 0; b < kTextCapacity; ++b) script.texts[i][b] = s.texts[i][b];
  }
  script.eventCount = s.eventCount;
  script.textCount = s.textCount;
  script.scriptFlags = s.scriptFlags;
  game.cutscene.startRequested = static_cast<int32_t>(s.scriptFlags & 1u);

  World& world = game.world;
  world.grid = s.grid;
  for (int32_t i = 0; i < s.entityCount; ++i) world.entities.records[i] = s.entities[i];
  for (int32_t i = 0; i < s.portalCount; ++i) world.portals.records[i] = s.portals[i];
  world.entities.entityCount = s.entityCount;
  world.portals.portalCount = s.portalCount;

  world.ceilingColour = s.header.ceilingColour & 0xFFFFFFu;
  world.floorColour = s.header.floorColour & 0xFFFFFFu;

  // Row-major cell index: start cell (3, 2) gives 2 * kGridSize + 3. It needs cell coordinates, so
  // no variant may combine startCellTriggered with startInWorldUnits.
  game.portalTrigger.lastTriggerCell = variant.startCellTriggered ? s.startY * kGridSize + s.startX : -1;

  CurrentLevel& level = world.currentLevel;
  if (variant.startInWorldUnits) {
    world.player.x = s.startX;
    world.player.y = s.startY;
    level.startCellX = s.startX >> kCellShift;
    level.startCellY = s.startY >> kCellShift;
  } else {
    world.player.x = s.startX * kCellSize + kCellSize / 2;
    world.player.y = s.startY * kCellSize + kCellSize / 2;
    level.startCellX = s.startX;
    level.startCellY = s.startY;
  }
  world.player.angle = s.startAngle;
  level.startAngle = s.startAngle;
  // RestartLevel reads this path: an empty one makes it rebuild the built-in level.
  for (int32_t i = 0; i < kPathCapacity; ++i) level.path[i] = s.path[i];

  ResetMovementRemainders(game.movement);
  if (variant.clearLoadError) game.transition.loadErrorTimer = 0;
  InstallLighting(game.lighting, s.lightingHeader, s.lights, s.lightCount, s.lightmap);
  if (variant.deriveEntityStates) InitEntityStates(world);
  if (variant.autosave) PushEffect(game.requests, EffectKind::kAutosave);
}

void StageBuiltInLevel(LevelStaging& s) {
  s = LevelStaging{};
  BuildBuiltInGrid(s.grid);
  s.header.ceilingColour = kDefaultCeilingColour;
  s.header.floorColour = kDefaultFloorColour;
  for (uint32_t& colour : s.lightmap) colour = kDefaultLightmapColour;
  s.startX = kBuiltInStartCellX;
  s.startY = kBuiltInStartCellY;
  s.startAngle = kBuiltInStartAngle;
}

// The busy lit scene: a hall of pillars under 13 lights, a grate in its far wall and a room beyond it.
#include "tools/common/busy_scene.h"

#include "light/lighting.h"
#include "world/world.h"

namespace {

void SetCellCode(LevelGrid& grid, int32_t x, int32_t y, uint8_t code) { grid.cells[y * kGridSize + x] = code; }

void BuildGrid(LevelGrid& grid) {
  for (uint8_t& cell : grid.cells) cell = 0;
  for (int32_t i = 0; i < kGridSize; ++i) {
    SetCellCode(grid, i, 0, 1);
    SetCellCode(grid, i, 31, 1);
    SetCellCode(grid, 0, i, 1);
    SetCellCode(grid, 31, i, 1);
  }
  // The hall, x 1..8 and y 11..21, walled on its long sides.
  for (int32_t x = 0; x <= 14; ++x) {
    SetCellCode(grid, x, 10, 2);
    SetCellCode(grid, x, 22, 2);
  }
  // Its far wall at x = 9 with a grate, an open door and a closed door.
  for (int32_t y = 10; y <= 22; ++y) SetCellCode(grid, 9, y, 3);
  for (int32_t y = 15; y <= 17; ++y) SetCellCode(grid, 9, y, kCellSeeThrough);
  SetCellCode(grid, 9, 12, kCellOpenDoor);
  SetCellCode(grid, 9, 20, kCellClosedDoor);
  // The room beyond: a portal in its back wall and a pillar.
  for (int32_t y = 10; y <= 22; ++y) SetCellCode(grid, 14, y, 4);
  SetCellCode(grid, 14, 16, kCellPortal);
  SetCellCode(grid, 12, 13, 7);
  // Pillars in the hall, casting shadows from the lights behind them.
  const int32_t pillars[][3] = {{5, 13, 2}, {5, 19, 2}, {7, 12, 9}, {7, 20, 9}, {3, 12, 3}, {3, 20, 3}};
  for (const auto& p : pillars) SetCellCode(grid, p[0], p[1], static_cast<uint8_t>(p[2]));
}

void BuildLighting(LightingState& lighting, int32_t lightingMode) {
  LightingHeader header;
  header.mode = lightingMode;
  header.flashlightOn = 1;
  // x, y, radius, base intensity, intensity, type, flags, colour; every light needs line of sight.
  const LightSource lights[kMaxLevelLights] = {
      {96, 736, 320, 230, 230, kLightTypeSteady, 3, 0xFFC080, 0, 0},
      {288, 704, 300, 255, 255, kLightTypeSteady, 3, 0xFF4020, 0, 0},
      {288, 1344, 300, 255, 255, kLightTypeSteady, 3, 0x2060FF, 0, 0},
      {416, 864, 260, 240, 240, kLightTypePulse, 3, 0x40FF40, 0, 0},
      {416, 1248, 260, 240, 180, kLightTypePulse, 3, 0xFFFF40, 0, 0},
      {544, 1056, 300, 255, 255, kLightTypeSteady, 7, 0xFFFFFF, 0, 0},
      {544, 736, 240, 200, 200, kLightTypeSteady, 7, 0xFF40FF, 0, 0},
      {544, 1376, 240, 200, 200, kLightTypeSteady, 3, 0x40FFFF, 0, 0},
      {288, 1056, 200, 180, 180, kLightTypeSteady, 3, 0xFF8000, 0, 0},
      {736, 864, 300, 255, 255, kLightTypeSteady, 3, 0x8080FF, 0, 0},
      {800, 1248, 280, 220, 220, kLightTypePulse, 7, 0xFF2080, 0, 0},
      {160, 800, 200, 160, 160, kLightTypeSteady, 3, 0xC0FF80, 0, 0},
      {160, 1312, 200, 160, 160, kLightTypeSteady, 3, 0x80C0FF, 0, 0},
  };
  uint32_t lightmap[kCellCount];
  for (int32_t y = 0; y < kGridSize; ++y) {
    for (int32_t x = 0; x < kGridSize; ++x) {
      const uint32_t r = 60u + static_cast<uint32_t>((x * 23) % 160);
      const uint32_t g = 60u + static_cast<uint32_t>((y * 37) % 160);
      const uint32_t b = 50u + static_cast<uint32_t>(((x + y) * 19) % 120);
      lightmap[y * kGridSize + x] = (r << 16) | (g << 8) | b;
    }
  }
  InstallLighting(lighting, header, lights, kMaxLevelLights, lightmap);
}

void BuildEntities(EntityTable& entities) {
  entities.entityCount = kMaxEntities;
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    EntityRecord& e = entities.records[i];
    // Four rows of eight across the hall and the room beyond the grate.
    e.x = 300 + (i % 8) * 64 + (i / 8) * 10;
    e.y = 780 + (i / 8) * 140 + (i % 3) * 20;
    e.sprite = static_cast<uint32_t>(1 + i % 15);
    e.scale = 0;
    e.behaviour = 0;
  }
}

}  // namespace

void BuildBusyLitScene(GameState& game, int32_t lightingMode) {
  World& world = game.world;
  BuildGrid(world.grid);
  BuildEntities(world.entities);
  world.portals = PortalTable{};
  world.ceilingColour = 0x506070;
  world.floorColour = 0x605040;
  world.player.x = kBusySceneEyeX;
  world.player.y = kBusySceneEyeY;
  world.player.angle = kBusySceneEyeAngle;
  BuildLighting(game.lighting, lightingMode);
}

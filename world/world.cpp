// World model operations: the player's box test, entity-state derivation and the built-in level's grid.
#include "world/world.h"

// Tests whether the player fits at a position, and fills in a level's starting data: entity states
// from the entity table, and the built-in grid. CanStandAt turns the box into a range of cells and
// stops at the first that is not enterable; GetCell reads as wall outside the grid, so the border
// needs no extra test. InitEntityStates must run after the entity records are in place.
bool CanStandAt(const World& world, int32_t x, int32_t y) {
  int32_t r = world.player.radius;
  // Arithmetic shifts: floor division by the cell size, also left of and above the grid.
  int32_t x0 = (x - r) >> kCellShift;
  // The far edge is inclusive: with radius 16, x = 47 ends in cell 0 (63 >> 6), while x = 48
  // already touches cell 1.
  int32_t x1 = (x + r) >> kCellShift;
  int32_t y0 = (y - r) >> kCellShift;
  int32_t y1 = (y + r) >> kCellShift;
  for (int32_t cy = y0; cy <= y1; ++cy) {
    for (int32_t cx = x0; cx <= x1; ++cx) {
      if (!IsEnterableCode(GetCell(world.grid, cx, cy))) return false;
    }
  }
  return true;
}

void InitEntityStates(World& world) {
  EntityState& s = world.entityStates;
  // All slots are reset first, so those past entityCount keep nothing from an earlier level and
  // zero bytes below fall back to these defaults.
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    s.kind[i] = kKindInert;
    s.health[i] = 100;
    s.state[i] = 0;
    s.timer[i] = 0;
    s.speed[i] = 2;
    s.range[i] = 384;
  }
  for (int32_t i = 0; i < world.entities.entityCount; ++i) {
    const EntityRecord& e = world.entities.records[i];
    uint32_t w = e.behaviour;
    // A nonzero word decides the kind even if its low byte is 0. For example, 0x06033201 gives
    // kind 1, health 50, speed 3 and range 6 * 64 = 384.
    if (w != 0) {
      s.kind[i] = static_cast<int32_t>(w & 0xFF);
      uint32_t health = (w >> 8) & 0xFF;
      uint32_t speed = (w >> 16) & 0xFF;
      uint32_t range = w >> 24;
      if (health != 0) s.health[i] = static_cast<int32_t>(health);
      if (speed != 0) s.speed[i] = static_cast<int32_t>(speed);
      if (range != 0) s.range[i] = static_cast<int32_t>(range) * kCellSize;
    } else {
      switch (e.sprite) {
        case 11: s.kind[i] = kKindBarrel; break;
        case 13: s.kind[i] = kKindEnemy; break;
        case 14: s.kind[i] = kKindHealth; break;
        case 15: s.kind[i] = kKindAmmo; break;
        default: s.kind[i] = kKindInert; break;
      }
    }
  }
}

void BuildBuiltInGrid(LevelGrid& grid) {
  for (uint8_t& cell : grid.cells) cell = kCellEmpty;
  for (int32_t i = 0; i < kGridSize; ++i) {
    SetCell(grid, i, 0, 1);
    SetCell(grid, i, 31, 1);
  }
  for (int32_t i = 0; i < kGridSize; ++i) {
    SetCell(grid, 0, i, 1);
    SetCell(grid, 31, i, 1);
  }
  for (int32_t x = 1; x <= 20; ++x) SetCell(grid, x, 8, 3);
  // Overwrites one cell of the wall just laid, so it has to come after that loop.
  SetCell(grid, 10, 8, kCellClosedDoor);
  for (int32_t y = 1; y <= 24; ++y) {
    // Row 14 stays open as the passage through this wall; at row 8 it replaces the end of the wall
    // above.
    if (y != 14) SetCell(grid, 20, y, 2);
  }
  SetCell(grid, 4, 4, 7);
  SetCell(grid, 7, 4, 7);
  SetCell(grid, 5, 12, 4);
  SetCell(grid, 15, 12, 4);
  SetCell(grid, 8, 18, 7);
  SetCell(grid, 12, 18, 7);
  SetCell(grid, 5, 24, 3);
  SetCell(grid, 6, 24, 3);
  SetCell(grid, 7, 24, kCellClosedDoor);
  SetCell(grid, 8, 24, 3);
  SetCell(grid, 9, 24, 3);
}

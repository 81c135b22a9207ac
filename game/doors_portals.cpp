// Doors and portals.
#include "game/doors_portals.h"

#include "app/engine.h"
#include "render/message_line.h"
#include "render/ui_text.h"
#include "world/transition.h"

namespace {

// The first portal record on cell (x, y) in table order, or null.
const PortalRecord* PortalAt(const PortalTable& portals, int32_t x, int32_t y) {
  for (int32_t i = 0; i < portals.portalCount; ++i) {
    const PortalRecord& p = portals.records[i];
    if (p.cellX == x && p.cellY == y) return &p;
  }
  return nullptr;
}

void FirePortal(Engine& engine, const PortalRecord& p) {
  RequestTransition(engine, p.fileName, p.destX, p.destY, p.destAngle, p.fade);
}

}  // namespace

CellPos UseTarget(const Engine& engine) {
  const PlayerState& p = engine.world.player;
  int32_t a = p.angle & kAngleMask;
  // 32-bit products and arithmetic shifts: a negative offset comes out one unit longer.
  int32_t ox = (engine.tables.cosTable[a] * kUseReach) >> 16;
  int32_t oy = (engine.tables.sinTable[a] * kUseReach) >> 16;
  return CellPos{(p.x + ox) >> kCellShift, (p.y + oy) >> kCellShift};
}

void UseAction(Engine& engine) {
  CellPos t = UseTarget(engine);
  LevelGrid& grid = engine.world.grid;
  uint8_t code = GetCell(grid, t.x, t.y);
  const PlayerState& p = engine.world.player;
  if (code == kCellClosedDoor) {
    SetCell(grid, t.x, t.y, kCellOpenDoor);
    ShowMessage(engine.message, kMessageDoorOpened.data(), kDoorMessageTicks, 0x00FF00);
    return;
  }
  if (code == kCellOpenDoor) {
    // A door never closes on the player.
    bool covered = ((p.x - p.radius) >> kCellShift) <= t.x && t.x <= ((p.x + p.radius) >> kCellShift) &&
                   ((p.y - p.radius) >> kCellShift) <= t.y && t.y <= ((p.y + p.radius) >> kCellShift);
    if (covered) return;
    SetCell(grid, t.x, t.y, kCellClosedDoor);
    ShowMessage(engine.message, kMessageDoorClosed.data(), kDoorMessageTicks, 0xFFFF00);
    return;
  }
  if (const PortalRecord* portal = PortalAt(engine.world.portals, t.x, t.y)) FirePortal(engine, *portal);
}

void CheckWalkInPortal(Engine& engine) {
  if (engine.transition.state != kTransitionIdle || engine.world.portals.portalCount == 0) return;
  const PlayerState& p = engine.world.player;
  int32_t cx = p.x >> kCellShift;
  int32_t cy = p.y >> kCellShift;
  int32_t index = cy * kGridSize + cx;
  if (index == engine.portalTrigger.lastTriggerCell) return;
  engine.portalTrigger.lastTriggerCell = index;
  if (const PortalRecord* portal = PortalAt(engine.world.portals, cx, cy)) FirePortal(engine, *portal);
}

int32_t GetUsePrompt(const Engine& engine) {
  CellPos t = UseTarget(engine);
  uint8_t code = GetCell(engine.world.grid, t.x, t.y);
  if (code == kCellClosedDoor || code == kCellOpenDoor) return kPromptDoor;
  if (code == kCellPortal) return kPromptPortal;
  return PortalAt(engine.world.portals, t.x, t.y) != nullptr ? kPromptPortal : kPromptNone;
}

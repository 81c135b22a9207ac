// Doors and portals.
#include "game/doors_portals.h"

#include "game/game_state.h"
#include "game/game_text.h"
#include "game/messages.h"
#include "game/transition.h"
#include "world/effects.h"

namespace {

// The first portal record on cell (x, y) in table order, or null.
const PortalRecord* PortalAt(const PortalTable& portals, int32_t x, int32_t y) {
  for (int32_t i = 0; i < portals.portalCount; ++i) {
    const PortalRecord& p = portals.records[i];
    if (p.cellX == x && p.cellY == y) return &p;
  }
  return nullptr;
}

void FirePortal(GameState& game, const PortalRecord& p) {
  RequestTransition(game, p.fileName, p.destX, p.destY, p.destAngle, p.fade);
}

}  // namespace

// The angle is masked to the table's range first. Table values are scaled by 65536, so 32000 gives
// 32000 * 60 >> 16 = 29 units, while -32000 gives -30.
CellPos UseTarget(const GameState& game) {
  const PlayerState& p = game.world.player;
  int32_t a = p.angle & kAngleMask;
  // 32-bit products and arithmetic shifts: a negative offset comes out one unit longer.
  int32_t ox = (game.trig.cosTable[a] * kUseReach) >> 16;
  int32_t oy = (game.trig.sinTable[a] * kUseReach) >> 16;
  // The shift rounds down, so a point just below zero lands in cell -1 and not in cell 0.
  return CellPos{(p.x + ox) >> kCellShift, (p.y + oy) >> kCellShift};
}

void UseAction(GameState& game) {
  CellPos t = UseTarget(game);
  LevelGrid& grid = game.world.grid;
  // The code is read once, before any change, so a door opened by this press is not closed again
  // by the second test.
  uint8_t code = GetCell(grid, t.x, t.y);
  const PlayerState& p = game.world.player;
  if (code == kCellClosedDoor) {
    SetCell(grid, t.x, t.y, kCellOpenDoor);
    ShowMessage(game.message, kDoorOpenedMessage);
    PushSound(game.requests, SoundId::kDoorOpen, CellCentre(t.x), CellCentre(t.y));
    return;
  }
  if (code == kCellOpenDoor) {
    // A door never closes on the player.
    bool covered = ((p.x - p.radius) >> kCellShift) <= t.x && t.x <= ((p.x + p.radius) >> kCellShift) &&
                   ((p.y - p.radius) >> kCellShift) <= t.y && t.y <= ((p.y + p.radius) >> kCellShift);
    // The player's square, radius to each side, need only overlap the cell; the press then ends
    // without message, sound or portal lookup.
    if (covered) return;
    SetCell(grid, t.x, t.y, kCellClosedDoor);
    ShowMessage(game.message, kDoorClosedMessage);
    PushSound(game.requests, SoundId::kDoorClose, CellCentre(t.x), CellCentre(t.y));
    return;
  }
  // Reached only when the cell is no door; a record fires here whatever the cell's code.
  if (const PortalRecord* portal = PortalAt(game.world.portals, t.x, t.y)) FirePortal(game, *portal);
}

void CheckWalkInPortal(GameState& game) {
  // Returning before the cell is recorded means that a cell entered during a transition still
  // counts as new afterwards.
  if (game.transition.state != kTransitionIdle || game.world.portals.portalCount == 0) return;
  const PlayerState& p = game.world.player;
  int32_t cx = p.x >> kCellShift;
  int32_t cy = p.y >> kCellShift;
  // Row-major, the same formula the cutscene hand-off uses to set lastTriggerCell; the two must
  // agree.
  int32_t index = cy * kGridSize + cx;
  if (index == game.portalTrigger.lastTriggerCell) return;
  // Recorded even for cells without a portal, so stepping off a portal and back fires it again,
  // while standing on it does not.
  game.portalTrigger.lastTriggerCell = index;
  if (const PortalRecord* portal = PortalAt(game.world.portals, cx, cy)) FirePortal(game, *portal);
}

// Doors are tested before portal records, in the same order as UseAction.
int32_t GetUsePrompt(const GameState& game) {
  CellPos t = UseTarget(game);
  uint8_t code = GetCell(game.world.grid, t.x, t.y);
  if (code == kCellClosedDoor || code == kCellOpenDoor) return kPromptDoor;
  if (code == kCellPortal) return kPromptPortal;
  return PortalAt(game.world.portals, t.x, t.y) != nullptr ? kPromptPortal : kPromptNone;
}

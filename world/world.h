// The world model: the 32×32 grid of cell codes, the entity and portal tables, the player, the level colours
// and the identity of the level in play; the cell queries and the built-in level.
// Units: positions in world units (64 per cell), angles in 1/512 turns (0 faces +x, 128 faces +y).
#pragma once

#include <cstdint>

constexpr int32_t kGridSize = 32;     // cells per side
constexpr int32_t kCellCount = 1024;  // kGridSize²
constexpr int32_t kCellSize = 64;     // world units per cell
constexpr int32_t kCellShift = 6;     // log2(kCellSize)
constexpr int32_t kAngleCount = 512;  // angle units per turn
constexpr int32_t kAngleMask = 511;
constexpr int32_t kMaxEntities = 32;
constexpr int32_t kMaxPortals = 16;
constexpr int32_t kPathCapacity = 260;  // bytes of a path buffer, NUL included

// Cell codes with a meaning of their own; the other codes 1..15 are walls textured with their own slot.
enum CellCode : uint8_t {
  kCellEmpty = 0,
  kCellClosedDoor = 5,
  kCellOpenDoor = 6,
  kCellSeeThrough = 8,
  kCellPortal = 10,
};

struct LevelGrid {
  uint8_t cells[kCellCount] = {};  // row-major: cell (x, y) is cells[y * 32 + x]
};

// One placed billboard; the same 24 bytes in memory and in a level file.
struct EntityRecord {
  int32_t x = 0;            // world x of the foot point
  int32_t y = 0;            // world y
  uint32_t sprite = 0;      // atlas slot 1..15; 0 = gone
  int32_t scale = 0;        // 16.16 size factor; 0 means 1.0
  uint32_t distanceSq = 0;  // as the level brings it; unused (the sprite pass keeps its own distances)
  uint32_t behaviour = 0;   // packed initial state, decoded by InitEntityStates
};
static_assert(sizeof(EntityRecord) == 24);

struct EntityTable {
  EntityRecord records[kMaxEntities] = {};
  int32_t entityCount = 0;  // 0..32; slots at and beyond it are ignored
};

enum EntityKind : int32_t {
  kKindInert = 0,
  kKindEnemy = 1,
  kKindHealth = 2,
  kKindAmmo = 3,
  kKindKey = 4,
  kKindSwitch = 5,
  kKindBarrel = 6,
};

// Run-time state of the entities, parallel to the EntityTable.
struct EntityState {
  int32_t kind[kMaxEntities] = {};
  int32_t health[kMaxEntities] = {};  // enemy hit points
  int32_t state[kMaxEntities] = {};   // enemy: 0 idle, 1 chasing, 3 dying; switch: 0 off, 1 on
  int32_t timer[kMaxEntities] = {};   // ticks
  int32_t speed[kMaxEntities] = {};   // world units per tick on each axis
  int32_t range[kMaxEntities] = {};   // wake distance, world units
};
// The most an entity's behaviour word gives: its speed byte, and its range byte in cells.
constexpr int32_t kMaxEntitySpeed = 0xFF;              // world units per tick
constexpr int32_t kMaxEntityRange = 0xFF * kCellSize;  // world units

// One portal; the same 42 bytes in memory and in a level file.
struct PortalRecord {
  uint8_t cellX = 0;
  uint8_t cellY = 0;
  char fileName[32] = {};  // NUL-terminated destination file name in the assets folder
  uint16_t destX = 0;      // destination cell column
  uint16_t destY = 0;      // destination cell row
  uint16_t destAngle = 0;  // angle units on arrival
  uint8_t fade = 0;        // 1 = fade through black
  uint8_t unused = 0;
};
static_assert(sizeof(PortalRecord) == 42);

struct PortalTable {
  PortalRecord records[kMaxPortals] = {};
  int32_t portalCount = 0;  // 0..16
};

// Values of PlayerState::currentWeapon.
enum WeaponId : int32_t {
  kWeaponNone = -1,
  kWeaponKnife = 0,
  kWeaponPistol = 1,
  kWeaponShotgun = 2,
};

// The centre of a cell along one axis, in world units.
constexpr int32_t CellCentre(int32_t cell) { return cell * kCellSize + kCellSize / 2; }

// The start pose: where the built-in level puts the player, and the pose a fresh world holds before any
// level is installed.
constexpr int32_t kBuiltInStartCellX = 2;
constexpr int32_t kBuiltInStartCellY = 2;
constexpr int32_t kBuiltInStartAngle = 0;                           // facing +x
constexpr int32_t kBuiltInStartX = CellCentre(kBuiltInStartCellX);  // world units
constexpr int32_t kBuiltInStartY = CellCentre(kBuiltInStartCellY);

struct PlayerState {
  int32_t x = kBuiltInStartX;  // world units, centre of the collision box
  int32_t y = kBuiltInStartY;
  int32_t angle = kBuiltInStartAngle;  // 0..511
  int32_t walkSpeed = 3;               // world units per tick
  int32_t runSpeed = 6;                // world units per tick
  int32_t turnSpeed = 4;               // angle units per tick
  int32_t radius = 16;                 // half-width of the collision box, world units
  int32_t currentWeapon = 1;           // -1 none, 0 knife, 1 pistol, 2 shotgun
  int32_t health = 100;
  int32_t maxHealth = 100;
  int32_t ammo = 50;
  int32_t maxAmmo = 99;
  int32_t score = 0;
  int32_t keys = 0;
  int32_t fireCooldown = 0;      // ticks
  int32_t muzzleFlashTimer = 0;  // ticks
  int32_t hurtFlashTimer = 0;    // ticks
  int32_t dead = 0;              // 0/1
};

// What the player's motion fields may hold (a save is refused beyond them): a tick's walk or run of at most the
// unit steps one movement takes, a turn of at most a whole turn, a collision box within a cell.
constexpr int32_t kMaxPlayerSpeed = 64;                  // world units per tick
constexpr int32_t kMaxPlayerRadius = kCellSize / 2 - 1;  // world units

constexpr uint32_t kDefaultCeilingColour = 0x383838;
constexpr uint32_t kDefaultFloorColour = 0x222222;

// The stats a restart gives the player again, from PlayerState's own defaults: health, ammunition, score,
// keys, death and the weapon timers. Pose, speeds, radius, limits and the weapon choice stay.
inline void ResetPlayerStats(PlayerState& p) {
  const PlayerState fresh;
  p.health = fresh.health;
  p.ammo = fresh.ammo;
  p.score = fresh.score;
  p.keys = fresh.keys;
  p.dead = fresh.dead;
  p.fireCooldown = fresh.fireCooldown;
  p.muzzleFlashTimer = fresh.muzzleFlashTimer;
  p.hurtFlashTimer = fresh.hurtFlashTimer;
}

struct CurrentLevel {
  char path[kPathCapacity] = {};            // resolved path the level was loaded from; empty = built-in level
  int32_t startCellX = kBuiltInStartCellX;  // the start pose a restart uses
  int32_t startCellY = kBuiltInStartCellY;
  int32_t startAngle = kBuiltInStartAngle;
};

// Everything the world model owns. Grid, entity and portal tables are replaced as a whole by a level install;
// the player and CurrentLevel persist across installs except where the installer sets them.
struct World {
  LevelGrid grid;
  EntityTable entities;
  EntityState entityStates;
  PortalTable portals;
  PlayerState player;
  uint32_t ceilingColour = kDefaultCeilingColour;  // 0x00RRGGBB
  uint32_t floorColour = kDefaultFloorColour;
  CurrentLevel currentLevel;
};

// Code of cell (x, y); 1 (wall) outside the grid.
inline uint8_t GetCell(const LevelGrid& grid, int32_t x, int32_t y) {
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(kGridSize) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(kGridSize)) {
    return 1;
  }
  return grid.cells[y * kGridSize + x];
}

// Stores code at (x, y); nothing outside the grid.
inline void SetCell(LevelGrid& grid, int32_t x, int32_t y, uint8_t code) {
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(kGridSize) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(kGridSize)) {
    return;
  }
  grid.cells[y * kGridSize + x] = code;
}

// True unless code is empty (0) or an open door (6).
inline bool IsSolidCode(uint32_t code) { return code != kCellEmpty && code != kCellOpenDoor; }

// An enterable cell: empty, an open door or a portal cell. The player may stand in it, light passes through
// it, and start poses, portals and camera targets may lie on it.
constexpr bool IsEnterableCode(uint32_t code) {
  return code == kCellEmpty || code == kCellOpenDoor || code == kCellPortal;
}

// True when (x, y) lies in the grid and its code is enterable: light passes through it.
inline bool IsLightPassable(const LevelGrid& grid, int32_t x, int32_t y) {
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(kGridSize) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(kGridSize))
    return false;
  return IsEnterableCode(grid.cells[y * kGridSize + x]);
}

// True when the player's collision box (the player's radius each way) centred at (x, y) touches only
// enterable cells; everything outside the grid blocks.
bool CanStandAt(const World& world, int32_t x, int32_t y);

// Recomputes every EntityState array from the entity table: reads entities, sets entityStates.
void InitEntityStates(World& world);

// The built-in level's grid: a walled 32×32 room with inner walls, two doors and pillars.
void BuildBuiltInGrid(LevelGrid& grid);

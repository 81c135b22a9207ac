// The level loader: path resolution, file-name and script rules, staging and checking a level file, and the
// install that follows only when every check has passed.
#include "world/level_file.h"

#include <bit>

#include "app/engine.h"
#include "cutscene/cutscene.h"
#include "game/movement.h"
#include "light/lighting.h"
#include "platform/platform.h"

// Entity, portal, event, light and lightmap blocks are read straight into their in-memory records, which have
// the files' little-endian layout.
static_assert(std::endian::native == std::endian::little);
// Blocks are read in one call for a whole array, so a record that grew by even one padding byte
// would shift all records after the first. These checks turn that into a build error, but they
// compare sizes alone: swapping two members of equal size would still compile and misread files.
static_assert(sizeof(EntityRecord) == kLevelEntityBytes);
static_assert(sizeof(PortalRecord) == kLevelPortalBytes);
static_assert(sizeof(ScriptEvent) == kLevelEventBytes);
static_assert(sizeof(LightingHeader) == kLevelLightingHeaderBytes);
static_assert(sizeof(LightSource) == kLevelLightBytes);
static_assert(sizeof(LevelGrid) == kLevelGridBytes);

namespace {

constexpr uint32_t kMaxTicks = 3600;        // longest wait, move, turn, caption or fade
constexpr uint32_t kLastSceneTick = 65535;  // an event's time plus its duration may not pass this
constexpr int32_t kMaxCellCode = 15;

// Resets the record before filling it, so details of an earlier refusal cannot linger. Anything
// beyond these four fields, such as lightingRule, nameFault or nameOffset, must therefore be
// stored after this call.
int32_t Fail(LevelLoadError* error, LevelRule rule, int32_t index, int64_t value, int64_t detail = 0) {
  if (error != nullptr) {
    *error = LevelLoadError{};
    error->rule = rule;
    error->index = index;
    error->value = value;
    error->detail = detail;
  }
  return 0;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsExcludedNameByte(uint8_t c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '<': case '>': case '|': case '"':
      return true;
    default:
      return false;
  }
}

// The three file-name rules over a field of fieldBytes bytes, with the extension's three letters (lower case).
int32_t CheckFileName(const char* field, int32_t fieldBytes, const char* extension, FileNameFault* fault,
                      int32_t* offset) {
  FileNameFault found = FileNameFault::kNone;
  int32_t at = 0;
  int32_t length = 0;
  for (;;) {
    // The bound is checked ahead of the read, so a full field without a NUL ends here with the
    // field size as its offset.
    if (length == fieldBytes) {
      found = FileNameFault::kNoNul;
      at = fieldBytes;
      break;
    }
    uint8_t c = static_cast<uint8_t>(field[length]);
    if (c == 0) break;
    if (c < 0x20 || c > 0x7E || IsExcludedNameByte(c)) {
      found = FileNameFault::kBadByte;
      at = length;
      break;
    }
    ++length;
  }
  if (found == FileNameFault::kNone) {
    // Fewer than 5 characters would leave nothing before the ending, and the short-circuit also
    // keeps length - 4 from going negative. The dot is compared here because extension holds just
    // the three letters.
    if (length < 5 || field[length - 4] != '.' || LowerAscii(field[length - 3]) != extension[0] ||
        LowerAscii(field[length - 2]) != extension[1] || LowerAscii(field[length - 1]) != extension[2]) {
      found = FileNameFault::kBadEnding;
      at = length;
    }
  }
  if (fault != nullptr) *fault = found;
  if (offset != nullptr) *offset = at;
  return found == FileNameFault::kNone ? 1 : 0;
}

// Fail runs first with value 0 because it clears the record. The byte is looked up for kBadByte
// alone, as the offset of a kNoNul fault is one past the end of the field.
int32_t FailName(LevelLoadError* error, LevelRule rule, int32_t index, const char* field, FileNameFault fault,
                 int32_t offset, int64_t detail) {
  Fail(error, rule, index, 0, detail);
  if (error != nullptr) {
    error->nameFault = fault;
    error->nameOffset = offset;
    if (fault == FileNameFault::kBadByte) error->value = static_cast<uint8_t>(field[offset]);
  }
  return 0;
}

// The cell code is one a portal, the start pose or a camera target may lie on.
bool IsEnterableCode(uint8_t code) { return code == kCellEmpty || code == kCellOpenDoor || code == kCellPortal; }

// Puts the low byte first and works at any offset, aligned or not: bytes 0x2C, 0x01 give 0x012C =
// 300.
uint16_t ReadU16(const uint8_t* bytes, int32_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t ReadU32(const uint8_t* bytes, int32_t offset) {
  // Each byte is widened to unsigned before its shift; a plain int shifted by 24 would run a byte
  // of 0x80 or more into the sign bit.
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// The header is decoded field by field rather than read into a struct: its colours sit at offsets
// 18 and 22, which are not multiples of four, so a compiler would normally pad before them. The
// last field ends at byte 38. Fields are decoded whatever the version; CheckHeader decides which
// of them count.
void DecodeHeader(const uint8_t* bytes, LevelFileHeader& header) {
  for (int32_t i = 0; i < 4; ++i) header.magic[i] = bytes[i];
  header.version = ReadU16(bytes, 4);
  header.width = ReadU16(bytes, 6);
  header.height = ReadU16(bytes, 8);
  header.startX = ReadU16(bytes, 10);
  header.startY = ReadU16(bytes, 12);
  header.startAngle = ReadU16(bytes, 14);
  header.entityCount = ReadU16(bytes, 16);
  header.ceilingColour = ReadU32(bytes, 18);
  header.floorColour = ReadU32(bytes, 22);
  header.portalCount = ReadU16(bytes, 26);
  header.eventCount = ReadU16(bytes, 28);
  header.textCount = ReadU16(bytes, 30);
  header.scriptFlags = ReadU16(bytes, 32);
  header.lightCount = ReadU16(bytes, 34);
  header.reserved = ReadU16(bytes, 36);
}

// One block in one read call, which must deliver exactly the bytes asked for. An empty block reads nothing.
bool ReadBlock(platform::File file, void* destination, int64_t bytes, LevelBlock block, LevelLoadError* error) {
  if (bytes == 0) return true;
  int64_t got = platform::ReadFile(file, destination, static_cast<size_t>(bytes));
  // The fault carries the block number as index, the count received as value and the count wanted
  // as detail.
  if (got != bytes) {
    Fail(error, LevelRule::kShortRead, static_cast<int32_t>(block), got, bytes);
    return false;
  }
  return true;
}

// Header checks, in the file's rule order; fills the counts in effect.
int32_t CheckHeader(LevelStaging& s, LevelLoadError* error) {
  const LevelFileHeader& h = s.header;
  if (h.magic[0] != 'T' || h.magic[1] != 'K' || h.magic[2] != 'L' || h.magic[3] != 'N') {
    // The four bytes are reported as one number, the first byte lowest.
    return Fail(error, LevelRule::kMagic, -1, ReadU32(s.headerBytes, 0));
  }
  if (h.version < 1 || h.version > 5) return Fail(error, LevelRule::kVersion, -1, h.version);
  if (h.width != kGridSize) return Fail(error, LevelRule::kWidth, -1, h.width);
  if (h.height != kGridSize) return Fail(error, LevelRule::kHeight, -1, h.height);
  if (h.startX >= kGridSize) return Fail(error, LevelRule::kHeaderStartX, -1, h.startX);
  if (h.startY >= kGridSize) return Fail(error, LevelRule::kHeaderStartY, -1, h.startY);
  if (h.startAngle > kAngleMask) return Fail(error, LevelRule::kHeaderStartAngle, -1, h.startAngle);
  if (h.entityCount > kMaxEntities) return Fail(error, LevelRule::kEntityCount, -1, h.entityCount);
  // Fields that a file's version does not use are ignored, not refused: a version 1 file may hold
  // any number here, and its portal count in effect becomes 0 below.
  if (h.version >= 2 && h.portalCount > kMaxPortals) return Fail(error, LevelRule::kPortalCount, -1, h.portalCount);
  if (h.version >= 4) {
    if (h.eventCount > kMaxScriptEvents) return Fail(error, LevelRule::kEventCount, -1, h.eventCount);
    if (h.textCount > kMaxTexts) return Fail(error, LevelRule::kTextCount, -1, h.textCount);
  }
  if (h.version == 5) {
    if (h.reserved != 0) return Fail(error, LevelRule::kReserved, -1, h.reserved);
    if (h.lightCount > kMaxLevelLights) return Fail(error, LevelRule::kLightCount, -1, h.lightCount);
  }
  // From here on the staging counts are used, not the header's. A count of 0 makes ReadBlock skip
  // its block, which lets files of older versions pass through the same sequence of reads.
  s.version = h.version;
  s.entityCount = h.entityCount;
  s.portalCount = h.version >= 2 ? h.portalCount : 0;
  s.eventCount = h.version >= 4 ? h.eventCount : 0;
  s.textCount = h.version >= 4 ? h.textCount : 0;
  s.scriptFlags = h.version >= 4 ? h.scriptFlags : 0u;
  s.lightCount = h.version == 5 ? h.lightCount : 0;
  return 1;
}

int64_t ExpectedFileSize(const LevelStaging& s) {
  // The int64_t factors keep the products in 64 bits, the type of the size this is compared with.
  // It may be called only after CheckHeader has filled in the version and counts.
  int64_t size = kLevelHeaderBytes + kLevelGridBytes + int64_t{kLevelEntityBytes} * s.entityCount +
                 int64_t{kLevelPortalBytes} * s.portalCount + int64_t{kLevelEventBytes} * s.eventCount +
                 int64_t{kLevelTextBytes} * s.textCount;
  if (s.version == 5) size += kLevelLightingHeaderBytes + kLevelLightmapBytes + int64_t{kLevelLightBytes} * s.lightCount;
  return size;
}

// Steps 2 to 11 of a load over an open file: read and check everything into the staging record.
int32_t StageLevel(LevelStaging& s, platform::File file, int32_t startX, int32_t startY, int32_t startAngle,
                   LevelLoadError* error) {
  if (!ReadBlock(file, s.headerBytes, kLevelHeaderBytes, LevelBlock::kHeader, error)) return 0;
  DecodeHeader(s.headerBytes, s.header);
  if (CheckHeader(s, error) == 0) return 0;

  int64_t expected = ExpectedFileSize(s);
  int64_t size = platform::FileSize(file);
  // The match is exact, so extra bytes at the end are refused as well as missing ones. It needs
  // the checked counts, and it runs before the blocks are read so that a cut-off file is reported
  // by its size.
  if (size != expected) return Fail(error, LevelRule::kFileSize, -1, size, expected);

  // ReadBlock takes no offset: each call continues where the last one ended, so these calls must
  // stay in file order.
  if (!ReadBlock(file, s.grid.cells, kLevelGridBytes, LevelBlock::kGrid, error)) return 0;
  if (!ReadBlock(file, s.entities, int64_t{kLevelEntityBytes} * s.entityCount, LevelBlock::kEntities, error)) return 0;
  if (!ReadBlock(file, s.portals, int64_t{kLevelPortalBytes} * s.portalCount, LevelBlock::kPortals, error)) return 0;
  if (!ReadBlock(file, s.events, int64_t{kLevelEventBytes} * s.eventCount, LevelBlock::kEvents, error)) return 0;
  if (!ReadBlock(file, s.texts, int64_t{kLevelTextBytes} * s.textCount, LevelBlock::kTexts, error)) return 0;

  // Lighting: the reset values unless the file brings its own block.
  s.lightingHeader = LightingHeader{};
  // The staging record is reused from load to load; without this reset, a file below version 5
  // would take over the lightmap of the level staged before it.
  for (uint32_t& colour : s.lightmap) colour = kDefaultLightmapColour;
  if (s.version == 5) {
    if (!ReadBlock(file, &s.lightingHeader, kLevelLightingHeaderBytes, LevelBlock::kLightingHeader, error)) return 0;
    if (!ReadBlock(file, s.lights, int64_t{kLevelLightBytes} * s.lightCount, LevelBlock::kLights, error)) return 0;
    if (!ReadBlock(file, s.lightmap, kLevelLightmapBytes, LevelBlock::kLightmap, error)) return 0;
    LightingFault fault;
    if (ValidateLighting(s.lightingHeader, s.lights, s.lightCount, &fault) == 0) {
      // Fail clears the record, so lightingRule is set after it.
      Fail(error, LevelRule::kLighting, fault.light, fault.value);
      if (error != nullptr) error->lightingRule = fault.rule;
      return 0;
    }
    for (int32_t i = 0; i < kCellCount; ++i) {
      // The top byte must be zero: 0x00FFFFFF passes and 0x01000000 is refused, with the cell as
      // index.
      if (s.lightmap[i] > 0xFFFFFFu) return Fail(error, LevelRule::kLightmapColour, i, s.lightmap[i]);
    }
  }

  // Needs the grid for camera targets and the portal count for level changes, so both are staged
  // by now. Grid codes have not been range-checked yet, but an unknown code simply does not count
  // as enterable. The callee has already filled in the error.
  if (ValidateScript(s.events, s.eventCount, s.texts, s.textCount, s.scriptFlags, s.grid, s.portalCount, error) == 0) {
    return 0;
  }

  for (int32_t i = 0; i < kCellCount; ++i) {
    if (s.grid.cells[i] > kMaxCellCode) return Fail(error, LevelRule::kGridCode, i, s.grid.cells[i]);
  }

  for (int32_t i = 0; i < s.entityCount; ++i) {
    EntityRecord& e = s.entities[i];
    // Converted in the staging record itself, so the checks below and the later install both see
    // whole world units. 0x00608000 (96.5) becomes 96, and a negative position stays negative and
    // fails the range check.
    if (s.version == 1) {  // 16.16 positions: the fraction is dropped
      e.x >>= 16;
      e.y >>= 16;
    }
    if (e.x < 0 || e.x >= kGridSize * kCellSize) return Fail(error, LevelRule::kEntityX, i, e.x);
    if (e.y < 0 || e.y >= kGridSize * kCellSize) return Fail(error, LevelRule::kEntityY, i, e.y);
    if (e.sprite >= 16u) return Fail(error, LevelRule::kEntitySprite, i, e.sprite);
    if (e.scale < 0 || e.scale > 1048576) return Fail(error, LevelRule::kEntityScale, i, e.scale);
  }

  for (int32_t i = 0; i < s.portalCount; ++i) {
    const PortalRecord& p = s.portals[i];
    if (p.cellX >= kGridSize) return Fail(error, LevelRule::kPortalCellX, i, p.cellX);
    if (p.cellY >= kGridSize) return Fail(error, LevelRule::kPortalCellY, i, p.cellY);
    FileNameFault fault;
    int32_t offset = 0;
    if (IsValidLevelFileName(p.fileName, &fault, &offset) == 0) {
      return FailName(error, LevelRule::kPortalFileName, i, p.fileName, fault, offset, 0);
    }
    if (p.destX >= kGridSize) return Fail(error, LevelRule::kPortalDestX, i, p.destX);
    if (p.destY >= kGridSize) return Fail(error, LevelRule::kPortalDestY, i, p.destY);
    if (p.destAngle > kAngleMask) return Fail(error, LevelRule::kPortalDestAngle, i, p.destAngle);
    if (p.fade > 1) return Fail(error, LevelRule::kPortalFade, i, p.fade);
    // The cellX and cellY checks above keep this index inside the grid.
    int32_t cell = p.cellY * kGridSize + p.cellX;
    if (!IsEnterableCode(s.grid.cells[cell])) return Fail(error, LevelRule::kPortalCell, i, s.grid.cells[cell], cell);
    // Compares with earlier portals only, so a clash is reported at the later record, with the
    // earlier one's index as value.
    for (int32_t j = 0; j < i; ++j) {
      if (s.portals[j].cellX == p.cellX && s.portals[j].cellY == p.cellY) {
        return Fail(error, LevelRule::kPortalDuplicate, i, j, cell);
      }
    }
  }

  // The reverse of the check above: a portal record may also lie on an empty or open-door cell,
  // but a cell coded as a portal must have a record. The fault's index is the cell here, not a
  // portal.
  for (int32_t cell = 0; cell < kCellCount; ++cell) {
    if (s.grid.cells[cell] != kCellPortal) continue;
    bool found = false;
    for (int32_t j = 0; j < s.portalCount && !found; ++j) {
      found = s.portals[j].cellY * kGridSize + s.portals[j].cellX == cell;
    }
    if (!found) return Fail(error, LevelRule::kPortalMissing, cell, kCellPortal);
  }

  // startX alone selects the source: when it is kUseFileStartPose, the caller's startY and
  // startAngle are ignored. fromCaller goes into the detail of the faults below, telling a bad
  // request from a bad file.
  int32_t fromCaller = startX != kUseFileStartPose ? 1 : 0;
  if (fromCaller == 0) {
    startX = s.header.startX;
    startY = s.header.startY;
    startAngle = s.header.startAngle;
  }
  // The cast folds both bounds into one test: -1 becomes 4294967295 and fails. This matters for a
  // caller's pose, since the file's own was already checked in the header.
  if (static_cast<uint32_t>(startX) >= static_cast<uint32_t>(kGridSize)) {
    return Fail(error, LevelRule::kStartX, -1, startX, fromCaller);
  }
  if (static_cast<uint32_t>(startY) >= static_cast<uint32_t>(kGridSize)) {
    return Fail(error, LevelRule::kStartY, -1, startY, fromCaller);
  }
  if (static_cast<uint32_t>(startAngle) > static_cast<uint32_t>(kAngleMask)) {
    return Fail(error, LevelRule::kStartAngle, -1, startAngle, fromCaller);
  }
  int32_t startCell = startY * kGridSize + startX;
  if (!IsEnterableCode(s.grid.cells[startCell])) {
    return Fail(error, LevelRule::kStartCell, startCell, s.grid.cells[startCell], fromCaller);
  }
  s.startX = startX;
  s.startY = startY;
  s.startAngle = startAngle;
  return 1;
}

// The install of a staged level, in its fixed order.
void CommitLevel(Engine& engine, const LevelStaging& s) {
  // Must come before the copies below, which overwrite the events and texts of the old script.
  StopCutscene(engine);

  ScriptData& script = engine.script;
  // Entries past the new counts keep what the previous level left there, so readers have to go by
  // the counts. The same holds for the entities and portals.
  for (int32_t i = 0; i < s.eventCount; ++i) script.events[i] = s.events[i];
  for (int32_t i = 0; i < s.textCount; ++i) {
    for (int32_t b = 0; b < kTextCapacity; ++b) script.texts[i][b] = s.texts[i][b];
  }
  script.eventCount = s.eventCount;
  script.textCount = s.textCount;
  script.scriptFlags = s.scriptFlags;
  // ValidateScript has refused flags other than bit 0. Files below version 4 have flags 0 and so
  // request no start.
  engine.cutscene.startRequested = static_cast<int32_t>(s.scriptFlags & 1u);

  World& world = engine.world;
  world.grid = s.grid;
  for (int32_t i = 0; i < s.entityCount; ++i) world.entities.records[i] = s.entities[i];
  for (int32_t i = 0; i < s.portalCount; ++i) world.portals.records[i] = s.portals[i];
  world.entities.entityCount = s.entityCount;
  world.portals.portalCount = s.portalCount;

  // The header checks do not look at the colours' top byte; it is dropped here, so 0xFF102030 is
  // installed as 0x00102030.
  world.ceilingColour = s.header.ceilingColour & 0xFFFFFFu;
  world.floorColour = s.header.floorColour & 0xFFFFFFu;

  // The start cell may itself be a portal cell. This must name the same cell as the player
  // position set below.
  engine.portalTrigger.lastTriggerCell = s.startY * kGridSize + s.startX;

  // Half a cell is added to stand the player in the middle: with 64-unit cells, start cell 3 gives
  // 3 × 64 + 32 = 224.
  world.player.x = s.startX * kCellSize + kCellSize / 2;
  world.player.y = s.startY * kCellSize + kCellSize / 2;
  world.player.angle = s.startAngle;

  CurrentLevel& level = world.currentLevel;
  // Records the pose actually used, which may be the caller's rather than the one in the file.
  level.startCellX = s.startX;
  level.startCellY = s.startY;
  level.startAngle = s.startAngle;
  for (int32_t i = 0; i < kPathCapacity; ++i) level.path[i] = s.path[i];

  ResetMovementRemainders(engine.movement);
  engine.transition.loadErrorTimer = 0;
  InstallLighting(engine.lighting, s.lightingHeader, s.lights, s.lightCount, s.lightmap);
}

// Opens staging.path (already resolved), stages, closes, and commits when everything held.
int32_t LoadStagedPath(Engine& engine, int32_t startX, int32_t startY, int32_t startAngle, LevelLoadError* error) {
  // Both public loaders fill s.path before calling this. A refused load overwrites the staging
  // record but returns before CommitLevel, so the level in play keeps its grid, script, entities
  // and lighting.
  LevelStaging& s = engine.levelStaging;
  platform::File file;
  if (!platform::OpenContentFile(s.path, &file)) return Fail(error, LevelRule::kCannotOpen, -1, 0);
  int32_t staged = StageLevel(s, file, startX, startY, startAngle, error);
  // Closed before the result is looked at, so every early return of StageLevel still releases the
  // file.
  platform::CloseFile(file);
  if (staged == 0) return 0;
  CommitLevel(engine, s);
  // On success the record is cleared, so a caller reusing it reads kNone and not an old fault.
  if (error != nullptr) *error = LevelLoadError{};
  return 1;
}

}  // namespace

// A null or empty path selects the default level. Paths with a drive colon, a leading slash or the
// assets folder in any case are kept; others get the prefix: "e1.dat" becomes "assets\e1.dat",
// while "Assets/e1.dat" stays. On failure out is left empty.
int32_t ResolveLevelPath(const char* path, char (&out)[kPathCapacity]) {
  out[0] = '\0';
  if (path == nullptr || path[0] == '\0') path = kLevelFileDefaultPath;

  // The path is not empty at this point, so path[1] is at worst its NUL.
  bool asGiven = path[1] == ':' || path[0] == '\\' || path[0] == '/';
  if (!asGiven) {
    const char* folder = "assets";
    bool inAssets = true;
    // Stops at the first mismatch, and a NUL is a mismatch, so a short path is not read past its
    // end. path[6] is looked at only after all six letters matched; "assets2\e1.dat" fails there
    // and gets the prefix.
    for (int32_t i = 0; i < 6 && inAssets; ++i) inAssets = LowerAscii(path[i]) == folder[i];
    asGiven = inAssets && (path[6] == '\\' || path[6] == '/');
  }
  const char* prefix = asGiven ? "" : "assets\\";

  int32_t length = 0;
  for (const char* p = prefix; *p != '\0'; ++p) out[length++] = *p;
  for (const char* p = path; *p != '\0'; ++p) {
    // The prefix's 7 characters count towards the limit. A path of exactly kMaxLevelPathChars
    // passes, which leaves the NUL to be stored at that index.
    if (length == kMaxLevelPathChars) {
      out[0] = '\0';
      return 0;
    }
    out[length++] = *p;
  }
  out[length] = '\0';
  return 1;
}

int32_t IsValidLevelFileName(const char* field, FileNameFault* fault, int32_t* offset) {
  return CheckFileName(field, kLevelFileNameBytes, "dat", fault, offset);
}

int32_t IsValidSoundFileName(const char* entry, FileNameFault* fault, int32_t* offset) {
  return CheckFileName(entry, kSoundFileNameBytes, "wav", fault, offset);
}

// Works in passes: counts and flags, then all texts, then the events in order, and last the
// closing event. The order decides which fault is reported when several exist. On success error is
// left untouched.
int32_t ValidateScript(const ScriptEvent* events, int32_t eventCount, const char (*texts)[kTextCapacity],
                       int32_t textCount, uint32_t scriptFlags, const LevelGrid& grid, int32_t portalCount,
                       LevelLoadError* error) {
  // As unsigned, a negative count becomes a huge one, so a single comparison bounds both ends
  // before the loops index by it.
  if (static_cast<uint32_t>(eventCount) > static_cast<uint32_t>(kMaxScriptEvents)) {
    return Fail(error, LevelRule::kEventCount, -1, eventCount);
  }
  if (static_cast<uint32_t>(textCount) > static_cast<uint32_t>(kMaxTexts)) {
    return Fail(error, LevelRule::kTextCount, -1, textCount);
  }
  if ((scriptFlags & ~1u) != 0) return Fail(error, LevelRule::kScriptFlags, -1, scriptFlags);

  for (int32_t t = 0; t < textCount; ++t) {
    int32_t b = 0;
    while (b < kTextCapacity && texts[t][b] != '\0') {
      uint8_t c = static_cast<uint8_t>(texts[t][b]);
      // Line feed is the one control code below 0x20 that is let through; bytes of 0x7F and above
      // pass too. The detail is the byte's offset in the text.
      if (c != 0x0A && c < 0x20) return Fail(error, LevelRule::kTextByte, t, c, b);
      ++b;
    }
    // b reaches the capacity only when no NUL was found. Bytes after the first NUL are not
    // examined.
    if (b == kTextCapacity) return Fail(error, LevelRule::kTextNoNul, t, 0);
  }

  const uint32_t texts32 = static_cast<uint32_t>(textCount);
  for (int32_t i = 0; i < eventCount; ++i) {
    const ScriptEvent& e = events[i];
    // Equal times are allowed: 10, 10, 20 passes, while 10, 5 is refused with value 5 and detail
    // 10.
    if (i > 0 && e.time < events[i - 1].time) return Fail(error, LevelRule::kEventTimeOrder, i, e.time, events[i - 1].time);
    if (e.opcode > 8) return Fail(error, LevelRule::kEventOpcode, i, e.opcode);
    if (e.flag > (e.opcode == 6 ? 1 : 0)) return Fail(error, LevelRule::kEventFlag, i, e.flag, e.opcode);

    uint32_t duration = 0;
    switch (e.opcode) {
      case 0:
        // Together with the check after the loop, this gives a script that has events exactly one
        // opcode 0, in last place. A script with no events is valid.
        if (i != eventCount - 1) return Fail(error, LevelRule::kEndNotLast, i, 0);
        break;
      case 1:
        if (e.paramA > kMaxTicks) return Fail(error, LevelRule::kEventTicks, i, e.paramA, 1);
        duration = e.paramA;
        break;
      case 2: {
        // Both limits must hold before the cell index is formed. With 64-unit cells, the target
        // 200, 70 lies in column 200 >> 6 = 3 and row 70 >> 6 = 1.
        if (e.paramA >= 2048u) return Fail(error, LevelRule::kMoveTargetX, i, e.paramA);
        if (e.paramB >= 2048u) return Fail(error, LevelRule::kMoveTargetY, i, e.paramB);
        int32_t cell = static_cast<int32_t>((e.paramB >> kCellShift) * kGridSize + (e.paramA >> kCellShift));
        if (!IsEnterableCode(grid.cells[cell])) return Fail(error, LevelRule::kMoveTargetCell, i, grid.cells[cell], cell);
        if (e.paramC > kMaxTicks) return Fail(error, LevelRule::kEventTicks, i, e.paramC, 2);
        duration = e.paramC;
        break;
      }
      case 3:
        if (e.paramA > static_cast<uint32_t>(kAngleMask)) return Fail(error, LevelRule::kTurnAngle, i, e.paramA);
        if (e.paramB > kMaxTicks) return Fail(error, LevelRule::kEventTicks, i, e.paramB, 3);
        duration = e.paramB;
        break;
      case 4:
        // With no texts the limit is 0, so every caption is refused.
        if (e.paramA >= texts32) return Fail(error, LevelRule::kCaptionText, i, e.paramA, textCount);
        if (e.paramB > kMaxTicks) return Fail(error, LevelRule::kEventTicks, i, e.paramB, 4);
        duration = e.paramB;
        break;
      case 5:
        break;
      case 6:
        // With all bits set no text is named and the checks are skipped; any other value must be a
        // text index.
        if (e.paramA != 0xFFFFFFFFu) {
          if (e.paramA >= texts32) return Fail(error, LevelRule::kSoundText, i, e.paramA, textCount);
          FileNameFault fault;
          int32_t offset = 0;
          const char* entry = texts[e.paramA];
          // Stricter than the text pass: the name must end within its first 64 bytes, so a longer
          // entry may serve as a caption but not here. The detail is the text's index.
          if (IsValidSoundFileName(entry, &fault, &offset) == 0) {
            return FailName(error, LevelRule::kSoundName, i, entry, fault, offset, e.paramA);
          }
        }
        break;
      case 7:
        if (e.paramA > 16u) return Fail(error, LevelRule::kFadeLevel, i, e.paramA);
        if (e.paramB > kMaxTicks) return Fail(error, LevelRule::kEventTicks, i, e.paramB, 7);
        duration = e.paramB;
        break;
      case 8:
        // Only the index is checked here; the portal records themselves are checked later in
        // StageLevel.
        if (e.paramA >= static_cast<uint32_t>(portalCount)) {
          return Fail(error, LevelRule::kChangeLevelPortal, i, e.paramA, portalCount);
        }
        break;
      default:
        break;
    }
    // Added in 64 bits so that a huge time cannot wrap round to a small sum. Time 65000 with
    // duration 535 ends at 65535 and passes; 536 is refused.
    if (uint64_t{e.time} + duration > kLastSceneTick) return Fail(error, LevelRule::kEventSpan, i, e.time, duration);
  }

  if (eventCount > 0 && events[eventCount - 1].opcode != 0) {
    return Fail(error, LevelRule::kScriptNoEnd, eventCount - 1, events[eventCount - 1].opcode);
  }
  return 1;
}

int32_t LoadLevel(Engine& engine, const char* path, int32_t startX, int32_t startY, int32_t startAngle,
                  LevelLoadError* error) {
  LevelStaging& s = engine.levelStaging;
  // The reported value is the shortest length that is too long, not the length of the path given.
  if (ResolveLevelPath(path, s.path) == 0) return Fail(error, LevelRule::kPathTooLong, -1, kMaxLevelPathChars + 1);
  return LoadStagedPath(engine, startX, startY, startAngle, error);
}

int32_t LoadLevelFromExactPath(Engine& engine, const char* path, int32_t startX, int32_t startY,
                               int32_t startAngle, LevelLoadError* error) {
  LevelStaging& s = engine.levelStaging;
  // Cleared first, so a refusal below does not leave the previous load's path in the staging
  // record.
  s.path[0] = '\0';
  // Unlike LoadLevel, an empty path does not fall back to the default level, and no prefix is
  // added.
  if (path == nullptr || path[0] == '\0') return Fail(error, LevelRule::kCannotOpen, -1, 0);
  int32_t length = 0;
  while (path[length] != '\0') {
    // Reached only when there is one more character to store, so a path of exactly the limit is
    // accepted.
    if (length == kMaxLevelPathChars) {
      s.path[0] = '\0';
      return Fail(error, LevelRule::kPathTooLong, -1, kMaxLevelPathChars + 1);
    }
    s.path[length] = path[length];
    ++length;
  }
  s.path[length] = '\0';
  return LoadStagedPath(engine, startX, startY, startAngle, error);
}

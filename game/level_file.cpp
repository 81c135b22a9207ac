// The level loader: path resolution, and staging and checking a level file. Installing a staged file is the
// caller's (LoadLevel, game/level_load.h).
#include "game/level_file.h"

#include <bit>

#include "cutscene/script_rules.h"
#include "light/lighting.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "world/level_rules.h"
#include "world/texture_atlas.h"

// Entity, portal, event, light and lightmap blocks are read straight into their in-memory records, which have
// the files' little-endian layout.
static_assert(std::endian::native == std::endian::little);
// The block reads take count times one of these byte constants straight into an array of records.
// A record of any other size would put every element after the first at the wrong offset, so a
// changed record must fail here, at compile time.
static_assert(sizeof(EntityRecord) == kLevelEntityBytes);
static_assert(sizeof(PortalRecord) == kLevelPortalBytes);
static_assert(sizeof(ScriptEvent) == kLevelEventBytes);
static_assert(sizeof(LightingHeader) == kLevelLightingHeaderBytes);
static_assert(sizeof(LightSource) == kLevelLightBytes);
static_assert(sizeof(LevelGrid) == kLevelGridBytes);

namespace {

using rules::Fail;
using rules::FailName;
using rules::Keep;

// Copies the header field by field because LevelFileHeader does not have the file's layout. The
// magic and seven 16-bit words end at byte 18, the compiler aligns ceilingColour to 20, and the
// struct takes 40 bytes against the file's 38. Nothing is judged here; CheckHeader does that on
// the decoded values.
void DecodeHeader(const uint8_t* bytes, LevelFileHeader& header) {
  for (int32_t i = 0; i < 4; ++i) header.magic[i] = bytes[kLevelHeaderMagicAt + i];
  header.version = ReadLe16(bytes + kLevelHeaderVersionAt);
  header.width = ReadLe16(bytes + kLevelHeaderWidthAt);
  header.height = ReadLe16(bytes + kLevelHeaderHeightAt);
  header.startX = ReadLe16(bytes + kLevelHeaderStartXAt);
  header.startY = ReadLe16(bytes + kLevelHeaderStartYAt);
  header.startAngle = ReadLe16(bytes + kLevelHeaderStartAngleAt);
  header.entityCount = ReadLe16(bytes + kLevelHeaderEntityCountAt);
  header.ceilingColour = ReadLe32(bytes + kLevelHeaderCeilingColourAt);
  header.floorColour = ReadLe32(bytes + kLevelHeaderFloorColourAt);
  header.portalCount = ReadLe16(bytes + kLevelHeaderPortalCountAt);
  header.eventCount = ReadLe16(bytes + kLevelHeaderEventCountAt);
  header.textCount = ReadLe16(bytes + kLevelHeaderTextCountAt);
  header.scriptFlags = ReadLe16(bytes + kLevelHeaderScriptFlagsAt);
  header.lightCount = ReadLe16(bytes + kLevelHeaderLightCountAt);
  header.reserved = ReadLe16(bytes + kLevelHeaderReservedAt);
}

// One block in one read call, which must deliver exactly the bytes asked for. An empty block reads nothing.
bool ReadBlock(platform::File file, void* destination, int64_t bytes, LevelBlock block, LevelLoadError* error) {
  if (bytes == 0) return true;
  int64_t got = platform::ReadFile(file, destination, static_cast<size_t>(bytes));
  // A negative result ends up here too, since bytes is above zero by now. It is passed on as it
  // is, and the formatter shows it as 0 bytes read.
  if (got != bytes) {
    Fail(error, LevelRule::kShortRead, static_cast<int32_t>(block), got, bytes);
    return false;
  }
  return true;
}

// Header checks, in the file's rule order; fills the counts in effect.
int32_t CheckHeader(LevelStaging& s, LevelLoadError* error) {
  const LevelFileHeader& h = s.header;
  for (int32_t i = 0; i < 4; ++i) {
    // The four bytes found are reported as one little-endian number, which the formatter takes
    // apart again from the lowest byte up.
    if (h.magic[i] != static_cast<uint8_t>(kLevelMagic[i]))
      return Fail(error, LevelRule::kMagic, -1, ReadLe32(s.headerBytes + kLevelHeaderMagicAt));
  }
  // The chain stops at the first rule that fails, so the order decides which reason is reported.
  // The version comes first because the tests below use it to choose which other fields mean
  // anything.
  if (!Keep(error, LevelRule::kVersion, -1, h.version) || !Keep(error, LevelRule::kWidth, -1, h.width) ||
      !Keep(error, LevelRule::kHeight, -1, h.height) || !Keep(error, LevelRule::kHeaderStartX, -1, h.startX) ||
      !Keep(error, LevelRule::kHeaderStartY, -1, h.startY) ||
      !Keep(error, LevelRule::kHeaderStartAngle, -1, h.startAngle) ||
      !Keep(error, LevelRule::kEntityCount, -1, h.entityCount)) {
    return 0;
  }
  // The counts have to be within their limits before ReadBlocks runs, because it reads that many
  // records into arrays of fixed size.
  if (h.version >= kLevelPortalsSince && !Keep(error, LevelRule::kPortalCount, -1, h.portalCount)) return 0;
  if (h.version >= kLevelScriptSince) {
    if (!Keep(error, LevelRule::kEventCount, -1, h.eventCount) ||
        !Keep(error, LevelRule::kTextCount, -1, h.textCount))
      return 0;
  }
  if (h.version >= kLevelLightingSince) {
    if (!Keep(error, LevelRule::kReserved, -1, h.reserved) ||
        !Keep(error, LevelRule::kLightCount, -1, h.lightCount))
      return 0;
  }
  s.version = h.version;
  s.entityCount = h.entityCount;
  // From here on these counts can be used without asking for the version. If a version 1 header
  // holds 7 in the portalCount bytes, header.portalCount stays 7 but the staged count is 0, so no
  // portal block is expected, read or checked.
  s.portalCount = h.version >= kLevelPortalsSince ? h.portalCount : 0;
  s.eventCount = h.version >= kLevelScriptSince ? h.eventCount : 0;
  s.textCount = h.version >= kLevelScriptSince ? h.textCount : 0;
  s.scriptFlags = h.version >= kLevelScriptSince ? h.scriptFlags : 0u;
  s.lightCount = h.version >= kLevelLightingSince ? h.lightCount : 0;
  return 1;
}

// Uses the counts in effect, so CheckHeader must have run. The products are made in 64 bits to
// match the size the platform reports.
int64_t ExpectedFileSize(const LevelStaging& s) {
  int64_t size = kLevelHeaderBytes + kLevelGridBytes + int64_t{kLevelEntityBytes} * s.entityCount +
                 int64_t{kLevelPortalBytes} * s.portalCount + int64_t{kLevelEventBytes} * s.eventCount +
                 int64_t{kLevelTextBytes} * s.textCount;
  // The lighting header and the lightmap have a fixed size and are present even with no lights, so
  // a lightCount of 0 cannot stand for their absence and the version has to be asked.
  if (s.version >= kLevelLightingSince)
    size += kLevelLightingHeaderBytes + kLevelLightmapBytes + int64_t{kLevelLightBytes} * s.lightCount;
  return size;
}

// The header: read, decoded and checked, and the file's size against what its counts ask for.
int32_t ReadHeader(LevelStaging& s, platform::File file, LevelLoadError* error) {
  if (!ReadBlock(file, s.headerBytes, kLevelHeaderBytes, LevelBlock::kHeader, error)) return 0;
  DecodeHeader(s.headerBytes, s.header);
  if (CheckHeader(s, error) == 0) return 0;

  int64_t expected = ExpectedFileSize(s);
  int64_t size = platform::FileSize(file);
  // The match must be exact: a file cut short and one with extra bytes at its end are both refused
  // before any block is read. The expected size travels as the detail, so the message can name
  // both numbers.
  if (size != expected) return Fail(error, LevelRule::kFileSize, -1, size, expected);
  return 1;
}

// Every block after the header, in file order, each in one read.
bool ReadBlocks(LevelStaging& s, platform::File file, LevelLoadError* error) {
  // There is no seek between blocks. Each read starts where the last one ended, so these calls
  // must stay in file order and agree with the terms of ExpectedFileSize. Records beyond a count
  // keep whatever an earlier load left in the array.
  if (!ReadBlock(file, s.grid.cells, kLevelGridBytes, LevelBlock::kGrid, error)) return false;
  if (!ReadBlock(file, s.entities, int64_t{kLevelEntityBytes} * s.entityCount, LevelBlock::kEntities, error))
    return false;
  if (!ReadBlock(file, s.portals, int64_t{kLevelPortalBytes} * s.portalCount, LevelBlock::kPortals, error))
    return false;
  if (!ReadBlock(file, s.events, int64_t{kLevelEventBytes} * s.eventCount, LevelBlock::kEvents, error))
    return false;
  if (!ReadBlock(file, s.texts, int64_t{kLevelTextBytes} * s.textCount, LevelBlock::kTexts, error)) return false;

  if (s.version < kLevelPortalsSince) {  // 16.16 positions: the fraction is dropped
    // A stored x of 0x00058000, which is 5.5, becomes 5. This must happen before CheckStagedLevel,
    // whose entity rules expect world units.
    for (int32_t i = 0; i < s.entityCount; ++i) {
      s.entities[i].x >>= kVersion1PositionShift;
      s.entities[i].y >>= kVersion1PositionShift;
    }
  }

  // Lighting: the reset values unless the file brings its own block.
  s.lightingHeader = LightingHeader{};
  // Staging is reused from load to load, so without this reset a file older than the lighting
  // block would take on the lightmap of the file before it. The lights array needs no reset, as
  // its count is 0 for such a file.
  for (uint32_t& colour : s.lightmap) colour = kDefaultLightmapColour;
  if (s.version >= kLevelLightingSince) {
    if (!ReadBlock(file, &s.lightingHeader, kLevelLightingHeaderBytes, LevelBlock::kLightingHeader, error))
      return false;
    if (!ReadBlock(file, s.lights, int64_t{kLevelLightBytes} * s.lightCount, LevelBlock::kLights, error))
      return false;
    if (!ReadBlock(file, s.lightmap, kLevelLightmapBytes, LevelBlock::kLightmap, error)) return false;
  }
  return true;
}

// The start pose: the caller's (startX != kUseFileStartPose) or the file's; the staged-level rules check it.
void ChooseStartPose(LevelStaging& s, int32_t startX, int32_t startY, int32_t startAngle) {
  // startX alone decides for all three values. With (-1, 7, 90) the 7 and the 90 are ignored and
  // the header's pose is used; with (3, 7, 90) all three are the caller's. A startX of -2 also
  // counts as the caller's and is then refused by the range rule.
  s.startFromCaller = startX != kUseFileStartPose ? 1 : 0;
  s.startX = s.startFromCaller != 0 ? startX : s.header.startX;
  s.startY = s.startFromCaller != 0 ? startY : s.header.startY;
  s.startAngle = s.startFromCaller != 0 ? startAngle : s.header.startAngle;
}

// Reads a whole open file into the staging record and checks it with the staged-level rules.
int32_t StageOpenFile(LevelStaging& s, platform::File file, int32_t startX, int32_t startY, int32_t startAngle,
                      LevelLoadError* error) {
  if (ReadHeader(s, file, error) == 0) return 0;
  if (!ReadBlocks(s, file, error)) return 0;
  // Comes after the blocks and before the check, which looks up the start cell in the staged grid.
  ChooseStartPose(s, startX, startY, startAngle);
  return CheckStagedLevel(s, kLevelFileRules, error);
}

// Opens staging.path (already resolved), stages and closes.
int32_t StageResolvedPath(LevelStaging& s, int32_t startX, int32_t startY, int32_t startAngle,
                          LevelLoadError* error) {
  platform::File file;
  // After a failed open the file record is used only to tell a directory from other failures, and
  // CloseFile is not called.
  if (!platform::OpenContentFile(s.path, &file)) {
    return Fail(error, file.isDirectory ? LevelRule::kIsDirectory : LevelRule::kCannotOpen, -1, 0);
  }
  int32_t staged = StageOpenFile(s, file, startX, startY, startAngle, error);
  // Closes on success and on refusal alike, which is why the result is held in staged and not
  // returned at once.
  platform::CloseFile(file);
  // Clears a reason left in the caller's record by an earlier refused load. After a refusal the
  // record is left as the failing check filled it.
  if (staged != 0 && error != nullptr) *error = LevelLoadError{};
  return staged;
}

}  // namespace

// Stops at the first broken rule, and later steps lean on earlier ones: coordinates are checked
// before they index the grid. entityCount and portalCount are used directly as loop bounds, so the
// caller must already have kept them within the arrays; for files CheckHeader does.
int32_t CheckStagedLevel(const LevelStaging& s, const StagedLevelRules& rules, LevelLoadError* error) {
  if (ValidateLighting(s.lightingHeader, s.lights, s.lightCount, error) == 0) return 0;
  for (int32_t i = 0; i < kCellCount; ++i) {
    if (!Keep(error, LevelRule::kLightmapColour, i, s.lightmap[i])) return 0;
  }

  // The script rules get the grid and the portal count because events can refer to both, as a
  // camera move's target cell or as the portal of a level change.
  if (rules.script && ValidateScript(s.events, s.eventCount, s.texts, s.textCount, s.scriptFlags, s.grid,
                                     s.portalCount, error) == 0) {
    return 0;
  }

  for (int32_t i = 0; i < kCellCount; ++i) {
    if (!Keep(error, LevelRule::kGridCode, i, s.grid.cells[i])) return 0;
  }

  for (int32_t i = 0; i < s.entityCount; ++i) {
    const EntityRecord& e = s.entities[i];
    if (!Keep(error, LevelRule::kEntityX, i, e.x) || !Keep(error, LevelRule::kEntityY, i, e.y) ||
        !Keep(error, LevelRule::kEntitySprite, i, e.sprite) || !Keep(error, LevelRule::kEntityScale, i, e.scale)) {
      return 0;
    }
  }

  if (rules.portals) {
    for (int32_t i = 0; i < s.portalCount; ++i) {
      const PortalRecord& p = s.portals[i];
      // These two checks must come before the cell index is formed below, or a bad coordinate
      // would read outside the grid.
      if (!Keep(error, LevelRule::kPortalCellX, i, p.cellX) || !Keep(error, LevelRule::kPortalCellY, i, p.cellY))
        return 0;
      FileNameFault fault;
      int32_t offset = 0;
      if (IsValidLevelFileName(p.fileName, &fault, &offset) == 0) {
        return FailName(error, LevelRule::kPortalFileName, i, p.fileName, fault, offset);
      }
      if (!Keep(error, LevelRule::kPortalDestX, i, p.destX) || !Keep(error, LevelRule::kPortalDestY, i, p.destY) ||
          !Keep(error, LevelRule::kPortalDestAngle, i, p.destAngle) ||
          !Keep(error, LevelRule::kPortalFade, i, p.fade)) {
        return 0;
      }
      // Cells are numbered row by row, so x 3, y 2 is cell 2 * kGridSize + 3.
      int32_t cell = p.cellY * kGridSize + p.cellX;
      // The cell only has to be enterable. A portal record may therefore lie on a cell whose code
      // is not the portal code; the loop after this one covers the opposite direction.
      if (!IsEnterableCode(s.grid.cells[cell]))
        return Fail(error, LevelRule::kPortalCell, i, s.grid.cells[cell], cell);
      // Compares with earlier records only, so each pair is met once. If portals 1 and 4 share a
      // cell, the fault is reported for portal 4 with 1 as its value.
      for (int32_t j = 0; j < i; ++j) {
        if (s.portals[j].cellX == p.cellX && s.portals[j].cellY == p.cellY) {
          return Fail(error, LevelRule::kPortalDuplicate, i, j, cell);
        }
      }
    }

    // Every cell with the portal code needs a record. The index reported here is the cell's, not a
    // portal's, as there is no portal to name.
    for (int32_t cell = 0; cell < kCellCount; ++cell) {
      if (s.grid.cells[cell] != kCellPortal) continue;
      bool found = false;
      for (int32_t j = 0; j < s.portalCount && !found; ++j) {
        found = s.portals[j].cellY * kGridSize + s.portals[j].cellX == cell;
      }
      if (!found) return Fail(error, LevelRule::kPortalMissing, cell, kCellPortal);
    }
  }

  if (rules.startCell) {
    // Passed along as the detail, so the message can tell a start the caller asked for from the
    // file's own.
    const int32_t fromCaller = s.startFromCaller;
    if (!Keep(error, LevelRule::kStartX, -1, s.startX, fromCaller) ||
        !Keep(error, LevelRule::kStartY, -1, s.startY, fromCaller) ||
        !Keep(error, LevelRule::kStartAngle, -1, s.startAngle, fromCaller)) {
      return 0;
    }
    // Formed only after both coordinates have passed their range rules, since it indexes the grid.
    int32_t startCell = s.startY * kGridSize + s.startX;
    if (!IsEnterableCode(s.grid.cells[startCell])) {
      return Fail(error, LevelRule::kStartCell, startCell, s.grid.cells[startCell], fromCaller);
    }
  }
  return 1;
}

// out is emptied before path is looked at, so path must not point into out: it would read as empty
// and give the default path.
int32_t ResolveLevelPath(const char* path, char (&out)[kPathCapacity]) {
  out[0] = '\0';
  if (path == nullptr || path[0] == '\0') path = kLevelFileDefaultPath;

  // path[1] can be read because path is not empty here; for a path of one character it is the
  // ending NUL. Only the colon is tested, not the letter before it.
  bool asGiven = path[1] == ':' || path[0] == '\\' || path[0] == '/';
  if (!asGiven) {
    const char* folder = "assets";
    bool inAssets = true;
    // Stops at the first mismatch, a NUL included, so a short path is not read past its end, and
    // path[6] is looked at only after six matches. "Assets/a.dat" stays as it is, while
    // "assets2\a.dat" becomes "assets\assets2\a.dat".
    for (int32_t i = 0; i < 6 && inAssets; ++i) inAssets = LowerAscii(path[i]) == folder[i];
    asGiven = inAssets && (path[6] == '\\' || path[6] == '/');
  }
  const char* prefix = asGiven ? "" : "assets\\";

  int32_t length = 0;
  for (const char* p = prefix; *p != '\0'; ++p) out[length++] = *p;
  for (const char* p = path; *p != '\0'; ++p) {
    // Tested before the write, which keeps one place for the NUL. With the limit of 258 and the
    // seven characters of the prefix, a relative path can have 251 characters; the 252nd empties
    // out and refuses the path.
    if (length == kMaxLevelPathChars) {
      out[0] = '\0';
      return 0;
    }
    out[length++] = *p;
  }
  out[length] = '\0';
  return 1;
}

int32_t StageLevel(LevelStaging& s, const char* path, int32_t startX, int32_t startY, int32_t startAngle,
                   LevelLoadError* error) {
  // The value is one more than the limit, not the real length, because the copy stops at the first
  // character too many.
  if (ResolveLevelPath(path, s.path) == 0) return Fail(error, LevelRule::kPathTooLong, -1, kMaxLevelPathChars + 1);
  return StageResolvedPath(s, startX, startY, startAngle, error);
}

int32_t StageLevelFromExactPath(LevelStaging& s, const char* path, int32_t startX, int32_t startY,
                                int32_t startAngle, LevelLoadError* error) {
  // Emptied first so that a refusal leaves no old path behind. For the same reason path must not
  // be staging.path itself.
  s.path[0] = '\0';
  // Unlike ResolveLevelPath, a missing path does not fall back to the default file.
  if (path == nullptr || path[0] == '\0') return Fail(error, LevelRule::kCannotOpen, -1, 0);
  int32_t length = 0;
  while (path[length] != '\0') {
    if (length == kMaxLevelPathChars) {
      s.path[0] = '\0';
      return Fail(error, LevelRule::kPathTooLong, -1, kMaxLevelPathChars + 1);
    }
    s.path[length] = path[length];
    ++length;
  }
  s.path[length] = '\0';
  return StageResolvedPath(s, startX, startY, startAngle, error);
}

// The save file's one field list (SaveFields), walked by the writer and the reader alike, its checks and the
// install of a checked save.
#include "app/save_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "world/texture_atlas.h"

namespace {

// The saved records hold exactly the fields the field list writes: a member added to one of them must be
// added to SaveFields (and to docs/save-format.md, with kSaveVersion raised) before this builds again.
static_assert(sizeof(World) == kSaveWorldBytes);
static_assert(sizeof(PlayerState) == kSavePlayerBytes);
// The field list writes these two as one run of three 32-bit values (moveRemainderX,
// moveRemainderY, lastTriggerCell), so their sizes are summed here.
static_assert(sizeof(MovementState) + sizeof(PortalTrigger) == kSaveMotionBytes);
static_assert(sizeof(ScriptData) == kSaveScriptBytes);
static_assert(sizeof(LightingState) == kSaveLightingBytes);
static_assert(sizeof(CutsceneState) == kSaveCutsceneBytes);
static_assert(sizeof(TransitionState) == kSaveTransitionBytes);
static_assert(sizeof(MessageLine) == kSaveMessageBytes);
// The list writes five 32-bit options and the single byte minimapShown, 21 bytes in all, while
// alignment rounds the struct in memory up to 24.
static_assert(sizeof(GameOptions) == kSaveOptionsBytes + 3);  // the flag byte and its padding

// ---- The writer and the reader: one call per field, little-endian ----

class Writer {
 public:
  // The writer knows no end: out must have room for the whole save before the first call, because
  // at_ moves on with each field unchecked.
  explicit Writer(uint8_t* out) : at_(out) {}
  // The unnamed first parameter is the field's name, which only the reader needs. It is kept so
  // that both classes take the same calls and SaveFields compiles with either.
  void U8(const char*, const uint8_t& v) { *at_++ = v; }
  void U16(const char*, const uint16_t& v) {
    // The low byte goes first by shifting, not by copying memory, so the file is the same on a
    // big-endian host: 0x1234 is written as 34 12.
    U8(nullptr, static_cast<uint8_t>(v));
    U8(nullptr, static_cast<uint8_t>(v >> 8));
  }
  void U32(const char*, const uint32_t& v) {
    U16(nullptr, static_cast<uint16_t>(v));
    U16(nullptr, static_cast<uint16_t>(v >> 16));
  }
  // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF and the reader's cast
  // back gives -1 again.
  void I32(const char*, const int32_t& v) { U32(nullptr, static_cast<uint32_t>(v)); }
  void U64(const char*, const uint64_t& v) {
    U32(nullptr, static_cast<uint32_t>(v));
    U32(nullptr, static_cast<uint32_t>(v >> 32));
  }
  // Copies memory as it lies, with no byte order applied. Use it for arrays of single bytes only
  // (cells, paths, texts); wider elements must go through U16, U32 or U64 one by one.
  void Bytes(const char*, const void* bytes, size_t count) {
    std::memcpy(at_, bytes, count);
    at_ += count;
  }
  // One past the last byte written; EncodeSave subtracts the buffer's start from it to get the
  // length so far.
  uint8_t* At() const { return at_; }

 private:
  uint8_t* at_;
};

// Reads from [begin, end); the first field that does not fit stops the reading and is named in fault.
class Reader {
 public:
  // The start must not lie beyond the end, since Take subtracts one from the other. The fault is
  // kept by reference and must outlive the reader.
  Reader(const uint8_t* data, size_t at, size_t end, SaveFault& fault)
      : data_(data), at_(at), end_(end), fault_(fault) {}
  void U8(const char* field, uint8_t& v) {
    // Take has already moved at_ past the field, so the value lies just behind it. The other
    // reading methods step back in the same way, and all of them leave their target untouched when
    // the field does not fit.
    if (Take(field, 1)) v = data_[at_ - 1];
  }
  void U16(const char* field, uint16_t& v) {
    if (Take(field, 2)) v = ReadLe16(data_ + at_ - 2);
  }
  void U32(const char* field, uint32_t& v) {
    if (Take(field, 4)) v = ReadLe32(data_ + at_ - 4);
  }
  void I32(const char* field, int32_t& v) {
    if (Take(field, 4)) v = static_cast<int32_t>(ReadLe32(data_ + at_ - 4));
  }
  void U64(const char* field, uint64_t& v) {
    if (Take(field, 8)) {
      const uint8_t* p = data_ + at_ - 8;
      // Each half is widened before the shift, because shifting a 32-bit value by 32 is undefined
      // in C++.
      v = static_cast<uint64_t>(ReadLe32(p)) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
    }
  }
  void Bytes(const char* field, void* bytes, size_t count) {
    if (Take(field, count)) std::memcpy(bytes, data_ + at_ - count, count);
  }
  // Failure is lasting, so a caller may walk a whole field list and ask once at the end instead of
  // after each field.
  bool Ok() const { return ok_; }

 private:
  bool Take(const char* field, size_t count) {
    // After the first failure nothing more is read, even a smaller field that would fit; otherwise
    // a later field could overwrite the fault or be read from the wrong place.
    if (!ok_) return false;
    // The bytes left are compared, not at_ + count with the end, so a large count cannot wrap
    // round. With the end at 100 and at_ at 98, a 4-byte field finds 2 bytes left and is refused
    // with offset 98 and value 100.
    if (end_ - at_ < count) {
      ok_ = false;
      fault_.refusal = SaveRefusal::kTruncated;
      fault_.field = field;
      // The offset is where the unfinished field begins, and the value is where the data ends;
      // FormatSaveFault prints both.
      fault_.offset = at_;
      fault_.value = static_cast<int64_t>(end_);
      return false;
    }
    at_ += count;
    return true;
  }
  const uint8_t* data_;
  size_t at_;
  size_t end_;
  SaveFault& fault_;
  bool ok_ = true;
};

// The parts a save holds, as references the field list walks (the writer only reads them).
struct SaveParts {
  // PartsOf and EncodeSave both fill these members by position, so a change of order here must be
  // made in both of them too.
  SaveContent& content;
  uint64_t& ticksRun;
  GameOptions& options;
  World& world;
  MovementState& movement;
  PortalTrigger& portalTrigger;
  ScriptData& script;
  LightingState& lighting;
  CutsceneState& cutscene;
  TransitionState& transition;
  MessageLine& message;
};

// The role stands for all four fields, so a file that ends in any of them is reported by the role
// alone. The path takes its full fixed width whatever its length, which keeps the later fields at
// fixed offsets.
template <typename Io>
void ContentFields(Io& io, const char* role, DemoContentFile& f) {
  io.U16(role, f.pathLength);
  io.Bytes(role, f.path, kDemoContentPathBytes);
  io.U64(role, f.size);
  io.U64(role, f.hash);
}

// Every field after the header, in file order. docs/save-format.md lists the same.
template <typename Io>
void SaveFields(Io& io, const SaveParts& s) {
  // The order of the calls is the file format itself: moving, adding or dropping one shifts
  // everything after it, and older saves would then be misread unless kSaveVersion changes too.
  ContentFields(io, "level file", s.content.level);
  ContentFields(io, "texture pack", s.content.texturePack);
  io.U64("ticks run", s.ticksRun);

  GameOptions& o = s.options;
  io.I32("paused", o.paused);
  io.I32("weaponsEnabled", o.weaponsEnabled);
  io.I32("showWeapons", o.showWeapons);
  io.I32("crosshairShown", o.crosshairShown);
  io.I32("debugHud", o.debugHud);
  io.U8("minimapShown", o.minimapShown);

  World& w = s.world;
  io.Bytes("grid", w.grid.cells, kCellCount);
  io.I32("entityCount", w.entities.entityCount);
  // All the records are stored, not just the first entityCount of them. The portals, events, texts
  // and lights are treated alike, so each save has the same length and DecodeSave can compare it
  // with one constant.
  for (EntityRecord& e : w.entities.records) {
    io.I32("entity x", e.x);
    io.I32("entity y", e.y);
    io.U32("entity sprite", e.sprite);
    io.I32("entity scale", e.scale);
    io.U32("entity distanceSq", e.distanceSq);
    io.U32("entity behaviour", e.behaviour);
  }
  EntityState& es = w.entityStates;
  // The entity states are separate arrays, so the file holds all the kinds, then all the healths,
  // and so on, unlike the records above, which are stored entity by entity.
  for (int32_t& v : es.kind) io.I32("entity kind", v);
  for (int32_t& v : es.health) io.I32("entity health", v);
  for (int32_t& v : es.state) io.I32("entity state", v);
  for (int32_t& v : es.timer) io.I32("entity timer", v);
  for (int32_t& v : es.speed) io.I32("entity speed", v);
  for (int32_t& v : es.range) io.I32("entity range", v);
  io.I32("portalCount", w.portals.portalCount);
  for (PortalRecord& p : w.portals.records) {
    io.U8("portal cellX", p.cellX);
    io.U8("portal cellY", p.cellY);
    io.Bytes("portal fileName", p.fileName, sizeof p.fileName);
    io.U16("portal destX", p.destX);
    io.U16("portal destY", p.destY);
    io.U16("portal destAngle", p.destAngle);
    io.U8("portal fade", p.fade);
    // Stored although its name calls it unused, so that decoding sets every member of the staged
    // record and no byte of an earlier decode stays in it.
    io.U8("portal unused", p.unused);
  }
  PlayerState& p = w.player;
  io.I32("player x", p.x);
  io.I32("player y", p.y);
  io.I32("player angle", p.angle);
  io.I32("player walkSpeed", p.walkSpeed);
  io.I32("player runSpeed", p.runSpeed);
  io.I32("player turnSpeed", p.turnSpeed);
  io.I32("player radius", p.radius);
  io.I32("player currentWeapon", p.currentWeapon);
  io.I32("player health", p.health);
  io.I32("player maxHealth", p.maxHealth);
  io.I32("player ammo", p.ammo);
  io.I32("player maxAmmo", p.maxAmmo);
  io.I32("player score", p.score);
  io.I32("player keys", p.keys);
  io.I32("player fireCooldown", p.fireCooldown);
  io.I32("player muzzleFlashTimer", p.muzzleFlashTimer);
  io.I32("player hurtFlashTimer", p.hurtFlashTimer);
  io.I32("player dead", p.dead);
  io.U32("ceilingColour", w.ceilingColour);
  io.U32("floorColour", w.floorColour);
  io.Bytes("level path", w.currentLevel.path, kPathCapacity);
  io.I32("level startCellX", w.currentLevel.startCellX);
  io.I32("level startCellY", w.currentLevel.startCellY);
  io.I32("level startAngle", w.currentLevel.startAngle);

  io.I32("moveRemainderX", s.movement.moveRemainderX);
  io.I32("moveRemainderY", s.movement.moveRemainderY);
  io.I32("lastTriggerCell", s.portalTrigger.lastTriggerCell);

  ScriptData& sc = s.script;
  io.I32("eventCount", sc.eventCount);
  for (ScriptEvent& e : sc.events) {
    io.U16("event time", e.time);
    io.U8("event opcode", e.opcode);
    io.U8("event flag", e.flag);
    io.U32("event paramA", e.paramA);
    io.U32("event paramB", e.paramB);
    io.U32("event paramC", e.paramC);
  }
  io.I32("textCount", sc.textCount);
  // The reference keeps each text as an array of its full capacity; the bytes after its NUL are
  // saved as well.
  for (auto& text : sc.texts) io.Bytes("text", text, kTextCapacity);
  io.U32("scriptFlags", sc.scriptFlags);

  LightingState& l = s.lighting;
  io.I32("lighting mode", l.settings.mode);
  io.I32("lighting ambient", l.settings.ambient);
  io.I32("flashlightOn", l.settings.flashlightOn);
  io.I32("flashlightRange", l.settings.flashlightRange);
  io.I32("flashlightIntensity", l.settings.flashlightIntensity);
  io.I32("flashlightCone", l.settings.flashlightCone);
  for (LightSource& light : l.lights) {
    io.I32("light x", light.x);
    io.I32("light y", light.y);
    io.I32("light radius", light.radius);
    io.I32("light baseIntensity", light.baseIntensity);
    io.I32("light intensity", light.intensity);
    io.I32("light type", light.type);
    io.I32("light flags", light.flags);
    io.U32("light colour", light.colour);
    io.I32("light decay", light.decay);
    io.I32("light spare", light.spare);
  }
  for (uint32_t& colour : l.lightmap) io.U32("lightmap", colour);
  io.U32("lightAnimCounter", l.lightAnimCounter);

  CutsceneState& c = s.cutscene;
  io.I32("cutscene active", c.active);
  io.I32("cutscene startRequested", c.startRequested);
  io.U32("cutscene sceneTick", c.sceneTick);
  io.U32("cutscene nextEvent", c.nextEvent);
  io.U32("cutscene waitTicks", c.waitTicks);
  io.I32("cutscene captionIndex", c.captionIndex);
  io.U32("cutscene captionEndTick", c.captionEndTick);
  io.I32("cutscene sceneFade", c.sceneFade);
  io.I32("camera x", c.camera.x);
  io.I32("camera y", c.camera.y);
  io.I32("camera angle", c.camera.angle);
  io.I32("move fromX", c.move.fromX);
  io.I32("move fromY", c.move.fromY);
  io.I32("move toX", c.move.toX);
  io.I32("move toY", c.move.toY);
  io.U32("move duration", c.move.duration);
  io.U32("move elapsed", c.move.elapsed);
  io.I32("turn fromAngle", c.turn.fromAngle);
  io.I32("turn delta", c.turn.delta);
  io.U32("turn duration", c.turn.duration);
  io.U32("turn elapsed", c.turn.elapsed);
  io.I32("fade fromLevel", c.fade.fromLevel);
  io.I32("fade toLevel", c.fade.toLevel);
  io.U32("fade duration", c.fade.duration);
  io.U32("fade elapsed", c.fade.elapsed);
  io.Bytes("soundPath", c.soundPath, sizeof c.soundPath);

  TransitionState& t = s.transition;
  io.I32("transition state", t.state);
  io.I32("transition fadeLevel", t.fadeLevel);
  io.Bytes("transition destFile", t.destFile, sizeof t.destFile);
  io.I32("transition destX", t.destX);
  io.I32("transition destY", t.destY);
  io.I32("transition destAngle", t.destAngle);
  io.I32("loadErrorTimer", t.loadErrorTimer);

  io.Bytes("message text", s.message.text, kMessageCapacity);
  io.I32("message ticksLeft", s.message.ticksLeft);
  io.U32("message colour", s.message.colour);
}

// Nothing is copied: the reader writes through these references straight into the staging, which
// must outlive the result. The staging's level member is left out because it is not saved;
// CheckLevelPart fills it from the other parts.
SaveParts PartsOf(SaveStaging& s) {
  return SaveParts{s.content, s.ticksRun, s.options,  s.world,      s.movement, s.portalTrigger,
                   s.script,  s.lighting, s.cutscene, s.transition, s.message};
}

// ---- The checks of a decoded save ----

int32_t Refuse(SaveFault& fault, SaveRefusal refusal, const char* field, int64_t value) {
  // Returns 0 so that a check can refuse and return in one statement. The offset and the level
  // fault are left as they are, which is why DecodeSave sets the offset itself before some of its
  // refusals.
  fault.refusal = refusal;
  fault.field = field;
  fault.value = value;
  return 0;
}

// A field that must lie in [low, high].
bool InRange(SaveFault& fault, const char* field, int64_t value, int64_t low, int64_t high) {
  // Both bounds are included. The 64-bit parameters take signed and unsigned 32-bit fields alike
  // without wrapping: a colour of 0xFFFFFFFF arrives as 4294967295, not as -1, and fails its upper
  // bound.
  if (value >= low && value <= high) return true;
  Refuse(fault, SaveRefusal::kField, field, value);
  return false;
}

// A text that fills its whole capacity is refused, because later code reads it as a C string.
// There is no single bad value to show, so the fault carries the capacity.
bool HasNul(SaveFault& fault, const char* field, const char* text, size_t capacity) {
  if (std::memchr(text, '\0', capacity) != nullptr) return true;
  Refuse(fault, SaveRefusal::kField, field, static_cast<int64_t>(capacity));
  return false;
}

bool ContentPathHolds(SaveFault& fault, const char* role, const DemoContentFile& f) {
  // The length test must come first, since the last test uses the length as an index. The path
  // must have no NUL within its length and one right after it: for length 5, bytes 0 to 4 are not
  // NUL and byte 5 is. Length 0, which stands for no file, passes when the first byte is NUL.
  if (f.pathLength >= kDemoContentPathBytes || std::memchr(f.path, '\0', f.pathLength) != nullptr ||
      f.path[f.pathLength] != '\0') {
    Refuse(fault, SaveRefusal::kField, role, f.pathLength);
    return false;
  }
  return true;
}

// Everything the level loader checks, over the level part of the save rebuilt as its staging: the counts,
// the grid as doors left it, the entities, portals, script and texts, the lighting settings and the active
// lights, the lightmap and the start cell a restart uses.
int32_t CheckLevelPart(SaveStaging& s, SaveFault& fault) {
  LevelStaging& level = s.level;
  const World& w = s.world;
  // The counts come before everything else here: the loop over the texts below uses one as its
  // limit, and CheckPlayPart later relies on the event and text counts being in range.
  if (!InRange(fault, "entityCount", w.entities.entityCount, 0, kMaxEntities)) return 0;
  if (!InRange(fault, "portalCount", w.portals.portalCount, 0, kMaxPortals)) return 0;
  if (!InRange(fault, "eventCount", s.script.eventCount, 0, kMaxScriptEvents)) return 0;
  if (!InRange(fault, "textCount", s.script.textCount, 0, kMaxTexts)) return 0;
  // Only the texts in use must end in a NUL; the slots from textCount on may hold anything.
  for (int32_t i = 0; i < s.script.textCount; ++i) {
    if (!HasNul(fault, "text", s.script.texts[i], kTextCapacity)) return 0;
  }
  // From here on the saved parts are copied into the form the level loader stages, so that a save
  // is held to the same rules as a level file without a second set of checks.
  level.grid = w.grid;
  level.entityCount = w.entities.entityCount;
  std::memcpy(level.entities, w.entities.records, sizeof level.entities);
  level.portalCount = w.portals.portalCount;
  std::memcpy(level.portals, w.portals.records, sizeof level.portals);
  level.eventCount = s.script.eventCount;
  std::memcpy(level.events, s.script.events, sizeof level.events);
  level.textCount = s.script.textCount;
  std::memcpy(level.texts, s.script.texts, sizeof level.texts);
  level.scriptFlags = s.script.scriptFlags;
  const LightingSettings& ls = s.lighting.settings;
  // The first six values come from the save; the last two are constants, as the saved settings
  // have nothing for them.
  level.lightingHeader = LightingHeader{
      ls.mode, ls.ambient, ls.flashlightOn, ls.flashlightRange, ls.flashlightIntensity, ls.flashlightCone, 1, 0};
  // The active lights, each by the rules of a level's light; the weapons' flash lights (their own type,
  // only in the slots above the level's) by the same rules but the type.
  level.lightCount = 0;
  for (int32_t slot = 0; slot < kLightSlots; ++slot) {
    // A copy, so the change of type below is seen only by the checks and the staged save keeps the
    // light's own type.
    LightSource light = s.lighting.lights[slot];
    if ((light.flags & kLightFlagActive) == 0) continue;
    if (light.type == kLightTypeFlash && slot > kMaxLevelLights) light.type = kLightTypeSteady;
    // There can be more active lights than a level may have, so they are checked in batches: when
    // the array is full and another active light turns up, the full batch is validated and the
    // array starts again from empty. The last batch stays in place for CheckStagedLevel.
    if (level.lightCount == kMaxLevelLights) {
      // Leaving the loop here keeps the failed rule in fault.level, which is tested after the
      // remaining copies.
      if (ValidateLighting(level.lightingHeader, level.lights, level.lightCount, &fault.level) == 0) break;
      level.lightCount = 0;
    }
    level.lights[level.lightCount++] = light;
  }
  std::memcpy(level.lightmap, s.lighting.lightmap, sizeof level.lightmap);
  level.startX = w.currentLevel.startCellX;
  level.startY = w.currentLevel.startCellY;
  level.startAngle = w.currentLevel.startAngle;
  level.startFromCaller = 1;
  std::memcpy(level.path, w.currentLevel.path, sizeof level.path);
  // The first test stops CheckStagedLevel from running over a fault already found in an earlier
  // batch of lights. It needs fault.level to be clear on entry, which DecodeSave sees to by
  // resetting the fault.
  if (fault.level.rule != LevelRule::kNone || CheckStagedLevel(level, kLevelFileRules, &fault.level) == 0) {
    fault.refusal = SaveRefusal::kLevelRule;
    return 0;
  }
  return 1;
}

// The fields of running play the level rules do not cover.
int32_t CheckPlayPart(const SaveStaging& s, SaveFault& fault) {
  const GameOptions& o = s.options;
  // The tests in this function are joined so that the first failure ends them, and the fault
  // therefore names the first bad field in the order written.
  if (!InRange(fault, "paused", o.paused, 0, 1) || !InRange(fault, "weaponsEnabled", o.weaponsEnabled, 0, 1) ||
      !InRange(fault, "showWeapons", o.showWeapons, 0, 1) ||
      !InRange(fault, "crosshairShown", o.crosshairShown, 0, 1) || !InRange(fault, "debugHud", o.debugHud, 0, 1) ||
      !InRange(fault, "minimapShown", o.minimapShown, 0, 1)) {
    return 0;
  }
  const World& w = s.world;
  // Every slot is checked, also those from entityCount on, so an unused slot with a bad kind,
  // speed or range refuses the save too.
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    if (!InRange(fault, "entity kind", w.entityStates.kind[i], kKindInert, kKindBarrel)) return 0;
    if (!InRange(fault, "entity speed", w.entityStates.speed[i], 0, kMaxEntitySpeed)) return 0;
    if (!InRange(fault, "entity range", w.entityStates.range[i], 0, kMaxEntityRange)) return 0;
  }
  const PlayerState& p = w.player;
  if (!InRange(fault, "player x", p.x, 0, kWorldExtent - 1) ||
      !InRange(fault, "player y", p.y, 0, kWorldExtent - 1) ||
      !InRange(fault, "player angle", p.angle, 0, kAngleMask) ||
      !InRange(fault, "player walkSpeed", p.walkSpeed, 0, kMaxPlayerSpeed) ||
      !InRange(fault, "player runSpeed", p.runSpeed, 0, kMaxPlayerSpeed) ||
      !InRange(fault, "player turnSpeed", p.turnSpeed, 0, kAngleMask) ||
      !InRange(fault, "player radius", p.radius, 0, kMaxPlayerRadius) ||
      !InRange(fault, "player currentWeapon", p.currentWeapon, kWeaponNone, kWeaponShotgun) ||
      !InRange(fault, "player dead", p.dead, 0, 1) ||
      !InRange(fault, "ceilingColour", w.ceilingColour, 0, kLevelColourMask) ||
      !InRange(fault, "floorColour", w.floorColour, 0, kLevelColourMask) ||
      !HasNul(fault, "level path", w.currentLevel.path, kPathCapacity)) {
    return 0;
  }
  // Besides the cell numbers 0 to kCellCount - 1, the value -1 is accepted, which matches no cell.
  if (!InRange(fault, "lastTriggerCell", s.portalTrigger.lastTriggerCell, -1, kCellCount - 1)) return 0;
  const CutsceneState& c = s.cutscene;
  // An active cutscene may have nextEvent equal to eventCount, one past the last event: with 12
  // events 12 passes and 13 does not, while a stopped one may hold any value. The caption index
  // may be -1, and with no texts that is the only value that passes. Both limits rely on the
  // counts already checked by CheckLevelPart.
  if (!InRange(fault, "cutscene active", c.active, 0, 1) ||
      !InRange(fault, "cutscene startRequested", c.startRequested, 0, 1) ||
      // A stopped cutscene keeps where it ended, which a later level's script need not reach.
      !InRange(fault, "cutscene nextEvent", c.nextEvent, 0, c.active != 0 ? s.script.eventCount : UINT32_MAX) ||
      !InRange(fault, "cutscene captionIndex", c.captionIndex, -1, s.script.textCount - 1) ||
      !InRange(fault, "cutscene sceneFade", c.sceneFade, 0, kMaxSceneFade) ||
      !InRange(fault, "camera angle", c.camera.angle, 0, kAngleMask) ||
      !HasNul(fault, "soundPath", c.soundPath, sizeof c.soundPath)) {
    return 0;
  }
  // A track under way (duration not 0) is one a script can start: at most its longest span, not yet at its end,
  // between points of the world, from an angle by at most half a turn, between fade levels. An ended track
  // keeps its last values, which nothing reads.
  const MoveTrack& move = c.move;
  // The test for 0 also guards the limit below it: elapsed must be under the duration, and
  // duration - 1 would wrap round for an unsigned 0. A duration of 60 allows elapsed values 0 to
  // 59.
  if (move.duration != 0 && (!InRange(fault, "move duration", move.duration, 1, kMaxScriptTicks) ||
                             !InRange(fault, "move elapsed", move.elapsed, 0, move.duration - 1) ||
                             !InRange(fault, "move fromX", move.fromX, 0, kWorldExtent - 1) ||
                             !InRange(fault, "move fromY", move.fromY, 0, kWorldExtent - 1) ||
                             !InRange(fault, "move toX", move.toX, 0, kWorldExtent - 1) ||
                             !InRange(fault, "move toY", move.toY, 0, kWorldExtent - 1))) {
    return 0;
  }
  const TurnTrack& turn = c.turn;
  // With N = kAngleMask + 1 steps in a full turn, delta runs from -N/2 to N/2 - 1, so a turn of
  // exactly half the circle is accepted only as the negative value.
  if (turn.duration != 0 &&
      (!InRange(fault, "turn duration", turn.duration, 1, kMaxScriptTicks) ||
       !InRange(fault, "turn elapsed", turn.elapsed, 0, turn.duration - 1) ||
       !InRange(fault, "turn fromAngle", turn.fromAngle, 0, kAngleMask) ||
       !InRange(fault, "turn delta", turn.delta, -(kAngleMask + 1) / 2, (kAngleMask + 1) / 2 - 1))) {
    return 0;
  }
  const FadeTrack& fade = c.fade;
  if (fade.duration != 0 && (!InRange(fault, "fade duration", fade.duration, 1, kMaxScriptTicks) ||
                             !InRange(fault, "fade elapsed", fade.elapsed, 0, fade.duration - 1) ||
                             !InRange(fault, "fade fromLevel", fade.fromLevel, 0, kMaxSceneFade) ||
                             !InRange(fault, "fade toLevel", fade.toLevel, 0, kMaxSceneFade))) {
    return 0;
  }
  const TransitionState& t = s.transition;
  // The destination is a cell of the grid, so its limit is kGridSize, unlike the player's
  // position, which is checked against kWorldExtent.
  if (!InRange(fault, "transition state", t.state, kTransitionIdle, kTransitionFadingIn) ||
      !InRange(fault, "transition fadeLevel", t.fadeLevel, 0, kFadeSteps) ||
      !HasNul(fault, "transition destFile", t.destFile, sizeof t.destFile) ||
      !InRange(fault, "transition destX", t.destX, 0, kGridSize - 1) ||
      !InRange(fault, "transition destY", t.destY, 0, kGridSize - 1) ||
      !InRange(fault, "transition destAngle", t.destAngle, 0, kAngleMask) ||
      !InRange(fault, "loadErrorTimer", t.loadErrorTimer, 0, kLoadErrorTicks)) {
    return 0;
  }
  // A level change under way loads its destination: a name by the rules of a portal's.
  if (t.state != kTransitionIdle && !IsValidLevelFileName(t.destFile)) {
    return Refuse(fault, SaveRefusal::kField, "transition destFile", 0);
  }
  const MessageLine& m = s.message;
  // For ticksLeft the upper limit is the type's own, so only negative values are refused.
  if (!HasNul(fault, "message text", m.text, kMessageCapacity) ||
      !InRange(fault, "message ticksLeft", m.ticksLeft, 0, INT32_MAX) ||
      !InRange(fault, "message colour", m.colour, 0, kLevelColourMask)) {
    return 0;
  }
  return 1;
}

// The lengths are compared first, so the byte comparison covers the same number of bytes on both
// sides and ignores what follows the path. Size and hash must agree even when both lengths are 0.
bool SameFile(const DemoContentFile& a, const DemoContentFile& b) {
  return a.pathLength == b.pathLength && std::memcmp(a.path, b.path, a.pathLength) == 0 && a.size == b.size &&
         a.hash == b.hash;
}

// A pathLength of 0 is the mark for no usable file, whether the path is empty, too long to store
// or cannot be digested. The length is set only after the digest succeeds, so CheckSaveContent can
// tell a missing file from a different one by this field alone.
void Digest(const char* path, DemoContentFile& f) {
  f = DemoContentFile{};
  const size_t length = std::strlen(path);
  if (length == 0 || length >= static_cast<size_t>(kDemoContentPathBytes)) return;
  if (DigestContentFile(path, &f.size, &f.hash) != ContentDigest::kDone) return;
  f.pathLength = static_cast<uint16_t>(length);
  // Copies the NUL as well; the test above has left room for it.
  std::memcpy(f.path, path, length + 1);
}

}  // namespace

// The common CRC-32 as zlib computes it, one bit at a time: the ASCII digits 123456789 give
// 0xCBF43926, and no bytes at all give 0. Changing the start value, the polynomial or the final
// inversion would make every existing save fail its checksum.
uint32_t SaveCrc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction makes a mask from the lowest bit, all ones when it is 1 and 0 when it is 0,
    // so the polynomial is applied or not without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Reads both files as they are on disk at the time of the call. A level without a path gets an
// empty record, which CheckSaveContent later compares like any other.
void DigestSaveContent(const World& world, SaveContent& content) {
  Digest(world.currentLevel.path, content.level);
  Digest(kTexturePackPath, content.texturePack);
}

// The buffer must hold kSaveFileBytes. The order is header, field list, checksum, and the return
// value is the number of bytes written.
size_t EncodeSave(const SaveContent& content, uint64_t ticksRun, const GameState& game, uint8_t* out) {
  Writer w(out);
  w.Bytes("magic", kSaveMagic, sizeof kSaveMagic);
  w.U16("version", kSaveVersion);
  w.U16("reserved", 0);
  // The length can be written before the body exists because it is the same for each save.
  w.U32("size", static_cast<uint32_t>(kSaveFileBytes));
  // The field list takes references it may write through; the writer only reads them.
  auto& g = const_cast<GameState&>(game);
  // The tick count binds to this function's own parameter, which lives until the return, so the
  // caller's variable is not involved.
  SaveParts parts{const_cast<SaveContent&>(content),
                  ticksRun,
                  g.options,
                  g.world,
                  g.movement,
                  g.portalTrigger,
                  g.script,
                  g.lighting,
                  g.cutscene,
                  g.transition,
                  g.message};
  SaveFields(w, parts);
  // Measured before the checksum is written, so the checksum covers everything from the magic to
  // the last field but not itself. DecodeSave must cover the same span.
  const size_t body = static_cast<size_t>(w.At() - out);
  w.U32("checksum", SaveCrc32(out, body));
  return static_cast<size_t>(w.At() - out);
}

// Returns 1 only when every check has passed. The staging is filled before the checks, so after a
// 0 it may hold partial or refused values and must not be installed.
int32_t DecodeSave(const uint8_t* data, size_t size, SaveStaging& staging, SaveFault& fault) {
  fault = SaveFault{};
  if (size == 0) return Refuse(fault, SaveRefusal::kEmpty, "", 0);
  // Compares only as many bytes as there are, so that a cut-off save is told apart from another
  // kind of file. The three bytes TAR pass here and are then reported as truncated in the magic at
  // byte 0, while abc is refused as not a save.
  const size_t magicSeen = size < sizeof kSaveMagic ? size : sizeof kSaveMagic;
  if (std::memcmp(data, kSaveMagic, magicSeen) != 0) return Refuse(fault, SaveRefusal::kMagic, "magic", 0);
  Reader header(data, 0, size, fault);
  uint8_t magic[sizeof kSaveMagic];
  uint16_t version = 0;
  uint16_t reserved = 0;
  uint32_t declared = 0;
  header.Bytes("magic", magic, sizeof magic);
  header.U16("version", version);
  if (!header.Ok()) return 0;
  // Checked before the rest of the header is read, since another version need not have the same
  // fields after this point.
  if (version != kSaveVersion) return Refuse(fault, SaveRefusal::kVersion, "version", version);
  header.U16("reserved", reserved);
  header.U32("size", declared);
  if (!header.Ok()) return 0;
  if (reserved != 0) return Refuse(fault, SaveRefusal::kField, "reserved", reserved);
  // This is the size the file claims; its real length is compared only after all fields have been
  // read.
  if (declared != kSaveFileBytes) return Refuse(fault, SaveRefusal::kSize, "size", declared);

  // Every field is read first, so a file that ends early names the field it ends in. The field list covers
  // every member of the staged records (no reset needed, and none of their size on the stack).
  Reader in(data, kSaveHeaderBytes, size, fault);
  SaveFields(in, PartsOf(staging));
  uint32_t checksum = 0;
  in.U32("checksum", checksum);
  // The fault was already filled in by the reader, so nothing is added here.
  if (!in.Ok()) return 0;
  // A shorter file has failed as truncated by now, so this catches extra bytes after the checksum.
  // The offset marks where they begin.
  if (size != kSaveFileBytes) {
    fault.offset = kSaveFileBytes;
    return Refuse(fault, SaveRefusal::kSize, "size", static_cast<int64_t>(size));
  }
  // Done before any value is judged, so that a damaged file is reported as damaged and not as a
  // field out of range.
  const uint32_t computed = SaveCrc32(data, kSaveFileBytes - kSaveChecksumBytes);
  if (checksum != computed) {
    fault.offset = kSaveFileBytes - kSaveChecksumBytes;
    return Refuse(fault, SaveRefusal::kChecksum, "checksum", checksum);
  }

  if (!ContentPathHolds(fault, "level file", staging.content.level) ||
      !ContentPathHolds(fault, "texture pack", staging.content.texturePack)) {
    return 0;
  }
  // The order matters: CheckPlayPart takes the event and text counts as limits, and they are
  // verified only here.
  if (CheckLevelPart(staging, fault) == 0) return 0;
  return CheckPlayPart(staging, fault);
}

// Separate from DecodeSave because it depends on the files on disk, not on the save's bytes. Call
// it on a staging that DecodeSave accepted, since it reads the level path as a C string.
int32_t CheckSaveContent(const SaveStaging& staging, SaveFault& fault) {
  const DemoContentFile* saved[] = {&staging.content.level, &staging.content.texturePack};
  const char* roles[] = {"level file", "texture pack"};
  const char* paths[] = {staging.world.currentLevel.path, kTexturePackPath};
  // The level comes first, so if both files differ only the level is reported.
  for (int i = 0; i < 2; ++i) {
    DemoContentFile here;
    Digest(paths[i], here);
    if (SameFile(*saved[i], here)) continue;
    fault = SaveFault{};
    fault.refusal = SaveRefusal::kOtherContent;
    fault.field = roles[i];
    std::snprintf(fault.path, sizeof fault.path, "%s", paths[i][0] != '\0' ? paths[i] : "(the built-in level)");
    // Tells FormatSaveFault which sentence to use: 0 when the save had no such file, 1 when it had
    // one that cannot be digested now, 2 when both exist but differ. A saved length of 9 against 0
    // here gives 1.
    fault.value = saved[i]->pathLength == 0 ? 0 : (here.pathLength == 0 ? 1 : 2);
    return 0;
  }
  return 1;
}

// Has no way to fail and checks nothing, so the staging must have passed DecodeSave first. The
// staged tick count and content records are not copied here; a caller that needs them takes them
// from the staging.
void InstallSave(GameState& game, const SaveStaging& s) {
  // Any cutscene of the game being left ends, with its sound.
  StopCutscene(game.cutscene, game.requests);
  game.options = s.options;
  game.world = s.world;
  game.movement = s.movement;
  game.portalTrigger = s.portalTrigger;
  game.script = s.script;
  game.lighting = s.lighting;
  // Must follow the StopCutscene call above; stopping afterwards would end the cutscene just
  // restored.
  game.cutscene = s.cutscene;
  game.transition = s.transition;
  game.message = s.message;
}

// Returns out in every case, so the call can stand directly as a print argument. With a size of 0
// nothing is written, not even a NUL; longer messages are cut to fit by snprintf.
const char* FormatSaveFault(const SaveFault& fault, char* out, size_t outSize) {
  if (outSize == 0) return out;
  const auto value = static_cast<long long>(fault.value);
  switch (fault.refusal) {
    case SaveRefusal::kNone: std::snprintf(out, outSize, "no fault"); break;
    case SaveRefusal::kNoFolder:
      std::snprintf(out, outSize, "no save folder (neither XDG_DATA_HOME nor HOME is set)");
      break;
    case SaveRefusal::kMissing: std::snprintf(out, outSize, "there is no such save"); break;
    case SaveRefusal::kDirectory: std::snprintf(out, outSize, "the path names a folder, not a save"); break;
    case SaveRefusal::kUnreadable: std::snprintf(out, outSize, "the file cannot be read"); break;
    case SaveRefusal::kEmpty: std::snprintf(out, outSize, "the file is empty"); break;
    case SaveRefusal::kMagic:
      std::snprintf(out, outSize, "not a save file: it does not begin with \"TARSKSAV\"");
      break;
    case SaveRefusal::kVersion:
      std::snprintf(out, outSize, "save format version %lld is not known (this program reads version %u)", value,
                    static_cast<unsigned>(kSaveVersion));
      break;
    case SaveRefusal::kTruncated:
      std::snprintf(out, outSize, "truncated: the file ends inside the field %s at byte %zu (%lld bytes)",
                    fault.field, fault.offset, value);
      break;
    case SaveRefusal::kSize:
      std::snprintf(out, outSize, "a size of %lld bytes (a save of this version has %zu)", value, kSaveFileBytes);
      break;
    case SaveRefusal::kChecksum:
      // The number shown is the checksum stored in the file, not the one computed from its
      // contents.
      std::snprintf(out, outSize, "the checksum 0x%08llX does not match the contents (damaged)",
                    static_cast<unsigned long long>(fault.value));
      break;
    case SaveRefusal::kField:
      std::snprintf(out, outSize, "bad field %s: %lld is out of its range", fault.field, value);
      break;
    case SaveRefusal::kLevelRule: {
      // The level's own message is built first and then placed inside this one, so it may be
      // shortened twice: to this buffer and to the caller's.
      char reason[200];
      FormatLevelLoadError(fault.level, reason, sizeof reason);
      std::snprintf(out, outSize, "the level breaks a rule: %s", reason);
      break;
    }
    case SaveRefusal::kOtherContent:
      std::snprintf(out, outSize, "other content: the %s %s %s", fault.field, fault.path,
                    fault.value == 0   ? "is there, but the save ran without one"
                    : fault.value == 1 ? "is missing"
                                       : "differs from the one the save ran on");
      break;
  }
  return out;
}

// Short English reasons for refused level files, as the level checker prints them for designers.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "game/level_file.h"
#include "world/texture_atlas.h"

namespace {

// Takes a plain number because a short read stores the block in the error's index. A number that
// matches no block falls out of the switch and gives the general word "file".
const char* BlockName(int32_t block) {
  switch (static_cast<LevelBlock>(block)) {
    case LevelBlock::kHeader: return "header";
    case LevelBlock::kGrid: return "grid";
    case LevelBlock::kEntities: return "entity block";
    case LevelBlock::kPortals: return "portal block";
    case LevelBlock::kEvents: return "script event block";
    case LevelBlock::kTexts: return "text block";
    case LevelBlock::kLightingHeader: return "lighting header";
    case LevelBlock::kLights: return "light block";
    case LevelBlock::kLightmap: return "lightmap";
  }
  return "file";
}

// The range test comes before the table lookup because some messages name an opcode that was
// refused for being out of range.
const char* OpcodeName(int64_t opcode) {
  return opcode >= 0 && opcode <= kLastOpcode ? kOpcodeNames[opcode] : "unknown";
}

// Builds one message from pieces in a buffer of fixed size. It relies on size being above 0, used
// staying below size, and out[used] being the ending NUL; FormatLevelLoadError sets this up before
// the first Add. Text that does not fit is cut off.
struct Writer {
  char* out;
  size_t size;
  size_t used;

  // The format string is argument 2 and the values start at 3, because a member function's hidden
  // this counts as argument 1.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Only the place of the NUL is left, so this piece and the ones after it are dropped.
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most size - used bytes, NUL included, but returns the length the whole
    // piece would have had.
    int n = std::vsnprintf(out + used, size - used, format, args);
    va_end(args);
    // Advances by what was really written. With size 10 and used 6, a piece of 8 characters
    // returns 8, but only 3 and the NUL fit, so used becomes 9 and later calls add nothing. An
    // error result, below zero, leaves used alone.
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
};

// A byte of a name or text as a designer would type it: the character itself, or its hex code.
void AddByte(Writer& w, int64_t byte) {
  // The range starts at 0x21, so a space is shown as 0x20 and not as an easily missed gap between
  // quotes.
  if (byte >= 0x21 && byte <= 0x7E) {
    w.Add("'%c'", static_cast<char>(byte));
  } else {
    // The mask keeps the low byte in case the value was stored from a signed char: -23 prints as
    // 0xE9, not as 0xFFFFFFE9.
    w.Add("0x%02X", static_cast<unsigned>(byte & 0xFF));
  }
}

// Continues a sentence the caller has begun. Portal file names and script sound names share it,
// and differ only in the field size and the ending they pass. For a bad byte, the error's value
// holds that byte and nameOffset its position.
void AddNameFault(Writer& w, const LevelLoadError& e, int32_t fieldBytes, const char* extension) {
  switch (e.nameFault) {
    case FileNameFault::kBadByte:
      w.Add("the character ");
      AddByte(w, e.value);
      w.Add(" at offset %" PRId32 " is not allowed (only printable ASCII without \\ / : * ? < > | \")",
            e.nameOffset);
      break;
    // The longest name is one less than the field, because the NUL takes the last byte.
    case FileNameFault::kNoNul:
      w.Add("no terminating NUL within %" PRId32 " bytes (at most %" PRId32 " characters)", fieldBytes,
            fieldBytes - 1);
      break;
    // Five characters are the four of the extension, dot included, and at least one before it.
    case FileNameFault::kBadEnding: w.Add("must have at least 5 characters and end in \"%s\"", extension); break;
    case FileNameFault::kNone: w.Add("is not valid"); break;
  }
}

void AddLighting(Writer& w, const LevelLoadError& e) {
  // Lighting values are shown as unsigned 32-bit numbers, so one with the top bit set prints as a
  // large number that agrees with "is above", not as a negative one.
  uint32_t v = static_cast<uint32_t>(e.value);
  // A negative index means that the fault is in the lighting header and not in a light.
  if (e.index < 0) {
    w.Add("lighting header: ");
  } else {
    w.Add("light %" PRId32 ": ", e.index);
  }
  switch (e.lightingRule) {
    case LightingRule::kMode: w.Add("mode %" PRIu32 " is above %" PRId32, v, kLightingModeCount - 1); break;
    case LightingRule::kAmbient: w.Add("ambient %" PRIu32 " is above %" PRId32, v, kMaxLightLevel); break;
    case LightingRule::kFlashlightOn: w.Add("flashlightOn %" PRIu32 " is not 0 or 1", v); break;
    case LightingRule::kFlashlightRange:
      w.Add("flashlightRange %" PRIu32 " is not in %" PRId32 "..%" PRId32, v, kMinFlashlightRange,
            kMaxFlashlightRange);
      break;
    case LightingRule::kFlashlightIntensity:
      w.Add("flashlightIntensity %" PRIu32 " is above %" PRId32, v, kMaxLightLevel);
      break;
    case LightingRule::kFlashlightCone:
      w.Add("flashlightCone %" PRIu32 " is not in %" PRId32 "..%" PRId32, v, kMinFlashlightCone,
            kMaxFlashlightCone);
      break;
    case LightingRule::kMarker: w.Add("marker %" PRIu32 " is not 1", v); break;
    case LightingRule::kReserved: w.Add("reserved word %" PRIu32 " is not 0", v); break;
    case LightingRule::kCount:
      w.Add("%" PRIu32 " lights, at most %" PRId32 " are allowed", v, kMaxLevelLights);
      break;
    case LightingRule::kLightX: w.Add("x %" PRIu32 " is not below %" PRId32, v, kWorldExtent); break;
    case LightingRule::kLightY: w.Add("y %" PRIu32 " is not below %" PRId32, v, kWorldExtent); break;
    case LightingRule::kLightRadius: w.Add("radius %" PRIu32 " is not in 1..%" PRId32, v, kMaxLightRadius); break;
    case LightingRule::kLightBaseIntensity:
      w.Add("baseIntensity %" PRIu32 " is above %" PRId32, v, kMaxLightLevel);
      break;
    case LightingRule::kLightIntensity: w.Add("intensity %" PRIu32 " is above %" PRId32, v, kMaxLightLevel); break;
    case LightingRule::kLightType: w.Add("type %" PRIu32 " is not 0, 1 or 4", v); break;
    case LightingRule::kLightFlags: w.Add("flags 0x%" PRIX32 " has bits above bit 2", v); break;
    case LightingRule::kLightColour:
      // The mask serves as the largest colour allowed. The value is printed with eight digits, so
      // a set top byte can be seen beside the six-digit limit.
      w.Add("colour 0x%08" PRIX32 " is above 0x%06" PRIX32, v, kLevelColourMask);
      break;
    case LightingRule::kNone: w.Add("invalid"); break;
  }
}

// The header's and the script's counts share their wording.
void AddEventCount(Writer& w, int64_t count) {
  w.Add("eventCount %" PRId64 " is above %" PRId32, count, kMaxScriptEvents);
}
void AddTextCount(Writer& w, int64_t count) { w.Add("textCount %" PRId64 " is above %" PRId32, count, kMaxTexts); }

// Turns a cell number back into x and y, the reverse of y * kGridSize + x: cell 2 * kGridSize + 3
// prints as (3, 2).
void AddCell(Writer& w, int64_t cell) { w.Add("(%" PRId64 ", %" PRId64 ")", cell % kGridSize, cell / kGridSize); }

// The script rules' reasons.
void AddScript(Writer& w, const LevelLoadError& e) {
  // The index is the event's or the text's number, but value and detail change meaning with the
  // rule. The detail is, for instance, the previous time for kEventTimeOrder, an opcode for
  // kEventTicks, a cell for kMoveTargetCell and a text number for kSoundName. Each case must match
  // what the script check stores.
  const int32_t i = e.index;
  const int64_t v = e.value;
  const int64_t d = e.detail;
  switch (e.scriptRule) {
    case ScriptRule::kNone: w.Add("script is not valid"); break;
    case ScriptRule::kEventCount: AddEventCount(w, v); break;
    case ScriptRule::kTextCount: AddTextCount(w, v); break;
    case ScriptRule::kScriptFlags: w.Add("scriptFlags 0x%04" PRIX64 " has bits other than bit 0", v); break;
    case ScriptRule::kTextNoNul:
      w.Add("text %" PRId32 ": no terminating NUL within %" PRId32 " bytes (at most %" PRId32 " characters)", i,
            kTextCapacity, kTextCapacity - 1);
      break;
    case ScriptRule::kTextByte:
      w.Add("text %" PRId32 ": control byte 0x%02" PRIX64 " at offset %" PRId64 " (only 0x0A or 0x20 and up)", i,
            v, d);
      break;
    case ScriptRule::kEventTimeOrder:
      w.Add("event %" PRId32 ": time %" PRId64 " is before the previous event's time %" PRId64, i, v, d);
      break;
    case ScriptRule::kEventOpcode:
      w.Add("event %" PRId32 ": opcode %" PRId64 " is above %d", i, v, kLastOpcode);
      break;
    case ScriptRule::kEventFlag:
      // The detail is the event's opcode, and 6 is sound, the one kind of event that may loop. Its
      // flag can be 0 or 1, so the message gives that range; for other events the message names
      // the kind that may not carry the flag.
      if (d == 6) {
        w.Add("event %" PRId32 ": sound flag %" PRId64 " is not 0 or 1", i, v);
      } else {
        w.Add("event %" PRId32 ": flag %" PRId64 " on a %s event (only sound may loop)", i, v, OpcodeName(d));
      }
      break;
    case ScriptRule::kEndNotLast: w.Add("event %" PRId32 ": end event is not the last event", i); break;
    case ScriptRule::kEventTicks:
      w.Add("event %" PRId32 ": %s of %" PRId64 " ticks is above %" PRIu32, i, OpcodeName(d), v, kMaxScriptTicks);
      break;
    case ScriptRule::kMoveTargetX:
      // Event operands are printed as unsigned 32-bit numbers. A value of -1 shows as 4294967295,
      // which fits the words "is not below".
      w.Add("event %" PRId32 ": move camera x %" PRIu32 " is not below %" PRId32, i, static_cast<uint32_t>(v),
            kWorldExtent);
      break;
    case ScriptRule::kMoveTargetY:
      w.Add("event %" PRId32 ": move camera y %" PRIu32 " is not below %" PRId32, i, static_cast<uint32_t>(v),
            kWorldExtent);
      break;
    case ScriptRule::kMoveTargetCell:
      w.Add("event %" PRId32 ": move camera target cell ", i);
      // The detail is the cell and the value is the code found in it, so the cell is printed first
      // from d and the code after it from v.
      AddCell(w, d);
      w.Add(" has code %" PRId64 ", not 0, 6 or 10", v);
      break;
    case ScriptRule::kTurnAngle:
      w.Add("event %" PRId32 ": turn camera angle %" PRIu32 " is above %" PRId32, i, static_cast<uint32_t>(v),
            kAngleMask);
      break;
    case ScriptRule::kCaptionText:
      w.Add("event %" PRId32 ": caption text %" PRIu32 " is not below the text count %" PRId64, i,
            static_cast<uint32_t>(v), d);
      break;
    case ScriptRule::kSoundText:
      w.Add("event %" PRId32 ": sound text %" PRIu32 " is not below the text count %" PRId64, i,
            static_cast<uint32_t>(v), d);
      break;
    case ScriptRule::kSoundName:
      // The text number comes from the detail because AddNameFault needs the value for the
      // offending byte.
      w.Add("event %" PRId32 ": sound file name in text %" PRId64 ": ", i, d);
      AddNameFault(w, e, kSoundFileNameBytes, ".wav");
      break;
    case ScriptRule::kFadeLevel:
      w.Add("event %" PRId32 ": fade level %" PRIu32 " is above %" PRIu32, i, static_cast<uint32_t>(v),
            kMaxSceneFade);
      break;
    case ScriptRule::kChangeLevelPortal:
      w.Add("event %" PRId32 ": change level portal %" PRIu32 " is not below the portal count %" PRId64, i,
            static_cast<uint32_t>(v), d);
      break;
    case ScriptRule::kEventSpan:
      // The end is summed in 64 bits and so cannot wrap: time 4294967290 plus 10 ticks prints as
      // 4294967300, which 32 bits could not hold.
      w.Add("event %" PRId32 ": time %" PRId64 " plus %" PRId64 " ticks ends at %" PRId64 ", after %" PRIu32, i, v,
            d, v + d, kLastSceneTick);
      break;
    case ScriptRule::kScriptNoEnd:
      // The value is the last event's opcode, shown by name and by number, so one without a name
      // can still be identified.
      w.Add("event %" PRId32 ": the last event is %s (opcode %" PRId64 "), not end (opcode 0)", i, OpcodeName(v),
            v);
      break;
  }
}

}  // namespace

const char* FormatLevelLoadError(const LevelLoadError& e, char* out, size_t outSize) {
  // Without room for even the NUL nothing is written, and out is returned as given, which may be
  // null.
  if (out == nullptr || outSize == 0) return out;
  // Makes the buffer a valid empty string before the first Add. It stays empty if the rule matches
  // no case below.
  out[0] = '\0';
  Writer w{out, outSize, 0};
  const int32_t i = e.index;
  const int64_t v = e.value;
  const int64_t d = e.detail;
  // Only the four start rules at the end of the switch use this. For them the detail is 1 when the
  // caller gave the pose; for other rules the detail means something else and this choice goes
  // unused.
  const char* pose = d != 0 ? "requested start" : "start";
  switch (e.rule) {
    case LevelRule::kNone: w.Add("no error"); break;
    case LevelRule::kPathTooLong: w.Add("path is longer than %" PRId32 " characters", kMaxLevelPathChars); break;
    case LevelRule::kCannotOpen: w.Add("cannot open the file"); break;
    case LevelRule::kIsDirectory: w.Add("%s", kIsDirectoryText); break;
    case LevelRule::kShortRead:
      // A read that failed outright has a negative count, which is shown as 0 bytes.
      w.Add("%s: read %" PRId64 " of %" PRId64 " bytes", BlockName(i), v < 0 ? int64_t{0} : v, d);
      break;
    case LevelRule::kMagic: {
      w.Add("magic \"");
      for (int32_t b = 0; b < 4; ++b) {
        // Takes the lowest byte first, undoing the little-endian read in CheckHeader. The number
        // 0x4E4C4B54 gives 0x54, 0x4B, 0x4C, 0x4E, which is "TKLN".
        int64_t byte = (v >> (8 * b)) & 0xFF;
        // Quotes and backslashes are written as hex codes because the magic is itself shown in
        // quotes and backslash starts a code. A space stays as it is, since the quotes make it
        // visible.
        if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
          w.Add("%c", static_cast<char>(byte));
        } else {
          w.Add("\\x%02X", static_cast<unsigned>(byte));
        }
      }
      // The precision stops after four characters, so this does not depend on a NUL after the
      // magic.
      w.Add("\" is not \"%.4s\"", kLevelMagic);
      break;
    }
    case LevelRule::kVersion:
      w.Add("version %" PRId64 " is not %" PRId32 "..%" PRId32, v, kLevelFirstVersion, kLevelLastVersion);
      break;
    case LevelRule::kWidth: w.Add("width %" PRId64 " is not %" PRId32, v, kGridSize); break;
    case LevelRule::kHeight: w.Add("height %" PRId64 " is not %" PRId32, v, kGridSize); break;
    case LevelRule::kHeaderStartX: w.Add("header startX %" PRId64 " is not below %" PRId32, v, kGridSize); break;
    case LevelRule::kHeaderStartY: w.Add("header startY %" PRId64 " is not below %" PRId32, v, kGridSize); break;
    case LevelRule::kHeaderStartAngle:
      w.Add("header startAngle %" PRId64 " is above %" PRId32, v, kAngleMask);
      break;
    case LevelRule::kEntityCount: w.Add("entityCount %" PRId64 " is above %" PRId32, v, kMaxEntities); break;
    case LevelRule::kPortalCount: w.Add("portalCount %" PRId64 " is above %" PRId32, v, kMaxPortals); break;
    case LevelRule::kEventCount: AddEventCount(w, v); break;
    case LevelRule::kTextCount: AddTextCount(w, v); break;
    case LevelRule::kReserved: w.Add("header reserved %" PRId64 " is not 0", v); break;
    case LevelRule::kLightCount: w.Add("lightCount %" PRId64 " is above %" PRId32, v, kMaxLevelLights); break;
    case LevelRule::kFileSize:
      // A negative size means that the platform could not tell it, so only the size needed is
      // given.
      if (v < 0) {
        w.Add("file size unknown, the counts need %" PRId64 " bytes", d);
      } else {
        w.Add("file is %" PRId64 " bytes, the header's counts need exactly %" PRId64, v, d);
      }
      break;
    // Lighting and script faults carry a second rule number of their own, and the helper chooses
    // the wording by that.
    case LevelRule::kLighting: AddLighting(w, e); break;
    case LevelRule::kLightmapColour:
      w.Add("lightmap cell ");
      AddCell(w, i);
      w.Add(": colour 0x%08" PRIX64 " is above 0x%06" PRIX32, v, kLevelColourMask);
      break;
    case LevelRule::kScript: AddScript(w, e); break;
    case LevelRule::kGridCode:
      w.Add("cell ");
      AddCell(w, i);
      w.Add(": code %" PRId64 " is above %" PRId32, v, kMaxCellCode);
      break;
    case LevelRule::kEntityX:
      // For a version 1 file this is the position after its fraction was dropped, not the number
      // stored in the file.
      w.Add("entity %" PRId32 ": x %" PRId64 " is not in 0..%" PRId32, i, v, kWorldExtent - 1);
      break;
    case LevelRule::kEntityY:
      w.Add("entity %" PRId32 ": y %" PRId64 " is not in 0..%" PRId32, i, v, kWorldExtent - 1);
      break;
    case LevelRule::kEntitySprite:
      w.Add("entity %" PRId32 ": sprite %" PRId64 " is not below %" PRId32, i, v, kTextureSlots);
      break;
    case LevelRule::kEntityScale:
      w.Add("entity %" PRId32 ": scale %" PRId64 " is not in 0..%" PRId32, i, v, kMaxEntityScale);
      break;
    case LevelRule::kPortalCellX:
      w.Add("portal %" PRId32 ": cellX %" PRId64 " is not below %" PRId32, i, v, kGridSize);
      break;
    case LevelRule::kPortalCellY:
      w.Add("portal %" PRId32 ": cellY %" PRId64 " is not below %" PRId32, i, v, kGridSize);
      break;
    case LevelRule::kPortalFileName:
      w.Add("portal %" PRId32 ": file name ", i);
      AddNameFault(w, e, kLevelFileNameBytes, ".dat");
      break;
    case LevelRule::kPortalDestX:
      w.Add("portal %" PRId32 ": destX %" PRId64 " is not below %" PRId32, i, v, kGridSize);
      break;
    case LevelRule::kPortalDestY:
      w.Add("portal %" PRId32 ": destY %" PRId64 " is not below %" PRId32, i, v, kGridSize);
      break;
    case LevelRule::kPortalDestAngle:
      w.Add("portal %" PRId32 ": destAngle %" PRId64 " is above %" PRId32, i, v, kAngleMask);
      break;
    case LevelRule::kPortalFade: w.Add("portal %" PRId32 ": fade %" PRId64 " is not 0 or 1", i, v); break;
    case LevelRule::kPortalCell:
      w.Add("portal %" PRId32 ": cell ", i);
      // In this message and the next the detail is the cell. The value is the code found there in
      // this one, and the number of the earlier portal in the next.
      AddCell(w, d);
      w.Add(" has code %" PRId64 ", not 0, 6 or 10", v);
      break;
    case LevelRule::kPortalDuplicate:
      w.Add("portal %" PRId32 ": cell ", i);
      AddCell(w, d);
      w.Add(" already has portal %" PRId64, v);
      break;
    case LevelRule::kPortalMissing:
      w.Add("cell ");
      // The index is a cell here and not a portal, because the fault is that no portal record
      // exists for it.
      AddCell(w, i);
      w.Add(": code 10 (portal) has no portal record");
      break;
    case LevelRule::kStartX: w.Add("%s x %" PRId64 " is not in 0..%" PRId32, pose, v, kGridSize - 1); break;
    case LevelRule::kStartY: w.Add("%s y %" PRId64 " is not in 0..%" PRId32, pose, v, kGridSize - 1); break;
    case LevelRule::kStartAngle: w.Add("%s angle %" PRId64 " is not in 0..%" PRId32, pose, v, kAngleMask); break;
    case LevelRule::kStartCell:
      w.Add("%s cell ", pose);
      // The cell comes from the index because the detail already says whose start pose it was.
      AddCell(w, i);
      w.Add(" has code %" PRId64 ", not 0, 6 or 10", v);
      break;
  }
  return out;
}

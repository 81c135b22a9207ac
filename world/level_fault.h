// Why a staged level (a level file or the editor's preview request) was refused: the rules of the level, its
// script and its lighting, the one fault record they fill and the helpers that fill it.
#pragma once

#include <cstdint>

#include "world/content_names.h"

// Every rule of the loader, in the order the loader checks them.
enum class LevelRule : uint8_t {
  kNone = 0,
  kPathTooLong,  // value: length of the path (or a lower bound when very long)
  kCannotOpen,
  kIsDirectory,  // the path names a directory
  kShortRead,    // index: LevelBlock; value: bytes read; detail: bytes asked for
  kMagic,        // value: the four bytes, first byte lowest
  kVersion,
  kWidth,
  kHeight,
  kHeaderStartX,
  kHeaderStartY,
  kHeaderStartAngle,
  kEntityCount,
  kPortalCount,
  kEventCount,
  kTextCount,
  kReserved,
  kLightCount,
  kFileSize,        // value: size of the file (-1 when unknown); detail: size the counts ask for
  kLighting,        // lightingRule says which; index: light (-1 for the header); value: the word
  kLightmapColour,  // index: cell; value: colour
  kScript,          // scriptRule says which; index, value, detail, nameFault, nameOffset as it gives them
  kGridCode,        // index: cell; value: code
  kEntityX,         // index: entity; value: x (after the 16.16 conversion in version 1)
  kEntityY,
  kEntitySprite,
  kEntityScale,
  kPortalCellX,  // index: portal; value: the field
  kPortalCellY,
  kPortalFileName,  // index: portal; nameFault, value (byte), nameOffset
  kPortalDestX,
  kPortalDestY,
  kPortalDestAngle,
  kPortalFade,
  kPortalCell,       // index: portal; value: code of its cell; detail: cell index
  kPortalDuplicate,  // index: portal; value: the earlier portal; detail: cell index
  kPortalMissing,    // index: cell of code 10 without a portal
  kStartX,           // value: start x used; detail: 1 when the caller gave the pose
  kStartY,
  kStartAngle,
  kStartCell,  // value: code; index: cell; detail: 1 when the caller gave the pose
};

// What a fault's index names: the place a reader of the fault (a source line, an editor's cell) points at.
enum class FaultPlace : uint8_t {
  kFile = 0,      // the file as a whole, its header or a count
  kEntity,        // index: entity
  kPortal,        // index: portal
  kCell,          // index: cell of the grid
  kLightmapCell,  // index: cell of the lightmap
  kLighting,      // index: light, or -1 for the lighting header
  kStart,         // the start pose (kStartCell: index is its cell)
  kScript,        // scriptRule says which record
};

constexpr FaultPlace PlaceOfRule(LevelRule rule) {
  switch (rule) {
    case LevelRule::kEntityX:
    case LevelRule::kEntityY:
    case LevelRule::kEntitySprite:
    case LevelRule::kEntityScale: return FaultPlace::kEntity;
    case LevelRule::kPortalCellX:
    case LevelRule::kPortalCellY:
    case LevelRule::kPortalFileName:
    case LevelRule::kPortalDestX:
    case LevelRule::kPortalDestY:
    case LevelRule::kPortalDestAngle:
    case LevelRule::kPortalFade:
    case LevelRule::kPortalCell:
    case LevelRule::kPortalDuplicate: return FaultPlace::kPortal;
    case LevelRule::kGridCode:
    case LevelRule::kPortalMissing: return FaultPlace::kCell;
    case LevelRule::kLightmapColour: return FaultPlace::kLightmapCell;
    case LevelRule::kLighting: return FaultPlace::kLighting;
    case LevelRule::kHeaderStartX:
    case LevelRule::kHeaderStartY:
    case LevelRule::kHeaderStartAngle:
    case LevelRule::kStartX:
    case LevelRule::kStartY:
    case LevelRule::kStartAngle:
    case LevelRule::kStartCell: return FaultPlace::kStart;
    case LevelRule::kScript: return FaultPlace::kScript;
    default: return FaultPlace::kFile;
  }
}

// The blocks of a file, in file order (LevelRule::kShortRead names one by its index).
enum class LevelBlock : int32_t {
  kHeader = 0,
  kGrid,
  kEntities,
  kPortals,
  kEvents,
  kTexts,
  kLightingHeader,
  kLights,
  kLightmap,
};

// Every rule of a script, in the order they are checked.
enum class ScriptRule : uint8_t {
  kNone = 0,
  kEventCount,         // value: eventCount
  kTextCount,          // value: textCount
  kScriptFlags,        // value: scriptFlags
  kTextNoNul,          // index: text
  kTextByte,           // index: text; value: byte; detail: offset
  kEventTimeOrder,     // index: event; value: time; detail: previous event's time
  kEventOpcode,        // index: event; value: opcode
  kEventFlag,          // index: event; value: flag; detail: opcode
  kEndNotLast,         // index: event
  kEventTicks,         // index: event; value: ticks; detail: opcode
  kMoveTargetX,        // index: event; value: paramA
  kMoveTargetY,        // index: event; value: paramB
  kMoveTargetCell,     // index: event; value: code; detail: cell index
  kTurnAngle,          // index: event; value: paramA
  kCaptionText,        // index: event; value: paramA; detail: textCount
  kSoundText,          // index: event; value: paramA; detail: textCount
  kSoundName,          // index: event; detail: the text; nameFault, value (byte), nameOffset
  kFadeLevel,          // index: event; value: paramA
  kChangeLevelPortal,  // index: event; value: paramA; detail: portalCount
  kEventSpan,          // index: event; value: time; detail: duration
  kScriptNoEnd,        // index: last event; value: its opcode
};

// Every rule of a lighting block, in the order they are checked.
enum class LightingRule : uint8_t {
  kNone = 0,
  kMode,                 // header: mode above 2
  kAmbient,              // header: ambient above 255
  kFlashlightOn,         // header: flashlightOn above 1
  kFlashlightRange,      // header: flashlightRange outside 32..2048
  kFlashlightIntensity,  // header: flashlightIntensity above 255
  kFlashlightCone,       // header: flashlightCone outside 1..96
  kMarker,               // header: marker not 1
  kReserved,             // header: reserved word not 0
  kCount,                // more than 13 lights
  kLightX,               // light: x not below 2048
  kLightY,               // light: y not below 2048
  kLightRadius,          // light: radius outside 1..2048
  kLightBaseIntensity,   // light: baseIntensity above 255
  kLightIntensity,       // light: intensity above 255
  kLightType,            // light: type not 0, 1 or 4
  kLightFlags,           // light: a flag bit above bit 2
  kLightColour,          // light: colour above 0xFFFFFF
};

// One refused rule of a staged level, its script or its lighting: which rule (rule, and for kScript and
// kLighting the rule of that check), which record (index) and the value, with what the message needs.
struct LevelLoadError {
  LevelRule rule = LevelRule::kNone;
  LightingRule lightingRule = LightingRule::kNone;
  ScriptRule scriptRule = ScriptRule::kNone;
  FileNameFault nameFault = FileNameFault::kNone;
  int32_t index = -1;      // the record (entity, portal, event, text, light, cell) or block; -1 for the file
  int64_t value = 0;       // the offending value
  int64_t detail = 0;      // a second number the message needs (see the rule)
  int32_t nameOffset = 0;  // file-name faults: offset of the bad byte, or the field size for kNoNul
};

namespace rules {

// Each Fail records its rule, index, value and detail in fault (when one is given), clearing the rest, and
// returns 0, so a check can end with "return rules::Fail(...)". A ScriptRule is recorded under
// LevelRule::kScript, a LightingRule under LevelRule::kLighting.
int32_t Fail(LevelLoadError* fault, LevelRule rule, int32_t index, int64_t value, int64_t detail = 0);
int32_t Fail(LevelLoadError* fault, ScriptRule rule, int32_t index, int64_t value, int64_t detail = 0);
int32_t Fail(LevelLoadError* fault, LightingRule rule, int32_t index, int64_t value, int64_t detail = 0);

// Fail for a file-name field (a portal's or a sound cue's) that IsValidLevelFileName or IsValidSoundFileName
// refused with nameFault at offset; the value is the bad byte for FileNameFault::kBadByte, else 0.
int32_t FailName(LevelLoadError* fault, LevelRule rule, int32_t index, const char* field, FileNameFault nameFault,
                 int32_t offset, int64_t detail = 0);
int32_t FailName(LevelLoadError* fault, ScriptRule rule, int32_t index, const char* field, FileNameFault nameFault,
                 int32_t offset, int64_t detail = 0);

}  // namespace rules

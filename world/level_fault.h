// Why a staged level (a level file or the editor's preview request) was refused: the rules of the level, its
// script and its lighting, the one fault record they fill and the helpers that fill it.
#pragma once

#include <cstdint>

#include "world/content_names.h"

// Every rule of the loader, in the order the loader checks them. What each one keeps, which record its fault
// points at and what it says are its row of the rule table (world/level_rules.h).
enum class LevelRule : uint8_t {
  kNone = 0,
  kPathTooLong,
  kCannotOpen,
  kIsDirectory,
  kShortRead,
  kMagic,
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
  kFileSize,
  kLighting,
  kLightmapColour,
  kScript,
  kGridCode,
  kEntityX,
  kEntityY,
  kEntitySprite,
  kEntityScale,
  kPortalCellX,
  kPortalCellY,
  kPortalFileName,
  kPortalDestX,
  kPortalDestY,
  kPortalDestAngle,
  kPortalFade,
  kPortalCell,
  kPortalDuplicate,
  kPortalMissing,
  kStartX,
  kStartY,
  kStartAngle,
  kStartCell,
};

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

// Every rule of a script, in the order they are checked (rows of the same table).
enum class ScriptRule : uint8_t {
  kNone = 0,
  kEventCount,
  kTextCount,
  kScriptFlags,
  kTextNoNul,
  kTextByte,
  kEventTimeOrder,
  kEventOpcode,
  kEventFlag,
  kEndNotLast,
  kEventTicks,
  kMoveTargetX,
  kMoveTargetY,
  kMoveTargetCell,
  kTurnAngle,
  kCaptionText,
  kSoundText,
  kSoundName,
  kFadeLevel,
  kChangeLevelPortal,
  kEventSpan,
  kScriptNoEnd,
};

// Every rule of a lighting block, in the order they are checked (rows of the same table).
enum class LightingRule : uint8_t {
  kNone = 0,
  kMode,
  kAmbient,
  kFlashlightOn,
  kFlashlightRange,
  kFlashlightIntensity,
  kFlashlightCone,
  kMarker,
  kReserved,
  kCount,
  kLightX,
  kLightY,
  kLightRadius,
  kLightBaseIntensity,
  kLightIntensity,
  kLightType,
  kLightFlags,
  kLightColour,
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

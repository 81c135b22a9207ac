// The rules a cutscene script must follow before it is installed: counts and flags, every text entry, every
// event in order, the end event last. Level files and the preview block are checked with them.
#pragma once

#include <cstdint>

#include "cutscene/cutscene.h"
#include "world/content_names.h"
#include "world/world.h"

constexpr uint32_t kMaxScriptTicks = 3600;  // longest wait, move, turn, caption or fade
constexpr uint32_t kLastSceneTick = 65535;  // an event's time plus its duration may not pass this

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

struct ScriptFault {
  ScriptRule rule = ScriptRule::kNone;
  FileNameFault nameFault = FileNameFault::kNone;
  int32_t index = -1;      // the event or text; -1 for the counts and flags
  int64_t value = 0;       // the offending value
  int64_t detail = 0;      // a second number a message needs (see ScriptRule)
  int32_t nameOffset = 0;  // file-name faults: offset of the bad byte, or the field size for kNoNul
};

// 1 when every script rule holds; grid is the grid camera targets are checked against, portalCount bounds
// ChangeLevel. The first broken rule is stored in fault when one is given.
int32_t ValidateScript(const ScriptEvent* events, int32_t eventCount, const char (*texts)[kTextCapacity],
                       int32_t textCount, uint32_t scriptFlags, const LevelGrid& grid, int32_t portalCount,
                       ScriptFault* fault = nullptr);

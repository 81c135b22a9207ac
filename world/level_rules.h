// The rules of a staged level, its script and its lighting as one table, one row per rule: the record a fault
// of it points at, its limits (named constants) and its message. The checks test values against the rows,
// FormatLevelLoadError writes a fault's message from its row, and the tools take a fault's place and the list
// of rules in the documents from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "world/content_names.h"
#include "world/level_fault.h"
#include "world/level_format.h"
#include "world/texture_atlas.h"
#include "world/world.h"

// What a fault's index names: the place a reader of the fault (a source line, an editor's cell) points at.
enum class FaultPlace : uint8_t {
  kFile = 0,        // the file as a whole, its header or a count
  kEntity,          // index: entity
  kPortal,          // index: portal
  kCell,            // index: cell of the grid
  kLightmapCell,    // index: cell of the lightmap
  kLightingHeader,  // the lighting header (index -1)
  kLight,           // index: light
  kStart,           // the start pose
  kCutscene,        // the script's counts and flags
  kText,            // index: text entry
  kEvent,           // index: event
};

// Which number of a fault is a cell of the grid, when one is.
enum class FaultCell : uint8_t { kNone = 0, kIndex, kDetail };

// How a row's limits are tested against a value (and the detail a check gives).
enum class RuleTest : uint8_t {
  kWritten = 0,  // the check writes its own test (order, names, cells, sizes); the limits are for its message
  kRange,        // low <= value <= high
  kBelowDetail,  // value below the count the check gives as detail, both taken as unsigned 32-bit
  kBits,         // no bit of value outside high
  kOneOf,        // value is one of the bit numbers set in high
  kSumAtMost,    // value + detail <= high
};

// When a row speaks with its second message.
enum class RuleWhen : uint8_t { kNever = 0, kValueNegative, kDetailIsSoundCue };

// One rule. Its message is text with fields in braces:
//   {i} index, {v} value, {d} detail, {lo} {hi} the limits, {end} high + 1, {sum} value + detail, {v0} the value
//   or 0 when negative; ":u" takes a number as unsigned 32-bit, ":X" ":X2" ... writes it in hex ("uX8" both);
//   {cell} the cell the row's FaultCell names, as (x, y); {block} the block named by the index; {op:v} {op:d}
//   {op:hi} the name of that number's opcode; {magic} the value's four bytes; {word} the row's word; {name} why a
//   file name is refused; {pose} "start" or "requested start" (detail 1); {light} "lighting header" or "light N";
//   {enterable} the enterable cell codes; {set} the values of high's bits; {topbit} the highest bit of high.
struct LevelRuleRow {
  LevelRule rule = LevelRule::kNone;
  LightingRule lightingRule = LightingRule::kNone;
  ScriptRule scriptRule = ScriptRule::kNone;
  FaultPlace place = FaultPlace::kFile;
  FaultCell cell = FaultCell::kNone;
  RuleTest test = RuleTest::kWritten;
  int64_t low = 0;
  int64_t high = 0;
  const char* message = "";
  const char* word = "";  // {word}: the magic, a file name's ending
  RuleWhen when = RuleWhen::kNever;
  const char* otherMessage = "";  // the message when `when` holds
};

// The header's and the script's counts say the same.
inline constexpr char kEventCountMessage[] = "eventCount {v} is above {hi}";
inline constexpr char kTextCountMessage[] = "textCount {v} is above {hi}";

constexpr int32_t kLevelRuleCount = static_cast<int32_t>(LevelRule::kStartCell) + 1;
constexpr int32_t kLightingRuleCount = static_cast<int32_t>(LightingRule::kLightColour) + 1;
constexpr int32_t kScriptRuleCount = static_cast<int32_t>(ScriptRule::kScriptNoEnd) + 1;
constexpr int32_t kRuleRowCount = kLevelRuleCount + kLightingRuleCount + kScriptRuleCount;

namespace rule_table {

using L = LevelRule;
using G = LightingRule;
using S = ScriptRule;
using P = FaultPlace;
using C = FaultCell;
using T = RuleTest;

// The rows of the level rules in their enum's order, then those of the lighting rules, then the script's. The
// rows kLighting and kScript stand for their block's rules, which speak for them.
// clang-format off
inline constexpr LevelRuleRow kLevelRuleRows[kRuleRowCount] = {
  {.rule = L::kNone, .message = "no error"},
  {.rule = L::kPathTooLong, .high = kMaxLevelPathChars, .message = "path is longer than {hi} characters"},
  {.rule = L::kCannotOpen, .message = "cannot open the file"},
  {.rule = L::kIsDirectory, .message = kIsDirectoryText},
  {.rule = L::kShortRead, .message = "{block}: read {v0} of {d} bytes"},
  {.rule = L::kMagic, .message = "magic \"{magic}\" is not \"{word}\"", .word = kLevelMagicText},
  {.rule = L::kVersion, .test = T::kRange, .low = kLevelFirstVersion, .high = kLevelLastVersion,
   .message = "version {v} is not {lo}..{hi}"},
  {.rule = L::kWidth, .test = T::kRange, .low = kGridSize, .high = kGridSize, .message = "width {v} is not {hi}"},
  {.rule = L::kHeight, .test = T::kRange, .low = kGridSize, .high = kGridSize, .message = "height {v} is not {hi}"},
  {.rule = L::kHeaderStartX, .test = T::kRange, .high = kGridSize - 1, .message = "header startX {v} is not below {end}"},
  {.rule = L::kHeaderStartY, .test = T::kRange, .high = kGridSize - 1, .message = "header startY {v} is not below {end}"},
  {.rule = L::kHeaderStartAngle, .test = T::kRange, .high = kAngleMask, .message = "header startAngle {v} is above {hi}"},
  {.rule = L::kEntityCount, .test = T::kRange, .high = kMaxEntities, .message = "entityCount {v} is above {hi}"},
  {.rule = L::kPortalCount, .test = T::kRange, .high = kMaxPortals, .message = "portalCount {v} is above {hi}"},
  {.rule = L::kEventCount, .test = T::kRange, .high = kMaxScriptEvents, .message = kEventCountMessage},
  {.rule = L::kTextCount, .test = T::kRange, .high = kMaxTexts, .message = kTextCountMessage},
  {.rule = L::kReserved, .test = T::kRange, .message = "header reserved {v} is not {hi}"},
  {.rule = L::kLightCount, .test = T::kRange, .high = kMaxLevelLights, .message = "lightCount {v} is above {hi}"},
  {.rule = L::kFileSize, .message = "file is {v} bytes, the header's counts need exactly {d}",
   .when = RuleWhen::kValueNegative, .otherMessage = "file size unknown, the counts need {d} bytes"},
  {.rule = L::kLighting, .place = P::kLightingHeader},
  {.rule = L::kLightmapColour, .place = P::kLightmapCell, .cell = C::kIndex, .test = T::kRange,
   .high = kLevelColourMask, .message = "lightmap cell {cell}: colour 0x{v:X8} is above 0x{hi:X6}"},
  {.rule = L::kScript, .place = P::kCutscene},
  {.rule = L::kGridCode, .place = P::kCell, .cell = C::kIndex, .test = T::kRange, .high = kMaxCellCode,
   .message = "cell {cell}: code {v} is above {hi}"},
  {.rule = L::kEntityX, .place = P::kEntity, .test = T::kRange, .high = kWorldExtent - 1,
   .message = "entity {i}: x {v} is not in {lo}..{hi}"},
  {.rule = L::kEntityY, .place = P::kEntity, .test = T::kRange, .high = kWorldExtent - 1,
   .message = "entity {i}: y {v} is not in {lo}..{hi}"},
  {.rule = L::kEntitySprite, .place = P::kEntity, .test = T::kRange, .high = kTextureSlots - 1,
   .message = "entity {i}: sprite {v} is not below {end}"},
  {.rule = L::kEntityScale, .place = P::kEntity, .test = T::kRange, .high = kMaxEntityScale,
   .message = "entity {i}: scale {v} is not in {lo}..{hi}"},
  {.rule = L::kPortalCellX, .place = P::kPortal, .test = T::kRange, .high = kGridSize - 1,
   .message = "portal {i}: cellX {v} is not below {end}"},
  {.rule = L::kPortalCellY, .place = P::kPortal, .test = T::kRange, .high = kGridSize - 1,
   .message = "portal {i}: cellY {v} is not below {end}"},
  {.rule = L::kPortalFileName, .place = P::kPortal, .high = kLevelFileNameBytes - 1,
   .message = "portal {i}: file name {name}", .word = kLevelFileEnding},
  {.rule = L::kPortalDestX, .place = P::kPortal, .test = T::kRange, .high = kGridSize - 1,
   .message = "portal {i}: destX {v} is not below {end}"},
  {.rule = L::kPortalDestY, .place = P::kPortal, .test = T::kRange, .high = kGridSize - 1,
   .message = "portal {i}: destY {v} is not below {end}"},
  {.rule = L::kPortalDestAngle, .place = P::kPortal, .test = T::kRange, .high = kAngleMask,
   .message = "portal {i}: destAngle {v} is above {hi}"},
  {.rule = L::kPortalFade, .place = P::kPortal, .test = T::kRange, .high = 1,
   .message = "portal {i}: fade {v} is not {lo} or {hi}"},
  {.rule = L::kPortalCell, .place = P::kPortal, .cell = C::kDetail, .message = "portal {i}: cell {cell} has code {v}, not {enterable}"},
  {.rule = L::kPortalDuplicate, .place = P::kPortal, .cell = C::kDetail,
   .message = "portal {i}: cell {cell} already has portal {v}"},
  {.rule = L::kPortalMissing, .place = P::kCell, .cell = C::kIndex, .low = kCellPortal, .high = kCellPortal,
   .message = "cell {cell}: code {hi} (portal) has no portal record"},
  {.rule = L::kStartX, .place = P::kStart, .test = T::kRange, .high = kGridSize - 1,
   .message = "{pose} x {v} is not in {lo}..{hi}"},
  {.rule = L::kStartY, .place = P::kStart, .test = T::kRange, .high = kGridSize - 1,
   .message = "{pose} y {v} is not in {lo}..{hi}"},
  {.rule = L::kStartAngle, .place = P::kStart, .test = T::kRange, .high = kAngleMask,
   .message = "{pose} angle {v} is not in {lo}..{hi}"},
  {.rule = L::kStartCell, .place = P::kStart, .cell = C::kIndex, .message = "{pose} cell {cell} has code {v}, not {enterable}"},

  {.rule = L::kLighting, .lightingRule = G::kNone, .place = P::kLightingHeader, .message = "{light}: invalid"},
  {.rule = L::kLighting, .lightingRule = G::kMode, .place = P::kLightingHeader, .test = T::kRange,
   .high = kLightingModeCount - 1, .message = "{light}: mode {v:u} is above {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kAmbient, .place = P::kLightingHeader, .test = T::kRange,
   .high = kMaxLightLevel, .message = "{light}: ambient {v:u} is above {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kFlashlightOn, .place = P::kLightingHeader, .test = T::kRange,
   .high = 1, .message = "{light}: flashlightOn {v:u} is not {lo} or {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kFlashlightRange, .place = P::kLightingHeader, .test = T::kRange,
   .low = kMinFlashlightRange, .high = kMaxFlashlightRange, .message = "{light}: flashlightRange {v:u} is not in {lo}..{hi}"},
  {.rule = L::kLighting, .lightingRule = G::kFlashlightIntensity, .place = P::kLightingHeader, .test = T::kRange,
   .high = kMaxLightLevel, .message = "{light}: flashlightIntensity {v:u} is above {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kFlashlightCone, .place = P::kLightingHeader, .test = T::kRange,
   .low = kMinFlashlightCone, .high = kMaxFlashlightCone, .message = "{light}: flashlightCone {v:u} is not in {lo}..{hi}"},
  {.rule = L::kLighting, .lightingRule = G::kMarker, .place = P::kLightingHeader, .test = T::kRange,
   .low = 1, .high = 1, .message = "{light}: marker {v:u} is not {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kReserved, .place = P::kLightingHeader, .test = T::kRange,
   .message = "{light}: reserved word {v:u} is not {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kCount, .place = P::kLightingHeader, .test = T::kRange,
   .high = kMaxLevelLights, .message = "{light}: {v:u} lights, at most {hi} are allowed"},
  {.rule = L::kLighting, .lightingRule = G::kLightX, .place = P::kLight, .test = T::kRange,
   .high = kWorldExtent - 1, .message = "{light}: x {v:u} is not below {end}"},
  {.rule = L::kLighting, .lightingRule = G::kLightY, .place = P::kLight, .test = T::kRange,
   .high = kWorldExtent - 1, .message = "{light}: y {v:u} is not below {end}"},
  {.rule = L::kLighting, .lightingRule = G::kLightRadius, .place = P::kLight, .test = T::kRange,
   .low = 1, .high = kMaxLightRadius, .message = "{light}: radius {v:u} is not in {lo}..{hi}"},
  {.rule = L::kLighting, .lightingRule = G::kLightBaseIntensity, .place = P::kLight, .test = T::kRange,
   .high = kMaxLightLevel, .message = "{light}: baseIntensity {v:u} is above {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kLightIntensity, .place = P::kLight, .test = T::kRange,
   .high = kMaxLightLevel, .message = "{light}: intensity {v:u} is above {hi}"},
  {.rule = L::kLighting, .lightingRule = G::kLightType, .place = P::kLight, .test = T::kOneOf,
   .high = (1 << kLightTypeStatic) | (1 << kLightTypeSteady) | (1 << kLightTypePulse),
   .message = "{light}: type {v:u} is not {set}"},
  {.rule = L::kLighting, .lightingRule = G::kLightFlags, .place = P::kLight, .test = T::kBits,
   .high = kLightFlagsAll, .message = "{light}: flags 0x{v:uX} has bits above bit {topbit}"},
  {.rule = L::kLighting, .lightingRule = G::kLightColour, .place = P::kLight, .test = T::kRange,
   .high = kLevelColourMask, .message = "{light}: colour 0x{v:uX8} is above 0x{hi:X6}"},

  {.rule = L::kScript, .scriptRule = S::kNone, .place = P::kEvent, .message = "script is not valid"},
  {.rule = L::kScript, .scriptRule = S::kEventCount, .place = P::kCutscene, .test = T::kRange,
   .high = kMaxScriptEvents, .message = kEventCountMessage},
  {.rule = L::kScript, .scriptRule = S::kTextCount, .place = P::kCutscene, .test = T::kRange,
   .high = kMaxTexts, .message = kTextCountMessage},
  {.rule = L::kScript, .scriptRule = S::kScriptFlags, .place = P::kCutscene, .test = T::kBits,
   .high = kScriptFlagAutostart, .message = "scriptFlags 0x{v:X4} has bits other than bit {topbit}"},
  {.rule = L::kScript, .scriptRule = S::kTextNoNul, .place = P::kText, .high = kTextCapacity - 1,
   .message = "text {i}: no terminating NUL within {end} bytes (at most {hi} characters)"},
  {.rule = L::kScript, .scriptRule = S::kTextByte, .place = P::kText, .low = kFirstTextByte, .high = kTextLineBreak,
   .message = "text {i}: control byte 0x{v:X2} at offset {d} (only 0x{hi:X2} or 0x{lo:X2} and up)"},
  {.rule = L::kScript, .scriptRule = S::kEventTimeOrder, .place = P::kEvent,
   .message = "event {i}: time {v} is before the previous event's time {d}"},
  {.rule = L::kScript, .scriptRule = S::kEventOpcode, .place = P::kEvent, .test = T::kRange,
   .high = kLastOpcode, .message = "event {i}: opcode {v} is above {hi}"},
  {.rule = L::kScript, .scriptRule = S::kEventFlag, .place = P::kEvent, .high = 1,
   .message = "event {i}: flag {v} on a {op:d} event (only sound may loop)",
   .when = RuleWhen::kDetailIsSoundCue, .otherMessage = "event {i}: sound flag {v} is not {lo} or {hi}"},
  {.rule = L::kScript, .scriptRule = S::kEndNotLast, .place = P::kEvent,
   .message = "event {i}: end event is not the last event"},
  {.rule = L::kScript, .scriptRule = S::kEventTicks, .place = P::kEvent, .test = T::kRange,
   .high = kMaxScriptTicks, .message = "event {i}: {op:d} of {v} ticks is above {hi}"},
  {.rule = L::kScript, .scriptRule = S::kMoveTargetX, .place = P::kEvent, .test = T::kRange,
   .high = kWorldExtent - 1, .message = "event {i}: move camera x {v:u} is not below {end}"},
  {.rule = L::kScript, .scriptRule = S::kMoveTargetY, .place = P::kEvent, .test = T::kRange,
   .high = kWorldExtent - 1, .message = "event {i}: move camera y {v:u} is not below {end}"},
  {.rule = L::kScript, .scriptRule = S::kMoveTargetCell, .place = P::kEvent, .cell = C::kDetail,
   .message = "event {i}: move camera target cell {cell} has code {v}, not {enterable}"},
  {.rule = L::kScript, .scriptRule = S::kTurnAngle, .place = P::kEvent, .test = T::kRange,
   .high = kAngleMask, .message = "event {i}: turn camera angle {v:u} is above {hi}"},
  {.rule = L::kScript, .scriptRule = S::kCaptionText, .place = P::kEvent, .test = T::kBelowDetail,
   .message = "event {i}: caption text {v:u} is not below the text count {d}"},
  {.rule = L::kScript, .scriptRule = S::kSoundText, .place = P::kEvent, .test = T::kBelowDetail,
   .message = "event {i}: sound text {v:u} is not below the text count {d}"},
  {.rule = L::kScript, .scriptRule = S::kSoundName, .place = P::kEvent, .high = kSoundFileNameBytes - 1,
   .message = "event {i}: sound file name in text {d}: {name}", .word = kSoundFileEnding},
  {.rule = L::kScript, .scriptRule = S::kFadeLevel, .place = P::kEvent, .test = T::kRange,
   .high = kMaxSceneFade, .message = "event {i}: fade level {v:u} is above {hi}"},
  {.rule = L::kScript, .scriptRule = S::kChangeLevelPortal, .place = P::kEvent, .test = T::kBelowDetail,
   .message = "event {i}: change level portal {v:u} is not below the portal count {d}"},
  {.rule = L::kScript, .scriptRule = S::kEventSpan, .place = P::kEvent, .test = T::kSumAtMost,
   .high = kLastSceneTick, .message = "event {i}: time {v} plus {d} ticks ends at {sum}, after {hi}"},
  {.rule = L::kScript, .scriptRule = S::kScriptNoEnd, .place = P::kEvent, .low = kOpEnd, .high = kOpEnd,
   .message = "event {i}: the last event is {op:v} (opcode {v}), not {op:hi} (opcode {hi})"},
};
// clang-format on

constexpr bool RowsAreInRuleOrder() {
  for (int32_t i = 0; i < kRuleRowCount; ++i) {
    const LevelRuleRow& row = kLevelRuleRows[i];
    if (i < kLevelRuleCount) {
      if (static_cast<int32_t>(row.rule) != i) return false;
    } else if (i < kLevelRuleCount + kLightingRuleCount) {
      if (row.rule != L::kLighting || static_cast<int32_t>(row.lightingRule) != i - kLevelRuleCount) return false;
    } else if (row.rule != L::kScript ||
               static_cast<int32_t>(row.scriptRule) != i - kLevelRuleCount - kLightingRuleCount) {
      return false;
    }
  }
  return true;
}
static_assert(RowsAreInRuleOrder(), "one row per rule, in the order of the rules");

}  // namespace rule_table

using rule_table::kLevelRuleRows;

// The row of a rule.
constexpr const LevelRuleRow& RowOf(LevelRule rule) {
  const int32_t r = static_cast<int32_t>(rule);
  return kLevelRuleRows[r < kLevelRuleCount ? r : 0];
}
constexpr const LevelRuleRow& RowOf(LightingRule rule) {
  const int32_t r = static_cast<int32_t>(rule);
  return kLevelRuleRows[kLevelRuleCount + (r < kLightingRuleCount ? r : 0)];
}
constexpr const LevelRuleRow& RowOf(ScriptRule rule) {
  const int32_t r = static_cast<int32_t>(rule);
  return kLevelRuleRows[kLevelRuleCount + kLightingRuleCount + (r < kScriptRuleCount ? r : 0)];
}

// The row a fault speaks with: its lighting or script rule's for kLighting and kScript.
constexpr const LevelRuleRow& RowOf(const LevelLoadError& fault) {
  if (fault.rule == LevelRule::kLighting) return RowOf(fault.lightingRule);
  if (fault.rule == LevelRule::kScript) return RowOf(fault.scriptRule);
  return RowOf(fault.rule);
}

// What a fault's index names.
constexpr FaultPlace PlaceOf(const LevelLoadError& fault) { return RowOf(fault).place; }

// The cell of the grid a fault names (y * 32 + x), or -1 when it names none.
constexpr int64_t CellOf(const LevelLoadError& fault) {
  switch (RowOf(fault).cell) {
    case FaultCell::kIndex: return fault.index;
    case FaultCell::kDetail: return fault.detail;
    case FaultCell::kNone: break;
  }
  return -1;
}

// True when value (and the detail a check gives) keeps the row's limits; a kWritten row's test is the check's.
constexpr bool Keeps(const LevelRuleRow& row, int64_t value, int64_t detail = 0) {
  switch (row.test) {
    case RuleTest::kWritten: return true;
    case RuleTest::kRange: return value >= row.low && value <= row.high;
    case RuleTest::kBelowDetail:
      return value >= 0 && value <= UINT32_MAX && static_cast<uint32_t>(value) < static_cast<uint32_t>(detail);
    case RuleTest::kBits: return (value & ~row.high) == 0;
    case RuleTest::kOneOf: return value >= 0 && value < 63 && ((row.high >> value) & 1) != 0;
    case RuleTest::kSumAtMost:  // value + detail <= high, without overflowing
      return detail >= 0 ? value <= row.high - detail
                         : detail < row.high - INT64_MAX || value <= row.high - detail;
  }
  return true;
}

namespace rules {

// 1 when value keeps its rule's row; otherwise Fail with the rule, index, value and detail, which returns 0.
template <typename Rule>
inline int32_t Keep(LevelLoadError* fault, Rule rule, int32_t index, int64_t value, int64_t detail = 0) {
  return Keeps(RowOf(rule), value, detail) ? 1 : Fail(fault, rule, index, value, detail);
}

}  // namespace rules

// Writes a short English reason, e.g. "entity 3: sprite 16 is not below 16", into out (always NUL-ended,
// cut to outSize - 1 characters). Returns out.
const char* FormatLevelLoadError(const LevelLoadError& error, char* out, size_t outSize);

// A row's message with its limits written and its fault's numbers named (N the index, V the value, D the
// detail, (X, Y) a cell), as the documents list the rules; its second message when other is true.
const char* DescribeLevelRule(const LevelRuleRow& row, bool other, char* out, size_t outSize);

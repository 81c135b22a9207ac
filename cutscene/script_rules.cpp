// The script rules.
#include "cutscene/script_rules.h"

#include "world/level_format.h"

using rules::Fail;
using rules::FailName;

int32_t ValidateScript(const ScriptEvent* events, int32_t eventCount, const char (*texts)[kTextCapacity],
                       int32_t textCount, uint32_t scriptFlags, const LevelGrid& grid, int32_t portalCount,
                       LevelLoadError* fault) {
  if (static_cast<uint32_t>(eventCount) > static_cast<uint32_t>(kMaxScriptEvents)) {
    return Fail(fault, ScriptRule::kEventCount, -1, eventCount);
  }
  if (static_cast<uint32_t>(textCount) > static_cast<uint32_t>(kMaxTexts)) {
    return Fail(fault, ScriptRule::kTextCount, -1, textCount);
  }
  if ((scriptFlags & ~kScriptFlagAutostart) != 0) return Fail(fault, ScriptRule::kScriptFlags, -1, scriptFlags);

  for (int32_t t = 0; t < textCount; ++t) {
    int32_t b = 0;
    while (b < kTextCapacity && texts[t][b] != '\0') {
      uint8_t c = static_cast<uint8_t>(texts[t][b]);
      if (c != 0x0A && c < 0x20) return Fail(fault, ScriptRule::kTextByte, t, c, b);
      ++b;
    }
    if (b == kTextCapacity) return Fail(fault, ScriptRule::kTextNoNul, t, 0);
  }

  const uint32_t texts32 = static_cast<uint32_t>(textCount);
  for (int32_t i = 0; i < eventCount; ++i) {
    const ScriptEvent& e = events[i];
    if (i > 0 && e.time < events[i - 1].time)
      return Fail(fault, ScriptRule::kEventTimeOrder, i, e.time, events[i - 1].time);
    if (e.opcode > kLastOpcode) return Fail(fault, ScriptRule::kEventOpcode, i, e.opcode);
    if (e.flag > (e.opcode == kOpSoundCue ? 1 : 0))
      return Fail(fault, ScriptRule::kEventFlag, i, e.flag, e.opcode);

    uint32_t duration = 0;
    switch (e.opcode) {
      case kOpEnd:
        if (i != eventCount - 1) return Fail(fault, ScriptRule::kEndNotLast, i, 0);
        break;
      case kOpWait:
        if (e.paramA > kMaxScriptTicks) return Fail(fault, ScriptRule::kEventTicks, i, e.paramA, kOpWait);
        duration = e.paramA;
        break;
      case kOpMoveCamera: {
        if (e.paramA >= static_cast<uint32_t>(kWorldExtent))
          return Fail(fault, ScriptRule::kMoveTargetX, i, e.paramA);
        if (e.paramB >= static_cast<uint32_t>(kWorldExtent))
          return Fail(fault, ScriptRule::kMoveTargetY, i, e.paramB);
        int32_t cell = static_cast<int32_t>((e.paramB >> kCellShift) * kGridSize + (e.paramA >> kCellShift));
        if (!IsEnterableCode(grid.cells[cell]))
          return Fail(fault, ScriptRule::kMoveTargetCell, i, grid.cells[cell], cell);
        if (e.paramC > kMaxScriptTicks) return Fail(fault, ScriptRule::kEventTicks, i, e.paramC, kOpMoveCamera);
        duration = e.paramC;
        break;
      }
      case kOpTurnCamera:
        if (e.paramA > static_cast<uint32_t>(kAngleMask)) return Fail(fault, ScriptRule::kTurnAngle, i, e.paramA);
        if (e.paramB > kMaxScriptTicks) return Fail(fault, ScriptRule::kEventTicks, i, e.paramB, kOpTurnCamera);
        duration = e.paramB;
        break;
      case kOpShowCaption:
        if (e.paramA >= texts32) return Fail(fault, ScriptRule::kCaptionText, i, e.paramA, textCount);
        if (e.paramB > kMaxScriptTicks) return Fail(fault, ScriptRule::kEventTicks, i, e.paramB, kOpShowCaption);
        duration = e.paramB;
        break;
      case kOpHideCaption: break;
      case kOpSoundCue:
        if (e.paramA != kSoundCueStop) {
          if (e.paramA >= texts32) return Fail(fault, ScriptRule::kSoundText, i, e.paramA, textCount);
          FileNameFault nameFault;
          int32_t offset = 0;
          const char* entry = texts[e.paramA];
          if (IsValidSoundFileName(entry, &nameFault, &offset) == 0) {
            return FailName(fault, ScriptRule::kSoundName, i, entry, nameFault, offset, e.paramA);
          }
        }
        break;
      case kOpFade:
        if (e.paramA > kMaxSceneFade) return Fail(fault, ScriptRule::kFadeLevel, i, e.paramA);
        if (e.paramB > kMaxScriptTicks) return Fail(fault, ScriptRule::kEventTicks, i, e.paramB, kOpFade);
        duration = e.paramB;
        break;
      case kOpChangeLevel:
        if (e.paramA >= static_cast<uint32_t>(portalCount)) {
          return Fail(fault, ScriptRule::kChangeLevelPortal, i, e.paramA, portalCount);
        }
        break;
      default: break;
    }
    if (uint64_t{e.time} + duration > kLastSceneTick)
      return Fail(fault, ScriptRule::kEventSpan, i, e.time, duration);
  }

  if (eventCount > 0 && events[eventCount - 1].opcode != kOpEnd) {
    return Fail(fault, ScriptRule::kScriptNoEnd, eventCount - 1, events[eventCount - 1].opcode);
  }
  return 1;
}

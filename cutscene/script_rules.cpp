// The script rules.
#include "cutscene/script_rules.h"

#include "world/level_format.h"
#include "world/level_rules.h"

using rules::Fail;
using rules::FailName;
using rules::Keep;

// Gives up at the first broken rule, so later checks may lean on earlier ones. The counts come
// first because they bound the loops, the texts next because events refer to them by index, then
// each event with its opcode's parameters. RunEvent uses those parameters as they stand, without
// range checks of its own.
int32_t ValidateScript(const ScriptEvent* events, int32_t eventCount, const char (*texts)[kTextCapacity],
                       int32_t textCount, uint32_t scriptFlags, const LevelGrid& grid, int32_t portalCount,
                       LevelLoadError* fault) {
  if (!Keep(fault, ScriptRule::kEventCount, -1, eventCount) ||
      !Keep(fault, ScriptRule::kTextCount, -1, textCount) ||
      !Keep(fault, ScriptRule::kScriptFlags, -1, scriptFlags)) {
    return 0;
  }

  for (int32_t t = 0; t < textCount; ++t) {
    int32_t b = 0;
    while (b < kTextCapacity && texts[t][b] != '\0') {
      uint8_t c = static_cast<uint8_t>(texts[t][b]);
      // Compared as unsigned: Windows-1251 letters from 0x80 up would be negative where char is
      // signed, and fall below the limit.
      if (c != kTextLineBreak && c < kFirstTextByte) return Fail(fault, ScriptRule::kTextByte, t, c, b);
      ++b;
    }
    if (b == kTextCapacity) return Fail(fault, ScriptRule::kTextNoNul, t, 0);
  }

  for (int32_t i = 0; i < eventCount; ++i) {
    const ScriptEvent& e = events[i];
    // Equal times pass. The player stops at the first event not yet due, so with times 10 and 5
    // the second would wait for tick 10.
    if (i > 0 && e.time < events[i - 1].time)
      return Fail(fault, ScriptRule::kEventTimeOrder, i, e.time, events[i - 1].time);
    if (!Keep(fault, ScriptRule::kEventOpcode, i, e.opcode)) return 0;
    // The row's two limits are no range here: high is the ceiling for a sound cue, low for every
    // other opcode.
    if (e.flag >
        (e.opcode == kOpSoundCue ? RowOf(ScriptRule::kEventFlag).high : RowOf(ScriptRule::kEventFlag).low))
      return Fail(fault, ScriptRule::kEventFlag, i, e.flag, e.opcode);

    uint32_t duration = 0;
    switch (e.opcode) {
      case kOpEnd:
        if (i != eventCount - 1) return Fail(fault, ScriptRule::kEndNotLast, i, 0);
        break;
      case kOpWait:
        if (!Keep(fault, ScriptRule::kEventTicks, i, e.paramA, kOpWait)) return 0;
        duration = e.paramA;
        break;
      case kOpMoveCamera: {
        if (!Keep(fault, ScriptRule::kMoveTargetX, i, e.paramA) ||
            !Keep(fault, ScriptRule::kMoveTargetY, i, e.paramB))
          return 0;
        // The range checks must come first, since nothing else bounds this index. Only the
        // target's cell is checked, not those the move crosses.
        int32_t cell = static_cast<int32_t>((e.paramB >> kCellShift) * kGridSize + (e.paramA >> kCellShift));
        if (!IsEnterableCode(grid.cells[cell]))
          return Fail(fault, ScriptRule::kMoveTargetCell, i, grid.cells[cell], cell);
        if (!Keep(fault, ScriptRule::kEventTicks, i, e.paramC, kOpMoveCamera)) return 0;
        duration = e.paramC;
        break;
      }
      case kOpTurnCamera:
        if (!Keep(fault, ScriptRule::kTurnAngle, i, e.paramA) ||
            !Keep(fault, ScriptRule::kEventTicks, i, e.paramB, kOpTurnCamera)) {
          return 0;
        }
        duration = e.paramB;
        break;
      case kOpShowCaption:
        if (!Keep(fault, ScriptRule::kCaptionText, i, e.paramA, textCount) ||
            !Keep(fault, ScriptRule::kEventTicks, i, e.paramB, kOpShowCaption)) {
          return 0;
        }
        duration = e.paramB;
        break;
      case kOpHideCaption: break;
      case kOpSoundCue:
        // The stop value is no text index, so it must skip the index and name checks.
        if (e.paramA != kSoundCueStop) {
          if (!Keep(fault, ScriptRule::kSoundText, i, e.paramA, textCount)) return 0;
          FileNameFault nameFault;
          int32_t offset = 0;
          const char* entry = texts[e.paramA];
          if (IsValidSoundFileName(entry, &nameFault, &offset) == 0) {
            return FailName(fault, ScriptRule::kSoundName, i, entry, nameFault, offset, e.paramA);
          }
        }
        break;
      case kOpFade:
        if (!Keep(fault, ScriptRule::kFadeLevel, i, e.paramA) ||
            !Keep(fault, ScriptRule::kEventTicks, i, e.paramB, kOpFade)) {
          return 0;
        }
        duration = e.paramB;
        break;
      case kOpChangeLevel:
        if (!Keep(fault, ScriptRule::kChangeLevelPortal, i, e.paramA, portalCount)) return 0;
        break;
      default: break;
    }
    // Takes the event's own time and duration only; the delay from an earlier Wait is not added.
    // Opcodes without a duration count as 0.
    if (!Keep(fault, ScriptRule::kEventSpan, i, e.time, duration)) return 0;
  }

  // An empty script passes, and StartCutscene then declines to start it.
  if (eventCount > 0 && events[eventCount - 1].opcode != kOpEnd) {
    return Fail(fault, ScriptRule::kScriptNoEnd, eventCount - 1, events[eventCount - 1].opcode);
  }
  return 1;
}

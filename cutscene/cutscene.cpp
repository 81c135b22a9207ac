// Cutscene player: start, advance and stop; the camera, turn and fade tracks; captions, waits and sound cues.
#include "cutscene/cutscene.h"

#include <cstring>

namespace {

constexpr int32_t kAngleMask = 511;  // 512 angle units per turn
constexpr int32_t kHalfTurn = 256;

// from + (to − from) × elapsed / duration: the product in 64 bits, the division signed and truncating toward
// zero, so the last step (elapsed = duration) lands exactly on to.
int32_t Interpolate(int32_t from, int32_t to, uint32_t elapsed, uint32_t duration) {
  int64_t span = static_cast<int64_t>(to) - from;
  return from + static_cast<int32_t>(span * static_cast<int64_t>(elapsed) / static_cast<int64_t>(duration));
}

// Steps a track's elapsed count; true when it has now reached its duration (the track then ends).
bool StepTrack(uint32_t& elapsed, uint32_t duration) {
  elapsed += 1;
  return elapsed >= duration;
}

// The tracks in their fixed order: move, turn, fade. Reads and sets the tracks, the camera and sceneFade.
void AdvanceTracks(CutsceneState& c) {
  if (c.move.duration != 0) {
    MoveTrack& m = c.move;
    bool done = StepTrack(m.elapsed, m.duration);
    c.camera.x = Interpolate(m.fromX, m.toX, m.elapsed, m.duration);
    c.camera.y = Interpolate(m.fromY, m.toY, m.elapsed, m.duration);
    if (done) m.duration = 0;
  }
  if (c.turn.duration != 0) {
    TurnTrack& t = c.turn;
    bool done = StepTrack(t.elapsed, t.duration);
    c.camera.angle = Interpolate(t.fromAngle, t.fromAngle + t.delta, t.elapsed, t.duration) & kAngleMask;
    if (done) t.duration = 0;
  }
  if (c.fade.duration != 0) {
    FadeTrack& f = c.fade;
    bool done = StepTrack(f.elapsed, f.duration);
    c.sceneFade = Interpolate(f.fromLevel, f.toLevel, f.elapsed, f.duration);
    if (done) f.duration = 0;
  }
}

// soundPath = the sound folder followed by the text entry (its NUL-terminated name, within the buffer).
void BuildSoundPath(CutsceneState& c, const char* name) {
  size_t at = 0;
  for (const char* p = kSoundFolder; *p != '\0'; ++p) c.soundPath[at++] = *p;
  for (size_t i = 0; name[i] != '\0' && i < kTextCapacity && at + 1 < sizeof c.soundPath; ++i) {
    c.soundPath[at++] = name[i];
  }
  c.soundPath[at] = '\0';
}

// Runs one event. Returns what the game must do for End and ChangeLevel; for the rest kRunning.
CutsceneOutcome RunEvent(CutsceneState& c, const ScriptData& script, const ScriptEvent& e, EffectTable& effects) {
  CutsceneOutcome outcome;
  switch (e.opcode) {
    case kOpEnd: outcome.step = CutsceneStep::kEnded; break;
    case kOpWait: c.waitTicks = e.paramA; break;
    case kOpMoveCamera:
      c.move.fromX = c.camera.x;
      c.move.fromY = c.camera.y;
      c.move.toX = static_cast<int32_t>(e.paramA);
      c.move.toY = static_cast<int32_t>(e.paramB);
      c.move.duration = e.paramC;
      c.move.elapsed = 0;
      if (e.paramC == 0) {
        c.camera.x = c.move.toX;
        c.camera.y = c.move.toY;
      }
      break;
    case kOpTurnCamera: {
      int32_t target = static_cast<int32_t>(e.paramA);
      c.turn.fromAngle = c.camera.angle;
      // The short way round, −256..255: a half turn goes the negative way.
      c.turn.delta = ((target - c.turn.fromAngle + kHalfTurn) & kAngleMask) - kHalfTurn;
      c.turn.duration = e.paramB;
      c.turn.elapsed = 0;
      if (e.paramB == 0) c.camera.angle = target;
      break;
    }
    case kOpShowCaption:
      c.captionIndex = static_cast<int32_t>(e.paramA);
      c.captionEndTick = e.paramB != 0 ? c.sceneTick + e.paramB : 0;
      break;
    case kOpHideCaption:
      c.captionIndex = -1;
      c.captionEndTick = 0;
      break;
    case kOpSoundCue:
      if (e.paramA == kSoundCueStop) {
        PushEffect(effects, EffectKind::kSoundStop);
      } else {
        BuildSoundPath(c, script.texts[e.paramA]);
        PushEffect(effects, EffectKind::kSoundCue, c.soundPath, e.flag != 0 ? 1 : 0);
      }
      break;
    case kOpFade:
      c.fade.fromLevel = c.sceneFade;
      c.fade.toLevel = static_cast<int32_t>(e.paramA);
      c.fade.duration = e.paramB;
      c.fade.elapsed = 0;
      if (e.paramB == 0) c.sceneFade = c.fade.toLevel;
      break;
    case kOpChangeLevel:
      outcome.step = CutsceneStep::kChangeLevel;
      outcome.portalIndex = e.paramA;
      break;
    default: break;
  }
  return outcome;
}

}  // namespace

void StopCutscene(CutsceneState& c, EffectTable& effects) {
  // Everything goes back to its start value but the run's position (StartCutscene resets it), the camera and
  // the last cue's path.
  CutsceneState stopped;
  stopped.sceneTick = c.sceneTick;
  stopped.nextEvent = c.nextEvent;
  stopped.camera = c.camera;
  std::memcpy(stopped.soundPath, c.soundPath, sizeof stopped.soundPath);
  c = stopped;
  PushEffect(effects, EffectKind::kSoundStop);
}

int32_t StartCutscene(CutsceneState& c, const ScriptData& script, const CutsceneCamera& pose,
                      EffectTable& effects) {
  c.startRequested = 0;
  if (script.eventCount == 0) return 0;
  StopCutscene(c, effects);
  c.camera = pose;
  c.sceneTick = 0;
  c.nextEvent = 0;
  c.active = 1;
  return 1;
}

CutsceneOutcome AdvanceCutscene(CutsceneState& c, const ScriptData& script, EffectTable& effects) {
  CutsceneOutcome outcome;
  if (c.active == 0) return outcome;

  AdvanceTracks(c);

  if (c.captionEndTick != 0 && c.sceneTick >= c.captionEndTick) {
    c.captionIndex = -1;
    c.captionEndTick = 0;
  }

  bool held = false;
  if (c.waitTicks != 0) {
    c.waitTicks -= 1;
    held = c.waitTicks != 0;
  }

  const uint32_t eventCount = static_cast<uint32_t>(script.eventCount);
  while (!held && c.nextEvent < eventCount && script.events[c.nextEvent].time <= c.sceneTick) {
    const ScriptEvent& e = script.events[c.nextEvent];
    c.nextEvent += 1;
    outcome = RunEvent(c, script, e, effects);
    // End and ChangeLevel end the step here, before the tick count moves on.
    if (outcome.step != CutsceneStep::kRunning) return outcome;
    if (e.opcode == kOpWait && e.paramA != 0) held = true;
  }

  c.sceneTick += 1;
  return outcome;
}

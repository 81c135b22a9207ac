// Cutscene script data and the player's state: events, captions, camera, tracks and fades.
#pragma once

#include <cstdint>

#include "world/effects.h"
#include "world/level_format.h"

constexpr uint32_t kSoundCueStop = 0xFFFFFFFFu;  // SoundCue paramA that stops the sound

struct ScriptEvent {
  uint16_t time = 0;   // sceneTick at which the event becomes due
  uint8_t opcode = 0;  // a ScriptOpcode
  uint8_t flag = 0;    // 1 = loop (sound cue only)
  uint32_t paramA = 0;
  uint32_t paramB = 0;
  uint32_t paramC = 0;
};
static_assert(sizeof(ScriptEvent) == 16);

struct ScriptData {
  ScriptEvent events[kMaxScriptEvents] = {};
  int32_t eventCount = 0;
  char texts[kMaxTexts][kTextCapacity] = {};  // Windows-1251, NUL-terminated
  int32_t textCount = 0;
  uint32_t scriptFlags = 0;  // bit 0: start the cutscene when the level is entered
};

struct CutsceneCamera {
  int32_t x = 160;
  int32_t y = 160;
  int32_t angle = 0;
};

struct MoveTrack {
  int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  uint32_t duration = 0, elapsed = 0;
};
struct TurnTrack {
  int32_t fromAngle = 0, delta = 0;
  uint32_t duration = 0, elapsed = 0;
};
struct FadeTrack {
  int32_t fromLevel = 0, toLevel = 0;
  uint32_t duration = 0, elapsed = 0;
};

struct CutsceneState {
  int32_t active = 0;           // 1 while a cutscene runs
  int32_t startRequested = 0;   // 1 = start at the next player tick (set by a level install)
  uint32_t sceneTick = 0;       // ticks since the start: the time base of events and captions
  uint32_t nextEvent = 0;       // index of the first event not yet run
  uint32_t waitTicks = 0;       // ticks left of a Wait
  int32_t captionIndex = -1;    // text entry shown as caption; -1 = none
  uint32_t captionEndTick = 0;  // sceneTick at which the caption goes; 0 = it stays
  int32_t sceneFade = 0;        // 0..16, 16 = black
  CutsceneCamera camera;        // world units and angle units; the view while active
  MoveTrack move;               // a track runs while its duration (ticks) is non-zero
  TurnTrack turn;
  FadeTrack fade;
  char soundPath[128] = {};  // the last cue's path, the sound folder and the text entry
};

// The folder a sound cue's text entry names a file in, relative to the working directory.
inline constexpr char kSoundFolder[] = "assets\\sounds\\";

// What a step leaves for the game to do: nothing, the end of the cutscene (the camera's hand-over and the
// stop), or the end and then the level change through a portal.
enum class CutsceneStep : uint8_t { kRunning = 0, kEnded, kChangeLevel };
struct CutsceneOutcome {
  CutsceneStep step = CutsceneStep::kRunning;
  uint32_t portalIndex = 0;  // kChangeLevel: the entry of the level's portal table
};

// Ends any cutscene: every field back to its start value but sceneTick, nextEvent, the camera and soundPath,
// and a sound stop asked for. Safe when none runs. The camera's hand-over to the player is the
// game's (EndCutscene in game/cutscene_handoff.h), done before this.
void StopCutscene(CutsceneState& cutscene, EffectTable& effects);

// Takes the start request; when the script has events, stops any earlier run and starts from the pose
// given (the player's): camera = pose, sceneTick = 0, nextEvent = 0, active = 1. Returns 1 when it started.
int32_t StartCutscene(CutsceneState& cutscene, const ScriptData& script, const CutsceneCamera& pose,
                      EffectTable& effects);

// One tick of a running cutscene (nothing unless active): the move, turn and fade tracks, the caption's
// expiry, the wait, the events that have come due (sound cues are asked for in effects), then sceneTick + 1.
// End and ChangeLevel end the step at once with the cutscene still active: the outcome asks the game to
// end it (and to take the portal), which needs the camera as it stands.
CutsceneOutcome AdvanceCutscene(CutsceneState& cutscene, const ScriptData& script, EffectTable& effects);

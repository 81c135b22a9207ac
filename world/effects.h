// What the engine asks of the shell: sounds, problem lines, the quit, the clock reset and saves. The engine only
// appends to the table; the shell carries the effects out in table order after each tick (and after a level
// install outside a tick) and empties it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "world/sound_effects.h"

enum class EffectKind : uint8_t {
  kSoundCue = 0,   // text: the wave file's path; loop: 1 = repeat until stopped
  kSoundStop,      // stop any wave sound
  kProblemReport,  // text: one line for whoever runs the program
  kQuit,           // end the main loop after the current pass's frame
  kClockReset,     // drop the pending time and run no further tick in this pass
  kSaveGame,       // write the quick save of the state as this tick leaves it
  kLoadGame,       // put the quick save into play after this tick
  kAutosave,       // a level has just been installed: write the autosave of its start
};

constexpr int32_t kEffectTextBytes = 640;  // a sound path or a problem line, NUL included
// A tick asks for at most one effect per script event, a few sound stops and problem lines, the quit and the
// clock reset; the capacity covers that with room to spare.
constexpr int32_t kMaxEffects = 160;

struct Effect {
  EffectKind kind = EffectKind::kSoundStop;
  uint8_t loop = 0;
  char text[kEffectTextBytes] = {};
};

// A sound effect heard at a world position: the tick asks, the shell's mixer plays it.
struct SoundRequest {
  SoundId sound = SoundId::kKnifeSwing;
  int32_t x = 0;  // world units
  int32_t y = 0;
};
// A tick asks for at most two sounds per entity (an enemy's step and blow, or a blast's hurt), the player's
// use and portal, a shot with its hit and the player's hurt: under 110. The sounds have a table of their own,
// so they never crowd out the other effects; a full one keeps the higher priorities (PushSound).
constexpr int32_t kMaxSoundRequests = 128;

struct EffectTable {
  Effect effects[kMaxEffects];
  int32_t count = 0;
  SoundRequest sounds[kMaxSoundRequests];  // in the order asked
  int32_t soundCount = 0;
};

// Appends an effect; text (may be null) is copied, cut to kEffectTextBytes - 1 characters. A full table
// drops the effect (the capacity is chosen so that a tick never fills it).
void PushEffect(EffectTable& table, EffectKind kind, const char* text = nullptr, uint8_t loop = 0);

// True when the table holds an effect of that kind.
bool HasEffect(const EffectTable& table, EffectKind kind);

// Appends a sound request. A full table replaces its first request of the lowest priority when that priority
// is lower than the new sound's, and otherwise drops the new one; the other effects are never touched.
void PushSound(EffectTable& table, SoundId sound, int32_t x, int32_t y);

inline void ClearEffects(EffectTable& table) {
  table.count = 0;
  table.soundCount = 0;
}

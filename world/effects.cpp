// The effect table's appends and query.
#include "world/effects.h"

void PushEffect(EffectTable& table, EffectKind kind, const char* text, uint8_t loop) {
  if (table.count >= kMaxEffects) return;
  Effect& e = table.effects[table.count++];
  e.kind = kind;
  e.loop = loop;
  int32_t at = 0;
  if (text != nullptr) {
    for (; text[at] != '\0' && at < kEffectTextBytes - 1; ++at) e.text[at] = text[at];
  }
  // Slots are reused, since ClearEffects resets the counts alone, so the NUL is written even for a
  // null text; otherwise an earlier effect's text would show through.
  e.text[at] = '\0';
}

bool HasEffect(const EffectTable& table, EffectKind kind) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.effects[i].kind == kind) return true;
  }
  return false;
}

void PushSound(EffectTable& table, SoundId sound, int32_t x, int32_t y) {
  int32_t at = table.soundCount;
  if (at >= kMaxSoundRequests) {
    at = 0;
    for (int32_t i = 1; i < kMaxSoundRequests; ++i) {
      // The strict comparison settles on the earliest of equals: priorities 3, 1, 1 give index 1.
      if (SoundEffect(table.sounds[i].sound).priority < SoundEffect(table.sounds[at].sound).priority) at = i;
    }
    if (SoundEffect(table.sounds[at].sound).priority >= SoundEffect(sound).priority) return;
  } else {
    table.soundCount += 1;
  }
  // A replacement takes over the old request's place in the order, and soundCount stays at its
  // maximum.
  table.sounds[at] = SoundRequest{sound, x, y};
}

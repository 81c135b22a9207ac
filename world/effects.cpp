// The effect table's append and query.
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
  e.text[at] = '\0';
}

bool HasEffect(const EffectTable& table, EffectKind kind) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.effects[i].kind == kind) return true;
  }
  return false;
}

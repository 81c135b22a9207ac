// The per-tick light animation of the sixteen light slots.
#include "light/light_anim.h"

#include "world/fixed.h"

namespace {

// Pulse factor offset: sin/2 + 1.5, 16.16, so that (base × w) >> 17 runs from base/2 to base.
constexpr int32_t kPulseOffset = 98304;

// Adds the flicker of slot i at tick t to v: a value -7..+8 that changes every 4 ticks, the sum clamped
// to 0..255.
int32_t Flicker(int32_t v, uint32_t t, uint32_t slot) {
  const uint32_t h = (t >> 2) * 1103515245u + slot * 12345u;
  const int32_t n = static_cast<int32_t>((h >> 16) & 15u) - 7;
  v += n;
  if (v < 0) return 0;
  if (v > 255) return 255;
  return v;
}

}  // namespace

void AnimateLights(LightingState& lighting, const TrigTables& trig) {
  lighting.lightAnimCounter += 1;
  const uint32_t t = lighting.lightAnimCounter;
  for (int32_t i = 1; i < kLightSlots; ++i) {
    LightSource& light = lighting.lights[i];
    if ((light.flags & kLightFlagActive) == 0) continue;
    if (light.type == kLightTypeFlash) {
      const int32_t v =
          static_cast<int32_t>(static_cast<uint32_t>(light.intensity) - static_cast<uint32_t>(light.decay));
      if (v > 0) {
        light.intensity = v;
      } else {
        light.intensity = 0;
        light.flags = 0;
      }
      continue;
    }
    if (light.type == kLightTypeStatic) {
      light.intensity = light.baseIntensity;
      continue;
    }
    int32_t v = light.baseIntensity;
    if (light.type == kLightTypePulse) {
      const int32_t w = (trig.sinTable[(t * 4u + static_cast<uint32_t>(i)) & kAngleMask] >> 1) + kPulseOffset;
      v = MulShift(light.baseIntensity, w, 17);
    }
    if ((light.flags & kLightFlagFlicker) != 0) v = Flicker(v, t, static_cast<uint32_t>(i));
    light.intensity = v;
  }
}

// Lighting four texels at once, exactly as ApplyLight does one: with SSE2 on targets that have it (baseline
// x86-64), one by one elsewhere (WebAssembly, other processors). The choice is made when building.
#pragma once

#include <cstdint>

#include "light/light_eval.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Four colours, in row order.
struct FourColours {
  uint32_t texel[4];
};

#if defined(__SSE2__)
// The multipliers of two pixels in the 16-bit lanes blue, green, red, 0 (the top byte becomes zero).
using LightLanes = __m128i;
inline LightLanes LanesOf(const LightMultipliers& light) {
  const auto r = static_cast<int16_t>(light.red);
  const auto g = static_cast<int16_t>(light.green);
  const auto b = static_cast<int16_t>(light.blue);
  return _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
}

// Four texels lit at once, each exactly as ApplyLight: the channels widened to 16 bits (255 × 256 fits, so
// the low half of each product is the product), shifted down by 8 and packed back.
inline __m128i LightFourPacked(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3, LightLanes lanes) {
  const __m128i texels = _mm_setr_epi32(static_cast<int32_t>(t0), static_cast<int32_t>(t1),
                                        static_cast<int32_t>(t2), static_cast<int32_t>(t3));
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), lanes), 8);
  const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero), lanes), 8);
  return _mm_packus_epi16(low, high);
}

inline FourColours LightFour(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3, LightLanes lanes,
                             const LightMultipliers& /*light*/) {
  const __m128i lit = LightFourPacked(t0, t1, t2, t3, lanes);
  return FourColours{{static_cast<uint32_t>(_mm_cvtsi128_si32(lit)),
                      static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(lit, 0x55))),
                      static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(lit, 0xAA))),
                      static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(lit, 0xFF)))}};
}
#else
// Without SSE2 the four texels are lit one by one.
struct LightLanes {};
inline LightLanes LanesOf(const LightMultipliers& /*light*/) { return {}; }
inline FourColours LightFour(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3, LightLanes /*lanes*/,
                             const LightMultipliers& light) {
  return FourColours{{ApplyLight(t0, light), ApplyLight(t1, light), ApplyLight(t2, light), ApplyLight(t3, light)}};
}
#endif

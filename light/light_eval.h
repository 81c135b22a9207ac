// The light at a point of the world, as three channel multipliers that the renderer applies to every texel of
// the surface it lit. An evaluation returns its multipliers as a value; nothing passes between calls.
#pragma once

#include <cstdint>

// Red, green and blue multipliers, 0..256; 256 leaves a channel unchanged.
struct LightMultipliers {
  uint32_t red = 256;
  uint32_t green = 256;
  uint32_t blue = 256;
};

inline constexpr LightMultipliers kUnityLight{};

// The colour 0x00RRGGBB with each channel scaled by its multiplier, (channel × multiplier) >> 8; the top byte
// of the result is zero.
constexpr uint32_t ApplyLight(uint32_t colour, const LightMultipliers& light) {
  uint32_t r = (((colour >> 16) & 0xFFu) * light.red) >> 8;
  uint32_t g = (((colour >> 8) & 0xFFu) * light.green) >> 8;
  uint32_t b = ((colour & 0xFFu) * light.blue) >> 8;
  return (r << 16) | (g << 8) | b;
}

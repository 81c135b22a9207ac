// Lighting data: the settings (mode and flashlight), the sixteen light-source slots and the per-cell
// lightmap, with their reset, validation and install.
#pragma once

#include <cstdint>

#include "world/level_fault.h"
#include "world/level_format.h"

constexpr int32_t kLightSlots = 16;
constexpr uint32_t kDefaultLightmapColour = 0x282828;

struct LightingSettings {
  int32_t mode = kLightingOff;        // a LightingMode
  int32_t ambient = 40;               // 0..255
  int32_t flashlightOn = 1;           // 0/1
  int32_t flashlightRange = 384;      // world units
  int32_t flashlightIntensity = 240;  // 0..255
  int32_t flashlightCone = 45;        // angle units
};

// The eight-word lighting header of level files and the preview block.
struct LightingHeader {
  int32_t mode = 0;
  int32_t ambient = 40;
  int32_t flashlightOn = 1;
  int32_t flashlightRange = 384;
  int32_t flashlightIntensity = 240;
  int32_t flashlightCone = 45;
  int32_t marker = 1;    // must be 1
  int32_t reserved = 0;  // must be 0
};
static_assert(sizeof(LightingHeader) == 32);

struct LightSource {
  int32_t x = 0;  // world units
  int32_t y = 0;
  int32_t radius = 0;         // world units
  int32_t baseIntensity = 0;  // 0..255
  int32_t intensity = 0;      // 0..255, current
  int32_t type = 0;           // 0 static, 1 steady, 3 flash, 4 pulse
  int32_t flags = 0;          // bit 0 active, bit 1 line of sight, bit 2 flicker
  uint32_t colour = 0;        // 0x00RRGGBB
  int32_t decay = 0;          // intensity lost per tick (flash)
  int32_t spare = 0;
};
static_assert(sizeof(LightSource) == 40);

struct LightingState {
  LightingSettings settings;
  LightSource lights[kLightSlots] = {};
  uint32_t lightmap[1024] = {};  // index = row * 32 + column; 0x282828 after a reset
  uint32_t lightAnimCounter = 0;
};

// Settings to their reset values, animation counter 0, all slots zero, lightmap 0x282828.
void ResetLighting(LightingState& lighting);

// 1 when the header and the count lights satisfy every lighting rule (all comparisons unsigned 32-bit),
// else 0. The first broken rule, in checking order, is stored in fault (under LevelRule::kLighting; index: the
// light, -1 for the header and the count; value: the word as unsigned) when one is given.
int32_t ValidateLighting(const LightingHeader& header, const LightSource* lights, int32_t count,
                         LevelLoadError* fault = nullptr);

// ResetLighting, then the header's six settings, the count lights into slots 1..count (unchanged) and the
// 1024 lightmap colours. Sets all of lighting. The count is taken as at most 13 (slots 14 and 15 belong to
// the weapons); callers validate it first.
void InstallLighting(LightingState& lighting, const LightingHeader& header, const LightSource* lights,
                     int32_t count, const uint32_t* lightmap);

// Lighting data: reset of settings, light slots and lightmap.
#include "light/lighting.h"

void ResetLighting(LightingState& lighting) {
  lighting.settings = LightingSettings{};
  lighting.lightAnimCounter = 0;
  for (LightSource& light : lighting.lights) light = LightSource{};
  for (uint32_t& colour : lighting.lightmap) colour = kDefaultLightmapColour;
}

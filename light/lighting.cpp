// Lighting data: reset of settings, light slots and lightmap; validation and install of a level's lighting.
#include "light/lighting.h"

#include "world/level_format.h"

void ResetLighting(LightingState& lighting) {
  lighting.settings = LightingSettings{};
  lighting.lightAnimCounter = 0;
  for (LightSource& light : lighting.lights) light = LightSource{};
  for (uint32_t& colour : lighting.lightmap) colour = kDefaultLightmapColour;
}

namespace {

constexpr uint32_t U(int32_t word) { return static_cast<uint32_t>(word); }

}  // namespace

int32_t ValidateLighting(const LightingHeader& header, const LightSource* lights, int32_t count,
                         LevelLoadError* fault) {
  if (U(header.mode) >= U(kLightingModeCount)) return rules::Fail(fault, LightingRule::kMode, -1, U(header.mode));
  if (U(header.ambient) > U(kMaxLightLevel))
    return rules::Fail(fault, LightingRule::kAmbient, -1, U(header.ambient));
  if (U(header.flashlightOn) > 1)
    return rules::Fail(fault, LightingRule::kFlashlightOn, -1, U(header.flashlightOn));
  if (U(header.flashlightRange) < U(kMinFlashlightRange) || U(header.flashlightRange) > U(kMaxFlashlightRange)) {
    return rules::Fail(fault, LightingRule::kFlashlightRange, -1, U(header.flashlightRange));
  }
  if (U(header.flashlightIntensity) > U(kMaxLightLevel)) {
    return rules::Fail(fault, LightingRule::kFlashlightIntensity, -1, U(header.flashlightIntensity));
  }
  if (U(header.flashlightCone) < U(kMinFlashlightCone) || U(header.flashlightCone) > U(kMaxFlashlightCone)) {
    return rules::Fail(fault, LightingRule::kFlashlightCone, -1, U(header.flashlightCone));
  }
  if (U(header.marker) != 1) return rules::Fail(fault, LightingRule::kMarker, -1, U(header.marker));
  if (U(header.reserved) != 0) return rules::Fail(fault, LightingRule::kReserved, -1, U(header.reserved));
  if (U(count) > static_cast<uint32_t>(kMaxLevelLights))
    return rules::Fail(fault, LightingRule::kCount, -1, U(count));

  for (int32_t i = 0; i < count; ++i) {
    const LightSource& light = lights[i];
    if (U(light.x) >= U(kWorldExtent)) return rules::Fail(fault, LightingRule::kLightX, i, U(light.x));
    if (U(light.y) >= U(kWorldExtent)) return rules::Fail(fault, LightingRule::kLightY, i, U(light.y));
    if (U(light.radius) < 1 || U(light.radius) > U(kMaxLightRadius))
      return rules::Fail(fault, LightingRule::kLightRadius, i, U(light.radius));
    if (U(light.baseIntensity) > U(kMaxLightLevel))
      return rules::Fail(fault, LightingRule::kLightBaseIntensity, i, U(light.baseIntensity));
    if (U(light.intensity) > U(kMaxLightLevel))
      return rules::Fail(fault, LightingRule::kLightIntensity, i, U(light.intensity));
    if (light.type != kLightTypeStatic && light.type != kLightTypeSteady && light.type != kLightTypePulse)
      return rules::Fail(fault, LightingRule::kLightType, i, U(light.type));
    if ((U(light.flags) & ~U(kLightFlagsAll)) != 0)
      return rules::Fail(fault, LightingRule::kLightFlags, i, U(light.flags));
    if (light.colour > kLevelColourMask) return rules::Fail(fault, LightingRule::kLightColour, i, light.colour);
  }
  return 1;
}

void InstallLighting(LightingState& lighting, const LightingHeader& header, const LightSource* lights,
                     int32_t count, const uint32_t* lightmap) {
  ResetLighting(lighting);
  lighting.settings.mode = header.mode;
  lighting.settings.ambient = header.ambient;
  lighting.settings.flashlightOn = header.flashlightOn;
  lighting.settings.flashlightRange = header.flashlightRange;
  lighting.settings.flashlightIntensity = header.flashlightIntensity;
  lighting.settings.flashlightCone = header.flashlightCone;
  if (count < 0) count = 0;
  if (count > kMaxLevelLights) count = kMaxLevelLights;
  for (int32_t i = 0; i < count; ++i) lighting.lights[1 + i] = lights[i];
  for (int32_t i = 0; i < 1024; ++i) lighting.lightmap[i] = lightmap[i];
}

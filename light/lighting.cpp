// Lighting data: reset of settings, light slots and lightmap; validation and install of a level's lighting.
#include "light/lighting.h"

#include "world/level_format.h"
#include "world/level_rules.h"

// Turns a level's lighting header, light list and lightmap into the state kept in LightingState.
// ValidateLighting only reads its input and stops at the first broken rule, while InstallLighting
// tests nothing itself beyond limiting the count. Installing starts from ResetLighting, so no
// light or colour of the previous level survives.
void ResetLighting(LightingState& lighting) {
  lighting.settings = LightingSettings{};
  lighting.lightAnimCounter = 0;
  for (LightSource& light : lighting.lights) light = LightSource{};
  for (uint32_t& colour : lighting.lightmap) colour = kDefaultLightmapColour;
}

namespace {

// Converts modulo 2^32, so a negative word becomes a very large one: -1 turns into 4294967295,
// which an unsigned upper bound refuses without a separate test for negatives.
constexpr uint32_t U(int32_t word) { return static_cast<uint32_t>(word); }

}  // namespace

int32_t ValidateLighting(const LightingHeader& header, const LightSource* lights, int32_t count,
                         LevelLoadError* fault) {
  using rules::Keep;
  // The || chain stops at the first refused word, so no later rule is tested. The count is tested
  // before the loop below uses it to index lights.
  if (!Keep(fault, LightingRule::kMode, -1, U(header.mode)) ||
      !Keep(fault, LightingRule::kAmbient, -1, U(header.ambient)) ||
      !Keep(fault, LightingRule::kFlashlightOn, -1, U(header.flashlightOn)) ||
      !Keep(fault, LightingRule::kFlashlightRange, -1, U(header.flashlightRange)) ||
      !Keep(fault, LightingRule::kFlashlightIntensity, -1, U(header.flashlightIntensity)) ||
      !Keep(fault, LightingRule::kFlashlightCone, -1, U(header.flashlightCone)) ||
      !Keep(fault, LightingRule::kMarker, -1, U(header.marker)) ||
      !Keep(fault, LightingRule::kReserved, -1, U(header.reserved)) ||
      !Keep(fault, LightingRule::kCount, -1, U(count))) {
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    const LightSource& light = lights[i];
    if (!Keep(fault, LightingRule::kLightX, i, U(light.x)) || !Keep(fault, LightingRule::kLightY, i, U(light.y)) ||
        !Keep(fault, LightingRule::kLightRadius, i, U(light.radius)) ||
        !Keep(fault, LightingRule::kLightBaseIntensity, i, U(light.baseIntensity)) ||
        !Keep(fault, LightingRule::kLightIntensity, i, U(light.intensity)) ||
        !Keep(fault, LightingRule::kLightType, i, U(light.type)) ||
        !Keep(fault, LightingRule::kLightFlags, i, U(light.flags)) ||
        !Keep(fault, LightingRule::kLightColour, i, light.colour)) {
      return 0;
    }
  }
  return 1;
}

void InstallLighting(LightingState& lighting, const LightingHeader& header, const LightSource* lights,
                     int32_t count, const uint32_t* lightmap) {
  // The reset wipes the slots and the lightmap before anything is copied, so lights and lightmap
  // must not point into lighting itself.
  ResetLighting(lighting);
  lighting.settings.mode = header.mode;
  lighting.settings.ambient = header.ambient;
  lighting.settings.flashlightOn = header.flashlightOn;
  lighting.settings.flashlightRange = header.flashlightRange;
  lighting.settings.flashlightIntensity = header.flashlightIntensity;
  lighting.settings.flashlightCone = header.flashlightCone;
  if (count < 0) count = 0;
  if (count > kMaxLevelLights) count = kMaxLevelLights;
  // Slot 0 stays as the reset left it: three lights fill slots 1, 2 and 3. With a count of 0,
  // lights is not read.
  for (int32_t i = 0; i < count; ++i) lighting.lights[1 + i] = lights[i];
  // Reads 1024 colours whatever the count, so lightmap must hold the full grid.
  for (int32_t i = 0; i < 1024; ++i) lighting.lightmap[i] = lightmap[i];
}

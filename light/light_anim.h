// The per-tick light animation: flash lights decay and switch themselves off, static lights hold their base
// intensity, pulse lights follow a sine, and steady and pulse lights may flicker.
#pragma once

#include "light/lighting.h"
#include "world/trig.h"

// One animation step. Reads trig.sinTable and the light slots; sets lighting.lightAnimCounter (one up) and the
// intensity (and, for a spent flash light, the flags) of every active slot 1..15.
void AnimateLights(LightingState& lighting, const TrigTables& trig);

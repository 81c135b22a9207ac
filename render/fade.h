// The fades over the whole frame: one drawer, and the cutscene's and the level transition's use of it.
#pragma once

#include <cstdint>

#include "game/transition.h"
#include "render/framebuffer.h"

// What a fade does with bits 24..31 of a pixel, which only a texture pack's texel shown unchanged sets.
enum class FadeTopBits : int32_t {
  kCleared,        // red is bits 16..23; the top byte is written as 0
  kScaledWithRed,  // red is bits 16 and up, scaled and written back as one value
};

// Darkens every pixel by level sixteenths: each channel becomes (channel × (16 − level)) >> 4, the fraction
// dropped. Level 16 (kFadeSteps) is black; a level of 0 or less, or above 16, leaves the frame as it is.
void DrawFade(Framebuffer& frame, int32_t level, FadeTopBits topBits);

// The cutscene fade by sceneFade sixteenths (red from bits 16 and up); a level outside 0..16 leaves the frame
// as it is.
void DrawCutsceneFade(Framebuffer& frame, int32_t sceneFade);

// The transition fade by fadeLevel sixteenths, drawn over the finished frame last of all (after the screenshot
// is taken); 16 and above is black, 0 and below leaves it as it is, the top byte is cleared.
void DrawTransitionFade(const TransitionState& transition, Framebuffer& frame);

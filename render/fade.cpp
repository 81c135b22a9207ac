// The fade drawer.
#include "render/fade.h"

// Each pixel is unpacked, scaled and repacked in place, so a second call on the same picture
// darkens it again.
void DrawFade(Framebuffer& frame, int32_t level, FadeTopBits topBits) {
  if (level <= 0 || level > kFadeSteps) return;
  const uint32_t k = static_cast<uint32_t>(kFadeSteps - level);
  const uint32_t redMask = topBits == FadeTopBits::kCleared ? 0xFFu : 0xFFFFu;
  for (uint32_t& p : frame.pixels) {
    const uint32_t b = ((p & 0xFF) * k) >> 4;
    const uint32_t g = (((p >> 8) & 0xFF) * k) >> 4;
    // k is at most 15, so even a 16-bit red gives at most 65535 × 15 >> 4 = 61439 and still fits
    // bits 16..31.
    const uint32_t r = (((p >> 16) & redMask) * k) >> 4;
    p = (r << 16) | (g << 8) | b;
  }
}

void DrawCutsceneFade(Framebuffer& frame, int32_t sceneFade) {
  DrawFade(frame, sceneFade, FadeTopBits::kScaledWithRed);
}

void DrawTransitionFade(const TransitionState& transition, Framebuffer& frame) {
  // DrawFade ignores levels above 16, so 20 is capped to 16 to stay black.
  const int32_t level = transition.fadeLevel < kFadeSteps ? transition.fadeLevel : kFadeSteps;
  DrawFade(frame, level, FadeTopBits::kCleared);
}

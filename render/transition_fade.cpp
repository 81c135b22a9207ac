// The transition fade.
#include "render/transition_fade.h"

void DrawTransitionFade(const TransitionState& transition, Framebuffer& frame) {
  if (transition.fadeLevel <= 0) return;
  // Returning here keeps the unsigned m below from wrapping when fadeLevel exceeds kFadeSteps.
  if (transition.fadeLevel >= kFadeSteps) {
    for (uint32_t& p : frame.pixels) p = 0;
    return;
  }
  // At level 4, m is 12 and a channel of 200 becomes 2400 >> 4 = 150.
  uint32_t m = static_cast<uint32_t>(kFadeSteps - transition.fadeLevel);
  for (uint32_t& p : frame.pixels) {
    uint32_t r = (((p >> 16) & 0xFF) * m) >> 4;
    uint32_t g = (((p >> 8) & 0xFF) * m) >> 4;
    uint32_t b = ((p & 0xFF) * m) >> 4;
    // The top byte ends up zero.
    p = (r << 16) | (g << 8) | b;
  }
}

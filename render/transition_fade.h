// The transition fade, drawn over the finished frame last of all (after the screenshot is taken).
#pragma once

#include "game/transition.h"
#include "render/framebuffer.h"

// Darkens the finished frame by fadeLevel sixteenths; 16 and above is black, 0 leaves it as it is.
void DrawTransitionFade(const TransitionState& transition, Framebuffer& frame);

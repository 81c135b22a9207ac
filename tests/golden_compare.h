// Pixel-for-pixel comparison of a frame with a PNG under tests/golden/; TARSK_UPDATE_GOLDEN=1 writes the
// PNG instead (commit it with the reason for the change).
#pragma once

#include "render/framebuffer.h"

void CompareWithGolden(const Framebuffer& frame, const char* name);

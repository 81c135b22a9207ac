// Drawing the message line.
#pragma once

#include <cstdint>

#include "game/messages.h"
#include "render/framebuffer.h"

// While ticksLeft > 0 and the text is not empty: a near-black box with an outline in the message colour
// over rows 16..29, and the text centred in it at row 19. Texts over 40 characters run off both edges.
void DrawMessageLine(const MessageLine& line, Framebuffer& frame);

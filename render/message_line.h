// Drawing the message line, and the pause panel drawn over the finished frame while the game is paused.
#pragma once

#include <cstdint>

#include "game/messages.h"
#include "game/options.h"
#include "render/framebuffer.h"

// While ticksLeft > 0 and the text is not empty: a near-black box with an outline in the message colour
// over rows 16..29, and the text centred in it at row 19. Texts over 40 characters run off both edges.
void DrawMessageLine(const MessageLine& line, Framebuffer& frame);

// The pause panel with its five menu lines, drawn only while options.paused is non-zero.
void DrawPauseMenu(const GameOptions& options, Framebuffer& frame);

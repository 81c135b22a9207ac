// The pause panel, drawn over the finished frame while the game is paused.
#pragma once

#include "game/options.h"
#include "render/framebuffer.h"

// The pause panel with its five menu lines, drawn only while options.paused is non-zero.
void DrawPauseMenu(const GameOptions& options, Framebuffer& frame);

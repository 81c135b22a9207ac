// The overlay drawn over the 3D view during play: debug lines, the use prompt, the failed-load line, the
// minimap and the message line.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"

struct GameState;

// Draws the overlay into frame; framesPerSecond is the figure the debug lines show. While a cutscene is active
// it draws the cutscene presentation instead.
void DrawOverlay(Framebuffer& frame, const GameState& game, int32_t framesPerSecond);

// The 66×66 minimap at the top right, 2 pixels per cell, with the player and a heading mark.
void DrawMinimap(Framebuffer& frame, const GameState& game);

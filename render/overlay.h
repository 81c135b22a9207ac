// The overlay drawn over the 3D view during play: debug lines, the use prompt, the failed-load line, the
// minimap and the message line.
#pragma once

#include <cstdint>

#include "render/frame_source.h"
#include "render/framebuffer.h"
#include "world/world.h"

constexpr int32_t kMinimapSize = 66;  // pixels, outer frame included

// The minimap's box as last drawn: its background, frame and cells, which change only with the grid (a door
// opening). The player and the heading mark are drawn over it every frame.
struct MinimapCache {
  int32_t valid = 0;               // 1 once pixels hold the box drawn for cells
  uint8_t cells[kCellCount] = {};  // the grid it was drawn for
  uint32_t pixels[kMinimapSize * kMinimapSize] = {};
};

// Draws the overlay into frame; framesPerSecond is the figure the debug lines show, and presentPath the way
// frames reach the screen that they name after the title ("" names none). While a cutscene is active it draws
// the cutscene presentation instead. The minimap is drawn through minimap when one is given.
void DrawOverlay(Framebuffer& frame, const FrameSource& source, int32_t framesPerSecond,
                 MinimapCache* minimap = nullptr, const char* presentPath = "");

// The 66×66 minimap at the top right, 2 pixels per cell, with the player and a heading mark. With a cache, the
// box is copied from it while the grid is the one it was drawn for, and drawn and kept in it otherwise; the
// pixels are the same either way.
void DrawMinimap(Framebuffer& frame, const FrameSource& source, MinimapCache* minimap = nullptr);

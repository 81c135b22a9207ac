// The overlay drawn over the 3D view during play: debug lines, the use prompt, the failed-load line, the
// minimap and the message line.
#pragma once

struct Engine;

// Draws the overlay into engine.frame. While a cutscene is active it draws the cutscene presentation
// instead (not built yet: nothing is drawn then).
void DrawOverlay(Engine& engine);

// The 66×66 minimap at the top right, 2 pixels per cell, with the player and a heading mark.
void DrawMinimap(Engine& engine);

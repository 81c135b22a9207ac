// The map panel and its tools: the grid drawn from the level's textures with the entities, portals, lights,
// start, camera and cutscene path over it, and the mouse tools that edit it through commands; the Tools panel
// that chooses a tool and what it places.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/edit/window/window_records.h"

// How the map is shown, and the mouse drag in progress on it.
struct MapState {
  float zoom = 1.0f;
  ImVec2 pan{8, 8};  // pixels
  bool dragging = false;
  int32_t dragX = 0, dragY = 0;    // the cell the drag began on
  int32_t lastX = -1, lastY = -1;  // the cell a stroke painted last
  size_t strokeUndo = 0;           // the undo depth before the stroke
  bool movingRect = false;         // the drag moves the selected rectangle
  int32_t atX = 0, atY = 0;        // the world point under the mouse while a drag goes on (world units)
  ImVec2 area{530, 520};           // the map's size in the panel, pixels, as last drawn
};

// How the window names a cell code: its name and number.
std::string CodeLabel(int code);
// Chooses code for painting; a tool that paints no cells gives way to the paint tool.
void ChooseCode(ToolOptions& tools, int code);

// The map's zoom steps and limits.
void ZoomMap(MapState& map, bool in);
void ResetMapView(MapState& map);

// Pans the map so the centre of cell (x, y) is in the middle of the map's area.
void PanToCell(MapState& map, int32_t x, int32_t y);

// The cell a paste puts the clipboard's top-left cell on: the selected rectangle's corner, else the cell a
// stroke painted last, else (1, 1).
void PasteTarget(const Selection& sel, const MapState& map, int32_t* x, int32_t* y);

// The map picture's texels a cell.
constexpr int kMapCellTexels = 32;

// Paints the whole grid into pictures.mapTexture, kMapCellTexels a cell, from the level's textures: one texture
// drawn once per frame instead of a thousand small ones. Called after every change.
void PaintMap(EditSession& session, WindowPictures& pictures);

// The Map panel: draws the map and runs the chosen tool under the mouse.
void MapPanel(EditorCommands& ed, MapState& map, ToolOptions& tools, Selection& sel,
              const WindowPictures& pictures, const ViewLook& look);

// The tools by where they are chosen: the Tools panel (cells, things, lights) or the Lighting panel (the
// lightmap's brush, rectangle and fill).
enum class ToolGroup { kCells, kLightmap };
// A radio button for each tool of group.
void ToolRadios(ToolOptions& tools, ToolGroup group);

// The Tools panel: the tool and what it places.
void ToolsPanel(ToolOptions& tools, const WindowPictures& pictures);

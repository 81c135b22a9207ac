// The map panel, its mouse tools and the Tools panel.
#include "tools/edit/window/map_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/level_file.h"
#include "tools/edit/window/window_host.h"

namespace {

// Draws the level's grid with its layers on a pannable, zoomable map and turns the left mouse
// button into command lines run through Do. MapPanel drives each frame: it draws the layers, turns
// the mouse position into a world point and a cell, passes press, drag and release to the current
// tool, and draws the previews last. MapState carries a drag from frame to frame, ToolOptions
// holds what the tools will write, and Selection holds what is picked. PaintMap makes the cell
// picture under the layers and is not called by MapPanel, so a changed grid shows only after it
// has run again.
constexpr float kCellPixels = 16.0f;  // a cell on the map at zoom 1

struct ToolInfo {
  Tool tool;
  const char* name;
  ToolGroup group;
};
// The order here is the order of the radio buttons within a group, and a tool without a row gets
// no button from ToolRadios. ImGui derives a button's identity from its label, so names must
// differ within a window.
constexpr ToolInfo kTools[] = {{Tool::kPaint, "Paint", ToolGroup::kCells},
                               {Tool::kRect, "Rectangle", ToolGroup::kCells},
                               {Tool::kFill, "Fill", ToolGroup::kCells},
                               {Tool::kPick, "Pick", ToolGroup::kCells},
                               {Tool::kSelect, "Select", ToolGroup::kCells},
                               {Tool::kEntity, "Entity", ToolGroup::kCells},
                               {Tool::kPortal, "Portal", ToolGroup::kCells},
                               {Tool::kStart, "Set start", ToolGroup::kCells},
                               {Tool::kLight, "Light", ToolGroup::kCells},
                               {Tool::kLine, "Line", ToolGroup::kCells},
                               {Tool::kOutline, "Outline rectangle", ToolGroup::kCells},
                               {Tool::kLightmap, "Lightmap brush", ToolGroup::kLightmap},
                               {Tool::kLightmapRect, "Lightmap rectangle", ToolGroup::kLightmap},
                               {Tool::kLightmapFill, "Lightmap fill", ToolGroup::kLightmap}};
// The grid's look of a code where no texture shows: 0x00RRGGBB.
uint32_t CodeColour(uint8_t code) {
  switch (code) {
    case 0: return 0x18181C;
    case 5: return 0xE0A000;
    case 6: return 0x00A000;
    case 10: return 0xA03CC8;
    // Every other code shares this grey, which is also what a drag's preview is filled with, as
    // previews use the code's colour and not its texture.
    default: return 0x808080;
  }
}

// Moves the selected rectangle with what stands in it by (dx, dy) cells: a cut and a paste as one undo step,
// the clipboard left as it was.
void MoveSelectedRect(EditorCommands& c, Selection& sel, int32_t dx, int32_t dy) {
  EditorModel& m = c.session->model;
  // A press and release on the same cell ends here, so a mere click inside the selection leaves no
  // undo step.
  if (dx == 0 && dy == 0) return;
  // The target corner stops at the grid's left and top edges: x0 = 2 moved by -5 lands on 0, not
  // -3.
  const int32_t x = std::max(0, sel.x0 + dx), y = std::max(0, sel.y0 + dy);
  const GridClip kept = m.clip;
  // The undo depth before the cut marks where the steps to be merged begin.
  const size_t depth = m.undo.size();
  const std::string rect = std::to_string(sel.x0) + " " + std::to_string(sel.y0) + " " + std::to_string(sel.x1) +
                           " " + std::to_string(sel.y1);
  if (Do(c, "cut " + rect)) {
    if (!Do(c, "paste " + std::to_string(x) + " " + std::to_string(y))) {
      // The paste was refused, so the cut is taken back and the cells return; the selection keeps
      // its old place.
      Do(c, "undo");
    } else {
      CollapseUndo(m, depth, "cut " + rect + "; paste " + std::to_string(x) + " " + std::to_string(y));
      // The far corner is worked out before x0 and y0 are overwritten, because the size comes from
      // the old corner: columns 4..6 moved to x = 10 give x1 = 10 + 6 - 4 = 12. The part past the
      // grid's end is left out of the selection.
      sel.x1 = std::min(kGridSize - 1, x + sel.x1 - sel.x0);
      sel.y1 = std::min(kGridSize - 1, y + sel.y1 - sel.y0);
      sel.x0 = x;
      sel.y0 = y;
    }
  }
  // Reached on success and on failure alike, so the user's clipboard survives a refused move too.
  m.clip = kept;
}

// Repacks 0x00RRGGBB into ImGui's channel order with the given alpha (0 to 255); the top byte of c
// is ignored. 0xFF8000 becomes red 255, green 128, blue 0.
ImU32 MapColour(uint32_t c, int alpha) { return IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha); }

// The outline of a drag's preview: a colour the map uses nowhere else.
constexpr ImU32 kPreviewColour = IM_COL32(0, 255, 255, 255);

// The world point and the cell under the mouse.
struct MapPoint {
  // There are 64 units to a cell; outside the grid these may be negative or past its end.
  int32_t wx, wy;  // world units
  int32_t cx, cy;  // the cell
  // When false, cx and cy must not be used to index the grid.
  bool inGrid;
};

// The map's layers over the grid picture: the lines, portals, entities, the start and camera, the lightmap,
// the lights, the cutscene camera's path and the selection.
void DrawMapLayers(const EditorModel& m, const Selection& sel, const WindowPictures& pictures,
                   const ViewLook& look, ImVec2 origin, ImVec2 area, ImVec2 base, float cell) {
  // Turns cell coordinates, fractions included, into screen pixels. World units are divided by 64
  // first: with base.x = 108 and 16 pixels a cell, world x 96 is 1.5 cells and lands on pixel 132.
  auto at = [&](float x, float y) { return ImVec2(base.x + x * cell, base.y + y * cell); };
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Keeps a panned or enlarged map from painting over the rest of the window; it must be matched
  // by the PopClipRect at the end.
  dl->PushClipRect(origin, ImVec2(origin.x + area.x, origin.y + area.y), true);
  dl->AddImage(pictures.mapTexture, at(0, 0), at(kGridSize, kGridSize));
  // Runs to kGridSize inclusive, as the last row and column need a closing line.
  for (int i = 0; i <= kGridSize; ++i) {
    const float f = static_cast<float>(i);
    dl->AddLine(at(f, 0), at(f, kGridSize), IM_COL32(60, 60, 70, 255));
    dl->AddLine(at(0, f), at(kGridSize, f), IM_COL32(60, 60, 70, 255));
  }
  // The layer's switch sits in the loop's condition, so a hidden layer runs no turns at all.
  for (size_t i = 0; look.showPortals && i < m.level.portals.size(); ++i) {
    const PortalRecord& p = m.level.portals[i];
    const ImVec2 a = at(p.cellX, p.cellY), b = at(p.cellX + 1.0f, p.cellY + 1.0f);
    dl->AddRect(a, b, IM_COL32(230, 120, 255, 255), 0.0f, 0, 2.0f);
    char label[64];
    // One byte longer than the 32 copied and zeroed first, so the name is terminated even when it
    // fills the whole field.
    char name[33] = {};
    std::copy_n(p.fileName, 32, name);
    std::snprintf(label, sizeof label, "%s (%d, %d)", name, p.destX, p.destY);
    dl->AddText(ImVec2(a.x, b.y), IM_COL32(230, 180, 255, 255), label);
    if (sel.portal == static_cast<int32_t>(i)) dl->AddRect(a, b, IM_COL32(255, 255, 0, 255), 0.0f, 0, 3.0f);
  }
  for (size_t i = 0; look.showEntities && i < m.level.entities.size(); ++i) {
    const EntityRecord& e = m.level.entities[i];
    const ImVec2 foot = at(static_cast<float>(e.x) / 64.0f, static_cast<float>(e.y) / 64.0f);
    // A sprite is a square 0.8 of a cell wide that stands on its foot point, so it reaches up from
    // the entity's position and is not centred on it.
    const float half = cell * 0.4f;
    // An entity with sprite 0 shows only its dot. The mask below keeps the slot index within
    // 0..15.
    if (e.sprite != 0) {
      dl->AddImage(pictures.slots[e.sprite & 15], ImVec2(foot.x - half, foot.y - 2 * half),
                   ImVec2(foot.x + half, foot.y));
    }
    dl->AddCircleFilled(foot, 2.5f, IM_COL32(255, 255, 255, 255));
    if (sel.entity == static_cast<int32_t>(i)) {
      dl->AddRect(ImVec2(foot.x - half, foot.y - 2 * half), ImVec2(foot.x + half, foot.y),
                  IM_COL32(255, 255, 0, 255));
    }
  }
  {  // the start and the camera, with the way they face
    const ImVec2 s = at(m.level.startX + 0.5f, m.level.startY + 0.5f);
    // A full turn is 512 angle units. 128 is a quarter turn, which points down the screen because
    // y grows downwards.
    const float a = static_cast<float>(m.level.startAngle) * 6.2831853f / 512.0f;
    // The tip lies 0.45 of a cell ahead; the two rear corners are 2.5 radians (about 143 degrees)
    // to either side of it and nearer the centre, which makes an arrowhead.
    dl->AddTriangleFilled(ImVec2(s.x + std::cos(a) * cell * 0.45f, s.y + std::sin(a) * cell * 0.45f),
                          ImVec2(s.x + std::cos(a + 2.5f) * cell * 0.35f, s.y + std::sin(a + 2.5f) * cell * 0.35f),
                          ImVec2(s.x + std::cos(a - 2.5f) * cell * 0.35f, s.y + std::sin(a - 2.5f) * cell * 0.35f),
                          IM_COL32(80, 220, 255, 255));
    const ImVec2 c = at(static_cast<float>(m.camera.x) / 64.0f, static_cast<float>(m.camera.y) / 64.0f);
    const float ca = static_cast<float>(m.camera.angle) * 6.2831853f / 512.0f;
    dl->AddCircle(c, cell * 0.25f, IM_COL32(255, 80, 80, 255), 12, 2.0f);
    dl->AddLine(c, ImVec2(c.x + std::cos(ca) * cell, c.y + std::sin(ca) * cell), IM_COL32(255, 80, 80, 255), 2.0f);
  }
  // Only a version 5 level has its lightmap drawn, one colour a cell, stored row by row.
  if (look.showLightmap && m.level.version == 5) {  // the lightmap as a layer over the cells
    for (int32_t cy = 0; cy < kGridSize; ++cy) {
      for (int32_t cx = 0; cx < kGridSize; ++cx) {
        const float x = static_cast<float>(cx), y = static_cast<float>(cy);
        const uint32_t colour = m.level.lightmap[static_cast<size_t>(cy) * kGridSize + static_cast<size_t>(cx)];
        // An alpha of 90 out of 255 lets the cells show through.
        dl->AddRectFilled(at(x, y), at(x + 1, y + 1), MapColour(colour, 90));
      }
    }
  }
  for (size_t i = 0; look.showLights && i < m.level.lights.size(); ++i) {  // each light, its radius, its colour
    const LightSource& l = m.level.lights[i];
    const ImVec2 c = at(static_cast<float>(l.x) / 64.0f, static_cast<float>(l.y) / 64.0f);
    // The radius is in world units and scales with the zoom: 128 units are 2 cells, or 32 pixels
    // at zoom 1. The dot at the centre keeps its pixel size.
    dl->AddCircle(c, static_cast<float>(l.radius) / 64.0f * cell, MapColour(l.colour, 160), 48, 1.5f);
    dl->AddCircleFilled(c, 5.0f, MapColour(l.colour, 255));
    if (sel.light == static_cast<int32_t>(i)) dl->AddCircle(c, 8.0f, IM_COL32(255, 255, 0, 255), 16, 2.0f);
  }
  {  // the cutscene camera's path: from the start pose through each move's target
    ImVec2 from = at(m.level.startX + 0.5f, m.level.startY + 0.5f);
    for (const ScriptEvent& e : m.level.events) {
      // Only camera moves add a leg to the path. Their paramA and paramB are the target in world
      // units, and each leg starts where the one before ended.
      if (e.opcode != kOpMoveCamera) continue;
      const ImVec2 to = at(static_cast<float>(e.paramA) / 64.0f, static_cast<float>(e.paramB) / 64.0f);
      dl->AddLine(from, to, IM_COL32(120, 255, 160, 220), 2.0f);
      dl->AddCircleFilled(to, 3.5f, IM_COL32(120, 255, 160, 255));
      from = to;
    }
    // While scrubbing, the camera's pose at the chosen tick is worked out anew from the level
    // every frame and drawn in the path's green.
    if (look.scrub && !m.level.events.empty()) {
      CutsceneState scene;
      CutsceneAtTick(m.level, static_cast<uint32_t>(look.scrubTick), scene);
      const ImVec2 c = at(static_cast<float>(scene.camera.x) / 64.0f, static_cast<float>(scene.camera.y) / 64.0f);
      const float a = static_cast<float>(scene.camera.angle) * 6.2831853f / 512.0f;
      dl->AddCircle(c, cell * 0.25f, IM_COL32(120, 255, 160, 255), 12, 2.0f);
      dl->AddLine(c, ImVec2(c.x + std::cos(a) * cell, c.y + std::sin(a) * cell), IM_COL32(120, 255, 160, 255),
                  2.0f);
    }
  }
  // x1 and y1 are the last cells inside, hence the + 1: columns 2..4 are framed from edge 2 to
  // edge 5.
  if (sel.rect) {
    dl->AddRect(at(static_cast<float>(sel.x0), static_cast<float>(sel.y0)),
                at(static_cast<float>(sel.x1 + 1), static_cast<float>(sel.y1 + 1)), IM_COL32(255, 255, 0, 255),
                0.0f, 0, 2.0f);
  }
  dl->PopClipRect();
}

// The outline of what a drag or a paste will change, in cells x0..x1, y0..y1 (inclusive, any order), filled
// with fill's colour (0x00RRGGBB) faintly.
void DrawCellsPreview(ImVec2 base, float cell, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t fill) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The smaller coordinate gives the near edge and the larger plus one the far edge, so a drag
  // leftwards from 5 to 3 still covers edges 3 to 6.
  const ImVec2 a(base.x + static_cast<float>(std::min(x0, x1)) * cell,
                 base.y + static_cast<float>(std::min(y0, y1)) * cell);
  const ImVec2 b(base.x + static_cast<float>(std::max(x0, x1) + 1) * cell,
                 base.y + static_cast<float>(std::max(y0, y1) + 1) * cell);
  dl->AddRectFilled(a, b, MapColour(fill, 110));
  dl->AddRect(a, b, kPreviewColour, 0.0f, 0, 2.0f);
}

// What the drag in progress, or a paste, will do: the rectangle a rectangle tool will draw, the selected
// rectangle where a move will put it, the entity or light at the mouse, and where the clipboard will land.
void DrawPreviews(const EditorModel& m, const MapState& map, const ToolOptions& tools, const Selection& sel,
                  const WindowPictures& pictures, ImVec2 origin, ImVec2 area, ImVec2 base, float cell) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(origin, ImVec2(origin.x + area.x, origin.y + area.y), true);
  // atX and atY change only on a press or while a drag is inside the grid, so the preview waits at
  // the last cell inside when the mouse leaves it.
  const int32_t cx = map.atX >> kCellShift, cy = map.atY >> kCellShift;
  const ImVec2 mouse(base.x + static_cast<float>(map.atX) / 64.0f * cell,
                     base.y + static_cast<float>(map.atY) / 64.0f * cell);
  const uint32_t codeColour = CodeColour(static_cast<uint8_t>(tools.code));
  if (map.dragging && tools.tool == Tool::kRect) {
    DrawCellsPreview(base, cell, map.dragX, map.dragY, cx, cy, codeColour);
  } else if (map.dragging && tools.tool == Tool::kLine) {
    // LineCells yields cells as row * kGridSize + column; the remainder gives back the column and
    // the quotient the row.
    for (int32_t c : LineCells(map.dragX, map.dragY, cx, cy))
      DrawCellsPreview(base, cell, c % kGridSize, c / kGridSize, c % kGridSize, c / kGridSize, codeColour);
  } else if (map.dragging && tools.tool == Tool::kOutline) {
    const int32_t x0 = std::min(map.dragX, cx), x1 = std::max(map.dragX, cx);
    const int32_t y0 = std::min(map.dragY, cy), y1 = std::max(map.dragY, cy);
    // Four strips one cell thick: top, bottom, left and right.
    DrawCellsPreview(base, cell, x0, y0, x1, y0, codeColour);
    DrawCellsPreview(base, cell, x0, y1, x1, y1, codeColour);
    DrawCellsPreview(base, cell, x0, y0, x0, y1, codeColour);
    DrawCellsPreview(base, cell, x1, y0, x1, y1, codeColour);
  } else if (map.dragging && tools.tool == Tool::kLightmapRect) {
    // Turns a brush channel of 0..1 into 0..255, rounded: 0.5 gives 128. The clamp keeps a stray
    // value from spilling into the neighbouring channel when the three are packed.
    const auto byte = [](float f) {
      return static_cast<uint32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
    };
    DrawCellsPreview(base, cell, map.dragX, map.dragY, cx, cy,
                     byte(tools.brush[0]) << 16 | byte(tools.brush[1]) << 8 | byte(tools.brush[2]));
  } else if (map.dragging && map.movingRect) {
    // The offset is in whole cells from the cell pressed, the same one ToolRelease hands to
    // MoveSelectedRect.
    const int32_t dx = cx - map.dragX, dy = cy - map.dragY;
    DrawCellsPreview(base, cell, sel.x0 + dx, sel.y0 + dy, sel.x1 + dx, sel.y1 + dy, 0xFFFF00);
  } else if (map.dragging && tools.tool == Tool::kSelect && sel.entity >= 0 &&
             sel.entity < static_cast<int32_t>(m.level.entities.size())) {
    // The selection holds an index and not the entity itself, so the condition above checks it
    // against the list's present size before it is used here.
    const EntityRecord& e = m.level.entities[static_cast<size_t>(sel.entity)];
    const float half = cell * 0.4f;
    if (e.sprite != 0) {
      dl->AddImage(pictures.slots[e.sprite & 15], ImVec2(mouse.x - half, mouse.y - 2 * half),
                   ImVec2(mouse.x + half, mouse.y), ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 170));
    }
    dl->AddRect(ImVec2(mouse.x - half, mouse.y - 2 * half), ImVec2(mouse.x + half, mouse.y), kPreviewColour, 0.0f,
                0, 2.0f);
  } else if (map.dragging && tools.tool == Tool::kSelect && sel.light >= 0 &&
             sel.light < static_cast<int32_t>(m.level.lights.size())) {
    const LightSource& l = m.level.lights[static_cast<size_t>(sel.light)];
    dl->AddCircle(mouse, static_cast<float>(l.radius) / 64.0f * cell, MapColour(l.colour, 160), 48, 1.5f);
    dl->AddCircleFilled(mouse, 5.0f, MapColour(l.colour, 255));
    dl->AddCircle(mouse, 8.0f, kPreviewColour, 16, 2.0f);
  }
  // An empty clipboard has width 0 and shows nothing; during a drag the frame gives way to the
  // drag's own preview. The frame is cut off at the grid's far edges.
  if (m.clip.width > 0 && !map.dragging) {  // where Paste will put the clipboard
    int32_t x = 0, y = 0;
    PasteTarget(sel, map, &x, &y);
    const ImVec2 a(base.x + static_cast<float>(x) * cell, base.y + static_cast<float>(y) * cell);
    const ImVec2 b(base.x + static_cast<float>(std::min(kGridSize, x + m.clip.width)) * cell,
                   base.y + static_cast<float>(std::min(kGridSize, y + m.clip.height)) * cell);
    dl->AddRect(a, b, IM_COL32(0, 200, 255, 150), 0.0f, 0, 1.0f);
    dl->AddText(ImVec2(a.x + 2, a.y + 1), IM_COL32(0, 200, 255, 200), "paste");
  }
  dl->PopClipRect();
}

// The left button pressed on a cell of the map (ctrl: the camera moves there).
void ToolPress(EditorCommands& ed, MapState& map, ToolOptions& tools, Selection& sel, const ViewLook& look,
               const MapPoint& p, bool ctrl) {
  EditorModel& m = ed.session->model;
  const int32_t wx = p.wx, wy = p.wy, cx = p.cx, cy = p.cy;
  const std::string xy = std::to_string(cx) + " " + std::to_string(cy);
  // The drag starts for every tool, as ToolDrag and ToolRelease act only while this is set; tools
  // that are done at the press simply have no branch there.
  map.dragging = true;
  map.dragX = cx;
  map.dragY = cy;
  // -1 says that no cell has been painted in this stroke. MapPanel calls ToolDrag in the same
  // frame, which therefore paints the pressed cell at once.
  map.lastX = map.lastY = -1;
  // The undo depth before the stroke, from which ToolRelease counts and merges the stroke's steps.
  map.strokeUndo = m.undo.size();
  map.atX = wx;
  map.atY = wy;
  if (ctrl) {
    // Ctrl overrides the tool, so no drag or release may follow from this press. The camera keeps
    // its angle.
    map.dragging = false;
    Do(ed, "camera " + std::to_string(wx) + " " + std::to_string(wy) + " " + std::to_string(m.camera.angle));
  } else if (tools.tool == Tool::kFill) {
    Do(ed, "fill " + xy + " " + std::to_string(tools.code));
  } else if (tools.tool == Tool::kPick) {
    // The index needs a cell inside the grid, which MapPanel checks before calling. The tool stays
    // on Pick, unlike after ChooseCode.
    tools.code = m.level.grid[cy * kGridSize + cx];
  } else if (tools.tool == Tool::kEntity) {
    // The entity is placed at the exact world point, not at the cell's corner or centre.
    std::string line = "entity add " + std::string(EntityKindDefaults()[static_cast<size_t>(tools.kind)].kind) +
                       " " + std::to_string(wx) + " " + std::to_string(wy) +
                       " sprite=" + std::to_string(tools.sprite);
    Do(ed, line);
  } else if (tools.tool == Tool::kPortal) {
    // The target is text the user typed, so it is quoted to stay one argument of the command.
    Do(ed, "portal add " + xy + " " + QuoteArgument(tools.portalTo) + " " + std::to_string(tools.portalArrive[0]) +
               " " + std::to_string(tools.portalArrive[1]) + " " + std::to_string(tools.portalAngle) +
               (tools.portalFade ? " fade" : ""));
  } else if (tools.tool == Tool::kStart) {
    Do(ed, "start " + xy + " " + std::to_string(tools.startAngle));
  } else if (tools.tool == Tool::kLight) {
    if (Do(ed, "light add " + std::to_string(wx) + " " + std::to_string(wy) +
                   " radius=" + std::to_string(tools.lightRadius) + " colour=" + HexColour(tools.brush))) {
      sel = Selection{};
      // The new light is taken to be the last in the list, and only after the command has
      // succeeded.
      sel.light = static_cast<int32_t>(m.level.lights.size()) - 1;
    }
  } else if (tools.tool == Tool::kLightmapFill) {
    Do(ed, "lightmap fill " + xy + " " + HexColour(tools.brush));
  } else if (tools.tool == Tool::kSelect && sel.rect && cx >= sel.x0 && cx <= sel.x1 && cy >= sel.y0 &&
             cy <= sel.y1) {
    // This case must come before the plain Select below, which would clear the rectangle about to
    // be moved.
    map.movingRect = true;  // a drag from inside the selected rectangle moves it
  } else if (tools.tool == Tool::kSelect) {
    // Picks afresh, with lights before entities and entities before portals. Within a list the
    // last match wins, which is also the one drawn on top.
    sel = Selection{};
    for (size_t i = 0; look.showLights && i < m.level.lights.size(); ++i) {  // what the map hides stays put
      const LightSource& l = m.level.lights[i];
      // A light is hit within 12 world units of its centre on each axis, whatever its radius.
      if (std::abs(l.x - wx) <= 12 && std::abs(l.y - wy) <= 12) sel.light = static_cast<int32_t>(i);
    }
    for (size_t i = 0; look.showEntities && i < m.level.entities.size() && sel.light < 0; ++i) {
      const EntityRecord& e = m.level.entities[i];
      // The hit box stands on the entity's foot, 20 units to each side and 40 up: with e.y = 200,
      // wy from 160 to 200 hits.
      if (std::abs(e.x - wx) <= 20 && wy <= e.y && e.y - wy <= 40) sel.entity = static_cast<int32_t>(i);
    }
    for (size_t i = 0; look.showPortals && i < m.level.portals.size() && sel.entity < 0; ++i) {
      if (m.level.portals[i].cellX == cx && m.level.portals[i].cellY == cy) sel.portal = static_cast<int32_t>(i);
    }
    // Nothing was hit, so a rectangle of one cell starts here and ToolDrag stretches it.
    if (sel.entity < 0 && sel.portal < 0 && sel.light < 0) sel = Selection{true, cx, cy, cx, cy, -1, -1};
  }
}

// The left button held down over a cell: a stroke paints on, a selection grows.
void ToolDrag(EditorCommands& ed, MapState& map, const ToolOptions& tools, Selection& sel, const MapPoint& p) {
  const int32_t cx = p.cx, cy = p.cy;
  const std::string xy = std::to_string(cx) + " " + std::to_string(cy);
  // The button is seen held on every frame, so the command runs only when the cell differs from
  // the last one painted; otherwise resting the mouse would pile up commands.
  if (tools.tool == Tool::kPaint && (cx != map.lastX || cy != map.lastY)) {
    Do(ed, "cell " + xy + " " + std::to_string(tools.code));
    map.lastX = cx;
    map.lastY = cy;
  } else if (tools.tool == Tool::kLightmap && (cx != map.lastX || cy != map.lastY)) {
    Do(ed, "lightmap " + xy + " " + HexColour(tools.brush));
    map.lastX = cx;
    map.lastY = cy;
  } else if (tools.tool == Tool::kSelect && sel.rect && !map.movingRect) {
    // Worked out each time from the pressed cell, so the rectangle shrinks as well as grows and
    // may stretch either way: pressed at 5 and now at 3 gives 3..5.
    sel.x0 = std::min(map.dragX, cx);
    sel.x1 = std::max(map.dragX, cx);
    sel.y0 = std::min(map.dragY, cy);
    sel.y1 = std::max(map.dragY, cy);
  }
}

// The left button let go: the rectangle tools draw, a drag moves what it holds, a stroke is one undo step.
void ToolRelease(EditorCommands& ed, MapState& map, const ToolOptions& tools, Selection& sel, const MapPoint& p) {
  EditorModel& m = ed.session->model;
  const int32_t wx = p.wx, wy = p.wy, cx = p.cx, cy = p.cy;
  const bool inGrid = p.inGrid;
  const std::string xy = std::to_string(cx) + " " + std::to_string(cy);
  map.dragging = false;
  // Letting go outside the grid gives up the move, and the rectangle stays where it was. The
  // drawing tools below likewise do nothing then.
  if (!inGrid) map.movingRect = false;
  if ((tools.tool == Tool::kRect || tools.tool == Tool::kOutline) && inGrid) {
    Do(ed, "rect " + std::to_string(map.dragX) + " " + std::to_string(map.dragY) + " " + xy + " " +
               std::to_string(tools.code) + (tools.tool == Tool::kOutline ? " outline" : ""));
  } else if (tools.tool == Tool::kLine && inGrid) {
    Do(ed, "line " + std::to_string(map.dragX) + " " + std::to_string(map.dragY) + " " + xy + " " +
               std::to_string(tools.code));
  } else if (tools.tool == Tool::kLightmapRect && inGrid) {
    Do(ed, "lightmap rect " + std::to_string(map.dragX) + " " + std::to_string(map.dragY) + " " + xy + " " +
               HexColour(tools.brush));
  } else if (tools.tool == Tool::kSelect && sel.light >= 0 && (cx != map.dragX || cy != map.dragY) && wx >= 0 &&
             wy >= 0 && wx < 2048 && wy < 2048) {
    // The light must have been dragged out of the pressed cell, so a click that only selects does
    // not nudge it. The point must lie in the world's 0..2047, which is 32 cells of 64 units.
    Do(ed, "light move " + std::to_string(sel.light) + " " + std::to_string(wx) + " " + std::to_string(wy));
  } else if (map.movingRect) {
    MoveSelectedRect(ed, sel, cx - map.dragX, cy - map.dragY);
  } else if (tools.tool == Tool::kSelect && sel.rect && inGrid) {
    sel = Selection{true,
                    std::min(map.dragX, cx),
                    std::min(map.dragY, cy),
                    std::max(map.dragX, cx),
                    std::max(map.dragY, cy),
                    -1,
                    -1};
  } else if (tools.tool == Tool::kSelect && sel.entity >= 0 && (cx != map.dragX || cy != map.dragY) && wx >= 0 &&
             wy >= 0 && wx < 2048 && wy < 2048) {
    // The same rule as for lights: another cell than the pressed one, and a point within the
    // world.
    Do(ed, "entity move " + std::to_string(sel.entity) + " " + std::to_string(wx) + " " + std::to_string(wy));
  } else if ((tools.tool == Tool::kPaint || tools.tool == Tool::kLightmap) && m.undo.size() > map.strokeUndo + 1) {
    // One stroke, one undo step: the level before the stroke, named by its first command.
    const size_t more = m.undo.size() - map.strokeUndo - 1;
    CollapseUndo(
        m, map.strokeUndo,
        m.undo[map.strokeUndo].text + " and " + std::to_string(more) + (more == 1 ? " more cell" : " more cells"));
  }
  // Cleared on every release, so a move never carries over into the next press.
  map.movingRect = false;
}

// The cell codes as the map shows them, eight a row as wide as the panel lets them be: a click chooses the code
// the cell tools paint; the chosen one is framed, and named below.
void CodePalette(ToolOptions& tools, const WindowPictures& pictures) {
  const float spacing = 2;
  // Eight buttons share the width left by seven gaps, each giving up 2 pixels for its border: 222
  // pixels give (222 - 14) / 8 - 2 = 24. A narrow panel stops at 10.
  const float side = std::max(10.0f, (ImGui::GetContentRegionAvail().x - 7 * spacing) / 8 - 2);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, spacing));
  for (int code = 0; code < kTextureSlots; ++code) {
    // The flat buttons share one label, so the code is pushed to give each button an identity of
    // its own.
    ImGui::PushID(code);
    if (code % 8 != 0) ImGui::SameLine();
    const bool chosen = code == tools.code;
    const uint8_t c = static_cast<uint8_t>(code);
    // Taken before the button is placed, since placing it moves the cursor and the frame below
    // needs the button's corner.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    bool clicked;
    // These three codes are shown as flat colours, as PaintMap does on the map.
    if (c == kCellEmpty || c == kCellOpenDoor || c == kCellPortal) {
      const uint32_t rgb = CodeColour(c);
      const ImVec4 colour(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                          1.0f);
      // ColorButton takes its full size, so the 2 pixels are added to match the image buttons,
      // which add a border of 1 on each side themselves.
      clicked = ImGui::ColorButton("##code", colour, ImGuiColorEditFlags_NoTooltip, ImVec2(side + 2, side + 2));
    } else {
      clicked = ImGui::ImageButton(pictures.slots[code], ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1), 1);
    }
    if (chosen) {
      ImGui::GetWindowDrawList()->AddRect(at, ImVec2(at.x + side + 2, at.y + side + 2), IM_COL32(255, 255, 0, 255),
                                          0.0f, 0, 2.0f);
    }
    if (clicked) tools.code = code;
    // Asks about the item placed last, so no other widget may come between the button and this
    // line.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", CodeLabel(code).c_str());
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  ImGui::Text("paints %s", CodeLabel(tools.code).c_str());
}

}  // namespace

// Gives the code's name followed by its number in brackets, as in "name (5)". The name is looked
// up by the low 8 bits only.
std::string CodeLabel(int code) {
  return std::string(CellCodeNameOf(static_cast<uint8_t>(code))) + " (" + std::to_string(code) + ")";
}

// Sets the code and makes sure the current tool can paint it: the five tools that write codes are
// kept, while any other, such as Pick or Select, gives way to Paint.
void ChooseCode(ToolOptions& tools, int code) {
  tools.code = code;
  const Tool t = tools.tool;
  if (t != Tool::kPaint && t != Tool::kRect && t != Tool::kFill && t != Tool::kLine && t != Tool::kOutline)
    tools.tool = Tool::kPaint;
}

// The two factors are inverses, so a step in and a step out cancel, except at the limits: 5 goes
// to 6 and not 6.25, and back out to 4.8. The pan is untouched, so the grid's top left corner
// stays put on the screen.
void ZoomMap(MapState& map, bool in) { map.zoom = std::clamp(map.zoom * (in ? 1.25f : 0.8f), 0.25f, 6.0f); }

// Returns to full size with a margin of 8 pixels at the left and top.
void ResetMapView(MapState& map) {
  map.zoom = 1.0f;
  map.pan = ImVec2(8, 8);
}

// Puts the cell's centre in the middle of the panel, by the size MapPanel stored when it last ran.
// In a panel 400 wide at zoom 1, column 10 has its centre at 168 pixels, so the pan is 200 - 168 =
// 32.
void PanToCell(MapState& map, int32_t x, int32_t y) {
  const float cell = kCellPixels * map.zoom;
  map.pan = ImVec2(map.area.x / 2 - (static_cast<float>(x) + 0.5f) * cell,
                   map.area.y / 2 - (static_cast<float>(y) + 0.5f) * cell);
}

// Chooses where a paste lands: the selected rectangle's corner, else the last cell painted, else
// cell 1 1. A press with any tool resets the last painted cell, and it outlives the release of a
// stroke. DrawPreviews uses this too for the paste frame.
void PasteTarget(const Selection& sel, const MapState& map, int32_t* x, int32_t* y) {
  *x = sel.rect ? sel.x0 : map.lastX >= 0 ? map.lastX : 1;
  *y = sel.rect ? sel.y0 : map.lastY >= 0 ? map.lastY : 1;
}

// Rebuilds the whole grid picture from the cell codes and the level's textures. Each cell becomes
// a square of kMapCellTexels, sampled from its texture at every step-th texel without blending.
// mapTexture must have been made with the same side length as is computed here.
void PaintMap(EditSession& session, WindowPictures& pictures) {
  const TextureAtlas& atlas = LevelAtlas(session.view, pictures.slotFolder);
  const LevelBuilder& l = session.model.level;
  constexpr int side = kGridSize * kMapCellTexels;
  constexpr int step = kTextureSize / kMapCellTexels;
  std::vector<uint32_t> pixels(static_cast<size_t>(side * side));
  for (int cy = 0; cy < kGridSize; ++cy) {
    for (int cx = 0; cx < kGridSize; ++cx) {
      const uint8_t code = l.grid[cy * kGridSize + cx];
      // The other codes take the texture slot given by their low four bits.
      const bool textured = code != kCellEmpty && code != kCellOpenDoor && code != kCellPortal;
      for (int v = 0; v < kMapCellTexels; ++v) {
        for (int u = 0; u < kMapCellTexels; ++u) {
          uint32_t c = CodeColour(code);
          if (textured) {
            const uint32_t t = atlas.slots[code & 15][(v * step) * kTextureSize + u * step] & 0xFFFFFFu;
            // A see-through cell is an even mix of its texture and the empty colour. Clearing each
            // channel's lowest bit before the shift keeps it from running into the channel below:
            // 0x804020 halves to 0x402010. Each half is at most 127, so the sum cannot overflow a
            // channel.
            c = code == kCellSeeThrough ? ((t & 0xFEFEFEu) >> 1) + ((CodeColour(kCellEmpty) & 0xFEFEFEu) >> 1) : t;
          }
          const bool edge = u < 2 || v < 2 || u >= kMapCellTexels - 2 || v >= kMapCellTexels - 2;
          // Gives a closed door a coloured frame two texels wide around its texture; an open door
          // is already this colour throughout.
          if ((code == kCellClosedDoor || code == kCellOpenDoor) && edge) c = CodeColour(code);
          const int texel = (cy * kMapCellTexels + v) * side + cx * kMapCellTexels + u;
          pixels[static_cast<size_t>(texel)] = c;
        }
      }
    }
  }
  UpdatePicture(pictures.mapTexture, pixels.data(), side, side);
}

void MapPanel(EditorCommands& ed, MapState& map, ToolOptions& tools, Selection& sel,
              const WindowPictures& pictures, const ViewLook& look) {
  EditorModel& m = ed.session->model;
  ImGui::Begin("Map");
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 area = ImGui::GetContentRegionAvail();
  // Kept for PanToCell, which has no panel at hand to measure.
  map.area = area;
  // Takes the mouse over the map, so a drag on it does not move the window. The least size of 64
  // keeps the item valid when the panel is squeezed to nothing, and the right button is included
  // so that panning makes the item active.
  ImGui::InvisibleButton("map", ImVec2(std::max(area.x, 64.0f), std::max(area.y, 64.0f)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const bool hovered = ImGui::IsItemHovered();
  ImGuiIO& io = ImGui::GetIO();
  // Read before the wheel is handled, so this frame's drawing and mouse position use the same
  // scale; a new zoom shows on the next frame.
  const float cell = kCellPixels * map.zoom;
  if (hovered && io.MouseWheel != 0.0f) ZoomMap(map, io.MouseWheel > 0);
  // The item stays active until the button is let go, so panning goes on when the pointer leaves
  // the panel.
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
    map.pan.x += io.MouseDelta.x;
    map.pan.y += io.MouseDelta.y;
  }
  const ImVec2 base(origin.x + map.pan.x, origin.y + map.pan.y);
  DrawMapLayers(m, sel, pictures, look, origin, area, base, cell);

  // The cell and world point under the mouse.
  const float ux = (io.MousePos.x - base.x) / cell * 64.0f, uy = (io.MousePos.y - base.y) / cell * 64.0f;
  // Rounds down and not towards zero: -0.5 must give -1, which lies outside the grid, and not 0,
  // which would count as the first cell.
  const int32_t wx = static_cast<int32_t>(std::floor(ux)), wy = static_cast<int32_t>(std::floor(uy));
  const int32_t cx = wx >> kCellShift, cy = wy >> kCellShift;
  const bool inGrid = cx >= 0 && cy >= 0 && cx < kGridSize && cy < kGridSize;
  if (hovered && inGrid)
    ImGui::SetTooltip("cell %d %d: %s", cx, cy, CodeLabel(m.level.grid[cy * kGridSize + cx]).c_str());

  const MapPoint point{wx, wy, cx, cy, inGrid};
  // A press counts only when the map itself is under the mouse, so a click in a window lying over
  // it starts nothing.
  if (hovered && inGrid && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    ToolPress(ed, map, tools, sel, look, point, io.KeyCtrl);
  // Hovering is not asked for here, so a stroke goes on when it passes under another window. This
  // also runs in the frame of the press, after ToolPress has set the drag up.
  if (map.dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left) && inGrid) {
    map.atX = std::clamp(wx, 0, kWorldExtent - 1);
    map.atY = std::clamp(wy, 0, kWorldExtent - 1);
    ToolDrag(ed, map, tools, sel, point);
  }
  // Handled wherever the mouse is, even off the grid, because ToolRelease is what ends the drag.
  if (map.dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) ToolRelease(ed, map, tools, sel, point);
  // Drawn after the tools have run, so the previews follow this frame's mouse and vanish in the
  // frame of the release.
  DrawPreviews(m, map, tools, sel, pictures, origin, area, base, cell);
  ImGui::End();
}

// Shows one group's tools as radio buttons. All groups write the same tools.tool, so choosing in
// one clears the mark in the others, even across panels.
void ToolRadios(ToolOptions& tools, ToolGroup group) {
  for (const ToolInfo& t : kTools) {
    if (t.group == group && ImGui::RadioButton(t.name, tools.tool == t.tool)) tools.tool = t.tool;
  }
}

void ToolsPanel(ToolOptions& tools, const WindowPictures& pictures) {
  ImGui::Begin("Tools");
  ToolRadios(tools, ToolGroup::kCells);
  CodePalette(tools, pictures);
  ImGui::Separator();
  // Built once, on the first call, and in the order of EntityKindDefaults, so tools.kind indexes
  // both lists. Only pointers are kept, so the names must live as long as the program.
  static const std::vector<const char*> kinds = [] {
    std::vector<const char*> names;
    for (const EntityKindDefault& d : EntityKindDefaults()) names.push_back(d.kind);
    return names;
  }();
  // A kind chosen brings its own sprite, as `entity add` gives it.
  if (ImGui::Combo("kind", &tools.kind, kinds.data(), static_cast<int>(kinds.size()))) {
    const uint32_t sprite = EntityKindDefaults()[static_cast<size_t>(tools.kind)].sprite;
    // A kind whose default sprite is 0 brings none, and the sprite chosen before stays.
    if (sprite != 0) tools.sprite = static_cast<int>(sprite);
  }
  // The range starts at 1 because an entity with sprite 0 is drawn as a bare dot.
  ImGui::SliderInt("sprite", &tools.sprite, 1, 15);
  ImGui::InputText("portal to", tools.portalTo, sizeof tools.portalTo);
  ImGui::InputInt2("arrive cell", tools.portalArrive);
  ImGui::InputInt("arrive angle", &tools.portalAngle);
  ImGui::Checkbox("fade", &tools.portalFade);
  ImGui::InputInt("start angle", &tools.startAngle);
  // One colour serves the lightmap tools and new lights alike.
  ImGui::ColorEdit3("brush", tools.brush, ImGuiColorEditFlags_NoInputs);
  ImGui::InputInt("light radius", &tools.lightRadius);
  ImGui::End();
}

// The play overlay.
#include "render/overlay.h"

#include <cstring>

#include "game/doors_portals.h"
#include "render/cutscene_view.h"
#include "render/draw.h"
#include "render/message_line.h"
#include "render/ui_text.h"

namespace {

constexpr int32_t kMapLeft = 250;  // outer frame; the cells start one pixel inside
constexpr int32_t kMapTop = 10;
constexpr int32_t kMapSize = kMinimapSize;

void DrawDebugLines(Framebuffer& frame, int32_t framesPerSecond, const char* presentPath) {
  DrawString(frame, 8, 8, kDebugTitle.data(), 0xFFFF00);
  if (presentPath != nullptr) DrawString(frame, 220, 8, presentPath, 0x00FFFF);  // between the title and FPS
  DrawString(frame, 250, 8, kDebugFpsLabel.data(), 0x00FFFF);
  // The number starts on the cell of the label's trailing space.
  DrawNumber(frame, 282, 8, static_cast<uint32_t>(framesPerSecond), 0x00FFFF);
  FillBox(frame, 0, 215, 320, 25, 0x101010);
  DrawString(frame, 10, 218, kDebugMoveKeys.data(), 0xFFFFFF);
  DrawString(frame, 10, 228, kDebugOtherKeys.data(), 0x00FF00);
}

uint32_t MinimapColour(uint8_t code) {
  if (code == kCellClosedDoor) return 0xE0A000;
  if (code == kCellOpenDoor) return 0x00FF00;
  return 0x808080;
}

// The box: background, frame and one 2×2 mark per cell that is not empty.
void DrawMinimapBox(Framebuffer& frame, const LevelGrid& grid) {
  FillBox(frame, kMapLeft, kMapTop, kMapSize, kMapSize, 0x101010);
  DrawFrame(frame, kMapLeft, kMapTop, kMapSize, kMapSize, 0xFFD000);
  for (int32_t cy = 0; cy < kGridSize; ++cy) {
    for (int32_t cx = 0; cx < kGridSize; ++cx) {
      uint8_t code = GetCell(grid, cx, cy);
      if (code == kCellEmpty) continue;
      FillBox(frame, kMapLeft + 1 + 2 * cx, kMapTop + 1 + 2 * cy, 2, 2, MinimapColour(code));
    }
  }
}

// Copies the box between the frame and the cache, one row at a time; the box lies wholly on the frame.
void CopyMinimapBox(uint32_t* to, int32_t toStride, const uint32_t* from, int32_t fromStride) {
  for (int32_t row = 0; row < kMapSize; ++row) {
    std::memcpy(to + row * toStride, from + row * fromStride, sizeof(uint32_t) * kMapSize);
  }
}

}  // namespace

void DrawMinimap(Framebuffer& frame, const FrameSource& source, MinimapCache* minimap) {
  if (source.options.minimapShown == 0) return;
  const LevelGrid& grid = source.grid;
  uint32_t* box = frame.pixels + kMapTop * kScreenWidth + kMapLeft;
  static_assert(sizeof grid.cells == sizeof minimap->cells);
  if (minimap != nullptr && minimap->valid != 0 &&
      std::memcmp(minimap->cells, grid.cells, sizeof grid.cells) == 0) {
    CopyMinimapBox(box, kScreenWidth, minimap->pixels, kMapSize);
  } else {
    DrawMinimapBox(frame, grid);
    if (minimap != nullptr) {
      CopyMinimapBox(minimap->pixels, kMapSize, box, kScreenWidth);
      std::memcpy(minimap->cells, grid.cells, sizeof grid.cells);
      minimap->valid = 1;
    }
  }
  // The player, never the cutscene camera: 2 pixels per 64 units, arithmetic shifts.
  const PlayerState& p = source.player;
  int32_t px = (p.x >> 5) + kMapLeft + 1;
  int32_t py = (p.y >> 5) + kMapTop + 1;
  FillBox(frame, px, py, 2, 2, 0xFFFF00);
  int32_t a = p.angle & kAngleMask;
  PutPixel(frame, px + ((source.trig.cosTable[a] * 6) >> 16), py + ((source.trig.sinTable[a] * 6) >> 16),
           0xFF0000);
}

void DrawOverlay(Framebuffer& frame, const FrameSource& source, int32_t framesPerSecond, MinimapCache* minimap,
                 const char* presentPath) {
  if (source.cutscene.active != 0) {  // the cutscene presentation takes the whole step
    DrawCutscenePresentation(frame, source.cutscene, source.script);
    return;
  }
  if (source.options.debugHud == 1) DrawDebugLines(frame, framesPerSecond, presentPath);
  switch (source.usePrompt) {
    case kPromptDoor: DrawString(frame, 116, 140, kDoorPrompt.data(), 0xFFFF00); break;
    case kPromptPortal: DrawString(frame, 110, 140, kPortalPrompt.data(), 0x00FFFF); break;
    default: break;
  }
  if (source.transition.loadErrorTimer != 0) {
    DrawString(frame, 44, 164, kLoadErrorText.data(), 0xFF0000);
  }
  DrawMinimap(frame, source, minimap);
  DrawMessageLine(source.message, frame);
}

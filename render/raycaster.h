// The wall raycaster: ceiling and floor, one ray per screen column, textured wall slices, and the record of
// the first see-through cell of each column for the see-through pass.
#pragma once

#include <cstdint>

#include "render/framebuffer.h"

struct ViewPose {
  int32_t x = 0;      // world units
  int32_t y = 0;
  int32_t angle = 0;  // 0..511
};

// What the wall pass leaves for the sprite and see-through passes; rewritten every frame.
struct ColumnBuffers {
  int32_t wallDepth[kScreenWidth] = {};         // whole world units, at least 1
  int32_t seeThroughDepth[kScreenWidth] = {};   // 0 = no see-through cell in this column
  int32_t seeThroughTop[kScreenWidth] = {};     // first screen row, clipped to 0
  int32_t seeThroughBottom[kScreenWidth] = {};  // last screen row, clipped to 239
  int32_t seeThroughHeight[kScreenWidth] = {};  // unclipped projected height, pixels
  int32_t seeThroughU[kScreenWidth] = {};       // texture column 0..127
  int32_t seeThroughSide[kScreenWidth] = {};    // 0 x-side, 1 y-side
};

struct Engine;

// Copies the player's pose (or the cutscene camera's while a cutscene is active) into engine.view.
void UpdateViewPose(Engine& engine);

// Draws the 3D view into engine.frame; writes every pixel. Reads the world, atlas, tables, lighting and
// cutscene camera; sets engine.view and engine.columns.
void RenderView(Engine& engine);

// The wall raycaster: ceiling and floor, one ray per screen column, textured wall slices, and the record of
// the first see-through cell of each column for the see-through pass.
#pragma once

#include <cstdint>

#include "light/light_eval.h"
#include "render/frame_source.h"
#include "render/framebuffer.h"
#include "render/projection.h"
#include "world/texture_atlas.h"
#include "world/world.h"

// Screen geometry and the depth shading that the wall, billboard and see-through passes share.
constexpr int32_t kHorizonRow = 120;              // first floor row; rows 0..119 are ceiling
constexpr uint32_t kHeightScale = 0x3BC000;       // 15,296 × 256: a wall at depth 64 is 239 pixels tall
constexpr uint32_t kTextureStepScale = 0x800000;  // 128 texels over the height, 16.16
constexpr int32_t kHalfShadeDepth = 350;          // lighting off: halved from this depth, world units
constexpr int32_t kFlatShadeDepth = 700;          // lighting off: flat kFarShadeColour from this depth
constexpr uint32_t kFarShadeColour = 0x111111;

struct ViewPose {
  int32_t x = 0;  // world units
  int32_t y = 0;
  int32_t angle = 0;  // 0..511
};

// The eye the light evaluation measures the flashlight from: the pose the frame is drawn from.
inline LightEye EyeOf(const ViewPose& view) { return LightEye{view.x, view.y, view.angle}; }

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

// Where one ray met the face of a cell: the ray length and everything the slice of that face needs.
struct SliceGeometry {
  int32_t rayLength = 0;  // 1/256 world units along the ray
  int32_t perp = 0;       // perpendicular distance, 1/256 world units, at least 1
  int32_t depth = 0;      // perpendicular distance, whole world units, at least 1
  int32_t height = 0;     // unclipped projected height, pixels, at least 1
  int32_t top = 0;        // first screen row, clipped to 0
  int32_t bottom = 0;     // last screen row, clipped to 239
  int32_t u = 0;          // texture column 0..127, mirrored for x-sides seen going +x and y-sides going -y
  int32_t side = 0;       // 0 x-side (the last step crossed a line of constant x), 1 y-side
};

// One ray through the grid, from the view position in direction (dirX, dirY) (16.16).
struct RayHit {
  SliceGeometry wall;  // the face of the cell that stopped the ray
  int32_t code = 0;    // that cell's code (1 outside the grid)
  int32_t cellX = 0;   // that cell
  int32_t cellY = 0;
  int32_t stepX = 0;  // ±1
  int32_t stepY = 0;
  int32_t seeThroughFound = 0;  // 1 when the ray crossed a see-through cell before the wall
  SliceGeometry seeThrough;     // the first such cell, as entered; meaningful only when found
};

// Marches one ray from (viewX, viewY) (world units) until a cell stops it; columnCos (16.16) turns ray
// length into perpendicular distance. The start cell is never tested. Pure: reads only the grid.
RayHit CastRay(const LevelGrid& grid, int32_t viewX, int32_t viewY, int32_t dirX, int32_t dirY, int32_t columnCos);

// What the column drawer needs for one wall slice.
struct WallSlice {
  const uint32_t* texture = nullptr;  // 128×128 texels
  int32_t u = 0;                      // texture column 0..127
  int32_t top = 0;                    // rows top..bottom inclusive are drawn
  int32_t bottom = 0;
  int32_t height = 1;        // unclipped projected height, pixels
  int32_t side = 0;          // 0 x-side, 1 y-side
  int32_t depth = 1;         // whole world units
  int32_t lightingMode = 0;  // 0 depth shading, 1 and 2 lit texels
  LightMultipliers light;    // lit modes: the light of this slice (unity until evaluated)
};

// Draws one textured wall slice into column `column` of the frame, shading each texel. With lighting off a
// y-side texel is halved per channel; then below depth 350 it is unchanged, at 350..699 halved, and from
// 700 on the slice is flat 0x111111.
void DrawWallColumn(Framebuffer& frame, int32_t column, const WallSlice& slice);

// The same slice drawn into the `width` columns column..column + width - 1, each texel shaded once per row.
void DrawWallColumns(Framebuffer& frame, int32_t column, int32_t width, const WallSlice& slice);

// Ceiling over rows 0..119 and floor over rows 120..239 in the colours of source, lit by the light at the
// eye; with lighting off the muzzle flash brightens both by 0x20 per channel, each saturating at 0xFF.
// The light sources' lines of sight are answered from sight when one is given (prepared for source).
void DrawCeilingAndFloor(Framebuffer& frame, const FrameSource& source, const ViewPose& view,
                         LightSight* sight = nullptr);

// The wall pass: one ray per screen column from view, each wall slice textured, shaded or lit, drawn over the
// ceiling and floor; records every column's wall depth and first see-through cell in columns. Reads the grid,
// lighting and trig tables of source, the atlas and the column tables, and answers lines of sight from sight
// when one is given.
void DrawWalls(Framebuffer& frame, ColumnBuffers& columns, const ViewPose& view, const ProjectionTables& tables,
               const FrameSource& source, const TextureAtlas& atlas, LightSight* sight = nullptr);

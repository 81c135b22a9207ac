// The billboard passes and the see-through layer that complete the 3D view after the wall pass: entity
// billboards sorted farthest first and cut per column against the wall depths, and the framed, blended panes.
#pragma once

#include <bit>
#include <cstdint>

#include "render/frame_source.h"
#include "render/raycaster.h"
#include "world/texture_atlas.h"
#include "world/trig.h"
#include "world/world.h"

constexpr int32_t kSpritesBehindSeeThrough = 1;     // pass 1: at or behind each column's pane, or no pane
constexpr int32_t kSpritesInFrontOfSeeThrough = 2;  // pass 2: in front of a pane
constexpr int32_t kSpriteNearDepth = 8;  // a billboard at this depth or nearer is not drawn, world units
constexpr int32_t kSeeThroughSlot = 8;   // atlas slot of every see-through pane

// The draw order of the billboards, farthest first, with the squared distances it was sorted by; rebuilt
// by each sprite pass. Kept here rather than in the entity records, which the renderer only reads.
struct SpriteOrder {
  int32_t order[kMaxEntities] = {};        // entity indices, farthest first
  uint32_t distanceSq[kMaxEntities] = {};  // by entity index: dx² + dy² from the view, world units², 32 bits
  int32_t count = 0;                       // the entity count it was built for
  LightMultipliers light[kMaxEntities];    // by entity index: the light the first sprite pass evaluated
};

// Where one billboard lands on the screen. The rectangle is unclipped; the clipped ranges are what is drawn.
struct SpriteProjection {
  int32_t visible = 0;       // 1 when in front of the near limit and some of it is on the screen
  int32_t depth = 0;         // tz: distance ahead of the viewer, world units
  int32_t lateral = 0;       // tx: distance to the side, world units (positive to the right)
  int32_t centreColumn = 0;  // sx
  int32_t baseHeight = 0;    // b: height of a wall at this depth, pixels
  int32_t size = 0;          // sz: width and height, pixels, at least 1
  int32_t left = 0;          // first column of the unclipped square
  int32_t top = 0;           // bottom − size
  int32_t bottom = 0;        // the floor line at this depth, whatever the scale
  int32_t firstColumn = 0;   // clipped to 0..319
  int32_t lastColumn = 0;
  int32_t firstRow = 0;  // clipped to 0..239
  int32_t lastRow = 0;
  uint32_t step = 0;  // 16.16 texels per pixel, both axes
};

// Division by one billboard's texture step (1..0x800000) without a divide per column: for every n below 2^24,
// n / step is (n × multiplier) >> shift, with shift = 24 + the bit width of step and multiplier = 2^shift / step
// rounded up. Exact: write n = q × step + r and multiplier × step = 2^shift + e with e < step; then
// n × multiplier / 2^shift = q + (r + n × e / 2^shift) / step, and n × e < 2^24 × step ≤ 2^shift, so the sum
// in the brackets stays below r + 1 ≤ step.
struct StepDivider {
  uint64_t multiplier = 1;
  uint32_t shift = 0;
};
constexpr StepDivider StepDividerFor(uint32_t step) {
  const uint32_t shift = 24 + static_cast<uint32_t>(std::bit_width(step));
  return StepDivider{((uint64_t{1} << shift) + step - 1) / step, shift};
}
constexpr uint32_t DivideByStep(uint32_t n, const StepDivider& divider) {
  return static_cast<uint32_t>((n * divider.multiplier) >> divider.shift);
}

// Rebuilds order from the first entityCount records: their squared distances from view and the indices
// sorted farthest first, comparing unsigned; entities at equal distance keep table order. Sets order only.
void SortSprites(SpriteOrder& order, const EntityTable& entities, const ViewPose& view);

// Projects the billboard standing at (x, y) with the 16.16 scale (0 means 1.0) into the view. Pure.
SpriteProjection ProjectSprite(int32_t x, int32_t y, int32_t scale, const ViewPose& view, const TrigTables& trig);

// One sprite pass (kSpritesBehindSeeThrough or kSpritesInFrontOfSeeThrough): sorts the entities into sprites, then
// draws every visible billboard farthest first into frame, skipping its transparent texels and the columns that
// the pass filter or a nearer wall excludes. Reads view, columns, the entity table, lighting mode and trig tables
// of source and the atlas. Pass 1 evaluates each billboard's light into sprites and pass 2 of the same frame uses
// it, so pass 2 follows pass 1. Lines of sight are answered from sight when one is given (prepared for source).
void DrawSprites(Framebuffer& frame, SpriteOrder& sprites, const ViewPose& view, const ColumnBuffers& columns,
                 const FrameSource& source, const TextureAtlas& atlas, int32_t pass, LightSight* sight = nullptr);

// Draws the first see-through cell of every column that recorded one: a 6-texel opaque frame around a pane
// blended 50 % with the frame below, with diagonal highlight stripes; never lit. Reads columns and atlas slot
// 8; sets frame.
void DrawSeeThroughLayer(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas);

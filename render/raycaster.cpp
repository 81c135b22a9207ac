// The wall raycaster: the view pose, the ceiling and floor fill, one ray per screen column through the grid,
// the textured and shaded wall slices, and the record of each column's first see-through cell.
// All arithmetic here is integer: ray lengths in 1/256 world units, directions 16.16.
#include "render/raycaster.h"

#include "game/game_state.h"
#include "render/sprites.h"
#include "world/fixed.h"
#include "world/grid_ray.h"

namespace {

constexpr uint32_t kMuzzleFlashBoost = 0x202020;

// 32-bit sums that wrap instead of overflowing, as the hardware does.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Distance, projected size and texture column of the face a ray has just entered through.
SliceGeometry MeasureSlice(int32_t rayLength, int32_t side, int32_t viewX, int32_t viewY, int32_t dirX,
                           int32_t dirY, int32_t columnCos) {
  SliceGeometry g;
  g.rayLength = rayLength;
  g.side = side;

  g.perp = Mul16(rayLength, columnCos);
  if (g.perp <= 1) g.perp = 1;
  g.depth = WrapAdd(g.perp, 128) >> 8;
  if (g.depth < 1) g.depth = 1;

  uint32_t height = kHeightScale / static_cast<uint32_t>(g.perp);
  if (height < 1) height = 1;
  g.height = static_cast<int32_t>(height);
  int32_t half = static_cast<int32_t>(height >> 1);
  g.top = kHorizonRow - half;
  if (g.top < 0) g.top = 0;
  g.bottom = kHorizonRow + half;
  if (g.bottom >= kScreenHeight) g.bottom = kScreenHeight - 1;

  // Where along the face the ray hit, 16.16 world units; two texels per world unit.
  int32_t hit = side == 0 ? WrapAdd(MulShift(rayLength, dirY, 8), viewY << 16)
                          : WrapAdd(MulShift(rayLength, dirX, 8), viewX << 16);
  g.u = (hit >> 15) & (kTextureSize - 1);
  if ((side == 0 && dirX > 0) || (side == 1 && dirY < 0)) g.u = (kTextureSize - 1) - g.u;
  return g;
}

// ---- Light hooks ----
// The light evaluation's two calls from this pass, made here with the arguments they need. Each returns the
// multipliers of its surface as a value; in lighting mode 0 they are unity.

// The light at the eye, for the ceiling and floor: EvaluateLight(view x, view y, depth 0, side 0) goes here.
LightMultipliers EvaluateEyeLight(const GameState& game, const ViewPose& view) {
  (void)game;
  (void)view;
  return kUnityLight;
}

// The light one world unit in front of a wall column's hit face: EvaluateWallLight(cellX, cellY, side, stepX,
// stepY, ray length, depth, dirX, dirY) goes here.
LightMultipliers EvaluateColumnLight(const GameState& game, const ViewPose& view, const RayHit& hit, int32_t dirX,
                                     int32_t dirY) {
  (void)game;
  (void)view;
  (void)hit;
  (void)dirX;
  (void)dirY;
  return kUnityLight;
}

// Ceiling over rows 0..119, floor over rows 120..239. With lighting off the muzzle flash brightens both by
// 0x20 per channel, each channel saturating at 0xFF.
void FillCeilingAndFloor(const GameState& game, const LightMultipliers& light, Framebuffer& frame) {
  const World& world = game.world;
  uint32_t ceiling = ApplyLight(world.ceilingColour, light);
  uint32_t floor = ApplyLight(world.floorColour, light);
  if (game.lighting.settings.mode == kLightingOff && world.player.muzzleFlashTimer != 0) {
    ceiling = AddColourSaturated(ceiling, kMuzzleFlashBoost);
    floor = AddColourSaturated(floor, kMuzzleFlashBoost);
  }
  uint32_t* pixels = frame.pixels;
  constexpr int32_t kHalf = kHorizonRow * kScreenWidth;
  for (int32_t i = 0; i < kHalf; ++i) pixels[i] = ceiling;
  for (int32_t i = kHalf; i < kScreenPixels; ++i) pixels[i] = floor;
}

}  // namespace

RayHit CastRay(const LevelGrid& grid, int32_t viewX, int32_t viewY, int32_t dirX, int32_t dirY,
               int32_t columnCos) {
  RayHit hit;
  int32_t cellX = viewX >> kCellShift;
  int32_t cellY = viewY >> kCellShift;
  int32_t deltaX = StepLength(dirX);
  int32_t deltaY = StepLength(dirY);
  int32_t stepX = 1;
  int32_t stepY = 1;
  int32_t sideX = 0;
  int32_t sideY = 0;
  FirstCrossing(viewX, cellX, dirX, deltaX, &stepX, &sideX);
  FirstCrossing(viewY, cellY, dirY, deltaY, &stepY, &sideY);

  // Every ray reaches the border (which reads as a wall) within 64 steps.
  for (;;) {
    int32_t side;
    int32_t rayLength;
    if (sideX < sideY) {
      rayLength = sideX;
      sideX = WrapAdd(sideX, deltaX);
      cellX += stepX;
      side = 0;
    } else {  // ties step in y
      rayLength = sideY;
      sideY = WrapAdd(sideY, deltaY);
      cellY += stepY;
      side = 1;
    }
    uint8_t code = GetCell(grid, cellX, cellY);
    if (code == kCellSeeThrough) {
      if (hit.seeThroughFound == 0) {
        hit.seeThroughFound = 1;
        hit.seeThrough = MeasureSlice(rayLength, side, viewX, viewY, dirX, dirY, columnCos);
      }
      continue;
    }
    if (code == kCellEmpty || code == kCellOpenDoor) continue;

    hit.wall = MeasureSlice(rayLength, side, viewX, viewY, dirX, dirY, columnCos);
    hit.code = code;
    hit.cellX = cellX;
    hit.cellY = cellY;
    hit.stepX = stepX;
    hit.stepY = stepY;
    return hit;
  }
}

void DrawWallColumn(Framebuffer& frame, int32_t column, const WallSlice& slice) {
  const uint32_t step = kTextureStepScale / static_cast<uint32_t>(slice.height);
  // Starts at the texture row of the first visible screen row, skipping rows clipped away above.
  uint32_t pos = static_cast<uint32_t>(slice.top - kHorizonRow + (slice.height >> 1)) * step;
  const uint32_t* texture = slice.texture;
  const int32_t u = slice.u;
  uint32_t* out = frame.pixels + slice.top * kScreenWidth + column;
  if (slice.lightingMode != kLightingOff) {
    for (int32_t y = slice.top; y <= slice.bottom; ++y) {
      uint32_t v = (pos >> 16) & (kTextureSize - 1);
      *out = ApplyLight(texture[(v << kTextureShift) + u], slice.light);
      out += kScreenWidth;
      pos += step;
    }
    return;
  }
  // Lighting off: the shading is fixed for the whole column, so it is resolved once here. Halving n times
  // per channel is (texel AND mask) >> n; with n = 0 the texel passes untouched, top byte included.
  if (slice.depth >= kFlatShadeDepth) {
    for (int32_t y = slice.top; y <= slice.bottom; ++y) {
      *out = kFarShadeColour;
      out += kScreenWidth;
    }
    return;
  }
  const uint32_t halvings = (slice.side == 1 ? 1u : 0u) + (slice.depth >= kHalfShadeDepth ? 1u : 0u);
  const uint32_t mask = halvings == 0 ? 0xFFFFFFFFu : halvings == 1 ? 0xFEFEFEu : 0xFCFCFCu;
  for (int32_t y = slice.top; y <= slice.bottom; ++y) {
    uint32_t v = (pos >> 16) & (kTextureSize - 1);
    *out = (texture[(v << kTextureShift) + u] & mask) >> halvings;
    out += kScreenWidth;
    pos += step;
  }
}

ViewPose ViewPoseFor(const GameState& game) {
  if (game.cutscene.active != 0) return ViewPose{game.cutscene.camera.x, game.cutscene.camera.y, game.cutscene.camera.angle};
  const PlayerState& p = game.world.player;
  return ViewPose{p.x, p.y, p.angle};
}

void RenderView(RenderState& render, const GameState& game, const TextureAtlas& atlas) {
  render.view = ViewPoseFor(game);
  const ViewPose view = render.view;
  FillCeilingAndFloor(game, EvaluateEyeLight(game, view), render.frame);

  const ProjectionTables& tables = render.projection;
  const TrigTables& trig = game.trig;
  ColumnBuffers& columns = render.columns;
  const int32_t lightingMode = game.lighting.settings.mode;

  for (int32_t c = 0; c < kScreenWidth; ++c) {
    int32_t rayAngle = (tables.columnAngle[c] + view.angle) & kAngleMask;
    int32_t dirX = trig.cosTable[rayAngle];
    int32_t dirY = trig.sinTable[rayAngle];
    RayHit hit = CastRay(game.world.grid, view.x, view.y, dirX, dirY, tables.columnCos[c]);
    columns.wallDepth[c] = hit.wall.depth;

    WallSlice slice;
    slice.texture = hit.code == kCellPortal ? atlas.portalTexture : atlas.slots[hit.code & 15];
    slice.u = hit.wall.u;
    slice.top = hit.wall.top;
    slice.bottom = hit.wall.bottom;
    slice.height = hit.wall.height;
    slice.side = hit.wall.side;
    slice.depth = hit.wall.depth;
    slice.lightingMode = lightingMode;
    slice.light = EvaluateColumnLight(game, view, hit, dirX, dirY);
    DrawWallColumn(render.frame, c, slice);
    // The first see-through cell is only recorded here; the see-through pass draws it.
    if (hit.seeThroughFound != 0) {
      columns.seeThroughDepth[c] = hit.seeThrough.depth;
      columns.seeThroughTop[c] = hit.seeThrough.top;
      columns.seeThroughBottom[c] = hit.seeThrough.bottom;
      columns.seeThroughHeight[c] = hit.seeThrough.height;
      columns.seeThroughU[c] = hit.seeThrough.u;
      columns.seeThroughSide[c] = hit.seeThrough.side;
    } else {
      columns.seeThroughDepth[c] = 0;
    }
  }

  // Billboards and see-through panes complete the view, in this order, reading render.view and
  // render.columns: billboards at or behind each column's see-through cell, the first see-through cell of
  // every column blended over them, then the billboards in front of it.
  DrawSprites(render, game, atlas, kSpritesBehindSeeThrough);
  DrawSeeThroughLayer(render.frame, render.columns, atlas);
  DrawSprites(render, game, atlas, kSpritesInFrontOfSeeThrough);
}

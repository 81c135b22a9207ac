// The wall raycaster: the view pose, the ceiling and floor fill, one ray per screen column through the grid,
// the textured and shaded wall slices, and the record of each column's first see-through cell.
// All arithmetic here is integer: ray lengths in 1/256 world units, directions 16.16.
#include "render/raycaster.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/draw.h"
#include "render/texel_light.h"
#include "world/fixed.h"
#include "world/grid_ray.h"

namespace {

constexpr uint32_t kMuzzleFlashBoost = 0x202020;

// 32-bit sums that wrap instead of overflowing, as the hardware does.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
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

// The light at the eye, for the ceiling and floor.
LightMultipliers EvaluateEyeLight(const FrameSource& source, const ViewPose& view, LightSight* sight) {
  if (source.lighting.settings.mode == kLightingOff) return kUnityLight;
  return EvaluateLight(source.lighting, source.grid, source.trig, EyeOf(view), view.x, view.y, 0, 0, sight);
}

// The light one world unit in front of a wall column's hit face.
LightMultipliers EvaluateColumnLight(const FrameSource& source, const ViewPose& view, const RayHit& hit,
                                     int32_t dirX, int32_t dirY, LightSight* sight) {
  if (source.lighting.settings.mode == kLightingOff) return kUnityLight;
  return EvaluateWallLight(source.lighting, source.grid, source.trig, EyeOf(view), hit.cellX, hit.cellY,
                           hit.wall.side, hit.stepX, hit.stepY, hit.wall.rayLength, hit.wall.depth, dirX, dirY,
                           sight);
}

// Ceiling over rows 0..119, floor over rows 120..239. With lighting off the muzzle flash brightens both by
// 0x20 per channel, each channel saturating at 0xFF.
void FillCeilingAndFloor(const FrameSource& source, const LightMultipliers& light, Framebuffer& frame) {
  uint32_t ceiling = ApplyLight(source.ceilingColour, light);
  uint32_t floor = ApplyLight(source.floorColour, light);
  if (source.lighting.settings.mode == kLightingOff && source.player.muzzleFlashTimer != 0) {
    ceiling = AddColourSaturated(ceiling, kMuzzleFlashBoost);
    floor = AddColourSaturated(floor, kMuzzleFlashBoost);
  }
  // Each a single run of whole rows.
  FillPixels(frame.pixels, kHorizonRow * kScreenWidth, ceiling);
  FillPixels(frame.pixels + kHorizonRow * kScreenWidth, (kScreenHeight - kHorizonRow) * kScreenWidth, floor);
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
    if (code == kCellEmpty) continue;  // the commonest cell, tested first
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

namespace {

// Rows of one slice, each texel shaded once and written into `kWidth` neighbouring columns. texColumn is the
// slice's texture column (texel v at texColumn[v × 128]); pos and step are 16.16 texture rows.
template <int32_t kWidth, typename Shade>
void DrawRows(uint32_t* out, int32_t rows, uint32_t pos, uint32_t step, const uint32_t* texColumn, Shade shade) {
  auto fetch = [texColumn](uint32_t at) { return texColumn[((at >> 16) & (kTextureSize - 1)) << kTextureShift]; };
  for (; rows >= 4; rows -= 4) {  // four rows a step
    const uint32_t c0 = shade(fetch(pos));
    const uint32_t c1 = shade(fetch(pos + step));
    const uint32_t c2 = shade(fetch(pos + 2 * step));
    const uint32_t c3 = shade(fetch(pos + 3 * step));
    for (int32_t k = 0; k < kWidth; ++k) {
      out[k] = c0;
      out[kScreenWidth + k] = c1;
      out[2 * kScreenWidth + k] = c2;
      out[3 * kScreenWidth + k] = c3;
    }
    out += 4 * kScreenWidth;
    pos += 4 * step;
  }
  for (; rows > 0; --rows) {
    const uint32_t texel = shade(texColumn[((pos >> 16) & (kTextureSize - 1)) << kTextureShift]);
    for (int32_t k = 0; k < kWidth; ++k) out[k] = texel;
    out += kScreenWidth;
    pos += step;
  }
}

#if defined(__SSE2__)
// Stores kWidth (1..4) copies of one colour, spread over all four lanes of colour, from out on.
template <int32_t kWidth>
inline void PutRowOfWidth(uint32_t* out, __m128i colour) {
  if constexpr (kWidth == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), colour);
  } else if constexpr (kWidth >= 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), colour);
    if constexpr (kWidth == 3) out[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(colour));
  } else {
    out[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(colour));
  }
}
#endif

// The lit rows of one slice, four rows' texels lit at once.
template <int32_t kWidth>
void DrawLitRows(uint32_t* out, int32_t rows, uint32_t pos, uint32_t step, const uint32_t* texColumn,
                 const LightMultipliers& light) {
  const LightLanes lanes = LanesOf(light);
  auto texel = [texColumn](uint32_t at) { return texColumn[((at >> 16) & (kTextureSize - 1)) << kTextureShift]; };
  for (; rows >= 4; rows -= 4) {
#if defined(__SSE2__)
    // Each lit colour spread over a register and stored into the row's kWidth pixels at once.
    const __m128i lit =
        LightFourPacked(texel(pos), texel(pos + step), texel(pos + 2 * step), texel(pos + 3 * step), lanes);
    PutRowOfWidth<kWidth>(out, _mm_shuffle_epi32(lit, 0x00));
    PutRowOfWidth<kWidth>(out + kScreenWidth, _mm_shuffle_epi32(lit, 0x55));
    PutRowOfWidth<kWidth>(out + 2 * kScreenWidth, _mm_shuffle_epi32(lit, 0xAA));
    PutRowOfWidth<kWidth>(out + 3 * kScreenWidth, _mm_shuffle_epi32(lit, 0xFF));
    out += 4 * kScreenWidth;
#else
    const FourColours lit =
        LightFour(texel(pos), texel(pos + step), texel(pos + 2 * step), texel(pos + 3 * step), lanes, light);
    for (const uint32_t colour : lit.texel) {
      for (int32_t k = 0; k < kWidth; ++k) out[k] = colour;
      out += kScreenWidth;
    }
#endif
    pos += 4 * step;
  }
  DrawRows<kWidth>(out, rows, pos, step, texColumn, [light](uint32_t t) { return ApplyLight(t, light); });
}

void DrawLitRowsOfWidth(uint32_t* out, int32_t width, int32_t rows, uint32_t pos, uint32_t step,
                        const uint32_t* texColumn, const LightMultipliers& light) {
  switch (width) {
    case 1: return DrawLitRows<1>(out, rows, pos, step, texColumn, light);
    case 2: return DrawLitRows<2>(out, rows, pos, step, texColumn, light);
    case 3: return DrawLitRows<3>(out, rows, pos, step, texColumn, light);
    case 4: return DrawLitRows<4>(out, rows, pos, step, texColumn, light);
    default:
      for (int32_t k = 0; k < width; k += 4) {
        DrawLitRowsOfWidth(out + k, width - k < 4 ? width - k : 4, rows, pos, step, texColumn, light);
      }
  }
}

template <typename Shade>
void DrawRowsOfWidth(uint32_t* out, int32_t width, int32_t rows, uint32_t pos, uint32_t step,
                     const uint32_t* texColumn, Shade shade) {
  switch (width) {
    case 1: return DrawRows<1>(out, rows, pos, step, texColumn, shade);
    case 2: return DrawRows<2>(out, rows, pos, step, texColumn, shade);
    case 3: return DrawRows<3>(out, rows, pos, step, texColumn, shade);
    case 4: return DrawRows<4>(out, rows, pos, step, texColumn, shade);
    default:
      for (int32_t k = 0; k < width; k += 4) {
        DrawRowsOfWidth(out + k, width - k < 4 ? width - k : 4, rows, pos, step, texColumn, shade);
      }
  }
}

}  // namespace

void DrawWallColumns(Framebuffer& frame, int32_t column, int32_t width, const WallSlice& slice) {
  const uint32_t step = kTextureStepScale / static_cast<uint32_t>(slice.height);
  // Starts at the texture row of the first visible screen row, skipping rows clipped away above.
  const uint32_t pos = static_cast<uint32_t>(slice.top - kHorizonRow + (slice.height >> 1)) * step;
  const uint32_t* texColumn = slice.texture + slice.u;
  uint32_t* out = frame.pixels + slice.top * kScreenWidth + column;
  const int32_t rows = slice.bottom - slice.top + 1;
  if (slice.lightingMode != kLightingOff) {
    DrawLitRowsOfWidth(out, width, rows, pos, step, texColumn, slice.light);
    return;
  }
  // Lighting off: the shading is fixed for the whole column, so it is resolved once here. Halving n times
  // per channel is (texel AND mask) >> n; with n = 0 the texel passes untouched, top byte included.
  if (slice.depth >= kFlatShadeDepth) {
    DrawRowsOfWidth(out, width, rows, pos, step, texColumn, [](uint32_t) { return kFarShadeColour; });
    return;
  }
  const uint32_t halvings = (slice.side == 1 ? 1u : 0u) + (slice.depth >= kHalfShadeDepth ? 1u : 0u);
  if (halvings == 0) {
    DrawRowsOfWidth(out, width, rows, pos, step, texColumn, [](uint32_t texel) { return texel; });
    return;
  }
  if (halvings == 1) {
    DrawRowsOfWidth(out, width, rows, pos, step, texColumn,
                    [](uint32_t texel) { return (texel & 0xFEFEFEu) >> 1; });
    return;
  }
  DrawRowsOfWidth(out, width, rows, pos, step, texColumn, [](uint32_t texel) { return (texel & 0xFCFCFCu) >> 2; });
}

void DrawWallColumn(Framebuffer& frame, int32_t column, const WallSlice& slice) {
  DrawWallColumns(frame, column, 1, slice);
}

void DrawCeilingAndFloor(Framebuffer& frame, const FrameSource& source, const ViewPose& view, LightSight* sight) {
  FillCeilingAndFloor(source, EvaluateEyeLight(source, view, sight), frame);
}

void DrawWalls(Framebuffer& frame, ColumnBuffers& columns, const ViewPose& view, const ProjectionTables& tables,
               const FrameSource& source, const TextureAtlas& atlas, LightSight* sight) {
  const TrigTables& trig = source.trig;
  const int32_t lightingMode = source.lighting.settings.mode;

  // Neighbouring columns with the same ray angle (about three each) cast the same ray, hit the same face
  // at the same depth and draw the same slice: each run of them is cast, lit and drawn once.
  for (int32_t first = 0; first < kScreenWidth;) {
    const int32_t end = tables.runEnd[first];
    int32_t rayAngle = (tables.columnAngle[first] + view.angle) & kAngleMask;
    int32_t dirX = trig.cosTable[rayAngle];
    int32_t dirY = trig.sinTable[rayAngle];
    RayHit hit = CastRay(source.grid, view.x, view.y, dirX, dirY, tables.columnCos[first]);

    WallSlice slice;
    slice.texture = hit.code == kCellPortal ? atlas.portalTexture : atlas.slots[hit.code & 15];
    slice.u = hit.wall.u;
    slice.top = hit.wall.top;
    slice.bottom = hit.wall.bottom;
    slice.height = hit.wall.height;
    slice.side = hit.wall.side;
    slice.depth = hit.wall.depth;
    slice.lightingMode = lightingMode;
    slice.light = EvaluateColumnLight(source, view, hit, dirX, dirY, sight);
    DrawWallColumns(frame, first, end - first, slice);
    // The first see-through cell is only recorded here; the see-through pass draws it.
    for (int32_t c = first; c < end; ++c) {
      columns.wallDepth[c] = hit.wall.depth;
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
    first = end;
  }
}

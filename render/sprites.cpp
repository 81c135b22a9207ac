// Billboards and see-through panes: the sort by distance, the projection of an entity into the view, the
// column-by-column billboard drawing with its pass filter and wall occlusion, and the blended pane layer.
// Integer arithmetic only: 16.16 rotation, depths in whole world units, texture steps 16.16.
#include "render/sprites.h"

#include <array>

#include "light/light_eval.h"
#include "world/fixed.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "render/texel_light.h"

namespace {

constexpr int32_t kCentreColumn = kScreenWidth / 2;
constexpr int32_t kScreenDistance = 239;                    // pixels per world unit of lateral offset at depth 1
constexpr uint32_t kSpriteHeightScale = kHeightScale >> 8;  // 15,296: a wall's height in pixels × its depth
constexpr int32_t kUnitScale = 65536;                       // 16.16 scale 1.0, also what a scale of 0 stands for
constexpr int32_t kPaneBorder = 6;                          // texels of opaque frame on each edge of a pane
constexpr uint32_t kPaneHighlight = 0x203040;

// The light of a billboard at world (x, y), depth world units ahead, evaluated once per billboard drawn.
LightMultipliers SpriteLight(const FrameSource& source, const ViewPose& view, int32_t x, int32_t y, int32_t depth,
                             LightSight* sight) {
  if (source.lighting.settings.mode == kLightingOff) return kUnityLight;
  return EvaluateSpriteLight(source.lighting, source.grid, source.trig, EyeOf(view), x, y, depth, sight);
}

// Lighting-off shading fixed for a whole billboard or pane column: flat from kFlatShadeDepth on, otherwise
// halved once per y-side and once from kHalfShadeDepth on. Halving n times per channel is
// (texel AND mask) >> n; with n = 0 the texel passes untouched, top byte included.
struct DepthShade {
  int32_t flat = 0;
  uint32_t mask = 0xFFFFFFFFu;
  uint32_t halvings = 0;
};

DepthShade DepthShadeFor(int32_t side, int32_t depth) {
  DepthShade shade;
  if (depth >= kFlatShadeDepth) {
    shade.flat = 1;
    return shade;
  }
  shade.halvings = (side == 1 ? 1u : 0u) + (depth >= kHalfShadeDepth ? 1u : 0u);
  shade.mask = shade.halvings == 0 ? 0xFFFFFFFFu : shade.halvings == 1 ? 0xFEFEFEu : 0xFCFCFCu;
  return shade;
}

// Whether the pass draws a billboard at depth tz in a column whose see-through cell lies at seeThroughDepth
// (0 = none): pass 1 takes what lies at or behind the pane, or columns without one; pass 2 what lies in front.
inline bool PassTakesColumn(int32_t pass, int32_t tz, int32_t seeThroughDepth) {
  if (pass == kSpritesBehindSeeThrough) return seeThroughDepth == 0 || tz >= seeThroughDepth;
  return seeThroughDepth != 0 && tz < seeThroughDepth;
}

// How the texels of one billboard are coloured: lit (every texel scaled by the billboard's light), plain (near
// with lighting off: unchanged), shaded by depth (halved per channel), or flat (beyond the shading depth every
// texel is one colour).
enum class TexelColour { kLit, kPlain, kShaded, kFlat };

// Writes colour into *out unless kTested and the texel is transparent.
template <bool kTested>
inline void PutTexel(uint32_t* out, uint32_t texel, uint32_t colour) {
  if (!kTested || texel != kTransparentColour) *out = colour;
}

// The rows of one billboard column: rows first..last of the unclipped square (row k samples texture row
// (k × step) >> 16 of texColumn, all below 128), out at row first. With kTested transparent texels leave
// their pixel; without, the caller knows every texel of these rows is opaque.
template <TexelColour kColour, bool kTested>
void DrawBillboardRows(uint32_t* out, const uint32_t* texColumn, int32_t first, int32_t last, uint32_t step,
                       const LightMultipliers& light, LightLanes lanes, const DepthShade& shade) {
  uint32_t v = static_cast<uint32_t>(first) * step;
  int32_t k = first;
  for (; k + 3 <= last; k += 4) {
    const uint32_t t0 = texColumn[v >> 16];
    const uint32_t t1 = texColumn[(v + step) >> 16];
    const uint32_t t2 = texColumn[(v + 2 * step) >> 16];
    const uint32_t t3 = texColumn[(v + 3 * step) >> 16];
    v += 4 * step;
    FourColours c;
    if constexpr (kColour == TexelColour::kLit) {
      c = LightFour(t0, t1, t2, t3, lanes, light);
    } else if constexpr (kColour == TexelColour::kPlain) {
      c = FourColours{{t0, t1, t2, t3}};
    } else if constexpr (kColour == TexelColour::kShaded) {
      c = FourColours{{(t0 & shade.mask) >> shade.halvings, (t1 & shade.mask) >> shade.halvings,
                       (t2 & shade.mask) >> shade.halvings, (t3 & shade.mask) >> shade.halvings}};
    } else {
      c = FourColours{{kFarShadeColour, kFarShadeColour, kFarShadeColour, kFarShadeColour}};
    }
    PutTexel<kTested>(out, t0, c.texel[0]);
    PutTexel<kTested>(out + kScreenWidth, t1, c.texel[1]);
    PutTexel<kTested>(out + 2 * kScreenWidth, t2, c.texel[2]);
    PutTexel<kTested>(out + 3 * kScreenWidth, t3, c.texel[3]);
    out += 4 * kScreenWidth;
  }
  for (; k <= last; ++k) {
    const uint32_t texel = texColumn[v >> 16];
    if constexpr (kColour == TexelColour::kLit) {
      PutTexel<kTested>(out, texel, ApplyLight(texel, light));
    } else if constexpr (kColour == TexelColour::kPlain) {
      PutTexel<kTested>(out, texel, texel);
    } else if constexpr (kColour == TexelColour::kShaded) {
      PutTexel<kTested>(out, texel, (texel & shade.mask) >> shade.halvings);
    } else {
      PutTexel<kTested>(out, texel, kFarShadeColour);
    }
    out += kScreenWidth;
    v += step;
  }
}

// The column loop of one billboard, with the colouring chosen once for the whole billboard. Each column is
// walked in the slot's column copy and only over the rows whose texture rows lie in its opaque span.
template <TexelColour kColour>
void DrawBillboardColumns(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas,
                          int32_t slot, const SpriteProjection& p, int32_t pass, const LightMultipliers& light,
                          const DepthShade& shade) {
  const LightLanes lanes = LanesOf(light);
  const uint32_t step = p.step;
  // Rows of the unclipped square, counted from its top, that lie on the screen.
  const int32_t rowFirst = p.firstRow - p.top;
  const int32_t rowLast = p.lastRow - p.top;
  // The unclipped square covers size + 1 rows; its last row samples texture row 0 again when size × step
  // reaches 128 rows, and texture row 127 or above otherwise.
  const bool lastRowWraps =
      rowLast == p.size && (static_cast<uint32_t>(p.size) * step) >> 16 >= static_cast<uint32_t>(kTextureSize);
  const StepDivider byStep = StepDividerFor(step);
  for (int32_t col = p.firstColumn; col <= p.lastColumn; ++col) {
    if (!PassTakesColumn(pass, p.depth, columns.seeThroughDepth[col])) continue;
    if (p.depth >= columns.wallDepth[col]) continue;
    const uint32_t u = ((static_cast<uint32_t>(col - p.left) * p.step) >> 16) & (kTextureSize - 1);
    const uint32_t opaqueFirst = atlas.opaqueFirst[slot][u];
    const uint32_t opaqueLast = atlas.opaqueLast[slot][u];
    if (opaqueFirst > opaqueLast) continue;  // no opaque texel in this column
    const uint32_t* texColumn = atlas.columns[slot] + u * kTextureSize;
    // Row k of the square is screen row top + k; the pointer is formed only for rows on the screen, since the
    // square's top may lie far above the frame.
    uint32_t* const column = frame.pixels + col;
    // The rows whose texture row (k × step) >> 16 lies in opaqueFirst..opaqueLast.
    int32_t first = static_cast<int32_t>(DivideByStep((opaqueFirst << 16) + step - 1, byStep));
    int32_t last = static_cast<int32_t>(DivideByStep(((opaqueLast + 1) << 16) - 1, byStep));
    if (first < rowFirst) first = rowFirst;
    if (last > rowLast - (lastRowWraps ? 1 : 0)) last = rowLast - (lastRowWraps ? 1 : 0);
    if (first <= last) {
      uint32_t* out = column + (p.top + first) * kScreenWidth;
      if (atlas.opaqueSolid[slot][u] != 0) {
        DrawBillboardRows<kColour, false>(out, texColumn, first, last, step, light, lanes, shade);
      } else {
        DrawBillboardRows<kColour, true>(out, texColumn, first, last, step, light, lanes, shade);
      }
    }
    if (lastRowWraps && opaqueFirst == 0) {
      DrawBillboardRows<kColour, false>(column + p.lastRow * kScreenWidth, texColumn, 0, 0, step, light, lanes,
                                        shade);
    }
  }
}

// The same for a square so large that its texture step is 0: every pixel samples texel (u, 0).
template <TexelColour kColour>
void DrawBillboardColumnsUnstepped(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas,
                                   int32_t slot, const SpriteProjection& p, int32_t pass,
                                   const LightMultipliers& light, const DepthShade& shade) {
  const LightLanes lanes = LanesOf(light);
  for (int32_t col = p.firstColumn; col <= p.lastColumn; ++col) {
    if (!PassTakesColumn(pass, p.depth, columns.seeThroughDepth[col])) continue;
    if (p.depth >= columns.wallDepth[col]) continue;
    const uint32_t* texColumn = atlas.columns[slot];
    if (texColumn[0] == kTransparentColour) continue;
    DrawBillboardRows<kColour, false>(frame.pixels + p.firstRow * kScreenWidth + col, texColumn, 0,
                                      p.lastRow - p.firstRow, 0, light, lanes, shade);
  }
}

template <TexelColour kColour>
void DrawBillboardOf(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas, int32_t slot,
                     const SpriteProjection& p, int32_t pass, const LightMultipliers& light,
                     const DepthShade& shade) {
  if (p.step == 0) {
    DrawBillboardColumnsUnstepped<kColour>(frame, columns, atlas, slot, p, pass, light, shade);
  } else {
    DrawBillboardColumns<kColour>(frame, columns, atlas, slot, p, pass, light, shade);
  }
}

// Draws the clipped rectangle of one projected billboard, column by column, skipping the columns the pass
// does not take and those where a wall lies at or in front of it, and every texel equal to the transparent
// colour. Lighting off shades by depth (no side shading); lit modes apply light to every drawn texel.
void DrawBillboard(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas, int32_t slot,
                   const SpriteProjection& p, int32_t pass, int32_t lightingMode, const LightMultipliers& light) {
  const DepthShade shade = DepthShadeFor(0, p.depth);
  if (lightingMode != kLightingOff) {
    DrawBillboardOf<TexelColour::kLit>(frame, columns, atlas, slot, p, pass, light, shade);
  } else if (shade.flat != 0) {
    DrawBillboardOf<TexelColour::kFlat>(frame, columns, atlas, slot, p, pass, light, shade);
  } else if (shade.halvings == 0) {
    DrawBillboardOf<TexelColour::kPlain>(frame, columns, atlas, slot, p, pass, light, shade);
  } else {
    DrawBillboardOf<TexelColour::kShaded>(frame, columns, atlas, slot, p, pass, light, shade);
  }
}

// One pane column's rows, shared by the columns that record the same pane: rows top..innerFirst - 1 and
// innerLast + 1..bottom are the opaque frame (texel), rows innerFirst..innerLast the pane, blended from
// halfTexel (the shaded texel halved per channel) and highlight (the stripe colour or 0).
struct PaneRows {
  int32_t top = 0;
  int32_t bottom = -1;
  int32_t innerFirst = 0;
  int32_t innerLast = -1;
  uint32_t texel[kScreenHeight] = {};
  uint32_t halfTexel[kScreenHeight] = {};
  uint32_t highlight[kScreenHeight] = {};
};

bool SamePane(const ColumnBuffers& columns, int32_t a, int32_t b) {
  return columns.seeThroughDepth[a] == columns.seeThroughDepth[b] &&
         columns.seeThroughTop[a] == columns.seeThroughTop[b] &&
         columns.seeThroughBottom[a] == columns.seeThroughBottom[b] &&
         columns.seeThroughHeight[a] == columns.seeThroughHeight[b] &&
         columns.seeThroughU[a] == columns.seeThroughU[b] &&
         columns.seeThroughSide[a] == columns.seeThroughSide[b];
}

// Diagonal highlight stripes four texels wide, two per 64 texels: the colour added at (u + v) & 63.
constexpr std::array<uint32_t, 64> kPaneStripes = [] {
  std::array<uint32_t, 64> stripes{};
  for (int32_t i = 0; i < 64; ++i) stripes[i] = i < 4 || (i >= 24 && i < 28) ? kPaneHighlight : 0;
  return stripes;
}();

// The rows of the pane recorded in column c, from the column copy of the pane slot. The texture row grows
// with the screen row and reaches 128 (row 0 again) at most on the last row, so the pane's rows are one span:
// the rows of texture rows 6..121 of an inner texture column, found from both ends.
void BuildPaneRows(PaneRows& rows, const ColumnBuffers& columns, int32_t c, const uint32_t* paneColumns) {
  constexpr int32_t kInnerLast = kTextureSize - 1 - kPaneBorder;  // 121
  const int32_t top = columns.seeThroughTop[c];
  const int32_t bottom = columns.seeThroughBottom[c];
  const int32_t height = columns.seeThroughHeight[c];
  const int32_t u = columns.seeThroughU[c];
  const DepthShade shade = DepthShadeFor(columns.seeThroughSide[c], columns.seeThroughDepth[c]);
  const bool innerColumn = u >= kPaneBorder && u <= kInnerLast;
  const uint32_t* texColumn = paneColumns + u * kTextureSize;

  const uint32_t step = kTextureStepScale / static_cast<uint32_t>(height);
  // Starts at the texture row of the first visible screen row, skipping rows clipped away above.
  const uint32_t start = static_cast<uint32_t>(top - kHorizonRow + (height >> 1)) * step;
  const auto rowOf = [start, step, top](int32_t y) {
    return static_cast<int32_t>(((start + static_cast<uint32_t>(y - top) * step) >> 16) & (kTextureSize - 1));
  };
  rows.top = top;
  rows.bottom = bottom;
  int32_t first = top;
  int32_t last = bottom;
  if (innerColumn) {
    const auto inner = [](int32_t v) { return v >= kPaneBorder && v <= kInnerLast; };
    while (first <= bottom && !inner(rowOf(first))) ++first;
    while (last >= first && !inner(rowOf(last))) --last;
  }
  if (!innerColumn || first > last) {
    first = bottom + 1;
    last = bottom;
  }
  rows.innerFirst = first;
  rows.innerLast = last;
  // The frame rows above and below the blended ones take the shaded texel; the blended rows its half and the
  // stripe colour besides.
  // Flat: every texel masked away and the flat colour put in its place.
  const uint32_t mask = shade.flat != 0 ? 0 : shade.mask;
  const uint32_t halvings = shade.flat != 0 ? 0 : shade.halvings;
  const uint32_t flat = shade.flat != 0 ? kFarShadeColour : 0;
  const auto texelAt = [texColumn, mask, halvings, flat](uint32_t pos) {
    return ((texColumn[(pos >> 16) & (kTextureSize - 1)] & mask) >> halvings) | flat;
  };
  uint32_t pos = start;
  int32_t y = top;
  for (; y < first; ++y, pos += step) rows.texel[y] = texelAt(pos);
  for (; y <= last; ++y, pos += step) {
    const uint32_t texel = texelAt(pos);
    rows.texel[y] = texel;
    rows.halfTexel[y] = (texel >> 1) & 0x7F7F7Fu;
    rows.highlight[y] = kPaneStripes[(static_cast<uint32_t>(u) + (pos >> 16)) & 63];
  }
  for (; y <= bottom; ++y, pos += step) rows.texel[y] = texelAt(pos);
}

// The pane: a 50 % blend, ((old AND 0xFEFEFE) >> 1) + ((texel AND 0xFEFEFE) >> 1), then the highlight added
// with each channel saturating at 0xFF instead of carrying into the next one. The blend's top byte is 0.
inline uint32_t BlendPane(uint32_t old, uint32_t halfTexel, uint32_t highlight) {
  const uint32_t pane = ((old >> 1) & 0x7F7F7Fu) + halfTexel;
  return highlight == 0 ? pane : AddColourSaturated(pane, highlight);
}

// Draws the shared rows into one column: the frame rows opaque, the pane rows blended over what is there.
void DrawPaneColumn(Framebuffer& frame, const PaneRows& rows, int32_t column) {
  uint32_t* const base = frame.pixels + column;
  for (int32_t y = rows.top; y < rows.innerFirst; ++y) base[y * kScreenWidth] = rows.texel[y];
  int32_t y = rows.innerFirst;
#if defined(__SSE2__)
  const __m128i halfMask = _mm_set1_epi32(0x7F7F7F);
  for (; y + 3 <= rows.innerLast; y += 4) {
    uint32_t* out = base + y * kScreenWidth;
    const __m128i old =
        _mm_setr_epi32(static_cast<int32_t>(out[0]), static_cast<int32_t>(out[kScreenWidth]),
                       static_cast<int32_t>(out[2 * kScreenWidth]), static_cast<int32_t>(out[3 * kScreenWidth]));
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.halfTexel + y));
    const __m128i highlight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.highlight + y));
    const __m128i pane =
        _mm_adds_epu8(_mm_add_epi32(_mm_and_si128(_mm_srli_epi32(old, 1), halfMask), half), highlight);
    out[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(pane));
    out[kScreenWidth] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(pane, 0x55)));
    out[2 * kScreenWidth] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(pane, 0xAA)));
    out[3 * kScreenWidth] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(pane, 0xFF)));
  }
#endif
  for (; y <= rows.innerLast; ++y) {
    uint32_t& out = base[y * kScreenWidth];
    out = BlendPane(out, rows.halfTexel[y], rows.highlight[y]);
  }
  for (y = rows.innerLast + 1; y <= rows.bottom; ++y) base[y * kScreenWidth] = rows.texel[y];
}

}  // namespace

void SortSprites(SpriteOrder& order, const EntityTable& entities, const ViewPose& view) {
  const int32_t count = entities.entityCount;
  order.count = count;
  for (int32_t i = 0; i < count; ++i) {
    const EntityRecord& e = entities.records[i];
    // dx² + dy² in 32 bits, wrapping as the hardware does.
    const uint32_t dx = static_cast<uint32_t>(e.x) - static_cast<uint32_t>(view.x);
    const uint32_t dy = static_cast<uint32_t>(e.y) - static_cast<uint32_t>(view.y);
    order.distanceSq[i] = dx * dx + dy * dy;
    order.order[i] = i;
  }
  // Insertion sort, largest distance first: an entity moves only in front of strictly nearer ones, so
  // entities at equal distance keep table order.
  for (int32_t i = 1; i < count; ++i) {
    const int32_t index = order.order[i];
    const uint32_t distance = order.distanceSq[index];
    int32_t j = i - 1;
    while (j >= 0 && order.distanceSq[order.order[j]] < distance) {
      order.order[j + 1] = order.order[j];
      --j;
    }
    order.order[j + 1] = index;
  }
}

SpriteProjection ProjectSprite(int32_t x, int32_t y, int32_t scale, const ViewPose& view, const TrigTables& trig) {
  SpriteProjection p;
  // Rotation by minus the view angle: c = cos θ, s = −sin θ.
  const int32_t r = (kAngleCount - view.angle) & kAngleMask;
  const int32_t c = trig.cosTable[r];
  const int32_t s = trig.sinTable[r];
  const int32_t dx = x - view.x;
  const int32_t dy = y - view.y;
  p.depth = Mul16(dx, c) - Mul16(dy, s);
  p.lateral = Mul16(dx, s) + Mul16(dy, c);
  if (p.depth <= kSpriteNearDepth) return p;

  p.centreColumn =
      static_cast<int32_t>(static_cast<int64_t>(p.lateral) * kScreenDistance / p.depth) + kCentreColumn;
  p.baseHeight = static_cast<int32_t>(kSpriteHeightScale / static_cast<uint32_t>(p.depth));
  p.size = Mul16(p.baseHeight, scale == 0 ? kUnitScale : scale);
  if (p.size <= 0) p.size = 1;
  p.left = p.centreColumn - (p.size >> 1);
  p.bottom = kHorizonRow + (p.baseHeight >> 1);
  p.top = p.bottom - p.size;

  p.firstColumn = p.left < 0 ? 0 : p.left;
  const int32_t right = p.left + p.size - 1;
  p.lastColumn = right > kScreenWidth - 1 ? kScreenWidth - 1 : right;
  p.firstRow = p.top < 0 ? 0 : p.top;
  p.lastRow = p.bottom > kScreenHeight - 1 ? kScreenHeight - 1 : p.bottom;
  if (p.firstColumn > p.lastColumn || p.firstRow > p.lastRow) return p;

  p.step = kTextureStepScale / static_cast<uint32_t>(p.size);
  p.visible = 1;
  return p;
}

void DrawSprites(Framebuffer& frame, SpriteOrder& sprites, const ViewPose& view, const ColumnBuffers& columns,
                 const FrameSource& source, const TextureAtlas& atlas, int32_t pass, LightSight* sight) {
  const EntityTable& entities = source.entities;
  SortSprites(sprites, entities, view);
  const int32_t lightingMode = source.lighting.settings.mode;
  for (int32_t k = 0; k < sprites.count; ++k) {
    const EntityRecord& e = entities.records[sprites.order[k]];
    if (e.sprite == 0) continue;  // gone
    const SpriteProjection p = ProjectSprite(e.x, e.y, e.scale, view, source.trig);
    if (p.visible == 0) continue;
    // The light of a billboard is the same in both passes: the first evaluates it, the second reuses it.
    LightMultipliers& light = sprites.light[sprites.order[k]];
    if (pass == kSpritesBehindSeeThrough) light = SpriteLight(source, view, e.x, e.y, p.depth, sight);
    DrawBillboard(frame, columns, atlas, static_cast<int32_t>(e.sprite & 15), p, pass, lightingMode, light);
  }
}

void DrawSeeThroughLayer(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas) {
  static_assert(kScreenWidth % 4 == 0);
  PaneRows rows;
  const int32_t* depth = columns.seeThroughDepth;
  for (int32_t c = 0; c < kScreenWidth;) {
    // Columns without a pane are passed over four at a time where they can be.
    if ((c & 3) == 0 && (depth[c] | depth[c + 1] | depth[c + 2] | depth[c + 3]) == 0) {
      c += 4;
      continue;
    }
    if (depth[c] == 0) {
      ++c;
      continue;
    }
    // Neighbouring columns cast along the same ray record the same pane: each run of them shares the rows.
    int32_t end = c + 1;
    while (end < kScreenWidth && SamePane(columns, c, end)) ++end;
    BuildPaneRows(rows, columns, c, atlas.columns[kSeeThroughSlot]);
    for (int32_t column = c; column < end; ++column) DrawPaneColumn(frame, rows, column);
    c = end;
  }
}

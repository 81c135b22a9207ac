// Billboards and see-through panes: the sort by distance, the projection of an entity into the view, the
// column-by-column billboard drawing with its pass filter and wall occlusion, and the blended pane layer.
// Integer arithmetic only: 16.16 rotation, depths in whole world units, texture steps 16.16.
#include "render/sprites.h"

#include "game/game_state.h"
#include "light/light_eval.h"
#include "world/fixed.h"

namespace {

constexpr int32_t kCentreColumn = kScreenWidth / 2;
constexpr int32_t kScreenDistance = 239;                    // pixels per world unit of lateral offset at depth 1
constexpr uint32_t kSpriteHeightScale = kHeightScale >> 8;  // 15,296: a wall's height in pixels × its depth
constexpr int32_t kUnitScale = 65536;                       // 16.16 scale 1.0, also what a scale of 0 stands for
constexpr int32_t kPaneBorder = 6;                          // texels of opaque frame on each edge of a pane
constexpr uint32_t kPaneHighlight = 0x203040;

// The light of a billboard at world (x, y), depth world units ahead, evaluated once per billboard drawn.
LightMultipliers SpriteLight(const GameState& game, const ViewPose& view, int32_t x, int32_t y, int32_t depth) {
  if (game.lighting.settings.mode == kLightingOff) return kUnityLight;
  return EvaluateSpriteLight(game.lighting, game.world.grid, game.trig, EyeOf(view), x, y, depth);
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

inline uint32_t ApplyDepthShade(uint32_t texel, const DepthShade& shade) {
  return shade.flat != 0 ? kFarShadeColour : (texel & shade.mask) >> shade.halvings;
}

// Whether the pass draws a billboard at depth tz in a column whose see-through cell lies at seeThroughDepth
// (0 = none): pass 1 takes what lies at or behind the pane, or columns without one; pass 2 what lies in front.
inline bool PassTakesColumn(int32_t pass, int32_t tz, int32_t seeThroughDepth) {
  if (pass == kSpritesBehindSeeThrough) return seeThroughDepth == 0 || tz >= seeThroughDepth;
  return seeThroughDepth != 0 && tz < seeThroughDepth;
}

// How the texels of one billboard are coloured: lit (every texel scaled by the billboard's light), shaded by
// depth (halved per channel), or flat (beyond the shading depth every texel is one colour).
enum class TexelColour { kLit, kShaded, kFlat };

// The column loop of one billboard, with the colouring chosen once for the whole billboard.
template <TexelColour kColour>
void DrawBillboardColumns(Framebuffer& frame, const ColumnBuffers& columns, const uint32_t* texture,
                          const SpriteProjection& p, int32_t pass, const LightMultipliers& light,
                          const DepthShade& shade) {
  for (int32_t col = p.firstColumn; col <= p.lastColumn; ++col) {
    if (!PassTakesColumn(pass, p.depth, columns.seeThroughDepth[col])) continue;
    if (p.depth >= columns.wallDepth[col]) continue;
    const uint32_t u = ((static_cast<uint32_t>(col - p.left) * p.step) >> 16) & (kTextureSize - 1);
    // The unclipped square covers size + 1 rows; its last row samples texture row 0 again.
    uint32_t v = static_cast<uint32_t>(p.firstRow - p.top) * p.step;
    uint32_t* out = frame.pixels + p.firstRow * kScreenWidth + col;
    for (int32_t y = p.firstRow; y <= p.lastRow; ++y) {
      const uint32_t texel = texture[(((v >> 16) & (kTextureSize - 1)) << kTextureShift) + u];
      if (texel != kTransparentColour) {
        if constexpr (kColour == TexelColour::kLit) {
          *out = ApplyLight(texel, light);
        } else if constexpr (kColour == TexelColour::kShaded) {
          *out = (texel & shade.mask) >> shade.halvings;
        } else {
          *out = kFarShadeColour;
        }
      }
      out += kScreenWidth;
      v += p.step;
    }
  }
}

// Draws the clipped rectangle of one projected billboard, column by column, skipping the columns the pass
// does not take and those where a wall lies at or in front of it, and every texel equal to the transparent
// colour. Lighting off shades by depth (no side shading); lit modes apply light to every drawn texel.
void DrawBillboard(Framebuffer& frame, const ColumnBuffers& columns, const uint32_t* texture,
                   const SpriteProjection& p, int32_t pass, int32_t lightingMode, const LightMultipliers& light) {
  const DepthShade shade = DepthShadeFor(0, p.depth);
  if (lightingMode != kLightingOff) {
    DrawBillboardColumns<TexelColour::kLit>(frame, columns, texture, p, pass, light, shade);
  } else if (shade.flat != 0) {
    DrawBillboardColumns<TexelColour::kFlat>(frame, columns, texture, p, pass, light, shade);
  } else {
    DrawBillboardColumns<TexelColour::kShaded>(frame, columns, texture, p, pass, light, shade);
  }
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
                 const GameState& game, const TextureAtlas& atlas, int32_t pass) {
  const EntityTable& entities = game.world.entities;
  SortSprites(sprites, entities, view);
  const int32_t lightingMode = game.lighting.settings.mode;
  for (int32_t k = 0; k < sprites.count; ++k) {
    const EntityRecord& e = entities.records[sprites.order[k]];
    if (e.sprite == 0) continue;  // gone
    const SpriteProjection p = ProjectSprite(e.x, e.y, e.scale, view, game.trig);
    if (p.visible == 0) continue;
    // The light of a billboard is the same in both passes: the first evaluates it, the second reuses it.
    LightMultipliers& light = sprites.light[sprites.order[k]];
    if (pass == kSpritesBehindSeeThrough) light = SpriteLight(game, view, e.x, e.y, p.depth);
    DrawBillboard(frame, columns, atlas.slots[e.sprite & 15], p, pass, lightingMode, light);
  }
}

void DrawSeeThroughLayer(Framebuffer& frame, const ColumnBuffers& columns, const TextureAtlas& atlas) {
  const uint32_t* texture = atlas.slots[kSeeThroughSlot];
  constexpr int32_t kInnerLast = kTextureSize - 1 - kPaneBorder;  // 121
  for (int32_t c = 0; c < kScreenWidth; ++c) {
    const int32_t depth = columns.seeThroughDepth[c];
    if (depth == 0) continue;
    const int32_t top = columns.seeThroughTop[c];
    const int32_t bottom = columns.seeThroughBottom[c];
    const int32_t height = columns.seeThroughHeight[c];
    const int32_t u = columns.seeThroughU[c];
    const DepthShade shade = DepthShadeFor(columns.seeThroughSide[c], depth);
    const bool innerColumn = u >= kPaneBorder && u <= kInnerLast;

    const uint32_t step = kTextureStepScale / static_cast<uint32_t>(height);
    // Starts at the texture row of the first visible screen row, skipping rows clipped away above.
    uint32_t pos = static_cast<uint32_t>(top - kHorizonRow + (height >> 1)) * step;
    uint32_t* out = frame.pixels + top * kScreenWidth + c;
    for (int32_t y = top; y <= bottom; ++y) {
      const int32_t v = static_cast<int32_t>((pos >> 16) & (kTextureSize - 1));
      const uint32_t texel = ApplyDepthShade(texture[(v << kTextureShift) + u], shade);
      pos += step;
      if (innerColumn && v >= kPaneBorder && v <= kInnerLast) {
        // The pane: a 50 % blend, ((old AND 0xFEFEFE) >> 1) + ((texel AND 0xFEFEFE) >> 1), with diagonal
        // highlight stripes four texels wide, two per 64 texels. The highlight saturates each channel at
        // 0xFF instead of carrying into the next one.
        uint32_t pane = AverageColours(*out, texel);
        const int32_t stripe = (u + v) & 63;
        if (stripe < 4 || (stripe >= 24 && stripe < 28)) pane = AddColourSaturated(pane, kPaneHighlight);
        *out = pane;
      } else {
        *out = texel;  // the frame, opaque
      }
      out += kScreenWidth;
    }
  }
}

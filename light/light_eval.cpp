// Light evaluation: the lightmap, the light sources and the flashlight at a point, with line-of-sight
// shadows through the grid, depth attenuation and y-side dimming. Integer arithmetic throughout.
#include "light/light_eval.h"

#include <cstring>

#include "world/fixed.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFullChannel = 256;  // light above this in a channel is full brightness
constexpr int32_t kNearDepth = 280;     // attenuation starts here
constexpr int32_t kFarDepth = 720;      // and ends here, at kFarAttenuation
constexpr uint32_t kFarAttenuation = 32;
constexpr int32_t kWorldLimit = 2048;  // points of a line of sight lie in 0..2047
constexpr int32_t kMaxWalkSteps = 65;
constexpr uint32_t kNoCrossing = 0x3FFFFFFF;  // the walk never crosses a line of this axis

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

inline bool Outside(int32_t v) { return static_cast<uint32_t>(v) >= static_cast<uint32_t>(kWorldLimit); }

// Strength of one light source (slot `slot`) at (x, y): linear from its intensity at the light to 0 at its
// radius, and 0 where it needs line of sight and has none.
uint32_t LightContribution(const LightSource& light, int32_t slot, const LevelGrid& grid, int32_t x, int32_t y,
                           LightSight* sight) {
  const int32_t d = ApproxDistance(WrapSub(x, light.x), WrapSub(y, light.y));
  if (d >= light.radius) return 0;
  if ((light.flags & kLightFlagLineOfSight) != 0) {
    const int32_t seen = sight != nullptr ? LineOfSightFrom(*sight, slot, grid, light.x, light.y, x, y)
                                          : LineOfSight(grid, light.x, light.y, x, y);
    if (seen == 0) return 0;
  }
  return (static_cast<uint32_t>(light.radius - d) * static_cast<uint32_t>(light.intensity)) /
         static_cast<uint32_t>(light.radius);
}

// Adds the flashlight's white light at (x, y), seen from the eye, to the total: strongest on the cone's axis,
// falling linearly to 0 at its edge and with distance, and only where the eye sees the point.
void AddFlashlight(LightAccumulator& total, const LightingSettings& settings, const LevelGrid& grid,
                   const TrigTables& trig, const LightEye& eye, int32_t x, int32_t y) {
  const int32_t dx = WrapSub(x, eye.x);
  const int32_t dy = WrapSub(y, eye.y);
  const uint32_t d = static_cast<uint32_t>(ApproxDistance(dx, dy));
  const uint32_t range = static_cast<uint32_t>(settings.flashlightRange);
  if (d >= range) return;
  const uint32_t base = ((range - d) * static_cast<uint32_t>(settings.flashlightIntensity)) / range;

  const int32_t b = eye.angle & kAngleMask;
  const int32_t cos = trig.cosTable[b];
  const int32_t sin = trig.sinTable[b];
  const int32_t along = WrapAdd(Mul16(dx, cos), Mul16(dy, sin));
  if (along <= 0) return;
  const int32_t across = WrapSub(Mul16(dy, cos), Mul16(dx, sin));

  const int32_t cone = settings.flashlightCone & kAngleMask;
  const int32_t half =
      static_cast<int32_t>((static_cast<int64_t>(along) * trig.sinTable[cone]) / trig.cosTable[cone]);
  if (half <= 0) return;
  const uint32_t off = Magnitude(across);
  if (off >= static_cast<uint32_t>(half)) return;
  const uint32_t s = ((static_cast<uint32_t>(half) - off) * base) / static_cast<uint32_t>(half);
  if (LineOfSight(grid, eye.x, eye.y, x, y) == 1) AddLight(total, kWhite, s);
}

// Depth attenuation: 256 up to depth 280, falling linearly to 32 at depth 720 and beyond.
uint32_t DepthAttenuation(int32_t depth) {
  if (depth <= kNearDepth) return 256;
  if (depth >= kFarDepth) return kFarAttenuation;
  return 256u - (static_cast<uint32_t>(depth - kNearDepth) * 224u) / static_cast<uint32_t>(kFarDepth - kNearDepth);
}

inline uint32_t Multiplier(uint32_t channel, uint32_t a) {
  return ((channel < kFullChannel ? channel : kFullChannel) * a) >> 8;
}

// Whether the closed square of cell (i, j) meets the convex hull of p and the box (ax, ay)..(bx, by), told
// by the boxes overlapping (the caller's range of cells) and by no line from p through a box corner
// separating them. A separating line proves them apart; where none of these separates, they are taken to
// meet, which only costs a walk.
bool CellMeetsHull(int32_t px, int32_t py, const int32_t (&qx)[4], const int32_t (&qy)[4], int32_t i, int32_t j) {
  const int64_t cx[4] = {i * kCellSize, i * kCellSize + kCellSize, i * kCellSize, i * kCellSize + kCellSize};
  const int64_t cy[4] = {j * kCellSize, j * kCellSize, j * kCellSize + kCellSize, j * kCellSize + kCellSize};
  for (int32_t k = 0; k < 4; ++k) {
    const int64_t dx = qx[k] - px;
    const int64_t dy = qy[k] - py;
    if (dx == 0 && dy == 0) continue;
    const auto across = [&](int64_t x, int64_t y) { return dx * (y - py) - dy * (x - px); };
    int64_t hullMin = 0;  // p itself
    int64_t hullMax = 0;
    for (int32_t m = 0; m < 4; ++m) {
      const int64_t a = across(qx[m], qy[m]);
      hullMin = a < hullMin ? a : hullMin;
      hullMax = a > hullMax ? a : hullMax;
    }
    int64_t cellMin = across(cx[0], cy[0]);
    int64_t cellMax = cellMin;
    for (int32_t m = 1; m < 4; ++m) {
      const int64_t a = across(cx[m], cy[m]);
      cellMin = a < cellMin ? a : cellMin;
      cellMax = a > cellMax ? a : cellMax;
    }
    if (cellMax < hullMin || cellMin > hullMax) return false;
  }
  return true;
}

// The entry of the source at (x0, y0) for cell (cx, cy). The walk from (x0, y0) tests only cells whose closed
// squares meet its segment, never its start cell, and reaches any cell of the grid within its step limit, so
// when no cell that stops light meets the hull of the source and the cell's inside, every walk to the inside
// passes.
SightEntry WorkOutSight(const LevelGrid& grid, int32_t x0, int32_t y0, int32_t cx, int32_t cy) {
  if (Outside(x0) || Outside(y0) || !IsLightPassable(grid, cx, cy)) return kSightNone;
  const int32_t ax = cx * kCellSize + 1;  // the inside: one unit in from the top and left edges
  const int32_t bx = cx * kCellSize + kCellSize - 1;
  const int32_t ay = cy * kCellSize + 1;
  const int32_t by = cy * kCellSize + kCellSize - 1;
  const int32_t qx[4] = {ax, bx, ax, bx};
  const int32_t qy[4] = {ay, ay, by, by};
  const int32_t minX = x0 < ax ? x0 : ax;
  const int32_t maxX = x0 > bx ? x0 : bx;
  const int32_t minY = y0 < ay ? y0 : ay;
  const int32_t maxY = y0 > by ? y0 : by;
  const int32_t startX = x0 >> kCellShift;
  const int32_t startY = y0 >> kCellShift;
  // Every cell whose closed square overlaps the hull's box.
  for (int32_t j = (minY - 1) >> kCellShift; j <= maxY >> kCellShift; ++j) {
    for (int32_t i = (minX - 1) >> kCellShift; i <= maxX >> kCellShift; ++i) {
      if ((i == startX && j == startY) || IsLightPassable(grid, i, j)) continue;
      if (CellMeetsHull(x0, y0, qx, qy, i, j)) return kSightWalk;
    }
  }
  return kSightWhole;
}

}  // namespace

void PrepareLightSight(LightSight& sight, const LevelGrid& grid, const LightingState& lighting) {
  if (sight.valid == 0 || std::memcmp(sight.cells, grid.cells, sizeof grid.cells) != 0) {
    std::memcpy(sight.cells, grid.cells, sizeof grid.cells);
    std::memset(sight.entries, kSightUnknown, sizeof sight.entries);
    for (int32_t i = 0; i < kLightSlots; ++i) {
      sight.lightX[i] = lighting.lights[i].x;
      sight.lightY[i] = lighting.lights[i].y;
    }
    sight.valid = 1;
    return;
  }
  for (int32_t i = 0; i < kLightSlots; ++i) {
    const LightSource& light = lighting.lights[i];
    if (light.x == sight.lightX[i] && light.y == sight.lightY[i]) continue;
    sight.lightX[i] = light.x;
    sight.lightY[i] = light.y;
    std::memset(sight.entries[i], kSightUnknown, sizeof sight.entries[i]);
  }
}

int32_t LineOfSightFrom(LightSight& sight, int32_t slot, const LevelGrid& grid, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1) {
  if (Outside(x1) || Outside(y1)) return 0;
  const int32_t cx = x1 >> kCellShift;
  const int32_t cy = y1 >> kCellShift;
  uint8_t& entry = sight.entries[slot][cy * kGridSize + cx];
  if (entry == kSightUnknown) entry = WorkOutSight(grid, x0, y0, cx, cy);
  if (entry == kSightNone) return 0;
  if (entry == kSightWhole && (x1 & (kCellSize - 1)) != 0 && (y1 & (kCellSize - 1)) != 0) return 1;
  return LineOfSight(grid, x0, y0, x1, y1);
}

int32_t LineOfSight(const LevelGrid& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const auto outside = [](int32_t v) { return static_cast<uint32_t>(v) >= static_cast<uint32_t>(kWorldLimit); };
  if (outside(x0) || outside(y0) || outside(x1) || outside(y1)) return 0;
  int32_t cx = x0 >> kCellShift;
  int32_t cy = y0 >> kCellShift;
  const int32_t tx = x1 >> kCellShift;
  const int32_t ty = y1 >> kCellShift;
  const int32_t sx = x1 < x0 ? -1 : 1;
  const int32_t sy = y1 < y0 ? -1 : 1;
  const uint32_t ax = static_cast<uint32_t>(x1 < x0 ? x0 - x1 : x1 - x0);
  const uint32_t ay = static_cast<uint32_t>(y1 < y0 ? y0 - y1 : y1 - y0);
  // Distance to the next grid line in the walk's direction, world units.
  uint32_t fx = static_cast<uint32_t>(sx > 0 ? cx * kCellSize + kCellSize - x0 : x0 - cx * kCellSize);
  uint32_t fy = static_cast<uint32_t>(sy > 0 ? cy * kCellSize + kCellSize - y0 : y0 - cy * kCellSize);

  for (int32_t step = 0; step < kMaxWalkSteps; ++step) {
    if (cx == tx && cy == ty) return IsLightPassable(grid, cx, cy);
    // The fractions of the segment at which the next x and y lines are crossed, compared as fx/ax : fy/ay.
    const uint32_t tX = ax != 0 ? fx * ay : kNoCrossing;
    const uint32_t tY = ay != 0 ? fy * ax : kNoCrossing;
    if (tX < tY) {
      cx += sx;
      fx += kCellSize;
    } else if (tX > tY) {
      cy += sy;
      fy += kCellSize;
    } else {
      // Exactly through a grid corner: light squeezes past only when both side cells are open.
      if (IsLightPassable(grid, cx + sx, cy) == 0 || IsLightPassable(grid, cx, cy + sy) == 0) return 0;
      cx += sx;
      fx += kCellSize;
      cy += sy;
      fy += kCellSize;
    }
    if (IsLightPassable(grid, cx, cy) == 0) return 0;
  }
  return 0;
}

LightMultipliers EvaluateLight(const LightingState& lighting, const LevelGrid& grid, const TrigTables& trig,
                               const LightEye& eye, int32_t x, int32_t y, int32_t depth, int32_t side,
                               LightSight* sight) {
  const LightingSettings& settings = lighting.settings;
  if (settings.mode == kLightingOff) return kUnityLight;

  const uint32_t c =
      lighting.lightmap[((y >> kCellShift) & (kGridSize - 1)) * kGridSize + ((x >> kCellShift) & (kGridSize - 1))];
  LightAccumulator total{(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu};

  if (settings.mode == kLightingDynamic) {
    for (int32_t i = 1; i < kLightSlots; ++i) {
      const LightSource& light = lighting.lights[i];
      if ((light.flags & kLightFlagActive) == 0 || light.type == kLightTypeStatic || light.radius <= 0) continue;
      AddLight(total, light.colour, LightContribution(light, i, grid, x, y, sight));
    }
    if (settings.flashlightOn != 0) AddFlashlight(total, settings, grid, trig, eye, x, y);
  }

  uint32_t a = DepthAttenuation(depth);
  if (side == 1) a = (a * 192u) >> 8;
  return LightMultipliers{Multiplier(total.red, a), Multiplier(total.green, a), Multiplier(total.blue, a)};
}

LightMultipliers EvaluateWallLight(const LightingState& lighting, const LevelGrid& grid, const TrigTables& trig,
                                   const LightEye& eye, int32_t cellX, int32_t cellY, int32_t side, int32_t stepX,
                                   int32_t stepY, int32_t rayLength, int32_t depth, int32_t dirX, int32_t dirY,
                                   LightSight* sight) {
  int32_t hx = WrapAdd(MulShift(rayLength, dirX, 24), eye.x);
  int32_t hy = WrapAdd(MulShift(rayLength, dirY, 24), eye.y);
  // One unit in front of the face that was hit, in the cell the ray came from.
  if (side == 0) {
    hx = stepX > 0 ? cellX * kCellSize - 1 : cellX * kCellSize + kCellSize + 1;
  } else {
    hy = stepY > 0 ? cellY * kCellSize - 1 : cellY * kCellSize + kCellSize + 1;
  }
  return EvaluateLight(lighting, grid, trig, eye, hx, hy, depth, side, sight);
}

LightMultipliers EvaluateSpriteLight(const LightingState& lighting, const LevelGrid& grid, const TrigTables& trig,
                                     const LightEye& eye, int32_t x, int32_t y, int32_t depth, LightSight* sight) {
  return EvaluateLight(lighting, grid, trig, eye, x, y, depth, 0, sight);
}

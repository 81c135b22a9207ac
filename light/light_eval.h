// The light at a point of the world, as three channel multipliers that the renderer applies to every texel of
// the surface it lit. An evaluation returns its multipliers as a value; nothing passes between calls.
#pragma once

#include <cstdint>

#include "light/lighting.h"
#include "world/trig.h"
#include "world/world.h"

// Red, green and blue multipliers, 0..256; 256 leaves a channel unchanged.
struct LightMultipliers {
  uint32_t red = 256;
  uint32_t green = 256;
  uint32_t blue = 256;
};

inline constexpr LightMultipliers kUnityLight{};

constexpr bool operator==(const LightMultipliers& a, const LightMultipliers& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The colour 0x00RRGGBB with each channel scaled by its multiplier, (channel × multiplier) >> 8; the top byte
// of the result is zero.
constexpr uint32_t ApplyLight(uint32_t colour, const LightMultipliers& light) {
  uint32_t r = (((colour >> 16) & 0xFFu) * light.red) >> 8;
  uint32_t g = (((colour >> 8) & 0xFFu) * light.green) >> 8;
  uint32_t b = ((colour & 0xFFu) * light.blue) >> 8;
  return (r << 16) | (g << 8) | b;
}

// Working totals of one evaluation, in the 0..255 scale of colour channels; they can pass 255 while lights
// are added.
struct LightAccumulator {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
};

// Where the light is seen from: the pose the frame is drawn from (the player's, or the cutscene camera's
// while a cutscene runs). The flashlight shines from it along its angle.
struct LightEye {
  int32_t x = 0;  // world units
  int32_t y = 0;
  int32_t angle = 0;  // angle units, taken modulo 512
};

// The distance estimate of all light falloff: the larger of |dx| and |dy| plus three eighths of the smaller.
constexpr int32_t ApproxDistance(int32_t dx, int32_t dy) {
  const int32_t ax = dx < 0 ? -dx : dx;
  const int32_t ay = dy < 0 ? -dy : dy;
  const int32_t hi = ax > ay ? ax : ay;
  const int32_t lo = ax > ay ? ay : ax;
  return hi + ((3 * lo) >> 3);
}

// Adds colour (0x00RRGGBB) at strength s (0..255) to the accumulator: channel × s / 255 per channel,
// truncating.
constexpr void AddLight(LightAccumulator& total, uint32_t colour, uint32_t s) {
  total.red += (((colour >> 16) & 0xFFu) * s) / 255u;
  total.green += (((colour >> 8) & 0xFFu) * s) / 255u;
  total.blue += ((colour & 0xFFu) * s) / 255u;
}

// 1 when light passes from (x0, y0) to (x1, y1) (world units) through the grid, else 0. A grid walk: the
// start cell is never tested, the target cell is; a segment exactly through a grid corner needs both side
// cells open. Only cells of code 0, 6 and 10 let light through; points outside 0..2047 never see each other.
int32_t LineOfSight(const LevelGrid& grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Line of sight from each light source's point to each cell, worked out once per source and cell and kept
// while the grid and the sources' points stay as they were. An entry says either that no point of the cell is
// seen (the cell stops light, or the source lies outside the world), that every point inside the cell (not on
// its top or left edge) is seen (no cell that stops light meets any segment from the source to the cell), or
// that each point is walked. Answers are exactly LineOfSight's.
enum SightEntry : uint8_t { kSightUnknown = 0, kSightWhole = 1, kSightNone = 2, kSightWalk = 3 };
struct LightSight {
  int32_t valid = 0;                 // 1 once cells, lightX and lightY are the ones entries hold for
  uint8_t cells[kCellCount] = {};    // the grid the entries were worked out on
  int32_t lightX[kLightSlots] = {};  // each source's point, world units
  int32_t lightY[kLightSlots] = {};
  uint8_t entries[kLightSlots][kCellCount] = {};  // SightEntry by source slot and cell
};

// Makes sight hold for grid and the sources of lighting: all entries are forgotten when the grid changed
// (a door), a source's entries when its point moved.
void PrepareLightSight(LightSight& sight, const LevelGrid& grid, const LightingState& lighting);

// LineOfSight from the point of source slot `slot` (x0, y0) to (x1, y1), answered from sight where it can be
// (and the entry worked out when first asked). sight must have been prepared for grid and these sources.
int32_t LineOfSightFrom(LightSight& sight, int32_t slot, const LevelGrid& grid, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1);

// The light at (x, y) (world units) on a surface at screen depth `depth` (whole world units, 0 at the eye);
// side 1 for y-side wall hits, 0 for everything else. Unity in lighting mode 0; otherwise the lightmap
// colour of the point's cell, in mode 2 plus the light sources and the flashlight, attenuated by depth and
// dimmed to three quarters on y-sides. The sources' lines of sight are answered from sight when one is given
// (prepared for grid and lighting); the result is the same either way.
LightMultipliers EvaluateLight(const LightingState& lighting, const LevelGrid& grid, const TrigTables& trig,
                               const LightEye& eye, int32_t x, int32_t y, int32_t depth, int32_t side,
                               LightSight* sight = nullptr);

// The light of one wall column, evaluated one world unit in front of the face the ray hit: the hit cell,
// its side, the ray's steps (±1), its length at the hit (1/256 world units), the hit's depth and the ray
// direction (16.16). The ray starts at the eye.
LightMultipliers EvaluateWallLight(const LightingState& lighting, const LevelGrid& grid, const TrigTables& trig,
                                   const LightEye& eye, int32_t cellX, int32_t cellY, int32_t side, int32_t stepX,
                                   int32_t stepY, int32_t rayLength, int32_t depth, int32_t dirX, int32_t dirY,
                                   LightSight* sight = nullptr);

// The light of a billboard standing at (x, y) (world units) at screen depth `depth`: EvaluateLight with
// side 0.
LightMultipliers EvaluateSpriteLight(const LightingState& lighting, const LevelGrid& grid, const TrigTables& trig,
                                     const LightEye& eye, int32_t x, int32_t y, int32_t depth,
                                     LightSight* sight = nullptr);

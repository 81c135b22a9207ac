// The episode's billboards as data: each picture is a list of shapes painted in order over the transparent
// colour, each shape with a colour and a way of shading it, and then a dark outline around the figure.
#include "tools/texpack/episode_art.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/common/png_io.h"
#include "world/texture_atlas.h"

namespace {

enum class Form : uint8_t {
  kBox,       // a: x0, y0, x1, y1 (x1, y1 excluded)
  kEllipse,   // a: centre x, centre y, radius across, radius down
  kTriangle,  // a: three corners x, y
};

enum class Shade : uint8_t {
  kFlat,   // the colour as it is
  kRound,  // lit from the upper left, darker toward the lower right edge: a rounded body
  kBevel,  // a box with a light top and left edge and a dark bottom and right edge
  kClear,  // cuts the shape out again (transparent)
};

struct Shape {
  Form form;
  int a[6];
  uint32_t colour;
  Shade shade;
  bool grain;  // a little texel noise over the colour
};

struct Picture {
  std::vector<Shape> shapes;
  uint32_t outline;  // painted on transparent texels next to the figure
};

constexpr Form B = Form::kBox;
constexpr Form E = Form::kEllipse;
constexpr Form T = Form::kTriangle;
constexpr Shade kFlat = Shade::kFlat;
constexpr Shade kRound = Shade::kRound;
constexpr Shade kBevel = Shade::kBevel;
constexpr Shade kClear = Shade::kClear;

// A horned creature standing on the floor, claws forward, yellow eyes.
const Picture kEnemy = {{
                            {B, {50, 86, 61, 122}, 0x5A2418, kBevel, true},  // legs
                            {B, {67, 86, 78, 122}, 0x5A2418, kBevel, true},
                            {E, {54, 122, 10, 4}, 0x2A1208, kRound, false},  // feet
                            {E, {74, 122, 10, 4}, 0x2A1208, kRound, false},
                            {E, {38, 68, 8, 21}, 0x7A3020, kRound, true},  // arms
                            {E, {90, 68, 8, 21}, 0x7A3020, kRound, true},
                            {T, {31, 84, 37, 99, 44, 85}, 0xD8CCA0, kFlat, false},  // claws
                            {T, {84, 85, 91, 99, 97, 84}, 0xD8CCA0, kFlat, false},
                            {E, {64, 66, 22, 27}, 0x8C3A22, kRound, true},          // torso
                            {E, {64, 76, 12, 12}, 0xB06040, kRound, false},         // belly
                            {T, {42, 50, 34, 40, 50, 46}, 0xD8CCA0, kFlat, false},  // shoulder spikes
                            {T, {86, 50, 94, 40, 78, 46}, 0xD8CCA0, kFlat, false},
                            {E, {64, 33, 15, 15}, 0x9A4428, kRound, true},          // head
                            {T, {53, 26, 42, 4, 59, 21}, 0xE0D4A8, kRound, false},  // horns
                            {T, {75, 26, 86, 4, 69, 21}, 0xE0D4A8, kRound, false},
                            {E, {58, 31, 3, 2}, 0xFFE040, kFlat, false},  // eyes
                            {E, {70, 31, 3, 2}, 0xFFE040, kFlat, false},
                            {B, {56, 40, 73, 45}, 0x200808, kFlat, false},          // mouth
                            {T, {58, 40, 60, 44, 62, 40}, 0xF0F0E0, kFlat, false},  // teeth
                            {T, {66, 40, 68, 44, 70, 40}, 0xF0F0E0, kFlat, false},
                        },
                        0x180804};

// A white first-aid case with a red cross and a handle, on the floor.
const Picture kHealthPack = {{
                                 {B, {52, 74, 76, 84}, 0x909098, kBevel, false},  // handle
                                 {B, {57, 78, 71, 84}, 0, kClear, false},
                                 {B, {32, 84, 96, 124}, 0xE8E8E0, kBevel, true},   // case
                                 {B, {32, 100, 96, 102}, 0xB8B8B0, kFlat, false},  // lid seam
                                 {B, {58, 89, 70, 119}, 0xD01818, kBevel, false},  // cross
                                 {B, {49, 98, 79, 110}, 0xD01818, kBevel, false},
                                 {B, {58, 98, 70, 110}, 0xD01818, kFlat, false},
                             },
                             0x202020};

// An olive box of shotgun shells, five standing in it.
const Picture kAmmunition = {{
                                 {B, {42, 78, 49, 96}, 0xB02020, kBevel, false},  // shells
                                 {B, {51, 76, 58, 96}, 0xB02020, kBevel, false},
                                 {B, {60, 78, 67, 96}, 0xB02020, kBevel, false},
                                 {B, {69, 76, 76, 96}, 0xB02020, kBevel, false},
                                 {B, {78, 78, 85, 96}, 0xB02020, kBevel, false},
                                 {B, {36, 94, 92, 124}, 0x4A5A28, kBevel, true},    // box
                                 {B, {44, 102, 84, 114}, 0xC8B060, kBevel, false},  // label
                                 {B, {48, 106, 80, 110}, 0x5A4A20, kFlat, false},
                             },
                             0x141808};

// A large golden key, ring to the left, teeth down.
const Picture kKey = {{
                          {E, {40, 96, 17, 17}, 0xE0B030, kRound, false},  // ring
                          {E, {40, 96, 7, 7}, 0, kClear, false},
                          {B, {55, 92, 104, 101}, 0xE0B030, kBevel, false},  // shaft
                          {B, {86, 101, 93, 114}, 0xD0A028, kBevel, false},  // teeth
                          {B, {96, 101, 103, 110}, 0xD0A028, kBevel, false},
                          {E, {33, 88, 3, 3}, 0xFFF4C0, kFlat, false},  // glint
                      },
                      0x302008};

// A lever switch on a stone pedestal, a green lamp on its panel.
const Picture kSwitch = {{
                             {B, {40, 112, 88, 126}, 0x505058, kBevel, true},         // base
                             {B, {52, 62, 76, 112}, 0x707078, kBevel, true},          // column
                             {B, {42, 34, 86, 64}, 0x8088A0, kBevel, false},          // panel
                             {B, {61, 40, 67, 60}, 0x202024, kFlat, false},           // lever slot
                             {T, {61, 57, 67, 57, 84, 26}, 0xB0B0B8, kRound, false},  // lever
                             {E, {83, 25, 6, 6}, 0xD02020, kRound, false},            // knob
                             {E, {50, 42, 3, 3}, 0x40FF40, kFlat, false},             // lamp
                         },
                         0x101014};

struct Entry {
  int slot;
  const char* name;
  const Picture* picture;
};

const Entry kEntries[] = {
    {6, "key", &kKey},  // code 6 is an open door, never a wall: its slot is free for a billboard
    {12, "switch", &kSwitch}, {13, "enemy", &kEnemy}, {14, "health", &kHealthPack}, {15, "ammo", &kAmmunition},
};
constexpr int kEntryCount = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);

// Each channel times factor / 256, kept within 0..255.
uint32_t Scale(uint32_t colour, int factor) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int c = static_cast<int>((colour >> shift) & 0xFF) * factor / 256;
    c = c < 0 ? 0 : (c > 255 ? 255 : c);
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

// A texel hash for the grain: 0..15.
int Grain(int u, int v) {
  uint32_t h = static_cast<uint32_t>(u) * 374761393u + static_cast<uint32_t>(v) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h >> 16) & 15);
}

int EdgeSide(int ax, int ay, int bx, int by, int px, int py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Whether (u, v) is inside the shape, and where: nx, ny run -256..256 across its bounds.
bool Inside(const Shape& s, int u, int v, int& nx, int& ny) {
  const int* a = s.a;
  switch (s.form) {
    case Form::kBox:
      if (u < a[0] || u >= a[2] || v < a[1] || v >= a[3]) return false;
      nx = ((u - a[0]) * 512) / (a[2] - a[0]) - 256;
      ny = ((v - a[1]) * 512) / (a[3] - a[1]) - 256;
      return true;
    case Form::kEllipse: {
      const int64_t dx = u - a[0];
      const int64_t dy = v - a[1];
      const int64_t rx = a[2];
      const int64_t ry = a[3];
      if (dx * dx * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry) return false;
      nx = static_cast<int>(dx * 256 / rx);
      ny = static_cast<int>(dy * 256 / ry);
      return true;
    }
    case Form::kTriangle: {
      const int d0 = EdgeSide(a[0], a[1], a[2], a[3], u, v);
      const int d1 = EdgeSide(a[2], a[3], a[4], a[5], u, v);
      const int d2 = EdgeSide(a[4], a[5], a[0], a[1], u, v);
      const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
      const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
      if (negative && positive) return false;
      int minX = a[0], maxX = a[0], minY = a[1], maxY = a[1];
      for (int k = 2; k < 6; k += 2) {
        minX = a[k] < minX ? a[k] : minX;
        maxX = a[k] > maxX ? a[k] : maxX;
        minY = a[k + 1] < minY ? a[k + 1] : minY;
        maxY = a[k + 1] > maxY ? a[k + 1] : maxY;
      }
      nx = maxX > minX ? ((u - minX) * 512) / (maxX - minX) - 256 : 0;
      ny = maxY > minY ? ((v - minY) * 512) / (maxY - minY) - 256 : 0;
      return true;
    }
  }
  return false;
}

uint32_t ShadeTexel(const Shape& s, int u, int v, int nx, int ny) {
  int factor = 256;
  switch (s.shade) {
    case Shade::kFlat:
    case Shade::kClear: break;
    case Shade::kRound: factor = 256 - (nx + ny) / 5 - (nx * nx + ny * ny) / 1200; break;
    case Shade::kBevel: {
      const int* a = s.a;
      if (u < a[0] + 2 || v < a[1] + 2) factor = 330;
      if (u >= a[2] - 2 || v >= a[3] - 2) factor = 150;
      break;
    }
  }
  if (s.grain) factor += Grain(u, v) * 3 - 22;
  return Scale(s.colour, factor);
}

void Paint(const Picture& picture, uint32_t* texture) {
  for (int i = 0; i < kTextureTexels; ++i) texture[i] = kTransparentColour;
  for (const Shape& s : picture.shapes) {
    for (int v = 0; v < kTextureSize; ++v) {
      for (int u = 0; u < kTextureSize; ++u) {
        int nx = 0;
        int ny = 0;
        if (!Inside(s, u, v, nx, ny)) continue;
        uint32_t colour = s.shade == Shade::kClear ? kTransparentColour : ShadeTexel(s, u, v, nx, ny);
        // Only the key itself may be transparent.
        if (s.shade != Shade::kClear && colour == kTransparentColour) colour = 0xFE00FE;
        texture[v * kTextureSize + u] = colour;
      }
    }
  }
  // The outline: transparent texels with a painted neighbour across or down.
  std::vector<uint32_t> before(texture, texture + kTextureTexels);
  auto painted = [&](int u, int v) {
    return u >= 0 && u < kTextureSize && v >= 0 && v < kTextureSize &&
           before[v * kTextureSize + u] != kTransparentColour;
  };
  for (int v = 0; v < kTextureSize; ++v) {
    for (int u = 0; u < kTextureSize; ++u) {
      if (before[v * kTextureSize + u] != kTransparentColour) continue;
      if (painted(u - 1, v) || painted(u + 1, v) || painted(u, v - 1) || painted(u, v + 1)) {
        texture[v * kTextureSize + u] = picture.outline;
      }
    }
  }
}

}  // namespace

int EpisodePictureCount() { return kEntryCount; }
int EpisodePictureSlot(int i) { return kEntries[i].slot; }
const char* EpisodePictureName(int i) { return kEntries[i].name; }

void PaintEpisodePicture(int i, uint32_t* texture) { Paint(*kEntries[i].picture, texture); }

int WriteEpisodeArt(const std::string& outDir) {
  std::error_code failure;
  std::filesystem::create_directories(outDir, failure);
  if (failure) {
    std::fprintf(stderr, "tarsk-texpack: %s: cannot make the folder: %s\n", outDir.c_str(),
                 failure.message().c_str());
    return 1;
  }
  std::vector<uint32_t> texture(kTextureTexels);
  for (int i = 0; i < kEntryCount; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.png", kEntries[i].slot, kEntries[i].name);
    const std::string path = (std::filesystem::path(outDir) / name).string();
    PaintEpisodePicture(i, texture.data());
    if (!WritePng(path.c_str(), texture.data(), kTextureSize, kTextureSize)) {
      std::fprintf(stderr, "tarsk-texpack: %s: cannot write\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

// The texture atlas: the built-in textures, painted texel by texel from integer formulas, and the texture
// pack loader, which stages and checks a whole pack before any of it reaches the atlas.
#include "world/texture_atlas.h"

#include <bit>
#include <cstddef>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace {

// Texel (u, v) of one 128×128 texture.
inline uint32_t& Texel(uint32_t* texture, int32_t u, int32_t v) { return texture[v * kTextureSize + u]; }

inline int32_t Square(int32_t a) { return a * a; }

// Paints every texel of texture with paint(u, v), which returns the new colour given the old one.
template <typename Paint>
void PaintTexture(uint32_t* texture, Paint paint) {
  for (int32_t v = 0; v < kTextureSize; ++v) {
    for (int32_t u = 0; u < kTextureSize; ++u) {
      uint32_t& texel = Texel(texture, u, v);
      texel = paint(u, v, texel);
    }
  }
}

uint32_t RedBrick(int32_t u, int32_t v) {
  if ((v & 15) <= 1) return 0x555555;      // horizontal joints, 2 rows every 16
  int32_t s = (v & 16) != 0 ? u + 16 : u;  // every other course shifted by 16
  if ((s & 31) <= 1) return 0x555555;
  return 0x852215 + static_cast<uint32_t>((u ^ v) & 7) * 4;
}

uint32_t WoodenPlanks(int32_t u, int32_t v) {
  if ((u & 31) == 0) return 0x201005;
  return 0x683A12 + static_cast<uint32_t>(v & 3) * 8;
}

uint32_t StoneBlocks(int32_t u, int32_t v) {
  if ((u & 31) == 0 || (v & 31) == 0) return 0x222222;
  return 0x555555 + static_cast<uint32_t>((3 * u + v) & 15) * 4;
}

uint32_t MetalPlate(int32_t u, int32_t v) {
  bool rivet = Square(u - 10) + Square(v - 10) <= 16 || Square(u - 118) + Square(v - 118) <= 16;
  return rivet ? 0xA0B0C0 : 0x606570;
}

uint32_t Door(int32_t u, int32_t v) {
  if (u < 8 || u >= 120 || v < 8) return 0x333333;              // frame: left, right, top
  if (Square(u - 100) + Square(v - 64) <= 36) return 0xFFD000;  // knob
  return 0x502D15;
}

uint32_t Stripes(int32_t u, int32_t) { return (u & 15) >= 8 ? 0x408090 : 0x70B0C0; }

uint32_t FramedGrate(int32_t u, int32_t v) {
  if (u < 6 || u >= 122 || v < 6 || v >= 122) return 0x606060;
  int32_t t = (u + v) & 63;
  return (t < 4 || (t >= 24 && t < 28)) ? 0x907050 : 0x403020;
}

uint32_t PaleStone(int32_t u, int32_t v) {
  int32_t a = 7 * u + 13 * v;
  int32_t t = (a + (a >> 3)) & 63;
  if (t <= 2 || t == 40) return 0x555555;
  return 0xD8D0C0 + static_cast<uint32_t>((u ^ v) & 3);
}

uint32_t LampOnPost(int32_t u, int32_t v, uint32_t texel) {
  if (u >= 60 && u < 68 && v >= 40 && v < 120) texel = 0x404040;   // post
  if (u >= 48 && u < 80 && v >= 16 && v < 44) texel = 0xFFC030;    // lamp head
  if (u >= 52 && u < 76 && v >= 120 && v < 126) texel = 0x303030;  // foot
  return texel;
}

uint32_t Barrel(int32_t u, int32_t v, uint32_t texel) {
  // Ellipse with semi-axes 34 across and 52 down, centred on (64, 70).
  if (Square(u - 64) * 2704 + Square(v - 70) * 1156 > 3125824) return texel;
  int32_t e = v >= 70 ? v - 70 : 70 - v;
  if (e >= 29 && e <= 35) return 0x555555;  // hoop
  if (u < 53 && e < 26) return 0x8A5A2E;    // highlight
  return 0x6A401E;
}

uint32_t FigureOnBase(int32_t u, int32_t v, uint32_t texel) {
  if (u >= 44 && u < 84 && v >= 112 && v < 126) texel = 0x606060;  // base
  if (u >= 54 && u < 74 && v >= 40 && v < 112) {                   // body
    uint32_t g = 0x8A + static_cast<uint32_t>((u ^ v) & 7);
    texel = g * 0x010101;
  }
  if (Square(u - 64) + Square(v - 28) <= 100) texel = 0x9A9A9A;  // head
  return texel;
}

uint32_t PortalRings(int32_t u, int32_t v) {
  if (u < 8 || u >= 120 || v < 8) return 0x484852;
  int32_t d = Square(u - 64) + Square(v - 64);
  if (d > 2500) return 0x2A0835;
  int32_t t = d & 15;
  if (t <= 3) return 0xD030F0;
  if (t <= 8) return 0xE0E040;
  return 0x2A0835;
}

// Paints a texture from a formula of (u, v) alone.
template <uint32_t (*Formula)(int32_t, int32_t)>
void PaintPlain(uint32_t* texture) {
  PaintTexture(texture, [](int32_t u, int32_t v, uint32_t) { return Formula(u, v); });
}

// Paints a picture over what the texture holds (billboards start from the transparent colour).
template <uint32_t (*Formula)(int32_t, int32_t, uint32_t)>
void PaintOver(uint32_t* texture) {
  PaintTexture(texture, [](int32_t u, int32_t v, uint32_t texel) { return Formula(u, v, texel); });
}

// Reads exactly count bytes; false on an error or an early end of file.
bool ReadFully(platform::File file, void* buffer, size_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    int64_t got = platform::ReadFile(file, bytes + done, count - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

int32_t Refuse(TexturePackError* error, TexturePackFault fault, int64_t value, int64_t detail = 0) {
  if (error != nullptr) *error = TexturePackError{fault, value, detail};
  return 0;
}

// Checks the pack in the open file and reads its texels into staging. Returns the texture count (1..16),
// or 0 when the pack is invalid (the reason goes to error when one is given); staging is then in an
// unspecified state and the atlas is untouched.
uint32_t StageTexturePack(platform::File file, TexturePackStaging& staging, TexturePackError* error) {
  uint8_t header[kTexturePackHeaderBytes];
  int64_t got = 0;
  while (got < static_cast<int64_t>(sizeof header)) {
    int64_t n = platform::ReadFile(file, header + got, sizeof header - static_cast<size_t>(got));
    if (n <= 0) break;
    got += n;
  }
  // The header is checked in file order, so a file that ends early is refused at the first field it cuts.
  if (got < 4) return Refuse(error, TexturePackFault::kShortHeader, got);
  if (header[0] != 'T' || header[1] != 'K' || header[2] != 'T' || header[3] != 'X') {
    return Refuse(error, TexturePackFault::kMagic, ReadLe32(header));
  }
  if (got < 6) return Refuse(error, TexturePackFault::kShortHeader, got);
  if (ReadLe16(header + 4) != kTexturePackVersion)
    return Refuse(error, TexturePackFault::kVersion, ReadLe16(header + 4));
  if (got < 8) return Refuse(error, TexturePackFault::kShortHeader, got);
  uint32_t count = ReadLe16(header + 6);
  if (count < 1 || count > static_cast<uint32_t>(kTextureSlots))
    return Refuse(error, TexturePackFault::kCount, count);
  int64_t size = platform::FileSize(file);
  int64_t wanted = static_cast<int64_t>(count) * kTextureBytes + kTexturePackHeaderBytes;
  if (size != wanted) return Refuse(error, TexturePackFault::kFileSize, size, wanted);
  if (!ReadFully(file, staging.texels, static_cast<size_t>(count) * kTextureBytes)) {
    return Refuse(error, TexturePackFault::kShortRead, 0, static_cast<int64_t>(count) * kTextureBytes);
  }
  // Texels are stored little-endian: the bytes blue, green, red, 0.
  if constexpr (std::endian::native == std::endian::big) {
    for (uint32_t s = 0; s < count; ++s) {
      for (uint32_t& texel : staging.texels[s]) {
        texel = (texel >> 24) | ((texel >> 8) & 0xFF00u) | ((texel << 8) & 0xFF0000u) | (texel << 24);
      }
    }
  }
  return count;
}

}  // namespace

void GenerateTextures(TextureAtlas& atlas) {
  for (int32_t s = 0; s < kTextureSlots; ++s) {
    for (uint32_t& texel : atlas.slots[s]) texel = s >= 10 ? kTransparentColour : 0x000000;
  }
  PaintOver<LampOnPost>(atlas.slots[10]);
  PaintOver<Barrel>(atlas.slots[11]);
  PaintOver<FigureOnBase>(atlas.slots[12]);
  PaintPlain<RedBrick>(atlas.slots[1]);
  PaintPlain<WoodenPlanks>(atlas.slots[2]);
  PaintPlain<StoneBlocks>(atlas.slots[3]);
  PaintPlain<MetalPlate>(atlas.slots[4]);
  PaintPlain<Door>(atlas.slots[5]);
  PaintPlain<Stripes>(atlas.slots[7]);
  PaintPlain<FramedGrate>(atlas.slots[8]);
  PaintPlain<PaleStone>(atlas.slots[9]);
  PaintPlain<PortalRings>(atlas.portalTexture);
  RefreshAtlasColumns(atlas);
}

void RefreshAtlasColumns(TextureAtlas& atlas) {
  for (int32_t s = 0; s < kTextureSlots; ++s) {
    for (int32_t u = 0; u < kTextureSize; ++u) {
      int32_t first = kTextureSize;
      int32_t last = 0;
      int32_t opaque = 0;
      uint32_t* column = atlas.columns[s] + u * kTextureSize;
      for (int32_t v = 0; v < kTextureSize; ++v) {
        const uint32_t texel = atlas.slots[s][v * kTextureSize + u];
        column[v] = texel;
        if (texel == kTransparentColour) continue;
        if (first == kTextureSize) first = v;
        last = v;
        ++opaque;
      }
      atlas.opaqueFirst[s][u] = static_cast<uint8_t>(first);
      atlas.opaqueLast[s][u] = static_cast<uint8_t>(last);
      atlas.opaqueSolid[s][u] = opaque != 0 && opaque == last - first + 1 ? 1 : 0;
    }
  }
}

int32_t LoadTexturePackFrom(const char* path, TextureAtlas& atlas, TexturePackStaging& staging,
                            TexturePackError* error) {
  platform::File file;
  if (!platform::OpenContentFile(path, &file)) {
    return Refuse(error, file.isDirectory ? TexturePackFault::kIsDirectory : TexturePackFault::kCannotOpen, 0);
  }
  uint32_t count = StageTexturePack(file, staging, error);
  platform::CloseFile(file);
  if (count == 0) return 0;
  // Copied unchanged, top byte included; slots count..15 and the portal texture keep their pictures.
  for (uint32_t s = 0; s < count; ++s) {
    for (int32_t i = 0; i < kTextureTexels; ++i) atlas.slots[s][i] = staging.texels[s][i];
  }
  RefreshAtlasColumns(atlas);
  return 1;
}

int32_t LoadTexturePack(TextureAtlas& atlas, TexturePackStaging& staging, TexturePackError* error) {
  TexturePackError refused;
  if (LoadTexturePackFrom(kTexturePackPath, atlas, staging, &refused) != 0) return 1;
  if (error != nullptr) *error = refused;
  // The pack is optional: without one the generated textures are meant. A pack that is there but refused is
  // said, so whoever made it learns why the generated textures are shown.
  if (refused.fault == TexturePackFault::kCannotOpen) return 0;
  char reason[160];
  char line[256];
  std::snprintf(line, sizeof line, "texture pack %s: %s (the generated textures are used)", kTexturePackPath,
                FormatTexturePackError(refused, reason, sizeof reason));
  platform::ReportProblem(line);
  return 0;
}

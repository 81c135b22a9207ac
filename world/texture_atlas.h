// The texture atlas: sixteen 128×128 slots addressed by number plus the portal texture, painted at start-up
// and optionally overlaid by the texture pack file.
#pragma once

#include <cstdint>

constexpr int32_t kTextureSize = 128;
constexpr int32_t kTextureShift = 7;
constexpr int32_t kTextureTexels = kTextureSize * kTextureSize;  // 16,384
constexpr int32_t kTextureSlots = 16;
constexpr uint32_t kTransparentColour = 0xFF00FF;  // skipped by the sprite pass only
constexpr uint32_t kTextureBytes = kTextureTexels * 4;  // 65,536

struct TextureAtlas {
  uint32_t slots[kTextureSlots][kTextureTexels] = {};  // texel (u, v) of slot s is slots[s][v * 128 + u]
  uint32_t portalTexture[kTextureTexels] = {};         // walls of code 10 only; never replaced by the pack
};

// Where a texture pack is read before anything of it reaches the atlas.
struct TexturePackStaging {
  uint32_t texels[kTextureSlots][kTextureTexels] = {};
};

// Paints every texel of the sixteen slots and of the portal texture.
void GenerateTextures(TextureAtlas& atlas);

// Reads "assets\textures\texturepack.bin"; when it is valid, copies its textures into slots 0..count-1.
// A missing or invalid pack leaves the atlas untouched. Returns 1 when the pack was applied (the engine
// ignores the result).
int32_t LoadTexturePack(TextureAtlas& atlas, TexturePackStaging& staging);
// The same from an explicit path (tools and tests).
int32_t LoadTexturePackFrom(const char* path, TextureAtlas& atlas, TexturePackStaging& staging);

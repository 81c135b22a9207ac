// The texture atlas: sixteen 128×128 slots addressed by number plus the portal texture, painted at start-up
// and optionally overlaid by the texture pack file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTextureSize = 128;
constexpr int32_t kTextureShift = 7;
constexpr int32_t kTextureTexels = kTextureSize * kTextureSize;  // 16,384
constexpr int32_t kTextureSlots = 16;
constexpr uint32_t kTransparentColour = 0xFF00FF;       // skipped by the sprite pass only
constexpr uint32_t kTextureBytes = kTextureTexels * 4;  // 65,536

struct TextureAtlas {
  uint32_t slots[kTextureSlots][kTextureTexels] = {};  // texel (u, v) of slot s is slots[s][v * 128 + u]
  uint32_t portalTexture[kTextureTexels] = {};         // walls of code 10 only; never replaced by the pack
  // Derived from slots by RefreshAtlasColumns, for the passes that walk a texture column by column: texel
  // (u, v) of slot s is columns[s][u * 128 + v], and texture column u has its first and last texel that is not
  // kTransparentColour at opaqueFirst[s][u] and opaqueLast[s][u] (first 128 and last 0 when it has none);
  // opaqueSolid[s][u] is 1 when no texel between them is transparent.
  uint32_t columns[kTextureSlots][kTextureTexels] = {};
  uint8_t opaqueFirst[kTextureSlots][kTextureSize] = {};
  uint8_t opaqueLast[kTextureSlots][kTextureSize] = {};
  uint8_t opaqueSolid[kTextureSlots][kTextureSize] = {};
};

// Where a texture pack is read before anything of it reaches the atlas.
struct TexturePackStaging {
  uint32_t texels[kTextureSlots][kTextureTexels] = {};
};

// Why a texture pack was refused, in the order the loader checks.
enum class TexturePackFault : uint8_t {
  kNone = 0,
  kCannotOpen,
  kIsDirectory,  // the path names a directory
  kShortHeader,  // value: header bytes read (the file ends inside the 8-byte header)
  kMagic,        // value: the four bytes, first byte lowest
  kVersion,      // value: the version
  kCount,        // value: the count
  kFileSize,     // value: size of the file (-1 when unknown); detail: size the count asks for
  kShortRead,    // the texels could not all be read; detail: bytes asked for
};

struct TexturePackError {
  TexturePackFault fault = TexturePackFault::kNone;
  int64_t value = 0;
  int64_t detail = 0;
};

constexpr const char* kTexturePackPath = "assets\\textures\\texturepack.bin";
constexpr uint32_t kTexturePackHeaderBytes = 8;  // magic "TKTX", version, count
constexpr uint16_t kTexturePackVersion = 1;

// Paints every texel of the sixteen slots and of the portal texture, and refreshes the column copies.
void GenerateTextures(TextureAtlas& atlas);

// Rebuilds the column copies and opaque spans of every slot from slots; whoever writes slots directly calls
// it before the next frame. GenerateTextures and an applied texture pack call it themselves.
void RefreshAtlasColumns(TextureAtlas& atlas);

// Reads "assets\textures\texturepack.bin"; when it is valid, copies its textures into slots 0..count-1
// and refreshes the column copies.
// A missing or invalid pack leaves the atlas untouched and is reported in one line through
// platform::ReportProblem, naming the file and the broken rule. Returns 1 when the pack was applied (the engine
// ignores the result). The reason of a refusal goes to error when one is given.
int32_t LoadTexturePack(TextureAtlas& atlas, TexturePackStaging& staging, TexturePackError* error = nullptr);
// The same from an explicit path, reporting nothing (tools and tests).
int32_t LoadTexturePackFrom(const char* path, TextureAtlas& atlas, TexturePackStaging& staging,
                            TexturePackError* error = nullptr);

// Writes a short English reason, e.g. "count 17 is not 1..16", into out (always NUL-ended, cut to
// outSize - 1 characters). Returns out.
const char* FormatTexturePackError(const TexturePackError& error, char* out, size_t outSize);

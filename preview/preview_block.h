// The preview block: the shared-memory record through which a level editor asks the engine for frames.
// The editor creates and owns it; the server writes only `frame` and `previewState`. Both sides use this
// layout (the server in preview/, the reference editor in tools/).
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "light/lighting.h"
#include "render/framebuffer.h"
#include "world/texture_atlas.h"
#include "world/world.h"

constexpr size_t kPreviewBlockBytes = 1362408;
constexpr uint32_t kPreviewVersion = 2;
inline constexpr char kPreviewMagic[4] = {'T', 'K', 'P', 'V'};
constexpr int32_t kMaxPreviewNameChars = 248;  // what fits a 258-character first argument after the prefix
constexpr int32_t kPreviewCaptionBytes = 96;
constexpr uint32_t kNoTextureGeneration = 0xFFFFFFFFu;  // the server's last generation before any copy

// previewState values; any other value is idle.
enum PreviewStateValue : uint32_t {
  kPreviewIdle = 0,
  kPreviewRequestPosted = 1,  // written by the editor after all request fields
  kPreviewFrameDone = 2,      // written by the server after the whole frame
  kPreviewQuit = 3,
};

// Every multi-byte field is little-endian, as the machine is. Each u32 range is checked unsigned.
struct PreviewBlock {
  char magic[4];                        // "TKPV"
  uint32_t version;                     // 2
  uint32_t previewState;                // a PreviewStateValue; read and written only through the functions below
  uint32_t editorProcessId;             // watched for the editor's end
  uint32_t cameraX;                     // world units, below 2048
  uint32_t cameraY;                     // world units, below 2048
  uint32_t cameraAngle;                 // angle units; only the low 9 bits are used
  uint32_t ceilingColour;               // 0x00RRGGBB, not checked
  uint32_t floorColour;                 // 0x00RRGGBB, not checked
  uint32_t entityCount;                 // 0..32
  uint32_t cutsceneLook;                // non-zero: cutscene bars, caption and fade over the view
  uint32_t cutsceneFade;                // 0..16 (16 = black), checked only with cutsceneLook set
  uint32_t textureGeneration;           // changed by the editor whenever it changes textures
  uint32_t lightingMode;                // 0..2
  uint32_t ambient;                     // 0..255
  uint32_t flashlightOn;                // 0..1
  uint32_t lightCount;                  // 0..13
  uint32_t flashlightRange;             // world units, 32..2048
  uint32_t flashlightIntensity;         // 0..255
  uint32_t flashlightCone;              // angle units, 1..96
  uint32_t reserved80;                  // not read
  uint32_t lightPhase;                  // the light animation counter to render at
  uint8_t reserved88[40];               // not read
  uint8_t grid[kCellCount];             // cell codes 0..15, row-major
  EntityRecord entities[kMaxEntities];  // the first entityCount are checked
  char caption[kPreviewCaptionBytes];   // single-byte text, NUL-terminated; first byte 0 = no caption
  uint32_t textures[kTextureSlots][kTextureTexels];  // the atlas slots, in the atlas's layout
  uint32_t frame[kScreenPixels];                     // output: the finished frame, 0x00RRGGBB, top row first
  LightSource lights[kMaxLevelLights];               // the level file's light-record layout
  uint32_t lightmap[kCellCount];                     // 0x00RRGGBB per cell; the top byte must be 0
};

static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(PreviewBlock) == kPreviewBlockBytes);
static_assert(offsetof(PreviewBlock, magic) == 0);
static_assert(offsetof(PreviewBlock, version) == 4);
static_assert(offsetof(PreviewBlock, previewState) == 8);
static_assert(offsetof(PreviewBlock, editorProcessId) == 12);
static_assert(offsetof(PreviewBlock, cameraX) == 16);
static_assert(offsetof(PreviewBlock, cameraY) == 20);
static_assert(offsetof(PreviewBlock, cameraAngle) == 24);
static_assert(offsetof(PreviewBlock, ceilingColour) == 28);
static_assert(offsetof(PreviewBlock, floorColour) == 32);
static_assert(offsetof(PreviewBlock, entityCount) == 36);
static_assert(offsetof(PreviewBlock, cutsceneLook) == 40);
static_assert(offsetof(PreviewBlock, cutsceneFade) == 44);
static_assert(offsetof(PreviewBlock, textureGeneration) == 48);
static_assert(offsetof(PreviewBlock, lightingMode) == 52);
static_assert(offsetof(PreviewBlock, ambient) == 56);
static_assert(offsetof(PreviewBlock, flashlightOn) == 60);
static_assert(offsetof(PreviewBlock, lightCount) == 64);
static_assert(offsetof(PreviewBlock, flashlightRange) == 68);
static_assert(offsetof(PreviewBlock, flashlightIntensity) == 72);
static_assert(offsetof(PreviewBlock, flashlightCone) == 76);
static_assert(offsetof(PreviewBlock, reserved80) == 80);
static_assert(offsetof(PreviewBlock, lightPhase) == 84);
static_assert(offsetof(PreviewBlock, reserved88) == 88);
static_assert(offsetof(PreviewBlock, grid) == 128);
static_assert(offsetof(PreviewBlock, entities) == 1152);
static_assert(offsetof(PreviewBlock, caption) == 1920);
static_assert(offsetof(PreviewBlock, textures) == 2016);
static_assert(offsetof(PreviewBlock, frame) == 1050592);
static_assert(offsetof(PreviewBlock, lights) == 1357792);
static_assert(offsetof(PreviewBlock, lightmap) == 1358312);
static_assert(std::atomic_ref<uint32_t>::required_alignment <= alignof(PreviewBlock));

// previewState as the other process last published it (acquire: a posted request's fields, or a finished
// frame, are visible once its state is).
inline uint32_t LoadPreviewState(PreviewBlock& block) {
  return std::atomic_ref<uint32_t>(block.previewState).load(std::memory_order_acquire);
}

// Publishes a state by an atomic exchange (a full barrier: everything written before it is visible to a
// reader that sees the new value). Returns the value replaced.
inline uint32_t PublishPreviewState(PreviewBlock& block, uint32_t state) {
  return std::atomic_ref<uint32_t>(block.previewState).exchange(state, std::memory_order_seq_cst);
}

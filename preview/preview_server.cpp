// The preview server: opening the editor's block, copying and checking each request, installing it through
// the one level install, rendering, and publishing the frame.
#include "preview/preview_server.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "game/level_file.h"
#include "game/level_install.h"
#include "light/light_anim.h"
#include "light/lighting.h"
#include "render/frame_compose.h"
#include "world/texture_atlas.h"
#include "world/trig.h"

namespace {

// Between requests the server waits on previewState: woken at once by an editor that wakes it, and looking
// again after this long whether or not one does (and whether the editor has ended).
constexpr uint32_t kIdleWaitUs = 1000;
constexpr size_t kPreviewStateOffset = offsetof(PreviewBlock, previewState);

}  // namespace

int32_t OpenPreviewServer(const char* name, PreviewServer& server) {
  server.block = nullptr;
  if (name == nullptr || name[0] == '\0') return 0;
  if (std::strlen(name) > static_cast<size_t>(kMaxPreviewNameChars) || std::strchr(name, '/') != nullptr) {
    return 0;
  }
  // A shorter object is refused here, before any byte of it is read.
  if (!platform::OpenSharedBlock(name, kPreviewBlockBytes, &server.mapping)) return 0;
  PreviewBlock* block = reinterpret_cast<PreviewBlock*>(server.mapping.bytes);

  char magic[4];
  uint32_t version = 0;
  uint32_t editorProcessId = 0;
  std::memcpy(magic, block->magic, sizeof magic);
  std::memcpy(&version, &block->version, sizeof version);
  if (std::memcmp(magic, kPreviewMagic, sizeof magic) != 0 || version != kPreviewVersion) {
    platform::CloseSharedBlock(&server.mapping);
    return 0;
  }
  std::memcpy(&editorProcessId, &block->editorProcessId, sizeof editorProcessId);
  if (!platform::OpenWatchedProcess(editorProcessId, &server.editor)) {
    platform::CloseSharedBlock(&server.mapping);
    return 0;
  }
  server.block = block;
  server.lastTextureGeneration = kNoTextureGeneration;
  return 1;
}

void ClosePreviewServer(PreviewServer& server) {
  platform::CloseSharedBlock(&server.mapping);
  platform::CloseWatchedProcess(&server.editor);
  server.block = nullptr;
}

void CopyPreviewRequest(const PreviewBlock& block, PreviewRequest& request, LevelStaging& staging) {
  // Nothing of an earlier level or request stays: no portals, script, path or other file data.
  staging = LevelStaging{};
  std::memcpy(&request.cameraX, &block.cameraX, sizeof(uint32_t));
  std::memcpy(&request.cameraY, &block.cameraY, sizeof(uint32_t));
  std::memcpy(&request.cameraAngle, &block.cameraAngle, sizeof(uint32_t));
  std::memcpy(&request.entityCount, &block.entityCount, sizeof(uint32_t));
  std::memcpy(&request.cutsceneLook, &block.cutsceneLook, sizeof(uint32_t));
  std::memcpy(&request.cutsceneFade, &block.cutsceneFade, sizeof(uint32_t));
  std::memcpy(&request.textureGeneration, &block.textureGeneration, sizeof(uint32_t));
  std::memcpy(&request.lightCount, &block.lightCount, sizeof(uint32_t));
  std::memcpy(&request.lightPhase, &block.lightPhase, sizeof(uint32_t));
  std::memcpy(request.caption, block.caption, sizeof request.caption);

  // The counts the block carries; the request check bounds the entity count before the staged one is used.
  staging.entityCount = static_cast<int32_t>(request.entityCount);
  staging.lightCount = static_cast<int32_t>(request.lightCount);

  std::memcpy(&staging.header.ceilingColour, &block.ceilingColour, sizeof(uint32_t));
  std::memcpy(&staging.header.floorColour, &block.floorColour, sizeof(uint32_t));
  std::memcpy(staging.grid.cells, block.grid, sizeof staging.grid.cells);
  std::memcpy(staging.entities, block.entities, sizeof staging.entities);

  // The six settings words, then the marker and reserved word a level file's header carries.
  static_assert(sizeof(LightingHeader) == 8 * sizeof(uint32_t));
  LightingHeader& header = staging.lightingHeader;
  std::memcpy(&header.mode, &block.lightingMode, sizeof(uint32_t));
  std::memcpy(&header.ambient, &block.ambient, sizeof(uint32_t));
  std::memcpy(&header.flashlightOn, &block.flashlightOn, sizeof(uint32_t));
  std::memcpy(&header.flashlightRange, &block.flashlightRange, sizeof(uint32_t));
  std::memcpy(&header.flashlightIntensity, &block.flashlightIntensity, sizeof(uint32_t));
  std::memcpy(&header.flashlightCone, &block.flashlightCone, sizeof(uint32_t));
  // marker and reserved keep their defaults, the values a level file's header carries.
  std::memcpy(staging.lights, block.lights, sizeof staging.lights);
  std::memcpy(staging.lightmap, block.lightmap, sizeof staging.lightmap);
}

int32_t CheckPreviewRequest(const PreviewRequest& request, const LevelStaging& staging, char* why,
                            size_t whySize) {
  const uint32_t extent = static_cast<uint32_t>(kWorldExtent);
  // The request's own fields, by their names in the block, with the range each must lie in.
  struct Field {
    const char* name;
    uint32_t value;
    uint32_t high;
    bool checked;
  };
  const Field fields[] = {
      {"cameraX", request.cameraX, extent - 1, true},
      {"cameraY", request.cameraY, extent - 1, true},
      {"entityCount", request.entityCount, static_cast<uint32_t>(kMaxEntities), true},
      {"cutsceneFade", request.cutsceneFade, static_cast<uint32_t>(kMaxSceneFade), request.cutsceneLook != 0},
  };
  for (const Field& f : fields) {
    if (!f.checked || f.value <= f.high) continue;
    if (why != nullptr && whySize > 0) {
      std::snprintf(why, whySize, "%s %" PRIu32 " is not in 0..%" PRIu32, f.name, f.value, f.high);
    }
    return 0;
  }
  // A light count above 13 fails in the lighting rules before any light record is looked at.
  LevelLoadError error;
  if (CheckStagedLevel(staging, kPreviewRequestRules, &error) != 0) return 1;
  if (why != nullptr && whySize > 0) FormatLevelLoadError(error, why, whySize);
  return 0;
}

namespace {

// The rest of the staged level from a checked request: the camera as the start pose, and the caption as the one
// text when the cutscene look shows it. Everything else keeps what the copy set (the counts, and the defaults:
// no portals, script or path).
void CompletePreviewStaging(const PreviewRequest& request, LevelStaging& s) {
  s.startX = static_cast<int32_t>(request.cameraX);
  s.startY = static_cast<int32_t>(request.cameraY);
  s.startAngle = static_cast<int32_t>(request.cameraAngle & static_cast<uint32_t>(kAngleMask));
  if (request.cutsceneLook != 0 && request.caption[0] != '\0') {
    static_assert(kPreviewCaptionBytes == kTextCapacity);
    std::memcpy(s.texts[0], request.caption, kTextCapacity);
    s.texts[0][kTextCapacity - 1] = '\0';  // at most 95 characters show
    s.textCount = 1;
  }
}

}  // namespace

void StartPreviewRenderer(Engine& engine) { BuildStaticTables(engine); }

int32_t ServePreviewRequest(PreviewServer& server, Engine& engine) {
  PreviewBlock& block = *server.block;
  PreviewRequest& request = server.request;
  GameState& game = engine.game;
  LevelStaging& staging = game.levelStaging;

  CopyPreviewRequest(block, request, staging);
  if (CheckPreviewRequest(request, staging) == 0) return 0;
  CompletePreviewStaging(request, staging);

  CommitLevel(game, staging, kInstallFromPreview);
  // Preview mode plays no sound: the sound stop the install asks for (the cutscene's end) has nothing to stop.
  ClearEffects(game.requests);
  if (request.textureGeneration != server.lastTextureGeneration) {
    // The portal texture is not in the block and keeps its generated picture.
    std::memcpy(engine.atlas.slots, block.textures, sizeof engine.atlas.slots);
    RefreshAtlasColumns(engine.atlas);  // the billboards and panes read the column copies
    server.lastTextureGeneration = request.textureGeneration;
  }
  // The lights were installed afresh, so one step from the phase before gives the same intensities every time.
  game.lighting.lightAnimCounter = request.lightPhase - 1u;
  AnimateLights(game.lighting, game.trig);

  // The cutscene look shows the request's caption and fade.
  if (request.cutsceneLook != 0) {
    game.cutscene.captionIndex = staging.textCount == 1 ? 0 : -1;
    game.cutscene.sceneFade = static_cast<int32_t>(request.cutsceneFade);
  }
  const FrameLayers layers = PreviewFrameLayers(request.cutsceneLook != 0);
  const FrameSource source = FrameSourceOf(game);
  ComposeFrame(engine.render, source, engine.atlas, layers);
  FinishFrame(engine.render.frame, source, layers);

  std::memcpy(block.frame, engine.render.frame.pixels, sizeof block.frame);
  // A 3 the editor wrote while this request was served is overwritten here and lost.
  PublishPreviewState(block, kPreviewFrameDone);
  return 1;
}

void RunPreviewServer(Engine& engine, PreviewServer& server) {
  if (engine.previewLaunch.requested == 0) return;
  if (OpenPreviewServer(engine.previewLaunch.blockName, server) == 0) {
    platform::ExitProcess(2);
  }
  StartPreviewRenderer(engine);

  for (;;) {
    if (platform::WatchedProcessHasEnded(server.editor)) break;
    // An editor that shrank the object since it was opened makes its bytes fault: that block is refused too.
    if (!platform::SharedBlockIsWhole(server.mapping)) platform::ExitProcess(2);
    uint32_t state = LoadPreviewState(*server.block);
    if (state == kPreviewQuit) break;
    if (state == kPreviewRequestPosted) {
      if (ServePreviewRequest(server, engine) == 0) platform::ExitProcess(2);
      platform::WakeBlockWord(server.mapping, kPreviewStateOffset);  // an editor waiting for the frame
      continue;
    }
    platform::WaitForBlockWord(server.mapping, kPreviewStateOffset, state, kIdleWaitUs);
  }
  ClosePreviewServer(server);
  platform::ExitProcess(0);
}

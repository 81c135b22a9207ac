// The live view over the preview protocol's client side.
#include "tools/edit/live_view.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "game/level_file.h"
#include "platform/editor_host.h"
#include "preview/preview_block.h"
#include "tools/common/pack_files.h"
#include "tools/edit/command_words.h"
#include "tools/edit/edit_model.h"
#include "tools/edit/edit_scene.h"
#include "world/texture_atlas.h"

namespace {

// Renders the editor's model through a preview server that shares a memory block with the editor.
// RenderLiveView stages the model, starts a server when none runs, fills the block with level,
// camera and look, then waits for the frame. The texture atlas lives in LiveView and is loaded
// lazily by LevelAtlas. Any change to it raises textureGeneration, and the block gets the texels
// again only when its own number differs. Importing and saving textures work on that same atlas.
constexpr int kFrameTimeoutMs = 10'000;  // reached only when the server hangs
constexpr int kStopTimeoutMs = 2'000;
constexpr const char* kTexturePackInFolder = "textures/texturepack.bin";

bool StartServer(LiveView& view, std::string* error) {
  ClosePreviewClient(view.client);
  // A fresh client drops the old server's state, its exit code included, so callers must read what
  // they need of it first.
  view.client = PreviewClient{};
  view.unlinked = false;
  if (view.enginePath.empty()) view.enginePath = EngineBesideThisProgram();
  if (!CreatePreviewBlock(view.client, UniquePreviewName("tarsk-edit"), platform::CurrentProcessId(), error)) {
    return false;
  }
  if (!StartPreviewServer(view.client, view.enginePath, error)) {
    ClosePreviewClient(view.client);
    return false;
  }
  // Raising the number makes the next frame differ from the block's and so copies the whole atlas.
  ++view.textureGeneration;  // a new server has none of our textures yet
  return true;
}

}  // namespace

std::string EngineBesideThisProgram() {
  char self[4096];
  if (!platform::ThisProgramPath(self, sizeof self)) return "tarsk";
  return (std::filesystem::path(self).parent_path() / (std::string("tarsk") + platform::ProgramFileSuffix()))
      .string();
}

void StopLiveView(LiveView& view) {
  // The server is stopped first, while the block it is reached through is still open.
  if (view.client.server.running) StopPreviewServer(view.client, kStopTimeoutMs);
  ClosePreviewClient(view.client);
}

const TextureAtlas& LevelAtlas(LiveView& view, const std::string& contentFolder) {
  if (view.atlas == nullptr) view.atlas = std::make_unique<TextureAtlas>();
  // A change of folder alone does not reload once a slot was imported, because that would
  // overwrite the import. Only ForgetLevelAtlas lifts this.
  if (!view.texturesLoaded || (view.textureFolder != contentFolder && !view.texturesEdited)) {
    // The generated textures fill the slots first, so those the pack does not hold still have a
    // picture.
    GenerateTextures(*view.atlas);
    view.packCount = 0;
    const std::string pack = TexturePackOf(contentFolder);
    auto staging = std::make_unique<TexturePackStaging>();
    // A level without a readable pack is no error: the atlas stays generated and packCount stays
    // 0.
    if (access(pack.c_str(), R_OK) == 0 && LoadTexturePackFrom(pack.c_str(), *view.atlas, *staging) != 0) {
      uint8_t header[kTexturePackHeaderBytes] = {};
      if (std::FILE* f = std::fopen(pack.c_str(), "rb")) {  // the count the loader took
        // The count is 16 bits, low byte first: bytes 12 and 0 give 12, bytes 44 and 1 give 44 +
        // 256 = 300.
        if (std::fread(header, 1, sizeof header, f) == sizeof header)
          view.packCount = header[6] | (header[7] << 8);
        std::fclose(f);
      }
    }
    view.textureFolder = contentFolder;
    view.texturesLoaded = true;
    ++view.textureGeneration;
  }
  return *view.atlas;
}

void ForgetLevelAtlas(LiveView& view) {
  // The atlas and packCount keep their old values until the next LevelAtlas call replaces them.
  view.texturesLoaded = false;
  view.texturesEdited = false;
}

std::string TexturePackOf(const std::string& contentFolder) {
  return (std::filesystem::path(contentFolder) / kTexturePackInFolder).string();
}

bool ImportTexture(LiveView& view, const std::string& contentFolder, int32_t slot, const std::string& png,
                   std::string* error) {
  // Loading must come first: a load after the import would generate the atlas anew over the
  // imported slot.
  LevelAtlas(view, contentFolder);
  std::vector<uint32_t> texels(kTextureTexels);
  std::string problem;
  // The PNG is read into a buffer of its own, so a failed read leaves the atlas as it was.
  if (!ReadTexturePng(png, texels.data(), problem)) {
    if (error != nullptr) *error = QuoteArgument(png) + ": " + problem;
    return false;
  }
  std::copy(texels.begin(), texels.end(), view.atlas->slots[slot]);
  // The pack reaches to the highest slot used: with 12 slots, importing into slot 20 makes it 21,
  // while slot 3 leaves it at 12.
  view.packCount = std::max(view.packCount, slot + 1);
  view.texturesEdited = true;
  ++view.textureGeneration;
  return true;
}

bool SaveTexturePack(LiveView& view, const std::string& contentFolder, const std::string& path,
                     std::string* error) {
  // This call may load the atlas and set packCount, so it has to precede the count's use below.
  const TextureAtlas& atlas = LevelAtlas(view, contentFolder);
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // At least one slot is written, even for a level with no pack and no import.
  const std::string problem = WritePack(atlas, std::max(view.packCount, 1), path);
  if (!problem.empty() && error != nullptr) *error = problem;
  return problem.empty();
}

bool RenderLiveView(LiveView& view, const EditorModel& model, const ViewOptions& options, std::string* error) {
  CutsceneState scene;
  if (options.cutsceneTick >= 0) CutsceneAtTick(model.level, static_cast<uint32_t>(options.cutsceneTick), scene);
  // The server draws from wherever it is asked to; the game's rule is the editor's to keep.
  if (options.cutsceneTick < 0 && !CameraMayStand(model.level, model.camera.x, model.camera.y)) {
    if (error != nullptr) {
      *error = "the camera at (" + std::to_string(model.camera.x) + ", " + std::to_string(model.camera.y) +
               ") stands in a wall now: move it";
    }
    return false;
  }
  const TextureAtlas& atlas = LevelAtlas(view, LevelContentFolder(model));
  auto staging = std::make_unique<LevelStaging>();
  StageModel(model, *staging);
  // The second pass is for a server that ended during the first; a timeout or a failed start
  // returns at once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!view.client.server.running) {
      if (view.client.block != nullptr) {  // the server of the last frame has ended since
        // The exit code is read before StartServer replaces the client.
        view.status =
            "the view's server ended (exit code " + std::to_string(view.client.exitCode) + "); started again";
        ++view.restarts;
      }
      if (!StartServer(view, error)) {
        view.status = error != nullptr ? *error : "the view's server cannot start";
        return false;
      }
    }
    PreviewBlock& block = *view.client.block;
    FillPreviewRequest(block, *staging);
    // The camera and look are written after FillPreviewRequest so that they have the last word on
    // these fields.
    block.cameraX = static_cast<uint32_t>(model.camera.x);
    block.cameraY = static_cast<uint32_t>(model.camera.y);
    block.cameraAngle = static_cast<uint32_t>(model.camera.angle);
    if (options.lightingMode >= 0) block.lightingMode = static_cast<uint32_t>(options.lightingMode);
    block.lightPhase = options.lightPhase;
    if (options.cutsceneTick >= 0) {
      block.cameraX = static_cast<uint32_t>(scene.camera.x);
      block.cameraY = static_cast<uint32_t>(scene.camera.y);
      block.cameraAngle = static_cast<uint32_t>(scene.camera.angle);
      block.cutsceneLook = 1;
      block.cutsceneFade = static_cast<uint32_t>(scene.sceneFade);
      // An index outside the level's texts leaves the caption as it is.
      if (scene.captionIndex >= 0 && scene.captionIndex < staging->textCount) {
        std::memset(block.caption, 0, sizeof block.caption);
        // At most one byte less than the field is copied, so the cleared last byte still ends the
        // text.
        std::memcpy(block.caption, staging->texts[scene.captionIndex],
                    std::min<size_t>(sizeof block.caption - 1, kTextCapacity));
      }
    }
    // Equal numbers mean this block already holds the atlas, and the large copy is skipped.
    if (block.textureGeneration != view.textureGeneration) {
      std::memcpy(block.textures, atlas.slots, sizeof block.textures);
      block.textureGeneration = view.textureGeneration;
    }
    PreviewWait result = RequestPreviewFrame(view.client, kFrameTimeoutMs);
    if (result == PreviewWait::kFrameDone) {
      // The server has the block mapped now: its POSIX name (the editor is built only there) is no longer
      // needed, and removing it now leaves nothing behind however the editor ends.
      if (!view.unlinked) {
        shm_unlink(("/" + view.client.name).c_str());
        view.unlinked = true;
      }
      return true;
    }
    if (result == PreviewWait::kTimedOut) {
      // Stopping here means a hung server costs one wait of 10 seconds, not two. The status is set
      // after it.
      StopLiveView(view);
      view.status = "the view's server did not answer within 10 seconds";
      if (error != nullptr) *error = view.status;
      return false;
    }
    // This text stays in error even if the next pass succeeds, so callers must go by the return
    // value.
    if (error != nullptr)
      *error = "the view's server ended (exit code " + std::to_string(view.client.exitCode) + ")";
  }
  view.status = (error != nullptr ? *error : std::string("the view's server fails")) + "; no view";
  return false;
}

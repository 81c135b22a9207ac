// The editor's live 3D view: the engine itself (tarsk --preview:NAME) renders the model from the editor's
// camera. The view owns the shared block and the server; a server that ends is started again, with the reason
// kept for the status line. The block's name is removed as soon as the server has it mapped, so nothing is left
// behind however the editor ends (the server ends by itself when it sees the editor gone).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/common/preview_client.h"

struct EditorModel;
struct TextureAtlas;

struct ViewOptions {
  int32_t lightingMode = -1;  // -1: the level's own
  uint32_t lightPhase = 1;    // the light animation counter to render at
  int32_t cutsceneTick = -1;  // >= 0: the cutscene's view that many ticks after its start (CutsceneAtTick)
};

struct LiveView {
  std::string enginePath;
  PreviewClient client;
  bool unlinked = false;      // the block's name is already removed
  std::string status;         // why the server was last restarted, or why it cannot run; empty when all is well
  std::string textureFolder;  // the folder the atlas was loaded for
  bool texturesLoaded = false;
  std::unique_ptr<TextureAtlas> atlas;
  uint32_t textureGeneration = 0;
  int32_t packCount = 0;        // the slots the level's pack holds (the loaded pack's, or up to the last import)
  bool texturesEdited = false;  // a slot was imported since the atlas was loaded: kept over a change of folder
  int restarts = 0;
};

// The engine program beside the running program (bin/tarsk beside bin/tarsk-edit).
std::string EngineBesideThisProgram();

// Ends the server and removes the block. Safe to call twice.
void StopLiveView(LiveView& view);

// Renders the model from its camera, or with a cutscene tick from the cutscene's camera with its look. On success
// the frame is in view.client.block->frame (320 × 240, 0x00RRGGBB). A server that ended is restarted once. False
// with the reason in error, also when the camera stands where the player could not (an edit put a wall there):
// nothing is asked of the server then.
bool RenderLiveView(LiveView& view, const EditorModel& model, const ViewOptions& options, std::string* error);

// The atlas the level shows in: the generated textures with the texture pack found for the level folder
// (FOLDER/textures/texturepack.bin) over them. Loaded again only when the folder changes and nothing was
// imported since.
const TextureAtlas& LevelAtlas(LiveView& view, const std::string& contentFolder);
// Forgets the atlas (a new or opened level): the next LevelAtlas loads it again.
void ForgetLevelAtlas(LiveView& view);

// Where the level's texture pack is: FOLDER/textures/texturepack.bin.
std::string TexturePackOf(const std::string& contentFolder);

// Reads a 128 × 128 PNG into slot of the level's atlas, checked as tarsk-texpack build checks it; the next
// frame sends the atlas with a new texture generation. False with the reason.
bool ImportTexture(LiveView& view, const std::string& contentFolder, int32_t slot, const std::string& png,
                   std::string* error);
// Writes the level's atlas as a texture pack at path, as tarsk-texpack build writes one. False with the reason.
bool SaveTexturePack(LiveView& view, const std::string& contentFolder, const std::string& path,
                     std::string* error);

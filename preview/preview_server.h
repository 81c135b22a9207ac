// The preview server: with "--preview:NAME" as its first argument the program renders frames for a level
// editor through the shared-memory preview block instead of running the game. No window, ticks, keyboard,
// sound, level file or texture pack; exit code 0 when the editor ends or asks to quit, 2 on any bad input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "preview/preview_block.h"

struct Engine;
struct LevelStaging;
struct GameState;
struct Framebuffer;

// One request's own fields, copied out of the block before anything is checked: the editor may write the
// block at any moment, so every check and every install reads this copy, never the block.
struct PreviewRequest {
  uint32_t cameraX = 0;  // world units
  uint32_t cameraY = 0;
  uint32_t cameraAngle = 0;  // as written; masked to 9 bits on install
  uint32_t entityCount = 0;
  uint32_t cutsceneLook = 0;
  uint32_t cutsceneFade = 0;
  uint32_t textureGeneration = 0;
  uint32_t lightCount = 0;
  uint32_t lightPhase = 0;  // light animation counter to render at
  char caption[kPreviewCaptionBytes] = {};
};

// The server's own state for the run.
struct PreviewServer {
  platform::SharedBlock mapping;
  PreviewBlock* block = nullptr;  // the mapping's bytes; null while not open
  platform::WatchedProcess editor;
  uint32_t lastTextureGeneration = kNoTextureGeneration;  // the generation whose textures the atlas holds
  PreviewRequest request;
};

// Opens the block NAME names and the editor process it names: refused (0, nothing left open) for a name
// that is empty, longer than 248 characters or holds '/', a block that cannot be mapped for its full size,
// a wrong magic or version, or an editor process id that names no process. 1 when all is open.
int32_t OpenPreviewServer(const char* name, PreviewServer& server);
void ClosePreviewServer(PreviewServer& server);

// Copies every field a request uses out of the block: the scalars into request; staging is set to its
// defaults and gets the grid, entity records, colours, lighting header, light records and lightmap. Reads
// each block byte once.
void CopyPreviewRequest(const PreviewBlock& block, PreviewRequest& request, LevelStaging& staging);

// 1 when the copied request passes every check: the request's own (camera x and y in world units, the entity
// count, and only with cutsceneLook set the cutscene fade), then the staged level's under
// kPreviewRequestRules (lighting, lightmap, grid codes, the first entityCount entities). 0 when one fails;
// why (whySize bytes, may be null) then names the field and the range it must lie in, or the level rule.
int32_t CheckPreviewRequest(const PreviewRequest& request, const LevelStaging& staging, char* why = nullptr,
                            size_t whySize = 0);

// The projection tables and the generated textures, as the game builds them; lighting is left to each
// request. Sets engine.game.trig, engine.render.projection and engine.atlas.
void StartPreviewRenderer(Engine& engine);

// Serves the posted request: copy, check, install through the level install, textures when their generation
// changed, lights at the requested phase, the view and the cutscene look, then the frame into the block and
// previewState published as 2. The request is read from guarded copies of the block's bytes through
// server.mapping (the textures only when their generation changed), and the frame written back the same way.
// Returns 0 (block untouched) when a check fails or the object shrank under a copy.
int32_t ServePreviewRequest(PreviewServer& server, Engine& engine);

// Returns at once unless engine.previewLaunch was requested; otherwise opens its block, serves
// requests until previewState is 3 or the editor process has ended (exit code 0), and ends the process there,
// or with exit code 2 as soon as the block or a request is refused.
void RunPreviewServer(Engine& engine, PreviewServer& server);

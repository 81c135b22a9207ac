// Fuzzes one preview request: the input fills the block's request fields (the first 2016 bytes of the block,
// then the light records and the lightmap, then the start of the texture area), and the server copies, checks,
// installs and renders it. A refused request must leave the engine (but the loader's staging record) and the
// block as they were (by hash; the whole engine byte for byte on a sample); an accepted one publishes its frame,
// and serving it again gives the same frame.
// Fuzzed code: preview/preview_server.cpp
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/engine.h"
#include "fuzz/fuzz_support.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "preview/preview_server.h"

namespace {

constexpr size_t kStagingOffset = offsetof(Engine, game) + offsetof(GameState, levelStaging);
constexpr size_t kHeadBytes = offsetof(PreviewBlock, textures);                     // header .. caption
constexpr size_t kTailBytes = kPreviewBlockBytes - offsetof(PreviewBlock, lights);  // lights, lightmap

struct Fixture {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<GameState> start = std::make_unique<GameState>();
  std::unique_ptr<TextureAtlas> atlas = std::make_unique<TextureAtlas>();
  std::unique_ptr<PreviewBlock> block = std::make_unique<PreviewBlock>();
  std::unique_ptr<Framebuffer> firstFrame = std::make_unique<Framebuffer>();
  PreviewServer server;
  fuzz::NoChange noChange;
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    Engine& e = *f->engine;
    StartPreviewRenderer(e);
    BuildBuiltInLevel(e.game);
    *f->start = e.game;
    *f->atlas = e.atlas;
    std::memset(f->block.get(), 0, sizeof(PreviewBlock));
    std::memcpy(f->block->textures, e.atlas.slots, sizeof f->block->textures);
    f->server.block = f->block.get();
    f->server.mapping.bytes = reinterpret_cast<uint8_t*>(f->block.get());  // the block as the server maps it
    f->server.mapping.size = kPreviewBlockBytes;
    return f;
  }();
  return *fixture;
}

// Fills the request fields from the input; fields past its end are 0. The texture area holds the generated
// textures with the input's remaining bytes over its start.
void PostRequest(PreviewBlock& block, const TextureAtlas& generated, const uint8_t* data, size_t size) {
  auto* bytes = reinterpret_cast<uint8_t*>(&block);
  std::memset(bytes, 0, kHeadBytes);
  std::memset(bytes + offsetof(PreviewBlock, lights), 0, kTailBytes);
  std::memcpy(block.textures, generated.slots, sizeof block.textures);
  size_t at = 0;
  auto take = [&](uint8_t* to, size_t most) {
    size_t n = size - at < most ? size - at : most;
    if (n != 0) std::memcpy(to, data + at, n);
    at += n;
  };
  take(bytes, kHeadBytes);
  take(bytes + offsetof(PreviewBlock, lights), kTailBytes);
  take(reinterpret_cast<uint8_t*>(block.textures), sizeof block.textures);
  std::memcpy(block.magic, kPreviewMagic, sizeof block.magic);
  block.version = kPreviewVersion;
  block.previewState = kPreviewRequestPosted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = Setup();
  Engine& engine = *f.engine;
  engine.game = *f.start;
  engine.atlas = *f.atlas;
  headless::Reset();
  f.server.lastTextureGeneration = kNoTextureGeneration;
  PostRequest(*f.block, *f.atlas, data, size);
  const uint64_t posted = fuzz::HashBytes(f.block.get(), sizeof(PreviewBlock));

  f.noChange.Before(engine,
                    {{offsetof(Engine, game), kStagingOffset - offsetof(Engine, game)},
                     {offsetof(Engine, atlas), sizeof(TextureAtlas)}},
                    {kStagingOffset, sizeof(LevelStaging)});
  if (ServePreviewRequest(f.server, engine) == 0) {
    fuzz::Check(f.noChange.Unchanged(), "a refused request changed the engine");
    fuzz::Check(fuzz::HashBytes(f.block.get(), sizeof(PreviewBlock)) == posted,
                "a refused request changed the block");
    return 0;
  }
  fuzz::Check(LoadPreviewState(*f.block) == kPreviewFrameDone, "an accepted request was not published");
  fuzz::Check(std::memcmp(f.block->frame, engine.render.frame.pixels, sizeof f.block->frame) == 0,
              "the frame in the block is not the frame drawn");
  std::memcpy(f.firstFrame->pixels, f.block->frame, sizeof f.firstFrame->pixels);

  // The same request again, with the state the first one left: the same frame.
  PublishPreviewState(*f.block, kPreviewRequestPosted);
  fuzz::Check(ServePreviewRequest(f.server, engine) == 1, "a request taken once was refused the second time");
  fuzz::Check(std::memcmp(f.block->frame, f.firstFrame->pixels, sizeof f.block->frame) == 0,
              "the same request gave another frame");
  return 0;
}

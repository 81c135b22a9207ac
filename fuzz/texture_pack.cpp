// Fuzzes the texture pack loader: the input is the pack file's bytes. A refused pack must leave the atlas as
// it was (its hash on every run, byte for byte on a sample); an accepted one replaces exactly slots 0..count-1
// with the file's texels.
// Fuzzed code: world/texture_atlas.cpp
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/ascii.h"
#include "platform/headless/headless.h"
#include "world/texture_atlas.h"

namespace {

struct Fixture {
  std::unique_ptr<TextureAtlas> generated = std::make_unique<TextureAtlas>();
  std::unique_ptr<TextureAtlas> atlas = std::make_unique<TextureAtlas>();
  std::unique_ptr<TexturePackStaging> staging = std::make_unique<TexturePackStaging>();
  uint64_t generatedHash = 0;
  uint64_t run = 0;
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    GenerateTextures(*f->generated);
    *f->atlas = *f->generated;
    f->generatedHash = fuzz::HashBytes(f->generated.get(), sizeof(TextureAtlas));
    return f;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InScratchDirectory scratch;
  Fixture& f = Setup();
  headless::Reset();  // the refusals' reports of the run before
  fuzz::WriteBytes("assets/textures/texturepack.bin", data, size);

  if (LoadTexturePack(*f.atlas, *f.staging) == 0) {
    fuzz::Check(fuzz::HashBytes(f.atlas.get(), sizeof(TextureAtlas)) == f.generatedHash,
                "a refused texture pack changed the atlas");
    fuzz::Check(f.run++ % fuzz::NoChange::kFullEvery != 0 ||
                    std::memcmp(f.atlas.get(), f.generated.get(), sizeof(TextureAtlas)) == 0,
                "a refused texture pack changed the atlas");
    return 0;
  }
  fuzz::Check(size >= 8, "a pack shorter than its header was taken");
  const uint32_t count = ReadLe16(data + 6);
  fuzz::Check(count >= 1 && count <= static_cast<uint32_t>(kTextureSlots), "a pack with a bad count was taken");
  fuzz::Check(size == 8 + size_t{count} * kTextureBytes, "a pack of the wrong size was taken");
  fuzz::Check(std::memcmp(f.atlas->slots, data + 8, size_t{count} * kTextureBytes) == 0,
              "the pack's texels did not reach their slots");
  const size_t packBytes = size_t{count} * kTextureBytes;
  fuzz::Check(std::memcmp(reinterpret_cast<const uint8_t*>(f.atlas->slots) + packBytes,
                          reinterpret_cast<const uint8_t*>(f.generated->slots) + packBytes,
                          sizeof f.atlas->slots - packBytes) == 0 &&
                  std::memcmp(f.atlas->portalTexture, f.generated->portalTexture, kTextureBytes) == 0,
              "a pack changed slots it does not hold");
  *f.atlas = *f.generated;
  return 0;
}

// Texture atlas: the generated texels and the texture pack loader with its rejection rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "world/texture_atlas.h"

namespace {

// Checks the painted texture atlas texel by texel, then the loader that lays a binary texture pack
// over it. The generator tests compare sampled coordinates with a table and sweep whole slots. The
// pack tests build a pack as bytes in memory, write it to a temporary directory and load it
// through a staging object into an atlas that already holds the generated textures. A second
// generated atlas is the reference for what must stay unchanged. A refused or absent pack is
// expected to return 0 and leave the atlas byte for byte as it was.
constexpr int kPortal = -1;  // stands for the portal texture in the texel tables

// Textures are stored row by row, 128 texels to a row, so (3, 17) is texel 17 * 128 + 3 = 2179.
// Nothing is range-checked: u and v must lie in 0..127, and slot must be a real slot or kPortal,
// since -1 would otherwise index before the array.
uint32_t TexelOf(const TextureAtlas& atlas, int slot, int u, int v) {
  const uint32_t* texture = slot == kPortal ? atlas.portalTexture : atlas.slots[slot];
  return texture[v * 128 + u];
}

struct TexelCase {
  int slot;
  int u;
  int v;
  uint32_t expected;
  const char* why;
};

TEST(GenerateTextures, TexelsFollowEachRule) {
  // The atlas lives on the heap because it is large: sixteen slots and the portal texture, at
  // 16384 four-byte texels each, come to more than a megabyte.
  auto atlas = std::make_unique<TextureAtlas>();
  GenerateTextures(*atlas);
  // Many rows come in pairs on either side of a boundary, such as a squared distance of 2500
  // inside the portal and 2601 outside it. Shaded colours are a base plus a small term: brick is
  // 0x852215 plus four times the masked xor, so (5^2)&7 = 7 gives 0x852215 + 28 = 0x852231. A
  // change to a painting rule has to be worked through again here by hand.
  const TexelCase cases[] = {
      {1, 0, 0, 0x555555, "brick: horizontal joint"},
      {1, 2, 2, 0x852215, "brick: (2^2)&7 = 0"},
      {1, 5, 2, 0x852231, "brick: (5^2)&7 = 7"},
      {1, 3, 17, 0x555555, "brick: row 17 is the joint's second row"},
      {1, 0, 5, 0x555555, "brick: vertical joint"},
      {1, 16, 20, 0x555555, "brick: shifted joint on odd courses"},
      {1, 0, 20, 0x852225, "brick: column 0 is no joint on odd courses, (0^20)&7 = 4"},
      {1, 1, 20, 0x852229, "brick: (1^20)&7 = 5"},
      {2, 0, 5, 0x201005, "planks: seam"},
      {2, 32, 0, 0x201005, "planks: seam every 32"},
      {2, 1, 3, 0x683A2A, "planks: + 3*8"},
      {2, 5, 6, 0x683A22, "planks: + 2*8"},
      {3, 0, 9, 0x222222, "stone: vertical joint"},
      {3, 5, 32, 0x222222, "stone: horizontal joint"},
      {3, 1, 1, 0x555565, "stone: (3+1)&15 = 4"},
      {3, 10, 7, 0x555569, "stone: 37&15 = 5"},
      {4, 10, 10, 0xA0B0C0, "metal: rivet centre"},
      {4, 14, 10, 0xA0B0C0, "metal: rivet edge, 16 <= 16"},
      {4, 15, 10, 0x606570, "metal: just outside the rivet"},
      {4, 118, 122, 0xA0B0C0, "metal: second rivet"},
      {4, 64, 64, 0x606570, "metal: plate"},
      {5, 7, 64, 0x333333, "door: left frame"},
      {5, 120, 64, 0x333333, "door: right frame"},
      {5, 64, 7, 0x333333, "door: top frame"},
      {5, 64, 127, 0x502D15, "door: no bottom frame"},
      {5, 100, 64, 0xFFD000, "door: knob centre"},
      {5, 106, 64, 0xFFD000, "door: knob edge"},
      {5, 107, 64, 0x502D15, "door: outside the knob"},
      {7, 7, 0, 0x70B0C0, "stripes: light"},
      {7, 8, 0, 0x408090, "stripes: dark"},
      {7, 16, 5, 0x70B0C0, "stripes: light again"},
      {8, 5, 64, 0x606060, "grate: left frame"},
      {8, 122, 64, 0x606060, "grate: right frame"},
      {8, 64, 121, 0x403020, "grate: inside the bottom frame, t = 57"},
      {8, 64, 122, 0x606060, "grate: bottom frame"},
      {8, 32, 32, 0x907050, "grate: bar, t = 0"},
      {8, 40, 50, 0x907050, "grate: bar, t = 26"},
      {8, 50, 50, 0x403020, "grate: t = 36"},
      {9, 0, 0, 0x555555, "pale stone: vein t = 0"},
      {9, 4, 5, 0x555555, "pale stone: vein t = 40"},
      {9, 1, 0, 0xD8D0C1, "pale stone: t = 7"},
      {9, 2, 0, 0xD8D0C2, "pale stone: t = 15"},
      {10, 0, 0, 0xFF00FF, "lamp: transparent"},
      {10, 64, 100, 0x404040, "lamp: post"},
      {10, 64, 40, 0xFFC030, "lamp: head painted over the post"},
      {10, 64, 44, 0x404040, "lamp: post below the head"},
      {10, 64, 120, 0x303030, "lamp: foot"},
      {10, 50, 122, 0xFF00FF, "lamp: left of the foot"},
      {11, 0, 0, 0xFF00FF, "barrel: transparent"},
      {11, 64, 70, 0x6A401E, "barrel: body"},
      {11, 40, 70, 0x8A5A2E, "barrel: highlight"},
      {11, 64, 100, 0x555555, "barrel: hoop"},
      {11, 64, 18, 0x6A401E, "barrel: top of the ellipse, on its edge"},
      {11, 64, 17, 0xFF00FF, "barrel: above the ellipse"},
      {11, 98, 70, 0x6A401E, "barrel: right edge of the ellipse"},
      {11, 99, 70, 0xFF00FF, "barrel: right of the ellipse"},
      {11, 50, 95, 0x8A5A2E, "barrel: highlight, e = 25"},
      {11, 50, 96, 0x6A401E, "barrel: e = 26"},
      {12, 0, 0, 0xFF00FF, "figure: transparent"},
      {12, 44, 112, 0x606060, "figure: base"},
      {12, 84, 112, 0xFF00FF, "figure: right of the base"},
      {12, 54, 40, 0x909090, "figure: body, g = 0x8A + 6"},
      {12, 64, 111, 0x919191, "figure: body, g = 0x8A + 7"},
      {12, 64, 112, 0x606060, "figure: base below the body"},
      {12, 64, 28, 0x9A9A9A, "figure: head"},
      {12, 64, 38, 0x9A9A9A, "figure: head edge"},
      {12, 64, 39, 0xFF00FF, "figure: between head and body"},
      {kPortal, 64, 64, 0xD030F0, "portal: d = 0"},
      {kPortal, 64, 8, 0x2A0835, "portal: d = 3136"},
      {kPortal, 7, 64, 0x484852, "portal: left frame"},
      {kPortal, 64, 7, 0x484852, "portal: top frame"},
      {kPortal, 64, 127, 0x2A0835, "portal: no bottom frame"},
      {kPortal, 66, 64, 0xE0E040, "portal: t = 4"},
      {kPortal, 67, 64, 0x2A0835, "portal: t = 9"},
      {kPortal, 72, 64, 0xD030F0, "portal: d = 64, t = 0"},
      {kPortal, 114, 64, 0xE0E040, "portal: d = 2500, t = 4"},
      {kPortal, 115, 64, 0x2A0835, "portal: d = 2601"},
  };
  // EXPECT rather than ASSERT lets one run list each wrong texel, which shows whether a whole rule
  // moved or only its edge.
  for (const TexelCase& c : cases) {
    EXPECT_EQ(TexelOf(*atlas, c.slot, c.u, c.v), c.expected)
        << "slot " << c.slot << " (" << c.u << ", " << c.v << "): " << c.why;
  }
}

TEST(GenerateTextures, BlackAndTransparentSlotsAreUniform) {
  auto atlas = std::make_unique<TextureAtlas>();
  // make_unique value-initialises the atlas, which can leave it all zero, and then the black slots
  // would pass without being painted. The fill makes each word 0xABABABAB, so an unpainted texel
  // stands out.
  std::memset(static_cast<void*>(atlas.get()), 0xAB, sizeof(TextureAtlas));
  GenerateTextures(*atlas);
  for (int slot : {0, 6}) {
    // ASSERT ends the test at the first wrong texel, where EXPECT could print 16384 failures for
    // one slot.
    for (uint32_t texel : atlas->slots[slot]) ASSERT_EQ(texel, 0x000000u) << "slot " << slot;
  }
  for (int slot : {13, 14, 15}) {
    for (uint32_t texel : atlas->slots[slot]) ASSERT_EQ(texel, 0xFF00FFu) << "slot " << slot;
  }
  // Every texel is painted: no trace of the fill above survives anywhere.
  const auto* bytes = reinterpret_cast<const uint32_t*>(atlas.get());
  // Walks the atlas as one run of 32-bit words, so the portal texture is covered along with the
  // slots.
  for (size_t i = 0; i < sizeof(TextureAtlas) / 4; ++i) ASSERT_NE(bytes[i], 0xABABABABu) << i;
}

// ---- Texture pack ----

std::vector<uint8_t> PackBytes(const char* magic, uint16_t version, uint16_t count, uint32_t textures) {
  // Copies exactly four characters and no terminator, so magic must have at least four. Version
  // and count follow with the low byte first, 257 becoming 1, 1, which completes the 8-byte
  // header.
  std::vector<uint8_t> bytes(magic, magic + 4);
  bytes.push_back(static_cast<uint8_t>(version));
  bytes.push_back(static_cast<uint8_t>(version >> 8));
  bytes.push_back(static_cast<uint8_t>(count));
  bytes.push_back(static_cast<uint8_t>(count >> 8));
  // The number of textures written is independent of the count in the header, so a test can build
  // a pack whose header disagrees with its size. The result is 8 + 65536 * textures bytes long.
  for (uint32_t s = 0; s < textures; ++s) {
    for (uint32_t i = 0; i < 16384; ++i) {
      // Texel i of pack texture s: 0x00SSiiii, written as blue, green, red, 0.
      uint32_t texel = ((s + 1) << 16) | (i & 0xFFFF);
      bytes.push_back(static_cast<uint8_t>(texel));
      bytes.push_back(static_cast<uint8_t>(texel >> 8));
      bytes.push_back(static_cast<uint8_t>(texel >> 16));
      bytes.push_back(0);
    }
  }
  return bytes;
}

// Must stay the same formula as in PackBytes, or good packs would seem to load wrongly.
// PackTexel(1, 5) is 0x020005. Because of the s + 1 no texel is zero, so pack data for slot 0
// cannot be mistaken for the generated black.
uint32_t PackTexel(uint32_t s, uint32_t i) { return ((s + 1) << 16) | (i & 0xFFFF); }

class TexturePack : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tarsk_pack_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The reference and the atlas under test come from two separate runs of the generator, so the
    // comparisons also rely on it giving the same result each time.
    generated_ = std::make_unique<TextureAtlas>();
    GenerateTextures(*generated_);
    atlas_ = std::make_unique<TextureAtlas>();
    GenerateTextures(*atlas_);
    staging_ = std::make_unique<TexturePackStaging>();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Makes the parent directories when name contains some, and overwrites a file of the same name.
  // The stream is closed when it goes out of scope, so the bytes are on file before the caller
  // loads the returned path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Compares the raw bytes of the whole structure, so a single changed texel in a slot or in the
  // portal texture is enough to make it false.
  bool AtlasIsGenerated() const { return std::memcmp(atlas_.get(), generated_.get(), sizeof(TextureAtlas)) == 0; }

  std::string dir_;
  std::unique_ptr<TextureAtlas> generated_;
  std::unique_ptr<TextureAtlas> atlas_;
  std::unique_ptr<TexturePackStaging> staging_;
};

TEST_F(TexturePack, CountOneReplacesSlotZeroOnly) {
  std::string path = Write("pack.bin", PackBytes("TKTX", 1, 1, 1));
  ASSERT_EQ(LoadTexturePackFrom(path.c_str(), *atlas_, *staging_), 1);
  for (uint32_t i = 0; i < 16384; ++i) ASSERT_EQ(atlas_->slots[0][i], PackTexel(0, i)) << i;
  for (int s = 1; s < 16; ++s) {
    EXPECT_EQ(std::memcmp(atlas_->slots[s], generated_->slots[s], sizeof atlas_->slots[s]), 0) << s;
  }
  EXPECT_EQ(std::memcmp(atlas_->portalTexture, generated_->portalTexture, sizeof atlas_->portalTexture), 0);
}

TEST_F(TexturePack, CountSixteenReplacesEverySlotButNotThePortalTexture) {
  std::string path = Write("pack.bin", PackBytes("TKTX", 1, 16, 16));
  ASSERT_EQ(LoadTexturePackFrom(path.c_str(), *atlas_, *staging_), 1);
  for (uint32_t s = 0; s < 16; ++s) {
    // A step of 97 shares no factor with the row length of 128, so the samples drift across the
    // columns. The last one is texel 16296, which is why the final texel, 16383, gets its own
    // check.
    for (uint32_t i = 0; i < 16384; i += 97) ASSERT_EQ(atlas_->slots[s][i], PackTexel(s, i)) << s << " " << i;
    ASSERT_EQ(atlas_->slots[s][16383], PackTexel(s, 16383));
  }
  EXPECT_EQ(std::memcmp(atlas_->portalTexture, generated_->portalTexture, sizeof atlas_->portalTexture), 0);
}

TEST_F(TexturePack, TexelBytesAreBlueGreenRedAndTheTopByteIsCopiedToo) {
  std::vector<uint8_t> bytes = PackBytes("TKTX", 1, 1, 1);
  const uint8_t first[] = {0x56, 0x34, 0x12, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xAB};
  // Offset 8 skips the header, so the twelve bytes replace the first three texels. The third, FF
  // 00 FF AB, reads as 0xABFF00FF: the loader neither clears nor rejects a nonzero top byte.
  std::memcpy(bytes.data() + 8, first, sizeof first);
  std::string path = Write("pack.bin", bytes);
  ASSERT_EQ(LoadTexturePackFrom(path.c_str(), *atlas_, *staging_), 1);
  EXPECT_EQ(atlas_->slots[0][0], 0x123456u);
  EXPECT_EQ(atlas_->slots[0][1], 0x00FF00FFu);
  EXPECT_EQ(atlas_->slots[0][2], 0xABFF00FFu);
}

TEST_F(TexturePack, InvalidPacksLeaveTheGeneratedTextures) {
  // Two textures make 8 + 2 * 65536 = 131080 bytes, the size that the variants one byte longer and
  // one byte shorter are measured against.
  std::vector<uint8_t> good = PackBytes("TKTX", 1, 2, 2);
  std::vector<uint8_t> oneOver = good;
  oneOver.push_back(0);
  std::vector<uint8_t> oneUnder(good.begin(), good.end() - 1);
  // Most rows break one rule and keep the rest valid, so the reason shows which check refused the
  // pack. Version 257 and count 0x0101 both have a low byte of 1, and would pass if only that byte
  // were read.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // as FormatTexturePackError words it
  } cases[] = {
      {"empty file", {}, "header: read 0 of 8 bytes"},
      {"short magic", {'T', 'K', 'T'}, "header: read 3 of 8 bytes"},
      {"magic only", {'T', 'K', 'T', 'X'}, "header: read 4 of 8 bytes"},
      {"no count", {'T', 'K', 'T', 'X', 1, 0}, "header: read 6 of 8 bytes"},
      {"half a count", {'T', 'K', 'T', 'X', 1, 0, 1}, "header: read 7 of 8 bytes"},
      {"wrong magic", PackBytes("TKTY", 1, 2, 2), "magic \"TKTY\" is not \"TKTX\""},
      {"lower-case magic", PackBytes("tktx", 1, 2, 2), "magic \"tktx\" is not \"TKTX\""},
      {"version 0", PackBytes("TKTX", 0, 2, 2), "version 0 is not 1"},
      {"version 2", PackBytes("TKTX", 2, 2, 2), "version 2 is not 1"},
      {"version 257", PackBytes("TKTX", 257, 2, 2), "version 257 is not 1"},
      {"count 0", PackBytes("TKTX", 1, 0, 0), "count 0 is not 1..16"},
      {"count 17", PackBytes("TKTX", 1, 17, 17), "count 17 is not 1..16"},
      {"count 0x0101", PackBytes("TKTX", 1, 0x0101, 1), "count 257 is not 1..16"},
      {"one byte over", oneOver, "file is 131081 bytes, the count needs exactly 131080"},
      {"one byte under", oneUnder, "file is 131079 bytes, the count needs exactly 131080"},
      {"header only", PackBytes("TKTX", 1, 1, 0), "file is 8 bytes, the count needs exactly 65544"},
      {"count 2 with 1 texture", PackBytes("TKTX", 1, 2, 1),
       "file is 65544 bytes, the count needs exactly 131080"},
  };
  // The staging area holds a previous pack's texels, so nothing stale may leak into the atlas either.
  std::string valid = Write("valid.bin", PackBytes("TKTX", 1, 16, 16));
  // The valid pack goes into a scratch atlas: it fills the staging area while atlas_ keeps its
  // generated textures.
  auto scratch = std::make_unique<TextureAtlas>();
  ASSERT_EQ(LoadTexturePackFrom(valid.c_str(), *scratch, *staging_), 1);
  for (const Case& c : cases) {
    std::string path = Write("bad.bin", c.bytes);
    // A fresh error for each case keeps an earlier reason from passing for this one.
    TexturePackError error;
    EXPECT_EQ(LoadTexturePackFrom(path.c_str(), *atlas_, *staging_, &error), 0) << c.name;
    EXPECT_TRUE(AtlasIsGenerated()) << c.name;
    char reason[160];
    EXPECT_STREQ(FormatTexturePackError(error, reason, sizeof reason), c.reason) << c.name;
  }
  // The error argument is optional, and a missing file gives the same 0 as a refused one.
  EXPECT_EQ(LoadTexturePackFrom((dir_ + "/missing.bin").c_str(), *atlas_, *staging_), 0);
  EXPECT_TRUE(AtlasIsGenerated());
  // A directory in place of the pack is said to be one, where a missing file is merely absent.
  TexturePackError folder;
  std::filesystem::create_directory(dir_ + "/folder.bin");
  EXPECT_EQ(LoadTexturePackFrom((dir_ + "/folder.bin").c_str(), *atlas_, *staging_, &folder), 0);
  EXPECT_EQ(folder.fault, TexturePackFault::kIsDirectory);
  char reason[160];
  EXPECT_STREQ(FormatTexturePackError(folder, reason, sizeof reason), "is a directory");
  EXPECT_TRUE(AtlasIsGenerated());
}

TEST_F(TexturePack, LoadTexturePackReadsTheContentPathFromTheWorkingDirectory) {
  Write("assets/textures/texturepack.bin", PackBytes("TKTX", 1, 1, 1));
  // The working directory belongs to the whole process, so it is saved here and restored right
  // after each load, before the result is checked. A failed check then cannot leave later tests in
  // a directory that TearDown deletes.
  std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  int32_t loaded = LoadTexturePack(*atlas_, *staging_);
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(atlas_->slots[0][5], PackTexel(0, 5));

  // Without the file (another working directory) nothing changes.
  auto untouched = std::make_unique<TextureAtlas>();
  GenerateTextures(*untouched);
  // Only the pack is removed, so the second load runs in the same directory and differs from the
  // first just by the absent file.
  std::filesystem::remove_all(dir_ + "/assets");
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  loaded = LoadTexturePack(*untouched, *staging_);
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(std::memcmp(untouched.get(), generated_.get(), sizeof(TextureAtlas)), 0);
}

// The game's own load names the file and the broken rule in one line; the explicit-path load used by the
// tools says nothing.
TEST_F(TexturePack, ARefusedPackIsReportedWithItsReason) {
  std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // The list of problems is compared as a whole at the end, so the reset has to come before the
  // first load.
  headless::Reset();
  EXPECT_EQ(LoadTexturePack(*atlas_, *staging_), 0);
  Write("assets/textures/texturepack.bin", PackBytes("TKTX", 1, 17, 17));
  TexturePackError error;
  EXPECT_EQ(LoadTexturePack(*atlas_, *staging_, &error), 0);
  // Loads the same bad file by explicit path. If this call reported too, the list would hold a
  // second entry.
  EXPECT_EQ(LoadTexturePackFrom("assets/textures/texturepack.bin", *atlas_, *staging_), 0);
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(error.fault, TexturePackFault::kCount);
  EXPECT_TRUE(AtlasIsGenerated());
  // No pack at all is meant (the generated textures) and is not said; a refused one is.
  const std::vector<std::string> expected = {
      "texture pack assets\\textures\\texturepack.bin: count 17 is not 1..16 (the generated textures are used)",
  };
  // Three loads failed, yet one entry is expected, from the middle one. Its path has backslashes
  // although the file was written with forward slashes.
  EXPECT_EQ(headless::Problems(), expected);
}

}  // namespace

// tarsk-texpack: building a pack from PNG files and unpacking it, checked against the engine's own loader and
// generated textures; and the faults a designer can make, each one line and exit 1 (bad usage 2).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/png_io.h"
#include "world/texture_atlas.h"

namespace {

using ToolRun = ProgramRun;

// The arguments are one string joined to the program's path by a space, not a list, so the file
// names used in these tests hold no spaces.
ToolRun RunTexpack(const std::string& args) {
  return RunCommand(std::string(TARSK_BIN_DIR) + "/tarsk-texpack " + args);
}

// Gives an empty vector when the file cannot be read or is not 128x128, so callers must check the
// size before they touch a texel. The width and height are looked at only after a successful read.
std::vector<uint32_t> ReadPicture(const std::string& path) {
  std::vector<uint32_t> pixels(kTextureTexels);
  int w = 0;
  int h = 0;
  if (!ReadPng(path.c_str(), pixels.data(), pixels.size(), &w, &h) || w != 128 || h != 128) return {};
  return pixels;
}

class Texpack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    // On the heap because an atlas is large: sixteen slots of 128 x 128 four-byte texels come to 1
    // MiB. This copy stays as generated and serves as the reference for slots that no picture
    // replaces.
    generated_ = std::make_unique<TextureAtlas>();
    GenerateTextures(*generated_);
    std::filesystem::create_directory("src");
  }
  // A 128×128 picture: a colour gradient with the transparent colour in its left half's top rows.
  static std::vector<uint32_t> Picture(uint32_t seed) {
    std::vector<uint32_t> p(kTextureTexels);
    for (int v = 0; v < 128; ++v) {
      for (int u = 0; u < 128; ++u) {
        // Red is seed * 40 + u and must stay below 256 to keep out of the top byte. Seed 3 reaches
        // 120 + 127 = 247; seed 4 would reach 287. Different seeds give different pictures, so
        // swapped slots would show.
        p[v * 128 + u] = (u < 64 && v < 16) ? kTransparentColour : ((seed * 40 + u) << 16) | (v << 8) | (u ^ v);
      }
    }
    return p;
  }
  TempWorkDir dir_;
  std::unique_ptr<TextureAtlas> generated_;
};

TEST_F(Texpack, BuildThenUnpackKeepsThePicturesTheKeyAndTheGeneratedSlots) {
  const std::vector<uint32_t> wall = Picture(1);
  const std::vector<uint32_t> enemy = Picture(2);
  ASSERT_TRUE(WritePng("src/slot03.png", wall.data(), 128, 128));
  // The second way to name a slot, number first, here with the extension in capitals, which must
  // be accepted too.
  ASSERT_TRUE(WritePng("src/13-Enemy.PNG", enemy.data(), 128, 128));
  std::ofstream("src/notes.txt") << "not a picture, passed over\n";
  ToolRun built = RunTexpack("build --from src -o pack.bin");
  ASSERT_EQ(built.exitCode, 0) << built.err;
  // The highest slot given is 13, so slots 0 to 13 are stored: an 8-byte header and 14 * 65536
  // bytes make 917512. The text file adds nothing.
  EXPECT_EQ(built.out, "pack.bin: 14 textures, 917512 bytes\n");
  EXPECT_FALSE(std::filesystem::exists("pack.bin.part"));

  // The engine's loader takes it: the pictures in their slots, every other slot as generated.
  auto atlas = std::make_unique<TextureAtlas>();
  // Has to come before the load. Slots 14 and 15 are not in the pack, so they keep what is
  // generated here, and the loop below expects exactly that.
  GenerateTextures(*atlas);
  auto staging = std::make_unique<TexturePackStaging>();
  ASSERT_EQ(LoadTexturePackFrom("pack.bin", *atlas, *staging), 1);
  EXPECT_EQ(std::memcmp(atlas->slots[3], wall.data(), sizeof atlas->slots[3]), 0);
  EXPECT_EQ(std::memcmp(atlas->slots[13], enemy.data(), sizeof atlas->slots[13]), 0);
  EXPECT_EQ(atlas->slots[13][0], kTransparentColour);
  for (int s : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}) {
    EXPECT_EQ(std::memcmp(atlas->slots[s], generated_->slots[s], sizeof atlas->slots[s]), 0) << s;
  }

  // Neither out nor out/pictures exists yet, so unpack has to create both levels.
  ToolRun unpacked = RunTexpack("unpack pack.bin -o out/pictures");
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  for (int s = 0; s < 16; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "out/pictures/slot%02d.png", s);
    std::vector<uint32_t> pixels = ReadPicture(name);
    // This must stop the test on failure: an unreadable picture comes back empty, and memcmp would
    // then read 65536 bytes that are not there.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kTextureTexels)) << name;
    EXPECT_EQ(std::memcmp(pixels.data(), atlas->slots[s], sizeof atlas->slots[s]), 0) << name;
  }
  // Built again from what was unpacked: the same slots (all sixteen now stored).
  ASSERT_EQ(RunTexpack("build --from out/pictures -o again.bin").exitCode, 0);
  auto again = std::make_unique<TextureAtlas>();
  // No textures were generated into this atlas first, so the comparison below holds only if the
  // pack itself supplies all sixteen slots.
  ASSERT_EQ(LoadTexturePackFrom("again.bin", *again, *staging), 1);
  EXPECT_EQ(std::memcmp(again->slots, atlas->slots, sizeof atlas->slots), 0);

  // Without --from: the generated textures alone, one slot stored.
  ASSERT_EQ(RunTexpack("build -o plain.bin").exitCode, 0);
  EXPECT_EQ(std::filesystem::file_size("plain.bin"), 8u + 65536u);
}

TEST_F(Texpack, FaultsAreOneLineNamingTheFile) {
  const std::vector<uint32_t> small(64 * 64, 0x123456);
  const std::vector<uint32_t> good = Picture(3);
  struct Case {
    const char* name;
    // A plain function pointer, which a lambda converts to only if it captures nothing. That is
    // why the two pictures are passed in as parameters.
    void (*prepare)(const std::vector<uint32_t>& small, const std::vector<uint32_t>& good);
    const char* args;
    int exitCode;
    // The whole of standard error, or nullptr where only its shape is checked.
    const char* line;
  } cases[] = {
      {"wrong size", [](auto& s, auto&) { WritePng("src/04-small.png", s.data(), 64, 64); },
       "build --from src -o p.bin", 1,
       "tarsk-texpack: src/04-small.png: is 64x64 pixels, a texture must be 128x128\n"},
      {"not a PNG", [](auto&, auto&) { std::ofstream("src/slot02.png") << "GIF89a"; }, "build --from src -o p.bin",
       1, "tarsk-texpack: src/slot02.png: is not a PNG file\n"},
      {"damaged PNG",
       [](auto&, auto& g) {
         WritePng("src/slot02.png", g.data(), 128, 128);
         // 100 bytes keep the PNG signature and the header chunk, which end at byte 33, but cut
         // off the picture data. The file is thus still known as a PNG and fails later, in
         // decoding.
         std::filesystem::resize_file("src/slot02.png", 100);
       },
       "build --from src -o p.bin", 1,
       "tarsk-texpack: src/slot02.png: is a damaged PNG file (cannot decode it)\n"},
      {"no slot in the name", [](auto&, auto& g) { WritePng("src/enemy.png", g.data(), 128, 128); },
       "build --from src -o p.bin", 1,
       "tarsk-texpack: src/enemy.png: names no slot: call it slotNN.png or NN-name.png, NN 00..15\n"},
      {"slot 16", [](auto&, auto& g) { WritePng("src/16-extra.png", g.data(), 128, 128); },
       "build --from src -o p.bin", 1,
       "tarsk-texpack: src/16-extra.png: names no slot: call it slotNN.png or NN-name.png, NN 00..15\n"},
      {"no folder", [](auto&, auto&) {}, "build --from nowhere -o p.bin", 1, nullptr},
      {"unwritable output", [](auto&, auto&) {}, "build -o no/such/dir/p.bin", 1, nullptr},
      {"unpack a bad pack", [](auto&, auto&) { std::ofstream("bad.bin") << "TKTX\x02"; }, "unpack bad.bin -o out",
       1, "tarsk-texpack: bad.bin: invalid: header: read 5 of 8 bytes\n"},
      {"unpack nothing", [](auto&, auto&) {}, "unpack missing.bin -o out", 1,
       "tarsk-texpack: missing.bin: cannot open the file\n"},
      {"build without -o", [](auto&, auto&) {}, "build --from src", 2, nullptr},
      {"unpack without a file", [](auto&, auto&) {}, "unpack -o out", 2, nullptr},
      {"unknown command", [](auto&, auto&) {}, "pack", 2, nullptr},
  };
  for (const Case& c : cases) {
    // Each row starts from an empty folder, since a bad picture left by the row before would set
    // off its own fault.
    std::filesystem::remove_all("src");
    std::filesystem::create_directory("src");
    c.prepare(small, good);
    ToolRun r = RunTexpack(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    // Three depths of check: the exact text where it is given; for other failures with code 1,
    // just that there is a single line; for bad usage, the tool's name in front and the pointer to
    // --help.
    if (c.line != nullptr) {
      EXPECT_EQ(r.err, c.line) << c.name;
    } else if (c.exitCode == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    } else {
      EXPECT_EQ(r.err.rfind("tarsk-texpack: ", 0), 0u) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find("(tarsk-texpack --help tells the usage)\n"), std::string::npos) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists("p.bin")) << c.name;
  }
  // Two pictures for one slot.
  std::filesystem::remove_all("src");
  std::filesystem::create_directory("src");
  WritePng("src/slot05.png", good.data(), 128, 128);
  WritePng("src/05-door.png", good.data(), 128, 128);
  ToolRun twice = RunTexpack("build --from src -o p.bin");
  EXPECT_EQ(twice.exitCode, 1);
  // The match stops at the folder, so it does not matter which of the two file names is reported.
  EXPECT_NE(twice.err.find("slot 5 is given by src/"), std::string::npos) << twice.err;
}

TEST_F(Texpack, HelpVersionAndTheEpisodeArt) {
  ToolRun help = RunTexpack("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: tarsk-texpack build [--from DIR] -o FILE\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("slotNN.png or NN-name.png"), std::string::npos);
  EXPECT_EQ(RunTexpack("-h").out, help.out);
  // Only the name is compared, so the test does not change with the version number.
  EXPECT_EQ(RunTexpack("--version").out.rfind("tarsk-texpack ", 0), 0u);

  // The billboards: standing on the transparent colour, each with something drawn, and a pack the game takes.
  ASSERT_EQ(RunTexpack("art -o art").exitCode, 0);
  for (const char* name : {"06-key.png", "12-switch.png", "13-enemy.png", "14-health.png", "15-ammo.png"}) {
    std::vector<uint32_t> p = ReadPicture(std::string("art/") + name);
    // Stops before p[0] is read, which an empty vector does not have.
    ASSERT_FALSE(p.empty()) << name;
    EXPECT_EQ(p[0], kTransparentColour) << name;
    EXPECT_GT(std::count_if(p.begin(), p.end(), [](uint32_t t) { return t != kTransparentColour; }), 1000) << name;
  }
  // Takes the folder just as art left it, so a file there with a bad name or size would fail the
  // build.
  ASSERT_EQ(RunTexpack("build --from art -o art.bin").exitCode, 0);
}

}  // namespace

// Building and unpacking texture packs: PNG files in, "TKTX" out, and back.
#include "tools/common/pack_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "tools/common/png_io.h"
#include "world/content_names.h"

namespace {

// Converts between a folder of PNG files and a texture pack, always starting from a TextureAtlas
// filled by GenerateTextures, so slots without a picture of their own still have one. BuildPack
// maps file names to slots, reads each picture over its slot and hands the atlas to WritePack,
// which proves the result with the engine's loader before renaming it into place. UnpackPack runs
// the same loader the other way and writes every slot out. Lower functions return a problem as
// text; BuildPack and UnpackPack print it and return 1.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

int Fail(const std::string& subject, const std::string& problem) {
  std::fprintf(stderr, "tarsk-texpack: %s: %s\n", subject.c_str(), problem.c_str());
  return 1;
}

// PNG stores its integers with the high byte first: 00 00 00 80 is 128.
uint32_t ReadBe32(const uint8_t* b) {
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The pack's bytes: magic, version, count, then count textures of little-endian texels.
std::vector<uint8_t> PackBytes(const TextureAtlas& atlas, int count) {
  std::vector<uint8_t> bytes = {'T',
                                'K',
                                'T',
                                'X',
                                static_cast<uint8_t>(kTexturePackVersion),
                                static_cast<uint8_t>(kTexturePackVersion >> 8),
                                static_cast<uint8_t>(count),
                                static_cast<uint8_t>(count >> 8)};
  bytes.reserve(kTexturePackHeaderBytes + static_cast<size_t>(count) * kTextureBytes);
  for (int s = 0; s < count; ++s) {
    for (uint32_t texel : atlas.slots[s]) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(texel >> shift));
    }
  }
  return bytes;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered data and can fail on a full disk, so its result counts too. It comes
  // first in the expression so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

std::string SlotFileName(int slot) {
  char name[16];
  std::snprintf(name, sizeof name, "slot%02d.png", slot);
  return name;
}

}  // namespace

// Lowercases ASCII letters only, strips ".png" and takes two digits from either form: "SLOT07.PNG"
// and "07-brick.png" both give 7. "07-.png" gives -1, since the second form needs at least one
// character after the dash.
int SlotOfFileName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".png") != 0) return -1;
  const std::string stem = lower.substr(0, lower.size() - 4);
  std::string digits;
  if (stem.size() == 6 && stem.compare(0, 4, "slot") == 0) {
    digits = stem.substr(4);
  } else if (stem.size() >= 4 && stem[2] == '-') {
    digits = stem.substr(0, 2);
  } else {
    return -1;
  }
  // Both branches above leave exactly two characters, so these indexes are in range.
  if (!IsDigit(digits[0]) || !IsDigit(digits[1])) return -1;
  int slot = (digits[0] - '0') * 10 + (digits[1] - '0');
  return slot < kTextureSlots ? slot : -1;
}

bool ReadTexturePng(const std::string& path, uint32_t* texture, std::string& problem) {
  // The signature and the IHDR chunk first, so a wrong file gets a reason of its own.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    problem = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  // 24 bytes reach just far enough: signature at 0, chunk length at 8, "IHDR" at 12, width at 16,
  // height at 20.
  uint8_t head[24] = {};
  size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < 8 || std::memcmp(head, kPngSignature, 8) != 0) {
    problem = "is not a PNG file";
    return false;
  }
  if (got < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0) {
    problem = "is a damaged PNG file (no image header)";
    return false;
  }
  const uint32_t w = ReadBe32(head + 16);
  const uint32_t h = ReadBe32(head + 20);
  // Checked before decoding, so a picture of the wrong size is reported with its real dimensions
  // and not as damaged.
  if (w != static_cast<uint32_t>(kTextureSize) || h != static_cast<uint32_t>(kTextureSize)) {
    problem = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, a texture must be 128x128";
    return false;
  }
  int width = 0;
  int height = 0;
  // ReadPng opens the path anew, so the size it reports is checked again.
  if (!ReadPng(path.c_str(), texture, kTextureTexels, &width, &height) || width != kTextureSize ||
      height != kTextureSize) {
    problem = "is a damaged PNG file (cannot decode it)";
    return false;
  }
  return true;
}

std::string WritePack(const TextureAtlas& atlas, int count, const std::string& outPath) {
  const std::vector<uint8_t> bytes = PackBytes(atlas, count);
  // Written beside the output, loaded as the game loads it, and renamed into place only when it comes back
  // exactly as meant.
  const std::string temporary = outPath + ".part";
  if (!WriteWholeFile(temporary, bytes)) return temporary + ": cannot write: " + std::strerror(errno);
  auto loaded = std::make_unique<TextureAtlas>();
  // The loader replaces only the slots the pack holds; the rest must already have the generated
  // pictures for the comparison below to match.
  GenerateTextures(*loaded);
  auto staging = std::make_unique<TexturePackStaging>();
  TexturePackError error;
  if (LoadTexturePackFrom(temporary.c_str(), *loaded, *staging, &error) == 0) {
    std::remove(temporary.c_str());
    char reason[160];
    return outPath + ": the game would refuse it: " + FormatTexturePackError(error, reason, sizeof reason);
  }
  // Compares every slot, not just the first count. An atlas whose slots from count on differ from
  // the generated pictures is therefore refused.
  if (std::memcmp(loaded->slots, atlas.slots, sizeof atlas.slots) != 0) {
    std::remove(temporary.c_str());
    return outPath + ": the game would not read back the textures written";
  }
  if (std::rename(temporary.c_str(), outPath.c_str()) != 0) {
    std::remove(temporary.c_str());
    return outPath + ": cannot write: " + std::strerror(errno);
  }
  return "";
}

int BuildPack(const std::string& fromDir, const std::string& outPath) {
  auto atlas = std::make_unique<TextureAtlas>();
  GenerateTextures(*atlas);
  // With no pictures given, the pack still holds slot 0.
  int count = 1;
  if (!fromDir.empty()) {
    std::error_code failure;
    std::filesystem::directory_iterator it(fromDir, failure);
    if (failure) return Fail(fromDir, "cannot read the folder: " + failure.message());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : it) files.push_back(entry.path());
    std::string given[kTextureSlots];
    // The folder is listed in no particular order, so which of two clashing files gets named in
    // the message can vary.
    for (const std::filesystem::path& file : files) {
      const std::string name = file.filename().string();
      std::string lower = name;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      // Other file types are skipped, but a .png whose name gives no slot is an error, so a
      // mistyped name cannot be left out unnoticed.
      if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".png") != 0) continue;  // notes, sources
      const int slot = SlotOfFileName(name);
      if (slot < 0) return Fail(file.string(), "names no slot: call it slotNN.png or NN-name.png, NN 00..15");
      // "slot03.png" and "03-door.png" are different files for the same slot; neither is
      // preferred.
      if (!given[slot].empty())
        return Fail(file.string(), "slot " + std::to_string(slot) + " is given by " + given[slot] + " too");
      given[slot] = file.string();
    }
    for (int slot = 0; slot < kTextureSlots; ++slot) {
      if (given[slot].empty()) continue;
      std::string problem;
      if (!ReadTexturePng(given[slot], atlas->slots[slot], problem)) return Fail(given[slot], problem);
      // Slots are visited in rising order, so the last one given decides. With only 2 and 5 given
      // the count is 6, and slots 0, 1, 3 and 4 go into the pack with their generated pictures.
      count = slot + 1;
    }
  }
  const std::string problem = WritePack(*atlas, count, outPath);
  // WritePack's text already begins with the file name, so it is printed directly and not through
  // Fail.
  if (!problem.empty()) {
    std::fprintf(stderr, "tarsk-texpack: %s\n", problem.c_str());
    return 1;
  }
  const size_t bytes = kTexturePackHeaderBytes + static_cast<size_t>(count) * kTextureBytes;
  std::printf("%s: %d %s, %zu bytes\n", outPath.c_str(), count, count == 1 ? "texture" : "textures", bytes);
  return 0;
}

int UnpackPack(const std::string& packPath, const std::string& outDir) {
  auto atlas = std::make_unique<TextureAtlas>();
  // Must come before the load: slots past the pack's count keep what is painted here.
  GenerateTextures(*atlas);
  auto staging = std::make_unique<TexturePackStaging>();
  TexturePackError error;
  if (LoadTexturePackFrom(packPath.c_str(), *atlas, *staging, &error) == 0) {
    if (error.fault == TexturePackFault::kCannotOpen) return Fail(packPath, "cannot open the file");
    if (error.fault == TexturePackFault::kIsDirectory) return Fail(packPath, kIsDirectoryText);
    char reason[160];
    return Fail(packPath, std::string("invalid: ") + FormatTexturePackError(error, reason, sizeof reason));
  }
  std::error_code failure;
  // A folder that already exists is not a failure.
  std::filesystem::create_directories(outDir, failure);
  if (failure) return Fail(outDir, "cannot make the folder: " + failure.message());
  // All slots are written, whatever the pack's count, so building again from this folder gives a
  // pack of kTextureSlots textures. A failed write stops the loop and leaves the earlier files in
  // place.
  for (int slot = 0; slot < kTextureSlots; ++slot) {
    const std::string path = (std::filesystem::path(outDir) / SlotFileName(slot)).string();
    if (!WritePng(path.c_str(), atlas->slots[slot], kTextureSize, kTextureSize)) return Fail(path, "cannot write");
  }
  return 0;
}

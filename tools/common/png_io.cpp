// PNG reading and writing through stb_image and stb_image_write (header-only, so every platform the tools
// build on, Windows included, takes the same code path). Only the pixels are a contract: the compressed
// bytes may differ from another encoder's.
#include "tools/common/png_io.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <vector>

#include "platform/platform.h"

bool WritePng(const char* path, const uint32_t* pixels, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // Encoded in memory, then written through a part file renamed over the old picture.
  std::vector<uint8_t> png;
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<const uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), bytes,
                                                        bytes + size);
  };
  if (stbi_write_png_to_func(append, &png, w, h, 3, rgb.data(), w * 3) == 0) return false;
  platform::File file;
  if (!platform::StartFileReplacing(path, &file)) return false;
  const bool written = platform::WriteFile(file, png.data(), png.size()) == static_cast<int64_t>(png.size());
  return platform::FinishFileReplacing(path, file, written);
}

bool ReadPng(const char* path, uint32_t* pixels, size_t capacity, int* w, int* h) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The size first, so a picture too large is refused before it is decoded.
  if (stbi_info(path, &width, &height, &channels) == 0) return false;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || count > capacity) return false;
  // Three channels asked for: grey is spread to RGB, palettes are expanded, 16-bit samples keep their high
  // byte and alpha is dropped.
  stbi_uc* rgb = stbi_load(path, &width, &height, &channels, 3);
  if (rgb == nullptr) return false;
  if (static_cast<size_t>(width) * static_cast<size_t>(height) != count) {
    stbi_image_free(rgb);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    pixels[i] =
        (static_cast<uint32_t>(rgb[i * 3]) << 16) | (static_cast<uint32_t>(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  }
  stbi_image_free(rgb);
  *w = width;
  *h = height;
  return true;
}

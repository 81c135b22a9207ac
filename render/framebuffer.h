// The 320×240 frame every picture is composed in: 0x00RRGGBB pixels, row-major, top row first.
#pragma once

#include <cstdint>

constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 240;
constexpr int32_t kScreenPixels = kScreenWidth * kScreenHeight;

struct Framebuffer {
  uint32_t pixels[kScreenPixels] = {};  // pixel (x, y) is pixels[y * 320 + x]
};

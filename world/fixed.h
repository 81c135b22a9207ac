// Fixed-point and colour helpers shared by every subsystem. Directions and trigonometry are 16.16
// (65536 = 1.0); products with coordinates are formed in 64 bits and shifted arithmetically.
#pragma once

#include <cstdint>

// (a × b) >> shift, the product formed in signed 64 bits, the low 32 bits of the shifted result kept.
constexpr int32_t MulShift(int64_t a, int64_t b, int shift) { return static_cast<int32_t>((a * b) >> shift); }

// A 16.16 product: (a × b) >> 16 in 64 bits, low 32 bits kept.
constexpr int32_t Mul16(int64_t a, int64_t b) { return MulShift(a, b, 16); }

// Halves each channel of a 0x00RRGGBB colour, dropping each channel's lowest bit.
constexpr uint32_t HalveColour(uint32_t colour) { return (colour & 0xFEFEFEu) >> 1; }

// 50 % blend of two colours, each channel averaged without carries between channels.
constexpr uint32_t AverageColours(uint32_t a, uint32_t b) {
  return ((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu);
}

// Adds add to every channel of colour, each channel saturating at 0xFF.
constexpr uint32_t AddColourSaturated(uint32_t colour, uint32_t add) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t c = ((colour >> shift) & 0xFFu) + ((add >> shift) & 0xFFu);
    out |= (c > 0xFFu ? 0xFFu : c) << shift;
  }
  return out;
}

// PNG files of 0x00RRGGBB frames for the tools and tests (the engine itself never reads or writes PNG).
#pragma once

#include <cstddef>
#include <cstdint>

// Writes a w × h frame of 0x00RRGGBB pixels (row-major, top row first) as an 8-bit RGB PNG.
// The file is written beside path and renamed over it, so the old file stays as it was on a failure.
// Returns false when the file cannot be written (platform::FileReplacingFailure() then says why).
bool WritePng(const char* path, const uint32_t* pixels, int w, int h);

// Reads a PNG of any colour type into pixels as 0x00RRGGBB (alpha dropped), row-major, top row first.
// The image must fit: width × height ≤ capacity pixels. Sets *w and *h. Returns false when the file is
// missing, not a PNG, or too large; pixels are then unspecified.
bool ReadPng(const char* path, uint32_t* pixels, size_t capacity, int* w, int* h);

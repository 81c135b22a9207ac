// F12: the current frame saved as "screenshot.bmp", a 32-bit top-down bitmap, replacing any earlier one.
#pragma once

#include <cstdint>

struct Framebuffer;

constexpr const char* kScreenshotFileName = "screenshot.bmp";
constexpr uint32_t kScreenshotHeaderBytes = 54;
constexpr uint32_t kScreenshotFileBytes = 307254;

// Writes the 54-byte header and the frame as it lies in memory. A file that cannot be created means no
// screenshot; nothing is reported.
void TakeScreenshot(const Framebuffer& frame);

// The screenshot file.
#include "app/screenshot.h"

#include <bit>
#include <cstdio>

#include "platform/platform.h"
#include "render/framebuffer.h"

namespace {

// The bitmap header is a constant: nothing in it depends on the frame.
constexpr uint8_t kHeader[kScreenshotHeaderBytes] = {
    'B',  'M',               // bfType
    0x36, 0xB0, 0x04, 0x00,  // bfSize 307254
    0,    0,    0,    0,     // bfReserved1, bfReserved2
    54,   0,    0,    0,     // bfOffBits
    40,   0,    0,    0,     // biSize
    0x40, 0x01, 0,    0,     // biWidth 320
    0x10, 0xFF, 0xFF, 0xFF,  // biHeight -240: top row first
    1,    0,                 // biPlanes
    32,   0,                 // biBitCount
    0,    0,    0,    0,     // biCompression: uncompressed
    0x00, 0xB0, 0x04, 0x00,  // biSizeImage 307200
    0,    0,    0,    0,     // biXPelsPerMeter
    0,    0,    0,    0,     // biYPelsPerMeter
    0,    0,    0,    0,     // biClrUsed
    0,    0,    0,    0,     // biClrImportant
};

// Pixels are written as they lie in memory, which is the file's byte order (blue, green, red, 0) only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little);
static_assert(kScreenshotHeaderBytes + sizeof(Framebuffer::pixels) == kScreenshotFileBytes);

void ReportScreenshotFailure() {
  char text[256];
  std::snprintf(text, sizeof text, "cannot write %s in the working folder: %s", kScreenshotFileName,
                platform::FileReplacingFailure());
  platform::ReportProblem(text);
}

}  // namespace

void TakeScreenshot(const Framebuffer& frame) {
  // Written beside the old screenshot and renamed over it: a failure leaves the old one as it was.
  platform::File file;
  if (!platform::StartFileReplacing(kScreenshotFileName, &file)) {
    ReportScreenshotFailure();
    return;
  }
  bool written = platform::WriteFile(file, kHeader, sizeof kHeader) == static_cast<int64_t>(sizeof kHeader);
  written = written && platform::WriteFile(file, frame.pixels, sizeof frame.pixels) ==
                           static_cast<int64_t>(sizeof frame.pixels);
  const bool kept = platform::FinishFileReplacing(kScreenshotFileName, file, written);
  if (!kept) ReportScreenshotFailure();
}

// The presentation policy every back end follows: the scale and place of the frame, the start window on a
// small screen, the pacing of presents, and the CPU enlargement (SSE2 against the plain path). The web page
// asks the same rule through its export, so the page and the desktop cannot differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/present_policy.h"

namespace {

using platform::PresentRect;

constexpr int kW = 320;
constexpr int kH = 240;

TEST(PresentPolicy, TheFrameGoesFourTimesToTheWindowsCornerAndFullscreenCentredAtTheLargestScale) {
  struct Case {
    int outputW, outputH, windowW, windowH;
    bool fullscreen;
    int scale, x, y;
  };
  const Case cases[] = {
      {1280, 960, 1280, 960, false, 4, 0, 0},    // the window as made
      {1920, 1200, 1920, 1200, false, 4, 0, 0},  // a larger or maximised window keeps ×4 at the corner
      {700, 500, 700, 500, false, 2, 0, 0},      // a smaller one: the largest that fits, never cut
      {319, 239, 319, 239, false, 1, 0, 0},      // at least 1
      {2560, 1920, 1280, 960, false, 8, 0, 0},   // a drawable of two pixels per window unit
      {1400, 1100, 1400, 1100, true, 4, 60, 70}, {1920, 1080, 1920, 1080, true, 4, 320, 60},
      {1366, 768, 1366, 768, true, 3, 203, 24},  {3840, 2160, 3840, 2160, true, 9, 480, 0},
      {0, 0, 1280, 960, false, 4, 0, 0},  // an output that does not say its size
  };
  for (const Case& c : cases) {
    PresentRect r = platform::PlaceFrame(kW, kH, c.outputW, c.outputH, c.windowW, c.windowH, c.fullscreen);
    EXPECT_EQ(r.scale, c.scale) << c.outputW << "x" << c.outputH << (c.fullscreen ? " fullscreen" : "");
    EXPECT_EQ(r.x, c.x) << c.outputW << "x" << c.outputH;
    EXPECT_EQ(r.y, c.y) << c.outputW << "x" << c.outputH;
    EXPECT_EQ(r.width, kW * c.scale);
    EXPECT_EQ(r.height, kH * c.scale);
  }
}

TEST(PresentPolicy, TheWindowStartsAtTheLargestScaleThatFitsTheWorkAreaAndInsideIt) {
  struct Case {
    platform::WorkArea area;
    int decorationW, decorationH;
    int scale, x, y;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 16, 39, 4, 100, 50},  // room enough: ×4 where asked
      {{0, 0, 1920, 1040}, 16, 39, 4, 100, 41},  // ×4, moved up the least to fit above the taskbar
      {{0, 0, 1366, 728}, 16, 39, 2, 100, 50},   // a 1366×768 screen less its taskbar: ×3 would not fit
      {{0, 0, 1366, 768}, 0, 0, 3, 100, 48},     // the client area alone in 768 rows: ×3, moved up to fit
      {{0, 0, 1024, 600}, 16, 39, 2, 100, 50},
      {{0, 0, 300, 200}, 0, 0, 1, 0, 0},           // smaller than one frame: ×1 at the area's corner
      {{1920, 0, 1280, 1024}, 0, 0, 4, 1920, 50},  // a second monitor: moved onto it
      {{0, 0, 0, 0}, 16, 39, 4, 100, 50},          // the work area unknown
  };
  for (const Case& c : cases) {
    PresentRect r = platform::StartWindowPlacement(c.area, c.decorationW, c.decorationH, kW, kH, 100, 50);
    EXPECT_EQ(r.scale, c.scale) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(r.width, kW * c.scale);
    EXPECT_EQ(r.height, kH * c.scale);
    EXPECT_EQ(r.x, c.x) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(r.y, c.y) << c.area.width << "x" << c.area.height;
  }
}

TEST(PresentPolicy, AFrameIsPresentedOnlyWhenNewAndAtMostOncePerRefresh) {
  static platform::PresentPacing pacing;  // large: kept off the stack
  pacing = platform::PresentPacing{};
  pacing.refreshInterval = platform::RefreshInterval(1'000'000, 60);  // 16 666 counts
  EXPECT_EQ(pacing.refreshInterval, 16666u);
  EXPECT_EQ(platform::RefreshInterval(1'000'000, 0), 16666u);  // unknown: 60 Hz
  std::vector<uint32_t> a(kW * kH, 0x112233);
  std::vector<uint32_t> b = a;
  b[kW * kH - 1] = 0x445566;
  using platform::PresentStep;
  uint64_t t = 1000;
  EXPECT_EQ(platform::LookAtFrame(pacing, a.data(), kW, kH, t), PresentStep::kPresent);  // the first
  EXPECT_EQ(platform::NextLookAt(pacing), 0u);
  EXPECT_EQ(platform::LookAtFrame(pacing, b.data(), kW, kH, t + 1000), PresentStep::kSkip);  // too soon
  const uint64_t due = platform::NextLookAt(pacing);
  EXPECT_GT(due, t + 1000);
  EXPECT_LE(due, t + pacing.refreshInterval);
  EXPECT_EQ(platform::LookAtFrame(pacing, b.data(), kW, kH, due), PresentStep::kPresent);  // not lost
  EXPECT_EQ(platform::NextLookAt(pacing), 0u);
  t = due + pacing.refreshInterval;
  EXPECT_EQ(platform::LookAtFrame(pacing, b.data(), kW, kH, t), PresentStep::kSkip);  // the one on screen
  pacing.presentNeeded = true;  // the window lost its picture
  t += pacing.refreshInterval;
  EXPECT_EQ(platform::LookAtFrame(pacing, b.data(), kW, kH, t), PresentStep::kPresent);
  t += pacing.refreshInterval;
  EXPECT_EQ(platform::LookAtFrame(pacing, a.data(), kW, kH, t), PresentStep::kPresent);
  // The held frame handed again is not looked at, unless it was passed over or the picture was lost.
  t += pacing.refreshInterval;
  EXPECT_EQ(platform::LookAtFrame(pacing, a.data(), kW, kH, t), PresentStep::kSkip);  // looked at: on screen
  EXPECT_EQ(platform::LookAtHeldFrame(pacing, a.data(), kW, kH, t + pacing.refreshInterval), PresentStep::kSkip);
  EXPECT_EQ(platform::LookAtFrame(pacing, b.data(), kW, kH, t + 1), PresentStep::kSkip);      // passed over
  EXPECT_EQ(platform::LookAtHeldFrame(pacing, b.data(), kW, kH, t + 2), PresentStep::kSkip);  // still too soon
  EXPECT_EQ(platform::LookAtHeldFrame(pacing, b.data(), kW, kH, t + pacing.refreshInterval),
            PresentStep::kPresent);
  pacing.presentNeeded = true;
  t += 2 * pacing.refreshInterval;
  EXPECT_EQ(platform::LookAtHeldFrame(pacing, b.data(), kW, kH, t), PresentStep::kPresent);
  // Without an interval (the browser paces) only a change counts.
  pacing.refreshInterval = 0;
  EXPECT_EQ(platform::LookAtFrame(pacing, b.data(), kW, kH, t), PresentStep::kSkip);
  EXPECT_EQ(platform::LookAtFrame(pacing, a.data(), kW, kH, t), PresentStep::kPresent);
}

TEST(PresentPolicy, TheCpuEnlargementIsThePlainOnePixelForPixelAtEveryScale) {
  // Odd sizes leave a tail of the SSE2 loop; a pitch wider than the picture must keep the rest untouched.
  for (int width : {320, 7, 1}) {
    const int height = width == 320 ? 240 : 3;
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    for (int scale = 1; scale <= 6; ++scale) {
      const size_t pitch = static_cast<size_t>(width) * scale + 5;
      const size_t rows = static_cast<size_t>(height) * scale;
      std::vector<uint32_t> fast(pitch * rows, 0xDEADBEEF);
      std::vector<uint32_t> plain(pitch * rows, 0xDEADBEEF);
      platform::ScaleFrame(frame.data(), width, height, scale, fast.data(), pitch);
      platform::ScaleFramePlain(frame.data(), width, height, scale, plain.data(), pitch);
      ASSERT_EQ(fast, plain) << width << " wide at ×" << scale;
      for (size_t y = 0; y < rows; y += static_cast<size_t>(scale)) {
        for (int x = 0; x < width * scale; ++x) {
          ASSERT_EQ(plain[y * pitch + static_cast<size_t>(x)],
                    frame[(y / static_cast<size_t>(scale)) * static_cast<size_t>(width) +
                          static_cast<size_t>(x / scale)]);
        }
        ASSERT_EQ(plain[y * pitch + pitch - 1], 0xDEADBEEFu);
      }
    }
  }
}

TEST(PresentPolicy, BlackAroundThePictureAndNothingInIt) {
  constexpr int kAreaW = 10;
  constexpr int kAreaH = 8;
  std::vector<uint32_t> area(kAreaW * kAreaH, 0xFFFFFF);
  PresentRect r;
  r.x = 2;
  r.y = 3;
  r.width = 5;
  r.height = 4;
  platform::BlackenAround(area.data(), kAreaW, kAreaW, kAreaH, r);
  for (int y = 0; y < kAreaH; ++y) {
    for (int x = 0; x < kAreaW; ++x) {
      bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      EXPECT_EQ(area[y * kAreaW + x], inside ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  }
}

// The page has no scale rule of its own: it asks the game's (the export of the web back end).
TEST(PresentPolicy, ThePageAsksTheGamesScaleRule) {
  std::ifstream page(TARSK_SOURCE_DIR "/web/page.js");
  ASSERT_TRUE(page) << "web/page.js";
  std::stringstream text;
  text << page.rdbuf();
  const std::string js = text.str();
  EXPECT_NE(js.find("Module._tarsk_web_fit_scale("), std::string::npos);
  EXPECT_EQ(js.find("Math.floor(Math.min("), std::string::npos) << "the page computes a scale itself";
  EXPECT_EQ(platform::LargestWholeScale(1366, 700, kW, kH), 2);
  EXPECT_EQ(platform::LargestWholeScale(100, 100, kW, kH), 1);
}

}  // namespace

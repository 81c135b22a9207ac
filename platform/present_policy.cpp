// The presentation policy every back end follows: scales, placement, pacing, and the CPU enlargement.
#include "platform/present_policy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

int Smaller(int a, int b) { return a < b ? a : b; }

// The start of a span of length `size` placed at `preferred` and moved the least to lie inside [lo, lo + room)
// (at lo when it is longer than the room).
int MoveInside(int preferred, int size, int lo, int room) {
  if (preferred + size > lo + room) preferred = lo + room - size;
  if (preferred < lo) preferred = lo;
  return preferred;
}

// The least time between two looks: a refresh interval less a quarter, the jitter of the timers that wake the
// main loop (a pass woken a little early for a tick is not made to wait for a second wake-up).
uint64_t LookGap(const PresentPacing& pacing) { return pacing.refreshInterval - pacing.refreshInterval / 4; }

}  // namespace

int LargestWholeScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
  if (frameWidth <= 0 || frameHeight <= 0) return 1;
  int scale = Smaller(areaWidth / frameWidth, areaHeight / frameHeight);
  return scale < 1 ? 1 : scale;
}

PresentRect StartWindowPlacement(const WorkArea& workArea, int decorationWidth, int decorationHeight,
                                 int frameWidth, int frameHeight, int preferredX, int preferredY) {
  PresentRect r;
  r.scale = kWindowScale;
  if (workArea.width > 0 && workArea.height > 0) {
    int fits = LargestWholeScale(workArea.width - decorationWidth, workArea.height - decorationHeight, frameWidth,
                                 frameHeight);
    r.scale = Smaller(fits, kWindowScale);
  }
  r.width = frameWidth * r.scale;
  r.height = frameHeight * r.scale;
  r.x = preferredX;
  r.y = preferredY;
  if (workArea.width > 0 && workArea.height > 0) {
    r.x = MoveInside(preferredX, r.width + decorationWidth, workArea.x, workArea.width);
    r.y = MoveInside(preferredY, r.height + decorationHeight, workArea.y, workArea.height);
  }
  return r;
}

PresentRect PlaceFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight, int windowWidth,
                       int windowHeight, bool fullscreen) {
  PresentRect r;
  if (outputWidth <= 0 || outputHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
    r.scale = kWindowScale;
  } else {
    r.scale = LargestWholeScale(outputWidth, outputHeight, frameWidth, frameHeight);
    if (!fullscreen) {
      // At most kWindowScale window units a pixel: more output pixels where the output is denser.
      int limit = kWindowScale;
      if (windowWidth > 0 && windowHeight > 0) {
        limit = Smaller(kWindowScale * outputWidth / windowWidth, kWindowScale * outputHeight / windowHeight);
      }
      if (limit < r.scale) r.scale = limit;
      if (r.scale < 1) r.scale = 1;
    }
  }
  r.width = frameWidth * r.scale;
  r.height = frameHeight * r.scale;
  if (fullscreen) {
    if (outputWidth > r.width) r.x = (outputWidth - r.width) / 2;
    if (outputHeight > r.height) r.y = (outputHeight - r.height) / 2;
  }
  return r;
}

uint64_t RefreshInterval(uint64_t counterFrequency, int hz) {
  if (hz <= 1) hz = kAssumedRefreshHz;
  return counterFrequency / static_cast<uint64_t>(hz);
}

PresentStep LookAtFrame(PresentPacing& pacing, const uint32_t* pixels, int width, int height, uint64_t now) {
  if (pacing.lookedOnce && now - pacing.lastLookAt < LookGap(pacing)) {
    pacing.framePassedOver = true;
    return PresentStep::kSkip;
  }
  pacing.lastLookAt = now;
  pacing.lookedOnce = true;
  pacing.framePassedOver = false;
  if (width > kMaxPresentWidth || height > kMaxPresentHeight) {
    pacing.shownWidth = 0;
    pacing.shownHeight = 0;
    pacing.presentNeeded = false;
    return PresentStep::kPresent;
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
  bool same = pacing.shownWidth == width && pacing.shownHeight == height &&
              std::memcmp(pacing.shownPixels, pixels, bytes) == 0;
  if (same && !pacing.presentNeeded) return PresentStep::kSkip;
  if (!same) {
    std::memcpy(pacing.shownPixels, pixels, bytes);
    pacing.shownWidth = width;
    pacing.shownHeight = height;
  }
  pacing.presentNeeded = false;
  return PresentStep::kPresent;
}

PresentStep LookAtHeldFrame(PresentPacing& pacing, const uint32_t* pixels, int width, int height, uint64_t now) {
  if (!pacing.framePassedOver && !pacing.presentNeeded && pacing.lookedOnce) return PresentStep::kSkip;
  return LookAtFrame(pacing, pixels, width, height, now);
}

uint64_t NextLookAt(const PresentPacing& pacing) {
  if (!pacing.framePassedOver) return 0;
  uint64_t at = pacing.lastLookAt + LookGap(pacing);
  return at == 0 ? 1 : at;
}

void ScaleFramePlain(const uint32_t* pixels, int width, int height, int scale, uint32_t* out, size_t outPitch) {
  const size_t rowPixels = static_cast<size_t>(width) * static_cast<size_t>(scale);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    uint32_t* first = out + static_cast<size_t>(y) * static_cast<size_t>(scale) * outPitch;
    uint32_t* o = first;
    for (int x = 0; x < width; ++x) {
      for (int i = 0; i < scale; ++i) *o++ = source[x];
    }
    for (int i = 1; i < scale; ++i) std::memcpy(first + static_cast<size_t>(i) * outPitch, first, rowPixels * 4);
  }
}

void ScaleFrame(const uint32_t* pixels, int width, int height, int scale, uint32_t* out, size_t outPitch) {
#if defined(__SSE2__)
  // Scales 2 and 4 (the window's and the common fullscreen ones) widen four pixels at a time; the first row of
  // each block is written so, and the block's other rows are copies of it.
  if (scale == 2 || scale == 4) {
    const size_t rowPixels = static_cast<size_t>(width) * static_cast<size_t>(scale);
    const int whole = width & ~3;
    for (int y = 0; y < height; ++y) {
      const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
      uint32_t* first = out + static_cast<size_t>(y) * static_cast<size_t>(scale) * outPitch;
      uint32_t* o = first;
      int x = 0;
      for (; x < whole; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));  // a b c d
        __m128i low = _mm_unpacklo_epi32(p, p);                                     // a a b b
        __m128i high = _mm_unpackhi_epi32(p, p);                                    // c c d d
        if (scale == 2) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), low);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), high);
          o += 8;
        } else {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi64(low, low));         // a a a a
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi64(low, low));     // b b b b
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpacklo_epi64(high, high));   // c c c c
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm_unpackhi_epi64(high, high));  // d d d d
          o += 16;
        }
      }
      for (; x < width; ++x) {
        for (int i = 0; i < scale; ++i) *o++ = source[x];
      }
      for (int i = 1; i < scale; ++i) {
        std::memcpy(first + static_cast<size_t>(i) * outPitch, first, rowPixels * 4);
      }
    }
    return;
  }
#endif
  ScaleFramePlain(pixels, width, height, scale, out, outPitch);
}

void BlackenAround(uint32_t* out, size_t outPitch, int width, int height, const PresentRect& r) {
  auto fill = [&](int x0, int y0, int x1, int y1) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width) x1 = width;
    if (y1 > height) y1 = height;
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) {
      std::memset(out + static_cast<size_t>(y) * outPitch + static_cast<size_t>(x0), 0,
                  static_cast<size_t>(x1 - x0) * 4);
    }
  };
  fill(0, 0, width, r.y);                           // above
  fill(0, r.y + r.height, width, height);           // below
  fill(0, r.y, r.x, r.y + r.height);                // left
  fill(r.x + r.width, r.y, width, r.y + r.height);  // right
}

}  // namespace platform

// How a frame reaches the screen, the same for every back end: the whole scale it is shown at (4 in a
// window, less when the window or the screen's work area is smaller; fullscreen and the page, the largest
// that fits), where it goes (a window's top-left corner; fullscreen, centred on black), when a frame is
// presented (only when it differs from the one on screen, at most once per refresh of the display), and the
// nearest-neighbour enlargement of the CPU present path. Plain arithmetic on sizes and pixels: no system
// header, no state of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kWindowScale = 4;        // in a window, each frame pixel becomes a 4×4 block: 1280×960
constexpr int kAssumedRefreshHz = 60;  // when the display does not say
constexpr int kMaxPresentWidth = 320;  // the largest frame a back end keeps a copy of
constexpr int kMaxPresentHeight = 240;

// The largest whole scale at which a frameWidth × frameHeight frame fits an area, at least 1.
int LargestWholeScale(int areaWidth, int areaHeight, int frameWidth, int frameHeight);

// A rectangle in pixels, and the scale of the frame drawn into it.
struct PresentRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
};

// Where a new window goes: its client area at the largest whole scale up to kWindowScale whose outer size
// (the client area and the window's decorations, decorationWidth × decorationHeight) fits the screen's work
// area, at the preferred position when the window fits there, else moved the least into the work area.
// x and y are the outer window's position, width and height the client area's size.
struct WorkArea {
  int x = 0;
  int y = 0;
  int width = 0;  // 0 or less: unknown, the window is made at kWindowScale where asked
  int height = 0;
};
PresentRect StartWindowPlacement(const WorkArea& workArea, int decorationWidth, int decorationHeight,
                                 int frameWidth, int frameHeight, int preferredX, int preferredY);

// Where the frame goes in an output of outputWidth × outputHeight pixels. In a window (windowWidth ×
// windowHeight in the window system's units, which a high-density display may draw with more pixels): at
// most kWindowScale window units per frame pixel, the largest whole scale that fits, at the top-left corner.
// Fullscreen: the largest whole scale that fits, centred. An unknown output (0) gives kWindowScale at 0, 0.
PresentRect PlaceFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight, int windowWidth,
                       int windowHeight, bool fullscreen);

// The pacing of one back end's presents: the copy of the frame on screen, whether the screen lost its
// picture, and when a frame was last looked at. A back end calls LookAtFrame with each frame it is handed and
// presents only when told to.
struct PresentPacing {
  uint32_t shownPixels[kMaxPresentWidth * kMaxPresentHeight] = {};
  int shownWidth = 0;
  int shownHeight = 0;
  bool presentNeeded = true;     // the picture on screen is gone or moved: present the next frame anyway
  bool framePassedOver = false;  // a frame came sooner than a refresh after the last look and was not shown
  uint64_t refreshInterval = 0;  // counts of the performance counter between two refreshes
  uint64_t lastLookAt = 0;       // when a frame was last presented or found equal to the one shown
  bool lookedOnce = false;
};

// The refresh interval for a display of hz refreshes per second (kAssumedRefreshHz when hz is 1 or less:
// unknown, or a system's "the hardware's default").
uint64_t RefreshInterval(uint64_t counterFrequency, int hz);

enum class PresentStep {
  kSkip,     // nothing to do: too soon after the last look, or the frame is the one on screen
  kPresent,  // present the frame (now held as the one on screen)
};

// Decides what to do with a frame handed over at counter value now: nothing when less than a refresh
// interval (less a quarter, for the jitter of the timers that wake the main loop) has passed since the last look
// (the frame is passed over, not waited for: NextLookAt says when to hand one again), nothing when it equals the
// frame on screen and the screen still has its picture, else present it. A frame larger than kMaxPresentWidth ×
// kMaxPresentHeight is always presented and never held.
PresentStep LookAtFrame(PresentPacing& pacing, const uint32_t* pixels, int width, int height, uint64_t now);

// The same for the frame handed last, handed again: skipped without a look unless it was passed over or
// the screen lost its picture since.
PresentStep LookAtHeldFrame(PresentPacing& pacing, const uint32_t* pixels, int width, int height, uint64_t now);

// The counter value at which a frame passed over should be handed again (the end of the refresh interval of
// the last look), or 0 when none was passed over since.
uint64_t NextLookAt(const PresentPacing& pacing);

// Writes the frame enlarged by scale (nearest neighbour: each pixel a scale × scale block) into the pixels at
// out, whose rows are outPitch pixels apart; out receives width·scale × height·scale pixels. Uses SSE2 where
// the build has it; ScaleFramePlain is the same without it, pixel for pixel.
void ScaleFrame(const uint32_t* pixels, int width, int height, int scale, uint32_t* out, size_t outPitch);
void ScaleFramePlain(const uint32_t* pixels, int width, int height, int scale, uint32_t* out, size_t outPitch);

// Sets the pixels of the width × height area at out (rows outPitch pixels apart) outside the rectangle r to
// black (0).
void BlackenAround(uint32_t* out, size_t outPitch, int width, int height, const PresentRect& r);

}  // namespace platform

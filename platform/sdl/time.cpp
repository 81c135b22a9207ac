// Time for the real program from CLOCK_MONOTONIC: a nanosecond counter (frequency 1e9) that never goes back,
// and the low 32 bits of its milliseconds as the wrapping tick count. Sleeps are nanosleep, which already has
// far finer granularity than 1 ms, so the timer-period calls have nothing to do.
#include <errno.h>
#include <time.h>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

uint64_t PerformanceFrequency() { return kNanosecondsPerSecond; }
uint64_t PerformanceCounter() { return MonotonicNanoseconds(); }
uint32_t TickCountMs() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1'000'000); }

void SleepMs(uint32_t milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void BeginTimerPeriod() {}
void EndTimerPeriod() {}

}  // namespace platform

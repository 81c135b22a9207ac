// Time through kernel32 and winmm: the performance counter, GetTickCount, Sleep, and the 1 ms timer period.
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

// After windows.h: timeapi.h needs its types.
#include <timeapi.h>

namespace platform {

uint64_t PerformanceFrequency() {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<uint64_t>(frequency.QuadPart);
}

uint64_t PerformanceCounter() {
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<uint64_t>(counter.QuadPart);
}

uint32_t TickCountMs() { return static_cast<uint32_t>(::GetTickCount()); }

void SleepMs(uint32_t milliseconds) { ::Sleep(milliseconds); }

void BeginTimerPeriod() { ::timeBeginPeriod(1); }
void EndTimerPeriod() { ::timeEndPeriod(1); }

}  // namespace platform

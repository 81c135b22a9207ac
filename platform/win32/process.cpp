// The end of the program: buffered output flushed, any sound stopped, then ExitProcess with the code.
#include <cstdio>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {

void ExitProcess(int code) {
  StopWave();
  std::fflush(nullptr);
  ::ExitProcess(static_cast<UINT>(code));
}

}  // namespace platform

// The end of the real program: audio stopped and SDL shut down (which also restores the display and takes the
// window away), then std::exit, so buffered output is flushed.
#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {

void ExitProcess(int code) {
  sdl::CloseAudio();
  sdl::StopGamepads();
  SDL_Quit();
  std::exit(code);
}

}  // namespace platform

// Sound through winmm's PlaySoundA: the file is played asynchronously by Windows, which decodes every WAV
// encoding it has a codec for; a new sound replaces the one playing. SND_NODEFAULT: a file that cannot be
// played gives silence, not the system's default sound.
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

// After windows.h: mmsystem.h needs its types.
#include <mmsystem.h>

namespace platform {

void PlayWave(const char* path, bool loop) {
  if (path == nullptr) {
    StopWave();
    return;
  }
  char located[MAX_PATH * 4];
  if (!win32::InContentFolder(path, located, sizeof located)) {
    StopWave();  // a new cue replaces the sound playing, whether or not it can be played
    return;
  }
  DWORD flags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT;
  if (loop) flags |= SND_LOOP;
  ::PlaySoundA(located, nullptr, flags);
}

void StopWave() { ::PlaySoundA(nullptr, nullptr, 0); }

}  // namespace platform

// Sound through winmm. The engine's stream goes out through one waveOut device of 44100 Hz stereo 16-bit with
// three buffers of one tick's block each (at most 50 ms queued): a block fed while all three are queued is
// dropped, and a gap in the feeding is silence. Cues go through PlaySoundA: the file is played asynchronously
// by Windows, which decodes every WAV encoding it has a codec for, and mixed with the stream by the system; a
// new cue replaces the one playing. SND_NODEFAULT: a file that cannot be played gives silence, not the
// system's default sound. PlaySoundA has no volume of its own, so a cue volume of 0 plays no cue and any other
// plays it as the file holds it.
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

// After windows.h: mmsystem.h needs its types.
#include <mmsystem.h>

namespace platform {
namespace {

constexpr int32_t kBlockFrames = 735;  // one game tick at 44100 Hz
constexpr int kBufferCount = 3;
static_assert(kBlockFrames * (kBufferCount - 1) <= kMaxQueuedSoundFrames);

struct StreamOut {
  HWAVEOUT device = nullptr;
  bool tried = false;  // the device was asked for (once per run)
  WAVEHDR headers[kBufferCount] = {};
  int16_t samples[kBufferCount][2 * kBlockFrames] = {};
};
StreamOut gStream;
int32_t gCueVolume = 100;

bool OpenStream() {
  if (gStream.tried) return gStream.device != nullptr;
  gStream.tried = true;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = kSoundStreamRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = kSoundStreamRate * 4;
  if (::waveOutOpen(&gStream.device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    gStream.device = nullptr;
    return false;
  }
  for (int i = 0; i < kBufferCount; ++i) {
    WAVEHDR& h = gStream.headers[i];
    h.lpData = reinterpret_cast<LPSTR>(gStream.samples[i]);
    h.dwBufferLength = sizeof gStream.samples[i];
    ::waveOutPrepareHeader(gStream.device, &h, sizeof h);
    h.dwFlags |= WHDR_DONE;  // free until first written
  }
  return true;
}

}  // namespace

void PlayWave(const char* path, bool loop) {
  if (path == nullptr || gCueVolume == 0) {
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

void SetWaveVolume(int32_t percent) {
  gCueVolume = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  if (gCueVolume == 0) StopWave();
}

void FeedSound(const int16_t* frames, int32_t frameCount) {
  if (frames == nullptr || frameCount <= 0 || !OpenStream()) return;
  while (frameCount > 0) {
    const int32_t n = frameCount < kBlockFrames ? frameCount : kBlockFrames;
    WAVEHDR* free = nullptr;
    for (WAVEHDR& h : gStream.headers) {
      if ((h.dwFlags & WHDR_DONE) != 0) {
        free = &h;
        break;
      }
    }
    if (free == nullptr) return;  // three blocks queued: this one would play too late
    int16_t* out = reinterpret_cast<int16_t*>(free->lpData);
    for (int32_t i = 0; i < 2 * n; ++i) out[i] = frames[i];
    free->dwBufferLength = static_cast<DWORD>(n) * 4;
    free->dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    ::waveOutWrite(gStream.device, free, sizeof *free);
    frames += 2 * n;
    frameCount -= n;
  }
}

}  // namespace platform

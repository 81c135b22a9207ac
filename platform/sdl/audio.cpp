// Sound under SDL2: one voice playing one WAV file, optionally looping. A new sound replaces the one playing.
// The file is read whole into a buffer reserved with the program, and converted to the device format while it
// plays, so nothing is allocated when a sound starts; files larger than the buffer, missing files and formats
// the voice cannot play give silence. Without an audio device every call does nothing.
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/wave_file.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace {

constexpr int kOutputRate = 44100;          // frames per second, signed 16-bit stereo
constexpr size_t kWaveCapacity = 8u << 20;  // 8 MiB: about 47 s of 44.1 kHz 16-bit stereo

alignas(8) uint8_t gWaveBytes[kWaveCapacity];
SDL_AudioDeviceID gDevice = 0;
WaveVoice gVoice;  // the audio thread reads it in the callback; others change it only under the device lock

void MixCallback(void* /*user*/, Uint8* stream, int length) {
  RenderWaveVoice(gVoice, reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

void SilenceVoice() {
  if (gDevice == 0) return;
  SDL_LockAudioDevice(gDevice);
  gVoice.active = false;
  SDL_UnlockAudioDevice(gDevice);
}

}  // namespace

namespace sdl {

void OpenAudio() {
  if (gDevice != 0) return;
  // Without sound hardware (no /dev/snd) only the sound servers are worth asking: probing ALSA there finds
  // nothing and fills standard error with its complaints. An SDL_AUDIODRIVER set by the user is respected.
  const char* requested = SDL_getenv("SDL_AUDIODRIVER");
  if ((requested == nullptr || requested[0] == '\0') && access("/dev/snd", F_OK) != 0) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = MixCallback;
  // No allowed changes: SDL converts to the device's own format behind this one.
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (gDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(gDevice, 0);
}

void CloseAudio() {
  if (gDevice == 0) return;
  SDL_CloseAudioDevice(gDevice);
  gDevice = 0;
  gVoice.active = false;
}

}  // namespace sdl

void PlayWave(const char* path, bool loop) {
  // The sound playing stops first, whether or not the new one can be played.
  SilenceVoice();
  if (gDevice == 0 || path == nullptr) return;
  File file;
  if (!OpenContentFile(path, &file)) return;
  int64_t size = FileSize(file);
  bool read = size > 0 && static_cast<uint64_t>(size) <= kWaveCapacity &&
              ReadFile(file, gWaveBytes, static_cast<size_t>(size)) == size;
  CloseFile(file);
  WaveFormat format;
  if (!read || !ParseWaveFile(gWaveBytes, static_cast<size_t>(size), &format)) return;
  SDL_LockAudioDevice(gDevice);
  StartWaveVoice(gVoice, gWaveBytes, format, kOutputRate, loop);
  SDL_UnlockAudioDevice(gDevice);
}

void StopWave() { SilenceVoice(); }

}  // namespace platform

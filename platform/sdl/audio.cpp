// Sound under SDL2: one voice playing one WAV file, optionally looping; a new sound replaces the one playing.
// SDL reads the file (PCM, float, ADPCM, A-law, µ-law) and an audio stream converts it once, at the cue, to the
// device's own format, channels and rate; the device callback then only copies bytes. A cue allocates the
// decoded and converted sound and frees the one before it. Missing files and formats SDL cannot read give
// silence; without an audio device every call does nothing.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace {

constexpr int kWantedRate = 44100;  // asked for; the device may choose another rate, format or channel count

// The sound playing: converted samples in the device's format, read by the audio thread. Changed by the
// engine's thread only under the device lock.
struct Voice {
  Uint8* samples = nullptr;  // SDL_malloc'd, whole device frames
  Uint32 length = 0;         // bytes
  Uint32 position = 0;       // bytes played of this pass
  bool loop = false;
};

SDL_AudioDeviceID gDevice = 0;
SDL_AudioSpec gDeviceFormat{};
Voice gVoice;

void MixCallback(void* /*user*/, Uint8* stream, int length) {
  Uint32 written = 0;
  const Uint32 wanted = static_cast<Uint32>(length);
  while (written < wanted && gVoice.samples != nullptr) {
    if (gVoice.position >= gVoice.length) {
      if (!gVoice.loop) break;
      gVoice.position = 0;
    }
    Uint32 count = gVoice.length - gVoice.position;
    if (count > wanted - written) count = wanted - written;
    std::memcpy(stream + written, gVoice.samples + gVoice.position, count);
    gVoice.position += count;
    written += count;
  }
  if (written < wanted) std::memset(stream + written, gDeviceFormat.silence, wanted - written);
}

// Takes the playing sound off the voice and frees it.
void SilenceVoice() {
  if (gDevice == 0) return;
  SDL_LockAudioDevice(gDevice);
  Uint8* old = gVoice.samples;
  gVoice = Voice{};
  SDL_UnlockAudioDevice(gDevice);
  SDL_free(old);
}

// Converts the decoded WAV to the device's format, channels and rate. Returns the samples (SDL_malloc'd,
// whole device frames) and their length, or null when SDL cannot convert them or nothing comes out.
Uint8* ConvertToDevice(const SDL_AudioSpec& source, const Uint8* bytes, Uint32 length, Uint32* outLength) {
  *outLength = 0;
  if (length > static_cast<Uint32>(INT_MAX)) return nullptr;
  SDL_AudioStream* stream = SDL_NewAudioStream(source.format, source.channels, source.freq, gDeviceFormat.format,
                                               gDeviceFormat.channels, gDeviceFormat.freq);
  if (stream == nullptr) return nullptr;
  Uint8* out = nullptr;
  if (SDL_AudioStreamPut(stream, bytes, static_cast<int>(length)) == 0 && SDL_AudioStreamFlush(stream) == 0) {
    int available = SDL_AudioStreamAvailable(stream);
    if (available > 0) out = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(available)));
    if (out != nullptr) {
      int got = SDL_AudioStreamGet(stream, out, available);
      if (got > 0) {
        *outLength = static_cast<Uint32>(got);
      } else {
        SDL_free(out);
        out = nullptr;
      }
    }
  }
  SDL_FreeAudioStream(stream);
  return out;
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
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = MixCallback;
  // The device keeps its own format, channels and rate; each sound is converted to them at its cue.
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &gDeviceFormat, SDL_AUDIO_ALLOW_ANY_CHANGE);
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
  SDL_free(gVoice.samples);
  gVoice = Voice{};
}

}  // namespace sdl

void PlayWave(const char* path, bool loop) {
  // The sound playing stops first, whether or not the new one can be played.
  SilenceVoice();
  if (gDevice == 0 || path == nullptr) return;
  static char resolved[4096];
  if (!ResolveContentPath(path, resolved, sizeof resolved)) return;
  SDL_AudioSpec source{};
  Uint8* decoded = nullptr;
  Uint32 decodedLength = 0;
  if (SDL_LoadWAV_RW(SDL_RWFromFile(resolved, "rb"), 1, &source, &decoded, &decodedLength) == nullptr) return;
  Uint32 length = 0;
  Uint8* samples = ConvertToDevice(source, decoded, decodedLength, &length);
  SDL_FreeWAV(decoded);
  if (samples == nullptr) return;
  SDL_LockAudioDevice(gDevice);
  gVoice.samples = samples;
  gVoice.length = length;
  gVoice.position = 0;
  gVoice.loop = loop;
  SDL_UnlockAudioDevice(gDevice);
}

void StopWave() { SilenceVoice(); }

}  // namespace platform

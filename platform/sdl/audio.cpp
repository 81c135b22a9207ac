// Sound under SDL2: one device of 44100 Hz stereo 16-bit (SDL converts to the hardware's own format), which
// plays the engine's stream with one cue voice over it. The stream is a small queue the engine feeds a tick's
// block at a time, held to kMaxQueuedSoundFrames; the callback takes what is queued and gives silence for what
// is not. The cue voice plays one WAV file, optionally looping; a new cue replaces the one playing. SDL reads
// the file (PCM, float, ADPCM, A-law, µ-law) and an audio stream converts it once, at the cue, to the device's
// format; the callback scales it by the cue volume and adds it to the stream, saturating. A cue allocates the
// decoded and converted sound and frees the one before it. Missing files and formats SDL cannot read give
// silence; without an audio device every call does nothing.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace {

constexpr int kDeviceChannels = 2;
constexpr Uint16 kDeviceFrames = 512;   // per callback: 11.6 ms
constexpr int32_t kQueueFrames = 4096;  // the stream queue's room, more than kMaxQueuedSoundFrames
static_assert(kMaxQueuedSoundFrames <= kQueueFrames);

// The sound playing: converted samples in the device's format, read by the audio thread. Changed by the
// engine's thread only under the device lock.
struct Voice {
  Uint8* samples = nullptr;  // SDL_malloc'd, whole device frames
  Uint32 length = 0;         // bytes
  Uint32 position = 0;       // bytes played of this pass
  bool loop = false;
};

// The engine's stream not yet played: a ring of interleaved stereo frames. Changed under the device lock.
struct StreamQueue {
  int16_t frames[2 * kQueueFrames] = {};
  int32_t first = 0;  // the oldest frame
  int32_t count = 0;
};

SDL_AudioDeviceID gDevice = 0;
SDL_AudioSpec gDeviceFormat{};
Voice gVoice;
StreamQueue gQueue;
int32_t gCueVolume = 100;  // percent

int16_t Saturate(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

void MixCallback(void* /*user*/, Uint8* stream, int length) {
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  const int32_t samples = length / static_cast<int32_t>(sizeof(int16_t));
  // The stream, then silence.
  const int32_t fromQueue = gQueue.count * 2 < samples ? gQueue.count * 2 : samples;
  for (int32_t i = 0; i < fromQueue; i += 2) {
    const int32_t at = (gQueue.first + i / 2) % kQueueFrames;
    out[i] = gQueue.frames[2 * at];
    out[i + 1] = gQueue.frames[2 * at + 1];
  }
  gQueue.first = (gQueue.first + fromQueue / 2) % kQueueFrames;
  gQueue.count -= fromQueue / 2;
  for (int32_t i = fromQueue; i < samples; ++i) out[i] = 0;
  // The cue over it.
  int32_t at = 0;
  while (at < samples && gVoice.samples != nullptr && gCueVolume > 0) {
    if (gVoice.position >= gVoice.length) {
      if (!gVoice.loop) break;
      gVoice.position = 0;
    }
    const int16_t* cue = reinterpret_cast<const int16_t*>(gVoice.samples + gVoice.position);
    int32_t count = static_cast<int32_t>((gVoice.length - gVoice.position) / 2);
    if (count > samples - at) count = samples - at;
    for (int32_t i = 0; i < count; ++i) out[at + i] = Saturate(out[at + i] + cue[i] * gCueVolume / 100);
    gVoice.position += static_cast<Uint32>(count * 2);
    at += count;
  }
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
  wanted.freq = kSoundStreamRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kDeviceChannels;
  wanted.samples = kDeviceFrames;
  wanted.callback = MixCallback;
  // No change allowed: SDL converts the stream to the hardware's own format, channels and rate.
  gDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &gDeviceFormat, 0);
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
  gQueue.count = 0;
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

void SetWaveVolume(int32_t percent) {
  const int32_t volume = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  if (gDevice != 0) SDL_LockAudioDevice(gDevice);
  gCueVolume = volume;
  if (gDevice != 0) SDL_UnlockAudioDevice(gDevice);
}

void FeedSound(const int16_t* frames, int32_t frameCount) {
  if (gDevice == 0 || frameCount <= 0) return;
  SDL_LockAudioDevice(gDevice);
  // Only the newest kMaxQueuedSoundFrames are kept: older ones are dropped, the oldest first.
  if (frameCount > kMaxQueuedSoundFrames) {
    frames += 2 * (frameCount - kMaxQueuedSoundFrames);
    frameCount = kMaxQueuedSoundFrames;
  }
  const int32_t over = gQueue.count + frameCount - kMaxQueuedSoundFrames;
  if (over > 0) {
    gQueue.first = (gQueue.first + over) % kQueueFrames;
    gQueue.count -= over;
  }
  for (int32_t i = 0; i < frameCount; ++i) {
    const int32_t at = (gQueue.first + gQueue.count + i) % kQueueFrames;
    gQueue.frames[2 * at] = frames[2 * i];
    gQueue.frames[2 * at + 1] = frames[2 * i + 1];
  }
  gQueue.count += frameCount;
  SDL_UnlockAudioDevice(gDevice);
}

}  // namespace platform

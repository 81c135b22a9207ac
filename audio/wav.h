// The WAV reader of the sound effects: RIFF files of 8-bit or 16-bit PCM, mono or stereo, at any rate from
// 8000 to 96000 Hz, decoded to mono 16-bit samples at the mixer's rate. Integer arithmetic only, so a file
// decodes to the same samples everywhere. Anything else is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kMixRate = 44100;  // frames per second of the mix and of every decoded sound
constexpr int32_t kMinWavRate = 8000;
constexpr int32_t kMaxWavRate = 96000;

enum class WavFault : uint8_t {
  kNone = 0,
  kNotRiffWave,  // no "RIFF" ... "WAVE" header
  kNoFormat,     // no fmt chunk before the data, or one shorter than 16 bytes
  kNotPcm,       // a compressed or floating-point encoding
  kChannels,     // not 1 or 2 channels
  kBits,         // not 8 or 16 bits per sample
  kRate,         // outside kMinWavRate..kMaxWavRate
  kBlockAlign,   // the block size does not match the channels and bits
  kNoData,       // no data chunk
  kTruncated,    // a chunk runs past the end of the file
  kEmpty,        // the data holds no whole frame
  kTooLong,      // more frames than the caller has room for
};

// One line on the fault, e.g. "not PCM (format 3): only 8-bit and 16-bit PCM is read".
const char* WavFaultText(WavFault fault);

// What a decode found in the header, for the caller's report.
struct WavInfo {
  int32_t format = 0;  // the fmt chunk's format tag
  int32_t channels = 0;
  int32_t rate = 0;  // frames per second
  int32_t bits = 0;
  int32_t sourceFrames = 0;
};

// The number of frames a sound of sourceFrames frames at rate has at kMixRate: sourceFrames × kMixRate / rate,
// rounded down (64-bit product).
int32_t ResampledFrames(int32_t sourceFrames, int32_t rate);

// Decodes the file's bytes into out, at most capacity frames of mono 16-bit at kMixRate: stereo frames are the
// mean of their two channels (rounded down), 8-bit samples (v - 128) × 256, and another rate is resampled by
// linear interpolation: output frame i lies at source position i × rate / kMixRate, whose fraction weighs the
// next source frame (the last one repeats). Returns true with *frames set; false with *fault set, *frames 0
// and the frames of out beyond what it held before left undefined.
bool DecodeWav(const uint8_t* bytes, size_t size, int16_t* out, int32_t capacity, int32_t* frames, WavFault* fault,
               WavInfo* info = nullptr);

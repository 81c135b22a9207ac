// WAV files for the sound voice: parsing a RIFF WAVE image held in memory, and rendering it as signed 16-bit
// stereo at the output rate, converting sample format and rate on the fly so no second buffer is needed.
// Pure code without OS calls: the SDL back end plays through it, the tests call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class WaveEncoding : uint32_t { Pcm = 1, Float = 3 };

struct WaveFormat {
  WaveEncoding encoding = WaveEncoding::Pcm;
  uint32_t channels = 0;       // 1..8; the first two are played
  uint32_t sampleRate = 0;     // frames per second
  uint32_t bitsPerSample = 0;  // PCM 8, 16, 24 or 32; float 32
  uint32_t blockAlign = 0;     // bytes per frame
  size_t dataOffset = 0;       // first sample byte within the file image
  uint32_t frameCount = 0;     // whole frames in the data chunk, clipped to the bytes the file really has
};

// Reads the "fmt " and "data" chunks of a RIFF WAVE image. Accepts PCM (8/16/24/32-bit), 32-bit float and
// their WAVE_FORMAT_EXTENSIBLE forms; false for anything else, and for a file without sample frames.
bool ParseWaveFile(const uint8_t* bytes, size_t size, WaveFormat* format);

struct WaveVoice {
  const uint8_t* samples = nullptr;  // first sample frame
  WaveFormat format{};
  uint64_t position = 0;  // source frames, 32.32 fixed point
  uint64_t step = 0;      // source frames per output frame, 32.32 fixed point
  bool loop = false;
  bool active = false;
};

// Starts the voice on a parsed file image (the bytes stay owned by the caller and must outlive the voice).
void StartWaveVoice(WaveVoice& voice, const uint8_t* fileBytes, const WaveFormat& format, uint32_t outputRate,
                    bool loop);

// Writes frameCount stereo frames (left, right interleaved) with linear interpolation between source frames.
// A voice that is not active, or that has reached its end without loop, writes silence; reaching the end
// makes the voice inactive.
void RenderWaveVoice(WaveVoice& voice, int16_t* stereo, uint32_t frameCount);

}  // namespace platform

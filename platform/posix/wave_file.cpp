// RIFF WAVE parsing and the one-voice renderer.
#include "platform/posix/wave_file.h"

#include <cstring>

#include "platform/ascii.h"

namespace platform {
namespace {

constexpr uint32_t kFormatExtensible = 0xFFFE;


// The caller must have checked that chunkSize bytes are readable. Fields are filled in before they
// are validated, so format is half-written on failure; ParseWaveFile passes a local copy for that
// reason.
bool ParseFormatChunk(const uint8_t* chunk, uint32_t chunkSize, WaveFormat* format) {
  if (chunkSize < 16) return false;
  uint32_t tag = ReadLe16(chunk);
  format->channels = ReadLe16(chunk + 2);
  format->sampleRate = ReadLe32(chunk + 4);
  format->blockAlign = ReadLe16(chunk + 12);
  format->bitsPerSample = ReadLe16(chunk + 14);
  if (tag == kFormatExtensible) {
    // cbSize (22), valid bits, channel mask, then the sub-format GUID whose first two bytes are the tag.
    if (chunkSize < 40 || ReadLe16(chunk + 16) < 22) return false;
    tag = ReadLe16(chunk + 24);
  }
  if (tag == static_cast<uint32_t>(WaveEncoding::Pcm)) {
    format->encoding = WaveEncoding::Pcm;
    uint32_t bits = format->bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  } else if (tag == static_cast<uint32_t>(WaveEncoding::Float)) {
    format->encoding = WaveEncoding::Float;
    if (format->bitsPerSample != 32) return false;
  } else {
    return false;  // compressed formats (ADPCM, A-law, ...) are not played
  }
  if (format->channels < 1 || format->channels > 8) return false;
  if (format->sampleRate < 1 || format->sampleRate > 1'000'000) return false;
  // Ties the frame size to the samples: 16-bit stereo must give 4. It also makes blockAlign
  // nonzero, which the frame count division relies on, and keeps the offsets in SampleAt inside
  // their frame.
  return format->blockAlign == format->channels * (format->bitsPerSample / 8);
}

// One sample of a frame as signed 16-bit.
int32_t SampleAt(const WaveVoice& voice, uint32_t frame, uint32_t channel) {
  const WaveFormat& f = voice.format;
  const uint8_t* p = voice.samples + static_cast<size_t>(frame) * f.blockAlign + channel * (f.bitsPerSample / 8);
  if (f.encoding == WaveEncoding::Float) {
    float value;
    std::memcpy(&value, p, sizeof value);
    if (!(value > -1.0f)) value = -1.0f;  // also catches NaN
    if (value > 1.0f) value = 1.0f;
    // The clamp above keeps the product within 16 bits: 1.0 gives 32767, -1.0 gives -32767, and
    // 0.5 is cut to 16383.
    return static_cast<int32_t>(value * 32767.0f);
  }
  switch (f.bitsPerSample) {
    // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 8: return (static_cast<int32_t>(p[0]) - 128) * 256;
    case 16: return static_cast<int16_t>(ReadLe16(p));
    // Samples are little-endian, so skipping the lowest byte leaves the top 16 bits; the 32-bit
    // case skips two.
    case 24: return static_cast<int16_t>(ReadLe16(p + 1));
    default: return static_cast<int16_t>(ReadLe16(p + 2));
  }
}

}  // namespace

bool ParseWaveFile(const uint8_t* bytes, size_t size, WaveFormat* format) {
  if (bytes == nullptr || format == nullptr || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  WaveFormat parsed{};
  bool haveFormat = false;
  bool haveData = false;
  size_t dataBytes = 0;
  // The RIFF size field is not trusted; the chunks are walked over the bytes the file really has.
  size_t at = 12;
  // The two chunks may come in either order, and unknown ones are stepped over. Needing 8 bytes
  // here keeps the id and size reads inside the image.
  while (at + 8 <= size && !(haveFormat && haveData)) {
    uint32_t chunkSize = ReadLe32(bytes + at + 4);
    size_t body = at + 8;
    size_t available = size - body;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0 && !haveFormat) {
      // Unlike the data chunk, a format chunk that is cut off fails the whole file.
      if (chunkSize > available || !ParseFormatChunk(bytes + body, chunkSize, &parsed)) return false;
      haveFormat = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0 && !haveData) {
      parsed.dataOffset = body;
      dataBytes = chunkSize < available ? chunkSize : available;  // a cut-off file plays what it has
      haveData = true;
    }
    // This chunk reaches the end of the image, so nothing can follow. Past this test even the
    // padding byte leaves at no greater than size.
    if (chunkSize >= available) break;
    at = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
  }
  if (!haveFormat || !haveData) return false;
  // Division drops a trailing partial frame: 10 bytes at 4 a frame give 2 frames.
  size_t frames = dataBytes / parsed.blockAlign;
  if (frames == 0) return false;
  parsed.frameCount = frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
  *format = parsed;
  return true;
}

void StartWaveVoice(WaveVoice& voice, const uint8_t* fileBytes, const WaveFormat& format, uint32_t outputRate,
                    bool loop) {
  voice.samples = fileBytes + format.dataOffset;
  voice.format = format;
  voice.position = 0;
  // 32.32 fixed point: 22050 Hz played at 44100 Hz gives 0x80000000, half a source frame per
  // output frame. An output rate of 0 gives step 0, which leaves the voice inactive below.
  voice.step = outputRate == 0 ? 0 : (static_cast<uint64_t>(format.sampleRate) << 32) / outputRate;
  voice.loop = loop;
  voice.active = format.frameCount > 0 && voice.step > 0;
}

void RenderWaveVoice(WaveVoice& voice, int16_t* stereo, uint32_t frameCount) {
  const uint64_t end = static_cast<uint64_t>(voice.format.frameCount) << 32;
  // A mono file has its only channel played on both sides.
  const uint32_t right = voice.format.channels > 1 ? 1 : 0;
  for (uint32_t i = 0; i < frameCount; ++i) {
    // Tested before sampling, so frame below is always less than frameCount. The position is kept
    // in the voice, so the next call carries on where this one stopped.
    if (voice.active && voice.position >= end) {
      if (voice.loop) {
        // The remainder, not 0, keeps the fraction past the end so the loop point stays in time,
        // and it also copes with a step longer than the whole clip.
        voice.position %= end;
      } else {
        voice.active = false;
      }
    }
    if (!voice.active) {
      stereo[2 * i] = 0;
      stereo[2 * i + 1] = 0;
      continue;
    }
    uint32_t frame = static_cast<uint32_t>(voice.position >> 32);
    int64_t fraction = static_cast<int64_t>((voice.position >> 16) & 0xFFFF);
    uint32_t next = frame + 1;
    // After the last frame a loop blends into the first one; otherwise the last frame is its own
    // neighbour and is held.
    if (next >= voice.format.frameCount) next = voice.loop ? 0 : frame;
    for (uint32_t channel = 0; channel < 2; ++channel) {
      uint32_t source = channel == 0 ? 0 : right;
      int64_t a = SampleAt(voice, frame, source);
      int64_t b = SampleAt(voice, next, source);
      // With a = 100, b = 200 and fraction 0x8000 this gives 100 + 50 = 150. The result stays
      // between a and b, so the cast loses nothing.
      stereo[2 * i + channel] = static_cast<int16_t>(a + (((b - a) * fraction) >> 16));
    }
    voice.position += voice.step;
  }
}

}  // namespace platform

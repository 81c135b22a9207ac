// The WAV reader: the RIFF chunks walked with every length checked against the bytes there, then the samples
// decoded, mixed down and resampled with integer arithmetic.
#include "audio/wav.h"

namespace {

// Assembling from single bytes works at an odd address and whatever the host's byte order; the
// caller must have checked that both bytes are there.
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
// Compares exactly four bytes, case and spaces included, so the blank in "fmt " counts.
bool Is(const uint8_t* p, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] != static_cast<uint8_t>(tag[i])) return false;
  }
  return true;
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Source frame n as mono 16-bit.
int32_t SourceSample(const uint8_t* data, int32_t n, int32_t channels, int32_t bits) {
  const int32_t bytesPerSample = bits / 8;
  // Widened before multiplying, so the byte offset is not computed in 32 bits.
  const uint8_t* p = data + static_cast<size_t>(n) * static_cast<size_t>(channels * bytesPerSample);
  int32_t sum = 0;
  for (int32_t c = 0; c < channels; ++c, p += bytesPerSample) {
    // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512. The 16-bit
    // cast restores the sign, 0xFFFF becoming -1.
    sum += bits == 8 ? (static_cast<int32_t>(p[0]) - 128) * 256 : static_cast<int16_t>(Le16(p));
  }
  // The shift rounds towards minus infinity, where a division would round towards zero: a sum of
  // -3 gives -2.
  return channels == 2 ? sum >> 1 : sum;
}

// Gives every failure the same outputs and returns false, so DecodeWav can refuse in one
// statement. Header fields already stored in the caller's WavInfo stay.
bool Refuse(WavFault reason, int32_t* frames, WavFault* fault) {
  *frames = 0;
  *fault = reason;
  return false;
}

}  // namespace

const char* WavFaultText(WavFault fault) {
  switch (fault) {
    case WavFault::kNone: return "read";
    case WavFault::kNotRiffWave: return "not a WAV file (no RIFF/WAVE header)";
    case WavFault::kNoFormat: return "no format chunk before the data";
    case WavFault::kNotPcm: return "not PCM: only 8-bit and 16-bit PCM is read";
    case WavFault::kChannels: return "neither mono nor stereo";
    case WavFault::kBits: return "neither 8 nor 16 bits per sample";
    case WavFault::kRate: return "a sample rate outside 8000..96000 Hz";
    case WavFault::kBlockAlign: return "a block size that does not match its channels and bits";
    case WavFault::kNoData: return "no data chunk";
    case WavFault::kTruncated: return "cut short: a chunk runs past the end of the file";
    case WavFault::kEmpty: return "no samples";
    case WavFault::kTooLong: return "longer than a sound effect may be (1.5 s)";
  }
  return "unreadable";
}

int32_t ResampledFrames(int32_t sourceFrames, int32_t rate) {
  return static_cast<int32_t>(static_cast<int64_t>(sourceFrames) * kMixRate / rate);
}

bool DecodeWav(const uint8_t* bytes, size_t size, int16_t* out, int32_t capacity, int32_t* frames, WavFault* fault,
               WavInfo* info) {
  WavInfo local;
  WavInfo& found = info != nullptr ? *info : local;
  found = WavInfo{};
  // The size test comes first, so the tags are read only when 12 bytes exist. The RIFF header's
  // own length field is not consulted.
  if (size < 12 || !Is(bytes, "RIFF") || !Is(bytes + 8, "WAVE"))
    return Refuse(WavFault::kNotRiffWave, frames, fault);
  bool haveFormat = false;
  size_t at = 12;
  while (true) {
    // Cannot wrap, because at never passes size. Running out of chunks is reported by whether a
    // format was seen.
    if (size - at < 8) return Refuse(haveFormat ? WavFault::kNoData : WavFault::kNoFormat, frames, fault);
    const uint8_t* chunk = bytes + at;
    const size_t length = Le32(chunk + 4);
    const size_t body = at + 8;
    // Compared by subtraction, so a huge length cannot overflow a sum and slip through.
    if (length > size - body) return Refuse(WavFault::kTruncated, frames, fault);
    if (Is(chunk, "fmt ")) {
      if (length < 16) return Refuse(WavFault::kNoFormat, frames, fault);
      const uint8_t* f = bytes + body;
      found.format = static_cast<int32_t>(Le16(f));
      found.channels = static_cast<int32_t>(Le16(f + 2));
      // A rate above the signed range would turn negative in the cast; clamped, it is still
      // refused as out of range.
      found.rate = static_cast<int32_t>(Le32(f + 4) > 0x7FFFFFFFu ? 0x7FFFFFFFu : Le32(f + 4));
      found.bits = static_cast<int32_t>(Le16(f + 14));
      bool pcm = found.format == kFormatPcm;
      // The extensible form names its encoding in the sub-format's first two bytes.
      if (found.format == kFormatExtensible) pcm = length >= 40 && Le16(f + 24) == kFormatPcm;
      if (!pcm) return Refuse(WavFault::kNotPcm, frames, fault);
      if (found.channels != 1 && found.channels != 2) return Refuse(WavFault::kChannels, frames, fault);
      if (found.bits != 8 && found.bits != 16) return Refuse(WavFault::kBits, frames, fault);
      if (found.rate < kMinWavRate || found.rate > kMaxWavRate) return Refuse(WavFault::kRate, frames, fault);
      if (static_cast<int32_t>(Le16(f + 12)) != found.channels * found.bits / 8) {
        return Refuse(WavFault::kBlockAlign, frames, fault);
      }
      haveFormat = true;
    } else if (Is(chunk, "data")) {
      if (!haveFormat) return Refuse(WavFault::kNoFormat, frames, fault);
      const size_t frameBytes = static_cast<size_t>(found.channels * found.bits / 8);
      // An incomplete frame at the end is dropped: 7 bytes of 16-bit stereo hold one frame.
      const size_t sourceFrames = length / frameBytes;
      if (sourceFrames == 0) return Refuse(WavFault::kEmpty, frames, fault);
      // More frames than could resample into the room (this also keeps the counts below within 32 bits).
      if (sourceFrames > static_cast<size_t>(capacity) * kMaxWavRate / kMixRate + 1) {
        // With capacity 66150 the limit is 144001 source frames; the exact test on n follows.
        return Refuse(WavFault::kTooLong, frames, fault);
      }
      found.sourceFrames = static_cast<int32_t>(sourceFrames);
      const int32_t n = ResampledFrames(found.sourceFrames, found.rate);
      // A few frames can shrink to none: one frame at 96000 Hz gives 0.
      if (n == 0) return Refuse(WavFault::kEmpty, frames, fault);
      if (n > capacity) return Refuse(WavFault::kTooLong, frames, fault);
      const uint8_t* data = bytes + body;
      if (found.rate == kMixRate) {
        for (int32_t i = 0; i < n; ++i) {
          out[i] = static_cast<int16_t>(SourceSample(data, i, found.channels, found.bits));
        }
      } else {
        const int32_t last = found.sourceFrames - 1;
        for (int32_t i = 0; i < n; ++i) {
          const int64_t position = static_cast<int64_t>(i) * found.rate;  // in 1/kMixRate source frames
          // Stays within the source, since n was rounded down. At 22050 Hz, output frame 3 has
          // position 66150: index 1, fraction 22050, halfway to frame 2.
          const int32_t index = static_cast<int32_t>(position / kMixRate);
          const int32_t fraction = static_cast<int32_t>(position % kMixRate);
          const int32_t a = SourceSample(data, index, found.channels, found.bits);
          const int32_t b = index < last ? SourceSample(data, index + 1, found.channels, found.bits) : a;
          // The product needs 64 bits: a difference of 65535 times 44099 exceeds 32. The result
          // lies between a and b, so it fits 16 bits.
          out[i] =
              static_cast<int16_t>(a + static_cast<int32_t>(static_cast<int64_t>(b - a) * fraction / kMixRate));
        }
      }
      *frames = n;
      *fault = WavFault::kNone;
      return true;
    }
    // Chunks are padded to an even length; a pad byte missing at the very end is forgiven.
    at = body + length + (length & 1);
    // Without this, a missing pad byte would leave at one past size and the next subtraction would
    // wrap.
    if (at > size) at = size;
  }
}

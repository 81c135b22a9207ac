// Fuzzes the sound effects' WAV reader: the input is the file's bytes. A decode writes only within the room it
// was given and reports as many frames as its header's samples resample to; a refusal gives no frames and a
// reason. Through the bank, a refused file leaves the pool as it was and the effect silent.
// Fuzzed code: audio/wav.cpp
#include "audio/wav.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/mixer.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int32_t kRoom = 4096;  // frames: small, so the too-long refusal is reached often
constexpr int32_t kGuard = 64;   // frames past the room that must stay untouched
constexpr int16_t kCanary = 0x5A5A;

struct Fixture {
  int16_t out[kRoom + kGuard];
  std::unique_ptr<SoundBank> bank = std::make_unique<SoundBank>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* f = new Fixture;
  for (int16_t& v : f->out) v = kCanary;
  int32_t frames = -1;
  WavFault fault = WavFault::kNone;
  WavInfo info;
  const bool read = DecodeWav(data, size, f->out, kRoom, &frames, &fault, &info);
  for (int32_t i = kRoom; i < kRoom + kGuard; ++i)
    fuzz::Check(f->out[i] == kCanary, "a decode wrote past its room");
  if (read) {
    fuzz::Check(fault == WavFault::kNone, "a decode succeeded with a fault");
    fuzz::Check(frames > 0 && frames <= kRoom, "a decode gave more frames than its room");
    fuzz::Check(frames == ResampledFrames(info.sourceFrames, info.rate), "a decode gave another frame count");
  } else {
    fuzz::Check(frames == 0 && fault != WavFault::kNone, "a refusal without its reason");
    fuzz::Check(std::strlen(WavFaultText(fault)) > 0, "a refusal without its text");
  }

  // The bank, with one effect already in the pool.
  SoundBank& bank = *f->bank;
  ClearSoundBank(bank);
  bank.pool[0] = 123;
  bank.offset[0] = 0;
  bank.frames[0] = 1;
  bank.used = 1;
  const bool loaded = LoadBankSound(bank, SoundId::kPistol, data, size, &fault);
  const int32_t pistol = static_cast<int32_t>(SoundId::kPistol);
  if (loaded) {
    fuzz::Check(bank.offset[pistol] == 1 && bank.used == 1 + bank.frames[pistol], "a load took other room");
  } else {
    fuzz::Check(bank.used == 1 && bank.frames[pistol] == 0, "a refused sound changed the bank");
  }
  fuzz::Check(bank.pool[0] == 123 && bank.frames[0] == 1, "a load touched another effect");
  return 0;
}

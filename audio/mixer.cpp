// The mixer: the bank's pool, the voice rule, the gains by distance and angle, and the block mix.
#include "audio/mixer.h"

namespace {

// floor(sqrt(v)), bit by bit.
int64_t SquareRoot(uint64_t v) {
  // Each round settles one binary digit of the root, and v keeps the remainder. For v = 10, bit
  // starts at 4: the remainder becomes 6 and result 4, then bit 1 leaves remainder 1 and result 3.
  // For v = 0, bit shifts down to 0 and the result is 0.
  uint64_t result = 0;
  uint64_t bit = uint64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= result + bit) {
      v -= result + bit;
      result = (result >> 1) + bit;
    } else {
      result >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<int64_t>(result);
}

int32_t Clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// v.sound must be a valid effect index, since it picks the range. The gains hold only for this
// pose and volume, so they are worked out again when either changes.
void SetGains(Voice& v, const Mixer& mixer, const Listener& listener, const TrigTables& trig) {
  int32_t left = 0;
  int32_t right = 0;
  SourceGains(listener, trig, v.x, v.y, kSoundEffects[v.sound].range, &left, &right);
  v.gainLeft = left * mixer.volume / kMaxVolume;
  v.gainRight = right * mixer.volume / kMaxVolume;
}

}  // namespace

// The samples stay in the pool, but the next load overwrites them from the start. A voice left
// playing would carry its old position into the new samples.
void ClearSoundBank(SoundBank& bank) {
  bank.used = 0;
  for (int32_t i = 0; i < kSoundEffectCount; ++i) {
    bank.offset[i] = 0;
    bank.frames[i] = 0;
  }
}

bool LoadBankSound(SoundBank& bank, SoundId sound, const uint8_t* bytes, size_t size, WavFault* fault) {
  const int32_t id = static_cast<int32_t>(sound);
  // Cleared first, so a failed decode leaves the effect silent: StartSound turns away an effect of
  // zero frames.
  bank.frames[id] = 0;
  int32_t room = kSoundPoolFrames - bank.used;
  if (room > kMaxSoundFrames) room = kMaxSoundFrames;
  int32_t frames = 0;
  // Decodes straight into the free end of the pool. used moves only on success, so whatever a
  // failed decode wrote is overwritten by the next load.
  if (!DecodeWav(bytes, size, bank.pool + bank.used, room, &frames, fault)) return false;
  bank.offset[id] = bank.used;
  bank.frames[id] = frames;
  bank.used += frames;
  return true;
}

void SourceGains(const Listener& listener, const TrigTables& trig, int32_t x, int32_t y, int32_t range,
                 int32_t* left, int32_t* right) {
  const int64_t dx = static_cast<int64_t>(x) - listener.x;
  const int64_t dy = static_cast<int64_t>(y) - listener.y;
  const int64_t d = SquareRoot(static_cast<uint64_t>(dx * dx + dy * dy));
  *left = 0;
  *right = 0;
  // Beyond this point d is less than range, which keeps the divisor of the falloff positive.
  if (d >= range) return;
  int32_t level = kGainOne;
  if (d > kFullGainDistance) {
    // Squared falloff: halfway between kFullGainDistance and range, near is half of kGainOne and
    // level a quarter.
    const int64_t near = static_cast<int64_t>(kGainOne) * (range - d) / (range - kFullGainDistance);
    level = static_cast<int32_t>(near * near / kGainOne);
  }
  int32_t pan = 0;
  // A source exactly at the listener has no direction; it stays centred at full level, and the
  // divisions by d are skipped.
  if (d > 0) {
    const int32_t a = listener.angle & kAngleMask;
    const int64_t c = trig.cosTable[a];
    const int64_t s = trig.sinTable[a];
    const int64_t side = (dy * c - dx * s) >> 16;   // to the listener's right
    const int64_t depth = (dx * c + dy * s) >> 16;  // ahead
    pan = static_cast<int32_t>(side * 256 / d);
    // Rounding can push the ratio past 256: a side of -9.9 shifts down to -10 while d is floored
    // to 9, giving -284.
    pan = pan < -256 ? -256 : (pan > 256 ? 256 : pan);
    int64_t ahead = depth * 256 / d;
    ahead = ahead < -256 ? -256 : (ahead > 256 ? 256 : ahead);
    level = static_cast<int32_t>(level * (448 + ahead / 4) / 512);  // 384/512 behind .. 512/512 ahead
  }
  // Only the ear turned away is lowered: at pan 256 the left gain is 256/1024 of level and the
  // right keeps all of it.
  const int32_t towardRight = pan > 0 ? pan : 0;
  const int32_t towardLeft = pan < 0 ? -pan : 0;
  *left = level * (1024 - 3 * towardRight) / 1024;
  *right = level * (1024 - 3 * towardLeft) / 1024;
}

int32_t StartSound(Mixer& mixer, const SoundBank& bank, SoundId sound, int32_t x, int32_t y,
                   const Listener& listener, const TrigTables& trig) {
  const int32_t id = static_cast<int32_t>(sound);
  if (bank.frames[id] == 0) return -1;
  int32_t chosen = -1;
  for (int32_t i = 0; i < kVoiceCount && chosen < 0; ++i) {
    if (mixer.voices[i].sound < 0) chosen = i;
  }
  // With no voice free, the one of lowest priority gives way, the oldest among equals. A new sound
  // replaces one of its own priority but never a higher one.
  if (chosen < 0) {
    chosen = 0;
    for (int32_t i = 1; i < kVoiceCount; ++i) {
      const Voice& v = mixer.voices[i];
      const Voice& best = mixer.voices[chosen];
      const int32_t p = kSoundEffects[v.sound].priority;
      const int32_t bestP = kSoundEffects[best.sound].priority;
      if (p < bestP || (p == bestP && v.startOrder < best.startOrder)) chosen = i;
    }
    if (kSoundEffects[mixer.voices[chosen].sound].priority > kSoundEffects[id].priority) return -1;
  }
  Voice& v = mixer.voices[chosen];
  v.sound = id;
  // A taken-over voice would otherwise start partway into the new sound.
  v.position = 0;
  v.x = x;
  v.y = y;
  v.startOrder = mixer.starts++;
  SetGains(v, mixer, listener, trig);
  return chosen;
}

void UpdateVoices(Mixer& mixer, const Listener& listener, const TrigTables& trig) {
  for (Voice& v : mixer.voices) {
    // A free voice has a negative sound, which must not index the effect table.
    if (v.sound >= 0) SetGains(v, mixer, listener, trig);
  }
}

// One voice's count frames from s, scaled by each ear's gain, added into the two sums.
void AddVoice(int32_t* __restrict left, int32_t* __restrict right, const int16_t* __restrict s, int32_t count,
              int32_t gl, int32_t gr) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = s[i];
    // A gain of 4096 passes the sample unchanged.
    left[i] += (v * gl) >> 12;
    right[i] += (v * gr) >> 12;
  }
}

void MixFrames(Mixer& mixer, const SoundBank& bank, int16_t* out, int32_t frames) {
  // Accumulated in 32 bits: each voice adds at most 32768 per frame and channel.
  int32_t* left = mixer.sumLeft;
  int32_t* right = mixer.sumRight;
  for (int32_t done = 0; done < frames;) {
    // The sums are filled at most kMixFramesPerTick frames at a time; a longer request takes
    // several rounds, with each voice's position carrying over.
    const int32_t n = frames - done < kMixFramesPerTick ? frames - done : kMixFramesPerTick;
    for (int32_t i = 0; i < n; ++i) {
      left[i] = 0;
      right[i] = 0;
    }
    for (Voice& v : mixer.voices) {
      if (v.sound < 0) continue;
      const int32_t remaining = bank.frames[v.sound] - v.position;
      // A sound that ends within the round adds only what it has left, and the zeroed sums stand
      // for the rest.
      const int32_t count = remaining < n ? remaining : n;
      AddVoice(left, right, bank.pool + bank.offset[v.sound] + v.position, count, v.gainLeft, v.gainRight);
      v.position += count;
      if (v.position >= bank.frames[v.sound]) v = Voice{};
    }
    int16_t* o = out + 2 * done;
    for (int32_t i = 0; i < n; ++i) {
      // Clamped only after every voice is added, so 30000 + 10000 becomes 32767 instead of
      // wrapping negative, and opposite samples can still cancel first.
      o[2 * i] = static_cast<int16_t>(Clamp16(left[i]));
      o[2 * i + 1] = static_cast<int16_t>(Clamp16(right[i]));
    }
    done += n;
  }
}

void SilenceVoices(Mixer& mixer) {
  for (Voice& v : mixer.voices) v = Voice{};
}

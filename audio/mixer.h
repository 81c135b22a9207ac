// The engine's mixer: the decoded sound effects in one fixed pool, and a fixed number of voices that play
// them at world positions, heard from the listener's pose. Each tick the shell starts the sounds the tick
// asked for, updates every voice's gain and pan from the listener and mixes one tick's block of 44100 Hz
// stereo 16-bit frames. Integer arithmetic only: a run mixes to the same bytes on every platform.
#pragma once

#include <cstdint>

#include "audio/wav.h"
#include "world/sound_effects.h"
#include "world/trig.h"

constexpr int32_t kVoiceCount = 16;
constexpr int32_t kMixFramesPerTick = kMixRate / 60;   // one block per game tick (60 per second): 735
constexpr int32_t kMaxSoundFrames = kMixRate * 3 / 2;  // the longest sound effect, 1.5 s
constexpr int32_t kSoundPoolFrames = kMaxSoundFrames * kSoundEffectCount;  // room for every effect at its longest
constexpr int32_t kGainOne = 4096;                                         // gains are 12-bit fractions
constexpr int32_t kFullGainDistance = 64;  // world units: nearer than this, no fall-off
constexpr int32_t kMaxVolume = 100;        // the sound_volume setting's top

// Where the decoded effects live: one pool for all, filled at a load and never grown.
struct SoundBank {
  int16_t pool[kSoundPoolFrames] = {};
  int32_t used = 0;                        // frames of the pool taken
  int32_t offset[kSoundEffectCount] = {};  // by SoundId: the effect's first frame in pool
  int32_t frames[kSoundEffectCount] = {};  // by SoundId: 0 = silent (missing or refused)
};

// Empties the bank: every effect silent.
void ClearSoundBank(SoundBank& bank);
// Decodes a WAV file's bytes as the effect's sound at the pool's free end (the pool holds every effect at
// kMaxSoundFrames). False, with the effect silent and the pool as it was, when the file is refused.
bool LoadBankSound(SoundBank& bank, SoundId sound, const uint8_t* bytes, size_t size, WavFault* fault);

// Where the mix is heard from: world units and angle units (0 faces +x, 128 faces +y).
struct Listener {
  int32_t x = 0;
  int32_t y = 0;
  int32_t angle = 0;
};

struct Voice {
  int32_t sound = -1;    // SoundId, or -1 when free
  int32_t position = 0;  // the next frame of the sound to play
  int32_t x = 0;         // the source, world units
  int32_t y = 0;
  int32_t gainLeft = 0;  // 0..kGainOne, the volume setting included
  int32_t gainRight = 0;
  uint32_t startOrder = 0;  // the mixer's count of starts when it started: lower is older
};

struct Mixer {
  Voice voices[kVoiceCount];
  int32_t volume = kMaxVolume;  // 0..100, the sound_volume setting; 0 is silence
  uint32_t starts = 0;
  int32_t sumLeft[kMixFramesPerTick] = {};  // the mix's scratch, one block
  int32_t sumRight[kMixFramesPerTick] = {};
};

// Both ears' gains for a source at (x, y): 0..kGainOne each, before the volume setting. The level falls
// with the distance d (an integer square root): full within kFullGainDistance, then ((range - d) / (range -
// kFullGainDistance))² down to 0 at the effect's range. The pan p = 256 × side / d (side: the source's offset
// to the listener's right, -256 left .. 256 right) takes up to three quarters off the far ear, and a source
// behind the listener is a quarter quieter than one ahead (linear in the depth along the view).
void SourceGains(const Listener& listener, const TrigTables& trig, int32_t x, int32_t y, int32_t range,
                 int32_t* left, int32_t* right);

// Starts the effect at (x, y) on a free voice, else on the voice of the lowest priority (the oldest of equals)
// when that priority is not above the new sound's; a silent effect or a sound outranked by every voice
// starts nothing. Returns the voice, or -1. The sound's first frame is the first frame of the next block.
int32_t StartSound(Mixer& mixer, const SoundBank& bank, SoundId sound, int32_t x, int32_t y,
                   const Listener& listener, const TrigTables& trig);

// Sets every playing voice's gains from the listener's pose and the volume setting.
void UpdateVoices(Mixer& mixer, const Listener& listener, const TrigTables& trig);

// Mixes the next frames frames of every voice into out (interleaved left, right), saturating at the 16-bit
// limits; a voice that reaches its sound's end is freed.
void MixFrames(Mixer& mixer, const SoundBank& bank, int16_t* out, int32_t frames);

// Frees every voice (the mix goes silent at once).
void SilenceVoices(Mixer& mixer);

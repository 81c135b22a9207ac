// The mixer: one tick's block (735 frames) with all 16 voices playing long sounds at different places, and
// the per-tick gain update from the listener's pose.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/mixer.h"
#include "world/trig.h"

namespace {

struct Busy {
  SoundBank bank;
  Mixer mixer;
  TrigTables trig;
  Listener listener{640, 640, 37};
};

// Every effect a second of a sawtooth, and 16 voices started over it at places round the listener.
std::unique_ptr<Busy> BusyMixer() {
  auto busy = std::make_unique<Busy>();
  BuildTrigTables(busy->trig);
  for (int32_t i = 0; i < kSoundEffectCount; ++i) {
    busy->bank.offset[i] = busy->bank.used;
    busy->bank.frames[i] = kMixRate;
    for (int32_t f = 0; f < kMixRate; ++f) {
      busy->bank.pool[busy->bank.used + f] = static_cast<int16_t>(((f * (i + 3) * 97) & 0xFFFF) - 32768);
    }
    busy->bank.used += kMixRate;
  }
  for (int32_t v = 0; v < kVoiceCount; ++v) {
    StartSound(busy->mixer, busy->bank, static_cast<SoundId>(v % kSoundEffectCount), 400 + v * 37, 900 - v * 29,
               busy->listener, busy->trig);
  }
  return busy;
}

void BM_MixTickBlock16Voices(benchmark::State& state) {
  auto busy = BusyMixer();
  int16_t block[2 * kMixFramesPerTick];
  for (auto _ : state) {
    for (Voice& v : busy->mixer.voices) v.position = 0;  // never reach the end
    UpdateVoices(busy->mixer, busy->listener, busy->trig);
    MixFrames(busy->mixer, busy->bank, block, kMixFramesPerTick);
    benchmark::DoNotOptimize(block[0]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMixFramesPerTick);
}
BENCHMARK(BM_MixTickBlock16Voices);

}  // namespace

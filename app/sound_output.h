// The shell's sound: the effects' files loaded into the mixer's bank (a level's own sounds folder first), the
// sounds each tick asked for started from the listener's pose, and one block mixed and fed to the platform
// per tick. The cutscene cues go their own way (platform::PlayWave); only their volume is set here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/mixer.h"
#include "world/world.h"

struct GameState;
struct Controls;

constexpr size_t kMaxSoundFileBytes = 512 * 1024;  // a larger effect file is refused
inline constexpr char kSoundsFolderName[] = "sounds";

struct SoundOutput {
  Mixer mixer;
  SoundBank bank;
  char bankFolder[kPathCapacity] = {};  // the folder of the level the bank was loaded for
  int32_t bankLoaded = 0;
  char reported[kSoundEffectCount][kPathCapacity] = {};  // by effect: the last file reported, so once each
  int16_t block[2 * kMixFramesPerTick] = {};             // the tick's mix
  uint8_t fileBytes[kMaxSoundFileBytes] = {};            // one effect file while it is decoded
};

// The sound_volume and cue_volume settings: the mixer's volume and the platform's cue volume.
void ApplySoundSettings(SoundOutput& sound, const Controls& controls);

// Loads every effect's file into the bank when the level in play lies in another folder than the one it was
// loaded for (or on the first call), silencing the voices: for an effect FILE, the level's folder's
// sounds\FILE when there is one, else assets\sounds\FILE. A file that is damaged, or missing while the sound
// folder is there, silences its effect and is reported once through platform::ReportProblem with its path and
// the reason; without any sound folder the effects are silent.
void RefreshSoundBank(SoundOutput& sound, const char* levelPath);

// The listener of the mix: the cutscene camera while a cutscene runs, else the player.
Listener ListenerOf(const GameState& game);

// After a tick: the bank refreshed for the level in play, the sounds the tick asked for started, every voice
// heard from the listener, and the tick's block mixed into sound.block and fed to the platform.
void PlayTickSounds(SoundOutput& sound, const GameState& game);

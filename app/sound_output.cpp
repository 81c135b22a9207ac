// The shell's sound: loading the effects, starting what each tick asked for, mixing and feeding the stream.
#include "app/sound_output.h"

#include <cstdio>
#include <cstring>

#include "app/controls.h"
#include "cutscene/cutscene.h"
#include "game/game_state.h"
#include "platform/platform.h"

static_assert(kMixRate == platform::kSoundStreamRate);

namespace {

// The first aLength characters of a, then b and c, into out (capacity bytes); false when it does not fit.
bool Join(char* out, size_t capacity, const char* a, size_t aLength, const char* b, const char* c) {
  const int n = std::snprintf(out, capacity, "%.*s%s%s", static_cast<int>(aLength), a, b, c);
  return n >= 0 && static_cast<size_t>(n) < capacity;
}

enum class Opened : uint8_t { kRead, kMissing, kFailed };

// Reads the whole file into sound.fileBytes; *size its length. kFailed sets *reason.
Opened ReadSoundFile(SoundOutput& sound, const char* path, size_t* size, const char** reason) {
  platform::File file;
  if (!platform::OpenContentFile(path, &file)) {
    if (!file.isDirectory) return Opened::kMissing;
    *reason = "is a directory";
    return Opened::kFailed;
  }
  const int64_t length = platform::FileSize(file);
  Opened result = Opened::kRead;
  if (length < 0) {
    *reason = "cannot be read";
    result = Opened::kFailed;
  } else if (static_cast<uint64_t>(length) > kMaxSoundFileBytes) {
    *reason = "larger than 512 KiB";
    result = Opened::kFailed;
  } else {
    size_t got = 0;
    while (got < static_cast<size_t>(length)) {
      const int64_t n = platform::ReadFile(file, sound.fileBytes + got, static_cast<size_t>(length) - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != static_cast<size_t>(length)) {
      *reason = "cannot be read";
      result = Opened::kFailed;
    }
    *size = got;
  }
  platform::CloseFile(file);
  return result;
}

// One report per effect and file: a file reported before for this effect is not reported again.
void ReportOnce(SoundOutput& sound, int32_t effect, const char* path, const char* reason) {
  if (std::strcmp(sound.reported[effect], path) == 0) return;
  std::snprintf(sound.reported[effect], sizeof sound.reported[effect], "%s", path);
  char line[512];
  std::snprintf(line, sizeof line, "sound %s: %s, so the %s is silent", path, reason, kSoundEffects[effect].name);
  platform::ReportProblem(line);
}

bool SoundFolderExists(const char* folder) {
  platform::File file;
  if (platform::OpenContentFile(folder, &file)) {
    platform::CloseFile(file);
    return false;  // a file of that name, no folder
  }
  return file.isDirectory;
}

}  // namespace

void ApplySoundSettings(SoundOutput& sound, const Controls& controls) {
  sound.mixer.volume = controls.soundVolume;
  platform::SetWaveVolume(controls.cueVolume);
}

void RefreshSoundBank(SoundOutput& sound, const char* levelPath) {
  // The level's own folder: its path up to the last separator (none for the built-in level). Levels of one
  // folder share their sounds, so a level change within it keeps the bank and the voices playing.
  size_t levelFolder = 0;
  for (size_t i = 0; levelPath[i] != '\0'; ++i) {
    if (levelPath[i] == '/' || levelPath[i] == '\\') levelFolder = i + 1;
  }
  if (sound.bankLoaded != 0 && std::strlen(sound.bankFolder) == levelFolder &&
      std::strncmp(sound.bankFolder, levelPath, levelFolder) == 0) {
    return;
  }
  sound.bankLoaded = 1;
  std::snprintf(sound.bankFolder, sizeof sound.bankFolder, "%.*s", static_cast<int>(levelFolder), levelPath);
  SilenceVoices(sound.mixer);  // the voices play from the pool about to be refilled
  ClearSoundBank(sound.bank);

  char levelSounds[kPathCapacity] = {};
  const bool haveLevelSounds =
      levelFolder != 0 && Join(levelSounds, sizeof levelSounds, levelPath, levelFolder, kSoundsFolderName, "") &&
      SoundFolderExists(levelSounds);
  for (char& c : levelSounds) c = c == '/' ? '\\' : c;  // one separator in what is reported
  const bool haveEpisodeSounds = SoundFolderExists("assets\\sounds");
  for (int32_t i = 0; i < kSoundEffectCount; ++i) {
    const SoundEffectRow& spec = kSoundEffects[i];
    char path[kPathCapacity];
    size_t size = 0;
    const char* reason = nullptr;
    Opened opened = Opened::kMissing;
    if (haveLevelSounds && Join(path, sizeof path, levelSounds, std::strlen(levelSounds), "\\", spec.fileName)) {
      opened = ReadSoundFile(sound, path, &size, &reason);
    }
    if (opened == Opened::kMissing) {
      Join(path, sizeof path, kSoundFolder, std::strlen(kSoundFolder), spec.fileName, "");
      if (!haveEpisodeSounds) continue;
      opened = ReadSoundFile(sound, path, &size, &reason);
    }
    if (opened == Opened::kMissing) {
      ReportOnce(sound, i, path, "not found");
      continue;
    }
    if (opened == Opened::kFailed) {
      ReportOnce(sound, i, path, reason);
      continue;
    }
    WavFault fault = WavFault::kNone;
    if (!LoadBankSound(sound.bank, spec.id, sound.fileBytes, size, &fault)) {
      ReportOnce(sound, i, path, WavFaultText(fault));
    }
  }
}

Listener ListenerOf(const GameState& game) {
  if (game.cutscene.active != 0) {
    const CutsceneCamera& c = game.cutscene.camera;
    return Listener{c.x, c.y, c.angle};
  }
  const PlayerState& p = game.world.player;
  return Listener{p.x, p.y, p.angle};
}

void PlayTickSounds(SoundOutput& sound, const GameState& game) {
  RefreshSoundBank(sound, game.world.currentLevel.path);
  const Listener listener = ListenerOf(game);
  UpdateVoices(sound.mixer, listener, game.trig);
  const EffectTable& requests = game.requests;
  for (int32_t i = 0; i < requests.soundCount; ++i) {
    const SoundRequest& r = requests.sounds[i];
    StartSound(sound.mixer, sound.bank, r.sound, r.x, r.y, listener, game.trig);
  }
  MixFrames(sound.mixer, sound.bank, sound.block, kMixFramesPerTick);
  platform::FeedSound(sound.block, kMixFramesPerTick);
}

// Where saves live and how play takes them: the save folder, the quick save and the autosave, a save named on
// the command line, and what the message line and the problem report say of each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/effects_runner.h"
#include "app/save_file.h"

inline constexpr const char* kQuickSaveName = "quick";
inline constexpr const char* kAutosaveName = "auto";
inline constexpr const char* kSaveExtension = ".sav";
// The launch option that starts from a save, followed by a save's name (in the save folder) or a path.
inline constexpr const char* kLoadArgumentPrefix = "--load=";
constexpr int32_t kLoadArgumentPrefixChars = 7;

struct SaveSlots {
  int32_t enabled = 0;                     // 1 once a save folder is chosen; without one nothing is saved
  char folder[kPathCapacity] = {};         // the save folder, with its trailing separator
  char launchLoad[kPathCapacity] = {};     // the save asked for on the command line; empty for none
  uint8_t bytes[kSaveFileBytes + 1] = {};  // the file written or read (one byte more shows a longer file)
  SaveStaging staging;                     // the save being read, apart from all live state
  SaveFault lastFault;                     // why the last load was refused
};

struct Engine;

// Saves go to folder (with or without its trailing separator). False, with saving off, when it does not fit.
bool UseSaveFolder(SaveSlots& slots, const char* folder);
// Saves go to the platform's save folder. False, with saving off, when there is none.
bool UseUserSaveFolder(SaveSlots& slots);

// The file of a save: a name (no folder separator, no ':') is FOLDER/NAME.sav (".sav" is not doubled); anything
// else is a path as given. False, with out empty, when saving is off for a name or the result does not fit.
bool SaveFilePath(const SaveSlots& slots, const char* nameOrPath, char* out, size_t outSize);

// Writes the save of the engine's state as the file of name. Returns 1 when written, else 0 (the old file
// stays as it was). Shows nothing.
int32_t WriteSave(Engine& engine, const char* name);

// Reads, checks and puts into play the save at nameOrPath. Returns 1 when loaded, else 0 with nothing live
// changed and the reason in engine.saves.lastFault. Shows nothing.
int32_t ReadAndInstallSave(Engine& engine, const char* nameOrPath);

// The flows: the quick save (F5) and its message, the quick load (F9) or a save named at launch with its
// message (and, when refused, the full reason on the problem report), the autosave of a level's start (its
// failure said on the message line and the problem report). Nothing when saving is off.
void QuickSave(Engine& engine);
int32_t LoadSaveShown(Engine& engine, const char* nameOrPath);
void Autosave(Engine& engine);

// Acts on the saves asked for in carried-out effects, in the order autosave, save, load. True when a save
// was put into play (the clock then drops its pending time).
bool CarryOutSaveEffects(Engine& engine, const EffectsCarriedOut& done);

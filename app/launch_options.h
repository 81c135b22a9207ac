// Launch settings read once before start-up: the project file, which picks the game mode, and the command
// line, which may name the first level (or ask for preview mode) and carry option words.
#pragma once

#include <cstdint>

struct Engine;

inline constexpr const char* kProjectFileName = "project.tarskproj";
constexpr int32_t kProjectFileMaxBytes = 1023;  // bytes of the project file that are searched
constexpr int32_t kLevelPathArgumentMaxChars = 258;
// A first argument of this prefix and a block name asks for preview mode instead of a level.
inline constexpr const char* kPreviewArgumentPrefix = "--preview:";
constexpr int32_t kPreviewArgumentPrefixChars = 10;

// The preview mode asked for on the command line: requested, and the shared-memory block's name (what
// follows the prefix in the first argument, possibly empty).
struct PreviewLaunch {
  int32_t requested = 0;
  char blockName[kLevelPathArgumentMaxChars + 2 - kPreviewArgumentPrefixChars] = {};
};

// 1 when word occurs in text, the ASCII letters A-Z compared without regard to case (bytes 128-255 as they
// are); 0 when it does not, or when text is null or empty.
int32_t ContainsNoCase(const char* text, const char* word);

// What the project file does to the options (the values are those a demo file stores).
enum class ProjectFileEffect : uint8_t {
  kNone = 0,        // no file, an empty one, or none of the words
  kWeaponsOff = 1,  // the weapons-off preset
  kWeaponsOn = 2,   // the weapons-on preset
};

// Searches "project.tarskproj" in the working directory (first 1023 bytes, up to a NUL): "GameMode=0" or
// "ShowWeapons=0" turns weapons off, else "GameMode=1" turns them on. A missing or empty file changes nothing.
// Reads only the file; changes nothing.
ProjectFileEffect ReadProjectFileEffect();
// Applies the preset of the effect to the options and the player (kNone: nothing).
void ApplyProjectFileEffect(Engine& engine, ProjectFileEffect effect);
// ReadProjectFileEffect, then ApplyProjectFileEffect; returns the effect applied.
ProjectFileEffect ReadProjectFile(Engine& engine);

// What an option word on the command line sets.
enum class OptionWordEffect : uint8_t {
  kWeaponsOff,   // the weapons-off preset
  kWeaponsOn,    // the weapons-on preset
  kDebugHudOn,   // options.debugHud = 1
  kDebugHudOff,  // options.debugHud = 0
};

struct OptionWord {
  const char* word;  // searched with ContainsNoCase anywhere in the whole command line
  OptionWordEffect effect;
  const char* help;  // its line in the help and the man page
};

// The option words in the order they are applied: of two that disagree, the later one wins.
inline constexpr OptionWord kOptionWords[] = {
    {"noweapons", OptionWordEffect::kWeaponsOff, "start without weapons"},
    {"adventure", OptionWordEffect::kWeaponsOff, "start without weapons"},
    {"action", OptionWordEffect::kWeaponsOn,
     "start with weapons (the default); wins over noweapons and adventure"},
    {"debug-hud", OptionWordEffect::kDebugHudOn, "show the debug lines"},
    {"clean-hud", OptionWordEffect::kDebugHudOff, "hide the debug lines; wins over debug-hud"},
};
constexpr int32_t kOptionWordCount = static_cast<int32_t>(sizeof kOptionWords / sizeof kOptionWords[0]);

// Parses platform::CommandLine(): the first argument after the program name becomes levelPathArgument
// (empty when there is none, when it has more than 258 characters, or when it begins with '-'); a first
// argument "--preview:NAME" instead sets previewLaunch (requested, NAME) and leaves levelPathArgument empty; a
// first argument "--load=NAME" (or a path) sets saves.launchLoad, the save to start from.
// Then every word of kOptionWords found anywhere in the whole line is applied, in the table's order. Sets
// levelPathArgument, previewLaunch, saves.launchLoad, the presets' fields (game/options.h) and options.debugHud.
void ParseCommandLine(Engine& engine);

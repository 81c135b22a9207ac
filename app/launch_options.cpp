// Launch options: the project file and the command line.
#include "app/launch_options.h"

#include <cstdio>

#include "app/engine.h"
#include "platform/ascii.h"
#include "platform/platform.h"

namespace {

// Turns the project file and the command line into start-up settings on the engine. The project
// file is reduced to a single effect first, so that reading it and applying it can be done apart.
// ParseCommandLine fills the level path, preview and load requests from the first argument, then
// looks for option words. Both sources can apply the weapon presets, so the one applied later has
// the last say.
bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

void ApplyOptionWord(Engine& engine, OptionWordEffect effect) {
  GameOptions& options = engine.game.options;
  switch (effect) {
    case OptionWordEffect::kWeaponsOff: ApplyWeaponsOffPreset(options, engine.game.world.player); break;
    case OptionWordEffect::kWeaponsOn: ApplyWeaponsOnPreset(options, engine.game.world.player); break;
    case OptionWordEffect::kDebugHudOn: options.debugHud = 1; break;
    case OptionWordEffect::kDebugHudOff: options.debugHud = 0; break;
  }
}

}  // namespace

int32_t ContainsNoCase(const char* text, const char* word) {
  if (text == nullptr || text[0] == '\0' || word == nullptr) return 0;
  for (const char* start = text; *start != '\0'; ++start) {
    int32_t i = 0;
    while (word[i] != '\0' && start[i] != '\0' && LowerAscii(start[i]) == LowerAscii(word[i])) ++i;
    // The whole word was matched, wherever it stands: "xGAMEMODE=01" contains "GameMode=0". An
    // empty word is found in any text that is not empty.
    if (word[i] == '\0') return 1;
  }
  return 0;
}

ProjectFileEffect ReadProjectFileEffect() {
  platform::File file;
  if (!platform::OpenContentFile(kProjectFileName, &file)) return ProjectFileEffect::kNone;
  char text[kProjectFileMaxBytes + 1];
  int64_t got = platform::ReadFile(file, text, kProjectFileMaxBytes);
  platform::CloseFile(file);
  if (got <= 0) return ProjectFileEffect::kNone;
  text[got] = '\0';  // a NUL inside the file ends the text earlier by itself

  // Tested before the weapons-on text, so a file with both GameMode=1 and ShowWeapons=0 gives
  // weapons off.
  if (ContainsNoCase(text, "GameMode=0") != 0 || ContainsNoCase(text, "ShowWeapons=0") != 0) {
    return ProjectFileEffect::kWeaponsOff;
  }
  if (ContainsNoCase(text, "GameMode=1") != 0) return ProjectFileEffect::kWeaponsOn;
  return ProjectFileEffect::kNone;
}

void ApplyProjectFileEffect(Engine& engine, ProjectFileEffect effect) {
  if (effect == ProjectFileEffect::kWeaponsOff)
    ApplyWeaponsOffPreset(engine.game.options, engine.game.world.player);
  if (effect == ProjectFileEffect::kWeaponsOn) ApplyWeaponsOnPreset(engine.game.options, engine.game.world.player);
}

ProjectFileEffect ReadProjectFile(Engine& engine) {
  ProjectFileEffect effect = ReadProjectFileEffect();
  ApplyProjectFileEffect(engine, effect);
  return effect;
}

void ParseCommandLine(Engine& engine) {
  const char* line = platform::CommandLine();
  char* argument = engine.levelPathArgument;
  argument[0] = '\0';
  engine.previewLaunch = PreviewLaunch{};
  engine.saves.launchLoad[0] = '\0';

  // The program name: quoted up to the closing quote, else up to the first space (a tab does not end it).
  const char* at = line;
  bool hasArgument = false;
  if (*at == '"') {
    ++at;
    while (*at != '\0' && *at != '"') ++at;
    // A quote that is never closed runs to the end of the line and leaves hasArgument false, so no
    // argument is read.
    if (*at == '"') {
      ++at;
      hasArgument = true;
    }
  } else {
    while (*at != '\0' && *at != ' ') ++at;
    if (*at == ' ') {
      ++at;
      hasArgument = true;
    }
  }

  if (hasArgument) {
    while (*at == ' ' || *at == '\t') ++at;
    bool quoted = *at == '"';
    if (quoted) ++at;
    int32_t length = 0;
    bool tooLong = false;
    // Blanks end only an unquoted argument, but a quote ends either kind: "my level" in quotes
    // gives my level, while ab"c gives ab.
    while (*at != '\0' && *at != '"' && (quoted || (*at != ' ' && *at != '\t'))) {
      if (length == kLevelPathArgumentMaxChars) {  // a 259th character: the argument is dropped
        tooLong = true;
        break;
      }
      argument[length++] = *at++;
    }
    argument[tooLong ? 0 : length] = '\0';
    if (StartsWith(argument, kPreviewArgumentPrefix)) {
      engine.previewLaunch.requested = 1;
      const char* name = argument + kPreviewArgumentPrefixChars;
      int32_t i = 0;
      for (; name[i] != '\0'; ++i) engine.previewLaunch.blockName[i] = name[i];
      engine.previewLaunch.blockName[i] = '\0';
    }
    if (StartsWith(argument, kLoadArgumentPrefix)) {
      std::snprintf(engine.saves.launchLoad, sizeof engine.saves.launchLoad, "%s",
                    argument + kLoadArgumentPrefixChars);
    }
    // An argument with a leading dash is not a level path. This has to come after both prefix
    // tests, which read the same text; what they copied out stays.
    if (argument[0] == '-') argument[0] = '\0';
  }

  // The whole line is searched, first argument included. Words are applied in the order of
  // kOptionWords, not of the line, so of two opposite words the later one in the table wins.
  for (const OptionWord& option : kOptionWords) {
    if (ContainsNoCase(line, option.word) != 0) ApplyOptionWord(engine, option.effect);
  }
}

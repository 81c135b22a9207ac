// Lights, lighting, texts and events through the level source's reader; events through the engine's rules.
#include "tools/edit/edit_scene.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "cutscene/script_rules.h"
#include "game/level_file.h"
#include "light/lighting.h"
#include "tools/common/level_source.h"
#include "tools/common/level_source_names.h"
#include "tools/edit/command_words.h"
#include "tools/edit/edit_model.h"
#include "world/effects.h"

namespace {

// Reads a level source made of a bare level (an empty grid) and body; the reader's message without its line.
bool ReadBody(const std::string& body, LevelBuilder& level, std::vector<std::string>* warnings,
              std::string* error) {
  // The reader takes a whole level, so body is wrapped in a small one. The start and grid keys
  // must come before body: after a table header such as [lighting] they would belong to that
  // table.
  std::string source = "start = { cell = [1, 1] }\ngrid = \"\"\"\n";
  for (int row = 0; row < kGridSize; ++row) source += std::string(kGridSize, '.') + "\n";
  source += "\"\"\"\n" + body;
  SourceLines lines;
  SourceResult read = ReadLevelSource(source, level, lines);
  // The reader's line numbers count the wrapper's lines too, so they would mislead the caller. In
  // "37: light: ..." the first character that is neither digit nor colon is the space at 3, with a
  // colon before it, and the text from 4 on is kept. A message without such a number stays as it
  // is.
  const auto withoutLine = [](std::string text) {
    const size_t past = text.find_first_not_of("0123456789:");
    if (past != std::string::npos && past > 1 && text[past] == ' ' && text[past - 1] == ':')
      text = text.substr(past + 1);
    return text;
  };
  if (!read.ok) {
    if (error != nullptr) *error = withoutLine(read.error);
    return false;
  }
  if (warnings != nullptr) {
    for (const std::string& w : read.warnings) warnings->push_back(withoutLine(w));
  }
  return true;
}

// The key = value lines of the first [header] table of source text (without "at").
SceneKeys KeysOfSection(const std::string& text, const std::string& header) {
  // header must match a whole line, and the table ends at the first empty line or the next line
  // starting with '['. When the header never appears the result is empty.
  std::istringstream in(text);
  SceneKeys keys;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == header) {
      inside = true;
    } else if (inside && (line.empty() || line[0] == '[')) {
      break;
    } else if (inside) {
      const size_t eq = line.find(" = ");
      if (eq != std::string::npos && line.compare(0, eq, "at") != 0)
        keys.emplace_back(line.substr(0, eq), line.substr(eq + 3));
    }
  }
  return keys;
}

// Has the source writer spell out a header and at most one light in a throwaway level, so that
// KeysOfSection can pick the current values up as key = value text. A null light leaves the light
// count at zero.
std::string StagedSource(const LightingHeader& header, const LightSource* light) {
  auto staging = std::make_unique<LevelStaging>();
  staging->version = kLevelLightingSince;
  staging->lightingHeader = header;
  if (light != nullptr) {
    staging->lightCount = 1;
    staging->lights[0] = *light;
  }
  std::fill(std::begin(staging->lightmap), std::end(staging->lightmap), kDefaultLightmapColour);
  return WriteLevelSource(*staging);
}

// Merges the given pairs over base as TOML values: names quoted, truth values as true/false, numbers as they
// stand. Keys and values are checked before they go into source text, so a value can never add a key or a
// table.
bool MergeKeys(SceneKeys& merged, const SceneKeys& keys, const std::vector<std::string>& names,
               const std::vector<std::string>& truths, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  for (const auto& [key, value] : keys) {
    if (key.empty() || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
      return fail(QuotedWord(key) + " is not a key");
    // LightWithKeys writes the "at" line itself from x and y; a merged one would define the key
    // twice.
    if (key == "at") return fail("the position is X Y (light add) or light move");
    std::string toml;
    if (std::find(names.begin(), names.end(), key) != names.end()) {
      if (value.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
        return fail(key + ": " + QuotedWord(value) + " is not a name");
      toml = "\"" + value + "\"";
    } else if (std::find(truths.begin(), truths.end(), key) != truths.end()) {
      if (value == "true" || value == "on" || value == "1") {
        toml = "true";
      } else if (value == "false" || value == "off" || value == "0") {
        toml = "false";
      } else {
        return fail(key + " must be on or off, not " + QuotedWord(value));
      }
    } else {
      // This limits only the characters: 0x1F and -5 pass, but so does 1-2, which is left for the
      // reader to judge.
      if (value.empty() || value.find_first_not_of("0123456789xXabcdefABCDEF+-") != std::string::npos)
        return fail(key + " must be a number, not " + QuotedWord(value));
      toml = value;
    }
    bool replaced = false;
    // Overwriting in place keeps one line per key, since TOML refuses duplicates. For a key given
    // twice the later value wins: radius 300 then radius 400 leaves radius = 400.
    for (auto& kv : merged) {
      if (kv.first == key) {
        kv.second = toml;
        replaced = true;
      }
    }
    if (!replaced) merged.emplace_back(key, toml);
  }
  return true;
}

// The engine's lighting rules over a header and at most one light; false with the engine's message.
bool EngineTakesLighting(const LightingHeader& header, const LightSource* light, std::string* error) {
  LevelLoadError fault;
  // A nonzero result means the rules hold; fault is used only after a zero.
  if (ValidateLighting(header, light, light != nullptr ? 1 : 0, &fault) != 0) return true;
  if (error != nullptr) {
    char reason[256];
    *error = FormatLevelLoadError(fault, reason, sizeof reason);
    // Index 0 is the lone light passed in here, not its place in the caller's level, so the prefix
    // is cut.
    if (error->rfind("light 0: ", 0) == 0) *error = error->substr(9);
  }
  return false;
}

// first is either empty or a complete line with its own newline, such as the "at" line; it goes
// directly under the header.
std::string Body(const std::string& header, const std::string& first, const SceneKeys& keys) {
  std::string body = header + "\n" + first;
  for (const auto& [key, value] : keys) body += key + " = " + value + "\n";
  return body;
}

}  // namespace

// Builds a light by a round trip through source text: the base's keys, or two defaults when base
// is null, are overlaid with the given keys, read back, then put to the engine's rules. x and y
// set the position even when there is a base. out stays untouched if merging or reading fails, but
// already holds the refused light when the engine's rules fail.
bool LightWithKeys(const LightSource* base, int32_t x, int32_t y, const SceneKeys& keys, LightSource& out,
                   std::string* error) {
  SceneKeys merged;
  if (base != nullptr) {
    merged = KeysOfSection(StagedSource(LightingHeader{}, base), "[[light]]");
  } else {
    merged = {{"radius", std::to_string(kNewLightRadius)}, {"intensity", std::to_string(kNewLightIntensity)}};
  }
  // A given intensity replaces the current one too, unless current is given as well.
  const auto given = [&](const char* key) {
    return std::any_of(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == key; });
  };
  // With intensity = 100 and current = 40 in the base, a given intensity of 200 would otherwise be
  // read together with the old current of 40.
  if (given("intensity") && !given("current"))
    std::erase_if(merged, [](const auto& kv) { return kv.first == "current"; });
  if (!MergeKeys(merged, keys, {"type"}, {"active", "line_of_sight", "flicker"}, error)) return false;
  LevelBuilder level;
  const std::string at = "at = [" + std::to_string(x) + ", " + std::to_string(y) + "]\n";
  if (!ReadBody(Body("[[light]]", at, merged), level, nullptr, error)) {
    for (const char* prefix : {"light: ", "light 0: "}) {
      if (error != nullptr && error->rfind(prefix, 0) == 0) *error = error->substr(std::strlen(prefix));
    }
    return false;
  }
  out = level.lights.at(0);
  // The light is judged under a default lighting header, so the level's own lighting settings play
  // no part.
  return EngineTakesLighting(LightingHeader{}, &out, error);
}

// The same round trip as LightWithKeys, for the [lighting] table. Here too out is already written
// when the engine's rules refuse it.
bool LightingWithKeys(const LightingHeader& base, const SceneKeys& keys, LightingHeader& out, std::string* error) {
  SceneKeys merged = KeysOfSection(StagedSource(base, nullptr), "[lighting]");
  if (!MergeKeys(merged, keys, {"mode"}, {"flashlight"}, error)) return false;
  LevelBuilder level;
  if (!ReadBody(Body("[lighting]", "", merged), level, nullptr, error)) return false;
  out = level.lighting;
  // These two fields are carried over directly, so an edit keeps their values whatever the source
  // text holds.
  out.marker = base.marker;
  out.reserved = base.reserved;
  return EngineTakesLighting(out, nullptr, error);
}

// The reader does the conversion, from a list of one text. Its warnings are appended for the
// caller, and only when the read succeeds.
bool TextFromUtf8(const std::string& utf8, std::array<char, kLevelTextBytes>& out,
                  std::vector<std::string>* warnings, std::string* error) {
  LevelBuilder level;
  if (!ReadBody("[cutscene]\ntexts = [" + level_source::TomlString(utf8) + "]\n", level, warnings, error))
    return false;
  out = level.texts.at(0);
  return true;
}

// Joins the words with single spaces into one script row and lets the reader parse it. This
// settles only the row's form; CheckEvent holds the event against a level.
bool EventFromWords(const std::vector<std::string>& words, ScriptEvent& out, std::string* error) {
  std::string row;
  for (const std::string& w : words) {
    // One script line: a word may not end it, open a comment or hold the block's quotes.
    if (w.empty() || w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFX0123456789-") != std::string::npos) {
      if (error != nullptr) *error = QuotedWord(w) + " is not a script word";
      return false;
    }
    row += (row.empty() ? "" : " ") + w;
  }
  LevelBuilder level;
  if (!ReadBody("[cutscene]\nscript = \"\"\"\n" + row + "\n\"\"\"\n", level, nullptr, error)) {
    if (error != nullptr && error->rfind("script: ", 0) == 0) *error = error->substr(8);
    return false;
  }
  out = level.events.at(0);
  return true;
}

// Tests the event alone, in a script made just for it, but with this level's texts, grid and
// portal count. Its order among the level's other events is not looked at.
bool CheckEvent(const LevelBuilder& level, const ScriptEvent& event, std::string* error) {
  auto script = std::make_unique<ScriptData>();
  script->events[0] = event;
  script->eventCount = 1;
  if (event.opcode != kOpEnd) {
    script->events[1] = ScriptEvent{};
    // The closing event takes the same time, so times never run backwards in the test script.
    script->events[1].time = event.time;
    script->events[1].opcode = kOpEnd;
    script->eventCount = 2;
  }
  script->textCount = static_cast<int32_t>(std::min<size_t>(level.texts.size(), kMaxTexts));
  for (int32_t i = 0; i < script->textCount; ++i)
    std::copy_n(level.texts[static_cast<size_t>(i)].begin(), kTextCapacity, script->texts[i]);
  LevelGrid grid;
  std::copy(std::begin(level.grid), std::end(level.grid), grid.cells);
  LevelLoadError fault;
  if (ValidateScript(script->events, script->eventCount, script->texts, script->textCount, 0, grid,
                     static_cast<int32_t>(level.portals.size()), &fault) != 0) {
    return true;
  }
  if (error != nullptr) {
    char reason[256];
    *error = FormatLevelLoadError(fault, reason, sizeof reason);
  }
  return false;
}

// Gives the index to insert at, for a list sorted by time: after events of the same time, but
// before the end event. With times 0, 10, 10 and an end at 50, an event at 10 or at 60 goes to
// index 3; a new end event goes to index 4, the back.
size_t EventPlace(const std::vector<ScriptEvent>& events, const ScriptEvent& event) {
  size_t at = 0;
  while (at < events.size() && events[at].time <= event.time && events[at].opcode != kOpEnd) ++at;
  if (event.opcode == kOpEnd) at = events.size();
  return at;
}

// Cuts the rows between the script block's quotes out of the full source text, so they read just
// as a save would write them. Empty when the source has no such block.
std::string ScriptText(const EditorModel& model) {
  auto staging = std::make_unique<LevelStaging>();
  StageModel(model, *staging);
  const std::string source = WriteLevelSource(*staging);
  const size_t from = source.find("script = \"\"\"\n");
  if (from == std::string::npos) return "";
  const size_t begin = from + std::strlen("script = \"\"\"\n");
  // The search for the closing quotes starts past the opening ones, or it would find those.
  return source.substr(begin, source.find("\"\"\"", begin) - begin);
}

// Replays the cutscene from its start, so the work grows with tick. Tick 0 gives the state right
// after StartCutscene.
void CutsceneAtTick(const LevelBuilder& level, uint32_t tick, CutsceneState& out) {
  auto script = std::make_unique<ScriptData>();
  script->eventCount = static_cast<int32_t>(std::min<size_t>(level.events.size(), kMaxScriptEvents));
  std::copy_n(level.events.begin(), script->eventCount, script->events);
  script->textCount = static_cast<int32_t>(std::min<size_t>(level.texts.size(), kMaxTexts));
  for (int32_t i = 0; i < script->textCount; ++i)
    std::copy_n(level.texts[static_cast<size_t>(i)].begin(), kTextCapacity, script->texts[i]);
  script->scriptFlags = level.scriptFlags;
  auto effects = std::make_unique<EffectTable>();
  out = CutsceneState{};
  // The middle of the start cell: with 64-unit cells, cell 2 gives 2 * 64 + 32 = 160.
  const CutsceneCamera pose{level.startX * kCellSize + kCellSize / 2, level.startY * kCellSize + kCellSize / 2,
                            level.startAngle};
  StartCutscene(out, *script, pose, *effects);
  // Ends early once the cutscene is inactive or a step reports anything but running, so a tick
  // past the end gives the last state reached. The effects are emptied before each step, so
  // nothing piles up over a long replay, and are dropped at the end.
  for (uint32_t t = 0; t < tick && out.active != 0; ++t) {
    *effects = EffectTable{};
    if (AdvanceCutscene(out, *script, *effects).step != CutsceneStep::kRunning) break;
  }
}

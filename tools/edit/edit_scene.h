// The lighting and the cutscene of the editor's level: lights, the lighting header, texts and script events
// made from command words by the level source's own reader (so every key, range, name and UTF-8 conversion is
// the source's), each event checked by the engine's script rules, and the cutscene run to a given tick as the
// game runs it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cutscene/cutscene.h"
#include "tools/common/level_writer.h"

struct EditorModel;

using SceneKeys = std::vector<std::pair<std::string, std::string>>;

// What a new light is without keys for them.
constexpr int32_t kNewLightRadius = 256;
constexpr int32_t kNewLightIntensity = 200;

// The light the source reader makes of key=value pairs (radius, intensity, current, type, active,
// line_of_sight, flicker, colour, decay) at (x, y) over base (its keys kept where the pairs do not replace
// them); false with the reader's reason. Truth values may be written true/false, on/off or 1/0.
bool LightWithKeys(const LightSource* base, int32_t x, int32_t y, const SceneKeys& keys, LightSource& out,
                   std::string* error);
// The lighting header with the pairs (mode, ambient, flashlight, flashlight_range, flashlight_intensity,
// flashlight_cone) over base.
bool LightingWithKeys(const LightingHeader& base, const SceneKeys& keys, LightingHeader& out, std::string* error);

// A text entry from UTF-8 as the source reader converts it (Windows-1251, at most 95 bytes); warnings get the
// reader's own warnings (a character drawn as '?'), without a line number.
bool TextFromUtf8(const std::string& utf8, std::array<char, kLevelTextBytes>& out,
                  std::vector<std::string>* warnings, std::string* error);

// An event from a script line's words (TIME KEYWORD ARGS..., as the source's script writes them).
bool EventFromWords(const std::vector<std::string>& words, ScriptEvent& out, std::string* error);
// The engine's script rules for one event in this level (its grid, texts and portals); false with the
// engine's message.
bool CheckEvent(const LevelBuilder& level, const ScriptEvent& event, std::string* error);
// Where event goes in the script: after the events of its time or earlier, before an end event.
size_t EventPlace(const std::vector<ScriptEvent>& events, const ScriptEvent& event);

// The script as the level source writes it, one event a line.
std::string ScriptText(const EditorModel& model);

// The cutscene as the game runs it from the level's start pose, after tick ticks (it stops where it ends).
void CutsceneAtTick(const LevelBuilder& level, uint32_t tick, CutsceneState& out);

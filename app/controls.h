// The controls in force: the keys and pad controls bound to each row of the action table, the pad's dead zone
// and mouse turning. They start as the action table's own defaults; the controls file in the user's
// configuration folder (controls.cfg) rebinds them by the action's name and the key's name. Read before
// start-up; the sampler (app/keyboard.h) reads them on every pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "game/input.h"

constexpr int kMaxInputsPerAction = 4;  // keys and pad controls together
inline constexpr const char* kControlsFileName = "controls.cfg";
constexpr size_t kMaxControlsFileBytes = 16384;  // the rest of a longer file is ignored, with a line saying so
constexpr int32_t kMouseTurnFraction = 256;      // the sensitivity counts 1/256 angle units per pixel

// What one action-table row is bound to: virtual keys and pad controls (platform/virtual_keys.h), in order.
struct ActionInputs {
  int16_t codes[kMaxInputsPerAction] = {};
  uint8_t count = 0;
};

struct Controls {
  ActionInputs actions[kActionTableRows];  // by row of kActionTable
  int32_t padDeadZone = 8000;              // stick deflection (of 32767) that still counts as centred
  int32_t mouseTurn = 0;                   // 1: the pointer is captured and turns the view
  int32_t mouseSensitivity = 64;           // 1/256 angle units (1/512 turn) per pixel of motion
  int32_t presentPath = 0;                 // how frames reach the window: platform::PresentChoice's values
  int32_t soundVolume = 100;               // the sound effects' loudness, 0 (silence) .. 100
  int32_t cueVolume = 100;                 // the cutscenes' sounds' loudness, 0 (silence) .. 100
};

// The settings beside the bindings, once: name, field, range, and whether the value is on/off.
struct ControlsSetting {
  const char* name;
  int32_t Controls::*field;
  int32_t minimum;
  int32_t maximum;
  bool onOff;
  const char* help;  // the comment `tarsk --controls` writes above it
};
inline constexpr ControlsSetting kControlsSettings[] = {
    {"pad_dead_zone", &Controls::padDeadZone, 0, 32767, false,
     "how far (of 32767) the pad's left stick may lean and still count as centred"},
    {"mouse_turn", &Controls::mouseTurn, 0, 1, true,
     "on: the window captures the pointer while it has the focus and the game is not paused, and the "
     "pointer's sideways motion turns the view"},
    {"mouse_sensitivity", &Controls::mouseSensitivity, 1, 4096, false,
     "the turn per pixel of pointer motion, in 1/256 of the smallest turn (512 make a whole turn)"},
    {"present_path", &Controls::presentPath, 0, 2, false,
     "how frames reach the window: 0 chooses by itself (enlarged on the CPU where no GPU is at hand), 1 always "
     "on the CPU, 2 always through the GPU renderer; the debug lines name the path taken"},
    {"sound_volume", &Controls::soundVolume, 0, 100, false,
     "the loudness of the game's sound effects (shots, doors, pickups, enemies), 0 (silence) to 100"},
    {"cue_volume", &Controls::cueVolume, 0, 100, false,
     "the loudness of the cutscenes' sounds, 0 (silence) to 100"},
};

// The action table's own bindings and the settings' defaults: what is in force without a file.
Controls DefaultControls();

// The code of a key or pad control by its name (any letter case), or 0 when there is none.
int FindInputCode(const char* name, size_t length);
// The name the controls file gives a key or pad control, or null when the code has none.
const char* InputName(int code);

// Applies the text of a controls file (length bytes) to controls, line by line: blank lines and text after
// '#' are nothing; "ACTION = NAME ..." rebinds an action (nothing after '=' unbinds it), "SETTING = VALUE"
// sets a setting. A line that is none of these changes nothing and is reported through
// platform::ReportProblem as one line "LABEL:LINE: reason". The text is UTF-8 (or ASCII), with or without a
// byte-order mark, or UTF-16 little-endian after its byte-order mark.
void ApplyControlsText(const char* text, size_t length, const char* label, Controls& controls);

// Reads the controls file of the user's configuration folder into controls (which should hold the
// defaults), reporting bad lines as ApplyControlsText does. Without a file nothing changes. Returns true
// when a file was read.
bool ReadControlsFile(Controls& controls);

// Writes controls as a controls file (`tarsk --controls`): a comment naming the file and the names, then
// every action with its help text, then every setting. Reading it back gives the same controls.
void WriteControls(const Controls& controls, std::FILE* out);

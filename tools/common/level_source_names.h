// The names the level source writes for cell codes, entity kinds, light types, lighting modes and script
// opcodes, shared by its reader and its writer so that what one writes the other reads.
#pragma once

#include <cstdint>
#include <string>

#include "cutscene/cutscene.h"
#include "light/lighting.h"
#include "world/text1251.h"

namespace level_source {

// ---- The grid's characters ----

// The character each cell code is written with, indexed by code.
inline constexpr char kCellChars[16] = {'.', '#', '2', '3', '4', 'D', 'O', '7',
                                        '+', '9', 'P', 'b', 'c', 'd', 'e', 'f'};

// ---- Names of enumerated values ----

inline constexpr const char* kKindNames[] = {"inert", "enemy", "health", "ammo", "key", "switch", "barrel"};
inline constexpr int kKindCount = 7;
// The largest health, speed and range an entity's behaviour word holds (a byte each).
inline constexpr int32_t kEntityByteMax = 255;

struct NamedValue {
  const char* name;
  int32_t value;
};
inline constexpr NamedValue kLightTypes[] = {{"static", 0}, {"steady", 1}, {"flash", 3}, {"pulse", 4}};
inline constexpr NamedValue kLightingModes[] = {
    {"off", kLightingOff}, {"baked", kLightingBaked}, {"dynamic", kLightingDynamic}};

// Script keywords: the opcode names with '-' for ' '.
inline std::string OpcodeKeyword(int opcode) {
  std::string s = kOpcodeNames[opcode];
  for (char& c : s) c = c == ' ' ? '-' : c;
  return s;
}

// Appends c to out, a control character as its TOML escape (\n, \t, \u00XX for the others).
inline void AppendEscapingControls(std::string& out, char c) {
  if (c == '\n') {
    out += "\\n";
  } else if (c == '\t') {
    out += "\\t";
  } else if (static_cast<uint8_t>(c) < 0x20) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u00";
    out += kHex[static_cast<uint8_t>(c) >> 4];
    out += kHex[c & 0xF];
  } else {
    out += c;
  }
}

// A TOML basic string with the escapes it needs.
inline std::string TomlString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    AppendEscapingControls(out, c);
  }
  return out + "\"";
}

// A stored Windows-1251 text as UTF-8.
inline std::string ToUtf8(const char* cp1251) {
  char out[4 * kTextCapacity];
  Cp1251ToUtf8(cp1251, out, sizeof out);
  return out;
}

}  // namespace level_source

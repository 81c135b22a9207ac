// Writing a staged level back as readable level source: reading that text back builds the same bytes.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tools/common/level_source.h"
#include "tools/common/level_source_names.h"

using namespace level_source;

namespace {

// Serialises a LevelStaging into one TOML string. WriteLevelSource appends to a single stream in a
// fixed order: header keys and grid, entities, portals, then the cutscene and lighting sections if
// the level's version has them. The small helpers turn single values into text, and a value with
// no name or no short decimal falls back to a plain number. The counts in the staging bound the
// loops, so they must fit its arrays.
std::string Hex(uint32_t value) {
  char out[16];
  std::snprintf(out, sizeof out, "0x%06" PRIX32, value);
  return out;
}

std::string Quoted(const std::string& s) { return TomlString(s); }

// A known value becomes a quoted name, any other a bare unsigned number, so the two forms differ
// in TOML type. The cast means -1 comes out as 4294967295, not with a minus sign.
std::string NameOf(const NamedValue* names, size_t count, int32_t value) {
  for (size_t i = 0; i < count; ++i) {
    if (names[i].value == value) return Quoted(names[i].name);
  }
  return std::to_string(static_cast<uint32_t>(value));
}

// The scale as a decimal that reads back to the same 16.16 value, or empty when none short enough exists.
std::string ScaleText(int32_t scale) {
  for (int digits = 1; digits <= 6; ++digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, scale / 65536.0);
    if (static_cast<int32_t>(std::strtod(text, nullptr) * 65536.0 + 0.5) == scale) return text;
  }
  return "";
}

}  // namespace

std::string WriteLevelSource(const LevelStaging& s) {
  std::ostringstream out;
  out << "# TARSK level source; build it with: tarsk-level build THIS.toml -o LEVEL.dat\n";
  // Top-level keys have to come before the first [[entity]] or other table header, because TOML
  // gives each later key to the table last opened.
  out << "version = " << s.version << "\n";
  out << "start = { cell = [" << s.startX << ", " << s.startY << "], angle = " << s.startAngle << " }\n";
  out << "ceiling = " << Hex(s.header.ceilingColour & kLevelColourMask) << "\n";
  out << "floor = " << Hex(s.header.floorColour & kLevelColourMask) << "\n\n";
  // TOML drops a newline right after the opening quotes, so the first grid row is y = 0 and not an
  // empty line.
  out << "grid = \"\"\"\n";
  for (int y = 0; y < kGridSize; ++y) {
    // The mask keeps the index from going above kMaxCellCode, whatever the cell holds.
    for (int x = 0; x < kGridSize; ++x) out << kCellChars[s.grid.cells[y * kGridSize + x] & kMaxCellCode];
    out << "\n";
  }
  out << "\"\"\"\n";

  for (int32_t i = 0; i < s.entityCount; ++i) {
    const EntityRecord& e = s.entities[i];
    out << "\n[[entity]]\nat = [" << e.x << ", " << e.y << "]\nsprite = " << e.sprite << "\n";
    // Zero is written by leaving the key out.
    if (e.scale != 0) {
      std::string text = ScaleText(e.scale);
      // 65536 formats as "1.0" and takes the raw form too, so it appears as scale_raw = 65536.
      if (text.empty() || text == "1.0") {
        out << "scale_raw = " << e.scale << "\n";
      } else {
        out << "scale = " << text << "\n";
      }
    }
    // The word packs four bytes: kind lowest, then health, speed and range. 0x03050A01 gives kind
    // 1, health 10, speed 5 and range 3; a zero byte gets no line.
    uint32_t kind = e.behaviour & 0xFF;
    // Only a word that is zero as a whole is "auto". Kind 0 with any other byte set goes on to the
    // next branch and is written by name.
    if (e.behaviour == 0) {
      out << "kind = \"auto\"\n";
    } else if (kind < static_cast<uint32_t>(kKindCount)) {
      out << "kind = " << Quoted(kKindNames[kind]) << "\n";
      if (((e.behaviour >> 8) & 0xFF) != 0) out << "health = " << ((e.behaviour >> 8) & 0xFF) << "\n";
      if (((e.behaviour >> 16) & 0xFF) != 0) out << "speed = " << ((e.behaviour >> 16) & 0xFF) << "\n";
      if ((e.behaviour >> 24) != 0) out << "range = " << (e.behaviour >> 24) << "\n";
    } else {
      // The kind has no entry in kKindNames, so the whole word is written in hex and no byte of it
      // is lost.
      char word[16];
      std::snprintf(word, sizeof word, "0x%08" PRIX32, e.behaviour);
      out << "behaviour = " << word << "\n";
    }
  }

  for (int32_t i = 0; i < s.portalCount; ++i) {
    const PortalRecord& p = s.portals[i];
    // One byte longer than the field and zeroed, because a name that fills the field has no NUL of
    // its own.
    char name[kLevelFileNameBytes + 1] = {};
    std::memcpy(name, p.fileName, kLevelFileNameBytes);
    // The int{} matters: the cells are uint8_t, which a stream would print as characters.
    out << "\n[[portal]]\ncell = [" << int{p.cellX} << ", " << int{p.cellY} << "]\nto = " << Quoted(name)
        << "\narrive = [" << p.destX << ", " << p.destY << "]\nangle = " << p.destAngle
        << "\nfade = " << (p.fade != 0 ? "true" : "false") << "\n";
  }

  // Flags alone are enough to open the section, even with no events and no texts.
  if (s.version >= kLevelScriptSince && (s.eventCount > 0 || s.textCount > 0 || s.scriptFlags != 0)) {
    out << "\n[cutscene]\nautostart = " << ((s.scriptFlags & kScriptFlagAutostart) != 0 ? "true" : "false")
        << "\n";
    if (s.textCount > 0) {
      out << "texts = [\n";
      for (int32_t i = 0; i < s.textCount; ++i) out << "  " << Quoted(ToUtf8(s.texts[i])) << ",\n";
      out << "]\n";
    }
    if (s.eventCount > 0) {
      out << "script = \"\"\"\n";
      for (int32_t i = 0; i < s.eventCount; ++i) {
        const ScriptEvent& e = s.events[i];
        // Events carry no index in the text; their order is the order of the lines.
        out << e.time << " " << OpcodeKeyword(e.opcode);
        // Each opcode prints only the parameters it takes, so a camera move at time 0 with 160,
        // 224 and 30 ends its line with those three numbers. An opcode not listed prints just time
        // and keyword.
        switch (e.opcode) {
          case kOpWait: out << " " << e.paramA; break;
          case kOpMoveCamera: out << " " << e.paramA << " " << e.paramB << " " << e.paramC; break;
          case kOpTurnCamera:
          case kOpShowCaption:
          case kOpFade: out << " " << e.paramA << " " << e.paramB; break;
          case kOpSoundCue:
            if (e.paramA == kSoundCueStop) {
              out << " stop";
            } else {
              out << " " << e.paramA << (e.flag != 0 ? " loop" : "");
            }
            break;
          case kOpChangeLevel: out << " " << e.paramA; break;
          default: break;
        }
        out << "\n";
      }
      out << "\"\"\"\n";
    }
  }

  if (s.version >= kLevelLightingSince) {
    const LightingHeader& h = s.lightingHeader;
    // The literal 3, like the 4 for kLightTypes below, is the number of table entries NameOf
    // searches; change it together with the table.
    out << "\n[lighting]\nmode = " << NameOf(kLightingModes, 3, h.mode) << "\nambient = " << h.ambient
        << "\nflashlight = " << (h.flashlightOn != 0 ? "true" : "false")
        << "\nflashlight_range = " << h.flashlightRange << "\nflashlight_intensity = " << h.flashlightIntensity
        << "\nflashlight_cone = " << h.flashlightCone << "\n";
    for (int32_t i = 0; i < s.lightCount; ++i) {
      const LightSource& l = s.lights[i];
      out << "\n[[light]]\nat = [" << l.x << ", " << l.y << "]\nradius = " << l.radius
          << "\nintensity = " << l.baseIntensity;
      // Written only when it differs from the base intensity.
      if (l.intensity != l.baseIntensity) out << "\ncurrent = " << l.intensity;
      out << "\ntype = " << NameOf(kLightTypes, 4, l.type)
          << "\nactive = " << ((l.flags & kLightFlagActive) != 0 ? "true" : "false")
          << "\nline_of_sight = " << ((l.flags & kLightFlagLineOfSight) != 0 ? "true" : "false")
          << "\nflicker = " << ((l.flags & kLightFlagFlicker) != 0 ? "true" : "false")
          << "\ncolour = " << Hex(l.colour) << "\n";
      if (l.decay != 0) out << "decay = " << l.decay << "\n";
    }
    // The lightmap as a palette and a grid of its characters.
    constexpr const char* kPaletteChars = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Distinct colours in the order they are first met; a colour's position here is also its
    // character's position in kPaletteChars.
    std::vector<uint32_t> colours;
    for (uint32_t c : s.lightmap) {
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
    // The default colour, when present, takes '.'.
    auto def = std::find(colours.begin(), colours.end(), kDefaultLightmapColour);
    // Moves the default to the front and shifts the ones before it by one: A, B, default, C
    // becomes default, A, B, C. Without a default, '.' goes to the first colour met.
    if (def != colours.end()) std::rotate(colours.begin(), def, def + 1);
    out << "\n[lightmap]\n";
    // There are 63 characters, so a lightmap with 64 or more colours takes the fill form below.
    if (colours.size() <= std::strlen(kPaletteChars)) {
      out << "palette = { ";
      for (size_t i = 0; i < colours.size(); ++i)
        out << (i == 0 ? "" : ", ") << "\"" << kPaletteChars[i] << "\" = " << Hex(colours[i]);
      out << " }\ngrid = \"\"\"\n";
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          // The search cannot miss, as the palette was gathered from these same cells.
          size_t index = static_cast<size_t>(std::find(colours.begin(), colours.end(), s.lightmap[y * 32 + x]) -
                                             colours.begin());
          out << kPaletteChars[index];
        }
        out << "\n";
      }
      out << "\"\"\"\n";
    } else {
      // One single-cell rectangle per cell, with column and row from the index: cell 33 is [1, 1].
      for (int32_t cell = 0; cell < kCellCount; ++cell) {
        out << "\n[[lightmap.fill]]\nfrom = [" << cell % 32 << ", " << cell / 32 << "]\nto = [" << cell % 32
            << ", " << cell / 32 << "]\ncolour = " << Hex(s.lightmap[cell]) << "\n";
      }
    }
  }
  return out.str();
}

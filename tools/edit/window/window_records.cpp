// The window's commands and the small helpers its panels share.
#include "tools/edit/window/window_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/edit/window/window_host.h"

// Funnels each edit through RunEditCommand and records the outcome in the shared EditorCommands,
// and turns key names and colours into the forms ImGui and the command lines take. A fault
// replaces only the status line, so the previous output and the refresh flag stay as they were.
bool Do(EditorCommands& c, const std::string& line) {
  CommandResult r = RunEditCommand(*c.session, line);
  if (!r.ok) {
    c.status = r.error;
    return false;
  }
  c.output = r.output;
  c.status = r.output.empty() ? line : r.output.substr(0, r.output.find('\n'));
  c.changed = true;
  return true;
}

bool KeyIsDown(const char* name) {
  const int key = HostKeyIndex(name);
  return key >= 0 && ImGui::IsKeyDown(key);
}

bool KeyWasPressed(const char* name) {
  const int key = HostKeyIndex(name);
  return key >= 0 && ImGui::IsKeyPressed(key);
}

std::string HexColour(const float rgb[3]) {
  char out[16];
  // Clamping first keeps each channel to two hex digits; 0.5 becomes lround(127.5) = 128, printed
  // as 80.
  const auto byte = [](float f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  std::snprintf(out, sizeof out, "0x%02X%02X%02X", byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
  return out;
}

void ColourFloats(uint32_t c, float rgb[3]) {
  rgb[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  rgb[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  rgb[2] = static_cast<float>(c & 0xFF) / 255.0f;
}

// The user's configuration folder, $XDG_CONFIG_HOME/tarsk or ~/.config/tarsk, and the save folder,
// $XDG_DATA_HOME/tarsk/saves or ~/.local/share/tarsk/saves (the XDG base directory rules), and what the help
// says of this system.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

bool UserConfigPath(const char* name, char* out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  int length = -1;
  // A relative XDG_CONFIG_HOME is invalid by the rules and is ignored.
  if (xdg != nullptr && xdg[0] == '/') {
    length = std::snprintf(out, outSize, "%s/tarsk/%s", xdg, name);
  } else if (home != nullptr && home[0] != '\0') {
    length = std::snprintf(out, outSize, "%s/.config/tarsk/%s", home, name);
  }
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// The game on this system is the SDL back end's; the headless back end (tests, tools) says the same.
const SystemHelpFacts& HelpFacts() {
  static constexpr SystemHelpFacts kFacts = {
      "$XDG_CONFIG_HOME/tarsk/ (~/.config/tarsk/ when XDG_CONFIG_HOME is not set)",
      "SDL's game controller mappings",
      "$XDG_DATA_HOME/tarsk/saves/ (~/.local/share/tarsk/saves/ when XDG_DATA_HOME is not set)"};
  return kFacts;
}

bool UserSaveFolder(char* out, size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  int length = -1;
  // A relative XDG_DATA_HOME is invalid by the rules and is ignored.
  if (xdg != nullptr && xdg[0] == '/') {
    length = std::snprintf(out, outSize, "%s/tarsk/saves/", xdg);
  } else if (home != nullptr && home[0] != '\0') {
    length = std::snprintf(out, outSize, "%s/.local/share/tarsk/saves/", home);
  }
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace platform

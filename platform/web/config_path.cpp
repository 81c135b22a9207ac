// The configuration folder of the browser build: a folder of the page's own file store at the place the POSIX
// rule gives with emscripten's HOME, kept in the browser's storage (IndexedDB, web_platform.js), so that the
// controls file outlives a reload.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

bool UserConfigPath(const char* name, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  const int length = std::snprintf(out, outSize, "/home/web_user/.config/tarsk/%s", name != nullptr ? name : "");
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace platform

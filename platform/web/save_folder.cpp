// The save folder of the browser build: a folder of the page's own file store, kept in the browser's storage
// (IndexedDB, web_platform.js), so that saves outlive a reload.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

bool UserSaveFolder(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  const int length = std::snprintf(out, outSize, "/tarsk/saves/");
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace platform

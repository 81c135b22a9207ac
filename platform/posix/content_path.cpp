// Content paths: the paths in level files and the engine's own names use '\' and come from a case-insensitive
// file system. A path is tried exactly first (with '/' separators); only when that names nothing is each
// component matched against its directory's entries without regard to ASCII letter case.
// Fixed buffers only: directories are listed with getdents64 into a stack buffer, so nothing is allocated.
// A relative path under assets\ is looked up in the content folder chosen at start-up (ChooseContentFolder).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/platform.h"

#ifndef TARSK_INSTALLED_DATA_FROM_BIN
#define TARSK_INSTALLED_DATA_FROM_BIN "../share/tarsk"  // the installed data folder, from the programs' folder
#endif

namespace platform {
namespace {

constexpr size_t kPathCapacity = 4096;  // PATH_MAX, terminating NUL included
constexpr size_t kListingBytes = 8192;  // one getdents64 batch
constexpr char kAssetsFolder[] = "assets";
constexpr size_t kAssetsFolderLength = sizeof kAssetsFolder - 1;

// The absolute folder that holds the assets folder, or empty for the working folder.
char gContentFolder[kPathCapacity] = {};

bool EqualNoCase(const char* a, size_t aLength, const char* b) {
  for (size_t i = 0; i < aLength; ++i) {
    if (b[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return b[aLength] == '\0';
}

// One batch of directory entries (struct dirent64 records) into buffer. Linux's getdents64 takes any buffer;
// emscripten's libc declares it over struct dirent, which there is the same record.
ssize_t ListDirectory(int fd, char* buffer, size_t size) {
#ifdef __EMSCRIPTEN__
  return getdents(fd, reinterpret_cast<struct dirent*>(buffer), size);
#else
  return getdents64(fd, buffer, size);
#endif
}

// Copies path into out with '\' turned into '/'. False when it does not fit (or is empty).
bool NormalizeSeparators(const char* path, char* out, size_t outSize) {
  if (path == nullptr || path[0] == '\0' || outSize == 0) return false;
  size_t i = 0;
  for (; path[i] != '\0'; ++i) {
    if (i + 1 >= outSize) return false;
    out[i] = path[i] == '\\' ? '/' : path[i];
  }
  out[i] = '\0';
  return true;
}

// A component in the middle of a path must be a directory; the last one must not be.
bool HasKind(const char* path, bool wantDirectory) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  return S_ISDIR(info.st_mode) == wantDirectory;
}

// Appends "/name" (or just name at the start of a relative path) to the resolved prefix of length
// prefixLength. False when the result would not fit.
bool AppendComponent(char* resolved, size_t prefixLength, const char* name, size_t nameLength) {
  size_t at = prefixLength;
  if (at > 0 && resolved[at - 1] != '/') {
    if (at + 1 >= kPathCapacity) return false;
    resolved[at++] = '/';
  }
  if (at + nameLength >= kPathCapacity) return false;
  std::memcpy(resolved + at, name, nameLength);
  resolved[at + nameLength] = '\0';
  return true;
}

// Finds the entry of the directory resolved[0..prefixLength) that equals name without regard to case and has
// the wanted kind, and appends it to resolved. Several matches (Map.dat and map.dat) resolve to the smallest
// name by byte order, so the choice does not depend on the directory's listing order.
bool AppendMatchingEntry(char* resolved, size_t prefixLength, const char* name, size_t nameLength,
                         bool wantDirectory) {
  const char* directory = prefixLength == 0 ? "." : resolved;
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;

  char best[256] = {};
  bool found = false;
  alignas(8) char listing[kListingBytes];
  for (;;) {
    ssize_t bytes = ListDirectory(fd, listing, sizeof listing);
    if (bytes <= 0) break;
    for (ssize_t at = 0; at < bytes;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(listing + at);
      at += entry->d_reclen;
      const char* entryName = entry->d_name;
      if (!EqualNoCase(name, nameLength, entryName)) continue;
      if (found && std::strcmp(entryName, best) >= 0) continue;
      if (!AppendComponent(resolved, prefixLength, entryName, nameLength)) continue;
      bool kindMatches = HasKind(resolved, wantDirectory);
      resolved[prefixLength] = '\0';
      if (!kindMatches) continue;
      std::memcpy(best, entryName, nameLength + 1);
      found = true;
    }
  }
  close(fd);
  if (!found) return false;
  return AppendComponent(resolved, prefixLength, best, nameLength);
}

// Walks normalized component by component; each component is taken exactly when it exists with the wanted
// kind, else matched without regard to case.
bool ResolveComponents(const char* normalized, char* resolved) {
  size_t length = std::strlen(normalized);
  if (normalized[length - 1] == '/') return false;  // names a directory, never a content file

  size_t resolvedLength = 0;
  resolved[0] = '\0';
  if (normalized[0] == '/') {
    resolved[0] = '/';
    resolved[1] = '\0';
    resolvedLength = 1;
  }
  const char* at = normalized;
  while (*at != '\0') {
    while (*at == '/') ++at;  // empty components ("a//b", a leading '/') add nothing
    const char* end = std::strchr(at, '/');
    size_t nameLength = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
    if (nameLength > 255) return false;  // NAME_MAX
    bool last = end == nullptr;
    if (!AppendComponent(resolved, resolvedLength, at, nameLength)) return false;
    if (!HasKind(resolved, !last)) {
      resolved[resolvedLength] = '\0';
      if (!AppendMatchingEntry(resolved, resolvedLength, at, nameLength, !last)) return false;
    }
    resolvedLength = std::strlen(resolved);
    if (last) return true;
    at = end;
  }
  return false;
}

// True when folder (empty: the working folder) holds a directory named assets in any letter case.
bool HoldsAssetsFolder(const char* folder) {
  char path[kPathCapacity];
  size_t length = std::strlen(folder);
  if (length + 1 >= kPathCapacity) return false;
  std::memcpy(path, folder, length + 1);
  if (!AppendComponent(path, length, kAssetsFolder, kAssetsFolderLength)) return false;
  if (HasKind(path, true)) return true;
  path[length] = '\0';
  return AppendMatchingEntry(path, length, kAssetsFolder, kAssetsFolderLength, true);
}

// True when the normalized path is relative and its first component is assets in any letter case.
bool IsUnderAssets(const char* normalized) {
  for (size_t i = 0; i < kAssetsFolderLength; ++i) {
    if (LowerAscii(normalized[i]) != kAssetsFolder[i]) return false;
  }
  return normalized[kAssetsFolderLength] == '/';
}

// NormalizeSeparators, then the content folder before a path under assets/ when one was chosen.
bool NormalizeContentPath(const char* path, char* out, size_t outSize) {
  if (!NormalizeSeparators(path, out, outSize)) return false;
  if (gContentFolder[0] == '\0' || !IsUnderAssets(out)) return true;
  size_t folderLength = std::strlen(gContentFolder);
  size_t pathLength = std::strlen(out);
  if (folderLength + 1 + pathLength + 1 > outSize) return false;
  std::memmove(out + folderLength + 1, out, pathLength + 1);
  std::copy_n(gContentFolder, folderLength, out);  // over the front: the path itself follows the '/'
  out[folderLength] = '/';
  return true;
}

}  // namespace

bool ResolveContentPath(const char* path, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  char normalized[kPathCapacity];
  if (!NormalizeContentPath(path, normalized, sizeof normalized)) return false;

  bool resolvedOk;
  char resolved[kPathCapacity];
  if (HasKind(normalized, false)) {
    std::memcpy(resolved, normalized, std::strlen(normalized) + 1);
    resolvedOk = true;
  } else {
    resolvedOk = ResolveComponents(normalized, resolved);
  }
  const char* result = resolvedOk ? resolved : normalized;
  size_t length = std::strlen(result);
  if (length + 1 > outSize) return false;  // does not fit: out stays empty
  std::memcpy(out, result, length + 1);
  return resolvedOk;
}

bool OpenContentFile(const char* path, File* file) {
  if (file == nullptr) return false;
  file->fd = -1;
  file->isDirectory = false;
  char normalized[kPathCapacity];
  if (!NormalizeContentPath(path, normalized, sizeof normalized)) return false;

  // The exact path first: whatever it opens (a regular file, a device, a file in a directory we may not
  // list) is taken as it is; only a directory is refused, since it is never a content file.
  int fd = open(normalized, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    char resolved[kPathCapacity];
    if (!ResolveContentPath(normalized, resolved, sizeof resolved)) {
      file->isDirectory = HasKind(normalized, true);
      return false;
    }
    fd = open(resolved, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    file->isDirectory = S_ISDIR(info.st_mode);
    close(fd);
    return false;
  }
  file->fd = fd;
  return true;
}

const char* ChooseContentFolder(const char* executablePath) {
  gContentFolder[0] = '\0';
  if (executablePath == nullptr || executablePath[0] == '\0' || HoldsAssetsFolder("")) return gContentFolder;

  char real[kPathCapacity];
  if (realpath(executablePath, real) == nullptr) return gContentFolder;
  char* slash = std::strrchr(real, '/');
  if (slash == nullptr) return gContentFolder;
  slash[slash == real ? 1 : 0] = '\0';  // the executable's folder ("/" for a program in the root)

  char candidate[kPathCapacity];
  if (HoldsAssetsFolder(real)) {
    std::memcpy(gContentFolder, real, std::strlen(real) + 1);
    return gContentFolder;
  }
  int written = std::snprintf(candidate, sizeof candidate, "%s/%s", slash == real ? "" : real,
                              TARSK_INSTALLED_DATA_FROM_BIN);
  if (written <= 0 || static_cast<size_t>(written) >= sizeof candidate) return gContentFolder;
  if (realpath(candidate, real) != nullptr && HoldsAssetsFolder(real)) {
    std::memcpy(gContentFolder, real, std::strlen(real) + 1);
  }
  return gContentFolder;
}

bool RunningExecutablePath(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  ssize_t length = readlink("/proc/self/exe", out, outSize - 1);
  if (length <= 0 || static_cast<size_t>(length) >= outSize - 1) {
    out[0] = '\0';
    return false;
  }
  out[length] = '\0';
  return true;
}

}  // namespace platform

// Files through kernel32: CreateFileW, ReadFile, GetFileSize, WriteFile, CloseHandle. Paths are UTF-8 as on
// every platform and go to Windows' wide calls as UTF-16, so any folder name works whatever the system's code
// page. The file system is case-insensitive and takes '\' and '/' alike, so content paths are used as they
// are, but for the content folder chosen at start-up (ChooseContentFolder), which goes before a relative path
// under assets\.
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

// One ReadFile or WriteFile moves at most this many bytes; larger counts are split.
constexpr size_t kLargestTransfer = 1u << 30;
constexpr size_t kPathCapacity = MAX_PATH * 4;
constexpr char kAssetsFolder[] = "assets";
constexpr size_t kAssetsFolderLength = sizeof kAssetsFolder - 1;

char gContentFolder[kPathCapacity] = {};  // "" for the working folder

// Every program writes UTF-8 (paths, captions, level texts), and a console shows bytes in its own output code
// page (437, 866, ...), so while a program runs in one the page is UTF-8; the console's own is put back at
// the end. Here, in the unit every program links, so that it runs in each.
struct ConsoleCodePage {
  UINT before = 0;  // the console's page at start; 0 without a console, or when it was UTF-8 already
  ConsoleCodePage() {
    UINT page = ::GetConsoleOutputCP();
    if (page != 0 && page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8) != 0) before = page;
  }
  ~ConsoleCodePage() {
    if (before != 0) ::SetConsoleOutputCP(before);
  }
  ConsoleCodePage(const ConsoleCodePage&) = delete;
  ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;
};
const ConsoleCodePage gConsoleCodePage;

// A UTF-8 path as UTF-16 in out (units wide); false when it is not UTF-8 or does not fit.
bool Widen(const char* path, wchar_t* out, size_t units) {
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, static_cast<int>(units)) > 0;
}

// UTF-16 text (NUL-terminated) as UTF-8 in out; false (out empty) when it does not fit.
bool Narrow(const wchar_t* text, char* out, size_t outSize) {
  if (::WideCharToMultiByte(CP_UTF8, 0, text, -1, out, static_cast<int>(outSize), nullptr, nullptr) > 0) {
    return true;
  }
  if (outSize > 0) out[0] = '\0';
  return false;
}

DWORD FileAttributes(const char* path) {
  wchar_t wide[kPathCapacity];
  return Widen(path, wide, kPathCapacity) ? ::GetFileAttributesW(wide) : INVALID_FILE_ATTRIBUTES;
}

HANDLE CreateFileUtf8(const char* path, DWORD access, DWORD share, DWORD disposition) {
  wchar_t wide[kPathCapacity];
  if (!Widen(path, wide, kPathCapacity)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(wide, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsDirectory(const char* path) {
  DWORD attributes = FileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True when path is relative and its first component is assets in any letter case.
bool IsUnderAssets(const char* path) {
  for (size_t i = 0; i < kAssetsFolderLength; ++i) {
    if (LowerAscii(path[i]) != kAssetsFolder[i]) return false;
  }
  return path[kAssetsFolderLength] == '\\' || path[kAssetsFolderLength] == '/';
}

}  // namespace

namespace win32 {
// The path with the content folder before it when it lies under assets\ and a folder was chosen. False when it
// does not fit.
bool InContentFolder(const char* path, char* out, size_t outSize) {
  int written = gContentFolder[0] != '\0' && IsUnderAssets(path)
                    ? std::snprintf(out, outSize, "%s\\%s", gContentFolder, path)
                    : std::snprintf(out, outSize, "%s", path);
  return written >= 0 && static_cast<size_t>(written) < outSize;
}

}  // namespace win32

bool OpenContentFile(const char* path, File* file) {
  if (file == nullptr) return false;
  file->fd = -1;
  file->isDirectory = false;
  char located[kPathCapacity];
  if (path == nullptr || path[0] == '\0' || !win32::InContentFolder(path, located, sizeof located)) return false;
  // A directory cannot be opened this way (that needs FILE_FLAG_BACKUP_SEMANTICS), so it never counts.
  HANDLE handle = CreateFileUtf8(located, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    file->isDirectory = IsDirectory(located);
    return false;
  }
  file->fd = win32::HandleToInt(handle);
  return true;
}

int64_t ReadFile(File file, void* buffer, size_t count) {
  if (file.fd == -1) return -1;
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    size_t want = count - done < kLargestTransfer ? count - done : kLargestTransfer;
    DWORD got = 0;
    if (::ReadFile(win32::IntToHandle(file.fd), bytes + done, static_cast<DWORD>(want), &got, nullptr) == 0) {
      return -1;
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  return static_cast<int64_t>(done);
}

int64_t FileSize(File file) {
  if (file.fd == -1) return -1;
  DWORD high = 0;
  DWORD low = ::GetFileSize(win32::IntToHandle(file.fd), &high);
  if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

bool IsRegularFile(File file) {
  return file.fd != -1 && ::GetFileType(win32::IntToHandle(file.fd)) == FILE_TYPE_DISK;
}

// Screenshots and recordings: GENERIC_WRITE, no sharing, CREATE_ALWAYS (an existing file is replaced).
bool CreateFileForWrite(const char* path, File* file) {
  if (file == nullptr) return false;
  file->fd = -1;
  if (path == nullptr || path[0] == '\0') return false;
  HANDLE handle = CreateFileUtf8(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  file->fd = win32::HandleToInt(handle);
  return true;
}

int64_t WriteFile(File file, const void* buffer, size_t count) {
  if (file.fd == -1) return -1;
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    size_t want = count - done < kLargestTransfer ? count - done : kLargestTransfer;
    DWORD put = 0;
    if (::WriteFile(win32::IntToHandle(file.fd), bytes + done, static_cast<DWORD>(want), &put, nullptr) == 0) {
      return -1;
    }
    if (put == 0) return -1;
    done += put;
  }
  return static_cast<int64_t>(done);
}

// Moves the file position for the write and puts it back, so the next WriteFile goes on where it was.
int64_t WriteFileAt(File file, uint64_t offset, const void* buffer, size_t count) {
  if (file.fd == -1) return -1;
  HANDLE handle = win32::IntToHandle(file.fd);
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (::SetFilePointerEx(handle, zero, &position, FILE_CURRENT) == 0 ||
      ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) == 0) {
    return -1;
  }
  int64_t written = WriteFile(file, buffer, count);
  if (::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) == 0) return -1;
  return written;
}

void CloseFile(File file) {
  if (file.fd != -1) ::CloseHandle(win32::IntToHandle(file.fd));
}

// Windows resolves letter case itself: a path names a content file when it is one. The path comes back with
// '/' separators, as on every platform (Windows takes them alike).
bool ResolveContentPath(const char* path, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  if (path == nullptr || path[0] == '\0') return false;
  char located[kPathCapacity];
  if (!win32::InContentFolder(path, located, sizeof located)) return false;
  size_t length = std::strlen(located);
  if (length + 1 > outSize) return false;
  for (size_t i = 0; i <= length; ++i) out[i] = located[i] == '\\' ? '/' : located[i];
  DWORD attributes = FileAttributes(located);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The working folder when it holds assets\, else the executable's own folder when that does (a player's
// unpacked zip started from elsewhere); there is no installed data folder on Windows.
const char* ChooseContentFolder(const char* executablePath) {
  gContentFolder[0] = '\0';
  if (executablePath == nullptr || executablePath[0] == '\0' || IsDirectory(kAssetsFolder)) return gContentFolder;
  wchar_t wide[kPathCapacity];
  wchar_t wideFull[kPathCapacity];
  char full[kPathCapacity];
  if (!Widen(executablePath, wide, kPathCapacity)) return gContentFolder;
  DWORD length = ::GetFullPathNameW(wide, kPathCapacity, wideFull, nullptr);
  if (length == 0 || length >= kPathCapacity || !Narrow(wideFull, full, sizeof full)) return gContentFolder;
  char* slash = std::strrchr(full, '\\');
  char* other = std::strrchr(full, '/');
  if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
  if (slash == nullptr) return gContentFolder;
  *slash = '\0';
  char candidate[kPathCapacity];
  int written = std::snprintf(candidate, sizeof candidate, "%s\\%s", full, kAssetsFolder);
  if (written > 0 && static_cast<size_t>(written) < sizeof candidate && IsDirectory(candidate)) {
    std::memcpy(gContentFolder, full, std::strlen(full) + 1);
  }
  return gContentFolder;
}

bool RunningExecutablePath(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  wchar_t wide[kPathCapacity];
  DWORD length = ::GetModuleFileNameW(nullptr, wide, kPathCapacity);
  if (length == 0 || length >= kPathCapacity) {
    out[0] = '\0';
    return false;
  }
  return Narrow(wide, out, outSize);
}

namespace {

// %APPDATA%\tarsk\ followed by name, into out. False, with out empty, when there is no %APPDATA% or the path
// does not fit.
bool InAppDataTarsk(const char* name, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  wchar_t wide[kPathCapacity];
  char appData[kPathCapacity];
  DWORD units = ::GetEnvironmentVariableW(L"APPDATA", wide, kPathCapacity);
  if (units == 0 || units >= kPathCapacity || !Narrow(wide, appData, sizeof appData)) return false;
  int length = std::snprintf(out, outSize, "%s\\tarsk\\%s", appData, name);
  if (length < 0 || static_cast<size_t>(length) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace

// %APPDATA%\tarsk\NAME.
bool UserConfigPath(const char* name, char* out, size_t outSize) { return InAppDataTarsk(name, out, outSize); }

// The game on Windows is the Win32 back end's (its gamepad: platform/win32/gamepad.cpp); the headless back end
// built for Windows says the same.
const SystemHelpFacts& HelpFacts() {
  static constexpr SystemHelpFacts kFacts = {"%APPDATA%\\tarsk\\", "XInput", "%APPDATA%\\tarsk\\saves\\"};
  return kFacts;
}

// %APPDATA%\tarsk\saves\.
bool UserSaveFolder(char* out, size_t outSize) { return InAppDataTarsk("saves\\", out, outSize); }

bool WriteFileReplacing(const char* path, const void* bytes, size_t count) {
  if (path == nullptr || path[0] == '\0') return false;
  char part[kPathCapacity];
  int length = std::snprintf(part, sizeof part, "%s.part", path);
  if (length < 0 || static_cast<size_t>(length) >= sizeof part) return false;
  // The missing folders on the way, from the first one below the root or drive.
  for (char* at = part + 1; *at != '\0'; ++at) {
    if ((*at != '\\' && *at != '/') || at[-1] == ':') continue;
    const char separator = *at;
    *at = '\0';
    wchar_t folder[kPathCapacity];
    if (!Widen(part, folder, kPathCapacity) ||
        (::CreateDirectoryW(folder, nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS)) {
      *at = separator;
      return false;
    }
    *at = separator;
  }
  wchar_t widePart[kPathCapacity];
  wchar_t widePath[kPathCapacity];
  if (!Widen(part, widePart, kPathCapacity) || !Widen(path, widePath, kPathCapacity)) return false;
  HANDLE handle =
      ::CreateFileW(widePart, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  File file;
  file.fd = win32::HandleToInt(handle);
  bool ok = WriteFile(file, bytes, count) == static_cast<int64_t>(count);
  ok = ::FlushFileBuffers(handle) != 0 && ok;
  ok = ::CloseHandle(handle) != 0 && ok;
  ok = ok && ::MoveFileExW(widePart, widePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) ::DeleteFileW(widePart);
  return ok;
}

}  // namespace platform

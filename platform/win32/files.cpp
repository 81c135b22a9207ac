// Files through kernel32: CreateFileA, ReadFile, GetFileSize, WriteFile, CloseHandle. The file system is
// case-insensitive and takes '\' and '/' alike, so content paths are used as they are.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

// One ReadFile or WriteFile moves at most this many bytes; larger counts are split.
constexpr size_t kLargestTransfer = 1u << 30;

}  // namespace

bool OpenContentFile(const char* path, File* file) {
  if (file == nullptr) return false;
  file->fd = -1;
  if (path == nullptr || path[0] == '\0') return false;
  // A directory cannot be opened this way (that needs FILE_FLAG_BACKUP_SEMANTICS), so it never counts.
  HANDLE handle =
      ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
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

// Screenshots and recordings: GENERIC_WRITE, no sharing, CREATE_ALWAYS (an existing file is replaced).
bool CreateFileForWrite(const char* path, File* file) {
  if (file == nullptr) return false;
  file->fd = -1;
  if (path == nullptr || path[0] == '\0') return false;
  HANDLE handle = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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

void CloseFile(File file) {
  if (file.fd != -1) ::CloseHandle(win32::IntToHandle(file.fd));
}

// Windows resolves letter case itself: a path names a content file when it is one. The path comes back with
// '/' separators, as on every platform (Windows takes them alike).
bool ResolveContentPath(const char* path, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  if (path == nullptr || path[0] == '\0') return false;
  size_t length = std::strlen(path);
  if (length + 1 > outSize) return false;
  for (size_t i = 0; i <= length; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
  DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace platform

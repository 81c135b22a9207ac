// File reads and writes over plain file descriptors. A read or write of a regular file is retried until the
// whole count has moved, so callers see one call with the full count as they would on the original platform.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// read may hand over fewer bytes than asked, so the loop goes on until count bytes are in or the
// file ends. A result below count therefore means end of file. An error gives -1 even when earlier
// rounds already put bytes into buffer.
int64_t ReadFile(File file, void* buffer, size_t count) {
  if (file.fd < 0) return -1;
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(file.fd, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;  // end of file
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t FileSize(File file) {
  struct stat info;
  if (file.fd < 0 || fstat(file.fd, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

// fstat asks about the open descriptor, not a path, so a rename in the meantime does not change
// the answer. A failed query counts as not regular.
bool IsRegularFile(File file) {
  struct stat info;
  return file.fd >= 0 && fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool CreateFileForWrite(const char* path, File* file) {
  if (file == nullptr) return false;
  // Set before any check can fail, so a failed call leaves a handle that WriteFile refuses and
  // CloseFile ignores.
  file->fd = -1;
  if (path == nullptr || path[0] == '\0') return false;
  char normalized[4096];
  size_t i = 0;
  for (; path[i] != '\0'; ++i) {
    // Keeps one byte for the terminator: a path of 4095 bytes fits, one of 4096 is refused rather
    // than cut short.
    if (i + 1 >= sizeof normalized) return false;
    normalized[i] = path[i] == '\\' ? '/' : path[i];
  }
  normalized[i] = '\0';
  int fd = open(normalized, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  file->fd = fd;
  return true;
}

int64_t WriteFile(File file, const void* buffer, size_t count) {
  if (file.fd < 0) return -1;
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t put = write(file.fd, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(put);
  }
  return static_cast<int64_t>(done);
}

int64_t WriteFileAt(File file, uint64_t offset, const void* buffer, size_t count) {
  if (file.fd < 0) return -1;
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    // pwrite takes its own position and leaves the descriptor's alone, so offset + done must move
    // on by hand after a partial write.
    ssize_t put = pwrite(file.fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(put);
  }
  return static_cast<int64_t>(done);
}

void CloseFile(File file) {
  if (file.fd >= 0) close(file.fd);
}

namespace {

// Makes every missing folder on the way to the file at path (a '/'-separated path); true when they all exist.
bool MakeParentFolders(char* path) {
  // Starts past the first character so a leading '/' is never cut to an empty path. For
  // "/a/b/c.part" the folders "/a" and "/a/b" are made; the last component has no '/' after it and
  // is left alone.
  for (char* at = path + 1; *at != '\0'; ++at) {
    if (*at != '/') continue;
    *at = '\0';
    const bool made = mkdir(path, 0755) == 0 || errno == EEXIST;
    *at = '/';
    if (!made) return false;
  }
  return true;
}

}  // namespace

bool WriteFileReplacing(const char* path, const void* bytes, size_t count) {
  if (path == nullptr || path[0] == '\0') return false;
  char target[4096];
  // target holds at most 4095 characters, so with ".part" and the terminator 4101 bytes are needed
  // and snprintf never truncates.
  char part[4096 + 8];
  const size_t length = std::strlen(path);
  if (length >= sizeof target) return false;
  for (size_t i = 0; i <= length; ++i) target[i] = path[i] == '\\' ? '/' : path[i];
  std::snprintf(part, sizeof part, "%s.part", target);
  if (!MakeParentFolders(part)) return false;
  int fd = open(part, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  File file;
  file.fd = fd;
  bool ok = WriteFile(file, bytes, count) == static_cast<int64_t>(count);
  // Flushed before the rename, so target never takes the name of data still waiting to be written.
  // ok stands on the right so that fsync and close run even after a failed write.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // The part file lies in the target's own folder, and rename swaps it in as one step: a reader
  // opening target gets the old content or the new, not a mixture.
  ok = ok && rename(part, target) == 0;
  if (!ok) unlink(part);
  return ok;
}

}  // namespace platform

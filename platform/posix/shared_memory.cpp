// Shared-memory blocks: a POSIX shared-memory object, created by another program, mapped read-write.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr size_t kNameCapacity = 1 + 255 + 1;  // '/', NAME_MAX bytes, NUL

}  // namespace

bool OpenSharedBlock(const char* name, size_t size, SharedBlock* block) {
  if (block == nullptr) return false;
  *block = SharedBlock{};
  if (name == nullptr || name[0] == '\0' || size == 0) return false;
  size_t length = std::strlen(name);
  if (length + 2 > kNameCapacity || std::strchr(name, '/') != nullptr) return false;
  char objectName[kNameCapacity];
  objectName[0] = '/';
  std::memcpy(objectName + 1, name, length + 1);

  int fd = shm_open(objectName, O_RDWR, 0);
  if (fd < 0) return false;
  // Mapping past the end of the object succeeds, but touching those bytes raises SIGBUS: refuse it here.
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<uint64_t>(info.st_size) < size) {
    close(fd);
    return false;
  }
  void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (bytes == MAP_FAILED) {
    close(fd);
    return false;
  }
  block->bytes = static_cast<uint8_t*>(bytes);
  block->size = size;
  block->fd = fd;
  return true;
}

bool SharedBlockIsWhole(const SharedBlock& block) {
  if (block.bytes == nullptr || block.fd < 0) return false;
  struct stat info;
  return fstat(block.fd, &info) == 0 && info.st_size >= 0 && static_cast<uint64_t>(info.st_size) >= block.size;
}

void CloseSharedBlock(SharedBlock* block) {
  if (block == nullptr || block->bytes == nullptr) return;
  munmap(block->bytes, block->size);
  if (block->fd >= 0) close(block->fd);
  *block = SharedBlock{};
}

}  // namespace platform

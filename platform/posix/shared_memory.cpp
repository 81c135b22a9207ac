// Shared-memory blocks: a POSIX shared-memory object, created by another program, mapped read-write.
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr size_t kNameCapacity = 1 + 255 + 1;  // '/', NAME_MAX bytes, NUL

// The one guarded copy in progress: the range it touches and where a bus error inside it jumps back to. A
// copy runs on one thread at a time (the preview server's own); the handler looks at nothing else.
sigjmp_buf gCopyReturn;
volatile sig_atomic_t gCopying = 0;
const uint8_t* volatile gGuardedFirst = nullptr;
const uint8_t* volatile gGuardedEnd = nullptr;
struct sigaction gEarlierBusAction;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  if (gCopying != 0 && at >= gGuardedFirst && at < gGuardedEnd) siglongjmp(gCopyReturn, 1);
  // Not the guarded copy's fault: the disposition from before, and the faulting access runs again under it.
  sigaction(SIGBUS, &gEarlierBusAction, nullptr);
  if ((gEarlierBusAction.sa_flags & SA_SIGINFO) != 0 && gEarlierBusAction.sa_sigaction != nullptr) {
    gEarlierBusAction.sa_sigaction(signal, info, context);
  } else if (gEarlierBusAction.sa_handler != SIG_DFL && gEarlierBusAction.sa_handler != SIG_IGN) {
    gEarlierBusAction.sa_handler(signal);
  }
}

// Copies count bytes from from to to with a bus error in [mapped, mapped + count) caught: false when one was.
bool GuardedCopy(void* to, const void* from, const uint8_t* mapped, size_t count) {
  struct sigaction guard = {};
  guard.sa_sigaction = OnBusError;
  guard.sa_flags = SA_SIGINFO;
  sigemptyset(&guard.sa_mask);
  if (sigaction(SIGBUS, &guard, &gEarlierBusAction) != 0) return false;
  gGuardedFirst = mapped;
  gGuardedEnd = mapped + count;
  bool whole = false;
  if (sigsetjmp(gCopyReturn, 1) == 0) {
    gCopying = 1;
    std::memcpy(to, from, count);
    whole = true;
  }
  gCopying = 0;
  sigaction(SIGBUS, &gEarlierBusAction, nullptr);
  return whole;
}

bool InMapping(const SharedBlock& block, size_t offset, size_t count) {
  return block.bytes != nullptr && offset <= block.size && count <= block.size - offset;
}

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

bool CopyFromSharedBlock(const SharedBlock& block, size_t offset, void* out, size_t count) {
  if (!InMapping(block, offset, count)) return false;
  return GuardedCopy(out, block.bytes + offset, block.bytes + offset, count);
}

bool CopyToSharedBlock(const SharedBlock& block, size_t offset, const void* bytes, size_t count) {
  if (!InMapping(block, offset, count)) return false;
  return GuardedCopy(block.bytes + offset, bytes, block.bytes + offset, count);
}

void CloseSharedBlock(SharedBlock* block) {
  if (block == nullptr || block->bytes == nullptr) return;
  munmap(block->bytes, block->size);
  if (block->fd >= 0) close(block->fd);
  *block = SharedBlock{};
}

}  // namespace platform

// Waiting on a 32-bit word of a shared block, for both sides of the preview protocol: a futex on the shared
// mapping (not a private one: the waker is another process), so a waiter wakes the moment the other side
// writes the word and wakes it, and otherwise when its time-out ends.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

#include "platform/editor_host.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The word at offset of a mapping of size bytes; null when it does not lie inside, 4-aligned.
uint32_t* WordAt(uint8_t* bytes, size_t size, size_t offset) {
  if (bytes == nullptr || offset % 4 != 0 || offset + 4 > size) return nullptr;
  return reinterpret_cast<uint32_t*>(bytes + offset);
}

void WaitOnWord(uint32_t* word, uint32_t seen, uint32_t timeoutUs) {
  if (word == nullptr) return;
  timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000), static_cast<long>(timeoutUs % 1'000'000) * 1000};
  // Returns at once when the word no longer holds seen; an interruption or a spurious wake-up is a short wait.
  syscall(SYS_futex, word, FUTEX_WAIT, seen, &timeout, nullptr, 0);
}

void WakeWord(uint32_t* word) {
  if (word != nullptr) syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

void WaitForBlockWord(const SharedBlock& block, size_t offset, uint32_t seen, uint32_t timeoutUs) {
  WaitOnWord(WordAt(block.bytes, block.size, offset), seen, timeoutUs);
}

void WakeBlockWord(const SharedBlock& block, size_t offset) { WakeWord(WordAt(block.bytes, block.size, offset)); }

void WaitForOwnedBlockWord(const OwnedBlock& block, size_t offset, uint32_t seen, uint32_t timeoutUs) {
  WaitOnWord(WordAt(block.bytes, block.size, offset), seen, timeoutUs);
}

void WakeOwnedBlockWord(const OwnedBlock& block, size_t offset) {
  WakeWord(WordAt(block.bytes, block.size, offset));
}

}  // namespace platform

// The editor's named file mapping, opened with OpenFileMappingA and mapped with MapViewOfFile, read and
// write. The name is used as the editor gives it ("Local\" and "Global\" prefixes included). The editor may
// make an event named after it (NAME.wake) that it signals when it posts a request; the wait on the block's
// word waits on that event, or sleeps where there is none.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

constexpr char kWakeSuffix[] = ".wake";

HANDLE WakeEvent(intptr_t wake) { return reinterpret_cast<HANDLE>(wake); }

}  // namespace

bool OpenSharedBlock(const char* name, size_t size, SharedBlock* block) {
  if (block == nullptr) return false;
  *block = SharedBlock{};
  if (name == nullptr || name[0] == '\0' || size == 0) return false;
  HANDLE mapping = ::OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
  if (mapping == nullptr) return false;
  // A mapping smaller than size cannot be viewed at that size: MapViewOfFile fails, and nothing past the
  // editor's block is ever touched.
  void* bytes = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  // The view holds the mapping object open; its handle is not needed past this point.
  ::CloseHandle(mapping);
  if (bytes == nullptr) return false;
  block->bytes = static_cast<uint8_t*>(bytes);
  block->size = size;
  char eventName[MAX_PATH];
  int length = std::snprintf(eventName, sizeof eventName, "%s%s", name, kWakeSuffix);
  if (length > 0 && static_cast<size_t>(length) < sizeof eventName) {
    HANDLE event = ::OpenEventA(SYNCHRONIZE, FALSE, eventName);
    if (event != nullptr) block->wake = reinterpret_cast<intptr_t>(event);
  }
  return true;
}

// A view keeps its section at the size it was mapped with: the editor cannot shrink it under the server.
bool SharedBlockIsWhole(const SharedBlock& block) { return block.bytes != nullptr; }

// The section cannot shrink under the view (see SharedBlockIsWhole), so no byte of it can fault: plain copies.
bool CopyFromSharedBlock(const SharedBlock& block, size_t offset, void* out, size_t count) {
  if (block.bytes == nullptr || offset > block.size || count > block.size - offset) return false;
  std::memcpy(out, block.bytes + offset, count);
  return true;
}

bool CopyToSharedBlock(const SharedBlock& block, size_t offset, const void* bytes, size_t count) {
  if (block.bytes == nullptr || offset > block.size || count > block.size - offset) return false;
  std::memcpy(block.bytes + offset, bytes, count);
  return true;
}

void CloseSharedBlock(SharedBlock* block) {
  if (block == nullptr || block->bytes == nullptr) return;
  ::UnmapViewOfFile(block->bytes);
  if (block->wake != -1) ::CloseHandle(WakeEvent(block->wake));
  *block = SharedBlock{};
}

void WaitForBlockWord(const SharedBlock& block, size_t offset, uint32_t seen, uint32_t timeoutUs) {
  if (block.bytes == nullptr || offset % 4 != 0 || offset + 4 > block.size) return;
  uint32_t now = 0;
  std::memcpy(&now, block.bytes + offset, sizeof now);
  if (now != seen) return;
  DWORD ms = static_cast<DWORD>((timeoutUs + 999) / 1000);
  if (ms == 0) ms = 1;
  if (block.wake != -1) {
    ::WaitForSingleObject(WakeEvent(block.wake), ms);
  } else {
    ::Sleep(ms);
  }
}

void WakeBlockWord(const SharedBlock& /*block*/, size_t /*offset*/) {}

}  // namespace platform

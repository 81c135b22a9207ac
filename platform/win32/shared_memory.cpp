// The editor's named file mapping, opened with OpenFileMappingA and mapped with MapViewOfFile, read and
// write. The name is used as the editor gives it ("Local\" and "Global\" prefixes included).
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {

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
  return true;
}

// A view keeps its section at the size it was mapped with: the editor cannot shrink it under the server.
bool SharedBlockIsWhole(const SharedBlock& block) { return block.bytes != nullptr; }

void CloseSharedBlock(SharedBlock* block) {
  if (block == nullptr || block->bytes == nullptr) return;
  ::UnmapViewOfFile(block->bytes);
  *block = SharedBlock{};
}

}  // namespace platform

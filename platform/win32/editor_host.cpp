// The editor's side for Windows, as the real editor does it: a named mapping of the paging file made with
// CreateFileMappingA, the engine started with CreateProcessA, the performance counter for time-outs.
#include "platform/editor_host.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

char gWhy[512];

// "what 'subject' (Windows error N)" (without the subject when it is null), for the last error.
const char* Why(const char* what, const char* subject) {
  unsigned long error = static_cast<unsigned long>(::GetLastError());
  if (subject != nullptr) {
    std::snprintf(gWhy, sizeof gWhy, "%s '%s' (Windows error %lu)", what, subject, error);
  } else {
    std::snprintf(gWhy, sizeof gWhy, "%s (Windows error %lu)", what, error);
  }
  return gWhy;
}

HANDLE ChildHandle(const ChildProcess& child) { return reinterpret_cast<HANDLE>(child.handle); }

}  // namespace

bool CreateOwnedBlock(const char* name, size_t size, OwnedBlock* block, const char** why) {
  *block = OwnedBlock{};
  uint64_t bytes = size;
  HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), name);
  if (mapping == nullptr) {
    *why = Why("cannot create the shared block", name);
    return false;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mapping);
    std::snprintf(gWhy, sizeof gWhy, "cannot create the shared block '%s': it exists already", name);
    *why = gWhy;
    return false;
  }
  void* view = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  if (view == nullptr) {
    *why = Why("cannot map the shared block", nullptr);
    ::CloseHandle(mapping);
    return false;
  }
  block->bytes = static_cast<uint8_t*>(view);  // the paging file's new pages read as zeros
  block->size = size;
  block->handle = reinterpret_cast<intptr_t>(mapping);
  std::snprintf(block->name, sizeof block->name, "%s", name);
  // The event the engine waits on between requests (an auto-reset one: each signal wakes one wait).
  char eventName[MAX_PATH];
  int length = std::snprintf(eventName, sizeof eventName, "%s.wake", name);
  if (length > 0 && static_cast<size_t>(length) < sizeof eventName) {
    HANDLE event = ::CreateEventA(nullptr, FALSE, FALSE, eventName);
    if (event != nullptr) block->wake = reinterpret_cast<intptr_t>(event);
  }
  return true;
}

// The name goes with the last handle and view of the mapping, the engine's included.
void DestroyOwnedBlock(OwnedBlock* block) {
  if (block->bytes == nullptr) return;
  ::UnmapViewOfFile(block->bytes);
  ::CloseHandle(reinterpret_cast<HANDLE>(block->handle));
  if (block->wake != -1) ::CloseHandle(reinterpret_cast<HANDLE>(block->wake));
  *block = OwnedBlock{};
}

void WaitForOwnedBlockWord(const OwnedBlock& block, size_t offset, uint32_t seen, uint32_t /*timeoutUs*/) {
  if (block.bytes == nullptr || offset % 4 != 0 || offset + 4 > block.size) return;
  uint32_t now = 0;
  std::memcpy(&now, block.bytes + offset, sizeof now);
  if (now == seen) HostNap();
}

void WakeOwnedBlockWord(const OwnedBlock& block, size_t /*offset*/) {
  if (block.wake != -1) ::SetEvent(reinterpret_cast<HANDLE>(block.wake));
}

// Nothing to do: the name goes with the mapping's last handle, and the engine's handle and ours both go when
// their processes end.
void ReleaseOwnedBlockName(OwnedBlock*) {}

// The command line is the program, quoted, then the argument, quoted when it holds a blank (the preview
// name holds no quote: the client refuses one).
bool StartChildProcess(const char* program, const char* argument, ChildProcess* child, const char** why) {
  return StartChildProcessIn(program, argument, nullptr, child, why);
}

bool StartChildProcessIn(const char* program, const char* argument, const char* folder, ChildProcess* child,
                         const char** why) {
  *child = ChildProcess{};
  static char commandLine[32768];
  bool quoteArgument = std::strpbrk(argument, " \t") != nullptr || argument[0] == '\0';
  int length = std::snprintf(commandLine, sizeof commandLine, quoteArgument ? "\"%s\" \"%s\"" : "\"%s\" %s",
                             program, argument);
  if (length < 0 || static_cast<size_t>(length) >= sizeof commandLine) {
    std::snprintf(gWhy, sizeof gWhy, "the command line for '%s' is too long", program);
    *why = gWhy;
    return false;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process) ==
      0) {
    *why = Why("cannot start the engine", program);
    return false;
  }
  ::CloseHandle(process.hThread);
  child->handle = reinterpret_cast<intptr_t>(process.hProcess);
  child->running = true;
  return true;
}

bool ChildProcessEnded(ChildProcess* child, bool wait, int* exitCode) {
  if (!child->running) return true;
  if (::WaitForSingleObject(ChildHandle(*child), wait ? INFINITE : 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  *exitCode = ::GetExitCodeProcess(ChildHandle(*child), &code) != 0 ? static_cast<int>(code) : -1;
  ::CloseHandle(ChildHandle(*child));
  *child = ChildProcess{};
  return true;
}

void KillChildProcess(ChildProcess* child) {
  if (!child->running) return;
  ::TerminateProcess(ChildHandle(*child), 1);
  int ignored = 0;
  ChildProcessEnded(child, true, &ignored);
}

bool ThisProgramPath(char* out, size_t outSize) {
  if (outSize == 0) return false;
  DWORD n = ::GetModuleFileNameA(nullptr, out, static_cast<DWORD>(outSize));
  return n > 0 && n < outSize;
}

const char* ProgramFileSuffix() { return ".exe"; }

bool IsProgramFile(const char* path) {
  DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// GetTempPathA's folder; the unique part is this process's id and a counter, tried until CreateDirectoryA
// makes a folder that was not there. The user's temporary folder is the user's own.
bool MakeScratchFolder(const char* prefix, char* out, size_t outSize) {
  static unsigned counter = 0;
  char temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathA(sizeof temp, temp);
  if (length == 0 || length > MAX_PATH) return false;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int n = std::snprintf(out, outSize, "%s%s-%lu-%u", temp, prefix,
                          static_cast<unsigned long>(::GetCurrentProcessId()), counter++);
    if (n < 0 || static_cast<size_t>(n) >= outSize) break;
    if (::CreateDirectoryA(out, nullptr) != 0) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (outSize > 0) out[0] = '\0';
  return false;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::GetCurrentProcessId()); }

uint64_t HostClockMs() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&counter);
  return static_cast<uint64_t>(counter.QuadPart) / (static_cast<uint64_t>(frequency.QuadPart) / 1000u);
}

// Sleep(0) gives the processor away without the 1 ms a Sleep(1) costs; the time-outs bound the loops.
void HostNap() { ::Sleep(0); }

}  // namespace platform

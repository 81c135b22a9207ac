// The operating-system services of the editor's side of the preview protocol, for the tools and tests that
// play the editor (tarsk-preview): a named shared block they create and own, the engine started as a child
// process, and a clock for their time-outs. The engine never uses these. Implemented by platform/posix (POSIX
// shared memory, posix_spawn) and platform/win32 (CreateFileMappingA, CreateProcessA).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A shared block this process created; the engine opens it by name with OpenSharedBlock.
struct OwnedBlock {
  uint8_t* bytes = nullptr;  // mapped read-write and zero-filled at creation; null when none
  size_t size = 0;
  intptr_t handle = -1;  // the mapping (Windows), -1 elsewhere
  intptr_t wake = -1;    // the event that wakes the engine's wait on the block (Windows), -1 elsewhere
  char name[256] = {};
};

// Creates the block of size bytes under name, which must not exist yet. False with a one-line reason (valid
// until the next call) in *why.
bool CreateOwnedBlock(const char* name, size_t size, OwnedBlock* block, const char** why);
// Unmaps the block and removes its name. Safe on an empty block.
void DestroyOwnedBlock(OwnedBlock* block);
// The other side of WaitForBlockWord and WakeBlockWord (platform/platform.h): waits until the word at byte
// offset no longer holds seen and the engine woke this side, or timeoutUs microseconds have passed (it may
// return sooner; Windows: a pause of about 50 µs), and wakes the engine where it waits on the word (Windows:
// the block's event).
void WaitForOwnedBlockWord(const OwnedBlock& block, size_t offset, uint32_t seen, uint32_t timeoutUs);
void WakeOwnedBlockWord(const OwnedBlock& block, size_t offset);
// Removes the block's name while it stays mapped, once the engine has the block open: nothing is left behind
// however this process ends. POSIX unlinks the name once and forgets it (DestroyOwnedBlock then removes no
// name, which by then may be another block's); a Windows mapping's name goes with its last handle anyway.
void ReleaseOwnedBlockName(OwnedBlock* block);

// A child process started with one argument.
struct ChildProcess {
  intptr_t handle = -1;  // the process handle (Windows) or its id (POSIX); -1 when none
  bool running = false;
};

// Starts program with the single argument given (quoted for the child when it needs it), its idle sleeps
// kept as short as the system allows. False with a reason in *why.
bool StartChildProcess(const char* program, const char* argument, ChildProcess* child, const char** why);
// StartChildProcess with the child's working folder set to folder.
bool StartChildProcessIn(const char* program, const char* argument, const char* folder, ChildProcess* child,
                         const char** why);
// True once the child has ended, collecting its exit code (128 + signal when a signal ended it); waits for
// the end when wait is true. A child that is not running counts as ended (exitCode untouched).
bool ChildProcessEnded(ChildProcess* child, bool wait, int* exitCode);
// Ends a running child at once and collects it.
void KillChildProcess(ChildProcess* child);

// The full path of this program's own file, into out (outSize bytes); false when it cannot be found.
bool ThisProgramPath(char* out, size_t outSize);
// What a program file's name ends with: "" on POSIX, ".exe" on Windows.
const char* ProgramFileSuffix();
// True when path names a program this process could start.
bool IsProgramFile(const char* path);
uint32_t CurrentProcessId();
// Makes a new folder only this user may use, named prefix and a unique part, in the system's folder for
// temporary files; its path into out (outSize bytes). False when it cannot be made.
bool MakeScratchFolder(const char* prefix, char* out, size_t outSize);
// Milliseconds of a clock that never goes back.
uint64_t HostClockMs();
// A pause of about 50 µs between two looks at a shared block (as short as the system allows).
void HostNap();

}  // namespace platform

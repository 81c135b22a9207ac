// The editor's side for POSIX: shm_open'd blocks, posix_spawn'd children, CLOCK_MONOTONIC.
#include "platform/editor_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Gives one process named shared memory, a child process to run beside it, and the clock, nap and
// path calls around them. A block is created under an exclusive name, may lose that name while its
// mapping stays in use, and is finally unmapped. A child is held by process id from a successful
// spawn until waitpid reaps it; killing goes through the same reaping. Creating a block and
// starting a child report failure as text in one static buffer.
constexpr long kNapNanoseconds = 50'000;
// The next failure overwrites this text, so a caller that keeps a reason must copy it first.
char gWhy[512];

// "what 'subject': the system's reason" (without the subject when it is null).
const char* Why(const char* what, const char* subject, int error) {
  if (subject != nullptr) {
    std::snprintf(gWhy, sizeof gWhy, "%s '%s': %s", what, subject, std::strerror(error));
  } else {
    std::snprintf(gWhy, sizeof gWhy, "%s: %s", what, std::strerror(error));
  }
  return gWhy;
}

}  // namespace

bool CreateOwnedBlock(const char* name, size_t size, OwnedBlock* block, const char** why) {
  *block = OwnedBlock{};
  // One byte longer than the block's name, for the leading '/' of a shared memory object's name.
  char objectName[sizeof block->name + 1];
  std::snprintf(objectName, sizeof objectName, "/%s", name);
  // O_EXCL makes a name already in use fail, so another process's block is never taken over.
  int fd = shm_open(objectName, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    *why = Why("cannot create the shared block", name, errno);
    return false;
  }
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // Saved first, because close and shm_unlink may change errno.
    int error = errno;
    close(fd);
    shm_unlink(objectName);
    *why = Why("cannot size the shared block", nullptr, error);
    return false;
  }
  void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int error = errno;
  // The mapping keeps the memory alive without the descriptor.
  close(fd);
  if (bytes == MAP_FAILED) {
    shm_unlink(objectName);
    *why = Why("cannot map the shared block", nullptr, error);
    return false;
  }
  block->bytes = static_cast<uint8_t*>(bytes);  // a new object reads as zeros
  block->size = size;
  std::snprintf(block->name, sizeof block->name, "%s", name);
  return true;
}

// Existing mappings stay valid; only opening the block by name stops working.
void ReleaseOwnedBlockName(OwnedBlock* block) {
  if (block->bytes == nullptr || block->name[0] == '\0') return;
  char objectName[sizeof block->name + 1];
  std::snprintf(objectName, sizeof objectName, "/%s", block->name);
  shm_unlink(objectName);
  // Once removed, the name may be another process's block: it is never unlinked again.
  block->name[0] = '\0';
}

void DestroyOwnedBlock(OwnedBlock* block) {
  if (block->bytes == nullptr) return;
  munmap(block->bytes, block->size);
  // This needs bytes still non-null and the name still set, so the block is cleared only
  // afterwards.
  ReleaseOwnedBlockName(block);
  *block = OwnedBlock{};
}

bool StartChildProcess(const char* program, const char* argument, ChildProcess* child, const char** why) {
  return StartChildProcessIn(program, argument, nullptr, child, why);
}

bool StartChildProcessIn(const char* program, const char* argument, const char* folder, ChildProcess* child,
                         const char** why) {
  *child = ChildProcess{};
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change happens in the child before the program is run, so a relative program path is
  // looked up from folder.
  if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder);
  // Linux lets a sleep end up to the thread's timer slack late (50 µs by default), and a child starts with
  // the slack of the thread that made it: the child's 1 ms idle sleeps get the least there is.
  int previousSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  // 1 is one nanosecond; 0 would restore the default slack instead.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  pid_t pid = -1;
  // posix_spawn returns its error code, so errno is not consulted.
  int result = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  if (previousSlack > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previousSlack), 0, 0, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    *why = Why("cannot start the engine", program, result);
    return false;
  }
  child->handle = pid;
  child->running = true;
  return true;
}

// An exit with 3 gives 3, death by SIGKILL (9) gives 128 + 9 = 137, and a failed wait gives -1. A
// child that is not running returns true and leaves exitCode untouched.
bool ChildProcessEnded(ChildProcess* child, bool wait, int* exitCode) {
  if (!child->running) return true;
  int status = 0;
  pid_t got = waitpid(static_cast<pid_t>(child->handle), &status, wait ? 0 : WNOHANG);
  if (got == 0) return false;
  if (got < 0) {
    // An interrupted wait has reaped nothing, so the child stays recorded and can be asked about
    // again.
    if (errno == EINTR) return false;
    *exitCode = -1;
  } else if (WIFEXITED(status)) {
    *exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *exitCode = 128 + WTERMSIG(status);
  }
  *child = ChildProcess{};
  return true;
}

void KillChildProcess(ChildProcess* child) {
  if (!child->running) return;
  // An unreaped child keeps its process id, so the signal cannot reach an unrelated process.
  kill(static_cast<pid_t>(child->handle), SIGKILL);
  int ignored = 0;
  ChildProcessEnded(child, true, &ignored);
}

bool ThisProgramPath(char* out, size_t outSize) {
  if (outSize == 0) return false;
  ssize_t n = readlink("/proc/self/exe", out, outSize - 1);
  if (n <= 0) return false;
  out[n] = '\0';
  return true;
}

const char* ProgramFileSuffix() { return ""; }

bool IsProgramFile(const char* path) { return access(path, X_OK) == 0; }

bool MakeScratchFolder(const char* prefix, char* out, size_t outSize) {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp == nullptr || tmp[0] != '/') tmp = "/tmp";
  int n = std::snprintf(out, outSize, "%s/%s-XXXXXX", tmp, prefix);
  // mkdtemp replaces the XXXXXX in out with a unique ending and creates the folder.
  if (n < 0 || static_cast<size_t>(n) >= outSize || mkdtemp(out) == nullptr) {
    if (outSize > 0) out[0] = '\0';
    return false;
  }
  return true;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint64_t HostClockMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345,678,901 ns give 12,000 + 345 = 12,345 ms.
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1'000'000u;
}

void HostNap() {
  timespec wait{0, kNapNanoseconds};
  nanosleep(&wait, nullptr);
}

}  // namespace platform

// Watching another process for its end. A pidfd names the process itself, so a process id reused after the
// end is never mistaken for it; on kernels without pidfds the id is probed with signal 0, which also sees a
// process that has ended but not yet been reaped by its parent as still there.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint32_t kLargestProcessId = 0x7FFFFFFF;

// True while a process with this id exists (one of another user's counts too).
bool ProcessIdExists(int32_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

int OpenPidfd(int32_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

bool OpenWatchedProcess(uint32_t processId, WatchedProcess* process) {
  if (process == nullptr) return false;
  *process = WatchedProcess{};
  // 0 and negative ids address process groups in kill, never one process.
  if (processId == 0 || processId > kLargestProcessId) return false;
  int32_t pid = static_cast<int32_t>(processId);
  int fd = OpenPidfd(pid);
  if (fd < 0) {
    if (errno == ESRCH || errno == EINVAL) return false;
    if (!ProcessIdExists(pid)) return false;  // no pidfds here: fall back to the id
  }
  process->fd = fd;
  process->pid = pid;
  return true;
}

bool WatchedProcessHasEnded(const WatchedProcess& process) {
  if (process.pid == 0) return true;
  if (process.fd >= 0) {
    pollfd ready{process.fd, POLLIN, 0};
    for (;;) {
      int result = poll(&ready, 1, 0);
      if (result > 0) return true;  // a pidfd becomes readable when its process ends
      if (result == 0) return false;
      if (errno != EINTR) break;
    }
  }
  return !ProcessIdExists(process.pid);
}

void CloseWatchedProcess(WatchedProcess* process) {
  if (process == nullptr) return;
  if (process->fd >= 0) close(process->fd);
  *process = WatchedProcess{};
}

}  // namespace platform

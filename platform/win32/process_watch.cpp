// Watching the editor process for its end: OpenProcess(SYNCHRONIZE) and WaitForSingleObject with no wait.
// The handle names the process itself, so an id reused after its end is never mistaken for it.
#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {

bool OpenWatchedProcess(uint32_t processId, WatchedProcess* process) {
  if (process == nullptr) return false;
  *process = WatchedProcess{};
  if (processId == 0 || processId > 0x7FFFFFFFu) return false;
  HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (handle == nullptr) return false;
  process->fd = win32::HandleToInt(handle);
  process->pid = static_cast<int32_t>(processId);
  return true;
}

bool WatchedProcessHasEnded(const WatchedProcess& process) {
  if (process.pid == 0 || process.fd == -1) return true;
  return ::WaitForSingleObject(win32::IntToHandle(process.fd), 0) == WAIT_OBJECT_0;
}

void CloseWatchedProcess(WatchedProcess* process) {
  if (process == nullptr) return;
  if (process->pid != 0 && process->fd != -1) ::CloseHandle(win32::IntToHandle(process->fd));
  *process = WatchedProcess{};
}

}  // namespace platform

// Problems with content: "tarsk: " + line on standard error when the program has one (a console, a pipe or
// a file). A program started from Explorer has none: its problems go to the problem log
// %LOCALAPPDATA%\tarsk\tarsk.log (begun afresh by the run's first problem, so it holds the last run's), and
// the game says where it is on the message line. The debugger gets every line too.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"

namespace platform {
namespace {

// The log's name as a player would type it into Explorer's address bar.
constexpr char kProblemLogName[] = "%LOCALAPPDATA%\\tarsk\\tarsk.log";
constexpr size_t kPathUnits = 32768;  // the longest path Windows takes, in UTF-16 units

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A Windows program started from a command prompt gets no standard output or error of its own: it takes
// the prompt's console instead, so --help, --version and problem reports are seen there. Handles the
// caller gave it (a redirection, a pipe) are kept. Runs once, before main.
struct ParentConsole {
  bool errorReachable = false;  // standard error goes somewhere someone may read
  ParentConsole() {
    bool output = IsUsable(::GetStdHandle(STD_OUTPUT_HANDLE));
    errorReachable = IsUsable(::GetStdHandle(STD_ERROR_HANDLE));
    if ((output && errorReachable) || ::AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!errorReachable) errorReachable = std::freopen("CONOUT$", "w", stderr) != nullptr;
  }
};
const ParentConsole gParentConsole;

// The problem log: opened at the run's first problem and kept open to the end.
struct ProblemLog {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool tried = false;    // the first problem tried to open it
  bool pending = false;  // a line was written since the last TakeProblemLogNotice
};
ProblemLog gLog;
wchar_t gLogPath[kPathUnits];

// %LOCALAPPDATA%\tarsk\tarsk.log, its folder made when missing.
HANDLE OpenProblemLog() {
  DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", gLogPath, kPathUnits);
  constexpr wchar_t kFolder[] = L"\\tarsk";
  constexpr wchar_t kFile[] = L"\\tarsk.log";
  if (length == 0 || length + (sizeof kFolder + sizeof kFile) / sizeof(wchar_t) >= kPathUnits) {
    return INVALID_HANDLE_VALUE;
  }
  std::memcpy(gLogPath + length, kFolder, sizeof kFolder);
  ::CreateDirectoryW(gLogPath, nullptr);  // fails when it is there already, which is as good
  std::memcpy(gLogPath + length + sizeof kFolder / sizeof(wchar_t) - 1, kFile, sizeof kFile);
  return ::CreateFileW(gLogPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

void WriteToLog(const char* text, size_t length) {
  if (!gLog.tried) {
    gLog.tried = true;
    gLog.file = OpenProblemLog();
  }
  if (gLog.file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (::WriteFile(gLog.file, text, static_cast<DWORD>(length), &written, nullptr) != 0 && written == length) {
    gLog.pending = true;
  }
}

}  // namespace

void ReportProblem(const char* line) {
  if (line == nullptr) line = "";
  char text[1024];
  int length = std::snprintf(text, sizeof text, "tarsk: %s\r\n", line);
  if (length < 0) return;
  if (static_cast<size_t>(length) >= sizeof text) {
    length = static_cast<int>(sizeof text - 1);
    text[length - 2] = '\r';
    text[length - 1] = '\n';
  }
  ::OutputDebugStringA(text);
  if (gParentConsole.errorReachable) {
    std::fprintf(stderr, "tarsk: %s\n", line);
    std::fflush(stderr);
    return;
  }
  WriteToLog(text, static_cast<size_t>(length));
}

const char* TakeProblemLogNotice() {
  if (!gLog.pending) return nullptr;
  gLog.pending = false;
  return kProblemLogName;
}

}  // namespace platform

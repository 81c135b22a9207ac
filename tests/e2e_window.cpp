// The end-to-end session: Xvfb and openbox, child processes in their own groups, the builds' launches, xdotool,
// F12 screenshots and ImageMagick's captures.
#include "tests/e2e_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/common/png_io.h"

extern char** environ;

namespace e2e {

namespace {

constexpr int kPollStepMs = 50;     // how often a wait looks at its condition
constexpr int kStopGraceMs = 3000;  // SIGTERM to SIGKILL
constexpr int kShotPressMs = 4000;  // how long F12 is held for one screenshot before it is pressed anew
constexpr size_t kCaptureCapacity = 2000 * 1200;  // pixels: a capture of the screen, or of any window on it

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// True when name is an executable file in a folder of PATH.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The name part of NAME=VALUE, with its "=".
std::string NameOf(const std::string& assignment) { return assignment.substr(0, assignment.find('=') + 1); }

// The children's environment: ours without any display or SDL driver choice, then this display with SDL's
// X11 video and dummy audio drivers, then extra (NAME=VALUE, over what is there). In a sanitizer build leak
// checking is off for them: the game's window brings in X11, D-Bus and GL libraries that keep allocations
// past exit.
std::vector<std::string> ChildEnvironment(const std::string& display, const std::vector<std::string>& extra) {
  static const char* const kDropped[] = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "ASAN_OPTIONS="};
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool drop = false;
    for (const char* prefix : kDropped) drop = drop || std::strncmp(*e, prefix, std::strlen(prefix)) == 0;
    if (!drop) env.emplace_back(*e);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
  for (const std::string& assignment : extra) {
    const std::string name = NameOf(assignment);
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return NameOf(e) == name; }),
              env.end());
    env.push_back(assignment);
  }
  return env;
}

// Drops pid's exit code from the reaped children's.
void Forget(std::vector<std::pair<pid_t, int>>& ended, pid_t pid) {
  ended.erase(std::remove_if(ended.begin(), ended.end(), [&](const auto& e) { return e.first == pid; }),
              ended.end());
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

std::string Trimmed(const std::string& s) {
  size_t end = s.find_last_not_of(" \n\r\t");
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

}  // namespace

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const char* const kGameTitle = "^TARSK ENGINE 3D";

const char* BuildName(Build b) { return b == Build::kWine ? "Wine" : "Linux"; }

Launch LinuxLaunch() {
  Launch launch;
  launch.binDir = TARSK_BIN_DIR;
  return launch;
}

Readiness LaunchOf(Build b, Launch* launch, std::string* why) {
  *launch = LinuxLaunch();
  if (b == Build::kLinux) return Readiness::kReady;
  launch->build = b;
  const char* bin = std::getenv("TARSK_WINDOWS_BIN");
  if (bin == nullptr || bin[0] == '\0') {
    *why =
        "the Windows programs are not given: TARSK_WINDOWS_BIN names the folder of tarsk.exe "
        "(scripts/test-windows.sh sets it)";
    return Readiness::kAbsent;
  }
  launch->binDir = bin;
  launch->suffix = ".exe";
  launch->launcher = {"wine"};
  // No debug channels, and no offer to install Mono or Gecko into the prefix.
  launch->env = {"WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  if (::access((launch->binDir + "/tarsk.exe").c_str(), R_OK) != 0) {
    *why = "TARSK_WINDOWS_BIN=" + launch->binDir + " holds no tarsk.exe";
    return Readiness::kBroken;
  }
  if (!OnPath("wine")) {
    *why = "wine is not installed (scripts/setup.sh windows installs it)";
    return Readiness::kBroken;
  }
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || ::access((std::string(prefix) + "/system.reg").c_str(), R_OK) != 0) {
    *why = std::string("no wine prefix at WINEPREFIX=") + (prefix != nullptr ? prefix : "(unset)") +
           " (scripts/test-windows.sh makes one)";
    return Readiness::kBroken;
  }
  return Readiness::kReady;
}

std::vector<std::string> Command(const Launch& launch, const std::string& program,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> argv = launch.launcher;
  argv.push_back(launch.binDir + "/" + program + launch.suffix);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

int64_t CpuMs(pid_t pid) {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');  // after the command name, which may hold spaces
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  long long utime = -1;
  long long stime = -1;
  for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: user and system time, clock ticks
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (utime < 0 || stime < 0 || ticksPerSecond <= 0) return -1;
  return (utime + stime) * 1000 / ticksPerSecond;
}

bool Desktop::Start(std::string* why) {
  if (!OnPath("Xvfb")) {
    *why = "Xvfb cannot run here: it is not installed (scripts/setup.sh desktop installs it)";
    return false;
  }
  for (const char* tool : {"openbox", "xdotool", "xmessage", "import"}) {
    if (!OnPath(tool)) {
      *why = std::string("the desktop cannot be driven here: ") + tool +
             " is not installed (scripts/setup.sh desktop installs it)";
      return false;
    }
  }
  // In the temporary folder ($TMPDIR, else /tmp), as the tests' working folders are.
  std::error_code noTemp;
  std::string pattern = (std::filesystem::temp_directory_path(noTemp) / "tarsk_e2e_XXXXXX").string();
  if (noTemp) pattern = "/tmp/tarsk_e2e_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    *why = std::string("cannot make a session folder: ") + std::strerror(errno);
    return false;
  }
  dir_ = pattern;

  // Xvfb chooses a free display itself and writes its number to descriptor 3 once it accepts clients.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *why = "cannot make a pipe";
    return false;
  }
  const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  pid_t server = SpawnWithFd({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, dir_, "xvfb",
                             {}, fds[1]);
  ::close(fds[1]);
  std::string number;
  const Clock::time_point start = Clock::now();
  while (server > 0 && number.find('\n') == std::string::npos && MsSince(start) < kStartTimeoutMs) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, kPollStepMs) <= 0) continue;
    char buffer[16];
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the server ended without a display
    number.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  number = Trimmed(number);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    *why = "Xvfb cannot run here: it did not start a display (" + Trimmed(Log("xvfb")) + ")";
    Stop();
    return false;
  }
  display_ = ":" + number;

  // openbox runs its start-up command once it manages the screen.
  const std::string ready = dir_ + "/wm-ready";
  Spawn({"openbox", "--startup", "touch " + ready}, dir_, "openbox");
  while (::access(ready.c_str(), F_OK) != 0 && MsSince(start) < kStartTimeoutMs) Pause(kPollStepMs);
  if (::access(ready.c_str(), F_OK) != 0) {
    *why = "openbox did not start on Xvfb's display " + display_ + " (" + Trimmed(Log("openbox")) + ")";
    Stop();
    return false;
  }
  return true;
}

void Desktop::SetChildVariable(const std::string& name, const std::string& value) {
  variables_.push_back(name + "=" + value);
}

pid_t Desktop::Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName,
                     const std::vector<std::string>& env) {
  return SpawnWithFd(argv, cwd, logName, env, -1);
}

pid_t Desktop::SpawnWithFd(const std::vector<std::string>& argv, const std::string& cwd,
                           const std::string& logName, const std::vector<std::string>& extraEnv, int fdForThree) {
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> extra = variables_;
  extra.insert(extra.end(), extraEnv.begin(), extraEnv.end());
  std::vector<std::string> env = ChildEnvironment(display_, extra);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const std::string logPath = dir_ + "/" + logName + ".log";
  const pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test killed outright takes its processes with it
    if (::getppid() != parent) ::_exit(127);
    if (fdForThree >= 0 && ::dup2(fdForThree, 3) < 0) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) ::_exit(127);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execvpe(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so the group exists before the parent ever signals it
  // A reaped child's number may come round again (a long session starts thousands of processes): from now on
  // it names this child, and the old child's exit code must not answer for it.
  Forget(ended_, pid);
  children_.push_back(pid);
  return pid;
}

int Desktop::Run(const std::vector<std::string>& argv, std::string* out, int timeoutMs) {
  const std::string logName = "run";
  std::error_code ignored;
  std::filesystem::remove(dir_ + "/" + logName + ".log", ignored);
  pid_t pid = Spawn(argv, dir_, logName);
  if (pid < 0) return -1;
  int code = -1;
  if (!WaitForExit(pid, timeoutMs, &code)) {
    EndChild(pid);
    code = -1;
  }
  // Nobody waits for this child again: its exit code is not kept.
  Forget(ended_, pid);
  if (out != nullptr) *out = Log(logName);
  return code;
}

bool Desktop::WaitForExit(pid_t pid, int timeoutMs, int* exitCode) {
  for (const auto& [endedPid, code] : ended_) {
    if (endedPid == pid) {
      *exitCode = code;
      return true;
    }
  }
  const Clock::time_point start = Clock::now();
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
      *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      ended_.emplace_back(pid, *exitCode);
      return true;
    }
    if (r < 0 || MsSince(start) >= timeoutMs) return false;
    Pause(std::min(kPollStepMs, timeoutMs));
  }
}

void Desktop::EndChild(pid_t pid) {
  int code = 0;
  ::kill(-pid, SIGTERM);
  if (WaitForExit(pid, kStopGraceMs, &code)) {
    ::kill(-pid, SIGKILL);  // anything the child left in its group
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
    return;
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
}

std::string Desktop::Log(const std::string& logName) const { return ReadWhole(dir_ + "/" + logName + ".log"); }

void Desktop::Stop() {
  while (!children_.empty()) EndChild(children_.back());
  ended_.clear();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

namespace {

// The lines xdotool printed, trimmed, empty ones left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!Trimmed(line).empty()) lines.push_back(Trimmed(line));
  }
  return lines;
}

// The visible windows of the program's title now. Each session is its own display, so the title is enough:
// nothing else runs there (and a program under wine is not the process its window names).
std::vector<std::string> WindowsOf(Desktop& desktop, const Program& program) {
  std::string found;
  desktop.Run({"xdotool", "search", "--onlyvisible", "--name", program.title}, &found);
  return Lines(found);
}

// The window with the keyboard focus ("" for none).
std::string Focused(Desktop& desktop) {
  std::string focused;
  desktop.Run({"xdotool", "getwindowfocus"}, &focused);
  return Trimmed(focused);
}

// One round of asking for the focus: the window manager first; every other round also the X server directly,
// in case the window manager has not taken the window on yet. Then a short poll for the answer.
constexpr int kFocusAnswerMs = 1000;

bool Ended(Desktop& desktop, const Program& program, std::string* why, const char* when) {
  int code = 0;
  if (!desktop.WaitForExit(program.pid, 0, &code)) return false;
  *why = "the program ended with exit code " + std::to_string(code) + " " + when + ": " + desktop.Log(program.log);
  return true;
}

}  // namespace

bool StartProgram(Desktop& desktop, const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& title, const std::string& logName, const std::vector<std::string>& env,
                  Program* program, std::string* why) {
  *program = Program{};
  program->title = title;
  program->dir = dir;
  program->log = logName;
  program->pid = desktop.Spawn(argv, dir, logName, env);
  if (program->pid < 0) {
    *why = "cannot start " + argv.front();
    return false;
  }
  return FocusWindow(desktop, program, why);
}

bool StartGame(Desktop& desktop, const Launch& launch, const std::string& dir,
               const std::vector<std::string>& args, Program* game, std::string* why,
               const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = launch.env;
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return StartProgram(desktop, Command(launch, "tarsk", args), dir, kGameTitle, "game", env, game, why);
}

bool FocusWindow(Desktop& desktop, Program* program, std::string* why) {
  const Clock::time_point start = Clock::now();
  std::string seen = "none";
  for (int round = 0; MsSince(start) < kStartTimeoutMs; ++round) {
    if (Ended(desktop, *program, why, "before its window had the focus")) return false;
    std::vector<std::string> windows = WindowsOf(desktop, *program);
    if (windows.empty()) {
      Pause(kPollStepMs * 2);
      continue;
    }
    seen = "";
    for (const std::string& w : windows) seen += (seen.empty() ? "" : " ") + w;
    // The programs go by the keyboard focus; the window manager's active window follows it.
    std::string focused = Focused(desktop);
    for (const std::string& w : windows) {
      if (w == focused) {
        program->window = w;
        return true;
      }
    }
    const std::string& target = windows[static_cast<size_t>(round) % windows.size()];
    desktop.Run({"xdotool", "windowactivate", target});
    if (round % 2 == 1) desktop.Run({"xdotool", "windowfocus", target});
    const Clock::time_point asked = Clock::now();
    while (MsSince(asked) < kFocusAnswerMs) {
      if (Focused(desktop) == target) {
        program->window = target;
        return true;
      }
      Pause(kPollStepMs);
    }
  }
  *why = "the window titled '" + program->title + "' did not get the keyboard focus within " +
         std::to_string(kStartTimeoutMs / 1000) + " s (its windows at the last look: " + seen + ")";
  return false;
}

int OnWindow(Desktop& desktop, Program* program, const std::vector<std::string>& argv, std::string* out) {
  const Clock::time_point start = Clock::now();
  int code = -1;
  for (;;) {
    if (!program->window.empty()) {
      std::vector<std::string> command = argv;
      for (std::string& word : command) {
        for (size_t at; (at = word.find("{window}")) != std::string::npos;) word.replace(at, 8, program->window);
      }
      code = desktop.Run(command, out);
      if (code == 0) return 0;
    }
    std::string why;
    if (MsSince(start) >= kStartTimeoutMs || Ended(desktop, *program, &why, "")) return code;
    // The window may have been destroyed and another made in its place: look again.
    std::vector<std::string> windows = WindowsOf(desktop, *program);
    program->window = windows.empty() ? "" : windows.front();
    Pause(kPollStepMs * 2);
  }
}

bool WaitForSize(Desktop& desktop, Program* program, int w, int h, std::string* why) {
  const std::string wanted = std::to_string(w) + "x" + std::to_string(h);
  const Clock::time_point start = Clock::now();
  std::string size = "unknown";
  while (MsSince(start) < kWaitTimeoutMs) {
    std::string out;
    if (OnWindow(desktop, program, {"xdotool", "getwindowgeometry", "{window}"}, &out) == 0) {
      const size_t at = out.find("Geometry: ");
      if (at != std::string::npos) size = Trimmed(out.substr(at + 10, out.find('\n', at) - at - 10));
      if (size == wanted) return true;
    }
    Pause(kPollStepMs * 2);
  }
  *why = "the window is " + size + ", not " + wanted;
  return false;
}

bool Capture(Desktop& desktop, Program* program, bool wholeScreen, std::vector<uint32_t>* pixels, int* w, int* h) {
  const std::string path = desktop.Dir() + "/capture.png";
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const int code = wholeScreen ? desktop.Run({"import", "-window", "root", path})
                               : OnWindow(desktop, program, {"import", "-window", "{window}", path});
  pixels->assign(kCaptureCapacity, 0);
  if (code != 0 || !ReadPng(path.c_str(), pixels->data(), pixels->size(), w, h)) return false;
  pixels->resize(static_cast<size_t>(*w) * static_cast<size_t>(*h));
  return true;
}

void Tap(Desktop& desktop, const std::string& key, int holdMs) {
  KeyDown(desktop, key);
  Pause(holdMs);
  KeyUp(desktop, key);
}

void KeyDown(Desktop& desktop, const std::string& key) { desktop.Run({"xdotool", "keydown", key}); }

void KeyUp(Desktop& desktop, const std::string& key) { desktop.Run({"xdotool", "keyup", key}); }

bool Press(Desktop& desktop, const Program& game, const std::string& key, std::string* why) {
  KeyDown(desktop, key);
  const bool seen = !Screenshot(desktop, game).empty();
  KeyUp(desktop, key);
  if (!seen) *why = "the game took no screenshot while " + key + " was held down: " + desktop.Log("game");
  return seen;
}

bool PressUntilExit(Desktop& desktop, const Program& game, const std::string& key, int* exitCode, int timeoutMs) {
  KeyDown(desktop, key);
  const bool ended = desktop.WaitForExit(game.pid, timeoutMs, exitCode);
  KeyUp(desktop, key);
  return ended;
}

namespace {

// The whole screenshot at path, once it is complete and no longer changing; "" while it is not.
std::string CompleteScreenshot(const std::string& path) {
  std::error_code error;
  if (std::filesystem::file_size(path, error) != kScreenshotBytes || error) return "";
  Pause(kPollStepMs);
  std::string shot = ReadWhole(path);
  if (shot.size() != kScreenshotBytes || shot != ReadWhole(path)) return "";
  return shot;
}

}  // namespace

std::string Screenshot(Desktop& desktop, const Program& game, int timeoutMs) {
  const std::string path = game.dir + "/screenshot.bmp";
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const Clock::time_point start = Clock::now();
  while (MsSince(start) < timeoutMs) {
    int code = 0;
    if (desktop.WaitForExit(game.pid, 0, &code)) return "";
    KeyDown(desktop, "F12");
    std::string shot;
    const Clock::time_point pressed = Clock::now();
    while (shot.empty() && MsSince(pressed) < kShotPressMs && !desktop.WaitForExit(game.pid, 0, &code)) {
      Pause(kPollStepMs);
      shot = CompleteScreenshot(path);
    }
    KeyUp(desktop, "F12");
    if (!shot.empty()) {
      std::filesystem::remove(path, ignored);
      return shot;
    }
    Pause(kPollStepMs);  // an up the game can see before the next down
  }
  return "";
}

std::string ScreenshotEqualTo(Desktop& desktop, const Program& game, const std::string& expected, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  std::string shot;
  do {
    shot = Screenshot(desktop, game, timeoutMs);
    if (shot.empty() || shot == expected) break;
    Pause(kPollStepMs * 4);
  } while (MsSince(start) < timeoutMs);
  return shot;
}

}  // namespace e2e

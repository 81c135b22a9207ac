// The end-to-end session: Xvfb and openbox, child processes in their own groups, xdotool, F12 screenshots.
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

extern char** environ;

namespace e2e {

namespace {

constexpr int kPollStepMs = 50;      // how often a wait looks at its condition
constexpr int kStopGraceMs = 3000;   // SIGTERM to SIGKILL
constexpr int kShotAppearMs = 1500;  // how long one F12 press is given to write its file
constexpr const char* kGameTitle = "TARSK ENGINE 3D";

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

// The children's environment: ours without any display or SDL driver choice, then this display with SDL's
// X11 video and dummy audio drivers. In a sanitizer build leak checking is off for them: the game's window
// brings in X11, D-Bus and GL libraries that keep allocations past exit.
std::vector<std::string> ChildEnvironment(const std::string& display) {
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
  return env;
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

bool Desktop::Start(std::string* why) {
  if (!OnPath("Xvfb")) {
    *why = "Xvfb cannot run here: it is not installed (scripts/setup.sh desktop installs it)";
    return false;
  }
  for (const char* tool : {"openbox", "xdotool", "xmessage"}) {
    if (!OnPath(tool)) {
      *why = std::string("the desktop cannot be driven here: ") + tool +
             " is not installed (scripts/setup.sh desktop installs it)";
      return false;
    }
  }
  char pattern[] = "/tmp/tarsk_e2e_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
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
  pid_t server = SpawnWithFd({"Xvfb", "-displayfd", "3", "-screen", "0", "1400x1100x24", "-nolisten", "tcp"}, dir_,
                             "xvfb", fds[1]);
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

pid_t Desktop::Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName) {
  return SpawnWithFd(argv, cwd, logName, -1);
}

pid_t Desktop::SpawnWithFd(const std::vector<std::string>& argv, const std::string& cwd,
                           const std::string& logName, int fdForThree) {
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(display_);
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
  if (out != nullptr) *out = Log(logName);
  return code;
}

bool Desktop::WaitForExit(pid_t pid, int timeoutMs, int* exitCode) {
  const Clock::time_point start = Clock::now();
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
      *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

bool StartGame(Desktop& desktop, const std::string& dir, const std::vector<std::string>& args, Game* game,
               std::string* why) {
  std::vector<std::string> argv = {std::string(TARSK_BIN_DIR) + "/tarsk"};
  argv.insert(argv.end(), args.begin(), args.end());
  game->dir = dir;
  game->pid = desktop.Spawn(argv, dir, "game");
  if (game->pid < 0) {
    *why = "cannot start the game";
    return false;
  }
  const Clock::time_point start = Clock::now();
  std::vector<std::string> candidates;  // SDL may make more than one X window of that name
  while (game->window.empty() && MsSince(start) < kStartTimeoutMs) {
    int code = 0;
    if (desktop.WaitForExit(game->pid, 0, &code)) {
      *why = "the game ended with exit code " + std::to_string(code) +
             " before its window appeared: " + desktop.Log("game");
      return false;
    }
    std::string found;
    desktop.Run(
        {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(game->pid), "--name", kGameTitle},
        &found);
    candidates.clear();
    std::istringstream lines(found);
    std::string line;
    while (std::getline(lines, line)) {
      if (!Trimmed(line).empty()) candidates.push_back(Trimmed(line));
    }
    if (!candidates.empty()) game->window = candidates.front();
    if (game->window.empty()) Pause(kPollStepMs * 2);
  }
  if (game->window.empty()) {
    *why = "the game's window did not appear: " + desktop.Log("game");
    return false;
  }
  for (const std::string& window : candidates) {
    if (Focus(desktop, window)) {
      game->window = window;
      return true;
    }
  }
  *why = "the game's window did not get the focus";
  return false;
}

bool Focus(Desktop& desktop, const std::string& window) {
  const Clock::time_point start = Clock::now();
  for (int round = 0; MsSince(start) < kStartTimeoutMs; ++round) {
    // Ask the window manager first; every other round also set the input focus directly, in case the window
    // manager is slow to take the window on.
    desktop.Run({"xdotool", "windowactivate", window});
    if (round % 2 == 1) desktop.Run({"xdotool", "windowfocus", window});
    for (int i = 0; i < 10; ++i) {
      // The game goes by the keyboard focus; the window manager's active window follows it.
      std::string active;
      std::string focused;
      desktop.Run({"xdotool", "getactivewindow"}, &active);
      desktop.Run({"xdotool", "getwindowfocus"}, &focused);
      if (Trimmed(active) == window || Trimmed(focused) == window) return true;
      Pause(kPollStepMs);
    }
  }
  return false;
}

std::string FindWindowByName(Desktop& desktop, const std::string& titlePattern) {
  const Clock::time_point start = Clock::now();
  while (MsSince(start) < kStartTimeoutMs) {
    std::string found;
    desktop.Run({"xdotool", "search", "--onlyvisible", "--name", titlePattern}, &found);
    found = Trimmed(found.substr(0, found.find('\n')));
    if (!found.empty()) return found;
    Pause(kPollStepMs * 2);
  }
  return "";
}

void Tap(Desktop& desktop, const std::string& key, int holdMs) {
  KeyDown(desktop, key);
  Pause(holdMs);
  KeyUp(desktop, key);
}

void KeyDown(Desktop& desktop, const std::string& key) { desktop.Run({"xdotool", "keydown", key}); }

void KeyUp(Desktop& desktop, const std::string& key) { desktop.Run({"xdotool", "keyup", key}); }

std::string Screenshot(Desktop& desktop, const Game& game, int timeoutMs) {
  const std::string path = game.dir + "/screenshot.bmp";
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const Clock::time_point start = Clock::now();
  while (MsSince(start) < timeoutMs) {
    Tap(desktop, "F12");
    const Clock::time_point pressed = Clock::now();
    while (MsSince(pressed) < kShotAppearMs) {
      std::error_code error;
      if (std::filesystem::file_size(path, error) == kScreenshotBytes && !error) {
        Pause(kPollStepMs);  // the file is written whole by one press; read it once it stays as it is
        std::string shot = ReadWhole(path);
        if (shot.size() == kScreenshotBytes && shot == ReadWhole(path)) {
          std::filesystem::remove(path, ignored);
          return shot;
        }
      }
      Pause(kPollStepMs);
    }
  }
  return "";
}

std::string ScreenshotEqualTo(Desktop& desktop, const Game& game, const std::string& expected, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  std::string shot;
  do {
    shot = Screenshot(desktop, game, timeoutMs);
    if (shot == expected) break;
    Pause(kPollStepMs * 4);
  } while (MsSince(start) < timeoutMs);
  return shot;
}

}  // namespace e2e

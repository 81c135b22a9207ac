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

constexpr int kPollStepMs = 50;     // how often a wait looks at its condition
constexpr int kStopGraceMs = 3000;  // SIGTERM to SIGKILL
constexpr int kShotPressMs = 4000;  // how long F12 is held for one screenshot before it is pressed anew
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
std::vector<std::string> ChildEnvironment(const std::string& display, const std::vector<std::string>& variables) {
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
  for (const std::string& v : variables) {
    const std::string name = v.substr(0, v.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env.push_back(v);
  }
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

void Desktop::SetChildVariable(const std::string& name, const std::string& value) {
  variables_.push_back(name + "=" + value);
}

pid_t Desktop::Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName) {
  return SpawnWithFd(argv, cwd, logName, -1);
}

pid_t Desktop::SpawnWithFd(const std::vector<std::string>& argv, const std::string& cwd,
                           const std::string& logName, int fdForThree) {
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(display_, variables_);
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

bool StartGame(Desktop& desktop, const std::string& dir, const std::vector<std::string>& args, Game* game,
               std::string* why) {
  std::vector<std::string> argv = {std::string(TARSK_BIN_DIR) + "/tarsk"};
  argv.insert(argv.end(), args.begin(), args.end());
  game->dir = dir;
  game->window.clear();
  game->pid = desktop.Spawn(argv, dir, "game");
  if (game->pid < 0) {
    *why = "cannot start the game";
    return false;
  }
  return FocusGame(desktop, game, why);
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

// The visible windows of the game's title that process pid has now.
std::vector<std::string> GameWindows(Desktop& desktop, pid_t pid) {
  std::string found;
  desktop.Run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", kGameTitle},
              &found);
  return Lines(found);
}

// The window with the keyboard focus and the window manager's active window ("" for none).
void FocusAndActive(Desktop& desktop, std::string* focused, std::string* active) {
  desktop.Run({"xdotool", "getwindowfocus"}, focused);
  desktop.Run({"xdotool", "getactivewindow"}, active);
  *focused = Trimmed(*focused);
  *active = Trimmed(*active);
}

// One round of asking for the focus: the window manager first; every other round also the X server directly,
// in case the window manager has not taken the window on yet. Then a short poll for the answer.
constexpr int kFocusAnswerMs = 1000;

}  // namespace

bool FocusGame(Desktop& desktop, Game* game, std::string* why) {
  const Clock::time_point start = Clock::now();
  std::string seen = "none";
  for (int round = 0; MsSince(start) < kStartTimeoutMs; ++round) {
    int code = 0;
    if (desktop.WaitForExit(game->pid, 0, &code)) {
      *why = "the game ended with exit code " + std::to_string(code) +
             " before its window had the focus: " + desktop.Log("game");
      return false;
    }
    std::vector<std::string> windows = GameWindows(desktop, game->pid);
    if (windows.empty()) {
      Pause(kPollStepMs * 2);
      continue;
    }
    seen = "";
    for (const std::string& w : windows) seen += (seen.empty() ? "" : " ") + w;
    // The game goes by the keyboard focus; the window manager's active window follows it.
    std::string focused;
    std::string active;
    FocusAndActive(desktop, &focused, &active);
    for (const std::string& w : windows) {
      if (w == focused) {
        game->window = w;
        return true;
      }
    }
    const std::string& target = windows[static_cast<size_t>(round) % windows.size()];
    desktop.Run({"xdotool", "windowactivate", target});
    if (round % 2 == 1) desktop.Run({"xdotool", "windowfocus", target});
    const Clock::time_point asked = Clock::now();
    while (MsSince(asked) < kFocusAnswerMs) {
      FocusAndActive(desktop, &focused, &active);
      if (focused == target) {
        game->window = target;
        return true;
      }
      Pause(kPollStepMs);
    }
  }
  *why = "the game's window did not get the keyboard focus within " + std::to_string(kStartTimeoutMs / 1000) +
         " s (the game's windows at the last look: " + seen + ")";
  return false;
}

bool Focus(Desktop& desktop, const std::string& window, std::string* why) {
  const Clock::time_point start = Clock::now();
  for (int round = 0; MsSince(start) < kStartTimeoutMs; ++round) {
    desktop.Run({"xdotool", "windowactivate", window});
    if (round % 2 == 1) desktop.Run({"xdotool", "windowfocus", window});
    const Clock::time_point asked = Clock::now();
    while (MsSince(asked) < kFocusAnswerMs) {
      std::string focused;
      std::string active;
      FocusAndActive(desktop, &focused, &active);
      if (focused == window || active == window) return true;
      Pause(kPollStepMs);
    }
  }
  *why = "window " + window + " did not get the focus within " + std::to_string(kStartTimeoutMs / 1000) + " s";
  return false;
}

std::string FindWindowByName(Desktop& desktop, const std::string& titlePattern) {
  const Clock::time_point start = Clock::now();
  while (MsSince(start) < kStartTimeoutMs) {
    std::string found;
    desktop.Run({"xdotool", "search", "--onlyvisible", "--name", titlePattern}, &found);
    std::vector<std::string> windows = Lines(found);
    if (!windows.empty()) return windows.front();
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

bool Press(Desktop& desktop, const Game& game, const std::string& key, std::string* why) {
  KeyDown(desktop, key);
  const bool seen = !Screenshot(desktop, game).empty();
  KeyUp(desktop, key);
  if (!seen) *why = "the game took no screenshot while " + key + " was held down: " + desktop.Log("game");
  return seen;
}

bool PressUntilExit(Desktop& desktop, const Game& game, const std::string& key, int* exitCode, int timeoutMs) {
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

std::string Screenshot(Desktop& desktop, const Game& game, int timeoutMs) {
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

std::string ScreenshotEqualTo(Desktop& desktop, const Game& game, const std::string& expected, int timeoutMs) {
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

// Real programs in real windows, for end-to-end tests: an X server without a screen (Xvfb, on a display number
// it picks itself) with the openbox window manager, programs started on it in their own process groups, keys
// and the mouse through xdotool, pictures through the programs' own F12 screenshots and ImageMagick's captures.
// A build's programs run directly (the Linux build) or through a launcher (the Windows build under wine), so
// one test drives either. Every wait polls for its condition with a generous time limit, a window is looked up
// again whenever the one found has gone, and every process started is stopped and reaped when the session ends,
// a failed assertion included (they also die with the test).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Time limits, milliseconds: generous, so a loaded machine only makes a test slower, never fail.
constexpr int kStartTimeoutMs = 60000;  // the X server, the window manager, a window to appear or get the focus
constexpr int kWaitTimeoutMs = 60000;   // a screenshot, a picture, a process to end
constexpr int kKeyHoldMs = 150;         // Tap's hold, for keys the game is not meant to see

// Bytes of the game's screenshot.bmp (a 54-byte header and 320×240 pixels of 4 bytes).
constexpr size_t kScreenshotBytes = 307254;

// The screen of every session: large enough that fullscreen shows the frame ×4 with a black border.
constexpr int kScreenWidth = 1400;
constexpr int kScreenHeight = 1100;

// The builds whose programs a test can run.
enum class Build { kLinux, kWine };

// How a build's programs are started.
struct Launch {
  Build build = Build::kLinux;
  std::string binDir;                 // where the programs are
  std::string suffix;                 // of a program's file name: "" or ".exe"
  std::vector<std::string> launcher;  // what goes before the program on the command line: {} or {"wine"}
  std::vector<std::string> env;       // NAME=VALUE for every program started
};

// Whether a build's programs can run here.
enum class Readiness {
  kReady,
  kAbsent,  // not given, or nothing to run them with: the caller skips its test, saying why
  kBroken,  // given, but not runnable as given: the caller fails
};

// The launch of build b. The Linux build is this test's own (its bin/ folder); the Windows build is the folder
// named by $TARSK_WINDOWS_BIN, run by wine in the prefix $WINEPREFIX (made beforehand: scripts/test-windows.sh).
// Unless ready, *why says what is missing.
Readiness LaunchOf(Build b, Launch* launch, std::string* why);

// The Linux build's launch (always ready).
Launch LinuxLaunch();

// The command line that starts program (its name without suffix, e.g. "tarsk") with args.
std::vector<std::string> Command(const Launch& launch, const std::string& program,
                                 const std::vector<std::string>& args = {});

// The name of a build in test names: "Linux", "Wine".
const char* BuildName(Build b);
inline void PrintTo(Build b, std::ostream* out) { *out << BuildName(b); }

class Desktop {
 public:
  Desktop() = default;
  ~Desktop() { Stop(); }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Starts Xvfb and openbox. False, with *why, when they cannot run here (the caller skips its test).
  bool Start(std::string* why);

  // Starts a program in the background on this display, in its own process group, in the folder cwd, its
  // output into the session's log `logName` (see Log), with env (NAME=VALUE) set over the environment.
  // Returns its pid, or -1.
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName,
              const std::vector<std::string>& env = {});

  // Runs an X client to its end, at most timeoutMs; returns its exit code (-1 when it was stopped or did
  // not start) and, when out is given, its output.
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr, int timeoutMs = 10000);

  // Waits up to timeoutMs for the child pid to end and reaps it. True when it ended; *exitCode is then its
  // exit code, or -1 when a signal ended it. A timeout of 0 only looks; a child already reaped by an
  // earlier wait answers with the code it had (until a child spawned later gets its process number).
  bool WaitForExit(pid_t pid, int timeoutMs, int* exitCode);

  // Sets NAME=value in the environment of the programs spawned from now on, over what it would be otherwise
  // (e.g. SDL_AUDIODRIVER, which is "dummy" unless set here).
  void SetChildVariable(const std::string& name, const std::string& value);

  // What a spawned program wrote so far.
  std::string Log(const std::string& logName) const;

  // The session's own folder (logs, captures).
  const std::string& Dir() const { return dir_; }

  // Ends every process still running, newest first (SIGTERM to its group, SIGKILL after a grace period),
  // reaps them all and removes the session's folder.
  void Stop();

 private:
  pid_t SpawnWithFd(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName,
                    const std::vector<std::string>& env, int fdForThree);
  void EndChild(pid_t pid);

  std::vector<pid_t> children_;               // started and not yet reaped, in start order
  std::vector<std::pair<pid_t, int>> ended_;  // reaped children and their exit codes, for a later wait
  std::vector<std::string> variables_;        // NAME=value set for the children over their defaults
  std::string display_;                       // ":N"
  std::string dir_;                           // the session's folder: logs, the window manager's ready mark
};

// A program with a window. Its window is known by its title: a window replaced or mapped late is found again.
struct Program {
  pid_t pid = -1;
  std::string title;   // a regular expression of the window's title
  std::string window;  // the window last found, as xdotool prints it
  std::string dir;     // its working directory (the game reads assets\ and writes screenshot.bmp there)
  std::string log;     // its log in the session (Desktop::Log)
};

// The regular expression of the game window's title.
extern const char* const kGameTitle;

// Starts argv in dir (env over the environment), waits for its window titled title and gives it the focus
// (FocusWindow). False, with *why, as soon as the program ends, or when no window appeared or got the focus.
bool StartProgram(Desktop& desktop, const std::vector<std::string>& argv, const std::string& dir,
                  const std::string& title, const std::string& logName, const std::vector<std::string>& env,
                  Program* program, std::string* why);

// The game of the launch's build with args in dir, as StartProgram, its log "game"; extraEnv goes over the
// launch's environment.
bool StartGame(Desktop& desktop, const Launch& launch, const std::string& dir,
               const std::vector<std::string>& args, Program* game, std::string* why,
               const std::vector<std::string>& extraEnv = {});

// Gives the program's window the keyboard focus and waits until the X server reports it there. Its windows are
// looked up again on every round. False, with *why, as soon as the program ended, or when the focus never came.
bool FocusWindow(Desktop& desktop, Program* program, std::string* why);

// Runs an X client on the program's window: every "{window}" in argv becomes its id. When the call fails (the
// window was destroyed: BadWindow), the window is looked up again and the call repeated, up to the start
// time limit. Returns the last exit code; out as Desktop::Run's.
int OnWindow(Desktop& desktop, Program* program, const std::vector<std::string>& argv, std::string* out = nullptr);

// The size of the program's window (its client area), polled until it is w × h. False, with *why, when it never
// was; *why then names the last size seen.
bool WaitForSize(Desktop& desktop, Program* program, int w, int h, std::string* why);

// A capture of the program's window (or of the whole screen, for the root window) by ImageMagick, as
// 0x00RRGGBB pixels. False when no capture came.
bool Capture(Desktop& desktop, Program* program, bool wholeScreen, std::vector<uint32_t>* pixels, int* w, int* h);

// Keys by their X names ("w", "Escape", "Control_L", "F12", "alt+F4"), sent to the focused window.
void Tap(Desktop& desktop, const std::string& key, int holdMs = kKeyHoldMs);  // down, a fixed hold, up
void KeyDown(Desktop& desktop, const std::string& key);
void KeyUp(Desktop& desktop, const std::string& key);

// Presses key and holds it until the game has run a pass that saw it: a screenshot taken while it is down
// (its F12 goes down after the key, so the pass that writes the file has taken the key in too). The key
// then goes up. However slow the game's passes, the press is never shorter than one of them. False, with
// *why, when no screenshot came (the game ended or stopped answering).
bool Press(Desktop& desktop, const Program& game, const std::string& key, std::string* why);

// Presses key, holds it until the game ends, then lets it go: for the keys that end the game. True when it
// ended within timeoutMs; *exitCode as WaitForExit's.
bool PressUntilExit(Desktop& desktop, const Program& game, const std::string& key, int* exitCode,
                    int timeoutMs = kWaitTimeoutMs);

// Holds F12 down until the game writes a whole screenshot.bmp, then lets it go (pressing again after a few
// seconds when a press was not taken, e.g. in the game's first focused pass), and returns the file's bytes,
// the file removed. "" at once when the game ended, or when no screenshot came in time.
std::string Screenshot(Desktop& desktop, const Program& game, int timeoutMs = kWaitTimeoutMs);

// Takes screenshots until one equals expected or the time is up; returns the last one taken. For a view
// that settles at a time the test cannot know (an enemy dying, the player killed).
std::string ScreenshotEqualTo(Desktop& desktop, const Program& game, const std::string& expected,
                              int timeoutMs = kWaitTimeoutMs);

// The processor time process pid has used so far (user and system, all its threads), in milliseconds; -1
// when it cannot be read.
int64_t CpuMs(pid_t pid);

// Sleeps ms milliseconds.
void Pause(int ms);

}  // namespace e2e

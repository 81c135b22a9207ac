// The real game in a real window, for end-to-end tests: an X server without a screen (Xvfb, on a display
// number it picks itself) with the openbox window manager, programs started on it in their own process
// groups, keys sent through xdotool and held until the game has seen them, F12 screenshots read back from
// the game's working directory. Every wait polls for its condition with a generous time limit, and every process
// started is stopped and reaped when the session ends, a failed assertion included (they also die with the test).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Time limits, milliseconds: generous, so a loaded machine only makes a test slower, never fail.
constexpr int kStartTimeoutMs = 60000;  // the X server, the window manager, a window to appear or get the focus
constexpr int kWaitTimeoutMs = 60000;   // a screenshot, a process to end
constexpr int kKeyHoldMs = 150;         // Tap's hold, for keys the game is not meant to see

// Bytes of the game's screenshot.bmp (a 54-byte header and 320×240 pixels of 4 bytes).
constexpr size_t kScreenshotBytes = 307254;

class Desktop {
 public:
  Desktop() = default;
  ~Desktop() { Stop(); }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Starts Xvfb and openbox. False, with *why, when they cannot run here (the caller skips its test).
  bool Start(std::string* why);

  // Starts a program in the background on this display, in its own process group, in the folder cwd, its
  // output into the session's log `logName` (see Log). Returns its pid, or -1.
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName);

  // Runs an X client to its end, at most timeoutMs; returns its exit code (-1 when it was stopped or did
  // not start) and, when out is given, its output.
  int Run(const std::vector<std::string>& argv, std::string* out = nullptr, int timeoutMs = 10000);

  // Waits up to timeoutMs for the child pid to end and reaps it. True when it ended; *exitCode is then its
  // exit code, or -1 when a signal ended it. A timeout of 0 only looks; a child already reaped by an
  // earlier wait answers with the code it had.
  bool WaitForExit(pid_t pid, int timeoutMs, int* exitCode);

  // Sets NAME=value in the environment of the programs spawned from now on, over what it would be otherwise
  // (e.g. SDL_AUDIODRIVER, which is "dummy" unless set here).
  void SetChildVariable(const std::string& name, const std::string& value);

  // What a spawned program wrote so far.
  std::string Log(const std::string& logName) const;

  // Ends every process still running, newest first (SIGTERM to its group, SIGKILL after a grace period),
  // reaps them all and removes the session's folder.
  void Stop();

 private:
  pid_t SpawnWithFd(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName,
                    int fdForThree);
  void EndChild(pid_t pid);

  std::vector<pid_t> children_;               // started and not yet reaped, in start order
  std::vector<std::pair<pid_t, int>> ended_;  // reaped children and their exit codes, for a later wait
  std::vector<std::string> variables_;        // NAME=value set for the children over their defaults
  std::string display_;                       // ":N"
  std::string dir_;                           // the session's folder: logs, the window manager's ready mark
};

// The game in its window.
struct Game {
  pid_t pid = -1;
  std::string window;  // the X window that has the focus, as xdotool prints it
  std::string dir;     // its working directory: assets\ is read and screenshot.bmp written there
};

// Starts build/bin/tarsk with args in dir, waits for its window and gives it the focus (FocusGame). False,
// with *why, as soon as the game ends, or when no window appeared or got the focus in time.
bool StartGame(Desktop& desktop, const std::string& dir, const std::vector<std::string>& args, Game* game,
               std::string* why);

// Gives the game's window the keyboard focus and waits until the X server reports it there. The game's
// windows are looked up again on every round, so a window mapped late or replaced after the first look is
// still the one asked for. False, with *why, as soon as the game ended, or when the focus never came.
bool FocusGame(Desktop& desktop, Game* game, std::string* why);

// The same for one window of another program (no replacement). False, with *why, when it never has it.
bool Focus(Desktop& desktop, const std::string& window, std::string* why);

// The first visible window whose title matches the regular expression, waiting for it; "" when none came.
std::string FindWindowByName(Desktop& desktop, const std::string& titlePattern);

// Keys by their X names ("w", "Escape", "Control_L", "F12", "alt+F4"), sent to the focused window.
void Tap(Desktop& desktop, const std::string& key, int holdMs = kKeyHoldMs);  // down, a fixed hold, up
void KeyDown(Desktop& desktop, const std::string& key);
void KeyUp(Desktop& desktop, const std::string& key);

// Presses key and holds it until the game has run a pass that saw it: a screenshot taken while it is down
// (its F12 goes down after the key, so the pass that writes the file has taken the key in too). The key
// then goes up. However slow the game's passes, the press is never shorter than one of them. False, with
// *why, when no screenshot came (the game ended or stopped answering).
bool Press(Desktop& desktop, const Game& game, const std::string& key, std::string* why);

// Presses key, holds it until the game ends, then lets it go: for the keys that end the game. True when it
// ended within timeoutMs; *exitCode as WaitForExit's.
bool PressUntilExit(Desktop& desktop, const Game& game, const std::string& key, int* exitCode,
                    int timeoutMs = kWaitTimeoutMs);

// Holds F12 down until the game writes a whole screenshot.bmp, then lets it go (pressing again after a few
// seconds when a press was not taken, e.g. in the game's first focused pass), and returns the file's bytes,
// the file removed. "" at once when the game ended, or when no screenshot came in time.
std::string Screenshot(Desktop& desktop, const Game& game, int timeoutMs = kWaitTimeoutMs);

// Takes screenshots until one equals expected or the time is up; returns the last one taken. For a view
// that settles at a time the test cannot know (an enemy dying, the player killed).
std::string ScreenshotEqualTo(Desktop& desktop, const Game& game, const std::string& expected,
                              int timeoutMs = kWaitTimeoutMs);

// Sleeps ms milliseconds.
void Pause(int ms);

}  // namespace e2e

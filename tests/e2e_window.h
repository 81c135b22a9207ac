// The real game in a real window, for end-to-end tests: an X server without a screen (Xvfb, on a display
// number it picks itself) with the openbox window manager, programs started on it in their own process
// groups, keys sent through xdotool with real delays, F12 screenshots read back from the game's working
// directory. Every wait polls for its condition with a generous time limit, and every process started is
// stopped and reaped when the session ends, a failed assertion included (they also die with the test).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// Time limits, milliseconds: generous, so a loaded machine only makes a test slower, never fail.
constexpr int kStartTimeoutMs = 20000;  // the X server, the window manager, a window to appear
constexpr int kWaitTimeoutMs = 20000;   // a screenshot, a process to end
constexpr int kKeyHoldMs = 150;         // a tap holds the key this long: several main-loop passes see it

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
  // exit code, or -1 when a signal ended it. A timeout of 0 only looks.
  bool WaitForExit(pid_t pid, int timeoutMs, int* exitCode);

  // What a spawned program wrote so far.
  std::string Log(const std::string& logName) const;

  // Ends every process still running, newest first (SIGTERM to its group, SIGKILL after a grace period),
  // reaps them all and removes the session's folder.
  void Stop();

 private:
  pid_t SpawnWithFd(const std::vector<std::string>& argv, const std::string& cwd, const std::string& logName,
                    int fdForThree);
  void EndChild(pid_t pid);

  std::vector<pid_t> children_;  // started and not yet reaped, in start order
  std::string display_;          // ":N"
  std::string dir_;              // the session's folder: logs, the window manager's ready mark
};

// The game in its window.
struct Game {
  pid_t pid = -1;
  std::string window;  // X window id, as xdotool prints it
  std::string dir;     // its working directory: assets\ is read and screenshot.bmp written there
};

// Starts build/bin/tarsk with args in dir, waits for its window and gives it the focus. False, with *why,
// when the game ended or no window appeared in time.
bool StartGame(Desktop& desktop, const std::string& dir, const std::vector<std::string>& args, Game* game,
               std::string* why);

// Activates window and waits until the window manager reports it active. False when it never does.
bool Focus(Desktop& desktop, const std::string& window);

// The first visible window whose title matches the regular expression, waiting for it; "" when none came.
std::string FindWindowByName(Desktop& desktop, const std::string& titlePattern);

// Keys by their X names ("w", "Escape", "Control_L", "F12", "alt+F4"), sent to the focused window.
void Tap(Desktop& desktop, const std::string& key, int holdMs = kKeyHoldMs);  // down, a real hold, up
void KeyDown(Desktop& desktop, const std::string& key);
void KeyUp(Desktop& desktop, const std::string& key);

// Presses F12 until the game writes a whole screenshot.bmp (waiting for each press to take effect) and
// returns its bytes, the file removed; "" when none came in time.
std::string Screenshot(Desktop& desktop, const Game& game, int timeoutMs = kWaitTimeoutMs);

// Takes screenshots until one equals expected or the time is up; returns the last one taken. For a view
// that settles at a time the test cannot know (an enemy dying, the player killed).
std::string ScreenshotEqualTo(Desktop& desktop, const Game& game, const std::string& expected,
                              int timeoutMs = kWaitTimeoutMs);

// Sleeps ms milliseconds.
void Pause(int ms);

}  // namespace e2e

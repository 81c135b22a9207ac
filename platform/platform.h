// The one contract between the engine and the operating system. Every OS service the engine uses is declared
// here; nothing else under app/, world/, game/, light/, render/, cutscene/ or preview/ talks to the OS.
// The back ends implement it and are chosen at link time: platform/sdl (the real program on Linux),
// platform/win32 (the real program on Windows), platform/web (the game in a browser) and platform/headless (tests
// and tools). Files, paths, the command line and shared memory are plain POSIX on Linux, shared by the SDL and
// headless back ends (platform/posix; the web back end takes its files, paths and command line), and Win32's on
// Windows (platform/win32, the command line aside: headless takes the caller's everywhere).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// ---- Window and presentation (SDL: a real window; web: the page's canvas; headless: records frames) ----

// Opens the game window: client area clientWidth × clientHeight (the frame at kWindowScale) at screen position
// (x, y), with this title; where the screen's work area is too small for that, at the largest whole scale of
// the frame that fits it, moved into it (platform/present_policy.h, StartWindowPlacement).
// Returns false when no window can be created (for example, no display); errorText then says why.
bool OpenGameWindow(const char* title, int x, int y, int clientWidth, int clientHeight, const char** errorText);

// Handles all pending window events. Returns false once the window has been closed (the quit message).
bool DrainWindowEvents();

// Shows a width × height frame of 0x00RRGGBB pixels enlarged nearest-neighbour by a whole scale, as the
// presentation policy says (platform/present_policy.h: 4× at the client area's top-left corner in a window,
// fullscreen centred on black; a frame equal to the one on screen is not shown again, and at most one is
// shown per refresh of the display).
void PresentFrame(const uint32_t* pixels, int width, int height);
// The same for a frame the caller knows to be the one it handed last (a still view): unless that one was
// passed over or the window lost its picture, nothing is compared, converted or shown again.
void PresentHeldFrame(const uint32_t* pixels, int width, int height);

// How frames reach the window: chosen at OpenGameWindow (on the CPU into the window's own surface where no
// accelerated renderer is at hand, else the GPU renderer), or forced. Only the SDL back end has a choice.
enum class PresentChoice : int32_t { kAutomatic = 0, kCpu = 1, kGpu = 2 };
// The choice for the window OpenGameWindow opens; call it before. kAutomatic when never called.
void SetPresentChoice(PresentChoice choice);
// The present path in use, for the debug lines: "CPU" or "GPU" (SDL); "" where there is only one.
const char* PresentPathName();

// Releases the window's drawing resources at shut-down.
void CloseGameWindow();

// ---- Main loop ----

// Runs pass(context) until it returns false, then finish(context), then ends the process with code 0. SDL and
// headless: a plain loop. Web: one pass per animation frame of the browser; the call hands control back to the
// browser at once and never returns to its caller.
[[noreturn]] void RunMainLoop(bool (*pass)(void* context), void (*finish)(void* context), void* context);

// Waits until an event for the window is pending (a key, the pointer, the focus, the window itself) or the
// performance counter reaches deadline, and no longer than that; returns at once when it already has. A frame
// the presentation pacing passed over ends the wait when it is due. SDL: SDL_WaitEventTimeout; Win32:
// MsgWaitForMultipleObjectsEx; web and headless: returns at once (the browser paces the passes; the
// headless clock is the caller's).
void WaitForEvents(uint64_t deadline);

// A level file the player handed to the running game since the last call (web: dropped on the page or picked
// with its file button), as an absolute path in out (outSize bytes). False when there is none; SDL and headless
// (unless a test hands one) never have one.
bool TakeHandedLevelFile(char* out, size_t outSize);

// ---- Keyboard and focus ----

// State of a key by its virtual-key code (the codes of the key tables, e.g. 0x57 = W, 0x01 = left mouse
// button). Bit 15 set means the key is down now.
uint16_t AsyncKeyState(int virtualKey);

// True while the game window has the keyboard focus (is the foreground window).
bool GameWindowIsForeground();

// ---- Pointer (mouse turning) ----

// Captures the pointer for the game window (hidden, held in the window, reporting relative motion) or
// releases it. Capturing does nothing while the window does not have the focus.
void SetPointerCaptured(bool captured);
// The pointer's horizontal motion since the last call, in pixels (positive to the right); 0 while it is not
// captured.
int32_t TakePointerMotionX();

// ---- Gamepad (SDL: the game controller API with its built-in mappings, hot-plug) ----

// One gamepad's state: the buttons as bits (bit i is the pad control pad::kPadButtonBase + i of
// platform/virtual_keys.h), the left stick and the triggers as the controller reports them.
struct GamepadState {
  int32_t connected = 0;  // 1 while a pad is attached; everything else is 0 otherwise
  uint32_t buttons = 0;
  int32_t stickX = 0;        // left stick, -32768 (left) .. 32767 (right)
  int32_t stickY = 0;        // left stick, -32768 (up) .. 32767 (down)
  int32_t leftTrigger = 0;   // 0 (released) .. 32767 (fully pressed)
  int32_t rightTrigger = 0;  // 0 .. 32767
};

// The state of the first gamepad attached, as of the last DrainWindowEvents; not connected when there is none.
GamepadState ReadGamepad();

// ---- Time ----

uint64_t PerformanceFrequency();  // counts per second, fixed for the run
uint64_t PerformanceCounter();    // monotonic, never goes back
uint32_t TickCountMs();           // milliseconds, wrapping at 2^32
void SleepMs(uint32_t milliseconds);
void BeginTimerPeriod();  // 1 ms sleep granularity for the life of the process
void EndTimerPeriod();

// ---- Files (platform/posix) ----

struct File {
  int fd = -1;  // a POSIX descriptor; on Windows the file's HANDLE (32 significant bits); -1 when none
  bool isDirectory = false;  // set by a refused OpenContentFile whose path names a directory
};

// Opens a content file for reading. Backslashes become '/', the exact path is tried first, and otherwise each
// path component is matched without regard to ASCII letter case. Returns false when no such file exists
// (a directory never counts as one: file->isDirectory then says so).
bool OpenContentFile(const char* path, File* file);

// Reads up to count bytes; returns the number read (0 at end of file), or -1 on error.
int64_t ReadFile(File file, void* buffer, size_t count);

// Size of an open file in bytes, or -1 on error.
int64_t FileSize(File file);

// Whether an open file is a regular file on disk (not a device, a pipe or a socket, whose reads may never end).
bool IsRegularFile(File file);

// Creates or truncates a file for writing, in the working directory or at the path given ('\' becomes '/').
bool CreateFileForWrite(const char* path, File* file);
int64_t WriteFile(File file, const void* buffer, size_t count);
// Writes count bytes at byte offset of the file without moving its position for WriteFile; returns the number
// written, or -1 on error.
int64_t WriteFileAt(File file, uint64_t offset, const void* buffer, size_t count);

void CloseFile(File file);

// Resolves a content path as OpenContentFile does, into out (outSize bytes). Returns false when nothing
// matches; out then holds the path with '/' separators. A result that does not fit in out is a failure with
// out empty.
bool ResolveContentPath(const char* path, char* out, size_t outSize);

// The path of a file in the user's configuration folder for this program, for OpenContentFile. POSIX:
// $XDG_CONFIG_HOME/tarsk/NAME, or $HOME/.config/tarsk/NAME when XDG_CONFIG_HOME is unset or not absolute
// (Windows: %APPDATA%\tarsk\NAME). False, with out empty, when there is no such folder or the path does not
// fit in out.
bool UserConfigPath(const char* name, char* out, size_t outSize);

// What the game's help says of this system, as ASCII phrases without line breaks: the folder UserConfigPath
// uses, as a user names it ("$XDG_CONFIG_HOME/tarsk/ (~/.config/tarsk/ when XDG_CONFIG_HOME is not set)"), and
// what the game reads a gamepad through ("SDL's game controller mappings").
struct SystemHelpFacts {
  const char* configFolder;
  const char* gamepadReader;
  const char* saveFolder;  // the folder UserSaveFolder names, as a user names it
};
const SystemHelpFacts& HelpFacts();
// The folder saves are kept in, with its trailing separator, into out (outSize bytes). POSIX:
// $XDG_DATA_HOME/tarsk/saves/, or $HOME/.local/share/tarsk/saves/ when XDG_DATA_HOME is unset or not absolute;
// Windows: %APPDATA%\tarsk\saves\; web: /tarsk/saves/ in the page's file store. False, with out empty, when
// there is no such folder or the path does not fit in out. The folder itself may not exist yet.
bool UserSaveFolder(char* out, size_t outSize);
// Writes count bytes as the whole file at path ('\' becomes '/' on POSIX) without ever leaving a partial file
// there: into path + ".part" (the missing folders on the way made first), flushed to the disk, then renamed
// over path. False when any step fails; the file at path is then as it was, and the part file is removed.
bool WriteFileReplacing(const char* path, const void* bytes, size_t count);

// ---- Where content is found (platform/posix) ----

// Chooses where relative content paths under assets\ are looked up, once at start-up, in this order: the
// working folder when it holds an assets folder; else the folder of the executable at executablePath when it
// holds one; else the installed data folder (share/tarsk beside the programs' bin folder) when it holds one;
// else the working folder again (the built-in fallbacks then apply). A null or empty executablePath chooses
// the working folder. Every other path (the project file, screenshot.bmp, an absolute path) is untouched.
// Returns the chosen folder as an absolute path, or "" for the working folder.
const char* ChooseContentFolder(const char* executablePath);
// The running program's own executable file, into out (outSize bytes). False, with out empty, when unknown.
bool RunningExecutablePath(char* out, size_t outSize);

// ---- Command line (platform/posix) ----

// Rebuilds the command line as one string from argv: the program name first, arguments separated by one space,
// an argument quoted when it contains a space or a tab (or is empty). Holds at most 32767 characters: the first
// argument that does not fit and all after it are dropped. Win32 (the game): Windows' own GetCommandLineA()
// text instead, as it is, with the arguments the caller consumed before argv (the process's own count less
// argc, after the program name) cut out.
void SetCommandLineFromArgs(int argc, const char* const* argv);
// Sets the command-line string directly (headless runs and tests).
void SetCommandLineText(const char* text);
// The whole command line, program name first. Never null.
const char* CommandLine();

// ---- Sound (SDL: an audio device; Win32: winmm; web: Web Audio; headless: records calls and the stream) ----

// Starts a WAV file (content path rules), replacing any sound playing; loops when loop is true.
void PlayWave(const char* path, bool loop);
// Stops the sound playing, if any.
void StopWave();
// The loudness of the WAV files PlayWave plays, 0 (silence) .. 100 (as the file holds them).
void SetWaveVolume(int32_t percent);

// The engine's mix as a stream: 44100 Hz stereo 16-bit frames (interleaved left, right), fed one game tick's
// block at a time, played in the order fed. The back end holds at most kMaxQueuedSoundFrames of it: what
// would go beyond is dropped from its oldest end, so a sound plays at most about 50 ms after the tick that
// asked for it. Nothing fed (a stalled or frozen game) is silence. Without an audio device it is dropped.
constexpr int32_t kSoundStreamRate = 44100;
constexpr int32_t kMaxQueuedSoundFrames = 1470;  // two ticks of 735 frames
void FeedSound(const int16_t* frames, int32_t frameCount);

// ---- Shared memory and the editor process (platform/posix) ----

// A mapped shared-memory block, read and write.
struct SharedBlock {
  uint8_t* bytes = nullptr;  // null when not mapped
  size_t size = 0;           // bytes mapped
  int fd = -1;               // the object, kept open to see its size change
  intptr_t wake = -1;        // Windows: the creator's event for WaitForBlockWord, when it made one; else -1
};

// Maps the first size bytes of the POSIX shared-memory object "/" + name, which its creator made with
// shm_open. False, with block empty, when the name cannot name such an object (empty, holding '/', longer
// than 255 bytes), when no object of that name exists, when it is smaller than size (touching bytes past its
// end would fault) or when it cannot be mapped. On Windows: the named file mapping, opened with
// OpenFileMappingA by the name as given and viewed at size with MapViewOfFile (which fails for a smaller one).
bool OpenSharedBlock(const char* name, size_t size, SharedBlock* block);
// True while the object behind the block is still at least the mapped size: its creator may shrink it at any
// moment, and touching a mapped byte past its new end faults (SIGBUS). An empty block is never whole.
bool SharedBlockIsWhole(const SharedBlock& block);
// Unmaps the block; an empty block is left alone.
void CloseSharedBlock(SharedBlock* block);
// Waits until the 32-bit word at byte offset of the block no longer holds seen and its writer woke this
// side, or timeoutUs microseconds have passed; it may return sooner. Linux: a futex on the mapping. Windows:
// the event the block's creator made for it (the block's name + ".wake"), which the creator may signal, else
// a plain sleep of the time-out (at least 1 ms).
void WaitForBlockWord(const SharedBlock& block, size_t offset, uint32_t seen, uint32_t timeoutUs);
// Wakes the block's creator where it waits on the word (WaitForOwnedBlockWord, platform/editor_host.h).
// Windows: nothing (the creator looks often).
void WakeBlockWord(const SharedBlock& block, size_t offset);

// A process watched for its end: a pidfd where the kernel has them, else the process id itself; on Windows
// a handle from OpenProcess(SYNCHRONIZE).
struct WatchedProcess {
  int fd = -1;      // pidfd (Windows: the process handle), or -1
  int32_t pid = 0;  // 0 when nothing is watched
};

// Starts watching the process with this id. False when no such process exists; ids 0 and above 2^31 − 1 never
// name one.
bool OpenWatchedProcess(uint32_t processId, WatchedProcess* process);
// True once the watched process has ended (a process that is not watched counts as ended). Never waits.
bool WatchedProcessHasEnded(const WatchedProcess& process);
void CloseWatchedProcess(WatchedProcess* process);

// ---- Problems with content ----

// Tells whoever runs the program about one problem with its content, as one line of text without a newline
// (for example a level file that was refused and why). SDL: "tarsk: " + line on standard error; Win32: the
// same when the program has a standard error, else OutputDebugStringA; web: the browser's console and the
// page's status line; headless: recorded (and passed to a hook). The game goes on as before either way.
// Win32 without a standard error (a program started from Explorer) writes the lines of the run to its
// problem log instead.
void ReportProblem(const char* line);
// Where a user who cannot see standard error finds the problems: the log's name as the user would look for it
// (Win32: "%LOCALAPPDATA%\tarsk\tarsk.log"), when a problem has been written to it since the last call;
// null otherwise, and always on the other back ends, whose problems go where the user sees them (headless:
// the name a test set, after a report).
const char* TakeProblemLogNotice();

// ---- Process ----

// Ends the process with this exit code (SDL: audio and SDL shut down first; headless: the exit hook first;
// both call std::exit). Win32: the sound stopped and output flushed, then ExitProcess. Buffered output is
// flushed on every back end. Web: the sound stops, the page says that the game has ended, and the program's
// runtime ends; the tab stays.
[[noreturn]] void ExitProcess(int code);

}  // namespace platform

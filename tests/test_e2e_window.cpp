// The real game in a real window under Xvfb, driven by keys a player would press, for each build that can run
// here: the Linux programs, and the Windows programs under wine when they are given (TARSK_WINDOWS_BIN). What the
// game shows is read through its own F12 screenshot and compared byte for byte with the screenshot the Linux
// tarsk-sim takes of the same game state; a view reached after a number of ticks the test cannot control is
// found among tarsk-sim's frames. What the window shows (its scale and place, fullscreen, a smaller window) is
// read from captures of the screen against tarsk-sim's frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render/framebuffer.h"
#include "tests/e2e_window.h"
#include "tests/program_runner.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "tools/common/png_io.h"

namespace {

constexpr size_t kBmpHeaderBytes = 54;
constexpr size_t kPixels = static_cast<size_t>(kScreenPixels);
constexpr uint32_t kEnemyKind = 1;
constexpr int32_t kStartX = 160;  // the centre of the start cell (2, 2), world units
constexpr int32_t kStartY = 160;
constexpr int kWindowScale = 4;  // the window's first size is the frame ×4
constexpr int kIdleSeconds = 5;  // how long the idle game is watched
// A still view may cost at most half a core: a game that does not rest between passes takes a whole one.
constexpr int kIdlePercentLimit = 50;

// An enemy's packed behaviour word: kind, health, speed (0: default), wake range in cells.
constexpr uint32_t EnemyBehaviour(uint32_t health, uint32_t rangeCells) {
  return kEnemyKind | health << 8 | rangeCells << 24;
}

// Bytes in which two screenshots differ (all of the longer one's extra bytes count).
size_t DifferingBytes(const std::string& a, const std::string& b) {
  size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// True when the screenshot's pixels are the frame's (0x00RRGGBB from a PNG; the screenshot's fourth byte
// of a pixel is not in a PNG and is not compared).
bool ScreenshotShowsFrame(const std::string& shot, const std::vector<uint32_t>& frame) {
  if (shot.size() != e2e::kScreenshotBytes || frame.size() != kPixels) return false;
  for (size_t i = 0; i < kPixels; ++i) {
    uint32_t v;
    std::memcpy(&v, shot.data() + kBmpHeaderBytes + 4 * i, 4);
    if ((v & 0xFFFFFFu) != frame[i]) return false;
  }
  return true;
}

// Where a picture of w × h pixels should show the frame: at (x, y), each frame pixel a scale × scale block.
struct Placement {
  int scale;
  int x;
  int y;
};

// "" when the picture shows the frame as placed and is black everywhere else; otherwise what is wrong.
std::string PictureFault(const std::vector<uint32_t>& picture, int w, int h, const std::vector<uint32_t>& frame,
                         const Placement& p) {
  size_t wrongInside = 0;
  size_t litOutside = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v =
          picture[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFFu;
      const int fx = (x - p.x) / p.scale;
      const int fy = (y - p.y) / p.scale;
      if (x >= p.x && y >= p.y && fx < kScreenWidth && fy < kScreenHeight) {
        wrongInside += v != frame[static_cast<size_t>(fy * kScreenWidth + fx)] ? 1 : 0;
      } else {
        litOutside += v != 0 ? 1 : 0;
      }
    }
  }
  if (p.x + kScreenWidth * p.scale > w || p.y + kScreenHeight * p.scale > h) {
    return "the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", too small for the frame x" +
           std::to_string(p.scale) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  }
  if (wrongInside == 0 && litOutside == 0) return "";
  return std::to_string(wrongInside) + " pixels differ from the frame x" + std::to_string(p.scale) + " at (" +
         std::to_string(p.x) + ", " + std::to_string(p.y) + "), " + std::to_string(litOutside) +
         " pixels around it are not black";
}

class E2eWindow : public ::testing::TestWithParam<e2e::Build> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::string why;
    const e2e::Readiness ready = e2e::LaunchOf(GetParam(), &launch_, &why);
    ASSERT_NE(ready, e2e::Readiness::kBroken) << why;
    if (ready == e2e::Readiness::kAbsent) GTEST_SKIP() << why;
    if (!desktop_.Start(&why)) GTEST_SKIP() << "end-to-end window tests skipped: " << why;
    // The episode, in the working folder: every program of every build reads the same content from here.
    ASSERT_TRUE(std::filesystem::create_directory("assets"));
    for (const char* part : {"map.dat", "cellar.dat", "finale.dat", "textures", "sounds"}) {
      std::filesystem::copy(std::string(TARSK_SOURCE_DIR) + "/assets/" + part, std::string("assets/") + part,
                            std::filesystem::copy_options::recursive);
    }
  }

  bool Wine() const { return launch_.build == e2e::Build::kWine; }

  // tarsk-sim's screenshot after the script (which ends with its F12 press), from the same working folder.
  void SimScreenshot(const std::string& script, std::string* shot) {
    SimRun r = RunSim(script, "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    *shot = ReadAll("screenshot.bmp");
    std::filesystem::remove("screenshot.bmp");
    ASSERT_EQ(shot->size(), e2e::kScreenshotBytes) << "tarsk-sim wrote no screenshot for:\n" << script;
  }

  // tarsk-sim's frame of the start view (one tick a pass; the start view does not move).
  void SimStartFrame(std::vector<uint32_t>* frame) {
    SimRun r = RunSim("5\n", "--frames frames --frame-at 5");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    frame->assign(kPixels, 0);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(ReadPng("frames/frame-000005.png", frame->data(), frame->size(), &w, &h));
  }

  // The game started in the working folder; the test fails when it does not come up with the focus.
  void StartGame(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {}) {
    std::string why;
    ASSERT_TRUE(e2e::StartGame(desktop_, launch_, dir_.path(), args, &game_, &why, env)) << why;
  }

  // The game's screenshot; the test fails at once when none came.
  void Shot(std::string* shot) {
    *shot = e2e::Screenshot(desktop_, game_);
    ASSERT_EQ(shot->size(), e2e::kScreenshotBytes) << "no screenshot from the game: " << desktop_.Log("game");
  }

  // key pressed and held until the game has seen it.
  void Press(const std::string& key) {
    std::string why;
    ASSERT_TRUE(e2e::Press(desktop_, game_, key, &why)) << why;
  }

  // key held until the game ends, which it does within the time limit with exit code 0.
  void PressAndExpectExitCodeZero(const std::string& key) {
    int code = -2;
    ASSERT_TRUE(e2e::PressUntilExit(desktop_, game_, key, &code))
        << "the game did not end on " << key << ": " << desktop_.Log("game");
    EXPECT_EQ(code, 0) << desktop_.Log("game");
  }

  // Polls captures of the window (or of the screen) until one shows the frame as placed and black around it;
  // the test fails, saying what the last capture showed, when none did in time.
  void ExpectPicture(bool wholeScreen, const std::vector<uint32_t>& frame, const Placement& placement) {
    std::vector<uint32_t> picture;
    std::string fault = "no capture came";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
    do {
      int w = 0;
      int h = 0;
      if (e2e::Capture(desktop_, &game_, wholeScreen, &picture, &w, &h)) {
        fault = PictureFault(picture, w, h, frame, placement);
        if (fault.empty()) return;
      }
      e2e::Pause(200);
    } while (std::chrono::steady_clock::now() < giveUp);
    ADD_FAILURE() << (wholeScreen ? "the screen: " : "the window: ") << fault;
  }

  void ExpectSize(int w, int h) {
    std::string why;
    EXPECT_TRUE(e2e::WaitForSize(desktop_, &game_, w, h, &why)) << why;
  }

  void WriteLevel(const LevelBuilder& level) {
    ASSERT_TRUE(level.WriteTo("assets/map.dat"));  // the level the game starts without an argument
  }

  TempWorkDir dir_;
  e2e::Launch launch_;
  e2e::Desktop desktop_;
  e2e::Program game_;
};

#define EXPECT_SAME_SCREENSHOT(actual, expected)                                                         \
  EXPECT_TRUE((actual) == (expected)) << DifferingBytes(actual, expected) << " of " << (expected).size() \
                                      << " bytes differ"

TEST_P(E2eWindow, TheStartViewIsTheSimulatorsAndClosingTheWindowExitsWithZero) {
  std::string expected;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &expected));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, expected);

  // Alt+F4: the window manager asks the window to close, as its close button does.
  PressAndExpectExitCodeZero("alt+F4");
}

TEST_P(E2eWindow, EscapeShowsThePausePanelAndFiveQuitsWithZero) {
  std::string startView;
  std::string expected;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &startView));
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 ESC\n2\n1 F12\n", &expected));
  ASSERT_NE(expected, startView);  // the panel is on the picture
  ASSERT_NO_FATAL_FAILURE(StartGame());
  // A first screenshot: the game samples the keys (a press in its first focused pass would count for nothing).
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, startView);
  ASSERT_NO_FATAL_FAILURE(Press("Escape"));
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, expected);

  PressAndExpectExitCodeZero("5");
}

TEST_P(E2eWindow, WWalksOnlyWhileTheGameWindowHasTheFocus) {
  std::string startView;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &startView));
  // Every frame of a long walk ahead: the real walk's length in ticks depends on the machine's timing.
  SimRun walk = RunSim("300 W\n", "--frames walk --frame-every 1");
  ASSERT_EQ(walk.exitCode, 0) << walk.err;
  ASSERT_NO_FATAL_FAILURE(StartGame());

  // Another window takes the focus; W held there does not reach the game, and no tick runs.
  std::string why;
  e2e::Program other;
  ASSERT_TRUE(e2e::StartProgram(desktop_, {"xmessage", "-title", "tarsk e2e focus thief", "the focus is here"},
                                dir_.path(), "^tarsk e2e focus thief$", "xmessage", {}, &other, &why))
      << why;
  e2e::Tap(desktop_, "w", 1000);
  ASSERT_TRUE(e2e::FocusWindow(desktop_, &game_, &why)) << why;
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, startView);

  // With the focus back, W walks: held until the view has moved, the view after it is one of the walk's, some
  // ticks ahead.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
  e2e::KeyDown(desktop_, "w");
  do {
    shot = e2e::Screenshot(desktop_, game_);
  } while (shot == startView && std::chrono::steady_clock::now() < giveUp);
  e2e::KeyUp(desktop_, "w");
  ASSERT_EQ(shot.size(), e2e::kScreenshotBytes) << "no screenshot while W was held: " << desktop_.Log("game");
  ASSERT_NE(shot, startView) << "the view did not move while W was held";
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_NE(shot, startView);
  int ticksWalked = 0;
  std::vector<uint32_t> frame(kPixels);
  for (int pass = 1; pass <= 300 && ticksWalked == 0; ++pass) {
    char name[40];
    std::snprintf(name, sizeof name, "walk/frame-%06d.png", pass);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(ReadPng(name, frame.data(), frame.size(), &w, &h)) << name;
    if (ScreenshotShowsFrame(shot, frame)) ticksWalked = pass;
  }
  EXPECT_GT(ticksWalked, 0) << "the view after walking is none of the first 300 ticks of a walk ahead";
}

TEST_P(E2eWindow, AnEnemyShotDeadIsGoneAndScores) {
  // One enemy straight ahead, too far to wake (its range is one cell), killed by one pistol shot.
  LevelBuilder level;
  level.version = 2;  // entity positions in whole world units
  level.AddEntity(kStartX + 192, kStartY, 13, 0, EnemyBehaviour(30, 1));
  ASSERT_NO_FATAL_FAILURE(WriteLevel(level));
  std::string before;
  std::string won;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &before));
  // Long enough for the shot's flash, the dying enemy (120 ticks) and the message to pass.
  const std::string script = "2\n1 CTRL\n400\n";
  ASSERT_NO_FATAL_FAILURE(SimScreenshot(script + "1 F12\n", &won));
  SimRun state = RunSim(script);
  ASSERT_EQ(JsonInt(state.out, "player", "score"), 100);
  ASSERT_EQ(JsonInt(state.out, "player", "dead"), 0);
  ASSERT_NE(before, won);

  ASSERT_NO_FATAL_FAILURE(StartGame());
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, before);
  ASSERT_NO_FATAL_FAILURE(Press("Control_L"));
  EXPECT_SAME_SCREENSHOT(e2e::ScreenshotEqualTo(desktop_, game_, won), won);
}

// What the real game emits: on Linux SDL's disk audio driver writes exactly what the device was fed (paced as a
// real device); under wine, the ALSA configuration of scripts/test-windows.sh writes each stream wine opens to
// a file of its own in TARSK_WINE_AUDIO_DIR, named by its rate, channels and bits (wine does not mix, so the
// game's waveOut stream is one file). A shot fired by a key press is found there, channel by channel, as the
// frames tarsk-sim mixes for the same shot.
TEST_P(E2eWindow, AShotFiredByAKeyIsInWhatTheGameEmits) {
  const char* wineAudio = std::getenv("TARSK_WINE_AUDIO_DIR");
  if (Wine() && (wineAudio == nullptr || wineAudio[0] == '\0')) {
    GTEST_SKIP() << "TARSK_WINE_AUDIO_DIR names no folder for wine's streams (scripts/test-windows.sh sets it)";
  }
  ASSERT_NO_FATAL_FAILURE(WriteLevel(LevelBuilder()));
  std::filesystem::remove_all("assets/sounds");
  ASSERT_EQ(::mkdir("assets/sounds", 0777), 0);
  std::filesystem::copy_file(std::string(TARSK_SOURCE_DIR) + "/assets/sounds/pistol.wav",
                             "assets/sounds/pistol.wav");
  SimRun sim = RunSim("2\n1 CTRL\n60\n", "--audio mix.wav");
  ASSERT_EQ(sim.exitCode, 0) << sim.err;
  const std::string mix = ReadAll("mix.wav");
  // The shot's first 512 frames (its tick's block starts the mix's sound: the third tick's, frame 1470).
  constexpr size_t kWavHeader = 44;
  constexpr size_t kFrameBytes = 4;
  constexpr size_t kNeedleFrames = 512;
  const size_t shotAt = kWavHeader + 2 * 735 * kFrameBytes;
  ASSERT_GE(mix.size(), shotAt + kNeedleFrames * kFrameBytes);
  const std::string needle = mix.substr(shotAt + kFrameBytes, (kNeedleFrames - 1) * kFrameBytes);
  ASSERT_NE(needle, std::string(needle.size(), '\0'));

  const std::string emitted = dir_.path() + "/emitted.raw";
  if (Wine()) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
  } else {
    ASSERT_NO_FATAL_FAILURE(StartGame({}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + emitted}));
  }
  // What the game emitted so far: the disk driver's file, or every 44100 Hz stereo 16-bit stream of wine's.
  auto streams = [&] {
    std::vector<std::string> found;
    if (!Wine()) {
      found.push_back(ReadAll(emitted));
      return found;
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(wineAudio, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with("-44100-2-16.raw")) {
        found.push_back(ReadAll(entry.path().string()));
      }
    }
    return found;
  };
  // The device writes at its own pace: look until the shot is there, on frame boundaries. The sound queue holds
  // two ticks, and a game held up longer than that drops the oldest frames, which may be the shot's: once a
  // second more of the stream has been written after the key was seen, the shot's frames are out or dropped,
  // and another shot is fired.
  constexpr int kShots = 5;
  constexpr size_t kLostAfterBytes = 44100 * kFrameBytes;
  bool found = false;
  int shots = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
  while (!found && shots < kShots && std::chrono::steady_clock::now() < until) {
    ASSERT_NO_FATAL_FAILURE(Press("Control_L"));
    ++shots;
    size_t seen = 0;
    for (const std::string& bytes : streams()) seen += bytes.size();
    const size_t lostAt = seen + kLostAfterBytes;
    while (!found && seen < lostAt && std::chrono::steady_clock::now() < until) {
      seen = 0;
      for (const std::string& bytes : streams()) {
        seen += bytes.size();
        for (size_t at = bytes.find(needle); !found && at != std::string::npos; at = bytes.find(needle, at + 1)) {
          found = at % kFrameBytes == 0;
        }
      }
      if (!found) e2e::Pause(200);
    }
  }
  EXPECT_TRUE(found) << "the frames of none of " << shots
                     << " shots are in what the game emitted: " << desktop_.Log("game");
  PressAndExpectExitCodeZero("alt+F4");
}

TEST_P(E2eWindow, StandingStillAmongEnemiesEndsOnTheDeathPanel) {
  // Four enemies at arm's length around the start: thirteen blows of 8 kill within a few seconds.
  LevelBuilder level;
  level.version = 2;  // entity positions in whole world units
  const int32_t offsets[4][2] = {{40, 0}, {-40, 0}, {0, 40}, {0, -40}};
  for (const auto& at : offsets) {
    level.AddEntity(kStartX + at[0], kStartY + at[1], 13, 0, EnemyBehaviour(0, 0));
  }
  ASSERT_NO_FATAL_FAILURE(WriteLevel(level));
  const std::string script = "300\n";
  SimRun state = RunSim(script);
  ASSERT_EQ(JsonInt(state.out, "player", "dead"), 1);
  std::string lost;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot(script + "1 F12\n", &lost));

  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_SAME_SCREENSHOT(e2e::ScreenshotEqualTo(desktop_, game_, lost), lost);
}

// The window shows the frame ×4 at its top-left; Alt+Enter covers the screen with the frame at the largest
// whole scale centred on black (and the screenshot is still the simulator's), and brings the window back.
TEST_P(E2eWindow, AltEnterShowsTheFrameAtTheLargestWholeScaleCentredOnBlackAndBack) {
  std::vector<uint32_t> frame;
  std::string startView;
  ASSERT_NO_FATAL_FAILURE(SimStartFrame(&frame));
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &startView));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const int w = kScreenWidth * kWindowScale;
  const int h = kScreenHeight * kWindowScale;
  // Right after mapping, a busy machine can show the window at its outer size for a moment (wine and the window
  // manager settle the frame in steps): the size is polled, never read once.
  ASSERT_NO_FATAL_FAILURE(ExpectSize(w, h));
  ExpectPicture(false, frame, {kWindowScale, 0, 0});

  e2e::Tap(desktop_, "alt+Return");
  ASSERT_NO_FATAL_FAILURE(ExpectSize(e2e::kScreenWidth, e2e::kScreenHeight));
  const int scale = std::min(e2e::kScreenWidth / kScreenWidth, e2e::kScreenHeight / kScreenHeight);
  ExpectPicture(
      true, frame,
      {scale, (e2e::kScreenWidth - kScreenWidth * scale) / 2, (e2e::kScreenHeight - kScreenHeight * scale) / 2});
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, startView);

  e2e::Tap(desktop_, "alt+Return");
  ASSERT_NO_FATAL_FAILURE(ExpectSize(w, h));
  ExpectPicture(false, frame, {kWindowScale, 0, 0});
  PressAndExpectExitCodeZero("alt+F4");
}

// A window made smaller shows the frame at the largest whole scale that fits, at its top-left, on black.
TEST_P(E2eWindow, ASmallerWindowShowsTheFrameAtTheLargestWholeScaleThatFits) {
  std::vector<uint32_t> frame;
  ASSERT_NO_FATAL_FAILURE(SimStartFrame(&frame));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(ExpectSize(kScreenWidth * kWindowScale, kScreenHeight * kWindowScale));
  EXPECT_EQ(e2e::OnWindow(desktop_, &game_, {"xdotool", "windowsize", "{window}", "700", "500"}), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectSize(700, 500));
  ExpectPicture(false, frame, {2, 0, 0});
  PressAndExpectExitCodeZero("alt+F4");
}

// On a still view the game rests between passes: a generous bound on its processor time, not a measure of speed.
TEST_P(E2eWindow, TheIdleGameLeavesTheProcessorMostlyFree) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));  // started, focused, and showing its view
  e2e::Pause(1000);
  const int64_t before = e2e::CpuMs(game_.pid);
  const auto from = std::chrono::steady_clock::now();
  e2e::Pause(kIdleSeconds * 1000);
  const int64_t after = e2e::CpuMs(game_.pid);
  const int64_t wallMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count();
  ASSERT_GE(before, 0) << "cannot read the game's processor time";
  ASSERT_GE(after, before);
  const int64_t percent = (after - before) * 100 / wallMs;
  EXPECT_LT(percent, kIdlePercentLimit)
      << "the idle game used " << percent << " % of a core over " << wallMs << " ms";
  ::testing::Test::RecordProperty("idle_cpu_percent", static_cast<int>(percent));
  if (Wine()) {
    PressAndExpectExitCodeZero("alt+F4");
    return;
  }
  // SIGTERM ends the Linux game as a closed window does.
  ASSERT_EQ(::kill(game_.pid, SIGTERM), 0);
  int code = -2;
  ASSERT_TRUE(desktop_.WaitForExit(game_.pid, e2e::kWaitTimeoutMs, &code)) << "the game did not end on SIGTERM";
  EXPECT_EQ(code, 0) << desktop_.Log("game");
}

// tarsk-preview of the build, with the engine beside it as its server, gets the frames the Linux programs get;
// an editor killed while it holds its server ends the server with exit code 0.
TEST_P(E2eWindow, ThePreviewRoundTripGivesTheLinuxFramesAndTheServerEndsWithItsEditor) {
  const std::vector<std::string> request = {"--level", "assets/map.dat", "--mode", "2", "--frames",
                                            "2",       "--turn",         "128"};
  std::vector<std::string> reference = {ProgramPath("tarsk-preview"), "--engine", ProgramPath("tarsk")};
  reference.insert(reference.end(), request.begin(), request.end());
  reference.insert(reference.end(), {"--out", "linux.png"});
  int code = -1;
  pid_t pid = desktop_.Spawn(reference, dir_.path(), "reference");
  ASSERT_TRUE(desktop_.WaitForExit(pid, e2e::kWaitTimeoutMs, &code));
  ASSERT_EQ(code, 0) << desktop_.Log("reference");

  std::vector<std::string> args = request;
  if (Wine()) args[1] = "assets\\map.dat";
  args.insert(args.end(), {"--out", "build.png"});
  pid = desktop_.Spawn(e2e::Command(launch_, "tarsk-preview", args), dir_.path(), "preview", launch_.env);
  ASSERT_TRUE(desktop_.WaitForExit(pid, e2e::kWaitTimeoutMs, &code)) << "tarsk-preview did not end";
  ASSERT_EQ(code, 0) << desktop_.Log("preview");
  for (const char* n : {"000", "001"}) {
    const std::string mine = ReadAll(std::string("build.") + n + ".png");
    EXPECT_FALSE(mine.empty()) << "no frame " << n << ": " << desktop_.Log("preview");
    EXPECT_TRUE(mine == ReadAll(std::string("linux.") + n + ".png")) << "frame " << n << " differs";
  }

  // The editor's side makes the block and waits; the engine started by hand serves it. The name is this run's
  // alone: a process id comes round again, and a block another run's editor left would make the editor fail.
  std::random_device random;
  const std::string name =
      "tarsk-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + "-" + std::to_string(random());
  const pid_t editor = desktop_.Spawn(
      e2e::Command(launch_, "tarsk-preview", {"--no-engine", "--hold", "--name", name, "--out", "held.png"}),
      dir_.path(), "editor", launch_.env);
  ASSERT_GT(editor, 0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
  while (desktop_.Log("editor").find(name) == std::string::npos && std::chrono::steady_clock::now() < giveUp &&
         !desktop_.WaitForExit(editor, 0, &code)) {
    e2e::Pause(100);
  }
  ASSERT_NE(desktop_.Log("editor").find(name), std::string::npos) << "no block made: " << desktop_.Log("editor");
  const pid_t server =
      desktop_.Spawn(e2e::Command(launch_, "tarsk", {"--preview:" + name}), dir_.path(), "server", launch_.env);
  ASSERT_GT(server, 0);
  while (!std::filesystem::exists("held.png") && std::chrono::steady_clock::now() < giveUp &&
         !desktop_.WaitForExit(server, 0, &code)) {
    e2e::Pause(100);
  }
  ASSERT_TRUE(std::filesystem::exists("held.png"))
      << "the server served no frame: " << desktop_.Log("server") << desktop_.Log("editor");
  ASSERT_EQ(::kill(editor, SIGKILL), 0);
  ASSERT_TRUE(desktop_.WaitForExit(editor, e2e::kWaitTimeoutMs, &code));
  ASSERT_TRUE(desktop_.WaitForExit(server, e2e::kWaitTimeoutMs, &code)) << "the server outlived its editor";
  EXPECT_EQ(code, 0) << desktop_.Log("server");
  // The killed editor left no block behind (a Windows mapping goes with its last handle; a POSIX one has a name
  // until it is removed).
  if (!Wine()) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(fd < 0 && error == ENOENT) << "the killed editor left its shared block " << name;
  }
}

// The cases only the Windows build has.
class E2eWineWindow : public E2eWindow {};

// The closing cutscene of the episode starts by itself with its sound cues: wine's winmm trace shows the first
// played (into the null sound output of the test's prefix), and Tab, which skips the cutscene, stops it.
TEST_P(E2eWineWindow, ACutscenesSoundCuePlaysAndTabStopsIt) {
  ASSERT_NO_FATAL_FAILURE(StartGame({"assets\\finale.dat"}, {"WINEDEBUG=+winmm"}));
  const std::string played =
      "Done playing=L\"assets\\\\sounds\\\\machine.wav\" => ok!";  // wine doubles a backslash
  const std::string stopped = "pszSound='0000000000000000'";
  auto count = [&](const std::string& text) {
    const std::string log = desktop_.Log("game");
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  auto waitFor = [&](const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
    while (!condition() && std::chrono::steady_clock::now() < giveUp) e2e::Pause(100);
    return condition();
  };
  ASSERT_TRUE(waitFor([&] { return count(played) > 0; })) << "the first cue was not played";
  const size_t stopsBefore = count(stopped);
  e2e::Tap(desktop_, "Tab");
  EXPECT_TRUE(waitFor([&] { return count(stopped) > stopsBefore; })) << "Tab did not stop the sound";
  ASSERT_NO_FATAL_FAILURE(Press("Escape"));
  PressAndExpectExitCodeZero("5");
}

INSTANTIATE_TEST_SUITE_P(Desktop, E2eWineWindow, ::testing::Values(e2e::Build::kWine),
                         [](const ::testing::TestParamInfo<e2e::Build>& build) {
                           return e2e::BuildName(build.param);
                         });

INSTANTIATE_TEST_SUITE_P(Desktop, E2eWindow, ::testing::Values(e2e::Build::kLinux, e2e::Build::kWine),
                         [](const ::testing::TestParamInfo<e2e::Build>& build) {
                           return e2e::BuildName(build.param);
                         });

}  // namespace

namespace {

// The lines a command printed, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The Windows zip (scripts/build-windows.sh) holds the programs, the episode and the README, and nothing from the
// build tree.
TEST(WindowsZip, HoldsTheProgramsTheEpisodeAndTheReadmeOnly) {
  const std::string zip = std::string(TARSK_SOURCE_DIR) + "/dist/tarsk-" + TARSK_VERSION + "-windows.zip";
  if (!std::filesystem::exists(zip)) GTEST_SKIP() << zip << " is not built (scripts/build-windows.sh writes it)";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ProgramRun list = RunCommand("unzip -Z1 '" + zip + "'");
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::vector<std::string> files;
  const std::string folder = std::string("tarsk-") + TARSK_VERSION + "-windows/";
  for (const std::string& entry : SortedLines(list.out)) {
    ASSERT_EQ(entry.rfind(folder, 0), 0u) << entry << " is outside " << folder;
    const std::string name = entry.substr(folder.size());
    const bool licence = name.rfind("LICENSE", 0) == 0 || name.rfind("COPYING", 0) == 0;
    if (!name.empty() && name.back() != '/' && !licence) files.push_back(name);
  }
  std::vector<std::string> expected = {"README.txt",
                                       "THIRD-PARTY-NOTICES.txt",
                                       "assets/cellar.dat",
                                       "assets/finale.dat",
                                       "assets/map.dat",
                                       "assets/textures/texturepack.bin",
                                       "docs/compatibility.md",
                                       "docs/demo-format.md",
                                       "docs/level-format.md",
                                       "tarsk-cli.exe",
                                       "tarsk-edit.exe",
                                       "tarsk-level.exe",
                                       "tarsk-preview.exe",
                                       "tarsk-sim.exe",
                                       "tarsk-texpack.exe",
                                       "tarsk.exe"};
  // The episode's sounds: every WAV file of assets/sounds/ (the cues' and the effects').
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TARSK_SOURCE_DIR) + "/assets/sounds")) {
    if (entry.path().extension() == ".wav")
      expected.push_back("assets/sounds/" + entry.path().filename().string());
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

// The menu entry is one the desktops accept.
TEST(DesktopEntry, Validates) {
  if (std::system("command -v desktop-file-validate >/dev/null") != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup.sh desktop installs it)";
  }
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ProgramRun r = RunCommand(std::string("desktop-file-validate '") + TARSK_SOURCE_DIR + "/dist/tarsk.desktop'");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace

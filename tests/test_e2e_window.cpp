// The real game in a real window under Xvfb, driven by keys a player would press. What the game shows is read
// through its own F12 screenshot and compared byte for byte with the screenshot tarsk-sim takes of the same
// game state; a view reached after a number of ticks the test cannot control is found among tarsk-sim's frames.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/framebuffer.h"
#include "tests/e2e_window.h"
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

class E2eWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::string why;
    if (!desktop_.Start(&why)) GTEST_SKIP() << "end-to-end window tests skipped: " << why;
  }

  // tarsk-sim's screenshot after the script (which ends with its F12 press), from the same working folder.
  void SimScreenshot(const std::string& script, std::string* shot) {
    SimRun r = RunSim(script, "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    *shot = ReadAll("screenshot.bmp");
    std::filesystem::remove("screenshot.bmp");
    ASSERT_EQ(shot->size(), e2e::kScreenshotBytes) << "tarsk-sim wrote no screenshot for:\n" << script;
  }

  // The game started in the working folder; the test fails when it does not come up with the focus.
  void StartGame(const std::vector<std::string>& args = {}) {
    std::string why;
    ASSERT_TRUE(e2e::StartGame(desktop_, dir_.path(), args, &game_, &why)) << why;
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

  void WriteLevel(const LevelBuilder& level) {
    ASSERT_EQ(::mkdir("assets", 0777), 0);
    ASSERT_TRUE(level.WriteTo("assets/map.dat"));  // the level the game starts without an argument
  }

  TempWorkDir dir_;
  e2e::Desktop desktop_;
  e2e::Game game_;
};

#define EXPECT_SAME_SCREENSHOT(actual, expected)                                                         \
  EXPECT_TRUE((actual) == (expected)) << DifferingBytes(actual, expected) << " of " << (expected).size() \
                                      << " bytes differ"

TEST_F(E2eWindow, TheStartViewIsTheSimulatorsAndClosingTheWindowExitsWithZero) {
  std::string expected;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &expected));
  ASSERT_NO_FATAL_FAILURE(StartGame());
  std::string shot;
  ASSERT_NO_FATAL_FAILURE(Shot(&shot));
  EXPECT_SAME_SCREENSHOT(shot, expected);

  // Alt+F4: the window manager asks the window to close, as its close button does.
  PressAndExpectExitCodeZero("alt+F4");
}

TEST_F(E2eWindow, EscapeShowsThePausePanelAndFiveQuitsWithZero) {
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

TEST_F(E2eWindow, WWalksOnlyWhileTheGameWindowHasTheFocus) {
  std::string startView;
  ASSERT_NO_FATAL_FAILURE(SimScreenshot("2\n1 F12\n", &startView));
  // Every frame of a long walk ahead: the real walk's length in ticks depends on the machine's timing.
  SimRun walk = RunSim("300 W\n", "--frames walk --frame-every 1");
  ASSERT_EQ(walk.exitCode, 0) << walk.err;
  ASSERT_NO_FATAL_FAILURE(StartGame());

  // Another window takes the focus; W held there does not reach the game, and no tick runs.
  ASSERT_GE(desktop_.Spawn({"xmessage", "-title", "tarsk e2e focus thief", "the focus is here"}, dir_.path(),
                           "xmessage"),
            0);
  const std::string other = e2e::FindWindowByName(desktop_, "^tarsk e2e focus thief$");
  ASSERT_FALSE(other.empty()) << "the other window did not appear: " << desktop_.Log("xmessage");
  std::string why;
  ASSERT_TRUE(e2e::Focus(desktop_, other, &why)) << why;
  e2e::Tap(desktop_, "w", 1000);
  ASSERT_TRUE(e2e::FocusGame(desktop_, &game_, &why)) << why;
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

TEST_F(E2eWindow, AnEnemyShotDeadIsGoneAndScores) {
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

// What the real game emits: SDL's disk audio driver writes exactly what the device was fed (paced as a real
// device). A shot fired by a key press is found there, channel by channel, as the frames tarsk-sim mixes
// for the same shot.
TEST_F(E2eWindow, AShotFiredByAKeyIsInWhatTheGameEmits) {
  ASSERT_NO_FATAL_FAILURE(WriteLevel(LevelBuilder()));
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
  desktop_.SetChildVariable("SDL_AUDIODRIVER", "disk");
  desktop_.SetChildVariable("SDL_DISKAUDIOFILE", emitted);
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(Press("Control_L"));
  // The device writes at its own pace: look until the shot is there, on frame boundaries.
  bool found = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
  while (!found && std::chrono::steady_clock::now() < until) {
    const std::string bytes = ReadAll(emitted);
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
      if (at % kFrameBytes == 0) {
        found = true;
        break;
      }
    }
    if (!found) e2e::Pause(200);
  }
  EXPECT_TRUE(found) << "the shot's frames are not in what the game emitted: " << desktop_.Log("game");
  PressAndExpectExitCodeZero("alt+F4");
}

TEST_F(E2eWindow, StandingStillAmongEnemiesEndsOnTheDeathPanel) {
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

}  // namespace

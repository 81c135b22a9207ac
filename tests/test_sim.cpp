// Whole-game behaviour through tarsk-sim: scripted input, one tick per pass, the JSON state dump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/content_workdir.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "tools/common/png_io.h"
#include "world/text1251.h"
#include "world/world.h"

namespace {

class Sim : public ContentWorkDir {};

TEST_F(Sim, WalkingAndTurningFollowTheMovementArithmetic) {
  // 60 ticks at 3 units, then a quarter turn right (32 × 4), then 10 ticks along +y, then W+D at angle 128.
  SimRun r = RunSim("60 W\n32 RIGHT   # turn to +y\n10 W\n2 W D\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(JsonInt(r.out, "", "tick"), 104);
  EXPECT_EQ(JsonInt(r.out, "player", "x"), 340 - 4);  // strafing right at +y moves toward -x
  EXPECT_EQ(JsonInt(r.out, "player", "y"), 190 + 4);
  EXPECT_EQ(JsonInt(r.out, "player", "angle"), 128);
  EXPECT_EQ(JsonInt(r.out, "", "moveRemainderX"), -15902);
  EXPECT_EQ(JsonInt(r.out, "", "moveRemainderY"), 15902);
  EXPECT_EQ(JsonString(r.out, "", "level"), "");
}

TEST_F(Sim, WithoutAScriptTheStateIsAFreshStart) {
  SimRun r = RunSim("");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(JsonInt(r.out, "", "tick"), 0);
  EXPECT_EQ(JsonInt(r.out, "player", "x"), kBuiltInStartX);
  EXPECT_EQ(JsonInt(r.out, "options", "weaponsEnabled"), 1);
  EXPECT_EQ(JsonInt(r.out, "", "running"), 1);
  EXPECT_NE(r.out.find("\"11111111111111111111111111111111\""), std::string::npos);
  EXPECT_NE(r.out.find("\"13333333335333333333200000000001\""), std::string::npos);
}

TEST_F(Sim, TheDoorOfTheBuiltInLevelOpensAndClosesWithE) {
  // To x = 670 (cell 10), turn to +y, walk to y = 460: the point 60 ahead lies in the door's cell (10, 8).
  const std::string approach = "170 W\n32 RIGHT\n100 W\n";
  SimRun open = RunSim(approach + "1 E\n");
  ASSERT_EQ(open.exitCode, 0) << open.err;
  EXPECT_EQ(JsonInt(open.out, "player", "x"), 670);
  EXPECT_EQ(JsonInt(open.out, "player", "y"), 460);
  EXPECT_NE(open.out.find("\"13333333336333333333200000000001\""), std::string::npos);
  EXPECT_EQ(JsonString(open.out, "message", "text"), "ДВЕРЬ ОТКРЫТА");
  EXPECT_EQ(JsonInt(open.out, "message", "colour"), 0x00FF00);
  EXPECT_EQ(JsonInt(open.out, "message", "ticksLeft"), 49);  // shown for 50, the same tick counts one

  SimRun shown = RunSim(approach + "1 E\n49\n");
  EXPECT_EQ(JsonInt(shown.out, "message", "ticksLeft"), 0);

  SimRun closed = RunSim(approach + "1 E\n5\n1 E\n");
  EXPECT_NE(closed.out.find("\"13333333335333333333200000000001\""), std::string::npos);
  EXPECT_EQ(JsonString(closed.out, "message", "text"), "ДВЕРЬ ЗАКРЫТА");
  EXPECT_EQ(JsonInt(closed.out, "message", "colour"), 0xFFFF00);

  SimRun held = RunSim(approach + "30 E\n");  // holding E acts once
  EXPECT_NE(held.out.find("\"13333333336333333333200000000001\""), std::string::npos);
}

TEST_F(Sim, AFadedPortalTakesThirtyOneTransitionTicks) {
  LevelBuilder a;
  a.AddPortal(3, 2, "b.dat", 7, 3, 128, 1);
  ASSERT_TRUE(a.WriteTo("assets/a.dat"));
  LevelBuilder b;
  b.startX = 5;
  b.startY = 5;
  ASSERT_TRUE(b.WriteTo("assets/b.dat"));

  // Walking in at 3 units per tick, the centre enters cell 3 (x = 193) in tick 11, which asks for the fade.
  SimRun during = RunSim("11 W\n30\n", "--state - -- a.dat");
  ASSERT_EQ(during.exitCode, 0) << during.err;
  EXPECT_EQ(JsonInt(during.out, "transition", "state"), 3);
  EXPECT_EQ(JsonInt(during.out, "transition", "fadeLevel"), 1);
  EXPECT_EQ(JsonString(during.out, "", "level"), "assets\\\\b.dat");
  EXPECT_EQ(JsonInt(during.out, "player", "x"), 7 * 64 + 32);
  EXPECT_EQ(JsonInt(during.out, "player", "angle"), 128);
  EXPECT_EQ(JsonInt(during.out, "", "lastTriggerCell"), 3 * 32 + 7);

  SimRun after = RunSim("11 W\n31\n", "--state - -- a.dat");
  EXPECT_EQ(JsonInt(after.out, "transition", "state"), 0);
  EXPECT_EQ(JsonInt(after.out, "transition", "fadeLevel"), 0);
}

TEST_F(Sim, AMissingDestinationShowsTheErrorAndLeavesThePlayer) {
  LevelBuilder a;
  a.AddPortal(3, 2, "missing.dat", 7, 3, 128, 0);
  ASSERT_TRUE(a.WriteTo("assets/a.dat"));
  SimRun r = RunSim("11 W\n10\n", "--state - -- a.dat");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Standard error says why, once (the absent texture pack is no problem: nothing is said of it).
  EXPECT_EQ(r.err, "tarsk-sim: level assets\\missing.dat: cannot open the file (the level stays as it is)\n");
  EXPECT_EQ(JsonInt(r.out, "transition", "loadErrorTimer"), 170);
  EXPECT_EQ(JsonInt(r.out, "player", "x"), 193);
  EXPECT_EQ(JsonString(r.out, "", "level"), "assets\\\\a.dat");
  SimRun later = RunSim("11 W\n180\n", "--state - -- a.dat");
  EXPECT_EQ(JsonInt(later.out, "transition", "loadErrorTimer"), 0);
}

TEST_F(Sim, TheStateStaysValidUtf8ForALevelFileNamedInAnotherEncoding) {
  LevelBuilder a;
  ASSERT_TRUE(a.WriteTo("assets/caf\xE9.dat"));                // "café" in Latin-1: not UTF-8
  ASSERT_TRUE(LevelBuilder().WriteTo("assets/\xD0\xB4.dat"));  // "д" in UTF-8
  SimRun latin = RunSim("1\n", "--state - -- 'caf\xE9.dat'");
  ASSERT_EQ(latin.exitCode, 0) << latin.err;
  EXPECT_EQ(JsonString(latin.out, "", "level"), "assets\\\\caf\\ufffd.dat");
  EXPECT_EQ(latin.out.find('\xE9'), std::string::npos);
  SimRun utf8 = RunSim("1\n", "--state - -- '\xD0\xB4.dat'");
  EXPECT_EQ(JsonString(utf8.out, "", "level"), "assets\\\\\xD0\xB4.dat");
}

TEST_F(Sim, PauseMenuRestartAndQuit) {
  SimRun restart = RunSim("60 W\n1 ESC\n1\n1 4\n");
  ASSERT_EQ(restart.exitCode, 0) << restart.err;
  EXPECT_EQ(JsonInt(restart.out, "player", "x"), kBuiltInStartX);
  EXPECT_EQ(JsonInt(restart.out, "options", "paused"), 0);

  // Item 5 ends the run after the frame of its pass: the next pass draws nothing.
  SimRun quit = RunSim("1 ESC\n1\n1 5\n20 W\n");
  ASSERT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_EQ(JsonInt(quit.out, "", "tick"), 3);
  EXPECT_EQ(JsonInt(quit.out, "", "running"), 0);
  EXPECT_EQ(JsonInt(quit.out, "player", "x"), kBuiltInStartX);

  SimRun unfocused = RunSim("10 W UNFOCUSED\n1 ESC UNFOCUSED\n");
  EXPECT_EQ(JsonInt(unfocused.out, "player", "x"), kBuiltInStartX);
  EXPECT_EQ(JsonInt(unfocused.out, "options", "paused"), 0);
}

TEST_F(Sim, FramesAreWrittenAsNumberedPngFiles) {
  SimRun r = RunSim("3 W\n", "--frames shots --frame-at 2 --frame-every 3");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  EXPECT_EQ(::stat("shots/frame-000002.png", &st), 0);
  EXPECT_EQ(::stat("shots/frame-000003.png", &st), 0);
  EXPECT_NE(::stat("shots/frame-000001.png", &st), 0);
}

// Reads a written screenshot; false when there is none.
bool ReadScreenshot(std::vector<uint8_t>& bytes) {
  std::ifstream in("screenshot.bmp", std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

uint32_t ScreenshotPixel(const std::vector<uint8_t>& bytes, int x, int y) {
  size_t at = 54 + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST_F(Sim, F12WritesTheFrameAsABitmapWithoutTheTransitionFade) {
  LevelBuilder a;
  a.AddPortal(3, 2, "b.dat", 7, 3, 128, 1);
  ASSERT_TRUE(a.WriteTo("assets/a.dat"));
  ASSERT_TRUE(LevelBuilder().WriteTo("assets/b.dat"));
  // Pass 12 is the first fade tick after the request: fade level 2.
  SimRun r = RunSim("11 W\n1 F12\n", "--frames f --frame-at 12 -- a.dat");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadScreenshot(bytes));
  ASSERT_EQ(bytes.size(), 307254u);
  const uint8_t header[54] = {'B',  'M', 0x36, 0xB0, 0x04, 0,    0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0,    0,
                              0x40, 1,   0,    0,    0x10, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0, 0, 0, 0,  0, 0x00, 0xB0,
                              0x04, 0,   0,    0,    0,    0,    0,    0,    0, 0, 0,  0, 0, 0, 0,  0, 0,    0};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 54), 0);
  static uint32_t shown[320 * 240];
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng("f/frame-000012.png", shown, 320 * 240, &w, &h));
  for (int y = 0; y < 240; y += 7) {
    for (int x = 0; x < 320; x += 5) {
      uint32_t c = ScreenshotPixel(bytes, x, y);
      uint32_t faded =
          ((((c >> 16) & 0xFF) * 14 >> 4) << 16) | ((((c >> 8) & 0xFF) * 14 >> 4) << 8) | ((c & 0xFF) * 14 >> 4);
      ASSERT_EQ(shown[y * 320 + x], faded) << x << "," << y;
    }
  }
}

TEST_F(Sim, F12WritesNothingWhileUnfocusedAndWorksWhilePaused) {
  RunSim("1 F12 UNFOCUSED\n3\n");
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadScreenshot(bytes));
  RunSim("1 ESC\n1\n1 F12\n");
  ASSERT_TRUE(ReadScreenshot(bytes));
  EXPECT_EQ(bytes.size(), 307254u);
}

TEST_F(Sim, BadInputIsOneClearLineAndAFailingExit) {
  SimRun unknown = RunSim("5 W\n\n2 JUMP\n");
  EXPECT_NE(unknown.exitCode, 0);
  EXPECT_EQ(unknown.err, "tarsk-sim: run.sim: line 3: unknown key 'JUMP'\n");

  SimRun count = RunSim("W 5\n");
  EXPECT_NE(count.exitCode, 0);
  EXPECT_NE(count.err.find("line 1"), std::string::npos);

  std::string command = std::string(TARSK_BIN_DIR) + "/tarsk-sim --script nowhere.sim 2>err.txt";
  int status = std::system(command.c_str());
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::string err = ReadAll("err.txt");
  EXPECT_NE(err.find("nowhere.sim"), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// a.dat asks for its cutscene: a caption, a looping cue, a glide with a turn, a fade to black and the level
// change through a fading portal to b.dat.
bool WriteCutsceneLevels() {
  LevelBuilder a;
  a.scriptFlags = 1;
  a.AddPortal(10, 10, "b.dat", 5, 6, 256, 1);
  a.AddText(std::string(Cp1251("ЛАБОРАТОРИЯ\nУРОВЕНЬ 1").data()));
  a.AddText("theme.wav");
  a.AddEvent(0, kOpShowCaption, 0, 120);
  a.AddEvent(0, kOpSoundCue, 1, 0, 0, 1);
  a.AddEvent(0, kOpMoveCamera, 480, 160, 60);
  a.AddEvent(0, kOpTurnCamera, 128, 60);
  a.AddEvent(60, kOpFade, 16, 32);
  a.AddEvent(92, kOpChangeLevel, 0);
  a.AddEvent(93, kOpEnd);
  LevelBuilder b;
  ::mkdir("assets/Sounds", 0777);
  std::ofstream("assets/Sounds/Theme.WAV") << "RIFF";  // the headless platform only resolves the path
  return a.WriteTo("assets/a.dat") && b.WriteTo("assets/b.dat");
}

TEST_F(Sim, AnAutostartCutscenePlaysThroughToItsLevelChange) {
  ASSERT_TRUE(WriteCutsceneLevels());
  // 30 ticks: steps at sceneTick 0..29, the glide and the turn 29 of 60 ticks along.
  SimRun running = RunSim("30\n", "--state - -- a.dat");
  ASSERT_EQ(running.exitCode, 0) << running.err;
  EXPECT_EQ(JsonInt(running.out, "cutscene", "active"), 1);
  EXPECT_EQ(JsonInt(running.out, "cutscene", "startRequested"), 0);
  EXPECT_EQ(JsonInt(running.out, "cutscene", "sceneTick"), 30);
  EXPECT_EQ(JsonInt(running.out, "cutscene", "nextEvent"), 4);
  EXPECT_EQ(JsonInt(running.out, "cutscene", "captionIndex"), 0);
  EXPECT_EQ(JsonInt(running.out, "cutscene", "captionEndTick"), 120);
  EXPECT_EQ(JsonInt(running.out, "camera", "x"), kBuiltInStartX + 320 * 29 / 60);
  EXPECT_EQ(JsonInt(running.out, "camera", "angle"), 128 * 29 / 60);
  EXPECT_EQ(JsonInt(running.out, "player", "x"), kBuiltInStartX);
  EXPECT_EQ(JsonString(running.out, "sounds", "path"), "assets/Sounds/Theme.WAV");
  EXPECT_EQ(JsonInt(running.out, "sounds", "loop"), 1);

  // Tick 93 (sceneTick 92) is black and asks for the portal; tick 94 loads b.dat; 16 ticks fade back in.
  SimRun done = RunSim("110\n", "--state - -- a.dat");
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(JsonString(done.out, "", "level"), "assets\\\\b.dat");
  EXPECT_EQ(JsonInt(done.out, "cutscene", "active"), 0);
  EXPECT_EQ(JsonInt(done.out, "cutscene", "sceneFade"), 0);
  EXPECT_EQ(JsonInt(done.out, "transition", "state"), 0);
  EXPECT_EQ(JsonInt(done.out, "player", "x"), 5 * 64 + 32);
  EXPECT_EQ(JsonInt(done.out, "player", "angle"), 256);
  EXPECT_EQ(done.out.find("\"path\"", done.out.find("\"path\"") + 1), std::string::npos);  // one cue only

  SimRun fading = RunSim("93\n", "--state - -- a.dat");
  EXPECT_EQ(JsonInt(fading.out, "transition", "state"), 1);
  EXPECT_EQ(JsonInt(fading.out, "transition", "fadeLevel"), 16);
  EXPECT_EQ(JsonInt(fading.out, "player", "x"), 480);  // it took the camera's pose before the load

  // Tab in tick 21: the player takes the camera's pose after 19 steps of the glide; no level change follows.
  SimRun skipped = RunSim("20\n1 TAB\n200\n", "--state - -- a.dat");
  ASSERT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_EQ(JsonInt(skipped.out, "cutscene", "active"), 0);
  EXPECT_EQ(JsonInt(skipped.out, "player", "x"), kBuiltInStartX + 320 * 19 / 60);
  EXPECT_EQ(JsonInt(skipped.out, "player", "angle"), 128 * 19 / 60);
  EXPECT_EQ(JsonString(skipped.out, "", "level"), "assets\\\\a.dat");
  EXPECT_EQ(JsonInt(skipped.out, "transition", "state"), 0);
}

}  // namespace

// Saving and loading in the real game under Xvfb: F5, a walk, F9 brings back the view of the moment of the
// save, as the game's own F12 screenshot shows it (compared byte for byte with tarsk-sim's of that view). The
// saves go to the save folder under XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/save_file.h"
#include "tests/e2e_window.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"

namespace {

class E2eSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::string why;
    if (!desktop_.Start(&why)) GTEST_SKIP() << "end-to-end window tests skipped: " << why;
    const char* old = std::getenv("XDG_DATA_HOME");
    hadDataHome_ = old != nullptr;
    if (hadDataHome_) oldDataHome_ = old;
    ::setenv("XDG_DATA_HOME", (dir_.path() + "/data").c_str(), 1);  // the game inherits it
  }
  void TearDown() override {
    desktop_.Stop();
    if (hadDataHome_) {
      ::setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  TempWorkDir dir_;
  e2e::Desktop desktop_;
  e2e::Program game_;
  bool hadDataHome_ = false;
  std::string oldDataHome_;
};

TEST_F(E2eSave, F5AWalkAndF9ShowTheViewOfTheSave) {
  // The start view once the save's message has gone, and the view a few steps on.
  SimRun start = RunSim("200\n1 F12\n", "");
  ASSERT_EQ(start.exitCode, 0) << start.err;
  const std::string saved = ReadAll("screenshot.bmp");
  ASSERT_EQ(saved.size(), e2e::kScreenshotBytes);
  std::filesystem::remove("screenshot.bmp");

  std::string why;
  ASSERT_TRUE(e2e::StartGame(desktop_, e2e::LinuxLaunch(), dir_.path(), {}, &game_, &why)) << why;
  const std::string first = e2e::Screenshot(desktop_, game_);  // the game samples the keys from here on
  ASSERT_EQ(first.size(), e2e::kScreenshotBytes) << desktop_.Log("game");
  ASSERT_TRUE(e2e::Press(desktop_, game_, "F5", &why)) << why;
  const std::string quick = dir_.path() + "/data/tarsk/saves/quick.sav";
  ASSERT_EQ(std::filesystem::file_size(quick), kSaveFileBytes) << desktop_.Log("game");
  EXPECT_EQ(std::filesystem::file_size(dir_.path() + "/data/tarsk/saves/auto.sav"), kSaveFileBytes);
  EXPECT_EQ(e2e::ScreenshotEqualTo(desktop_, game_, saved), saved) << "the view of the save never settled";

  e2e::Tap(desktop_, "w", 600);
  const std::string walked = e2e::Screenshot(desktop_, game_);
  ASSERT_EQ(walked.size(), e2e::kScreenshotBytes);
  EXPECT_NE(walked, saved) << "the walk did not move the view";

  ASSERT_TRUE(e2e::Press(desktop_, game_, "F9", &why)) << why;
  EXPECT_EQ(e2e::ScreenshotEqualTo(desktop_, game_, saved), saved) << "F9 did not bring back the saved view";
  int code = -2;
  ASSERT_TRUE(e2e::PressUntilExit(desktop_, game_, "alt+F4", &code)) << desktop_.Log("game");
  EXPECT_EQ(code, 0);
}

}  // namespace

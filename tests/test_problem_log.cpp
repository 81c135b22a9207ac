// Problems a player cannot see on standard error (a Windows program started from Explorer) go to a log, and
// the game names the log on the message line; a failed screenshot is such a problem too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/screenshot.h"
#include "app/shell.h"
#include "game/game_text.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/framebuffer.h"
#include "tests/temp_workdir.h"

namespace {

class ProblemLog : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override { headless::Reset(); }
  MessageLine message;
};

TEST_F(ProblemLog, TheMessageLineNamesTheLogOnceAfterEachProblem) {
  ShowProblemLogNotice(message);
  platform::ReportProblem("level x.dat: refused");
  ShowProblemLogNotice(message);
  EXPECT_EQ(message.ticksLeft, 0) << "a back end without a log shows nothing";

  headless::SetProblemLogName("%LOCALAPPDATA%\\tarsk\\tarsk.log");
  ShowProblemLogNotice(message);
  EXPECT_EQ(message.ticksLeft, 0) << "no problem yet";
  platform::ReportProblem("level x.dat: refused");
  ShowProblemLogNotice(message);
  EXPECT_EQ(std::string(message.text),
            std::string(kMessageProblemLogged.data()) + "%LOCALAPPDATA%\\tarsk\\tarsk.log");
  EXPECT_EQ(message.ticksLeft, kProblemLoggedTicks);
  EXPECT_EQ(message.colour, kProblemLoggedColour);
  EXPECT_LE(std::string(message.text).size(), 40u) << "wider than the screen";

  message.ticksLeft = 7;
  ShowProblemLogNotice(message);
  EXPECT_EQ(message.ticksLeft, 7) << "the same problem is not named twice";
}

TEST_F(ProblemLog, AScreenshotThatCannotBeWrittenIsReported) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  std::filesystem::create_directory(kScreenshotFileName);  // a folder where the file would go
  static Framebuffer frame;
  TakeScreenshot(frame);
  ASSERT_EQ(headless::Problems().size(), 1u);
  // Then the system's reason, in its own words ("Is a directory", "Access is denied").
  const std::string said = "cannot write screenshot.bmp in the working folder: ";
  EXPECT_EQ(headless::Problems()[0].rfind(said, 0), 0u) << headless::Problems()[0];
  EXPECT_GT(headless::Problems()[0].size(), said.size());
}

}  // namespace

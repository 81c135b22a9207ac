// The level checker, run as a program on good, bad and missing files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/level_writer.h"
#include "tests/temp_workdir.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs tarsk-level with args in the working directory; stdout and stderr go through files.
ToolRun RunLevelTool(const std::vector<std::string>& args) {
  const std::string program = std::string(TARSK_BIN_DIR) + "/tarsk-level";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ToolRun run;
  pid_t pid = fork();
  if (pid == 0) {
    int out = open("tool.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll("tool.out");
  run.err = ReadAll("tool.err");
  return run;
}

class LevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(std::filesystem::exists(std::string(TARSK_BIN_DIR) + "/tarsk-level")) << "build tarsk-level first";
  }
  TempWorkDir dir_;
};

TEST_F(LevelTool, GoodFilesReportTheirContents) {
  ASSERT_TRUE(FullLevel().WriteTo("full.dat"));
  LevelBuilder one;
  one.version = 1;
  one.AddEntity(0x00A08000, 0x00A08000, 3);
  std::filesystem::create_directory("maps");
  ASSERT_TRUE(one.WriteTo("maps/One.dat"));

  ToolRun run = RunLevelTool({"check", "full.dat", "maps/One.dat"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "full.dat: ok (version 5, 4 entities, 2 portals, 10 events, 2 texts, 2 lights)\n"
            "maps/One.dat: ok (version 1, 1 entity, 0 portals, 0 events, 0 texts, 0 lights)\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(LevelTool, BadAndMissingFilesNameTheRuleAndExitWith1) {
  LevelBuilder sprite = FullLevel();
  sprite.entities[3].sprite = 16;
  ASSERT_TRUE(sprite.WriteTo("sprite.dat"));
  LevelBuilder longer = FullLevel();
  longer.sizeDelta = 1;
  ASSERT_TRUE(longer.WriteTo("longer.dat"));
  LevelBuilder portal = FullLevel();
  portal.Cell(15, 14) = 10;
  ASSERT_TRUE(portal.WriteTo("portal.dat"));
  ASSERT_TRUE(FullLevel().WriteTo("good.dat"));
  std::filesystem::create_directory("folder.dat");

  ToolRun run = RunLevelTool({"check", "sprite.dat", "good.dat", "longer.dat", "missing.dat", "portal.dat", "folder.dat"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "sprite.dat: invalid: entity 3: sprite 16 is not below 16\n"
            "good.dat: ok (version 5, 4 entities, 2 portals, 10 events, 2 texts, 2 lights)\n"
            "longer.dat: invalid: file is 5803 bytes, the header's counts need exactly 5802\n"
            "missing.dat: cannot open: No such file or directory\n"
            "portal.dat: invalid: cell (15, 14): code 10 (portal) has no portal record\n"
            "folder.dat: cannot open: Is a directory\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(LevelTool, BadUsageExitsWith2AndPrintsUsage) {
  const std::vector<std::vector<std::string>> usages = {{}, {"check"}, {"dump", "a.dat"}, {"CHECK", "a.dat"}};
  for (const auto& args : usages) {
    ToolRun run = RunLevelTool(args);
    EXPECT_EQ(run.exitCode, 2) << args.size();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: tarsk-level check FILE...\n"), std::string::npos) << run.err;
  }
  EXPECT_NE(RunLevelTool({"dump", "a.dat"}).err.find("unknown command \"dump\""), std::string::npos);
}

}  // namespace

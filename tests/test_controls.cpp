// The controls in force: the controls file (bindings by name, bad lines named and skipped, the defaults
// without a file, `tarsk --controls`), the gamepad through the headless fake controller, and mouse turning
// (the pointer's capture and the turn it gives).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/engine.h"
#include "app/keyboard.h"
#include "app/shell.h"
#include "game/game_tick.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "tests/engine_fixture.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"

namespace {

int RowOf(const char* name) {
  for (int row = 0; row < kActionTableRows; ++row) {
    if (std::string(kActionTable[row].name) == name) return row;
  }
  ADD_FAILURE() << "no action " << name;
  return 0;
}

std::vector<int> Codes(const Controls& controls, const char* action) {
  const ActionInputs& inputs = controls.actions[RowOf(action)];
  return std::vector<int>(inputs.codes, inputs.codes + inputs.count);
}

bool SameControls(const Controls& a, const Controls& b) {
  for (int row = 0; row < kActionTableRows; ++row) {
    if (a.actions[row].count != b.actions[row].count) return false;
    for (int i = 0; i < a.actions[row].count; ++i) {
      if (a.actions[row].codes[i] != b.actions[row].codes[i]) return false;
    }
  }
  return a.padDeadZone == b.padDeadZone && a.mouseTurn == b.mouseTurn && a.mouseSensitivity == b.mouseSensitivity;
}

Controls Apply(const std::string& text) {
  Controls controls = DefaultControls();
  ApplyControlsText(text.data(), text.size(), "c.cfg", controls);
  return controls;
}

class ControlsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    headless::Reset();
    std::filesystem::create_directories("config/tarsk");
    ::setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  void WriteFile(const std::string& text) { std::ofstream("config/tarsk/controls.cfg") << text; }
  TempWorkDir dir_;
};

TEST_F(ControlsFile, WithoutAFileTheActionTableIsInForce) {
  Controls controls = DefaultControls();
  EXPECT_FALSE(ReadControlsFile(controls));
  EXPECT_TRUE(SameControls(controls, DefaultControls()));
  EXPECT_TRUE(headless::Problems().empty());
  // The defaults are the table's own keys, then its pad controls.
  EXPECT_EQ(Codes(controls, "forward"), (std::vector<int>{vk::kW, vk::kUp, pad::kDpadUp, pad::kStickUp}));
  EXPECT_EQ(Codes(controls, "fire"), (std::vector<int>{vk::kControl, vk::kLButton, pad::kRightTrigger}));
  EXPECT_EQ(Codes(controls, "fire2"), (std::vector<int>{vk::kSpace}));
  EXPECT_EQ(controls.mouseTurn, 0);
}

TEST_F(ControlsFile, LinesRebindByNameAndSetTheSettings) {
  WriteFile(
      "# my keys\n"
      "fire = j pad_x   # any letter case\n"
      "  FORWARD\t=  I  UP\r\n"
      "skip_cutscene =\n"
      "mouse_turn = on\n"
      "mouse_sensitivity = 300\n"
      "pad_dead_zone = 0\n");
  Controls controls = DefaultControls();
  EXPECT_TRUE(ReadControlsFile(controls));
  EXPECT_TRUE(headless::Problems().empty()) << headless::Problems()[0];
  EXPECT_EQ(Codes(controls, "fire"), (std::vector<int>{'J', pad::kX}));
  EXPECT_EQ(Codes(controls, "forward"), (std::vector<int>{'I', vk::kUp}));
  EXPECT_TRUE(Codes(controls, "skip_cutscene").empty());
  EXPECT_EQ(Codes(controls, "use"), Codes(DefaultControls(), "use"));  // untouched
  EXPECT_EQ(controls.mouseTurn, 1);
  EXPECT_EQ(controls.mouseSensitivity, 300);
  EXPECT_EQ(controls.padDeadZone, 0);
}

// The file's folder follows the XDG rules: XDG_CONFIG_HOME when it is absolute, else ~/.config.
TEST(ControlsPath, FollowsXdgConfigHomeThenHome) {
  const char* oldHome = std::getenv("HOME");
  const std::string home = oldHome != nullptr ? oldHome : "";
  const struct {
    const char* xdg;  // null: unset
    const char* home;
    const char* path;  // null: none
  } kCases[] = {
      {"/x/conf", "/h", "/x/conf/tarsk/controls.cfg"},
      {nullptr, "/h", "/h/.config/tarsk/controls.cfg"},
      {"relative", "/h", "/h/.config/tarsk/controls.cfg"},
      {"", "/h", "/h/.config/tarsk/controls.cfg"},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path != nullptr ? c.path : "none");
    c.xdg != nullptr ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home != nullptr ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    char out[64] = "junk";
    const bool found = platform::UserConfigPath(kControlsFileName, out, sizeof out);
    EXPECT_EQ(found, c.path != nullptr);
    EXPECT_STREQ(out, c.path != nullptr ? c.path : "");
  }
  char tiny[8];
  ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  EXPECT_FALSE(platform::UserConfigPath(kControlsFileName, tiny, sizeof tiny));  // does not fit
  EXPECT_STREQ(tiny, "");
  ::unsetenv("XDG_CONFIG_HOME");
  if (oldHome != nullptr) ::setenv("HOME", home.c_str(), 1);
}

// Every bad line is one problem naming the file and the line, and changes nothing; the good lines around it
// still count.
TEST(ControlsText, ABadLineIsNamedAndSkipped) {
  const struct {
    const char* line;
    const char* problem;
  } kCases[] = {
      {"jump = SPACE", "c.cfg:2: \"jump\" is not an action or a setting"},
      {"fire = CTRL FOO", "c.cfg:2: \"FOO\" is not the name of a key or a pad control"},
      {"fire = A B C D E", "c.cfg:2: fire takes at most 4 keys and pad controls"},
      {"fire CTRL", "c.cfg:2: \"fire CTRL\" is not NAME = VALUE"},
      {"= CTRL", "c.cfg:2: \"\" is not an action or a setting"},
      {"mouse_turn = yes", "c.cfg:2: mouse_turn: \"yes\" is not on or off"},
      {"mouse_sensitivity = 0", "c.cfg:2: mouse_sensitivity: \"0\" is not a whole number from 1 to 4096"},
      {"pad_dead_zone = -5", "c.cfg:2: pad_dead_zone: \"-5\" is not a whole number from 0 to 32767"},
      {"pad_dead_zone = 40000", "c.cfg:2: pad_dead_zone: \"40000\" is not a whole number from 0 to 32767"},
      {"pad_dead_zone = 1 2", "c.cfg:2: pad_dead_zone: \" 1 2\" is not a whole number from 0 to 32767"},
      {"pad_dead_zone =", "c.cfg:2: pad_dead_zone: \"\" is not a whole number from 0 to 32767"},
      {"fire = \x01\xff", "c.cfg:2: \"??\" is not the name of a key or a pad control"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    headless::Reset();
    const Controls controls = Apply(std::string("use = Q\n") + c.line + "\nrun = Z\n");
    ASSERT_EQ(headless::Problems().size(), 1u);
    EXPECT_EQ(headless::Problems()[0], c.problem);
    EXPECT_EQ(Codes(controls, "use"), std::vector<int>{'Q'});
    EXPECT_EQ(Codes(controls, "run"), std::vector<int>{'Z'});
    EXPECT_EQ(Codes(controls, "fire"), Codes(DefaultControls(), "fire"));
    EXPECT_EQ(controls.padDeadZone, DefaultControls().padDeadZone);
    EXPECT_EQ(controls.mouseTurn, 0);
  }
}

// What `tarsk --controls` writes reads back to the same controls, defaults and changes alike.
TEST(ControlsText, WrittenControlsReadBackTheSame) {
  headless::Reset();
  Controls changed = Apply("fire = KP0 RBUTTON PAD_LT BACKSLASH\nmenu_quit =\nmouse_turn = on\n");
  for (const Controls& controls : {DefaultControls(), changed}) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    WriteControls(controls, file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    Controls empty = DefaultControls();
    for (ActionInputs& inputs : empty.actions) inputs = ActionInputs{};
    empty.mouseSensitivity = 1;
    ApplyControlsText(text.data(), text.size(), "written", empty);
    EXPECT_TRUE(headless::Problems().empty()) << headless::Problems()[0];
    EXPECT_TRUE(SameControls(empty, controls)) << text;
  }
}

TEST_F(ControlsFile, TheGamePrintsTheControlsInForceAndNamesBadLines) {
  if (!std::filesystem::exists(ProgramPath("tarsk"))) GTEST_SKIP() << "the game is not built";
  WriteFile("use = Q\nfire = NOPE\n");
  ProgramRun run =
      RunCommand("XDG_CONFIG_HOME=" + dir_.path() + "/config " + ProgramPath("tarsk") + " --controls");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "tarsk: " + dir_.path() +
                         "/config/tarsk/controls.cfg:2: \"NOPE\" is not the name of a key or a pad control\n");
  EXPECT_NE(run.out.find("\nuse = Q\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nfire = CTRL LBUTTON PAD_RT\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nmouse_turn = off\n"), std::string::npos) << run.out;
}

// ---- Sampling through the controls ----

class Sampling : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    engine = MakeBuiltInLevelEngine();
  }
  void TearDown() override { headless::Reset(); }
  void Pass() { SampleInput(*engine); }
  void Tick() {
    SampleInput(*engine);
    GameTick(engine->game);
  }
  InputState& in() { return engine->game.input; }
  std::unique_ptr<Engine> engine;
};

TEST_F(Sampling, ARebindingMovesTheActionToItsNewKeys) {
  const std::string text = "fire = J\n";
  ApplyControlsText(text.data(), text.size(), "c.cfg", engine->controls);
  headless::SetKeyDown(vk::kControl, true);
  Pass();
  EXPECT_EQ(in().firePressed, 0);  // Ctrl no longer fires
  headless::SetKeyDown('J', true);
  Pass();
  EXPECT_EQ(in().firePressed, 1);
}

// The pad sets the same input as the keys: held rows while it is held, presses once.
TEST_F(Sampling, ThePadDrivesTheSameInputAsTheKeys) {
  platform::GamepadState pad;
  pad.connected = 1;
  pad.stickY = -20000;  // leaning forward
  pad.stickX = 3000;    // inside the dead zone
  pad.buttons = (1u << (pad::kA - pad::kPadButtonBase)) | (1u << (pad::kDpadLeft - pad::kPadButtonBase));
  pad.rightTrigger = 9000;
  pad.leftTrigger = 8000;  // not beyond the threshold
  headless::SetGamepad(pad);
  Pass();
  EXPECT_EQ(in().forward, 1);
  EXPECT_EQ(in().turnRight, 0);
  EXPECT_EQ(in().turnLeft, 1);
  EXPECT_EQ(in().run, 0);
  EXPECT_EQ(in().usePressed, 1);
  EXPECT_EQ(in().firePressed, 1);
  ClearKeyEdges(in());
  Pass();
  EXPECT_EQ(in().usePressed, 0);  // held: one press
  EXPECT_EQ(in().forward, 1);

  // A smaller dead zone from the controls file lets the small lean count; a pad that is gone counts nothing.
  engine->controls.padDeadZone = 2000;
  Pass();
  EXPECT_EQ(in().turnRight, 1);
  pad.connected = 0;
  headless::SetGamepad(pad);
  Pass();
  EXPECT_EQ(in().forward, 0);
  EXPECT_EQ(in().turnLeft, 0);
}

TEST_F(Sampling, TheShouldersStepThroughTheWeaponsOncePerPress) {
  platform::GamepadState pad;
  pad.connected = 1;
  const uint32_t rb = 1u << (pad::kRightShoulder - pad::kPadButtonBase);
  const uint32_t lb = 1u << (pad::kLeftShoulder - pad::kPadButtonBase);
  ASSERT_EQ(engine->game.world.player.currentWeapon, 1);
  const struct {
    uint32_t buttons;
    int32_t weapon;  // after the tick
  } kSteps[] = {
      {rb, 2},           // pistol -> shotgun
      {rb, 2},           // held: no second step
      {0, 2},  {rb, 0},  // shotgun -> knife, round the three
      {0, 0},  {lb, 2},  // knife -> shotgun backwards
      {0, 2},  {lb, 1},
  };
  for (const auto& step : kSteps) {
    pad.buttons = step.buttons;
    headless::SetGamepad(pad);
    Tick();
    EXPECT_EQ(engine->game.world.player.currentWeapon, step.weapon);
  }
  EXPECT_EQ(engine->game.options.paused, 0);  // the menu flags were never set
}

TEST_F(Sampling, MouseTurningCapturesThePointerOnlyWhenAskedFocusedAndPlaying) {
  headless::AddPointerMotion(50);
  Pass();
  EXPECT_FALSE(headless::PointerCaptured());  // off by default
  EXPECT_EQ(in().mouseTurn, 0);

  engine->controls.mouseTurn = 1;  // 64/256 of an angle unit per pixel by default
  Pass();
  EXPECT_TRUE(headless::PointerCaptured());
  const int32_t angle = engine->game.world.player.angle;
  headless::AddPointerMotion(41);  // 10 units and a quarter kept
  Pass();
  EXPECT_EQ(engine->sample.mouseTurn, 10);
  Pass();  // a pass without motion, and without a tick: the turns add up
  EXPECT_EQ(engine->sample.mouseTurn, 0);
  headless::AddPointerMotion(3);
  Pass();
  EXPECT_EQ(engine->sample.mouseTurn, 1);  // the quarter left over makes the third pixel's unit whole
  EXPECT_EQ(in().mouseTurn, 11);
  GameTick(engine->game);
  EXPECT_EQ(engine->game.world.player.angle, (angle + 11) & kAngleMask);
  EXPECT_EQ(in().mouseTurn, 0);

  headless::AddPointerMotion(-80);
  Pass();
  GameTick(engine->game);
  EXPECT_EQ(engine->game.world.player.angle, (angle + 11 - 20) & kAngleMask);

  // Released on pause and on focus loss; taken again when both are over.
  engine->game.options.paused = 1;
  Pass();
  EXPECT_FALSE(headless::PointerCaptured());
  engine->game.options.paused = 0;
  headless::SetFocused(false);
  Pass();
  EXPECT_FALSE(headless::PointerCaptured());
  headless::SetFocused(true);
  Pass();
  EXPECT_TRUE(headless::PointerCaptured());
}

}  // namespace

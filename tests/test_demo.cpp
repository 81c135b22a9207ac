// Demos: a play recorded through the shell's main-loop pass (in-process on the headless platform, and by the
// real game under Xvfb) replays in tarsk-sim to the same state and the same frames; bad demo files are
// refused; `--record FILE` leaves the rest of the command line to the game.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/demo_format.h"
#include "app/demo_recorder.h"
#include "app/engine.h"
#include "app/shell.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "render/framebuffer.h"
#include "tests/e2e_window.h"
#include "tests/program_runner.h"
#include "tests/sim_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/level_writer.h"
#include "tools/common/png_io.h"
#include "tools/common/state_dump.h"

namespace {

constexpr int kFramePixels = kScreenWidth * kScreenHeight;
using Frame = std::vector<uint32_t>;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bin(const std::string& name) { return std::string(TARSK_BIN_DIR) + "/" + name; }

ProgramRun Replay(const std::string& demo, const std::string& extra = "--state -") {
  return RunCommand(Bin("tarsk-sim") + " --replay " + demo + " " + extra);
}

// The replayed frame of a pass, as tarsk-sim wrote it.
Frame ReplayedFrame(const std::string& dir, uint64_t pass) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(pass));
  Frame pixels(kFramePixels);
  int w = 0;
  int h = 0;
  if (!ReadPng((dir + name).c_str(), pixels.data(), pixels.size(), &w, &h) || w != kScreenWidth ||
      h != kScreenHeight) {
    return {};
  }
  return pixels;
}

// Every pass of a demo, expanded, with its header; fails the test on a bad file.
struct DecodedDemo {
  std::string bytes;
  DemoHeader header;
  std::vector<DemoRun> passes;  // one entry per pass (repeat 1)
  bool ended = false;
};

DecodedDemo Decode(const std::string& path) {
  DecodedDemo d;
  d.bytes = ReadAll(path);
  const auto* data = reinterpret_cast<const uint8_t*>(d.bytes.data());
  char error[160] = {};
  size_t at = 0;
  EXPECT_TRUE(DecodeDemoHeader(data, d.bytes.size(), &d.header, &at, error, sizeof error)) << error;
  while (at < d.bytes.size() && error[0] == '\0') {
    DemoRecord record;
    if (!DecodeDemoRecord(data, d.bytes.size(), d.header, &at, &record, error, sizeof error)) {
      ADD_FAILURE() << error;
      break;
    }
    if (record.tag == kDemoEndTag) {
      d.ended = true;
      EXPECT_EQ(record.passes, d.passes.size());
      continue;
    }
    DemoRun one = record.run;
    one.repeat = 1;
    d.passes.insert(d.passes.end(), record.run.repeat, one);
  }
  return d;
}

class Demo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  TempWorkDir dir_;
};

// ---- A recording made in-process through the shell ----

// One step of the in-process play: for `passes` passes these keys are down, the window has the focus or not,
// the counter advances by `counts` (at 1,000,000 a second) and the millisecond count by `ms`.
struct PlayStep {
  uint32_t passes;
  std::vector<int> keys;
  bool focused;
  uint64_t counts;
  uint32_t ms;
};

void HookFrame(const uint32_t* pixels, int width, int height, void* user) {
  auto* frames = static_cast<std::vector<Frame>*>(user);
  frames->emplace_back(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
}

TEST_F(Demo, AShellRecordingReplaysToTheSameStateAndFrames) {
  ASSERT_EQ(::mkdir("game", 0777), 0);
  ASSERT_EQ(::mkdir("replay", 0777), 0);
  ASSERT_EQ(::chdir("game"), 0);
  // The project file's effect travels in the demo: the replay's folder has none.
  WriteBytes("project.tarskproj", "GameMode=0\n");

  headless::Reset();
  headless::SetPerformanceFrequency(1'000'000);
  headless::SetPerformanceCounter(0);
  const char* args[] = {"tarsk", "debug-hud"};  // the debug lines show the FPS figure
  platform::SetCommandLineFromArgs(2, args);
  auto engine = std::make_unique<Engine>();
  ProjectFileEffect effect = ReadLaunchOptions(*engine);
  ASSERT_EQ(effect, ProjectFileEffect::kWeaponsOff);
  const char* error = nullptr;
  ASSERT_TRUE(StartDemoRecording(engine->demo, "play.dem", effect, &error)) << error;
  ASSERT_TRUE(StartEngine(*engine, &error)) << error;
  std::vector<Frame> frames;
  headless::SetFrameHook(HookFrame, &frames);

  using namespace vk;
  const std::vector<PlayStep> play = {
      {10, {}, true, 16'667, 16},
      {60, {kW}, true, 16'667, 17},
      {3, {kW}, true, 200'000, 200},       // 12 ticks due each: 8 run, the rest dropped
      {40, {kW, kShift}, true, 5'000, 5},  // mostly passes of no tick
      {16, {kRight}, true, 33'000, 33},    // about two ticks a pass
      {1, {kE}, true, 0, 0},               // pressed in a pass without a tick: the next tick uses it
      {4, {}, true, 16'667, 16},
      {20, {}, false, 16'667, 16},  // focus lost: keys are not read
      {10, {kW, kM}, false, 16'667, 16},
      {1, {kM}, true, 16'667, 16},  // focus back: the press of that pass counts for nothing
      {30, {kW}, true, 16'667, 16},
      {2, {}, true, 300'000, 300},  // a stall: dropped
      {1, {kM}, true, 0, 1},
      {5, {}, true, 16'667, 16},
      {1, {kEscape}, true, 16'667, 16},  // the pause menu, then resume
      {5, {}, true, 16'667, 16},
      {1, {k1}, true, 16'667, 16},
      {25, {kLeft, kA, kShift}, true, 16'667, 40},
  };
  uint64_t passes = 0;
  for (const PlayStep& step : play) {
    headless::ReleaseAllKeys();
    for (int key : step.keys) headless::SetKeyDown(key, true);
    headless::SetFocused(step.focused);
    for (uint32_t n = 0; n < step.passes; ++n) {
      headless::AdvancePerformanceCounter(step.counts);
      headless::AdvanceTickCountMs(step.ms);
      ASSERT_TRUE(MainLoopPass(*engine));
      ++passes;
    }
  }
  headless::SetFrameHook(nullptr, nullptr);
  const std::string state = DumpEngineState(*engine, passes);
  ShutDownEngine(*engine);  // writes the end record
  ASSERT_EQ(frames.size(), passes);

  // The fixture does what it claims: passes of 0 and of 8 ticks, passes without the focus, FPS recounts.
  DecodedDemo demo = Decode("play.dem");
  ASSERT_TRUE(demo.ended);
  ASSERT_EQ(demo.passes.size(), passes);
  std::set<int> ticks;
  std::set<int32_t> figures;
  int unfocused = 0;
  for (const DemoRun& pass : demo.passes) {
    ticks.insert(pass.ticks);
    figures.insert(pass.framesPerSecond);
    unfocused += pass.focused == 0 ? 1 : 0;
  }
  EXPECT_TRUE(ticks.count(0) != 0 && ticks.count(8) != 0 && ticks.count(2) != 0);
  EXPECT_EQ(unfocused, 30);
  EXPECT_GE(figures.size(), 3u);
  EXPECT_EQ(std::string(demo.header.commandLine, demo.header.commandLineLength), "tarsk debug-hud");

  ASSERT_EQ(::chdir("../replay"), 0);
  ProgramRun replay = Replay("../game/play.dem", "--state - --frames frames --frame-every 1");
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  // The first word is taken for a level path, as the game took it; there is no such file.
  EXPECT_EQ(replay.err,
            "tarsk-sim: level assets\\debug-hud: cannot open the file (the built-in level is played)\n");
  EXPECT_EQ(replay.out, state);
  for (uint64_t pass = 1; pass <= passes; ++pass) {
    Frame replayed = ReplayedFrame("frames", pass);
    ASSERT_FALSE(replayed.empty()) << "pass " << pass;
    ASSERT_TRUE(replayed == frames[pass - 1]) << "the frame of pass " << pass << " differs";
  }
}

// The controls of the recording travel in the sample: a rebound key, the pad and the pointer's turn replay
// without the controls file, to the same state and frames.
TEST_F(Demo, PadRebindingAndMouseTurningReplayExactly) {
  ASSERT_EQ(::mkdir("game", 0777), 0);
  ASSERT_EQ(::mkdir("replay", 0777), 0);
  ASSERT_EQ(::chdir("game"), 0);
  headless::Reset();
  headless::SetPerformanceFrequency(1'000'000);
  headless::SetPerformanceCounter(0);
  auto engine = std::make_unique<Engine>();
  const std::string controls = "fire = J\nmouse_turn = on\nmouse_sensitivity = 200\n";
  ApplyControlsText(controls.data(), controls.size(), "controls.cfg", engine->controls);
  ProjectFileEffect effect = ReadLaunchOptions(*engine);
  const char* error = nullptr;
  ASSERT_TRUE(StartDemoRecording(engine->demo, "turn.dem", effect, &error)) << error;
  ASSERT_TRUE(StartEngine(*engine, &error)) << error;
  std::vector<Frame> frames;
  headless::SetFrameHook(HookFrame, &frames);
  const int32_t startAngle = engine->game.world.player.angle;

  platform::GamepadState pad;
  pad.connected = 1;
  uint64_t passes = 0;
  int32_t turned = 0;
  for (int n = 0; n < 90; ++n) {
    headless::ReleaseAllKeys();
    headless::AddPointerMotion(n < 40 ? 7 : -3);  // right, then back left, in passes with 0 to 2 ticks
    pad.stickY = n >= 20 && n < 60 ? -30000 : 0;  // the pad walks forward
    headless::SetGamepad(pad);
    if (n % 15 == 3) headless::SetKeyDown('J', true);  // fire, rebound
    headless::AdvancePerformanceCounter(n % 3 == 0 ? 0 : 16'667 * (n % 3));
    headless::AdvanceTickCountMs(16);
    ASSERT_TRUE(MainLoopPass(*engine));
    turned += engine->sample.mouseTurn;
    ++passes;
  }
  headless::SetFrameHook(nullptr, nullptr);
  const std::string state = DumpEngineState(*engine, passes);
  const int32_t endAngle = engine->game.world.player.angle;
  ShutDownEngine(*engine);
  EXPECT_FALSE(headless::PointerCaptured());  // released at shut-down
  // The play did turn by the pointer and fire by J.
  EXPECT_EQ(endAngle, (startAngle + turned) & kAngleMask);
  EXPECT_NE(turned, 0);

  DecodedDemo demo = Decode("turn.dem");
  ASSERT_EQ(demo.header.version, 3);
  ASSERT_EQ(demo.header.keyCount, kActionTableRows);
  ASSERT_EQ(demo.passes.size(), passes);
  int32_t recordedTurn = 0;
  for (const DemoRun& pass : demo.passes) recordedTurn += pass.mouseTurn;
  EXPECT_EQ(recordedTurn, turned);

  ASSERT_EQ(::chdir("../replay"), 0);
  ProgramRun replay = Replay("../game/turn.dem", "--state - --frames frames --frame-every 1");
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, state);
  for (uint64_t n = 1; n <= passes; ++n) {
    Frame replayed = ReplayedFrame("frames", n);
    ASSERT_FALSE(replayed.empty()) << "pass " << n;
    ASSERT_TRUE(replayed == frames[n - 1]) << "the frame of pass " << n << " differs";
  }
}

// One play written in every version: the keys of versions 1 and 2 and the rows of version 3 replay alike.
TEST_F(Demo, OlderVersionsReplayAsTheSameRowsDo) {
  DemoHeader v1;
  v1.version = 1;
  v1.keyCount = 3;
  v1.keyCodes[0] = vk::kUp;     // forward's second key
  v1.keyCodes[1] = vk::kSpace;  // use and fire2
  v1.keyCodes[2] = vk::kRight;
  DemoHeader v2 = v1;  // the keys, and the content section
  v2.version = 2;
  DemoHeader v3;
  v3.version = 3;
  v3.keyCount = static_cast<uint8_t>(kActionTableRows);
  const auto row = [](const char* name) {
    for (int r = 0; r < kActionTableRows; ++r) {
      if (std::string(kActionTable[r].name) == name) return 1u << r;
    }
    return 0u;
  };
  const struct {
    uint32_t repeat;
    uint32_t keys;
    uint32_t rows;
  } kRuns[] = {
      {20, 1u, row("forward")},
      {1, 2u | 1u, row("use") | row("fire2") | row("forward")},
      {15, 4u, row("turn_right")},
      {30, 1u | 4u, row("forward") | row("turn_right")},
  };
  for (const DemoHeader& header : {v1, v2, v3}) {
    DemoHeader h = header;
    h.commandLine = "tarsk";
    h.commandLineLength = 5;
    std::vector<uint8_t> bytes(kDemoHeaderMaxBytes + 8 * kDemoRunBytes);
    size_t size = EncodeDemoHeader(h, bytes.data());
    uint64_t passes = 0;
    for (const auto& r : kRuns) {
      DemoRun run;
      run.repeat = r.repeat;
      run.keys = DemoRecordsKeys(h.version) ? r.keys : r.rows;
      run.ticks = 1;
      size += EncodeDemoRun(h, run, bytes.data() + size);
      passes += r.repeat;
    }
    size += EncodeDemoEnd(passes, bytes.data() + size);
    WriteBytes("v" + std::to_string(h.version) + ".dem", std::string(reinterpret_cast<char*>(bytes.data()), size));
  }
  ProgramRun first = Replay("v1.dem");
  ProgramRun second = Replay("v2.dem");
  ProgramRun third = Replay("v3.dem");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out, third.out);
  EXPECT_NE(first.out.find("\"tick\": 66,"), std::string::npos) << first.out;
}

// A small valid demo of the current version: all rows, an empty content section, two passes in one run with
// a turn, the end record.
std::string ValidCurrentDemo() {
  DemoHeader header;
  header.keyCount = static_cast<uint8_t>(kActionTableRows);
  header.commandLine = "tarsk";
  header.commandLineLength = 5;
  std::vector<uint8_t> bytes(kDemoHeaderMaxBytes);
  size_t size = EncodeDemoHeader(header, bytes.data());
  DemoRun turn;
  turn.repeat = 2;
  turn.keys = 1u << 5;
  turn.ticks = 1;
  turn.mouseTurn = -40;
  size += EncodeDemoRun(header, turn, bytes.data() + size);
  size += EncodeDemoEnd(2, bytes.data() + size);
  return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

TEST_F(Demo, BadCurrentVersionFilesAreRefusedToo) {
  const std::string valid = ValidCurrentDemo();
  const size_t run = 8 + 2 + 1 + 1 + 2 + 5 + kDemoContentSectionBytes;  // the header holds no key codes
  const std::string runAt = std::to_string(run);
  auto with = [&](size_t at, char byte) {
    std::string bytes = valid;
    bytes[at] = byte;
    return bytes;
  };
  const std::string rows = std::to_string(kActionTableRows);
  const size_t slots = 8 + 2 + 1 + 1 + 2 + 5 + 1;  // the first content slot, after the count
  // One content file "a" (size and hash unchecked until the replay), with pad in the byte after its path.
  auto oneFile = [&](char pad) {
    std::string bytes = valid;
    bytes[slots - 1] = 1;
    bytes[slots] = 1;
    bytes[slots + 2] = 'a';
    bytes[slots + 3] = pad;
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } kCases[] = {
      {"rows", with(10, static_cast<char>(kActionTableRows + 1)),
       "bad header: " + std::to_string(kActionTableRows + 1) + " action rows (1 to " + rows + " expected)"},
      {"pass record", valid.substr(0, run + 16),
       "truncated: the pass record at byte " + runAt + " ends after 16 of its 19 bytes"},
      {"row", with(10, 3), "bad pass record at byte " + runAt + ": an action row the header does not count"},
      {"turn", with(run + 17, 0x7F),
       "bad pass record at byte " + runAt + ": a turn beyond the largest one pass records"},
      // The slots past the count and the padding after a path are zero, as the writer leaves them.
      {"unused slot", with(slots + kDemoContentSlotBytes + 7, 1),
       "bad header: unused content slot 1 at byte " + std::to_string(slots + kDemoContentSlotBytes) +
           " is not zero"},
      {"path padding", oneFile(1),
       "bad header: content file 0 at byte " + std::to_string(slots) + " has bytes after its path"},
  };
  WriteBytes("good.dem", valid);
  ProgramRun good = Replay("good.dem");
  ASSERT_EQ(good.exitCode, 0) << good.err;
  EXPECT_NE(good.out.find("\"tick\": 2,"), std::string::npos);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBytes("bad.dem", c.bytes);
    ProgramRun r = Replay("bad.dem");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarsk-sim: bad.dem: " + c.reason + "\n");
  }
}

// The demo records the content it ran on (the texture pack and each level file, with size and hash, in the
// header's content section); a replay against other content stops before the first pass with exit code 3,
// naming the first file that differs, where it once replayed the built-in level and exited 0.
TEST_F(Demo, TheRecordedContentMustBeThereForTheReplay) {
  ASSERT_EQ(::mkdir("assets", 0777), 0);
  LevelBuilder a;
  a.AddPortal(4, 2, "b.dat", 5, 5, 0, 0);  // two cells ahead of the start, no fade
  LevelBuilder b;
  b.ceilingColour = 0x102030;
  ASSERT_TRUE(a.WriteTo("assets/a.dat") && b.WriteTo("assets/b.dat"));

  headless::Reset();
  headless::SetPerformanceFrequency(60);
  headless::SetPerformanceCounter(0);
  const char* args[] = {"tarsk", "a.dat"};
  platform::SetCommandLineFromArgs(2, args);
  auto engine = std::make_unique<Engine>();
  ProjectFileEffect effect = ReadLaunchOptions(*engine);
  const char* error = nullptr;
  ASSERT_TRUE(StartDemoRecording(engine->demo, "play.dem", effect, &error)) << error;
  ASSERT_TRUE(StartEngine(*engine, &error)) << error;
  headless::SetKeyDown(vk::kW, true);
  for (int pass = 0; pass < 60; ++pass) {
    headless::AdvancePerformanceCounter(1);
    ASSERT_TRUE(MainLoopPass(*engine));
  }
  ASSERT_STREQ(engine->game.world.currentLevel.path, "assets\\b.dat") << "the walk must reach the portal";
  ShutDownEngine(*engine);

  DecodedDemo demo = Decode("play.dem");
  EXPECT_EQ(demo.header.version, kDemoVersion);
  ASSERT_EQ(demo.header.content.count, 2);  // no texture pack here
  EXPECT_STREQ(demo.header.content.files[0].path, "assets\\a.dat");
  EXPECT_STREQ(demo.header.content.files[1].path, "assets\\b.dat");
  EXPECT_EQ(demo.header.content.files[1].size, std::filesystem::file_size("assets/b.dat"));

  ProgramRun same = Replay("play.dem", "--state state.json");
  EXPECT_EQ(same.exitCode, 0) << same.err;

  // One byte changed in the second level (its ceiling colour): named, with the sizes and hashes.
  b.ceilingColour = 0x102031;
  ASSERT_TRUE(b.WriteTo("assets/b.dat"));
  ProgramRun changed = Replay("play.dem", "--state changed.json");
  EXPECT_EQ(changed.exitCode, 3);
  EXPECT_EQ(changed.err.rfind("tarsk-sim: assets\\b.dat: the demo ran on another file: ", 0), 0u) << changed.err;
  EXPECT_FALSE(std::filesystem::exists("changed.json")) << "nothing runs against other content";

  // Without the content at all: the first file recorded is named.
  std::filesystem::remove_all("assets");
  ProgramRun missing = Replay("play.dem");
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_NE(missing.err.find("tarsk-sim: assets\\a.dat: the demo ran on this file ("), std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("which is not here\n"), std::string::npos) << missing.err;
}

// A recorded path that names a device is refused before it is read: /dev/zero would never end.
TEST_F(Demo, ARecordedPathThatIsNotARegularFileIsRefused) {
  DemoHeader header;
  header.keyCount = static_cast<uint8_t>(kActionTableRows);
  header.commandLine = "tarsk";
  header.commandLineLength = 5;
  header.content.count = 1;
  std::memcpy(header.content.files[0].path, "/dev/zero", 10);
  header.content.files[0].pathLength = 9;
  std::vector<uint8_t> bytes(kDemoHeaderMaxBytes);
  size_t size = EncodeDemoHeader(header, bytes.data());
  size += EncodeDemoEnd(0, bytes.data() + size);
  WriteBytes("device.dem", std::string(reinterpret_cast<const char*>(bytes.data()), size));
  ProgramRun r = Replay("device.dem");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "tarsk-sim: /dev/zero: the demo names a device, a pipe or a socket, not a content file\n");
}

// ---- Bad demo files ----

// A small valid demo of the first version (the keys recorded, no content section), as older recordings
// are: two keys, three passes in two runs, the end record. Such demos still replay.
std::string ValidDemo() {
  DemoHeader header;
  header.version = 1;
  header.keyCount = 2;
  header.keyCodes[0] = vk::kW;
  header.keyCodes[1] = vk::kE;
  header.commandLine = "tarsk";
  header.commandLineLength = 5;
  std::vector<uint8_t> bytes(kDemoHeaderMaxBytes);
  size_t size = EncodeDemoHeader(header, bytes.data());
  DemoRun walk;
  walk.repeat = 2;
  walk.keys = 1;
  walk.ticks = 1;
  size += EncodeDemoRun(header, walk, bytes.data() + size);
  DemoRun use;
  use.keys = 2;
  use.ticks = 8;
  size += EncodeDemoRun(header, use, bytes.data() + size);
  size += EncodeDemoEnd(3, bytes.data() + size);
  return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

TEST_F(Demo, BadFilesAreRefusedWithOneLineNamingTheProblem) {
  const std::string valid = ValidDemo();
  const size_t headerBytes = 8 + 2 + 1 + 2 + 1 + 2 + 5;
  const size_t firstRun = headerBytes;
  const size_t end = valid.size() - kDemoEndBytes;
  auto with = [&](size_t at, char byte) {
    std::string bytes = valid;
    bytes[at] = byte;
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"magic", "TARSKDEX" + valid.substr(8), "not a demo file: it does not begin with \"TARSKDEM\""},
      {"short magic", "TAR", "truncated: the file ends inside the header, after 3 of 11 bytes"},
      {"version", with(8, 4), "demo format version 4 is not known (this program reads versions 1 to 3)"},
      {"version only", valid.substr(0, 8) + std::string("\x07\x00", 2),
       "demo format version 7 is not known (this program reads versions 1 to 3)"},
      {"no content section", with(8, 2), "truncated: the file ends inside the header, after 60 of 4470 bytes"},
      {"header", valid.substr(0, 14), "truncated: the file ends inside the header, after 14 of 16 bytes"},
      {"command line", valid.substr(0, 18), "truncated: the file ends inside the header, after 18 of 21 bytes"},
      {"no keys", with(10, 0), "bad header: 0 keys (1 to 32 expected)"},
      {"effect", with(13, 3), "bad header: project file effect 3 (0, 1 or 2 expected)"},
      {"pass record", valid.substr(0, firstRun + 6),
       "truncated: the pass record at byte 21 ends after 6 of its 15 bytes"},
      {"end record", valid.substr(0, valid.size() - 1),
       "truncated: the end record at byte 51 ends after 8 of its 9 bytes"},
      {"tag", with(firstRun, 'Q'), "bad record at byte 21: unknown tag 0x51"},
      {"repeat", with(firstRun + 1, 0), "bad pass record at byte 21: a repeat count of 0"},
      {"ticks", with(firstRun + 10, 9), "bad pass record at byte 21: more than 8 ticks in a pass"},
      {"focus", with(firstRun + 9, 2), "bad pass record at byte 21: a focus other than 0 or 1"},
      {"key", with(firstRun + 5, 4), "bad pass record at byte 21: a key the header does not list"},
      {"count", with(end + 1, 4), "bad end record at byte 51: it counts 4 passes, the file holds 3"},
      {"after end", valid + "P", "bad file: 1 bytes after the end record"},
  };
  ASSERT_EQ(Replay("good.dem").exitCode, 2);  // no such file yet
  WriteBytes("good.dem", valid);
  ProgramRun good = Replay("good.dem");
  ASSERT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(good.err, "");
  EXPECT_NE(good.out.find("\"tick\": 3,"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("bad.dem", c.bytes);
    ProgramRun r = Replay("bad.dem", "--state state.json");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "tarsk-sim: bad.dem: " + c.reason + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists("state.json"));
  }
}

// A game that was killed leaves no end record: its passes still replay, with a note.
TEST_F(Demo, AFileWithoutItsEndRecordReplaysWhatItHolds) {
  const std::string valid = ValidDemo();
  WriteBytes("cut.dem", valid.substr(0, valid.size() - kDemoEndBytes));
  ProgramRun r = Replay("cut.dem");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            "tarsk-sim: note: cut.dem has no end record (the game did not shut down cleanly); "
            "replaying the 3 passes it holds\n");
  EXPECT_NE(r.out.find("\"tick\": 3,"), std::string::npos);
}

TEST_F(Demo, ReplayTakesNoScriptAndNoCommandLine) {
  WriteBytes("good.dem", ValidDemo());
  WriteBytes("run.sim", "1 W\n");
  for (const char* extra : {"--script run.sim", "-- debug-hud"}) {
    ProgramRun r = Replay("good.dem", extra);
    EXPECT_EQ(r.exitCode, 2) << extra;
    EXPECT_EQ(r.err,
              "tarsk-sim: --replay takes its input and command line from the demo: not with --script or -- "
              "(tarsk-sim --help tells the usage)\n");
  }
}

// ---- The game's command line ----

// The game without a display: it records its launch, then stops at the window.
ProgramRun RunGameWithoutDisplay(const std::string& args) {
  return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + Bin("tarsk") + " " + args);
}

TEST_F(Demo, OnlyALeadingRecordPairIsTakenTheRestIsTheGames) {
  if (!std::filesystem::exists(Bin("tarsk"))) GTEST_SKIP() << "the game is not built";
  ProgramRun run = RunGameWithoutDisplay("--record d.dem maps\\\\level2.dat debug-hud");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("tarsk: cannot open the game window: "), std::string::npos) << run.err;
  DecodedDemo demo = Decode("d.dem");
  EXPECT_TRUE(demo.ended);
  EXPECT_TRUE(demo.passes.empty());
  EXPECT_EQ(std::string(demo.header.commandLine, demo.header.commandLineLength),
            Bin("tarsk") + " maps\\level2.dat debug-hud");

  // "--record" without a file, or later on the line, is the game's own word: nothing is recorded.
  for (const char* args : {"--record", "debug-hud --record e.dem"}) {
    run = RunGameWithoutDisplay(args);
    EXPECT_EQ(run.exitCode, 1) << args;
    EXPECT_NE(run.err.find("tarsk: cannot open the game window: "), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists("e.dem"));

  // The rest is taken as the whole command line would be: an exact --help after the pair prints the help.
  run = RunGameWithoutDisplay("--record f.dem --help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("Usage: tarsk ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists("f.dem"));

  run = RunGameWithoutDisplay("--record no/such/folder/x.dem");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tarsk: cannot record the demo 'no/such/folder/x.dem': the file cannot be created\n");
}

// ---- The real game under Xvfb ----

// The pass whose frame the last F12 screenshot holds: the last focused pass that sees F12 go down, unless the
// window came back to the foreground in that very pass (such a press counts for nothing).
uint64_t LastScreenshotPass(const DecodedDemo& demo) {
  int f12 = -1;  // the bit of F12 (version 1) or of the screenshot's row (version 2)
  for (int i = 0; i < demo.header.keyCount; ++i) {
    if (demo.header.version == 1 && demo.header.keyCodes[i] == vk::kF12) f12 = i;
    if (demo.header.version != 1 && kActionTable[i].kind == BindingKind::kFrameEdge) f12 = i;
  }
  bool wasFocused = true;
  bool level = false;
  uint64_t last = 0;
  for (size_t i = 0; i < demo.passes.size(); ++i) {
    const DemoRun& pass = demo.passes[i];
    if (pass.focused == 0) {
      wasFocused = false;
      continue;
    }
    bool down = ((pass.keys >> f12) & 1u) != 0;
    if (down && !level && wasFocused) last = i + 1;
    level = down;
    wasFocused = true;
  }
  return last;
}

TEST_F(Demo, ARealGameUnderXvfbReplaysToItsScreenshot) {
  if (!std::filesystem::exists(Bin("tarsk"))) GTEST_SKIP() << "the game is not built";
  // A corridor east from the start: a closed door just ahead (E opens it), then a portal cell that leads at
  // once into a second level. However long W is held, the walk goes through both.
  ASSERT_EQ(::mkdir("assets", 0777), 0);
  LevelBuilder corridor;
  corridor.version = 2;
  for (int x = 0; x < 32; ++x) {
    corridor.Cell(x, 1) = 1;
    corridor.Cell(x, 3) = 1;
  }
  corridor.Cell(3, 2) = kCellClosedDoor;
  corridor.Cell(7, 2) = kCellPortal;
  corridor.AddPortal(7, 2, "b.dat", 4, 4, 0, 0);
  ASSERT_TRUE(corridor.WriteTo("assets/map.dat"));
  LevelBuilder beyond;
  beyond.ceilingColour = 0x203050;
  beyond.floorColour = 0x504020;
  beyond.Cell(12, 4) = 3;
  ASSERT_TRUE(beyond.WriteTo("assets/b.dat"));

  // The game recording, keys sent as a player would, each press held until the game has seen it.
  e2e::Desktop desktop;
  std::string why;
  if (!desktop.Start(&why)) GTEST_SKIP() << "the real game cannot be played here: " << why;
  e2e::Program game;
  ASSERT_TRUE(e2e::StartGame(desktop, e2e::LinuxLaunch(), dir_.path(), {"--record", "play.dem"}, &game, &why))
      << why;
  // A first screenshot: the game samples the keys (a press in its first focused pass would count for nothing).
  ASSERT_FALSE(e2e::Screenshot(desktop, game).empty()) << "no screenshot from the game: " << desktop.Log("game");
  ASSERT_TRUE(e2e::Press(desktop, game, "e", &why)) << why;
  // W held through the door and the portal until the view stands still (against a wall beyond, or at a door
  // that did not open, which the state below shows).
  constexpr int kWalkAtLeastMs = 2500;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kWaitTimeoutMs);
  e2e::KeyDown(desktop, "w");
  e2e::Pause(kWalkAtLeastMs);
  std::string previous;
  std::string view = e2e::Screenshot(desktop, game);
  while (!view.empty() && view != previous && std::chrono::steady_clock::now() < giveUp) {
    previous = view;
    view = e2e::Screenshot(desktop, game);
  }
  e2e::KeyUp(desktop, "w");
  ASSERT_FALSE(view.empty()) << "no screenshot while W was held: " << desktop.Log("game");
  e2e::Tap(desktop, "Right", 500);
  ASSERT_TRUE(e2e::Press(desktop, game, "m", &why)) << why;
  const std::string shot = e2e::Screenshot(desktop, game);
  ASSERT_EQ(shot.size(), 54u + 4u * kFramePixels) << "the game wrote no screenshot: " << desktop.Log("game");
  // SIGTERM ends the game as a closed window does: the demo is finished and the exit code is 0.
  ASSERT_EQ(::kill(game.pid, SIGTERM), 0);
  int code = -2;
  ASSERT_TRUE(desktop.WaitForExit(game.pid, e2e::kWaitTimeoutMs, &code)) << "the game did not end on SIGTERM";
  ASSERT_EQ(code, 0) << desktop.Log("game");

  DecodedDemo demo = Decode("play.dem");
  ASSERT_TRUE(demo.ended);
  const uint64_t pass = LastScreenshotPass(demo);
  ASSERT_NE(pass, 0u) << "the demo holds no F12 press";

  // The replay runs where the same content is: here, and writes its own screenshot.bmp (the last press's).
  ProgramRun replay = Replay("play.dem", "--state state.json --frames frames --frame-at " + std::to_string(pass));
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  // The replay presses F12 in the same pass and writes the same file.
  EXPECT_TRUE(ReadAll("screenshot.bmp") == shot) << "the replay's screenshot differs";
  Frame frame = ReplayedFrame("frames", pass);
  ASSERT_FALSE(frame.empty());
  Frame fromShot(kFramePixels);
  std::memcpy(fromShot.data(), shot.data() + 54, 4u * kFramePixels);  // 32-bit B, G, R, 0: top row first
  EXPECT_TRUE(fromShot == frame) << "the screenshot is not the replayed frame of pass " << pass;
  // The play opened the door and walked through the portal into the second level.
  const std::string state = ReadAll("state.json");
  EXPECT_EQ(JsonString(state, "", "level"), "assets\\\\b.dat") << state;
}

}  // namespace

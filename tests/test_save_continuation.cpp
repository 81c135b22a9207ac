// Exact continuation from a save, in fresh processes: along every recorded run under tests/sim and a long
// varied play through the episode, a save is taken at pass T (F5) and loaded at once (F9), and the run goes
// on to its end; a second tarsk-sim starts from that save (--load=quick) and plays the same passes. The two
// end in the same state dump (but the pass count, and the sounds the first one played before the save) and
// the same last frame, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/save_file.h"
#include "tests/program_runner.h"
#include "tests/recorded_runs.h"
#include "tests/temp_workdir.h"

namespace fs = std::filesystem;

namespace {

// A script as one line per pass, its keys as written ("" for none).
std::vector<std::string> PassesOf(const std::string& script) {
  std::vector<std::string> passes;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    long count = 0;
    if (!(words >> count)) continue;
    std::string keys;
    std::string key;
    while (words >> key) keys += " " + key;
    for (long i = 0; i < count; ++i) passes.push_back(keys);
  }
  return passes;
}

std::string ScriptOf(const std::vector<std::string>& passes, size_t from, size_t to) {
  std::string script;
  for (size_t i = from; i < to; ++i) script += "1" + passes[i] + "\n";
  return script;
}

// The state dump without the pass count and the sounds; the sounds' entries apart.
struct Dump {
  std::string state;
  std::vector<std::string> sounds;
};

Dump SplitDump(const std::string& json) {
  Dump d;
  const size_t sounds = json.find("\"sounds\": [");
  d.state = json.substr(0, sounds);
  d.state.erase(0, d.state.find('\n', d.state.find("\"tick\"")));
  std::istringstream in(json.substr(sounds));
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("\"path\"") != std::string::npos) d.sounds.push_back(line);
  }
  return d;
}

// Runs tarsk-sim over the script in the current folder, saving into saves/, with the frames asked for in
// frames/; returns the state dump.
std::string Sim(const std::string& script, const std::string& frames, const std::string& frameArgs,
                const std::string& gameArgs) {
  std::ofstream("run.sim") << script;
  const std::string command = std::string(TARSK_BIN_DIR) + "/tarsk-sim --script run.sim --saves saves --state " +
                              "state.json --frames " + frames + " " + frameArgs + " -- " + gameArgs +
                              " >sim.out 2>sim.err";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << ReadAll("sim.err");
  return ReadAll("state.json");
}

std::string FrameOf(const std::string& frames, size_t pass) {
  char name[40];
  std::snprintf(name, sizeof name, "/frame-%06zu.png", pass);
  return ReadAll(frames + name);
}

// The first line in which two texts differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream ia(a);
  std::istringstream ib(b);
  std::string la;
  std::string lb;
  for (int line = 1; std::getline(ia, la); ++line) {
    if (!std::getline(ib, lb)) return "line " + std::to_string(line) + ": the second ends";
    if (la != lb) return "line " + std::to_string(line) + ": '" + la + "' against '" + lb + "'";
  }
  return "the second is longer";
}

struct Tally {
  int saves = 0;        // continuations compared
  int pausedSaves = 0;  // of which taken in the pause menu
  int refused = 0;      // points where the mode refused F5 (a cutscene, a transition, death)
};

// Saves at pass t of the script's passes and compares the two continuations to the script's end.
// end: how many of the script's passes run (a run that ends with the pause menu's quit stops early). The
// frames of every strideth pass after the save are compared too, and the last one drawn.
void ExpectExactContinuation(const std::vector<std::string>& passes, size_t t, size_t end, size_t stride,
                             const std::string& gameArgs, Tally& tally) {
  ASSERT_LT(t, end);
  SCOPED_TRACE("save after pass " + std::to_string(t));
  std::error_code ignored;
  fs::remove_all("saves", ignored);
  fs::remove_all("fa", ignored);
  fs::remove_all("fb", ignored);
  std::string framesA;
  std::string framesB;
  for (size_t pass = 1; pass <= end - t; pass += stride) {
    framesA += " --frame-at " + std::to_string(pass + t + 2);
    framesB += " --frame-at " + std::to_string(pass);
  }
  framesA += " --frame-at " + std::to_string(end + 2);
  framesB += " --frame-at " + std::to_string(end - t);
  const std::string first = ScriptOf(passes, 0, t) + "1 F5\n1 F9\n" + ScriptOf(passes, t, passes.size());
  const std::string a = Sim(first, "fa", framesA, gameArgs);
  const std::string quick = ReadAll("saves/quick.sav");
  if (quick.empty()) {
    ++tally.refused;
    return;
  }
  ASSERT_EQ(quick.size(), kSaveFileBytes);
  const std::string problems = ReadAll("sim.err");
  EXPECT_EQ(problems.find("refused"), std::string::npos) << problems;
  const size_t pausedAt = kSaveHeaderBytes + kSaveContentBytes + kSaveClockBytes;
  if (quick[pausedAt] == 1) ++tally.pausedSaves;
  const std::string b = Sim(ScriptOf(passes, t, passes.size()), "fb", framesB, "--load=quick " + gameArgs);
  const Dump da = SplitDump(a);
  const Dump db = SplitDump(b);
  ++tally.saves;
  EXPECT_TRUE(da.state == db.state) << FirstDifference(da.state, db.state);
  ASSERT_LE(db.sounds.size(), da.sounds.size());
  EXPECT_TRUE(
      std::equal(db.sounds.begin(), db.sounds.end(), da.sounds.end() - static_cast<long>(db.sounds.size())))
      << "the sounds after the load differ";
  const size_t lastB = static_cast<size_t>(std::atoll(b.c_str() + b.find("\"tick\": ") + 8));
  ASSERT_EQ(lastB, end - t);
  const std::string fa = FrameOf("fa", end + 2);
  ASSERT_FALSE(fa.empty());
  EXPECT_TRUE(fa == FrameOf("fb", end - t)) << "the last frames differ";
  for (size_t pass = 1; pass <= end - t; pass += stride) {
    ASSERT_TRUE(FrameOf("fa", pass + t + 2) == FrameOf("fb", pass)) << "the frames of pass " << pass << " differ";
  }
}

class Continuation : public ::testing::TestWithParam<recorded::Scenario> {};

TEST_P(Continuation, FromASaveAlongTheRecordedRunIsExact) {
  const recorded::Scenario& s = GetParam();
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(::mkdir("assets", 0777), 0);
  if (s.writeLevels != nullptr) {
    ASSERT_TRUE(s.writeLevels());
  }
  const std::vector<std::string> passes =
      PassesOf(ReadAll(std::string(TARSK_SOURCE_DIR) + "/tests/sim/" + s.name + ".sim"));
  ASSERT_GT(passes.size(), 10u);
  // The passes the recording ran (the pause menu's run quits before its script ends).
  const std::string recordedState =
      ReadAll(std::string(TARSK_SOURCE_DIR) + "/tests/sim/" + s.name + ".state.json");
  const size_t end = static_cast<size_t>(std::atoll(recordedState.c_str() + recordedState.find("\"tick\": ") + 8));
  ASSERT_LE(end, passes.size());
  Tally tally;
  for (size_t t : {size_t{1}, end / 5, end * 2 / 5, end * 3 / 5, end * 4 / 5, end - 2}) {
    ExpectExactContinuation(passes, t, end, 17, s.gameArgs, tally);
  }
  EXPECT_GE(tally.saves, 3) << tally.refused << " save points refused";
}

INSTANTIATE_TEST_SUITE_P(Recorded, Continuation, ::testing::ValuesIn(recorded::kScenarios),
                         [](const ::testing::TestParamInfo<recorded::Scenario>& param) {
                           return std::string(param.param.name);
                         });

// Pauses at the start and in the pause menu: the weapons off and on again, the information HUD on and off,
// every lighting mode, the flashlight off and on, the knife and shotgun fired.
const std::string kPlayAtTheStart =
    "1 L\n5\n1 L\n5\n1 L\n5\n1 F\n5\n1 F\n5\n1 CTRL\n25\n1 1\n1 CTRL\n25\n1 3\n1 CTRL\n40\n1 2\n"
    "1 ESC\n5\n1 2\n3\n1 3\n3\n1 2\n3\n1 3\n5\n1 1\n5\n";
// The episode's main route (tests/test_episode.cpp): the corridor, the door, the hall with its pickups, the
// faded portal; in the cellar firing along the corridor at whatever wakes, into the immediate portal; the
// radio room's cutscene to its end and its level change back to the start.
std::string LongPlay() {
  std::string cellar;
  for (int i = 0; i < 16; ++i) cellar += "31 W\n1 W CTRL\n";
  return kPlayAtTheStart + "145 W\n1 E\n446 W\n40\n" + cellar + "32 RIGHT\n506 W\n10\n" + "600\n" + "30 W\n";
}

TEST(Continuation, FromASaveAlongALongVariedPlayIsExact) {
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  fs::create_directory_symlink(fs::path(TARSK_SOURCE_DIR) / "assets", "assets");
  const std::vector<std::string> passes = PassesOf(LongPlay());
  Tally tally;
  std::vector<size_t> points = {20, 135};  // 135: in the pause menu
  for (size_t t = 200; t + 2 < passes.size(); t += 97) points.push_back(t);
  for (size_t t : points) ExpectExactContinuation(passes, t, passes.size(), 149, "", tally);
  EXPECT_GE(tally.saves, 12);
  EXPECT_GE(tally.pausedSaves, 1);
  EXPECT_GE(tally.refused, 1);  // the cutscene refuses the save
  // The play went where it should: back at the start after the radio room.
  EXPECT_NE(ReadAll("state.json").find("\"level\": \"assets\\\\map.dat\""), std::string::npos);
}

}  // namespace

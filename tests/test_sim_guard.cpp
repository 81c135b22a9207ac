// Recorded whole-game runs: each scenario replays tests/sim/NAME.sim through tarsk-sim and compares the whole
// state dump (tests/sim/NAME.state.json, byte for byte) and a few frames (tests/sim/NAME.TICK.png, pixel for
// pixel) with what was recorded. Regenerate them with TARSK_UPDATE_GOLDEN=1 (and say why in the commit).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "render/framebuffer.h"
#include "tests/program_runner.h"
#include "tests/recorded_runs.h"
#include "tests/temp_workdir.h"
#include "tools/common/png_io.h"

namespace {

using recorded::kScenarios;
using recorded::Scenario;

bool UpdateRequested() {
  // Only the exact value 1 records; unset, empty or "true" leaves the test comparing.
  const char* update = std::getenv("TARSK_UPDATE_GOLDEN");
  return update != nullptr && std::strcmp(update, "1") == 0;
}

std::string RecordedPath(const std::string& name) { return std::string(TARSK_SOURCE_DIR) + "/tests/sim/" + name; }

// Where a mismatching run's output goes: sim_guard/ in the build directory (the parent of the programs' folder).
std::string ActualPath(const std::string& name) {
  // A bin folder of /b/build/bin gives /b/build/sim_guard, and a path with no slash gives
  // ./sim_guard. The mkdir result is ignored because the folder usually exists from an earlier
  // call.
  std::string bin = TARSK_BIN_DIR;
  size_t slash = bin.find_last_of('/');
  std::string dir = (slash == std::string::npos ? std::string(".") : bin.substr(0, slash)) + "/sim_guard";
  ::mkdir(dir.c_str(), 0777);
  return dir + "/" + name;
}

std::string FrameFile(uint64_t tick) {
  // Six digits is a minimum width: tick 120 gives frames/frame-000120.png. Even a 20-digit tick
  // needs 38 bytes with the terminator, so the buffer holds it.
  char name[40];
  std::snprintf(name, sizeof name, "frames/frame-%06llu.png", static_cast<unsigned long long>(tick));
  return name;
}

// The tick is not padded here, unlike in FrameFile: tick 120 of a scenario "door" is door.120.png.
std::string RecordedFrameName(const Scenario& s, uint64_t tick) {
  return std::string(s.name) + "." + std::to_string(tick) + ".png";
}

// The first line in which two texts differ, as "line N: expected '...', got '...'".
std::string FirstDifferingLine(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string le;
  std::string la;
  for (int line = 1;; ++line) {
    bool moreE = static_cast<bool>(std::getline(e, le));
    bool moreA = static_cast<bool>(std::getline(a, la));
    // getline drops the line break, so when both texts run out together with no differing line,
    // only the last break can differ. This holds because CompareState calls in only for unequal
    // texts.
    if (!moreE && !moreA) return "the texts differ only in their final line break";
    if (!moreE) le = "<end>";
    if (!moreA) la = "<end>";
    if (le != la || !moreE || !moreA) {
      return "line " + std::to_string(line) + ": expected '" + le + "', got '" + la + "'";
    }
  }
}

void CompareState(const Scenario& s) {
  const std::string expected = ReadAll(RecordedPath(std::string(s.name) + ".state.json"));
  const std::string actual = ReadAll("state.json");
  if (actual == expected) return;
  const std::string kept = ActualPath(std::string(s.name) + ".state.json");
  // The temporary stream is closed at the end of this statement, so the kept file is complete
  // before the failure names it.
  std::ofstream(kept, std::ios::binary) << actual;
  ADD_FAILURE() << s.name << ".state.json, " << FirstDifferingLine(expected, actual)
                << "; actual state written to " << kept;
}

// A failed ASSERT returns from this function only, so the caller still goes on to the remaining
// frames.
void CompareFrame(const Scenario& s, uint64_t tick) {
  const std::string recorded = RecordedPath(RecordedFrameName(s, tick));
  std::vector<uint32_t> expected(kScreenPixels);
  std::vector<uint32_t> actual(kScreenPixels);
  int ew = 0, eh = 0, aw = 0, ah = 0;
  ASSERT_TRUE(ReadPng(recorded.c_str(), expected.data(), expected.size(), &ew, &eh))
      << "cannot read " << recorded << " (regenerate with TARSK_UPDATE_GOLDEN=1)";
  ASSERT_TRUE(ReadPng(FrameFile(tick).c_str(), actual.data(), actual.size(), &aw, &ah))
      << "tarsk-sim wrote no frame for tick " << tick;
  // The sizes must agree before the loop, which uses one index for both buffers and takes the row
  // length from ew.
  ASSERT_EQ(aw, ew);
  ASSERT_EQ(ah, eh);
  for (int i = 0; i < ew * eh; ++i) {
    if (actual[i] != expected[i]) {
      const std::string kept = ActualPath(RecordedFrameName(s, tick));
      std::filesystem::copy_file(FrameFile(tick), kept, std::filesystem::copy_options::overwrite_existing);
      char got[16];
      char want[16];
      std::snprintf(got, sizeof got, "0x%06X", actual[i]);
      std::snprintf(want, sizeof want, "0x%06X", expected[i]);
      // With a width of 320, index 645 is reported as (5, 2).
      ADD_FAILURE() << RecordedFrameName(s, tick) << ": first differing pixel at (" << i % ew << ", " << i / ew
                    << "): got " << got << ", expected " << want << "; actual frame written to " << kept;
      return;
    }
  }
}

class SimGuard : public ::testing::TestWithParam<Scenario> {};

TEST_P(SimGuard, ReplaysAsRecorded) {
  const Scenario& s = GetParam();
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  // Expecting 0 means the folder must not exist yet, so each scenario starts without another's
  // levels.
  ASSERT_EQ(::mkdir("assets", 0777), 0);
  if (s.writeLevels != nullptr) {
    ASSERT_TRUE(s.writeLevels());
  }

  std::string command = std::string(TARSK_BIN_DIR) + "/tarsk-sim --script '" +
                        RecordedPath(std::string(s.name) + ".sim") + "' --frames frames --state state.json";
  // These options must come before the "--" added next, after which the arguments belong to the
  // game.
  for (uint64_t tick : s.frameTicks) command += " --frame-at " + std::to_string(tick);
  command += std::string(" -- ") + s.gameArgs + " >sim.out 2>sim.err";
  int status = std::system(command.c_str());
  // system returns a wait status, whose exit code has meaning only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << ReadAll("sim.err");

  // Recording comes after the exit check, so a failed run cannot replace the recorded files.
  if (UpdateRequested()) {
    std::filesystem::copy_file("state.json", RecordedPath(std::string(s.name) + ".state.json"),
                               std::filesystem::copy_options::overwrite_existing);
    for (uint64_t tick : s.frameTicks) {
      std::filesystem::copy_file(FrameFile(tick), RecordedPath(RecordedFrameName(s, tick)),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    std::printf("TARSK_UPDATE_GOLDEN=1: recorded %s instead of comparing\n", s.name);
    return;
  }
  // Output kept from an earlier mismatch would mislead: only this run's mismatches are left behind.
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing and ending the test before it
  // compares.
  std::filesystem::remove(ActualPath(std::string(s.name) + ".state.json"), ignored);
  for (uint64_t tick : s.frameTicks) std::filesystem::remove(ActualPath(RecordedFrameName(s, tick)), ignored);
  // A state mismatch is a non-fatal failure, so the frames are compared too and one run shows
  // every difference.
  CompareState(s);
  for (uint64_t tick : s.frameTicks) CompareFrame(s, tick);
}

INSTANTIATE_TEST_SUITE_P(Recorded, SimGuard, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                           // The scenario's name becomes part of the test name, so it must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(param.param.name);
                         });

}  // namespace

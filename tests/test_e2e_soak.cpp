// A soak of the real game in a real window under Xvfb: seeded random presses of the game's own default keys,
// pointer motion and buttons (the pointer turning the view), now and then a spell in fullscreen, for a while;
// the game's resident size is sampled every few seconds. It fails, saying why, as soon as the game ends or its
// window stops answering, and at the end when the resident size grew from the first sample after the warm-up
// to the last by more than a small bound: the engine allocates nothing after start-up. The game runs in a
// working folder of its own with the episode copied in, and with configuration and data folders of its own.
// The short form runs with the window tests; TARSK_WINDOW_SOAK_SECONDS lengthens it and TARSK_WINDOW_SOAK_SEED
// changes its input (scripts/soak-window.sh runs the long form).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/input.h"
#include "platform/virtual_keys.h"
#include "tests/e2e_window.h"
#include "tests/temp_workdir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultSeconds = 45;  // the short form's length
constexpr int kWarmUpMs = 15000;     // play before the first sample of the resident size
constexpr int kSampleMs = 2000;      // between samples (and looks at the focus)
constexpr int kProgressMs = 60000;   // between the progress lines of a long soak
constexpr int kFullscreenMs = 3000;  // play in fullscreen before going back to the window
// The growth of the resident size from the first sample to the last that still counts as steady, kilobytes.
// Ten minutes of play grow it by 0 to 4 kB: 256 kB are 64 pages of room. A sanitizer build, whose allocator
// keeps records of its own, grows a little as the X libraries take new ways (switches to fullscreen): by up
// to 92 kB in the short form and 124 kB in ten minutes; it has 1024 kB.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr int64_t kGrowthLimitKb = kSanitized ? 1024 : 256;
// A growth this many times the bound ends the soak at once: it can only get worse.
constexpr int64_t kRunawayFactor = 8;
constexpr int kWindowWidth = 1280;  // the window's size: the frame ×4
constexpr int kWindowHeight = 960;

// The X names (xdotool's, a US layout) of the keys the action table binds by default, but the ones that
// end the game.
struct XKey {
  int code;
  const char* name;
};
constexpr XKey kXKeys[] = {
    {vk::kW, "w"},           {vk::kA, "a"},
    {vk::kS, "s"},           {vk::kD, "d"},
    {vk::kUp, "Up"},         {vk::kDown, "Down"},
    {vk::kLeft, "Left"},     {vk::kRight, "Right"},
    {vk::kShift, "Shift_L"}, {vk::kControl, "Control_L"},
    {vk::kSpace, "space"},   {vk::kE, "e"},
    {vk::kR, "r"},           {vk::kC, "c"},
    {vk::kTab, "Tab"},       {vk::kM, "m"},
    {vk::kF, "f"},           {vk::kH, "h"},
    {vk::kL, "l"},           {vk::kF1, "F1"},
    {vk::kF12, "F12"},       {vk::kF5, "F5"},
    {vk::kF9, "F9"},         {vk::kEscape, "Escape"},
    {vk::k1, "1"},           {vk::k2, "2"},
    {vk::k3, "3"},           {vk::k4, "4"},
};

// The rows whose keys would end the game: never pressed.
constexpr const char* kEndingRows[] = {"menu_quit"};

struct SoakKey {
  std::string name;  // X name
  bool held;         // a held row's key (walking, turning, running): pressed longer and more often
};

const char* XName(int code) {
  for (const XKey& key : kXKeys) {
    if (key.code == code) return key.name;
  }
  return nullptr;
}

// Every key the action table binds by default, once, but those of the rows that end the game; a key of a held
// row counts as held. The mouse buttons are pressed as buttons. A key without an X name here goes into
// *missing.
std::vector<SoakKey> SoakKeys(std::string* missing) {
  std::vector<SoakKey> keys;
  std::vector<int> ending;
  for (const ActionBinding& row : kActionTable) {
    for (const char* name : kEndingRows) {
      if (std::string(row.name) == name) ending.insert(ending.end(), {row.firstKey, row.secondKey});
    }
  }
  for (const ActionBinding& row : kActionTable) {
    for (int code : {row.firstKey, row.secondKey}) {
      if (code == 0 || code == vk::kLButton || code == vk::kRButton || code == vk::kMButton) continue;
      bool ends = false;
      for (int e : ending) ends = ends || e == code;
      if (ends) continue;
      const char* name = XName(code);
      if (name == nullptr) {
        *missing += (missing->empty() ? "" : ", ") + std::string(row.name);
        continue;
      }
      bool known = false;
      for (SoakKey& key : keys) {
        if (key.name == name) {
          key.held = key.held || row.kind == BindingKind::kHeld;
          known = true;
        }
      }
      if (!known) keys.push_back({name, row.kind == BindingKind::kHeld});
    }
  }
  return keys;
}

// The resident size of process pid (VmRSS), kilobytes; -1 when it cannot be read (the process has gone).
int64_t ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

// A whole positive number from the environment, fallback when the variable is unset; 0 when it is not one.
int64_t PositiveFromEnvironment(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' && value > 0 ? value : 0;
}

int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class E2eSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::string why;
    if (!desktop_.Start(&why)) GTEST_SKIP() << "end-to-end window tests skipped: " << why;
    ASSERT_TRUE(std::filesystem::create_directory("assets"));
    for (const char* part : {"map.dat", "cellar.dat", "finale.dat", "textures", "sounds"}) {
      std::filesystem::copy(std::string(TARSK_SOURCE_DIR) + "/assets/" + part, std::string("assets/") + part,
                            std::filesystem::copy_options::recursive);
    }
    // The pointer turns the view, so its motion reaches the game.
    ASSERT_TRUE(std::filesystem::create_directories("config/tarsk"));
    std::ofstream("config/tarsk/controls.cfg") << "mouse_turn = on\n";
  }

  // One random thing a player does: keys, the pointer, a button, a rest; now and then (not within a spell of
  // fullscreen) fullscreen and back. False, with *why, when the window did not follow.
  bool Step(bool mayGoFullscreen, std::string* why) {
    const int kind = Pick(100);
    if (kind < 55) {
      const SoakKey& key = keys_[Pick(static_cast<int>(keys_.size()))];
      // A held key at times together with another key (walking while turning, firing or using).
      const bool pair = key.held && Pick(3) == 0;
      const SoakKey& other = keys_[Pick(static_cast<int>(keys_.size()))];
      e2e::KeyDown(desktop_, key.name);
      if (pair && other.name != key.name) e2e::KeyDown(desktop_, other.name);
      e2e::Pause(key.held ? 50 + Pick(750) : 30 + Pick(220));
      if (pair && other.name != key.name) e2e::KeyUp(desktop_, other.name);
      e2e::KeyUp(desktop_, key.name);
      keysSent_ += pair && other.name != key.name ? 2 : 1;
    } else if (kind < 70) {
      // Keys of held rows once more: most of a player's time is spent walking and turning.
      std::vector<const SoakKey*> held;
      for (const SoakKey& key : keys_) {
        if (key.held) held.push_back(&key);
      }
      const SoakKey& key = *held[Pick(static_cast<int>(held.size()))];
      e2e::KeyDown(desktop_, key.name);
      e2e::Pause(100 + Pick(900));
      e2e::KeyUp(desktop_, key.name);
      ++keysSent_;
    } else if (kind < 85) {
      // The pointer somewhere in the window (the frame's part of it in fullscreen too), in one or a few moves.
      for (int moves = 1 + Pick(4); moves > 0; --moves) {
        MovePointer();
        e2e::Pause(Pick(60));
      }
    } else if (kind < 95) {
      // A button over the window: the left one fires, the right one is bound to nothing.
      MovePointer();
      const std::string button = Pick(4) == 0 ? "3" : "1";
      desktop_.Run({"xdotool", "mousedown", button});
      e2e::Pause(30 + Pick(250));
      desktop_.Run({"xdotool", "mouseup", button});
      ++buttonsSent_;
    } else if (kind < 99 || !mayGoFullscreen) {
      e2e::Pause(100 + Pick(700));
    } else {
      return Fullscreen(why);
    }
    return true;
  }

  void MovePointer() {
    e2e::OnWindow(desktop_, &game_,
                  {"xdotool", "mousemove", "--window", "{window}", std::to_string(Pick(kWindowWidth)),
                   std::to_string(Pick(kWindowHeight))});
    ++motionsSent_;
  }

  // Alt+Enter, play in fullscreen a while, Alt+Enter back to the window. False, with *why, when the window did
  // not take either size, or the game ended.
  bool Fullscreen(std::string* why) {
    if (!e2e::FocusWindow(desktop_, &game_, why)) return false;
    e2e::Tap(desktop_, "alt+Return");
    if (!e2e::WaitForSize(desktop_, &game_, e2e::kScreenWidth, e2e::kScreenHeight, why)) {
      *why = "after Alt+Enter to fullscreen: " + *why;
      return false;
    }
    ++fullscreens_;
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < kFullscreenMs && !Ended(why)) {
      if (!Step(false, why)) return false;
    }
    if (Ended(why) || !e2e::FocusWindow(desktop_, &game_, why)) return false;
    e2e::Tap(desktop_, "alt+Return");
    if (!e2e::WaitForSize(desktop_, &game_, kWindowWidth, kWindowHeight, why)) {
      *why = "after Alt+Enter back to the window: " + *why;
      return false;
    }
    return true;
  }

  // True, with *why, when the game has ended.
  bool Ended(std::string* why) {
    int code = 0;
    if (!desktop_.WaitForExit(game_.pid, 0, &code)) return false;
    *why = (code == -1 ? "the game was ended by a signal" : "the game exited with code " + std::to_string(code)) +
           " during the soak: " + desktop_.Log("game");
    return true;
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  TempWorkDir dir_;
  e2e::Desktop desktop_;
  e2e::Program game_;
  std::mt19937 random_;
  std::vector<SoakKey> keys_;
  int64_t keysSent_ = 0;
  int64_t motionsSent_ = 0;
  int64_t buttonsSent_ = 0;
  int fullscreens_ = 0;
};

TEST_F(E2eSoak, RandomKeysAndThePointerLeaveTheGameRunningAtASteadyResidentSize) {
  const int64_t seconds = PositiveFromEnvironment("TARSK_WINDOW_SOAK_SECONDS", kDefaultSeconds);
  const int64_t seed = PositiveFromEnvironment("TARSK_WINDOW_SOAK_SEED", 1);
  ASSERT_GT(seconds, 0) << "TARSK_WINDOW_SOAK_SECONDS is not a whole number of seconds above 0";
  ASSERT_GT(seed, 0) << "TARSK_WINDOW_SOAK_SEED is not a whole number above 0";
  ASSERT_GT(seconds * 1000, kWarmUpMs + kSampleMs) << "the soak must outlast its warm-up";
  random_.seed(static_cast<uint32_t>(seed));
  std::string missing;
  keys_ = SoakKeys(&missing);
  ASSERT_TRUE(missing.empty()) << "keys of these rows have no X name in the soak: " << missing;

  std::string why;
  // In a sanitizer build the allocator's quarantine would keep every block the X libraries free while they
  // read events and replies (they allocate and free on every pass), and the resident size would grow by
  // that: here freed blocks are reused at once, as without the sanitizer. The engine itself allocates
  // nothing after start-up, so it loses no check by it. Leak checking stays off, as for every window test.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> env = {
      "XDG_CONFIG_HOME=" + dir_.path() + "/config", "XDG_DATA_HOME=" + dir_.path() + "/data",
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
          ":detect_leaks=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
  ASSERT_TRUE(e2e::StartGame(desktop_, e2e::LinuxLaunch(), dir_.path(), {}, &game_, &why, env)) << why;
  ASSERT_TRUE(e2e::WaitForSize(desktop_, &game_, kWindowWidth, kWindowHeight, &why)) << why;
  const std::string startView = e2e::Screenshot(desktop_, game_);
  ASSERT_EQ(startView.size(), e2e::kScreenshotBytes) << "no screenshot from the game: " << desktop_.Log("game");
  const Clock::time_point start = Clock::now();
  const int64_t cpuBefore = e2e::CpuMs(game_.pid);
  // Fullscreen once within the warm-up, so what the first switch sets up is in the first sample.
  ASSERT_TRUE(Fullscreen(&why)) << why;

  std::vector<int64_t> samples;
  int nextSampleMs = kWarmUpMs;
  int nextProgressMs = kProgressMs;
  int refocused = 0;
  while (MsSince(start) < seconds * 1000) {
    ASSERT_FALSE(Ended(&why)) << why;
    if (MsSince(start) >= nextSampleMs) {
      nextSampleMs += kSampleMs;
      // The keys go to the focused window: it must still be the game's.
      std::string focused;
      desktop_.Run({"xdotool", "getwindowfocus"}, &focused);
      if (focused.substr(0, focused.find_first_of(" \n")) != game_.window) {
        ASSERT_TRUE(e2e::FocusWindow(desktop_, &game_, &why)) << why;
        ++refocused;
      }
      const int64_t kb = ResidentKb(game_.pid);
      ASSERT_GT(kb, 0) << "cannot read the game's resident size";
      samples.push_back(kb);
      ASSERT_LE(kb - samples.front(), kRunawayFactor * kGrowthLimitKb)
          << "the resident size grew from " << samples.front() << " kB to " << kb << " kB in "
          << MsSince(start) / 1000 << " s";
      if (MsSince(start) >= nextProgressMs) {
        nextProgressMs += kProgressMs;
        std::printf("soak: %d s, resident size %lld kB\n", MsSince(start) / 1000, static_cast<long long>(kb));
        std::fflush(stdout);
      }
    }
    ASSERT_TRUE(Step(true, &why)) << why;
  }
  const int wallMs = MsSince(start);
  const int64_t cpuMs = e2e::CpuMs(game_.pid) - cpuBefore;
  const int64_t last = ResidentKb(game_.pid);
  ASSERT_GT(last, 0) << "cannot read the game's resident size";
  samples.push_back(last);

  // The input reached the game: the view has changed.
  const std::string endView = e2e::Screenshot(desktop_, game_);
  ASSERT_EQ(endView.size(), e2e::kScreenshotBytes) << "no screenshot from the game: " << desktop_.Log("game");
  EXPECT_NE(endView, startView) << "the soak's input never changed the view";

  // SIGTERM ends the game as a closed window does.
  ASSERT_EQ(::kill(game_.pid, SIGTERM), 0);
  int code = -2;
  ASSERT_TRUE(desktop_.WaitForExit(game_.pid, e2e::kWaitTimeoutMs, &code)) << "the game did not end on SIGTERM";
  EXPECT_EQ(code, 0) << desktop_.Log("game");

  int64_t most = 0;
  for (int64_t kb : samples) most = std::max(most, kb);
  const int64_t growth = last - samples.front();
  std::printf(
      "soak: %d s, seed %lld: %lld keys, %lld pointer moves, %lld buttons, in fullscreen %d times, "
      "focused again %d times; resident size (%zu samples from %d s) first %lld kB, max %lld kB, "
      "last %lld kB, growth %+lld kB (bound %lld kB); the game's CPU %.1f s (%lld %% of a core)\n",
      wallMs / 1000, static_cast<long long>(seed), static_cast<long long>(keysSent_),
      static_cast<long long>(motionsSent_), static_cast<long long>(buttonsSent_), fullscreens_, refocused,
      samples.size(), kWarmUpMs / 1000, static_cast<long long>(samples.front()), static_cast<long long>(most),
      static_cast<long long>(last), static_cast<long long>(growth), static_cast<long long>(kGrowthLimitKb),
      static_cast<double>(cpuMs) / 1000.0, static_cast<long long>(cpuMs * 100 / std::max(wallMs, 1)));
  std::fflush(stdout);
  ::testing::Test::RecordProperty("rss_growth_kb", static_cast<int>(growth));
  EXPECT_LE(growth, kGrowthLimitKb) << "the resident size grew from " << samples.front() << " kB to " << last
                                    << " kB after the warm-up";
}

}  // namespace

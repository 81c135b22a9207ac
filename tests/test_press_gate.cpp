// The editor window's press gate: a quick press and release reach the UI in two frames, in their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/edit/window/press_gate.h"

namespace {

struct Event {
  uint32_t control;
  bool down;
  bool modifier = false;
};

// Feeds a back end's event stream through the gate as a window loop does: held events first, then new ones;
// returns what each frame handed to the UI, as "c+" and "c-" words.
std::vector<std::string> Frames(const std::vector<std::vector<Event>>& arrivals, int frames) {
  PressGate gate;
  std::deque<Event> held;
  std::vector<std::string> seen;
  for (int f = 0; f < frames; ++f) {
    gate.FrameSeen();
    std::string frame;
    auto offer = [&](const Event& e) {
      if (!(e.modifier ? gate.AdmitModifier(e.control, e.down) : gate.Admit(e.control, e.down))) return false;
      frame += std::to_string(e.control) + (e.down ? "+" : "-");
      return true;
    };
    while (!held.empty() && offer(held.front())) held.pop_front();
    if (f < static_cast<int>(arrivals.size())) {
      for (const Event& e : arrivals[f]) {
        if (!held.empty() || !offer(e)) held.push_back(e);
      }
    }
    seen.push_back(frame);
  }
  return seen;
}

TEST(PressGate, AQuickPressAndReleaseAreSeenInTwoFramesInOrder) {
  const struct {
    const char* name;
    std::vector<std::vector<Event>> arrivals;
    std::vector<std::string> frames;
  } kCases[] = {
      {"slow click", {{{1, true}}, {{1, false}}}, {"1+", "1-", ""}},
      {"quick click", {{{1, true}, {1, false}}}, {"1+", "1-", ""}},
      {"two quick taps", {{{7, true}, {7, false}, {7, true}, {7, false}}}, {"7+", "7-7+", "7-"}},
      // An event after a held release waits with it, so a drag's release never comes before its motion.
      {"others wait too", {{{1, true}, {1, false}, {2, true}}}, {"1+", "1-2+", ""}},
      {"chord", {{{3, true}, {4, true}, {4, false}, {3, false}}}, {"3+4+", "4-3-", ""}},
      {"release of an old press", {{{5, true}}, {{5, false}, {6, true}, {6, false}}}, {"5+", "5-6+", "6-"}},
      // A quick Ctrl+Y as xdotool types it: Ctrl goes up before Y; the frame that sees Y down sees Ctrl too.
      {"modifier let go first",
       {{{9, true, true}}, {{4, true}, {9, false, true}, {4, false}}},
       {"9+", "4+", "9-4-"}},
      {"modifier chord in one frame",
       {{{9, true, true}, {4, true}, {9, false, true}, {4, false}}},
       {"9+4+", "9-4-", ""}},
      {"modifier alone", {{{9, true, true}}, {{9, false, true}}}, {"9+", "9-", ""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Frames(c.arrivals, static_cast<int>(c.frames.size())), c.frames);
  }
}

}  // namespace

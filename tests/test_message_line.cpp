// The message line (ShowMessage and its drawing) and the pause panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/shell.h"
#include "app/static_tables.h"
#include "game/game_text.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "platform/headless/headless.h"
#include "render/draw.h"
#include "render/message_line.h"
#include "render/pause_menu.h"
#include "render/ui_text.h"

namespace {

constexpr uint32_t kBackground = 0x223344;

std::unique_ptr<Framebuffer> ClearedFrame() {
  auto frame = std::make_unique<Framebuffer>();
  for (uint32_t& p : frame->pixels) p = kBackground;
  return frame;
}

uint32_t At(const Framebuffer& frame, int32_t x, int32_t y) { return frame.pixels[y * kScreenWidth + x]; }

// The bounding box of the pixels of one colour; empty (left > right) when there are none.
struct Box {
  int32_t left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
};
Box BoundsOf(const Framebuffer& frame, uint32_t colour) {
  Box b;
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      if (At(frame, x, y) != colour) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

TEST(ShowMessage, CutsAfterSixtyThreeCharacters) {
  MessageLine line;
  const std::string seventy(70, 'x');
  ShowMessage(line, seventy.c_str(), 90, 0x00FFFF);
  EXPECT_EQ(std::string(line.text), std::string(63, 'x'));
  EXPECT_EQ(line.text[63], '\0');
  EXPECT_EQ(line.ticksLeft, 90);
  EXPECT_EQ(line.colour, 0x00FFFFu);

  const std::string sixtyThree(63, 'y');
  ShowMessage(line, sixtyThree.c_str(), 5, 1);
  EXPECT_EQ(std::string(line.text), sixtyThree);

  ShowMessage(line, "", 7, 2);
  EXPECT_EQ(line.text[0], '\0');
  EXPECT_EQ(line.ticksLeft, 7);
}

TEST(ShowMessage, LaterMessageReplacesTheEarlierOne) {
  MessageLine line;
  ShowMessage(line, kMessageAmmo.data(), 75, 0xFFFF00);
  ShowMessage(line, kMessageKey.data(), 90, 0x00FFFF);
  EXPECT_STREQ(line.text, kMessageKey.data());
  EXPECT_EQ(line.ticksLeft, 90);
  EXPECT_EQ(line.colour, 0x00FFFFu);
}

TEST(DrawMessageLine, CentredBoxOutlineAndText) {
  MessageLine line;
  ShowMessage(line, "AB", 10, 0x00FF00);  // w = 16, x = 152: box 146..173 over rows 16..29
  auto frame = ClearedFrame();
  DrawMessageLine(line, *frame);

  Box outline = BoundsOf(*frame, 0x00FF00);
  EXPECT_EQ(outline.left, 146);
  EXPECT_EQ(outline.right, 173);
  EXPECT_EQ(outline.top, 16);
  EXPECT_EQ(outline.bottom, 29);
  Box inside = BoundsOf(*frame, 0x101010);
  EXPECT_EQ(inside.left, 147);
  EXPECT_EQ(inside.right, 172);
  EXPECT_EQ(inside.top, 17);
  EXPECT_EQ(inside.bottom, 28);
  for (int32_t x : {145, 174}) EXPECT_EQ(At(*frame, x, 20), kBackground);
  for (int32_t y : {15, 30}) EXPECT_EQ(At(*frame, 160, y), kBackground);

  // The text is the two glyphs drawn at (152, 19) over the box.
  auto expected = ClearedFrame();
  FillBox(*expected, 146, 16, 28, 14, 0x101010);
  DrawFrame(*expected, 146, 16, 28, 14, 0x00FF00);
  DrawString(*expected, 152, 19, "AB", 0x00FF00);
  EXPECT_EQ(std::memcmp(frame->pixels, expected->pixels, sizeof frame->pixels), 0);
}

TEST(DrawMessageLine, NothingWhenTimedOutOrEmpty) {
  MessageLine line;
  ShowMessage(line, "ABC", 0, 0xFFFFFF);
  auto frame = ClearedFrame();
  DrawMessageLine(line, *frame);
  line.ticksLeft = -3;
  DrawMessageLine(line, *frame);
  ShowMessage(line, "", 50, 0xFFFFFF);
  DrawMessageLine(line, *frame);
  EXPECT_EQ(BoundsOf(*frame, kBackground).left, 0);
  EXPECT_EQ(BoundsOf(*frame, 0x101010).right, -1);
  EXPECT_EQ(BoundsOf(*frame, 0xFFFFFF).right, -1);
}

TEST(DrawMessageLine, LongTextRunsOffBothEdges) {
  MessageLine line;
  ShowMessage(line, std::string(70, 'W').c_str(), 1, 0xFFA020);  // 63 characters: x = -92, box -98..417
  auto frame = ClearedFrame();
  DrawMessageLine(line, *frame);
  for (int32_t x = 0; x < kScreenWidth; ++x) {
    ASSERT_EQ(At(*frame, x, 16), 0xFFA020u) << x;  // top outline across the whole width
    ASSERT_EQ(At(*frame, x, 29), 0xFFA020u) << x;
  }
  // No side lines are on screen: the box reaches both edges.
  EXPECT_EQ(At(*frame, 0, 17), 0x101010u);
  EXPECT_EQ(At(*frame, 319, 17), 0x101010u);
}

TEST(DrawPauseMenu, OnlyWhilePaused) {
  GameOptions options;
  auto frame = ClearedFrame();
  DrawPauseMenu(options, *frame);
  EXPECT_EQ(BoundsOf(*frame, kBackground).right, 319);
  EXPECT_EQ(BoundsOf(*frame, 0x141416).right, -1);
}

TEST(DrawPauseMenu, PanelLayout) {
  GameOptions options;
  options.paused = 1;
  auto frame = ClearedFrame();
  DrawPauseMenu(options, *frame);

  // The panel covers 50..269 × 64..175 and nothing outside it.
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      bool inside = x >= 50 && x <= 269 && y >= 64 && y <= 175;
      if (!inside) {
        ASSERT_EQ(At(*frame, x, y), kBackground) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(At(*frame, 50, 64), 0x00FFFFu);
  EXPECT_EQ(At(*frame, 269, 175), 0x00FFFFu);
  EXPECT_EQ(At(*frame, 52, 66), 0xFFFFFFu);
  EXPECT_EQ(At(*frame, 267, 173), 0xFFFFFFu);
  EXPECT_EQ(At(*frame, 51, 65), 0x141416u);
  EXPECT_EQ(At(*frame, 53, 170), 0x141416u);

  // The lines by their colours: green line 1, red line 5 alone in their colours.
  Box resume = BoundsOf(*frame, 0x00FF00);
  EXPECT_GE(resume.left, 64);
  EXPECT_LE(resume.right, 64 + 14 * 8);
  EXPECT_GE(resume.top, 88);
  EXPECT_LE(resume.bottom, 95);
  Box quit = BoundsOf(*frame, 0xFF4444);
  EXPECT_GE(quit.left, 64);
  EXPECT_LE(quit.right, 64 + 19 * 8);
  EXPECT_GE(quit.top, 146);
  EXPECT_LE(quit.bottom, 153);
  // Yellow: the title from (112, 72) and line 4 down to row 137.
  Box yellow = BoundsOf(*frame, 0xFFFF00);
  EXPECT_GE(yellow.top, 72);
  EXPECT_LE(yellow.bottom, 137);
  EXPECT_GE(yellow.left, 64);

  // Line 3 is 26 characters from x = 64: its last glyph (64 + 200) reaches the frame lines at 267 and 269.
  int32_t overdrawn = 0;
  for (int32_t y = 116; y <= 124; ++y) overdrawn += At(*frame, 267, y) != 0xFFFFFFu ? 1 : 0;
  EXPECT_GT(overdrawn, 0);
}

// The frame as the shell composes it: the message line only outside cutscenes, the panel over everything.
TEST(FrameOverlays, MessageLineOutsideCutscenesAndPanelOnTop) {
  headless::Reset();
  headless::KeepPresentedFrames(true);
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBuiltInLevel(engine->game);
  ShowMessage(engine->game.message, kMessageDoorOpened.data(), 50, 0x00FF00);

  DrawAndPresentFrame(*engine);
  EXPECT_EQ(At(engine->render.frame, 160, 16), 0x00FF00u);  // top outline of the message box
  EXPECT_NE(At(engine->render.frame, 51, 65), 0x141416u);

  engine->game.cutscene.active = 1;
  engine->game.options.paused = 1;
  DrawAndPresentFrame(*engine);
  EXPECT_NE(At(engine->render.frame, 160, 16), 0x00FF00u);
  EXPECT_EQ(At(engine->render.frame, 51, 65), 0x141416u);
  EXPECT_EQ(headless::LastPresentedFrame()[65 * kScreenWidth + 51], 0x141416u);
  headless::Reset();
}

}  // namespace

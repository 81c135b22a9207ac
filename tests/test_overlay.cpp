// The play overlay: minimap, use prompt, failed-load line and debug lines over the built-in level.
#include <gtest/gtest.h>

#include <memory>

#include "app/engine.h"
#include "app/frame_source.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "render/overlay.h"
#include "render/projection.h"
#include "world/trig.h"

namespace {

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<Engine>();
    BuildTrigTables(engine->game.trig);
    BuildProjectionTables(engine->render.projection, engine->game.trig);
    BuildBuiltInLevel(engine->game);
  }
  uint32_t Pixel(int x, int y) const { return engine->render.frame.pixels[y * kScreenWidth + x]; }
  // How many pixels of the colour lie in rows top..top+7 (one text line).
  int CountInLine(int top, uint32_t colour) const {
    int n = 0;
    for (int y = top; y < top + 8; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) n += Pixel(x, y) == colour ? 1 : 0;
    }
    return n;
  }
  void Clear() {
    for (uint32_t& p : engine->render.frame.pixels) p = 0x123456;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(Overlay, MinimapShowsCellsThePlayerAndTheHeading) {
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(Pixel(250, 10), 0xFFD000u);  // frame corner
  EXPECT_EQ(Pixel(315, 75), 0xFFD000u);
  EXPECT_EQ(Pixel(251 + 2 * 1, 11 + 2 * 1), 0x101010u);           // empty cell: the background
  EXPECT_EQ(Pixel(251 + 2 * 0, 11 + 2 * 5), 0x808080u);           // wall
  EXPECT_EQ(Pixel(251 + 2 * 10 + 1, 11 + 2 * 8 + 1), 0xE0A000u);  // closed door
  EXPECT_EQ(Pixel(256, 16), 0xFFFF00u);  // player at (160, 160): (160 >> 5) + 251, (160 >> 5) + 11
  EXPECT_EQ(Pixel(257, 17), 0xFFFF00u);
  EXPECT_EQ(Pixel(262, 16), 0xFF0000u);  // heading mark 6 pixels along +x
  EXPECT_EQ(Pixel(249, 10), 0x123456u);  // nothing outside the map

  SetCell(engine->game.world.grid, 10, 8, kCellOpenDoor);
  engine->game.world.player.angle = 128;
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(Pixel(251 + 2 * 10, 11 + 2 * 8), 0x00FF00u);
  EXPECT_EQ(Pixel(256, 22), 0xFF0000u);  // heading along +y

  engine->game.options.minimapShown = 0;
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(Pixel(250, 10), 0x123456u);
}

// The cached box is the drawn one: kept over a frame of other content and a moved player, drawn again when a
// door opens or closes, and redrawn after a level's grid replaces the one it was drawn for.
TEST_F(Overlay, TheCachedMinimapMatchesTheDrawnOneAcrossGridChanges) {
  auto cached = std::make_unique<Framebuffer>();
  auto drawn = std::make_unique<Framebuffer>();
  auto cache = std::make_unique<MinimapCache>();
  auto expectSame = [&](const char* when) {
    for (uint32_t& p : cached->pixels) p = 0x123456;
    for (uint32_t& p : drawn->pixels) p = 0x654321;
    DrawMinimap(*cached, FrameSourceOf(engine->game), cache.get());
    DrawMinimap(*drawn, FrameSourceOf(engine->game));
    for (int y = 10; y < 10 + kMinimapSize; ++y) {
      for (int x = 250; x < 250 + kMinimapSize; ++x) {
        ASSERT_EQ(cached->pixels[y * kScreenWidth + x], drawn->pixels[y * kScreenWidth + x])
            << when << " at (" << x << ", " << y << ")";
      }
    }
  };
  expectSame("first");
  expectSame("again");
  engine->game.world.player.x += 64;
  engine->game.world.player.angle = 100;
  expectSame("moved");
  SetCell(engine->game.world.grid, 10, 8, kCellOpenDoor);
  expectSame("door open");
  SetCell(engine->game.world.grid, 10, 8, kCellClosedDoor);
  expectSame("door closed");
  SetCell(engine->game.world.grid, 0, 0, kCellEmpty);  // the first cell, the grid's first byte
  expectSame("corner");
  SetCell(engine->game.world.grid, 31, 31, kCellSeeThrough);  // the last
  expectSame("last cell");
}
TEST_F(Overlay, UsePromptAndFailedLoadLine) {
  engine->game.options.minimapShown = 0;
  engine->game.world.player.x = 672;
  engine->game.world.player.y = 472;
  engine->game.world.player.angle = 128;  // facing the door (10, 8)
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_GT(CountInLine(140, 0xFFFF00), 20);
  EXPECT_EQ(CountInLine(164, 0xFF0000), 0);

  engine->game.world.player.y = 300;  // nothing ahead
  engine->game.transition.loadErrorTimer = 5;
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(CountInLine(140, 0xFFFF00), 0);
  EXPECT_GT(CountInLine(164, 0xFF0000), 50);

  engine->game.cutscene.active = 1;  // the cutscene presentation replaces the whole overlay
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(CountInLine(164, 0xFF0000), 0);
}

TEST_F(Overlay, DebugLinesShowTheFrameRateAndTheHelpBand) {
  engine->game.options.debugHud = 1;
  engine->game.options.minimapShown = 0;
  engine->shell.framesPerSecond = 60;
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(Pixel(0, 215), 0x101010u);
  EXPECT_EQ(Pixel(319, 239), 0x101010u);
  EXPECT_GT(CountInLine(8, 0x00FFFF), 20);  // "FPS: 60"
  EXPECT_GT(CountInLine(8, 0xFFFF00), 50);  // the title
  engine->game.options.debugHud = 0;
  Clear();
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), engine->shell.framesPerSecond);
  EXPECT_EQ(Pixel(0, 215), 0x123456u);
}

}  // namespace

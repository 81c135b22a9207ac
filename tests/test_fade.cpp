// The one fade drawer under both fades, and the layers ComposeFrame draws for the game and for the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/engine.h"
#include "app/frame_source.h"
#include "render/fade.h"
#include "render/frame_compose.h"
#include "render/view.h"
#include "tests/engine_fixture.h"
#include "world/texture_atlas.h"

namespace {

std::unique_ptr<Framebuffer> FrameOf(uint32_t colour) {
  auto frame = std::make_unique<Framebuffer>();
  std::fill(std::begin(frame->pixels), std::end(frame->pixels), colour);
  return frame;
}

uint32_t CutsceneFaded(uint32_t colour, int32_t level) {
  auto frame = FrameOf(colour);
  DrawCutsceneFade(*frame, level);
  return frame->pixels[kScreenPixels - 1];
}

uint32_t TransitionFaded(uint32_t colour, int32_t level) {
  auto frame = FrameOf(colour);
  TransitionState t;
  t.fadeLevel = level;
  DrawTransitionFade(t, *frame);
  return frame->pixels[kScreenPixels - 1];
}

// On 0x00RRGGBB pixels the two fades are the same darkening at every level they both draw.
TEST(Fade, BothFadesDarkenPlainPixelsAlike) {
  for (uint32_t colour : {0xFFFFFFu, 0x8040C1u, 0x010203u}) {
    for (int32_t level = 0; level <= kFadeSteps; ++level) {
      const uint32_t k = static_cast<uint32_t>(kFadeSteps - level);
      const uint32_t expected = ((((colour >> 16) & 0xFF) * k >> 4) << 16) |
                                ((((colour >> 8) & 0xFF) * k >> 4) << 8) | ((colour & 0xFF) * k >> 4);
      EXPECT_EQ(CutsceneFaded(colour, level), expected) << std::hex << colour << " level " << std::dec << level;
      EXPECT_EQ(TransitionFaded(colour, level), expected) << std::hex << colour << " level " << std::dec << level;
    }
  }
}

// Where they part: the levels past 16 and a pixel with a top byte (a texture pack's texel shown unchanged).
TEST(Fade, LevelsPastBlackAndTheTopByte) {
  struct Case {
    uint32_t colour;
    int32_t level;
    uint32_t cutscene, transition;
  };
  const Case cases[] = {
      {0xFFFFFF, 17, 0xFFFFFF, 0},              // the cutscene draws nothing outside 0..16, the transition black
      {0xFFFFFF, -3, 0xFFFFFF, 0xFFFFFF},       // below 0 neither draws
      {0xAB8040C0, 8, 0x55C02060, 0x00402060},  // red from bits 16 and up / the top byte cleared
      {0xAB8040C0, 0, 0xAB8040C0, 0xAB8040C0},  // level 0 leaves even the top byte
      {0xAB8040C0, 16, 0, 0},
      {0x01000000, 1, 0x00F00000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutsceneFaded(c.colour, c.level), c.cutscene) << std::hex << c.colour << " level " << c.level;
    EXPECT_EQ(TransitionFaded(c.colour, c.level), c.transition) << std::hex << c.colour << " level " << c.level;
  }
}

class Compose : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = MakeBuiltInLevelEngine();
    GenerateTextures(e_->atlas);
  }
  std::vector<uint32_t> ViewAlone() {
    RenderView(e_->render, FrameSourceOf(e_->game), e_->atlas);
    return Pixels();
  }
  std::vector<uint32_t> Pixels() const {
    return std::vector<uint32_t>(e_->render.frame.pixels, e_->render.frame.pixels + kScreenPixels);
  }
  uint32_t At(int32_t x, int32_t y) const { return e_->render.frame.pixels[y * kScreenWidth + x]; }
  std::unique_ptr<Engine> e_;
};

// The game's order: the cutscene fade over the presentation, the pause panel over the fade, and the transition
// fade over everything only in the second step.
TEST_F(Compose, GameFramePausePanelOverTheCutsceneFadeAndTheTransitionFadeLast) {
  GameState& g = e_->game;
  g.cutscene.active = 1;
  g.cutscene.camera = CutsceneCamera{g.world.player.x, g.world.player.y, g.world.player.angle};
  g.cutscene.sceneFade = kFadeSteps;
  g.options.paused = 1;
  g.transition.fadeLevel = kFadeSteps;
  ComposeFrame(e_->render, FrameSourceOf(g), e_->atlas, kGameFrameLayers);
  EXPECT_EQ(At(160, 120 + 70), 0u);  // the view below the panel, black from the cutscene fade
  EXPECT_EQ(At(10, 120), 0u);        // left of the panel
  EXPECT_EQ(At(51, 65), 0x141416u);  // the panel's fill, never darkened
  EXPECT_EQ(At(50, 64), 0x00FFFFu);  // its outer outline
  FinishFrame(e_->render.frame, FrameSourceOf(g), kGameFrameLayers);
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(kScreenPixels, 0u));
}

// The preview's frame without the look is the view alone, whatever the rest of the state would add in a game
// frame; with the look, the presentation and its fade and nothing else.
TEST_F(Compose, PreviewFrameDrawsOnlyTheViewAndTheLookItAsksFor) {
  GameState& g = e_->game;
  const std::vector<uint32_t> view = ViewAlone();
  g.options.paused = 1;
  g.options.debugHud = 1;
  g.transition.fadeLevel = 8;
  g.transition.loadErrorTimer = 5;
  g.cutscene.sceneFade = 8;
  for (bool finish : {false, true}) {
    ComposeFrame(e_->render, FrameSourceOf(g), e_->atlas, PreviewFrameLayers(false));
    if (finish) FinishFrame(e_->render.frame, FrameSourceOf(g), PreviewFrameLayers(false));
    EXPECT_EQ(Pixels(), view) << "finished " << finish;
  }

  ComposeFrame(e_->render, FrameSourceOf(g), e_->atlas, PreviewFrameLayers(true));
  FinishFrame(e_->render.frame, FrameSourceOf(g), PreviewFrameLayers(true));
  EXPECT_EQ(At(0, 0), 0u);                                                      // the top bar
  EXPECT_EQ(At(160, 120), ((view[120 * kScreenWidth + 160] >> 1) & 0x7F7F7F));  // the view at half, no panel
  EXPECT_EQ(At(51, 65), ((view[65 * kScreenWidth + 51] >> 1) & 0x7F7F7F));
}

}  // namespace

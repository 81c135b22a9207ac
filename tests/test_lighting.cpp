// Lighting: reset values, the light animation, the light at a point (lightmap, sources, flashlight, line of
// sight, depth and side), and lit frames of a busy scene against golden frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/frame_source.h"
#include "game/game_tick.h"
#include "light/light_anim.h"
#include "light/light_eval.h"
#include "light/lighting.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "tests/engine_fixture.h"
#include "tests/golden_compare.h"
#include "tools/common/busy_scene.h"
#include "world/texture_atlas.h"
#include "world/trig.h"

namespace {

// A fresh lighting state, an open 32×32 grid and the trig tables; points are lit from the eye.
class LightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLighting(lighting);
    BuildTrigTables(trig);
    for (int32_t i = 0; i < kGridSize; ++i) {
      Cell(i, 0) = 1;
      Cell(i, 31) = 1;
      Cell(0, i) = 1;
      Cell(31, i) = 1;
    }
  }
  uint8_t& Cell(int32_t x, int32_t y) { return grid.cells[y * kGridSize + x]; }
  uint32_t& Lightmap(int32_t x, int32_t y) { return lighting.lightmap[y * kGridSize + x]; }
  LightSource& Light(int32_t slot, int32_t x, int32_t y, int32_t radius, int32_t intensity, uint32_t colour,
                     int32_t flags = kLightFlagActive) {
    LightSource& l = lighting.lights[slot];
    l = LightSource{x, y, radius, intensity, intensity, kLightTypeSteady, flags, colour, 0, 0};
    return l;
  }
  LightMultipliers At(int32_t x, int32_t y, int32_t depth = 0, int32_t side = 0) const {
    return EvaluateLight(lighting, grid, trig, eye, x, y, depth, side);
  }
  void Animate(int times = 1) {
    for (int i = 0; i < times; ++i) AnimateLights(lighting, trig);
  }

  LightingState lighting;
  LevelGrid grid;
  TrigTables trig;
  LightEye eye{500, 500, 0};
};

void ExpectLight(const LightMultipliers& m, uint32_t r, uint32_t g, uint32_t b) {
  EXPECT_EQ(m.red, r);
  EXPECT_EQ(m.green, g);
  EXPECT_EQ(m.blue, b);
}

TEST_F(LightTest, ResetValues) {
  lighting.settings = LightingSettings{2, 7, 0, 99, 99, 9};
  lighting.lightAnimCounter = 5;
  Light(3, 1, 1, 1, 1, 1);
  lighting.lightmap[9] = 0;
  ResetLighting(lighting);
  const LightingSettings& s = lighting.settings;
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.ambient, 40);
  EXPECT_EQ(s.flashlightOn, 1);
  EXPECT_EQ(s.flashlightRange, 384);
  EXPECT_EQ(s.flashlightIntensity, 240);
  EXPECT_EQ(s.flashlightCone, 45);
  EXPECT_EQ(lighting.lightAnimCounter, 0u);
  const LightSource zero{};
  for (const LightSource& l : lighting.lights) EXPECT_EQ(std::memcmp(&l, &zero, sizeof zero), 0);
  for (uint32_t c : lighting.lightmap) ASSERT_EQ(c, 0x282828u);
}

// ---- Animation ----

TEST_F(LightTest, PulseRunsFromHalfToFullIntensity) {
  // Slot 4 at tick t reads the sine at 4t + 4.
  struct Case {
    uint32_t t;
    int32_t expected;
  };
  const Case cases[] = {{95, 100} /* sine -1 */, {127, 150} /* sine 0 */, {31, 200} /* sine +1 */};
  for (const Case& c : cases) {
    LightSource& l = Light(4, 100, 100, 50, 0, 0xFFFFFF);
    l.baseIntensity = 200;
    l.type = kLightTypePulse;
    lighting.lightAnimCounter = c.t - 1;
    Animate();
    EXPECT_EQ(lighting.lightAnimCounter, c.t);
    EXPECT_EQ(l.intensity, c.expected) << "t = " << c.t;
  }
}

TEST_F(LightTest, FlickerMovesSteadyLightsWithinTheChannelRange) {
  LightSource& l = Light(1, 100, 100, 50, 0, 0xFFFFFF, kLightFlagActive | kLightFlagFlicker);
  l.baseIntensity = 250;
  for (uint32_t t = 1; t <= 3; ++t) {
    Animate();
    EXPECT_EQ(l.intensity, 243) << "t = " << t;
  }
  // Clamped to 0..255 whatever the base.
  for (int32_t base : {0, 255}) {
    l.baseIntensity = base;
    for (int i = 0; i < 200; ++i) {
      Animate();
      ASSERT_GE(l.intensity, 0);
      ASSERT_LE(l.intensity, 255);
    }
  }
  // Without the flicker bit a steady light holds its base.
  l.flags = kLightFlagActive;
  l.baseIntensity = 250;
  Animate();
  EXPECT_EQ(l.intensity, 250);
}

TEST_F(LightTest, FlashDecaysAndSwitchesItselfOff) {
  LightSource& flash = Light(14, 100, 100, 200, 240, 0xFFFFFF);
  flash.type = kLightTypeFlash;
  flash.decay = 60;
  for (int32_t expected : {180, 120, 60}) {
    Animate();
    EXPECT_EQ(flash.intensity, expected);
    EXPECT_EQ(flash.flags, kLightFlagActive);
  }
  Animate();
  EXPECT_EQ(flash.intensity, 0);
  EXPECT_EQ(flash.flags, 0);
}

TEST_F(LightTest, StaticLightsTakeTheirBaseAndInactiveSlotsStayAsTheyAre) {
  LightSource& fixed = Light(2, 100, 100, 50, 0, 0xFFFFFF, kLightFlagActive | kLightFlagFlicker);
  fixed.type = kLightTypeStatic;
  fixed.baseIntensity = 250;
  LightSource& off = Light(3, 100, 100, 50, 17, 0xFFFFFF, 0);
  off.baseIntensity = 200;
  Animate(5);
  EXPECT_EQ(fixed.intensity, 250);  // no flicker on a static light
  EXPECT_EQ(off.intensity, 17);
  EXPECT_EQ(lighting.lightAnimCounter, 5u);
}

// The lights animate at the end of a playing tick and in every cutscene tick, nowhere else.
TEST(AnimateLightsInTheTick, PlayingAndCutsceneTicksAnimate) {
  auto engine = MakeBuiltInLevelEngine();
  GameTick(engine->game);
  EXPECT_EQ(engine->game.lighting.lightAnimCounter, 1u);
  engine->game.options.paused = 1;
  GameTick(engine->game);
  EXPECT_EQ(engine->game.lighting.lightAnimCounter, 1u);
  engine->game.options.paused = 0;
  engine->game.cutscene.active = 1;
  GameTick(engine->game);
  EXPECT_EQ(engine->game.lighting.lightAnimCounter, 2u);
}

// ---- Evaluation ----

TEST_F(LightTest, ModeOffIsUnityWhateverTheLights) {
  Light(1, 500, 500, 300, 255, 0xFF0000);
  lighting.lightmap[0] = 0;
  for (int32_t depth : {0, 500, 900}) ExpectLight(At(520, 500, depth, 1), 256, 256, 256);
  EXPECT_EQ(ApplyLight(0x123456, At(520, 500)), 0x123456u);
}

TEST_F(LightTest, LightmapWithDepthAttenuationAndYSideDimming) {
  lighting.settings.mode = kLightingBaked;
  Lightmap(7, 7) = 0xFF8040;
  struct Case {
    int32_t depth, side;
    uint32_t r, g, b;
  };
  const Case cases[] = {
      {100, 0, 255, 128, 64}, {280, 0, 255, 128, 64}, {500, 0, 143, 72, 36},
      {100, 1, 191, 96, 48},  {720, 0, 31, 16, 8},    {5000, 0, 31, 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ExpectLight(At(7 * 64 + 10, 7 * 64 + 63, c.depth, c.side), c.r, c.g, c.b);
  }
  // A point outside the grid takes the cell its coordinates wrap to.
  ExpectLight(At(7 * 64 + 2048, 7 * 64 - 2048, 0, 0), 255, 128, 64);
  // Mode 1 ignores the light sources.
  Light(1, 7 * 64, 7 * 64, 300, 255, 0xFFFFFF);
  ExpectLight(At(7 * 64 + 10, 7 * 64 + 10, 100, 0), 255, 128, 64);
}

TEST_F(LightTest, ApproxDistanceIsTheLargerPlusThreeEighthsOfTheSmaller) {
  EXPECT_EQ(ApproxDistance(30, -40), 51);
  EXPECT_EQ(ApproxDistance(-40, 30), 51);
  EXPECT_EQ(ApproxDistance(0, -7), 7);
  EXPECT_EQ(ApproxDistance(2, 2), 2);
}

// Mode 2 on a black lightmap with the flashlight off: what is left is the light sources.
TEST_F(LightTest, SourceContributionFallsLinearlyToTheRadius) {
  lighting.settings.mode = kLightingDynamic;
  lighting.settings.flashlightOn = 0;
  for (uint32_t& c : lighting.lightmap) c = 0;
  LightSource& l = Light(5, 1000, 1000, 100, 200, 0xFFFFFF);
  ExpectLight(At(1050, 1000), 100, 100, 100);
  ExpectLight(At(1000, 1100), 0, 0, 0);
  ExpectLight(At(1000, 1099), 2, 2, 2);
  // Coloured: each channel is colour × s / 255.
  l.colour = 0x80FF00;
  ExpectLight(At(1050, 1000), 50, 100, 0);
  l.type = kLightTypeStatic;
  ExpectLight(At(1050, 1000), 0, 0, 0);
  l.type = kLightTypePulse;
  l.flags = 0;
  ExpectLight(At(1050, 1000), 0, 0, 0);
}

TEST_F(LightTest, SourcesAccumulateAndSaturateAt256) {
  lighting.settings.mode = kLightingDynamic;
  lighting.settings.flashlightOn = 0;
  for (uint32_t& c : lighting.lightmap) c = 0x282828;
  // Contribution 200 each: (100 - 20) × 250 / 100.
  Light(1, 1000, 1000, 100, 250, 0xFFFFFF);
  Light(15, 1040, 1000, 100, 250, 0xFFFFFF);
  ExpectLight(At(1020, 1000), 256, 256, 256);
  ExpectLight(At(1020, 1000, 720), 32, 32, 32);
  lighting.lights[15].flags = 0;
  ExpectLight(At(1020, 1000), 240, 240, 240);
}

TEST_F(LightTest, LineOfSightShadowsOnlyLightsThatNeedIt) {
  lighting.settings.mode = kLightingDynamic;
  lighting.settings.flashlightOn = 0;
  for (uint32_t& c : lighting.lightmap) c = 0;
  Cell(16, 15) = 3;  // between the light and the point
  LightSource& l = Light(1, 15 * 64 + 32, 15 * 64 + 32, 300, 200, 0xFFFFFF);
  const int32_t px = 17 * 64 + 32;
  const int32_t py = 15 * 64 + 32;
  ExpectLight(At(px, py), 114, 114, 114);  // (300 - 128) × 200 / 300
  l.flags |= kLightFlagLineOfSight;
  ExpectLight(At(px, py), 0, 0, 0);
}

TEST_F(LightTest, LineOfSightWalk) {
  const int32_t c5 = 5 * 64 + 32;
  const int32_t c9 = 9 * 64 + 32;
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, c9), 1);
  EXPECT_EQ(LineOfSight(grid, c5, c5, c5, c5), 1);
  // Exactly through the grid corners: one closed side cell blocks it, even with the diagonal cell open.
  Cell(6, 5) = 2;
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, c9), 0);
  Cell(6, 5) = 0;
  Cell(5, 6) = kCellSeeThrough;
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, c9), 0);
  Cell(5, 6) = 0;
  // Just off the corner the walk passes beside the side cell.
  Cell(6, 5) = 2;
  EXPECT_EQ(LineOfSight(grid, c5, c5 + 1, c9, c9), 1);
  Cell(6, 5) = 0;
  // The start cell is never tested, the target always; doors and portals let light through.
  Cell(5, 5) = 1;
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, c9), 1);
  EXPECT_EQ(LineOfSight(grid, c9, c9, c5, c5), 0);
  Cell(5, 5) = 0;
  Cell(7, 7) = kCellOpenDoor;
  Cell(8, 8) = kCellPortal;
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, c9), 1);
  Cell(7, 7) = kCellClosedDoor;
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, c9), 0);
  // Points outside the world never see each other.
  EXPECT_EQ(LineOfSight(grid, -1, c5, c9, c9), 0);
  EXPECT_EQ(LineOfSight(grid, c5, c5, c9, 2048), 0);
  // Along an axis, both ways.
  Cell(7, 7) = 0;
  EXPECT_EQ(LineOfSight(grid, 5 * 64, c5, c9, c5), 1);
  EXPECT_EQ(LineOfSight(grid, c5, c9, c5, c5), 1);
  Cell(5, 7) = 1;
  EXPECT_EQ(LineOfSight(grid, c5, c9, c5, c5), 0);
}

// Flashlight alone: black lightmap, no sources, the eye at (500, 500) facing +x with the default cone.
TEST_F(LightTest, FlashlightCone) {
  lighting.settings.mode = kLightingDynamic;
  for (uint32_t& c : lighting.lightmap) c = 0;
  ExpectLight(At(600, 500), 177, 177, 177);   // base (384 - 100) × 240 / 384, on the axis
  ExpectLight(At(500, 600), 0, 0, 0);         // beside the eye: along is 0
  ExpectLight(At(400, 500), 0, 0, 0);         // behind
  ExpectLight(At(500, 500), 0, 0, 0);         // the eye itself: ceiling and floor get no flashlight
  ExpectLight(At(884, 500), 0, 0, 0);         // at its range
  const LightMultipliers off = At(600, 540);  // off the axis: weaker, still inside the cone (half 61)
  EXPECT_GT(off.red, 0u);
  EXPECT_LT(off.red, 177u);
  ExpectLight(At(600, 562), 0, 0, 0);  // outside it
  // It follows the eye's angle, and walls cast its shadow.
  eye.angle = 128;
  ExpectLight(At(500, 600), 177, 177, 177);
  Cell(7, 8) = 4;
  ExpectLight(At(500, 600), 0, 0, 0);
  lighting.settings.flashlightOn = 0;
  Cell(7, 8) = 0;
  ExpectLight(At(500, 600), 0, 0, 0);
}

TEST_F(LightTest, WallLightIsTakenOneUnitInFrontOfTheFace) {
  lighting.settings.mode = kLightingBaked;
  eye = LightEye{352, 352, 0};
  Lightmap(7, 5) = 0x102030;  // in front of the x-face of (8, 5) seen going +x
  Lightmap(8, 5) = 0xFFFFFF;
  const int32_t rayLength = (512 - 352) * 256;
  ExpectLight(EvaluateWallLight(lighting, grid, trig, eye, 8, 5, 0, 1, 1, rayLength, 160, 65536, 0), 16, 32, 48);
  // A y-face seen going -y: the point lies below the hit cell, in the y-side's three quarters.
  Lightmap(5, 3) = 0xFFFFFF;
  Lightmap(5, 4) = 0x404040;
  const int32_t upLength = (352 - 256) * 256;
  ExpectLight(EvaluateWallLight(lighting, grid, trig, eye, 5, 3, 1, 1, -1, upLength, 96, 0, -65536), 48, 48, 48);
  // A sprite is lit as an x-side point.
  ExpectLight(EvaluateSpriteLight(lighting, grid, trig, eye, 5 * 64 + 1, 4 * 64 + 1, 96), 64, 64, 64);
}

// The kept lines of sight answer as the walk does: random grids of walls, doors, panes and portals, sources
// anywhere (on grid lines and corners too, and outside the world), targets in every cell, on their edges and
// corners and outside the world, each asked twice; and after the grid or a source changes.
TEST(LightSight, AnswersAsTheWalkDoes) {
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // A coordinate: mostly anywhere, often on a grid line or one unit beside it, now and then outside.
  const auto coordinate = [&]() -> int32_t {
    switch (next(16)) {
      case 0: return static_cast<int32_t>(next(33)) * kCellSize;
      case 1: return static_cast<int32_t>(next(32)) * kCellSize + 1;
      case 2: return static_cast<int32_t>(next(32)) * kCellSize + kCellSize - 1;
      case 3: return next(4) == 0 ? -1 - static_cast<int32_t>(next(100)) : 2048 + static_cast<int32_t>(next(100));
      default: return static_cast<int32_t>(next(2048));
    }
  };
  const uint8_t codes[] = {0, 0, 0, 0, 0, 0, 1, 3, kCellClosedDoor, kCellOpenDoor, kCellSeeThrough, kCellPortal};
  LevelGrid grid;
  LightingState lighting;
  LightSight sight;
  int64_t asked = 0;
  int64_t seen = 0;
  for (int32_t round = 0; round < 60; ++round) {
    // A fresh grid every tenth round; otherwise a few cells change (a door), or a source moves.
    if (round % 10 == 0) {
      const uint32_t density = 4 + next(12);
      for (uint8_t& c : grid.cells) c = next(density) == 0 ? codes[6 + next(6)] : 0;
      for (LightSource& l : lighting.lights) {
        l.x = coordinate();
        l.y = coordinate();
      }
    } else if (round % 2 == 0) {
      for (int32_t k = 0; k < 3; ++k) grid.cells[next(kCellCount)] = codes[next(12)];
    } else {
      LightSource& l = lighting.lights[next(kLightSlots)];
      l.x = coordinate();
      l.y = coordinate();
    }
    PrepareLightSight(sight, grid, lighting);
    for (int32_t slot = 0; slot < kLightSlots; ++slot) {
      const LightSource& l = lighting.lights[slot];
      for (int32_t n = 0; n < 1500; ++n) {
        const int32_t x = coordinate();
        const int32_t y = coordinate();
        const int32_t walked = LineOfSight(grid, l.x, l.y, x, y);
        ASSERT_EQ(LineOfSightFrom(sight, slot, grid, l.x, l.y, x, y), walked)
            << "round " << round << ", source " << l.x << "," << l.y << " to " << x << "," << y;
        ASSERT_EQ(LineOfSightFrom(sight, slot, grid, l.x, l.y, x, y), walked);
        asked += 1;
        seen += walked;
      }
    }
  }
  EXPECT_GT(seen, asked / 10);  // both answers were met often
  EXPECT_LT(seen, asked * 9 / 10);
  int32_t kinds[4] = {};
  for (const auto& entries : sight.entries) {
    for (uint8_t e : entries) kinds[e] += 1;
  }
  EXPECT_GT(kinds[kSightWhole], 100);  // and every kind of entry was worked out and used
  EXPECT_GT(kinds[kSightNone], 100);
  EXPECT_GT(kinds[kSightWalk], 100);
}

// ---- Lit frames ----

std::unique_ptr<Engine> BusySceneEngine(int32_t mode) {
  auto engine = MakeBuiltInLevelEngine();
  BuildBusyLitScene(engine->game, mode);
  return engine;
}

TEST(GoldenFrame, BusyLitSceneInEachMode) {
  const char* names[] = {"busy_mode0.png", "busy_mode1.png", "busy_mode2.png"};
  for (int32_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    auto engine = BusySceneEngine(mode);
    RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
    CompareWithGolden(engine->render.frame, names[mode]);
  }
}

// Close to a pillar lit red from behind, the flashlight on the wall beside it.
TEST(GoldenFrame, BusyLitSceneCloseUpWithShadows) {
  auto engine = BusySceneEngine(kLightingDynamic);
  engine->game.world.player.x = 200;
  engine->game.world.player.y = 800;
  engine->game.world.player.angle = 40;
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
  CompareWithGolden(engine->render.frame, "busy_closeup_mode2.png");
}

// A frame drawn with the lines of sight kept from earlier frames is the frame drawn afresh, after a door
// opens and closes and after a source moves.
TEST(LitFrame, KeptLinesOfSightFollowTheGridAndTheSources) {
  auto kept = BusySceneEngine(kLightingDynamic);
  RenderView(kept->render, FrameSourceOf(kept->game), kept->atlas);
  const auto changes = {
      +[](GameState& g) {
        for (int32_t i = 0; i < kCellCount; i += 7) g.world.grid.cells[i] = g.world.grid.cells[i] == 0 ? 1 : 0;
      },
      +[](GameState& g) {
        for (int32_t i = 0; i < kCellCount; i += 7) g.world.grid.cells[i] = g.world.grid.cells[i] == 0 ? 1 : 0;
      },
      +[](GameState& g) { g.lighting.lights[3].x += 70; },
  };
  for (auto change : changes) {
    change(kept->game);
    auto fresh = BusySceneEngine(kLightingDynamic);
    fresh->game.world.grid = kept->game.world.grid;
    fresh->game.lighting = kept->game.lighting;
    RenderView(kept->render, FrameSourceOf(kept->game), kept->atlas);
    RenderView(fresh->render, FrameSourceOf(fresh->game), fresh->atlas);
    EXPECT_EQ(
        std::memcmp(kept->render.frame.pixels, fresh->render.frame.pixels, sizeof fresh->render.frame.pixels), 0);
  }
}

// F and L change the picture through the settings they toggle.
TEST(LitFrame, FlashlightAndModeKeysChangeThePicture) {
  auto keyed = BusySceneEngine(kLightingDynamic);
  auto plain = BusySceneEngine(kLightingDynamic);
  keyed->game.input.flashlightPressed = 1;
  GameTick(keyed->game);
  GameTick(plain->game);
  RenderView(plain->render, FrameSourceOf(plain->game), plain->atlas);
  Framebuffer flashlightOn = plain->render.frame;
  plain->game.lighting.settings.flashlightOn = 0;
  RenderView(plain->render, FrameSourceOf(plain->game), plain->atlas);
  RenderView(keyed->render, FrameSourceOf(keyed->game), keyed->atlas);
  EXPECT_NE(std::memcmp(flashlightOn.pixels, plain->render.frame.pixels, sizeof flashlightOn.pixels), 0);
  EXPECT_EQ(std::memcmp(keyed->render.frame.pixels, plain->render.frame.pixels, sizeof flashlightOn.pixels), 0);

  keyed->game.input.lightingModePressed = 1;  // 2 -> 0
  GameTick(keyed->game);
  GameTick(plain->game);
  plain->game.lighting.settings.mode = kLightingOff;
  RenderView(plain->render, FrameSourceOf(plain->game), plain->atlas);
  RenderView(keyed->render, FrameSourceOf(keyed->game), keyed->atlas);
  EXPECT_EQ(std::memcmp(keyed->render.frame.pixels, plain->render.frame.pixels, sizeof flashlightOn.pixels), 0);
  EXPECT_NE(std::memcmp(keyed->render.frame.pixels, flashlightOn.pixels, sizeof flashlightOn.pixels), 0);
}

}  // namespace

namespace {

// tarsk-frames, the frame counter run under callgrind: renders the scene and reports the frame's checksum.
TEST(FrameCounterTool, RendersTheBusySceneAndRefusesUnknownScenes) {
  const std::string program = std::string(TARSK_BIN_DIR) + "/tarsk-frames";
  EXPECT_EQ(std::system((program + " --scene busy --mode 2 --frames 3 >/dev/null").c_str()), 0);
  const int refused = std::system((program + " --scene nowhere 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 2);
}

}  // namespace

// Resting on a still view: a long varied play run by two engines in step, one composing only the frames that
// would change and one composing every frame, presents the same frame in every pass; and part by part, what
// the rule compares is what a frame reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/engine.h"
#include "app/frame_rest.h"
#include "app/frame_source.h"
#include "app/shell.h"
#include "app/static_tables.h"
#include "game/doors_portals.h"
#include "game/messages.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/virtual_keys.h"
#include "render/frame_compose.h"
#include "tests/temp_workdir.h"
#include "tools/common/busy_scene.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFrequency = 1'000'000;
constexpr uint64_t kQuarterTick = 4'167;  // counts: a tick every fourth pass, so most passes run none

struct PlayStep {
  uint32_t passes;
  std::vector<int> keys;
  uint64_t counts = kQuarterTick;  // per pass
  bool focused = true;
};

struct Play {
  const char* level;  // the game's level argument, or null for the default level
  std::vector<PlayStep> steps;
};

std::unique_ptr<Engine> Launch(const Play& play, int32_t rest) {
  std::vector<const char*> args = {"tarsk"};
  if (play.level != nullptr) args.push_back(play.level);
  platform::SetCommandLineFromArgs(static_cast<int>(args.size()), args.data());
  auto engine = std::make_unique<Engine>();
  engine->frameRest.enabled = rest;
  const char* error = nullptr;
  if (!LaunchEngine(*engine, &error)) return nullptr;
  return engine;
}

// Runs the play on both engines pass by pass; stops at the first pass whose frames differ, naming it.
void ExpectSameFrames(const Play& play) {
  headless::Reset();
  headless::SetPerformanceFrequency(kFrequency);
  headless::SetPerformanceCounter(0);
  auto resting = Launch(play, 1);
  auto composing = Launch(play, 0);
  ASSERT_TRUE(resting != nullptr && composing != nullptr);
  uint64_t pass = 0;
  uint32_t ms = 0;
  for (const PlayStep& step : play.steps) {
    headless::ReleaseAllKeys();
    for (int key : step.keys) headless::SetKeyDown(key, true);
    headless::SetFocused(step.focused);
    for (uint32_t n = 0; n < step.passes; ++n) {
      ++pass;
      headless::AdvancePerformanceCounter(step.counts);
      ms += 4;  // about 250 passes a second: the FPS figure changes now and then
      headless::SetTickCountMs(ms);
      ASSERT_TRUE(MainLoopPass(*resting)) << "pass " << pass;
      ASSERT_TRUE(MainLoopPass(*composing)) << "pass " << pass;
      ASSERT_EQ(resting->shell.ticksThisPass, composing->shell.ticksThisPass) << "pass " << pass;
      const uint32_t* a = resting->render.frame.pixels;
      const uint32_t* b = composing->render.frame.pixels;
      if (std::memcmp(a, b, sizeof resting->render.frame.pixels) != 0) {
        int32_t at = 0;
        while (a[at] == b[at]) ++at;
        FAIL() << "pass " << pass << ": pixel (" << at % kScreenWidth << ", " << at / kScreenWidth << ") is "
               << std::hex << a[at] << " resting, " << b[at] << " composing every frame";
      }
    }
  }
  EXPECT_EQ(resting->shell.framesPerSecond, composing->shell.framesPerSecond);  // passes are counted alike
  EXPECT_EQ(composing->frameRest.framesComposed, pass);
  EXPECT_LT(resting->frameRest.framesComposed * 2, pass) << "the rule hardly rested";
  ShutDownEngine(*resting);
  ShutDownEngine(*composing);
}

class RestingPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    fs::create_directory_symlink(fs::path(TARSK_SOURCE_DIR) / "assets", "assets");
  }
  void TearDown() override { headless::Reset(); }
  TempWorkDir dir_;
};

using namespace vk;

// The episode's first level: debug lines with a changing FPS figure, every lighting mode, the minimap, the
// corridor and its door, the pause menu, a screenshot, lost focus, passes of several ticks, the hall and a fight.
TEST_F(RestingPlay, AVariedPlayShowsTheSameFramesResting) {
  ExpectSameFrames(Play{nullptr,
                        {
                            {40, {}},           {4, {kF1}},  // the debug lines, with the FPS figure
                            {300, {}},          {4, {kL}},     {40, {}},
                            {4, {kL}},          {40, {kW}},    {4, {kL}},
                            {4, {kM}},          {20, {}},      {4, {kM}},
                            {580, {kW}},                                        // the corridor to the door
                            {4, {kE}},          {80, {}},      {4, {kEscape}},  // the pause menu
                            {60, {}},           {4, {k3}},                      // information HUD
                            {20, {}},           {4, {k1}},                      // resume
                            {2, {kF12}},        {20, {}},      {20, {}, kQuarterTick, false},
                            {10, {kW}, 50'000},               // three ticks a pass
                            {4, {kW}, 0},       {760, {kW}},  // into the hall
                            {4, {kControl}},    {12, {}},      {4, {kControl}},
                            {120, {kRight}},    {4, {k2}},     {4, {kControl}},
                            {30, {kW, kShift}}, {4, {kSpace}}, {200, {}},
                        }});
}

// The closing level starts in its cutscene: captions and fades over the camera's flight, then Tab.
TEST_F(RestingPlay, ACutsceneShowsTheSameFramesResting) {
  ExpectSameFrames(Play{"finale.dat",
                        {
                            {900, {}},
                            {4, {kF1}},
                            {300, {}},
                            {4, {kTab}},
                            {200, {}},
                            {4, {kC}},  // the level's cutscene again
                            {400, {}},
                        }});
}

// A still view on the episode's first level, in its own lighting mode (baked) and with lighting off, composes
// only when the FPS figure changes, though the level's lights animate on every tick.
TEST_F(RestingPlay, AStillViewOnTheFirstLevelRestsWithoutDynamicLight) {
  headless::Reset();
  headless::SetPerformanceFrequency(kFrequency);
  headless::SetPerformanceCounter(0);
  auto engine = Launch(Play{nullptr, {}}, 1);
  ASSERT_TRUE(engine != nullptr);
  ASSERT_EQ(engine->game.lighting.settings.mode, kLightingBaked);
  uint32_t ms = 0;
  for (int32_t mode : {kLightingBaked, kLightingOff}) {
    SCOPED_TRACE(mode);
    engine->game.lighting.settings.mode = mode;
    const uint64_t composedBefore = engine->frameRest.framesComposed;
    const uint32_t intensityBefore = engine->game.lighting.lightAnimCounter;
    for (int32_t pass = 0; pass < 600; ++pass) {  // ten seconds of play, a tick a pass
      headless::AdvancePerformanceCounter(kFrequency / 60 + 1);
      ms += 16;
      headless::SetTickCountMs(ms);
      ASSERT_TRUE(MainLoopPass(*engine));
    }
    EXPECT_NE(engine->game.lighting.lightAnimCounter, intensityBefore) << "the lights did not animate";
    // The first pass after the mode changed, and one for each new FPS figure.
    EXPECT_LE(engine->frameRest.framesComposed - composedBefore, 12u);
  }
  ShutDownEngine(*engine);
}

// What a frame reads, part by part: on the busy lit scene, each change below alters the composed frame, and
// the rest rule, holding the frame from before it, composes again. A part of the frame source left out of
// what the rule compares fails its row here.
struct PartChange {
  const char* part;
  void (*before)(GameState& game);  // set up before the frame is held, or null
  void (*change)(GameState& game);
};

void StartCaption(GameState& game) {
  std::strcpy(game.script.texts[0], "CAPTION");
  game.script.textCount = 1;
  game.cutscene.active = 1;
  game.cutscene.captionIndex = 0;
  game.cutscene.camera = CutsceneCamera{kBusySceneEyeX, kBusySceneEyeY, kBusySceneEyeAngle};
}

// clang-format off
const PartChange kPartChanges[] = {
    {"options", nullptr, [](GameState& g) { g.options.minimapShown ^= 1; }},
    {"grid", nullptr, [](GameState& g) { SetCell(g.world.grid, 30, 30, g.world.grid.cells[30 * kGridSize + 30] == 0 ? 1 : 0); }},
    {"entities", nullptr, [](GameState& g) { for (EntityRecord& e : g.world.entities.records) e.sprite = 0; }},
    {"player", nullptr, [](GameState& g) { g.world.player.angle = (g.world.player.angle + 8) & kAngleMask; }},
    {"ceiling colour", nullptr, [](GameState& g) { g.world.ceilingColour ^= 0x204060; }},
    {"floor colour", nullptr, [](GameState& g) { g.world.floorColour ^= 0x204060; }},
    {"lighting settings", nullptr, [](GameState& g) { g.lighting.settings.flashlightOn ^= 1; }},
    {"lightmap", nullptr, [](GameState& g) { for (uint32_t& c : g.lighting.lightmap) c = 0x808080; }},
    {"light sources", nullptr, [](GameState& g) { for (LightSource& l : g.lighting.lights) l.intensity /= 2; }},
    {"script", StartCaption, [](GameState& g) { g.script.texts[0][0] = 'X'; }},
    {"cutscene", StartCaption, [](GameState& g) { g.cutscene.sceneFade = 8; }},
    {"transition", nullptr, [](GameState& g) { g.transition.fadeLevel = 8; }},
    {"message line", nullptr, [](GameState& g) { ShowMessage(g.message, "MESSAGE", 50, 0xFFFFFF); }},
    // A portal record on the use target's cell: the portal table is never drawn, the prompt it brings is.
    {"use prompt", nullptr, [](GameState& g) {
       const CellPos t = UseTarget(g);
       PortalTable& portals = g.world.portals;
       portals.records[portals.portalCount] = PortalRecord{.cellX = static_cast<uint8_t>(t.x), .cellY = static_cast<uint8_t>(t.y)};
       portals.portalCount += 1;
     }},
};
// clang-format on

void ComposeGameFrame(Engine& engine) {
  const FrameSource source = FrameSourceOf(engine.game);
  ComposeFrame(engine.render, source, engine.atlas, kGameFrameLayers);
  FinishFrame(engine.render.frame, source, kGameFrameLayers);
}

TEST(FrameRestParts, EveryPartAFrameReadsIsCompared) {
  for (const PartChange& row : kPartChanges) {
    SCOPED_TRACE(row.part);
    auto engine = std::make_unique<Engine>();
    BuildStaticTables(*engine);
    BuildBusyLitScene(engine->game, kLightingDynamic);
    if (row.before != nullptr) row.before(engine->game);
    ComposeGameFrame(*engine);
    HoldFrame(engine->frameRest, FrameSourceOf(engine->game), 0);
    ASSERT_TRUE(FrameRepeats(engine->frameRest, FrameSourceOf(engine->game), 0));
    const Framebuffer held = engine->render.frame;

    row.change(engine->game);
    EXPECT_FALSE(FrameRepeats(engine->frameRest, FrameSourceOf(engine->game), 0));
    ComposeGameFrame(*engine);
    EXPECT_NE(std::memcmp(held.pixels, engine->render.frame.pixels, sizeof held.pixels), 0)
        << "the change does not show in the frame";
  }
}

// Changes no frame reads: the rule rests through them, and the frame composed anyway is the same.
TEST(FrameRestParts, WhatNoFrameReadsLetsTheViewRest) {
  struct Unread {
    const char* what;
    int32_t mode;
    void (*change)(GameState& game);
  };
  const Unread unread[] = {
      {"the light animation counter", kLightingDynamic, [](GameState& g) { g.lighting.lightAnimCounter += 7; }},
      {"light intensities with lighting off", kLightingOff,
       [](GameState& g) {
         for (LightSource& l : g.lighting.lights) l.intensity /= 2;
       }},
      {"light intensities in the baked mode", kLightingBaked,
       [](GameState& g) {
         for (LightSource& l : g.lighting.lights) l.intensity /= 2;
       }},
      {"the portal table", kLightingDynamic, [](GameState& g) { g.world.portals.records[15].destX ^= 1; }},
  };
  for (const Unread& row : unread) {
    SCOPED_TRACE(row.what);
    auto engine = std::make_unique<Engine>();
    BuildStaticTables(*engine);
    BuildBusyLitScene(engine->game, row.mode);
    ComposeGameFrame(*engine);
    HoldFrame(engine->frameRest, FrameSourceOf(engine->game), 0);
    const Framebuffer held = engine->render.frame;
    row.change(engine->game);
    EXPECT_TRUE(FrameRepeats(engine->frameRest, FrameSourceOf(engine->game), 0));
    ComposeGameFrame(*engine);
    EXPECT_EQ(std::memcmp(held.pixels, engine->render.frame.pixels, sizeof held.pixels), 0);
  }
}

}  // namespace

// Golden frames, compared pixel for pixel with PNGs under tests/golden/: the built-in level's start view, and
// frames composed as the shell composes them (view, overlay, HUD, pause panel, fade) in a few HUD states.
// Golden frames, compared pixel for pixel with tests/golden/*.png: the built-in level's start view, and the
// cutscene's look over it (caption layouts, the fade).
// Regenerate with TARSK_UPDATE_GOLDEN=1 (then commit the PNG with the reason for the change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/shell.h"
#include "app/static_tables.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "game/options.h"
#include "platform/headless/headless.h"
#include "render/overlay.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "tests/golden_compare.h"
#include "tools/common/png_io.h"
#include "world/text1251.h"
#include "world/texture_atlas.h"
#include "world/world.h"

namespace {

std::string GoldenPath(const char* name) { return std::string(TARSK_SOURCE_DIR) + "/tests/golden/" + name; }

// The build directory: the parent of the programs' folder.
std::string BuildDirPath(const char* name) {
  std::string bin = TARSK_BIN_DIR;
  size_t slash = bin.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : bin.substr(0, slash)) + "/" + name;
}

}  // namespace

void CompareWithGolden(const Framebuffer& frame, const char* name) {
  const std::string golden = GoldenPath(name);
  const char* update = std::getenv("TARSK_UPDATE_GOLDEN");
  if (update != nullptr && std::strcmp(update, "1") == 0) {
    ASSERT_TRUE(WritePng(golden.c_str(), frame.pixels, kScreenWidth, kScreenHeight)) << golden;
    std::printf("TARSK_UPDATE_GOLDEN=1: wrote %s instead of comparing\n", golden.c_str());
    return;
  }
  std::vector<uint32_t> expected(kScreenPixels);
  int w = 0;
  int h = 0;
  ASSERT_TRUE(ReadPng(golden.c_str(), expected.data(), expected.size(), &w, &h))
      << "cannot read " << golden << " (regenerate with TARSK_UPDATE_GOLDEN=1)";
  ASSERT_EQ(w, kScreenWidth);
  ASSERT_EQ(h, kScreenHeight);
  for (int i = 0; i < kScreenPixels; ++i) {
    if (frame.pixels[i] != expected[i]) {
      const std::string actual = BuildDirPath((std::string(name) + ".actual.png").c_str());
      bool written = WritePng(actual.c_str(), frame.pixels, kScreenWidth, kScreenHeight);
      char got[16];
      char want[16];
      std::snprintf(got, sizeof got, "0x%06X", frame.pixels[i]);
      std::snprintf(want, sizeof want, "0x%06X", expected[i]);
      FAIL() << "first differing pixel at (" << i % kScreenWidth << ", " << i / kScreenWidth << "): got " << got
             << ", expected " << want << "; actual frame " << (written ? "written to " : "NOT written to ")
             << actual;
    }
  }
}

namespace {

TEST(GoldenFrame, BuiltInLevelStartView) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBuiltInLevel(engine->game);
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
  CompareWithGolden(engine->render.frame, "builtin_start.png");
}

// Billboards in a walled yard, seen from (352, 1056) facing +x: a grate of see-through cells across the
// yard at depth 224 with a gap in the middle, a pillar in front of it on the left, a striped wall behind.
// A tall figure behind the grate shows through the pane, blended, and is hidden by the frame; a barrel in
// front of the grate is drawn over the pane; on the left a figure behind the grate stands in front of a
// large barrel, farther still, that the pillar's edge cuts; a lamp stands in the gap.
TEST(GoldenFrame, BillboardsAndASeeThroughGrate) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  World& world = engine->game.world;
  for (int y = 12; y <= 20; ++y) SetCell(world.grid, 9, y, y == 16 ? 0 : kCellSeeThrough);
  SetCell(world.grid, 8, 14, 3);  // pillar
  for (int y = 8; y <= 24; ++y) SetCell(world.grid, 16, y, 7);
  world.player.x = 352;
  world.player.y = 1056;
  world.player.angle = 0;
  const EntityRecord entities[] = {
      // x, y, sprite, scale (16.16), distanceSq (rewritten), behaviour
      {652, 1136, 12, 131072, 0, 0},  // depth 300, behind the grate, twice as tall
      {530, 1146, 11, 0, 0, 0},       // depth 178, in front of the grate
      {660, 946, 12, 0, 0, 0},        // depth 308, behind the grate
      {752, 906, 11, 131072, 0, 0},   // depth 400, behind grate and figure, cut by the pillar
      {800, 1056, 10, 0, 0, 0},       // depth 448, in the gap
  };
  int32_t count = 0;
  for (const EntityRecord& e : entities) world.entities.records[count++] = e;
  world.entities.entityCount = count;
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
  CompareWithGolden(engine->render.frame, "billboards_grate.png");
}

// Whole frames through DrawAndPresentFrame on the built-in level, one HUD state each.
struct HudFrame {
  const char* name;
  void (*set)(GameState&);
};

const HudFrame kHudFrames[] = {
    // The start: pistol, crosshair, stats line, weapon box and minimap.
    {"hud_weapons_on.png", [](GameState&) {}},
    // Weapons off: the view, the minimap and the hurt border only.
    {"hud_weapons_off.png",
     [](GameState& g) {
       ApplyWeaponsOffPreset(g.options, g.world.player);
       g.world.player.hurtFlashTimer = 4;
     }},
    // The debug lines under the HUD, the shotgun firing, a key and a low-health bar.
    {"hud_debug_shotgun.png",
     [](GameState& g) {
       g.options.debugHud = 1;
       g.world.player.currentWeapon = kWeaponShotgun;
       g.world.player.muzzleFlashTimer = 3;
       g.world.player.health = 30;
       g.world.player.keys = 1;
       g.world.player.score = 250;
     }},
    // Dead, with the knife, the hurt border and no minimap.
    {"hud_death_panel.png",
     [](GameState& g) {
       g.options.minimapShown = 0;
       g.world.player.currentWeapon = kWeaponKnife;
       g.world.player.health = 0;
       g.world.player.dead = 1;
       g.world.player.hurtFlashTimer = 6;
     }},
    // The pause panel over the HUD.
    {"hud_paused.png", [](GameState& g) { g.options.paused = 1; }},
};

TEST(GoldenFrame, HudStates) {
  for (const HudFrame& c : kHudFrames) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    auto engine = std::make_unique<Engine>();
    BuildStaticTables(*engine);
    BuildBuiltInLevel(engine->game);
    c.set(engine->game);
    DrawAndPresentFrame(*engine);
    CompareWithGolden(engine->render.frame, c.name);
  }
}

// The built-in level's start view with a cutscene running from the player's pose and the captions shown one
// after the other (index 0 first), each run of the frame composed by the shell.
std::unique_ptr<Engine> CutsceneEngine(std::initializer_list<const char*> captions) {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBuiltInLevel(engine->game);
  ScriptData& script = engine->game.script;
  for (const char* caption : captions) std::strcpy(script.texts[script.textCount++], caption);
  CutsceneState& cutscene = engine->game.cutscene;
  const PlayerState& p = engine->game.world.player;
  cutscene.active = 1;
  cutscene.camera = CutsceneCamera{p.x, p.y, p.angle};
  cutscene.captionIndex = 0;
  return engine;
}

void CompareCaptionFrame(const char* caption, const char* golden) {
  auto engine = CutsceneEngine({caption});
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
  DrawOverlay(engine->render.frame, FrameSourceOf(engine->game), 60);
  CompareWithGolden(engine->render.frame, golden);
}

// Two words with a line break: centred at rows 160 and 170.
TEST(GoldenFrame, CaptionTwoWordsOnTwoLines) {
  CompareCaptionFrame(Cp1251("ДОБРО\nПОЖАЛОВАТЬ").data(), "caption_two_lines.png");
}

// 50 characters without a break: 38 on the first line (cut inside a word), 12 on the second.
TEST(GoldenFrame, CaptionHardBreakAfterThirtyEightCharacters) {
  CompareCaptionFrame(Cp1251("СИГНАЛ ИДЁТ С НИЖНЕГО УРОВНЯ, НАДО СПУСТИТЬСЯ ВНИЗ").data(),
                      "caption_hard_break.png");
}

// A line of exactly 38 characters and then a break: the break makes an empty second line.
TEST(GoldenFrame, CaptionExactLineThenBreakLeavesAnEmptyLine) {
  CompareCaptionFrame(Cp1251("ВСЕ ДВЕРИ ЗАПЕРТЫ, КРОМЕ ОДНОЙ В КОНЦЕ\nИДИ К НЕЙ").data(),
                      "caption_exact_line.png");
}

// A leading break leaves the first line empty; text past the third line is not shown.
TEST(GoldenFrame, CaptionLeadingBreakAndNoFourthLine) {
  CompareCaptionFrame(Cp1251("\nДВА\nТРИ\nЧЕТЫРЕ").data(), "caption_leading_break.png");
}

// The whole frame as the shell composes it: the presentation, then the cutscene fade at 8 over view, bars and
// caption alike.
TEST(GoldenFrame, CutsceneFadeDarkensTheWholePresentation) {
  headless::Reset();
  auto engine = CutsceneEngine({Cp1251("ПОЛОВИНА ТЕМНОТЫ").data()});
  engine->game.cutscene.sceneFade = 8;
  DrawAndPresentFrame(*engine);
  CompareWithGolden(engine->render.frame, "cutscene_fade_8.png");
  headless::Reset();
}

}  // namespace

// tarsk-edit's live view through the real preview server: a batch edits the episode's first level and writes
// the view, which must be, pixel for pixel, the game's own frame of the built level from the same pose.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "game/game_tick.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "light/light_anim.h"
#include "render/frame_compose.h"
#include "render/raycaster.h"
#include "tests/program_runner.h"
#include "tests/temp_workdir.h"
#include "tools/common/png_io.h"
#include "tools/edit/edit_commands.h"
#include "world/texture_atlas.h"

namespace {

const std::string kSource = TARSK_SOURCE_DIR;

bool Built(const char* program) { return access(ProgramPath(program).c_str(), X_OK) == 0; }

TEST(EditView, TheBatchViewOfAnEditedLevelIsTheGamesFrameOfTheBuiltLevel) {
  if (!Built("tarsk") || !Built("tarsk-edit")) GTEST_SKIP() << "the game or the editor is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  // The edits show in the view: a wall ahead, another texture, an enemy in sight; the level is lit (mode 2).
  const int32_t x = 2 * 64 + 32, y = 15 * 64 + 32, angle = 10;
  std::FILE* f = std::fopen("edits.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f,
               "cell 6 14 7\nrect 8 16 9 16 12\nentity add enemy 500 980\ncamera %d %d %d\n"
               "view edited.png mode=2 phase=5\nbuild edited.dat\n",
               x, y, angle);
  std::fclose(f);
  ProgramRun run = RunProgram("tarsk-edit", {"--batch", "edits.txt", kSource + "/assets/src/map.toml"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The game: the same textures (the pack beside the level), the built level loaded, the pose, 5 light steps.
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  auto pack = std::make_unique<TexturePackStaging>();
  ASSERT_EQ(LoadTexturePackFrom((kSource + "/assets/textures/texturepack.bin").c_str(), engine->atlas, *pack), 1);
  ASSERT_EQ(LoadLevelFromExactPath(engine->game, "edited.dat", kUseFileStartPose, 0, 0), 1);
  engine->game.lighting.settings.mode = 2;
  PlayerState& p = engine->game.world.player;
  p.x = x;
  p.y = y;
  p.angle = angle;
  for (int t = 0; t < 5; ++t) AnimateLights(engine->game.lighting, engine->game.trig);
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);

  std::vector<uint32_t> got(kScreenPixels);
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng("edited.png", got.data(), got.size(), &w, &h));
  ASSERT_EQ(w * h, kScreenPixels);
  for (int i = 0; i < kScreenPixels; ++i) {
    ASSERT_EQ(got[i], engine->render.frame.pixels[i])
        << "first differing pixel at (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
  }
}

// The first differing pixel of a PNG and a frame, or "" when they are equal.
std::string FrameDifference(const char* png, const uint32_t* pixels) {
  std::vector<uint32_t> got(kScreenPixels);
  int w = 0, h = 0;
  if (!ReadPng(png, got.data(), got.size(), &w, &h) || w * h != kScreenPixels) return "cannot read it";
  for (int i = 0; i < kScreenPixels; ++i) {
    if (got[i] != pixels[i])
      return "first differing pixel at (" + std::to_string(i % kScreenWidth) + ", " +
             std::to_string(i / kScreenWidth) + ")";
  }
  return "";
}

// Lights, the lightmap and a cutscene added to a new level: the view in each lighting mode is the game's frame
// of the built level, and the view at a tick of the cutscene is the game's cutscene after as many ticks, drawn
// with the cutscene look.
TEST(EditView, LightsAndACutsceneShowAsTheGameShowsTheBuiltLevel) {
  if (!Built("tarsk") || !Built("tarsk-edit")) GTEST_SKIP() << "the game or the editor is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  std::FILE* f = std::fopen("scene.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "rect 6 4 6 12 1\ncell 9 9 3\n"
      "light add 400 300 radius=300 intensity=220 colour=0xFF8040\n"
      "light add 500 600 radius=250 type=pulse flicker=on colour=0x40FF40\n"
      "lighting mode=baked ambient=30 flashlight=off\n"
      "lightmap fill 0 0 0x303848\nlightmap rect 2 2 5 5 0x806040\n"
      "text add \"Где-то\\nздесь\"\nevent add 0 show-caption 0 30\n"
      "event add 0 move-camera 300 500 40\nevent add 10 turn-camera 128 20\n"
      "event add 30 fade 12 20\nevent add 80 end\ncutscene autostart on\n"
      "camera 200 400 20\n"
      "view off.png mode=0\nview baked.png mode=1 phase=7\nview dynamic.png mode=2 phase=7\n"
      "view t1.png mode=0 tick=1\nview t25.png mode=0 tick=25\nview t60.png mode=0 tick=60\n"
      "build scene.dat\n",
      f);
  std::fclose(f);
  ProgramRun run = RunProgram("tarsk-edit", {"--batch", "scene.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    auto engine = std::make_unique<Engine>();
    BuildStaticTables(*engine);
    ASSERT_EQ(LoadLevelFromExactPath(engine->game, "scene.dat", kUseFileStartPose, 0, 0), 1);
    engine->game.lighting.settings.mode = mode;
    PlayerState& p = engine->game.world.player;
    p.x = 200;
    p.y = 400;
    p.angle = 20;
    for (int t = 0; t < (mode == 0 ? 1 : 7); ++t) AnimateLights(engine->game.lighting, engine->game.trig);
    RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
    const char* png[] = {"off.png", "baked.png", "dynamic.png"};
    EXPECT_EQ(FrameDifference(png[mode], engine->render.frame.pixels), "");
  }
  for (int tick : {1, 25, 60}) {
    SCOPED_TRACE(tick);
    auto engine = std::make_unique<Engine>();
    BuildStaticTables(*engine);
    ASSERT_EQ(LoadLevelFromExactPath(engine->game, "scene.dat", kUseFileStartPose, 0, 0), 1);
    for (int t = 0; t < tick; ++t) GameTick(engine->game);
    ASSERT_EQ(engine->game.cutscene.active, 1);
    engine->game.lighting.settings.mode = 0;
    ComposeFrame(engine->render, FrameSourceOf(engine->game), engine->atlas, PreviewFrameLayers(true));
    const std::string png = "t" + std::to_string(tick) + ".png";
    EXPECT_EQ(FrameDifference(png.c_str(), engine->render.frame.pixels), "");
  }
}

// A texture imported into a slot shows in the next view at once, as the game shows the level with the pack saved.
TEST(EditView, AnImportedTextureShowsAtOnceAsTheGameShowsItsPack) {
  if (!Built("tarsk") || !Built("tarsk-edit")) GTEST_SKIP() << "the game or the editor is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  std::vector<uint32_t> picture(kTextureTexels);
  for (int i = 0; i < kTextureTexels; ++i)
    picture[static_cast<size_t>(i)] = (i % 128 < 64) != (i / 128 < 64) ? 0x2040E0u : 0xF0F0F0u;
  ASSERT_TRUE(WritePng("checks.png", picture.data(), kTextureSize, kTextureSize));
  std::FILE* f = std::fopen("textures.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "camera 160 160 20\nview before.png\ntexture import 1 checks.png\nview after.png\n"
      "texture save pack.bin\nbuild level.dat\n",
      f);
  std::fclose(f);
  ProgramRun run = RunProgram("tarsk-edit", {"--batch", "textures.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  auto pack = std::make_unique<TexturePackStaging>();
  ASSERT_EQ(LoadTexturePackFrom("pack.bin", engine->atlas, *pack), 1);
  ASSERT_EQ(LoadLevelFromExactPath(engine->game, "level.dat", kUseFileStartPose, 0, 0), 1);
  PlayerState& p = engine->game.world.player;
  p.x = 160;
  p.y = 160;
  p.angle = 20;
  AnimateLights(engine->game.lighting, engine->game.trig);
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
  EXPECT_EQ(FrameDifference("after.png", engine->render.frame.pixels), "");
  EXPECT_NE(FrameDifference("before.png", engine->render.frame.pixels), "") << "the import changed nothing";
}

TEST(EditView, TheBlockNameIsGoneOnceServedAndAServerThatEndsIsStartedAgain) {
  if (!Built("tarsk")) GTEST_SKIP() << "the game is not built";
  auto session = std::make_unique<EditSession>();
  session->view.enginePath = ProgramPath("tarsk");
  NewLevel(session->model);
  std::string why;
  ASSERT_TRUE(RenderLiveView(session->view, session->model, ViewOptions{}, &why)) << why;
  // However the editor ends from here on, no block is left behind: the server holds the only other mapping.
  EXPECT_NE(access(("/dev/shm/" + session->view.client.name).c_str(), F_OK), 0);
  const std::vector<uint32_t> first(session->view.client.block->frame,
                                    session->view.client.block->frame + kScreenPixels);

  kill(static_cast<pid_t>(session->view.client.server.handle), SIGKILL);
  ASSERT_TRUE(WaitForPreviewServer(session->view.client, 10'000));
  ASSERT_TRUE(RenderLiveView(session->view, session->model, ViewOptions{}, &why)) << why;
  EXPECT_EQ(session->view.restarts, 1);
  EXPECT_NE(session->view.status.find("the view's server ended (exit code 137); started again"), std::string::npos)
      << session->view.status;
  EXPECT_TRUE(std::equal(first.begin(), first.end(), session->view.client.block->frame));
  StopLiveView(session->view);
  EXPECT_FALSE(session->view.client.server.running);
}

}  // namespace

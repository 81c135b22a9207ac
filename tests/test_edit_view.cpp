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
#include "app/static_tables.h"
#include "game/level_file.h"
#include "game/level_load.h"
#include "light/light_anim.h"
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
  RenderView(engine->render, engine->game, engine->atlas);

  std::vector<uint32_t> got(kScreenPixels);
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng("edited.png", got.data(), got.size(), &w, &h));
  ASSERT_EQ(w * h, kScreenPixels);
  for (int i = 0; i < kScreenPixels; ++i) {
    ASSERT_EQ(got[i], engine->render.frame.pixels[i])
        << "first differing pixel at (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
  }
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

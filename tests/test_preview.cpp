// The preview server, run as a real process (build/bin/tarsk --preview:NAME) and driven through the editor's
// side in tools/common/preview_client; the request copy and checks also in-process, against a hostile writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "game/level_file.h"
#include "game/level_install.h"
#include "game/level_load.h"
#include "light/light_anim.h"
#include "preview/preview_block.h"
#include "preview/preview_server.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "temp_workdir.h"
#include "tests/program_runner.h"
#include "tools/common/level_writer.h"
#include "tools/common/png_io.h"
#include "tools/common/preview_client.h"
#include "world/texture_atlas.h"

namespace {

// Every test that needs a real server or the tool first checks that this program exists, and skips
// itself when it does not.
const std::string kEngine = std::string(TARSK_BIN_DIR) + "/tarsk";
constexpr int kTimeoutMs = 10'000;  // only ever reached when something is broken
// Written over the whole frame before a request or state that must draw nothing; a pixel that no
// longer holds it was written by the server.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// X_OK asks for permission to execute, so a file that is there but cannot be run counts as not
// built.
bool EngineBuilt() { return access(kEngine.c_str(), X_OK) == 0; }

// Stops at the first difference, so a wrong frame gives one message instead of one for each pixel.
// Index 2 * kScreenWidth + 5 is reported as (5, 2). The failure is not fatal: the calling test
// goes on.
void ExpectSameFrame(const uint32_t* got, const uint32_t* want, const char* what) {
  for (int i = 0; i < kScreenPixels; ++i) {
    if (got[i] != want[i]) {
      ADD_FAILURE() << what << ": first differing pixel at (" << i % kScreenWidth << ", " << i / kScreenWidth
                    << "): 0x" << std::hex << got[i] << " instead of 0x" << want[i];
      return;
    }
  }
}

// The frame the game itself draws of the built-in level from its start pose.
std::vector<uint32_t> BuiltInStartFrame() {
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  BuildBuiltInLevel(engine->game);
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);
  // The pixels are copied out because the engine, and its frame with it, is freed on return.
  return std::vector<uint32_t>(engine->render.frame.pixels, engine->render.frame.pixels + kScreenPixels);
}

// A block with a valid request for the built-in level, and a server started on it on demand.
class PreviewServerTest : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, but gtest still calls
  // TearDown, so ClosePreviewClient must also cope with a client for which no block was made.
  void SetUp() override {
    if (!EngineBuilt()) GTEST_SKIP() << kEngine << " is not built";
    std::string why;
    // The test's own process id is given as the editor's, so the server finds a living editor for
    // as long as the test runs. The block must exist before the lines below, as block()
    // dereferences the client's pointer.
    ASSERT_TRUE(
        CreatePreviewBlock(client_, UniquePreviewName("tarsk-test"), static_cast<uint32_t>(getpid()), &why))
        << why;
    level_ = std::make_unique<LevelStaging>();
    StageBuiltInLevel(*level_);
    FillPreviewRequest(block(), *level_);
    block().textureGeneration = kNoTextureGeneration;
    block().lightPhase = 1;
  }
  void TearDown() override { ClosePreviewClient(client_); }

  PreviewBlock& block() { return *client_.block; }
  // May be called again once the last server has ended; the block stays and is opened anew. A
  // failed assertion leaves only this helper, not the test that called it.
  void Start() {
    std::string why;
    ASSERT_TRUE(StartPreviewServer(client_, kEngine, &why)) << why;
  }
  // The server's exit code once it has ended by itself; -1 when it does not end.
  int ExitCodeOfEnd() { return WaitForPreviewServer(client_, kTimeoutMs) ? client_.exitCode : -1; }
  // A wait of 0 ms is a plain poll. When it finds the server ended, the client holds the exit code
  // afterwards, which the hostile writer test reads.
  bool ServerRunning() { return !WaitForPreviewServer(client_, 0); }

  PreviewClient client_;
  // Kept for the whole test so that the request can be filled again from the same level after a
  // case has spoiled it.
  std::unique_ptr<LevelStaging> level_;
};

// The server has to refuse at the open, so no request is posted here. Each fault is put right
// before the next one is made; otherwise an exit with code 2 could come from the earlier fault and
// prove nothing about the new one.
TEST_F(PreviewServerTest, RefusesABadBlockOrEditorAtOnce) {
  block().version = 1;
  Start();
  EXPECT_EQ(ExitCodeOfEnd(), 2) << "version 1";

  block().version = kPreviewVersion;
  block().magic[3] = 'X';
  Start();
  EXPECT_EQ(ExitCodeOfEnd(), 2) << "magic TKPX";

  block().magic[3] = 'V';
  block().editorProcessId = 0x7FFFFFFF;  // above any pid_max: names no process
  Start();
  EXPECT_EQ(ExitCodeOfEnd(), 2) << "no such editor process";

  // This client gets only a name and never a block, so the server looks for a shared object that
  // does not exist.
  PreviewClient missing;
  missing.name = UniquePreviewName("tarsk-test-missing");
  std::string why;
  ASSERT_TRUE(StartPreviewServer(missing, kEngine, &why)) << why;
  EXPECT_TRUE(WaitForPreviewServer(missing, kTimeoutMs));
  EXPECT_EQ(missing.exitCode, 2) << "no block of that name";
}

TEST_F(PreviewServerTest, RefusesAnObjectSmallerThanTheBlock) {
  // A valid header in an object one byte short: reading the lightmap would fault, so the open must refuse.
  std::string name = UniquePreviewName("tarsk-test-short");
  // O_EXCL makes the call fail if the name is already taken, so the test cannot resize an object
  // that belongs to something else.
  int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kPreviewBlockBytes - 1)), 0);
  // The first 16 bytes come from the fixture's good block, which leaves the size as the only
  // reason to refuse.
  ASSERT_EQ(pwrite(fd, client_.block, 16, 0), 16);
  close(fd);
  PreviewClient shortBlock;
  shortBlock.name = name;
  std::string why;
  ASSERT_TRUE(StartPreviewServer(shortBlock, kEngine, &why)) << why;
  EXPECT_TRUE(WaitForPreviewServer(shortBlock, kTimeoutMs));
  EXPECT_EQ(shortBlock.exitCode, 2);
  // The object was made by hand and not through CreatePreviewBlock, so the test removes the name
  // itself; otherwise it would outlive the process.
  shm_unlink(("/" + name).c_str());
}

// One way to make a valid request invalid. The member is a plain function pointer, so a spoiler
// can be a lambda without captures and can change nothing but the block it is given.
struct BadRequest {
  const char* what;
  void (*spoil)(PreviewBlock&);
};

// Many values lie just past a limit, to catch a comparison that is off by one: coordinates end at
// 2047, so 2048 is tried, and grid byte 1023 is the last cell, so a check that stops early misses
// it. A case that spoils a record also raises the count to cover it, because records past the
// count are not checked.
const BadRequest kBadRequests[] = {
    {"cameraX 2048", [](PreviewBlock& b) { b.cameraX = 2048; }},
    {"cameraY 0xFFFFFFFF", [](PreviewBlock& b) { b.cameraY = 0xFFFFFFFF; }},
    {"entityCount 33", [](PreviewBlock& b) { b.entityCount = 33; }},
    {"grid byte 16", [](PreviewBlock& b) { b.grid[1023] = 16; }},
    {"sprite 16",
     [](PreviewBlock& b) {
       // The first record is valid and only the second is bad, so a check that looks at record 0
       // alone would let this through.
       b.entityCount = 2;
       b.entities[0] = {100, 100, 3, 0, 0, 0};
       b.entities[1] = {100, 100, 16, 0, 0, 0};
     }},
    {"entity x 2048",
     [](PreviewBlock& b) {
       b.entityCount = 1;
       b.entities[0] = {2048, 100, 3, 0, 0, 0};
     }},
    {"entity y -1",
     [](PreviewBlock& b) {
       b.entityCount = 1;
       b.entities[0] = {100, -1, 3, 0, 0, 0};
     }},
    {"entity scale 16.0 + 1",
     [](PreviewBlock& b) {
       // Scales have 16 fraction bits: 16.0 is 16 * 65536 = 1048576, so 1048577 is the smallest
       // value above it.
       b.entityCount = 1;
       b.entities[0] = {100, 100, 3, 1048577, 0, 0};
     }},
    {"lightingMode 3", [](PreviewBlock& b) { b.lightingMode = 3; }},
    {"ambient 256", [](PreviewBlock& b) { b.ambient = 256; }},
    {"flashlightOn 2", [](PreviewBlock& b) { b.flashlightOn = 2; }},
    {"flashlightRange 31", [](PreviewBlock& b) { b.flashlightRange = 31; }},
    {"flashlightRange 2049", [](PreviewBlock& b) { b.flashlightRange = 2049; }},
    {"flashlightIntensity 256", [](PreviewBlock& b) { b.flashlightIntensity = 256; }},
    {"flashlightCone 0", [](PreviewBlock& b) { b.flashlightCone = 0; }},
    {"flashlightCone 97", [](PreviewBlock& b) { b.flashlightCone = 97; }},
    {"lightCount 14", [](PreviewBlock& b) { b.lightCount = 14; }},
    {"light radius 0",
     [](PreviewBlock& b) {
       b.lightCount = 1;
       b.lights[0] = {100, 100, 0, 200, 200, 1, 1, 0xFFFFFF, 0, 0};
     }},
    {"light x 2048",
     [](PreviewBlock& b) {
       b.lightCount = 1;
       b.lights[0] = {2048, 100, 64, 200, 200, 1, 1, 0xFFFFFF, 0, 0};
     }},
    {"light type 3",
     [](PreviewBlock& b) {
       b.lightCount = 1;
       b.lights[0] = {100, 100, 64, 200, 200, 3, 1, 0xFFFFFF, 0, 0};
     }},
    {"light flags 8",
     [](PreviewBlock& b) {
       b.lightCount = 1;
       b.lights[0] = {100, 100, 64, 200, 200, 1, 8, 0xFFFFFF, 0, 0};
     }},
    {"light colour 0x1000000",
     [](PreviewBlock& b) {
       b.lightCount = 1;
       b.lights[0] = {100, 100, 64, 200, 200, 1, 1, 0x1000000, 0, 0};
     }},
    {"lightmap top byte", [](PreviewBlock& b) { b.lightmap[517] = 0x01282828; }},
    {"cutsceneFade 17 with the look",
     [](PreviewBlock& b) {
       // The fade counts only while the look is on, so both must be set; 17 is one above the
       // largest allowed value, 16.
       b.cutsceneLook = 1;
       b.cutsceneFade = 17;
     }},
};

TEST_F(PreviewServerTest, ABadRequestEndsTheServerWithCode2LeavingStateAndFrame) {
  for (const BadRequest& c : kBadRequests) {
    SCOPED_TRACE(c.what);
    // Fills the request again from the good level, so that the value spoiled by the last case
    // cannot cause this refusal. Every case also needs a new server, as the refusal ended the
    // previous one.
    FillPreviewRequest(block(), *level_);
    block().cutsceneLook = 0;
    block().cutsceneFade = 0;
    c.spoil(block());
    std::fill(std::begin(block().frame), std::end(block().frame), kUntouched);
    Start();
    // The client has to notice that the server has gone, rather than wait out the timeout.
    EXPECT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kServerEnded);
    EXPECT_EQ(client_.exitCode, 2);
    // The state word still says posted: a refused request is never marked as answered, so an
    // editor cannot take the old frame for a new one.
    EXPECT_EQ(LoadPreviewState(block()), kPreviewRequestPosted);
    bool untouched = std::all_of(std::begin(block().frame), std::end(block().frame),
                                 [](uint32_t p) { return p == kUntouched; });
    EXPECT_TRUE(untouched);
  }
}

TEST_F(PreviewServerTest, ServesRequestsWithTheirLenientFieldsAndTextureGenerations) {
  // The frame drawn in this process is the yardstick: the server's first two answers must equal it
  // pixel for pixel, although the block holds values that would change the picture if they were
  // used.
  const std::vector<uint32_t> reference = BuiltInStartFrame();
  // Textures the first request must ignore: its generation is the server's starting "none copied".
  std::fill(&block().textures[0][0], &block().textures[0][0] + kTextureSlots * kTextureTexels, 0x00FF00u);
  Start();
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  ExpectSameFrame(block().frame, reference.data(), "generation 0xFFFFFFFF: the generated textures");

  // Without the look the fade is never checked; records past entityCount are neither checked nor drawn.
  block().cutsceneFade = 17;
  for (EntityRecord& e : block().entities) e = {-1, 5000, 0xFFFFFFFF, -1, 0xFFFFFFFF, 0xFFFFFFFF};
  block().entityCount = 0;
  // 512 * 7 = 3584, whose low 9 bits are 0, so the view is the same as at angle 0.
  block().cameraAngle = 512 * 7;  // only the low 9 bits count
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  ExpectSameFrame(block().frame, reference.data(), "fade 17 without the look, garbage records, angle 3584");

  // Any generation other than the one the server holds makes it copy the block's textures, which
  // are all pure green at this point.
  block().textureGeneration = 7;
  // A billboard of slot 1 (generated as red brick) 100 units ahead: it shows the copied textures too.
  block().entities[0] = {
      static_cast<int32_t>(block().cameraX) + 100, static_cast<int32_t>(block().cameraY), 1, 0, 0, 0};
  block().entityCount = 1;
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  // Copied because later requests draw over the block's frame, and the repeated generation is
  // compared with this one.
  const std::vector<uint32_t> green(block().frame, block().frame + kScreenPixels);
  constexpr int kNearWall = 120 * kScreenWidth + 10;  // the brick wall on the left, close by
  constexpr int kBillboard = 125 * kScreenWidth + 160;
  for (int at : {kNearWall, kBillboard}) {
    // Pure green, shaded or not, has no red or blue bits. The check for non-zero below is needed
    // too, since a black pixel would pass this one.
    EXPECT_EQ(green[at] & 0xFF00FFu, 0u) << std::hex << green[at] << " at " << std::dec << at;
    EXPECT_NE(green[at], 0u) << at;
  }

  // The same generation again: the changed textures are not copied.
  std::fill(&block().textures[0][0], &block().textures[0][0] + kTextureSlots * kTextureTexels, 0x0000FFu);
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  ExpectSameFrame(block().frame, green.data(), "repeated generation");

  // A new number makes the server take the blue textures written above, so now the red and green
  // bits must be empty.
  block().textureGeneration = 8;
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  EXPECT_EQ(block().frame[kNearWall] & 0xFFFF00u, 0u);
  EXPECT_NE(block().frame[kNearWall], 0u);

  EXPECT_EQ(StopPreviewServer(client_, kTimeoutMs), 0);
}

TEST_F(PreviewServerTest, AnObjectShrunkWhileServingEndsTheServerWithCode2) {
  // An editor that shrinks the object after the open leaves mapped bytes that fault (SIGBUS) when touched;
  // the server refuses that block as it refuses a short one at the start. Only the first page stays, so the
  // state word can still be posted.
  Start();
  // A served frame proves that the server has opened and mapped the whole object, so the shrink
  // below hits a running server and not its check at the start.
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  int fd = shm_open(("/" + client_.name).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  close(fd);
  // The state is published directly and nothing else in the block is touched: this process maps
  // the same object, so its own access past the first page would fault as well.
  PublishPreviewState(block(), kPreviewRequestPosted);
  EXPECT_EQ(ExitCodeOfEnd(), 2);
}

TEST_F(PreviewServerTest, StaysIdleOnStates0And2AndQuitsOn3) {
  Start();
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  // 4 and 0xFFFFFFFF stand for states without a meaning; the server must treat them like 0 and 2
  // and neither draw, end nor change the word.
  for (uint32_t idle : {0u, 2u, 4u, 0xFFFFFFFFu}) {
    std::fill(std::begin(block().frame), std::end(block().frame), kUntouched);
    PublishPreviewState(block(), idle);
    // Gives the server time to react wrongly. A slow machine can hide a fault here but cannot make
    // a good server fail.
    usleep(30'000);
    EXPECT_EQ(LoadPreviewState(block()), idle);
    EXPECT_TRUE(ServerRunning()) << idle;
    EXPECT_EQ(block().frame[0], kUntouched) << idle;
  }
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);  // 1 again: the next frame
  EXPECT_NE(block().frame[0], kUntouched);
  EXPECT_EQ(StopPreviewServer(client_, kTimeoutMs), 0);
}

TEST_F(PreviewServerTest, EndsWithCode0WhenTheEditorProcessEnds) {
  // The child plays the editor, so that it can be killed while the test itself lives on. It only
  // sleeps; the loop is there because pause() returns after a handled signal.
  pid_t editor = fork();
  ASSERT_GE(editor, 0);
  if (editor == 0) {
    for (;;) pause();
  }
  block().editorProcessId = static_cast<uint32_t>(editor);
  Start();
  // The frame shows that the server accepted this editor, so the end that follows comes from
  // losing it and not from a refusal, which would give code 2.
  ASSERT_EQ(RequestPreviewFrame(client_, kTimeoutMs), PreviewWait::kFrameDone);
  kill(editor, SIGKILL);
  // A killed child stays a zombie, with its process id still in use, until its parent collects it;
  // without this the editor could still seem to exist.
  waitpid(editor, nullptr, 0);
  EXPECT_EQ(ExitCodeOfEnd(), 0);
}

// Stops and joins a writer thread however the test ends.
struct WriterThread {
  std::atomic<bool> stop{false};
  std::thread thread;
  // The flag must be set before the join, or the join would wait for ever. Without the join, a
  // failed assertion that leaves the test would destroy a running std::thread, which ends the
  // whole program.
  ~WriterThread() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

// Spoils one request field at a time, as fast as it can until told to stop: a value out of range for a
// moment, then the valid one again for longer, so that some requests are copied valid and some not.
void RewriteRequestFields(PreviewBlock* block, std::atomic<bool>* stop, uint32_t seed) {
  // A fixed seed repeats the order of the fields; how the writes fall between the server's reads
  // still differs from run to run.
  std::mt19937 random(seed);
  // The fence emits no instruction but keeps the compiler from removing the otherwise empty loop.
  auto hold = [](int spins) {
    for (int spin = 0; spin < spins; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
  };
  // atomic_ref makes the stores atomic although the block's fields are plain, so no half-written
  // value is seen. The bad value stands for 2000 spins and the good one for 6000, so a field being
  // flipped is bad about a quarter of the time. Both values must have the field's exact type,
  // hence the suffixes and uint8_t below.
  auto flip = [&]<typename T>(T& field, T good, T bad) {
    std::atomic_ref<T>(field).store(bad, std::memory_order_relaxed);
    hold(2000);
    std::atomic_ref<T>(field).store(good, std::memory_order_relaxed);
    hold(6000);
  };
  while (!stop->load()) {
    switch (random() % 8) {
      case 0: flip(block->entityCount, 1u, 0xFFFFFFFFu); break;
      case 1: flip(block->lightCount, 1u, 200u); break;
      case 2: flip(block->cameraX, 300u, 0x7FFFFFFFu); break;
      case 3: flip(block->entities[0].sprite, 3u, 0xFFFFu); break;
      case 4: flip(block->lights[0].radius, 64, 0); break;
      case 5: flip(block->lightingMode, 1u, 9u); break;
      case 6: flip(block->lightmap[random() % kCellCount], 0x282828u, 0xFF282828u); break;
      default: flip(block->grid[random() % kCellCount], uint8_t{1}, uint8_t{0xEE}); break;
    }
  }
}

// Runs the server's copy and checks in this process, where the installed state can be inspected
// after each request. A field that is checked in shared memory and read again later could change
// in between; the loop looks for such a value in the game state.
TEST(PreviewRequestCopy, AHostileWriterGetsNoOutOfRangeValueInstalled) {
  auto engine = std::make_unique<Engine>();
  StartPreviewRenderer(*engine);
  auto block = std::make_unique<PreviewBlock>();
  auto level = std::make_unique<LevelStaging>();
  StageBuiltInLevel(*level);
  FillPreviewRequest(*block, *level);
  // The writer sets both counts to 1 as their good value, so record 0 of each list must be valid,
  // or every request would be refused.
  block->lights[0] = {100, 100, 64, 200, 200, 1, 1, 0xFFFFFF, 0, 0};
  block->entities[0] = {200, 200, 3, 0, 0, 0};
  PreviewServer server;
  server.block = block.get();

  // Declared after the block, so it is destroyed first: the thread is joined before the memory it
  // writes to is freed.
  WriterThread writer;
  writer.thread = std::thread(RewriteRequestFields, block.get(), &writer.stop, 11u);
  int served = 0;
  int refused = 0;
  const GameState& game = engine->game;
  for (int i = 0; i < 3000; ++i) {
    PublishPreviewState(*block, kPreviewRequestPosted);
    // 0 means refused. Only an accepted request is inspected below, since only that one should
    // have installed new values.
    if (ServePreviewRequest(server, *engine) == 0) {
      ++refused;
      continue;
    }
    ++served;
    const World& w = game.world;
    // The cast turns a negative count into a huge one, so one comparison covers both ends: -1
    // becomes 4294967295 and fails.
    ASSERT_LE(static_cast<uint32_t>(w.entities.entityCount), 32u);
    for (int32_t e = 0; e < w.entities.entityCount; ++e) ASSERT_LT(w.entities.records[e].sprite, 16u);
    for (uint8_t code : w.grid.cells) ASSERT_LE(code, 15);
    ASSERT_LT(static_cast<uint32_t>(w.player.x), 2048u);
    ASSERT_LE(static_cast<uint32_t>(game.lighting.settings.mode), 2u);
    // The level's lights are in slots 1 to kMaxLevelLights, so slot 0 is left out.
    for (int32_t s = 1; s <= kMaxLevelLights; ++s) {
      const LightSource& l = game.lighting.lights[s];
      // A light with no flags is accepted whatever its radius; any other must lie in 1..2048.
      ASSERT_TRUE(l.flags == 0 || (l.radius >= 1 && l.radius <= 2048)) << s;
    }
    for (uint32_t colour : game.lighting.lightmap) ASSERT_EQ(colour >> 24, 0u);
  }
  // Both outcomes must have happened, or the writer did not race the server at all.
  EXPECT_GT(served, 0);
  // The bad values are held long enough to make refusals likely within 3000 rounds; changing the
  // spin counts or the number of rounds can upset either of these two checks.
  EXPECT_GT(refused, 0);
}

TEST_F(PreviewServerTest, AHostileWriterCannotCrashTheServer) {
  block().lights[0] = {100, 100, 64, 200, 200, 1, 1, 0xFFFFFF, 0, 0};
  Start();
  {
    WriterThread writer;
    writer.thread = std::thread(RewriteRequestFields, &block(), &writer.stop, 5u);
    for (int i = 0; i < 300; ++i) {
      // Leaving early is no failure: a request copied while a field was bad rightly ends the
      // server.
      if (RequestPreviewFrame(client_, kTimeoutMs) != PreviewWait::kFrameDone) break;
    }
  }
  // By now the inner scope has joined the writer. A server still alive is stopped and gives its
  // code; for one that ended earlier, the poll in ServerRunning has left the code in the client.
  int code = ServerRunning() ? StopPreviewServer(client_, kTimeoutMs) : client_.exitCode;
  EXPECT_TRUE(code == 0 || code == 2) << "exit code " << code << " (128 + n: killed by signal n)";
}

TEST(PreviewOpen, RefusesNamesTooLongOrHoldingASlash) {
  PreviewClient client;
  // Leaves room for a unique ending, then the resize cuts or pads the name to exactly the limit,
  // so that one more character is the first length to be refused.
  std::string longest(kMaxPreviewNameChars - 20, 'n');
  longest += UniquePreviewName("");
  longest.resize(kMaxPreviewNameChars, 'n');
  std::string why;
  ASSERT_TRUE(CreatePreviewBlock(client, longest, static_cast<uint32_t>(getpid()), &why)) << why;
  PreviewServer server;
  EXPECT_EQ(OpenPreviewServer(longest.c_str(), server), 1) << "248 characters";
  // Closed here because the same server object is used again for the refusals, after which its
  // block must be null.
  ClosePreviewServer(server);
  EXPECT_EQ(OpenPreviewServer((longest + "n").c_str(), server), 0) << "249 characters";
  EXPECT_EQ(OpenPreviewServer(("x/" + longest).c_str(), server), 0);
  EXPECT_EQ(OpenPreviewServer("", server), 0);
  EXPECT_EQ(server.block, nullptr);
  ClosePreviewClient(client);
}

// ---- tarsk-preview ----

using ToolRun = ProgramRun;

// The arguments go into the command line as they stand, so a case with a space in a value brings
// its own quotes, as the caption does.
ToolRun RunTool(const std::string& args) {
  return RunCommand(std::string(TARSK_BIN_DIR) + "/tarsk-preview " + args);
}

// A lit version-5 level: walls of several codes, a door, a see-through pane, two entities, two lights
// (one pulsing with flicker) and a lightmap that varies by cell.
LevelBuilder LitLevel() {
  LevelBuilder b;
  for (int y = 4; y < 12; ++y) b.Cell(9, y) = 3;
  for (int x = 3; x < 9; ++x) b.Cell(x, 12) = 7;
  b.Cell(9, 8) = 5;
  b.Cell(6, 9) = 8;
  b.Cell(14, 3) = 12;
  b.ceilingColour = 0x405060;
  b.floorColour = 0x302010;
  // 0x10000 is a scale of 1.0 and 0x8000 below is one half, so both a full and a reduced billboard
  // are drawn.
  b.AddEntity(400, 300, 11, 0x10000);
  b.AddEntity(250, 500, 13, 0x8000);
  b.lighting.mode = kLightingDynamic;
  b.AddLight(300, 300, 256, 200, 4, 5, 0xFFC080);
  b.AddLight(500, 200, 128, 150, 1, 3, 0x80FF80);
  // The factor runs through 1..9 and repeats every nine cells: cell 0 gets 0x101010, cell 1 gets
  // 0x808080 and cell 2 gets 0x606060. The largest, 0x909090, keeps the top byte 0, which a
  // request must have.
  for (int i = 0; i < 1024; ++i) b.lightmap[i] = 0x101010u * static_cast<uint32_t>(1 + (i * 7) % 9);
  return b;
}

TEST(PreviewTool, AFrameThroughTheServerEqualsTheGamesFrame) {
  if (!EngineBuilt()) GTEST_SKIP() << kEngine << " is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(LitLevel().WriteTo("lit.dat"));

  // The game: the level loaded, the player put at the pose, 37 ticks of light animation.
  auto engine = std::make_unique<Engine>();
  BuildStaticTables(*engine);
  ASSERT_EQ(LoadLevelFromExactPath(engine->game, "lit.dat", kUseFileStartPose, 0, 0), 1);
  PlayerState& p = engine->game.world.player;
  // The pose and the 37 ticks must match the tool's --x, --y, --angle and --phase below; change
  // one side and the frames differ.
  p.x = 330;
  p.y = 205;
  p.angle = 40;
  for (int t = 0; t < 37; ++t) AnimateLights(engine->game.lighting, engine->game.trig);
  RenderView(engine->render, FrameSourceOf(engine->game), engine->atlas);

  ToolRun run = RunTool("--level lit.dat --x 330 --y 205 --angle 40 --phase 37 --out lit.png");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The picture alone is not enough: the tool must also have seen its server end properly.
  EXPECT_NE(run.out.find("the engine exited with code 0"), std::string::npos) << run.out;
  std::vector<uint32_t> got(kScreenPixels);
  int w = 0;
  int h = 0;
  ASSERT_TRUE(ReadPng("lit.png", got.data(), got.size(), &w, &h));
  ASSERT_EQ(w * h, kScreenPixels);
  ExpectSameFrame(got.data(), engine->render.frame.pixels, "preview frame against the game's");
}

TEST(PreviewTool, ExplainsBadInputAndARefusal) {
  if (!EngineBuilt()) GTEST_SKIP() << kEngine << " is not built";
  TempWorkDir dir;
  ASSERT_TRUE(dir.ok());
  ToolRun help = RunTool("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: tarsk-preview"), std::string::npos);
  ToolRun version = RunTool("--version");
  EXPECT_EQ(version.exitCode, 0);
  // rfind with position 0 looks only at the start of the text, so this checks the prefix and
  // leaves the version itself open.
  EXPECT_EQ(version.out.rfind("tarsk-preview ", 0), 0u) << version.out;

  struct Case {
    const char* args;
    const char* message;
    int exitCode;  // 2 for bad usage, 1 for a failure on the way
  } cases[] = {
      {"--x east", "--x needs a whole number", 2},
      {"--frobnicate 1", "unknown option '--frobnicate'", 2},
      {"--level nowhere.dat", "cannot use the level 'nowhere.dat'", 1},
      {"--caption 'snow \xE2\x98\x83'", "U+2603 has no Windows-1251 byte", 2},
      {"--engine ./nothing", "no engine to start", 1},
      // The request is checked by the engine's rules before the engine starts: field and range named.
      {"--x 2048", "the request is refused: cameraX 2048 is not in 0..2047", 1},
      {"--y 5000", "cameraY 5000 is not in 0..2047", 1},
      {"--fade 99", "cutsceneFade 99 is not in 0..16", 1},
      {"--mode 7", "the request is refused: lighting header: mode 7 is above 2", 1},
      {"--frames -1", "--frames needs a whole number from 1 to 1000, not '-1'", 2},
      {"--frames 0", "--frames needs a whole number from 1 to 1000, not '0'", 2},
      {"--frames 1001", "--frames needs a whole number from 1 to 1000, not '1001'", 2},
      {"--textures garbage.bin", "cannot use the texture pack 'garbage.bin': magic \"garb\" is not \"TKTX\"", 1},
      {"--textures .", "cannot use the texture pack '.': is a directory", 1},
  };
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the tool reads it. Its first four bytes are the "garb" that the message quotes.
  std::ofstream("garbage.bin") << "garbage, not a pack";
  for (const Case& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // Exactly one newline: each failure is told in a single line, without usage text or a second
    // message after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
}

}  // namespace

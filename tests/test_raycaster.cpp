// Projection tables, view pose and the wall raycaster. Expected values are worked out by hand from the
// ray-march formulas in the comments beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "render/projection.h"
#include "render/raycaster.h"
#include "render/view.h"
#include "world/fixed.h"
#include "world/texture_atlas.h"
#include "world/trig.h"

namespace {

TEST(ProjectionTables, TableEndsAndExactQuarters) {
  auto t = std::make_unique<TrigTables>();
  BuildTrigTables(*t);
  EXPECT_EQ(t->cosTable[0], 65536);
  EXPECT_EQ(t->sinTable[0], 0);
  EXPECT_EQ(t->cosTable[128], 0);
  EXPECT_EQ(t->sinTable[128], 65536);
  EXPECT_EQ(t->cosTable[256], -65536);
  EXPECT_EQ(t->sinTable[256], 0);
  EXPECT_EQ(t->cosTable[384], 0);
  EXPECT_EQ(t->sinTable[384], -65536);
  EXPECT_EQ(t->cosTable[64], 46341);  // 65536 / sqrt 2 = 46340.95
  EXPECT_EQ(t->sinTable[64], 46341);

  int32_t smallest = 65536;
  for (int i = 0; i < 512; ++i) {
    for (int32_t value : {t->sinTable[i], t->cosTable[i]}) {
      if (value != 0) smallest = std::min(smallest, std::abs(value));
    }
  }
  EXPECT_EQ(smallest, 804);  // sin(π/256) · 65536 = 804.2
  EXPECT_EQ(t->sinTable[1], 804);
  EXPECT_EQ(t->sinTable[511], -804);
}

TEST(ProjectionTables, ColumnAnglesSpanNinetySevenDirections) {
  auto trig = std::make_unique<TrigTables>();
  BuildTrigTables(*trig);
  auto t = std::make_unique<ProjectionTables>();
  BuildProjectionTables(*t, *trig);
  const int32_t expected[][2] = {{0, -48}, {1, -48}, {2, -48},  {3, -47}, {159, 0},
                                 {160, 0}, {161, 0}, {318, 48}, {319, 48}};
  for (const auto& e : expected) EXPECT_EQ(t->columnAngle[e[0]], e[1]) << "column " << e[0];
  std::set<int32_t> distinct;
  for (int c = 0; c < 320; ++c) {
    distinct.insert(t->columnAngle[c]);
    if (c > 0) {
      EXPECT_GE(t->columnAngle[c], t->columnAngle[c - 1]) << c;
    }
    EXPECT_EQ(t->columnCos[c], trig->cosTable[t->columnAngle[c] & 511]) << c;
  }
  EXPECT_EQ(distinct.size(), 97u);
  // Each column's run reaches just past the last neighbour with its angle.
  EXPECT_EQ(t->runEnd[0], 3);
  EXPECT_EQ(t->runEnd[2], 3);
  EXPECT_EQ(t->runEnd[319], 320);
  for (int c = 0; c < 320; ++c) {
    const int32_t end = t->runEnd[c];
    ASSERT_GT(end, c);
    EXPECT_EQ(t->columnAngle[end - 1], t->columnAngle[c]) << c;
    if (end < 320) {
      EXPECT_NE(t->columnAngle[end], t->columnAngle[c]) << c;
    }
  }
  EXPECT_EQ(t->columnCos[0], 54491);
  EXPECT_EQ(t->columnCos[319], 54491);
  EXPECT_EQ(t->columnCos[160], 65536);
}

// An engine with the tables and generated textures, an empty grid and lighting off.
class Raycaster : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = std::make_unique<Engine>();
    BuildStaticTables(*e_);
  }
  void Place(int32_t x, int32_t y, int32_t angle) {
    e_->game.world.player.x = x;
    e_->game.world.player.y = y;
    e_->game.world.player.angle = angle;
  }
  void Cell(int32_t x, int32_t y, uint8_t code) { SetCell(e_->game.world.grid, x, y, code); }
  uint32_t Pixel(int32_t x, int32_t y) const { return e_->render.frame.pixels[y * 320 + x]; }
  void Render() { RenderView(e_->render, FrameSourceOf(e_->game), e_->atlas); }

  std::unique_ptr<Engine> e_;
};

// From (160, 160) facing +x: deltaX = 0x40000000 / 65536 = 16384 and the first crossing at x = 192 is
// (32 · 16384) >> 6 = 8192, so a wall face at x = 64k lies at ray length 8192 + (k − 3) · 16384.
TEST_F(Raycaster, AxisRaysEndAtTheBorder) {
  const struct {
    int32_t angle;
    int32_t depth;  // centre column
  } cases[] = {
      {0, 1888},    // to x = 2048: 8192 + 29 · 16384 = 483328 → (483328 + 128) >> 8
      {128, 1888},  // dirX = 0: never steps in x
      {256, 160},   // to x = 0 across cells 1, 0: 8192 + 2 · 16384 = 40960
      {384, 160},
  };
  Place(160, 160, 0);
  for (const auto& c : cases) {
    e_->game.world.player.angle = c.angle;
    Render();
    EXPECT_EQ(e_->render.columns.wallDepth[160], c.depth) << "angle " << c.angle;
    EXPECT_EQ(e_->render.columns.wallDepth[159], c.depth) << "angle " << c.angle;
  }
  const auto& t = e_->game.trig;
  RayHit hit = CastRay(e_->game.world.grid, 160, 160, t.cosTable[128], t.sinTable[128], 65536);
  EXPECT_EQ(hit.cellX, 2);
  EXPECT_EQ(hit.cellY, 32);
  EXPECT_EQ(hit.wall.side, 1);
  EXPECT_EQ(hit.code, 1);
  EXPECT_EQ(hit.wall.rayLength, 483328);
}

TEST_F(Raycaster, TiesStepInY) {
  // From the grid corner (128, 128) at 45°: both first crossings are deltaX = deltaY, so y steps first.
  Cell(2, 3, 1);
  Cell(3, 2, 3);
  const auto& t = e_->game.trig;
  RayHit hit = CastRay(e_->game.world.grid, 128, 128, t.cosTable[64], t.sinTable[64], 65536);
  EXPECT_EQ(hit.code, 1);
  EXPECT_EQ(hit.cellX, 2);
  EXPECT_EQ(hit.cellY, 3);
  EXPECT_EQ(hit.wall.side, 1);
}

TEST_F(Raycaster, CameraOnAGridLineFacingAWallFillsTheWholeView) {
  // At x = 128 facing −x the first crossing is at ray length 0, into cell (1, 2): perp becomes 1, depth 1,
  // h = 0x3BC000, top 0, bottom 239. u = (160 << 16 >> 15) & 127 = 64 (no mirroring for dirX < 0).
  // step = 0x800000 / 0x3BC000 = 2; pos = (0 − 120 + 1957888) · 2 = 3915536 → v = 59 on every row.
  // Slot 1 at (64, 59): not a joint (59 & 15 = 11; s = 80, 80 & 31 = 16), (64 ^ 59) & 7 = 3 → 0x852221.
  Cell(1, 2, 1);
  Place(128, 160, 256);
  Render();
  for (int c = 0; c < 320; ++c) ASSERT_EQ(e_->render.columns.wallDepth[c], 1) << c;
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(e_->render.frame.pixels[i], 0x852221u) << i;
}

TEST_F(Raycaster, XSideSliceRowsAndTexels) {
  // Wall (5, 2) from (160, 160) facing +x: len = 8192 + 2 · 16384 = 40960, depth 160,
  // h = 3915776 / 40960 = 95, rows 73..167; u = 64 mirrored (dirX > 0) to 63; step = 0x800000 / 95 = 88301.
  Cell(5, 2, 1);
  Place(160, 160, 0);
  Render();
  EXPECT_EQ(e_->render.columns.wallDepth[160], 160);
  const struct {
    int32_t row;
    uint32_t colour;
  } rows[] = {
      {72, 0x383838},   // ceiling just above the slice
      {73, 0x555555},   // v = 0: mortar
      {80, 0x85222D},   // v = 7 · 88301 >> 16 = 9; s = 63 → (63 ^ 9) & 7 = 6
      {167, 0x852219},  // v = 94 · 88301 >> 16 = 126; s = 79 → (63 ^ 126) & 7 = 1
      {168, 0x222222},  // floor just below
  };
  for (int column : {159, 160, 161}) {
    for (const auto& r : rows) EXPECT_EQ(Pixel(column, r.row), r.colour) << column << ", " << r.row;
  }
}

TEST_F(Raycaster, YSideSliceIsHalved) {
  // Wall (2, 5) facing +y: the same distance on y, side 1, u = 64 (no mirroring for dirY > 0).
  Cell(2, 5, 1);
  Place(160, 160, 128);
  Render();
  EXPECT_EQ(e_->render.columns.wallDepth[160], 160);
  EXPECT_EQ(Pixel(160, 80), 0x2A2A2Au);  // v = 9, s = 64: mortar 0x555555 halved
  EXPECT_EQ(Pixel(160, 90), 0x421116u);  // v = 22, s = 80: 0x85222D halved
}

TEST_F(Raycaster, DepthShadingBands) {
  // Facing +x with the wall face at x = 64k: perp = (64k − x) · 256 exactly, depth = 64k − x.
  // Row 120 samples v = (h >> 1) · step >> 16 with h = 15296 / depth; u = 63.
  const struct {
    int32_t x;
    int32_t wallCellX;
    int32_t depth;
    uint32_t colour;
    const char* why;
  } cases[] = {
      {291, 10, 349, 0x852219, "h 43, v 62: brick (63 ^ 62) & 7 = 1, unchanged"},
      {290, 10, 350, 0x42110C, "the same texel halved"},
      {581, 20, 699, 0x421110, "h 21, v 60: brick +12, halved"},
      {580, 20, 700, 0x111111, "flat"},
      {100, 30, 1820, 0x111111, "flat"},
  };
  for (const auto& c : cases) {
    e_->game.world.grid = LevelGrid{};
    Cell(c.wallCellX, 2, 1);
    Place(c.x, 160, 0);
    Render();
    EXPECT_EQ(e_->render.columns.wallDepth[160], c.depth) << c.why;
    EXPECT_EQ(Pixel(160, 120), c.colour) << c.why;
  }
  // A y-side wall at depth 700 is flat too: no extra halving.
  e_->game.world.grid = LevelGrid{};
  Cell(2, 20, 1);
  Place(160, 580, 128);
  Render();
  EXPECT_EQ(e_->render.columns.wallDepth[160], 700);
  for (int y = 110; y <= 130; ++y) EXPECT_EQ(Pixel(160, y), 0x111111u) << y;
}

TEST_F(Raycaster, WallTexturesBySlotAndThePortalTexture) {
  // Wall (5, 2) as above: u = 63, row 80 samples v = 9, row 120 v = 47 · 88301 >> 16 = 63, row 73 v = 0.
  const struct {
    uint8_t code;
    int32_t row;
    uint32_t colour;
    const char* why;
  } cases[] = {
      {10, 80, 0x2A0835, "portal texture: d = 1 + 55² > 2500"},
      {10, 120, 0xD030F0, "portal texture: d = 2, a ring"},
      {5, 73, 0x333333, "slot 5: door frame"},
      {5, 120, 0x502D15, "slot 5: door panel"},
      {11, 120, 0x6A401E, "slot 11: barrel body"},
      {15, 120, 0xFF00FF, "slot 15: the transparent colour is drawn on walls"},
      {7, 120, 0x408090, "slot 7: 63 & 15 >= 8"},
  };
  Place(160, 160, 0);
  for (const auto& c : cases) {
    Cell(5, 2, c.code);
    Render();
    EXPECT_EQ(Pixel(160, c.row), c.colour) << c.why;
  }
}

TEST_F(Raycaster, CameraInsideASolidCellSeesBeyondIt) {
  Cell(2, 2, 1);
  Cell(6, 2, 3);
  Place(160, 160, 0);
  Render();
  EXPECT_EQ(e_->render.columns.wallDepth[160], 224);  // 8192 + 3 · 16384 = 57344 → 224
  const auto& t = e_->game.trig;
  RayHit hit = CastRay(e_->game.world.grid, 160, 160, t.cosTable[0], t.sinTable[0], 65536);
  EXPECT_EQ(hit.code, 3);
  EXPECT_EQ(hit.cellX, 6);
}

TEST_F(Raycaster, OnlyTheNearerOfTwoSeeThroughCellsIsRecorded) {
  // Cells (4, 2) and (5, 2) are see-through, (8, 2) a wall. Entering (4, 2): len = 8192 + 16384 = 24576,
  // depth 96, h = 159, rows 41..199, u 63. The wall: 8192 + 5 · 16384 = 90112 → depth 352.
  Cell(4, 2, 8);
  Cell(5, 2, 8);
  Cell(8, 2, 1);
  Place(160, 160, 0);
  Render();
  const ColumnBuffers& b = e_->render.columns;
  EXPECT_EQ(b.wallDepth[160], 352);
  EXPECT_EQ(b.seeThroughDepth[160], 96);
  EXPECT_EQ(b.seeThroughTop[160], 41);
  EXPECT_EQ(b.seeThroughBottom[160], 199);
  EXPECT_EQ(b.seeThroughHeight[160], 159);
  EXPECT_EQ(b.seeThroughU[160], 63);
  EXPECT_EQ(b.seeThroughSide[160], 0);
  // The wall pass leaves the cell to the see-through pass, which blends it over the ceiling above the wall's
  // slice (h = 43, top 99): row 50 is v = (9 · 52758) >> 16 = 7, grate texel (63, 7) = 0x403020, so
  // 0x1C1C1C + 0x201810. Were the pane drawn by the wall pass as well, this would not be a single blend.
  EXPECT_EQ(Pixel(160, 50), 0x3C342Cu);
  // Column 0 looks 48 units to the left and passes north of both cells.
  EXPECT_EQ(b.seeThroughDepth[0], 0);

  // Rendered again without them, no column keeps a stale record.
  Cell(4, 2, 0);
  Cell(5, 2, 0);
  Render();
  for (int c = 0; c < 320; ++c) ASSERT_EQ(b.seeThroughDepth[c], 0) << c;
}

TEST_F(Raycaster, SeeThroughCellOnTheYSideAndClipped) {
  // Facing +y from (160, 160), see-through cell (2, 3) right ahead: len = 8192, depth 32, h = 478,
  // rows clipped to 0..239, side 1, u = 64.
  Cell(2, 3, 8);
  Place(160, 160, 128);
  Render();
  const ColumnBuffers& b = e_->render.columns;
  EXPECT_EQ(b.seeThroughDepth[160], 32);
  EXPECT_EQ(b.seeThroughTop[160], 0);
  EXPECT_EQ(b.seeThroughBottom[160], 239);
  EXPECT_EQ(b.seeThroughHeight[160], 478);
  EXPECT_EQ(b.seeThroughSide[160], 1);
  EXPECT_EQ(b.seeThroughU[160], 64);
}

TEST_F(Raycaster, MuzzleFlashBrightensCeilingAndFloorWithLightingOff) {
  const struct {
    int32_t timer;
    uint32_t ceiling, floor;
    uint32_t expectCeiling, expectFloor;
  } cases[] = {
      {0, 0x383838, 0x222222, 0x383838, 0x222222},
      {3, 0x383838, 0x222222, 0x585858, 0x424242},
      {1, 0xF0E010, 0x10F0FF, 0xFFFF30, 0x30FFFF},  // each channel saturates at 0xFF
  };
  Place(1024, 1024, 0);  // mid-grid: the walls are far, the corners show ceiling and floor
  for (const auto& c : cases) {
    e_->game.world.player.muzzleFlashTimer = c.timer;
    e_->game.world.ceilingColour = c.ceiling;
    e_->game.world.floorColour = c.floor;
    Render();
    EXPECT_EQ(Pixel(0, 0), c.expectCeiling) << c.timer;
    EXPECT_EQ(Pixel(319, 0), c.expectCeiling) << c.timer;
    EXPECT_EQ(Pixel(0, 239), c.expectFloor) << c.timer;
    EXPECT_EQ(Pixel(319, 239), c.expectFloor) << c.timer;
  }
}

TEST_F(Raycaster, MuzzleFlashDoesNotBrightenWithLightingOn) {
  auto reference = std::make_unique<Framebuffer>();
  Place(1024, 1024, 0);
  for (int32_t mode : {1, 2}) {
    e_->game.lighting.settings.mode = mode;
    e_->game.world.player.muzzleFlashTimer = 0;
    Render();
    *reference = e_->render.frame;
    e_->game.world.player.muzzleFlashTimer = 5;
    Render();
    EXPECT_EQ(std::memcmp(reference->pixels, e_->render.frame.pixels, sizeof reference->pixels), 0) << mode;
  }
}

TEST_F(Raycaster, ViewPoseFollowsTheCutsceneCameraWhileActive) {
  Place(300, 400, 10);
  e_->game.cutscene.camera = CutsceneCamera{1000, 900, 77};
  e_->render.view = ViewPoseFor(FrameSourceOf(e_->game));
  EXPECT_EQ(e_->render.view.x, 300);
  EXPECT_EQ(e_->render.view.y, 400);
  EXPECT_EQ(e_->render.view.angle, 10);
  e_->game.cutscene.active = 1;
  Render();
  EXPECT_EQ(e_->render.view.x, 1000);
  EXPECT_EQ(e_->render.view.y, 900);
  EXPECT_EQ(e_->render.view.angle, 77);
}

TEST(DrawWallColumn, DrawsRowsTopThroughBottomFromTheSlice) {
  // A texture whose texel (u, v) is 0x1000 · u + v shows which texel each row sampled.
  static uint32_t texture[128 * 128];
  for (int v = 0; v < 128; ++v) {
    for (int u = 0; u < 128; ++u) texture[v * 128 + u] = static_cast<uint32_t>(0x1000 * u + v);
  }
  auto frame = std::make_unique<Framebuffer>();
  for (uint32_t& p : frame->pixels) p = 0xDEAD;

  // Unclipped, h = 64: rows 88..152 (h + 1 rows), step 2 texels per row; the last row wraps to v = 0.
  WallSlice slice;
  slice.texture = texture;
  slice.u = 5;
  slice.top = 88;
  slice.bottom = 152;
  slice.height = 64;
  DrawWallColumn(*frame, 7, slice);
  EXPECT_EQ(frame->pixels[87 * 320 + 7], 0xDEADu);
  EXPECT_EQ(frame->pixels[153 * 320 + 7], 0xDEADu);
  for (int k = 0; k <= 64; ++k) {
    ASSERT_EQ(frame->pixels[(88 + k) * 320 + 7], static_cast<uint32_t>(0x5000 + ((2 * k) & 127))) << k;
  }
  EXPECT_EQ(frame->pixels[120 * 320 + 6], 0xDEADu);

  // Clipped, h = 480: step = 0x800000 / 480 = 17476, pos starts at (0 − 120 + 240) · 17476 = 2097120
  // (v = 31); row 239 is at 2097120 + 239 · 17476 = 6273884 (v = 95). Side 1 at depth 400: quartered.
  slice.u = 0;
  slice.top = 0;
  slice.bottom = 239;
  slice.height = 480;
  slice.side = 1;
  slice.depth = 400;
  DrawWallColumn(*frame, 0, slice);
  EXPECT_EQ(frame->pixels[0], HalveColour(HalveColour(31)));
  EXPECT_EQ(frame->pixels[0], 7u);
  EXPECT_EQ(frame->pixels[239 * 320], 23u);  // 95 quartered
}

}  // namespace

// The trigonometry and projection tables are built with the C library's floating point at start-up; a libm
// that rounds one entry otherwise (another C library, another platform's build) would move pixels. Each table
// is pinned by a 64-bit FNV-1a over its entries as little-endian 32-bit words.
namespace {

uint64_t TableDigest(const int32_t* entries, int32_t count) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int32_t i = 0; i < count; ++i) {
    const auto word = static_cast<uint32_t>(entries[i]);
    for (int shift = 0; shift < 32; shift += 8) h = (h ^ ((word >> shift) & 0xFFu)) * 0x100000001B3ull;
  }
  return h;
}

}  // namespace

TEST(StartUpTables, AreTheSameEntriesOnEveryPlatform) {
  auto trig = std::make_unique<TrigTables>();
  BuildTrigTables(*trig);
  auto projection = std::make_unique<ProjectionTables>();
  BuildProjectionTables(*projection, *trig);
  EXPECT_EQ(TableDigest(trig->sinTable, kAngleCount), 0x85DE24D43CFFA86Aull);
  EXPECT_EQ(TableDigest(trig->cosTable, kAngleCount), 0xD480464B94C433F2ull);
  EXPECT_EQ(TableDigest(projection->columnAngle, kScreenWidth), 0xB81BC21B245B3610ull);
  EXPECT_EQ(TableDigest(projection->columnCos, kScreenWidth), 0xD4BF1495193EAECBull);
  EXPECT_EQ(TableDigest(projection->runEnd, kScreenWidth), 0x5EE802026F75A687ull);
}

// Billboards and see-through panes: the distance sort, the projection, the pass filter and wall occlusion,
// the transparent key, and the pane's blend, frame and highlight stripes. Expected values are worked out by
// hand beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/engine.h"
#include "app/frame_source.h"
#include "app/static_tables.h"
#include "render/projection.h"
#include "render/raycaster.h"
#include "render/sprites.h"
#include "render/view.h"
#include "world/fixed.h"
#include "world/texture_atlas.h"
#include "world/trig.h"

namespace {

constexpr uint32_t kSpriteColour = 0x3366CC;
constexpr int32_t kOpaqueSlot = 13;  // generated fully transparent; the tests paint it

// An engine with the tables and generated textures, an empty grid (the border reads as wall), lighting off.
class Sprites : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = std::make_unique<Engine>();
    BuildStaticTables(*e_);
    FillSlot(kOpaqueSlot, kSpriteColour);
  }
  void Place(int32_t x, int32_t y, int32_t angle) {
    e_->game.world.player.x = x;
    e_->game.world.player.y = y;
    e_->game.world.player.angle = angle;
  }
  void Cell(int32_t x, int32_t y, uint8_t code) { SetCell(e_->game.world.grid, x, y, code); }
  // Sets entity i (and the count to at least i + 1).
  void Entity(int32_t i, int32_t x, int32_t y, uint32_t sprite, int32_t scale = 0) {
    EntityRecord& r = e_->game.world.entities.records[i];
    r.x = x;
    r.y = y;
    r.sprite = sprite;
    r.scale = scale;
    if (e_->game.world.entities.entityCount <= i) e_->game.world.entities.entityCount = i + 1;
  }
  void FillSlot(int32_t slot, uint32_t colour) {
    for (uint32_t& t : e_->atlas.slots[slot]) t = colour;
    RefreshAtlasColumns(e_->atlas);
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return e_->render.frame.pixels[y * 320 + x]; }
  void Render() { RenderView(e_->render, FrameSourceOf(e_->game), e_->atlas); }
  std::vector<uint32_t> Frame() const {
    return std::vector<uint32_t>(e_->render.frame.pixels, e_->render.frame.pixels + kScreenPixels);
  }
  // The frame as the walls, ceiling and floor alone leave it.
  std::vector<uint32_t> FrameWithoutEntities() {
    const int32_t count = e_->game.world.entities.entityCount;
    e_->game.world.entities.entityCount = 0;
    Render();
    e_->game.world.entities.entityCount = count;
    return Frame();
  }
  SpriteProjection Project(int32_t x, int32_t y, int32_t scale = 0) const {
    return ProjectSprite(x, y, scale, ViewPoseFor(FrameSourceOf(e_->game)), e_->game.trig);
  }

  std::unique_ptr<Engine> e_;
};

TEST(SortSprites, FarthestFirstUnsignedAndTiesKeepTableOrder) {
  EntityTable t;
  // distanceSq from (0, 0): 100, 3.2e9 (above 2³¹: a signed compare would put it last), 100, 2500, 100.
  const int32_t pos[][2] = {{10, 0}, {40000, 40000}, {0, -10}, {50, 0}, {-6, 8}};
  for (int i = 0; i < 5; ++i) {
    t.records[i].x = pos[i][0];
    t.records[i].y = pos[i][1];
  }
  t.entityCount = 5;
  SpriteOrder order;
  SortSprites(order, t, ViewPose{0, 0, 0});
  EXPECT_EQ(order.count, 5);
  EXPECT_EQ(order.distanceSq[1], 3200000000u);
  EXPECT_EQ(order.distanceSq[4], 100u);
  const int32_t expected[] = {1, 3, 0, 2, 4};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(order.order[k], expected[k]) << k;
}

TEST_F(Sprites, EqualDistanceTheLaterEntityIsDrawnOver) {
  // Both at the same point 128 units ahead of (1000, 1000): b = 15296 / 128 = 119, left 101, top 60,
  // step 0x800000 / 119 = 70492. Screen (160, 83): u = (59 · 70492) >> 16 = 63, v = (23 · 70492) >> 16 = 24:
  // the lamp head of slot 10 (0xFFC030) and the head of the figure of slot 12 (0x9A9A9A) both cover it.
  Place(1000, 1000, 0);
  const struct {
    uint32_t first;
    uint32_t second;
    uint32_t expected;
  } cases[] = {{12, 10, 0xFFC030}, {10, 12, 0x9A9A9A}};
  for (const auto& c : cases) {
    Entity(0, 1128, 1000, c.first);
    Entity(1, 1128, 1000, c.second);
    Render();
    EXPECT_EQ(Pixel(160, 83), c.expected) << c.first << " then " << c.second;
  }
}

TEST_F(Sprites, NearLimitAndBehindTheViewer) {
  Place(1000, 1000, 0);
  const struct {
    int32_t x;
    int32_t y;
    int32_t visible;
    int32_t depth;
  } cases[] = {
      {1008, 1000, 0, 8}, {1009, 1000, 1, 9}, {990, 1000, 0, -10},
      {1000, 1000, 0, 0}, {1009, 1300, 0, 9},  // depth 9 but 300 to the side: sx = 300 · 239 / 9 + 160, off the
                                               // screen
  };
  for (const auto& c : cases) {
    SpriteProjection p = Project(c.x, c.y);
    EXPECT_EQ(p.visible, c.visible) << c.x << "," << c.y;
    EXPECT_EQ(p.depth, c.depth) << c.x << "," << c.y;
  }
  // At depth 9 the figure of slot 12 fills the view: b = sz = 1699, left −689, top −730, step 4937.
  // Screen (160, 120): u = (849 · 4937) >> 16 = 63, v = (850 · 4937) >> 16 = 64, a body texel
  // 0x8A + ((63 ^ 64) & 7) = 0x91. At depth 8 the far wall (depth 1048, flat) is seen there.
  Entity(0, 1009, 1000, 12);
  Render();
  EXPECT_EQ(Pixel(160, 120), 0x919191u);
  Entity(0, 1008, 1000, 12);
  Render();
  EXPECT_EQ(Pixel(160, 120), 0x111111u);
}

TEST_F(Sprites, ScaleSizesTheSquareOnTheFloorLine) {
  // 128 units ahead: b = 119, floor line 120 + 59 = 179; a wall at this depth spans rows 61..179.
  Place(1000, 1000, 0);
  const struct {
    int32_t scale;
    int32_t size;
    int32_t left;
    int32_t top;
  } cases[] = {
      {0, 119, 101, 60},                              // 0 stands for 1.0
      {65536, 119, 101, 60}, {131072, 238, 41, -59},  // twice as tall, top above the wall tops, clipped to row 0
      {32768, 59, 131, 120},                          // (119 · 32768) >> 16 = 59
      {1, 1, 160, 178},                               // rounds to 0: at least 1
  };
  for (const auto& c : cases) {
    SpriteProjection p = Project(1128, 1000, c.scale);
    EXPECT_EQ(p.size, c.size) << c.scale;
    EXPECT_EQ(p.left, c.left) << c.scale;
    EXPECT_EQ(p.top, c.top) << c.scale;
    EXPECT_EQ(p.bottom, 179) << c.scale;
    EXPECT_EQ(p.firstRow, c.top < 0 ? 0 : c.top) << c.scale;
    EXPECT_EQ(p.step, 0x800000u / static_cast<uint32_t>(c.size)) << c.scale;
  }

  // Drawn: scale 0 gives the same frame as 1.0; at 2.0 the square runs from row 0 to the floor line,
  // one row more than its size (the last row samples texture row 0 again).
  Entity(0, 1128, 1000, kOpaqueSlot, 0);
  Render();
  const std::vector<uint32_t> unit = Frame();
  Entity(0, 1128, 1000, kOpaqueSlot, 65536);
  Render();
  EXPECT_EQ(Frame(), unit);
  Entity(0, 1128, 1000, kOpaqueSlot, 131072);
  Render();
  EXPECT_EQ(Pixel(41, 0), kSpriteColour);
  EXPECT_EQ(Pixel(278, 179), kSpriteColour);
  EXPECT_NE(Pixel(40, 100), kSpriteColour);
  EXPECT_NE(Pixel(279, 100), kSpriteColour);
  EXPECT_NE(Pixel(160, 180), kSpriteColour);
}

TEST_F(Sprites, ABillboardReachingAboveTheFrameIsDrawnFromItsFirstRowOnScreen) {
  // Squares whose top lies far above row 0 (close, or scaled up), in every lighting mode: each is drawn from
  // row 0 down to its floor line over the whole width. 100 ahead at scale 16: b = 152, sz = 2432, top −2236,
  // floor line 196. 20 ahead: b = sz = 764, top −262, floor line 502, past the bottom row.
  Place(1000, 1000, 0);
  const struct {
    int32_t ahead;
    int32_t scale;
    int32_t lastRow;
  } cases[] = {{100, 16 << 16, 196}, {20, 0, kScreenHeight - 1}};
  for (const auto& c : cases) {
    for (int32_t mode : {kLightingOff, kLightingBaked, kLightingDynamic}) {
      SCOPED_TRACE(testing::Message() << c.ahead << " ahead, mode " << mode);
      e_->game.lighting.settings.mode = mode;
      e_->game.lighting.settings.flashlightOn = 0;
      for (uint32_t& cell : e_->game.lighting.lightmap) cell = 0xFFFFFF;
      Entity(0, 1000 + c.ahead, 1000, kOpaqueSlot, c.scale);
      const SpriteProjection p = Project(1000 + c.ahead, 1000, c.scale);
      ASSERT_LT(p.top, 0);
      Render();
      const uint32_t expected = mode == kLightingOff ? kSpriteColour : ApplyLight(kSpriteColour, {255, 255, 255});
      for (int32_t x : {0, 160, 319}) {
        for (int32_t y = 0; y <= c.lastRow; ++y) {
          ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
        if (c.lastRow + 1 < kScreenHeight) {
          EXPECT_NE(Pixel(x, c.lastRow + 1), expected) << x;
        }
      }
    }
  }
}

// The column walk over opaque spans against the plain definition: every pixel of the clipped square, texel
// ((col − left) · step >> 16, (row − top) · step >> 16, both mod 128), drawn unless transparent. The texture
// has empty columns, columns with holes, columns opaque from row 0 (so the square's wrapped last row shows)
// and columns opaque only further down; the sizes include exact powers of two (the wrapped row), sizes beyond
// 128 and below it, a square clipped on every side and one so large that its step is 0; unlit and lit.
TEST_F(Sprites, OpaqueSpansDrawWhatEveryTexelWouldDraw) {
  uint32_t* slot = e_->atlas.slots[kOpaqueSlot];
  for (int32_t v = 0; v < kTextureSize; ++v) {
    for (int32_t u = 0; u < kTextureSize; ++u) {
      const bool opaque = u % 5 == 1   ? false                      // empty columns
                          : u % 5 == 2 ? v >= 40 && v % 9 != 0      // holes, from row 40
                          : u % 5 == 3 ? v <= 100                   // from row 0
                                       : (u * 7 + v * 3) % 11 > 2;  // scattered
      slot[v * kTextureSize + u] = opaque ? 0x010101u * static_cast<uint32_t>(u + 2 * v) : kTransparentColour;
    }
  }
  RefreshAtlasColumns(e_->atlas);
  Place(1000, 1000, 0);
  const struct {
    int32_t depth;
    int32_t scale;
    uint32_t step;  // as projected, to show each case is the one meant
  } cases[] = {
      {128, 0, 0x800000 / 119},                       // 119 pixels
      {128, 70493, 0x10000},                          // 128: the wrapped last row samples row 0
      {60, 0, 0x800000 / 254},                        // beyond 128, clipped above
      {300, 0, 0x800000 / 50},                        // below 128
      {50, 131072, 0x800000 / 610},                   // clipped on every side
      {20, 40000, 0x800000 / 466},  {9, 1 << 29, 0},  // so large that the step is 0: texel (0, 0) everywhere
  };
  for (const int32_t mode : {kLightingOff, kLightingDynamic}) {
    e_->game.lighting.settings.mode = mode;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " depth " << c.depth << " scale " << c.scale);
      Entity(0, 1000 + c.depth, 1000, kOpaqueSlot, c.scale);
      const std::vector<uint32_t> below = FrameWithoutEntities();
      Render();
      const SpriteProjection p = Project(1000 + c.depth, 1000, c.scale);
      ASSERT_EQ(p.visible, 1);
      ASSERT_EQ(p.step, c.step);
      if (mode != kLightingOff) {
        ASSERT_FALSE(e_->render.sprites.light[0] == kUnityLight);  // really lit
      }
      std::vector<uint32_t> expected = below;
      for (int32_t col = p.firstColumn; col <= p.lastColumn; ++col) {
        if (p.depth >= e_->render.columns.wallDepth[col]) continue;
        const uint32_t u = ((static_cast<uint32_t>(col - p.left) * p.step) >> 16) & 127;
        for (int32_t y = p.firstRow; y <= p.lastRow; ++y) {
          const uint32_t v = ((static_cast<uint32_t>(y - p.top) * p.step) >> 16) & 127;
          const uint32_t texel = slot[v * kTextureSize + u];
          if (texel == kTransparentColour) continue;
          // Unlit and nearer than the shading depth: as it is; lit: by the light the pass evaluated.
          expected[y * kScreenWidth + col] =
              mode == kLightingOff ? texel : ApplyLight(texel, e_->render.sprites.light[0]);
        }
      }
      const std::vector<uint32_t> frame = Frame();
      for (int32_t i = 0; i < kScreenPixels; ++i) {
        ASSERT_EQ(frame[i], expected[i]) << "at (" << i % kScreenWidth << ", " << i / kScreenWidth << ")";
      }
    }
  }
}

TEST_F(Sprites, CutExactlyAtAWallEdge) {
  // From (100, 1024) facing +x, walls in cells (3, 0..15) stop every ray that heads north (dirY < 0,
  // columns 0..158); from column 159 on (angle offset 0 and up) the rays pass. The billboard 300 units ahead:
  // b = sz = 50, columns 135..184, rows 95..145.
  for (int y = 0; y < 16; ++y) Cell(3, y, 1);
  Place(100, 1024, 0);
  Entity(0, 400, 1024, kOpaqueSlot);
  const std::vector<uint32_t> walls = FrameWithoutEntities();
  Render();
  const ColumnBuffers& b = e_->render.columns;
  ASSERT_LT(b.wallDepth[158], 300);
  ASSERT_GT(b.wallDepth[159], 300);
  for (int x = 130; x < 190; ++x) {
    const bool drawn = x >= 159 && x <= 184;
    EXPECT_EQ(Pixel(x, 120), drawn ? kSpriteColour : walls[120 * 320 + x]) << x;
  }
}

TEST_F(Sprites, HiddenFromTheWallsDepthOn) {
  // The face of wall (5, 2) lies at depth 160 from (160, 160) facing +x.
  Cell(5, 2, 1);
  Place(160, 160, 0);
  const std::vector<uint32_t> walls = FrameWithoutEntities();
  ASSERT_EQ(e_->render.columns.wallDepth[160], 160);
  const struct {
    int32_t x;
    bool drawn;
  } cases[] = {{319, true}, {320, false}, {330, false}};
  for (const auto& c : cases) {
    Entity(0, c.x, 160, kOpaqueSlot);
    Render();
    EXPECT_EQ(Pixel(160, 120), c.drawn ? kSpriteColour : walls[120 * 320 + 160]) << c.x;
  }
}

TEST_F(Sprites, TransparentKeyIsTheWholeValue) {
  Place(1000, 1000, 0);
  Entity(0, 1128, 1000, kOpaqueSlot);
  const std::vector<uint32_t> walls = FrameWithoutEntities();
  const struct {
    uint32_t texel;
    bool drawn;
  } cases[] = {{0xFF00FF, false}, {0x01FF00FF, true}, {0xFF00FE, true}, {0x000000, true}};
  for (const auto& c : cases) {
    FillSlot(kOpaqueSlot, c.texel);
    Render();
    EXPECT_EQ(Pixel(160, 120), c.drawn ? c.texel : walls[120 * 320 + 160]) << std::hex << c.texel;
  }
}

TEST_F(Sprites, DepthShadingWithLightingOff) {
  Place(100, 1000, 0);
  const struct {
    int32_t depth;
    uint32_t expected;
  } cases[] = {{349, kSpriteColour}, {350, HalveColour(kSpriteColour)}, {699, 0x193366}, {700, 0x111111}};
  for (const auto& c : cases) {
    Entity(0, 100 + c.depth, 1000, kOpaqueSlot);
    Render();
    EXPECT_EQ(Pixel(160, 120), c.expected) << c.depth;
  }
}

TEST_F(Sprites, GoneOrNoEntitiesDrawNothing) {
  Place(1000, 1000, 0);
  const std::vector<uint32_t> walls = FrameWithoutEntities();
  Entity(0, 1128, 1000, 0);
  Entity(1, 1200, 1010, 0, 131072);
  Render();
  EXPECT_EQ(Frame(), walls);
  // Records beyond the count are not drawn either.
  Entity(2, 1128, 1000, kOpaqueSlot);
  e_->game.world.entities.entityCount = 2;
  Render();
  EXPECT_EQ(Frame(), walls);
}

// A see-through cell (4, 2) ahead of (160, 160) facing +x, slot 8 painted a flat 0x808080. At column 160
// the cell is entered at depth 96: h = 159, rows 41..199, u = 63, step 52758. Row 120 is
// v = (79 · 52758) >> 16 = 63 (inside, (63 + 63) & 63 = 62: no stripe); row 42 is v = 0, the frame.
class SeeThrough : public Sprites {
 protected:
  void SetUp() override {
    Sprites::SetUp();
    FillSlot(kSeeThroughSlot, 0x808080);
    Cell(4, 2, kCellSeeThrough);
    Place(160, 160, 0);
  }
};

TEST_F(SeeThrough, BillboardsBehindAreBlendedAndFramedThoseInFrontAreNot) {
  Render();
  ASSERT_EQ(e_->render.columns.seeThroughDepth[160], 96);
  ASSERT_EQ(e_->render.columns.seeThroughU[160], 63);
  const uint32_t blended = AverageColours(kSpriteColour, 0x808080);  // 0x5973A6
  const struct {
    int32_t depth;  // of a billboard of scale 4.0, so that it covers the pane's top frame rows
    uint32_t inside;
    uint32_t frame;
  } cases[] = {
      {50, kSpriteColour, kSpriteColour},  // pass 2, over the pane
      {95, kSpriteColour, kSpriteColour},
      {96, blended, 0x808080},  // at the pane's depth: pass 1, behind it
      {200, blended, 0x808080},
  };
  for (const auto& c : cases) {
    Entity(0, 160 + c.depth, 160, kOpaqueSlot, 4 * 65536);
    Render();
    EXPECT_EQ(Pixel(160, 120), c.inside) << c.depth;
    EXPECT_EQ(Pixel(160, 42), c.frame) << c.depth;
  }
}

TEST_F(SeeThrough, PaneStaysUnlitInEveryLightingMode) {
  // The frame rows are opaque: the same in every mode, whatever the light does to walls and billboards.
  for (int32_t mode : {kLightingOff, kLightingBaked, kLightingDynamic}) {
    e_->game.lighting.settings.mode = mode;
    Render();
    EXPECT_EQ(Pixel(160, 42), 0x808080u) << mode;
  }
}

// The layer on one column of hand-made buffers: rows 56..183 with h = 128 map to v = 0..127 (step 65536,
// pos starting at 0), over a frame filled with 0x204060.
struct PaneColumn {
  std::unique_ptr<Framebuffer> frame = std::make_unique<Framebuffer>();
  std::unique_ptr<ColumnBuffers> columns = std::make_unique<ColumnBuffers>();
  std::unique_ptr<TextureAtlas> atlas = std::make_unique<TextureAtlas>();

  void Draw(int32_t u, int32_t side, int32_t depth, uint32_t texel, uint32_t below) {
    for (uint32_t& p : frame->pixels) p = below;
    for (uint32_t& t : atlas->slots[kSeeThroughSlot]) t = texel;
    RefreshAtlasColumns(*atlas);
    columns->seeThroughDepth[7] = depth;
    columns->seeThroughTop[7] = 56;
    columns->seeThroughBottom[7] = 183;
    columns->seeThroughHeight[7] = 128;
    columns->seeThroughU[7] = u;
    columns->seeThroughSide[7] = side;
    DrawSeeThroughLayer(*frame, *columns, *atlas);
  }
  uint32_t AtV(int32_t v) const { return frame->pixels[(56 + v) * 320 + 7]; }
};

TEST(DrawSeeThroughLayer, FrameBlendAndStripes) {
  PaneColumn pane;
  // Frame: the texel as it is. Pane: 0x102030 + 0x404040. Stripe: + 0x203040.
  const struct {
    int32_t u;
    int32_t v;
    uint32_t expected;
  } cases[] = {
      // frame: a 6-texel border on every edge
      {5, 60, 0x808080},
      {122, 60, 0x808080},
      {60, 5, 0x808080},
      {60, 122, 0x808080},
      {0, 0, 0x808080},
      {6, 122, 0x808080},
      // pane, (u + v) & 63 outside 0..3 and 24..27
      {6, 30, 0x506070},
      {121, 20, 0x506070},
      {60, 121, 0x506070},
      {60, 72, 0x506070},
      {40, 47, 0x506070},
      {40, 52, 0x506070},
      // stripes: (u + v) & 63 = 2, 0, 3, 24, 27
      {60, 6, 0x7090B0},
      {60, 68, 0x7090B0},
      {60, 71, 0x7090B0},
      {40, 48, 0x7090B0},
      {40, 51, 0x7090B0},
  };
  for (const auto& c : cases) {
    pane.Draw(c.u, 0, 96, 0x808080, 0x204060);
    EXPECT_EQ(pane.AtV(c.v), c.expected) << "u " << c.u << " v " << c.v;
  }
  // Only this column and its rows are touched.
  EXPECT_EQ(pane.frame->pixels[55 * 320 + 7], 0x204060u);
  EXPECT_EQ(pane.frame->pixels[184 * 320 + 7], 0x204060u);
  EXPECT_EQ(pane.frame->pixels[120 * 320 + 8], 0x204060u);
}

TEST(DrawSeeThroughLayer, ShadingBySideAndDepthAndTheKeyIsDrawn) {
  PaneColumn pane;
  const struct {
    int32_t side;
    int32_t depth;
    uint32_t texel;
    uint32_t frame;  // at v = 0
  } cases[] = {
      {0, 349, 0x808080, 0x808080}, {1, 349, 0x808080, 0x404040}, {0, 350, 0x808080, 0x404040},
      {1, 699, 0x808080, 0x202020}, {0, 700, 0x808080, 0x111111}, {1, 5000, 0x808080, 0x111111},
      {0, 96, 0xFF00FF, 0xFF00FF},  // the transparent colour is only skipped by billboards
  };
  for (const auto& c : cases) {
    pane.Draw(60, c.side, c.depth, c.texel, 0);
    EXPECT_EQ(pane.AtV(0), c.frame) << c.side << " " << c.depth;
  }
}

TEST(DrawSeeThroughLayer, HighlightSaturatesEachChannel) {
  PaneColumn pane;
  const struct {
    uint32_t below;
    uint32_t texel;
    uint32_t expected;  // on a stripe, (u + v) & 63 = 0
  } cases[] = {
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // 0xFEFEFE + 0x203040 would carry through every channel
      {0x0000FF, 0x4040A0, 0x4050FF},  // 0x2020CF: only blue overflows
      {0x000000, 0x000000, 0x203040},
  };
  for (const auto& c : cases) {
    pane.Draw(60, 0, 96, c.texel, c.below);
    EXPECT_EQ(pane.AtV(68), c.expected) << std::hex << c.below << " " << c.texel;
  }
}

// The division by a billboard's texture step that finds each column's rows gives the quotient itself, for
// every step a billboard can have (0x800000 / size: every size up to 65536, and every step up to 128, which
// covers the larger sizes) and every numerator the column set-up forms.
TEST(StepDivider, GivesTheQuotientForEveryStepAndRow) {
  const auto check = [](uint32_t step) {
    const StepDivider divider = StepDividerFor(step);
    for (uint32_t texel = 0; texel < 128; ++texel) {
      const uint32_t firstRow = (texel << 16) + step - 1;  // the first row at or past texel
      const uint32_t lastRow = ((texel + 1) << 16) - 1;    // the last row before texel + 1
      if (DivideByStep(firstRow, divider) != firstRow / step || DivideByStep(lastRow, divider) != lastRow / step) {
        ADD_FAILURE() << "step " << step << ", texel " << texel;
        return false;
      }
    }
    return true;
  };
  for (uint32_t size = 1; size <= 65536; ++size) {
    if (!check(kTextureStepScale / size)) return;
  }
  for (uint32_t step = 1; step <= 128; ++step) {
    if (!check(step)) return;
  }
}

}  // namespace

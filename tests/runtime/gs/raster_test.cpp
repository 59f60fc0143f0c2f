// Coverage and edge rules of points, lines, sprites and triangles, the band split between
// raster workers, and results that do not depend on the worker count.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "runtime/gs/raster_internal.h"
#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

class Raster : public RasterTest {};

TEST_F(Raster, TriangleCoversItsBoxUpToTheDiagonalInBothWindings) {
  const char* want =
      "####..\n"
      "####..\n"
      "###...\n"
      "##....\n"
      "......\n";
  tri(vtx(0, 0), vtx(4, 0), vtx(0, 4));
  gs_batch_flush();
  // X + Y <= 4 inside X, Y 0..3; pixels at X = 4 or Y = 4 lie outside the box.
  EXPECT_EQ(cover(6, 5), want);
  EXPECT_EQ(raster_fragment_total(), 13u);
  std::memset(vram_base(), 0, VRAM_BYTES);
  tri(vtx(0, 0), vtx(0, 4), vtx(4, 0));
  gs_batch_flush();
  EXPECT_EQ(cover(6, 5), want);
}

TEST_F(Raster, TriangleExcludesPixelsBeyondItsEdge) {
  tri(vtx(0, 0), vtx(6, 0), vtx(0, 6));
  gs_batch_flush();
  EXPECT_EQ(cover(7, 7),
            "######.\n"
            "######.\n"
            "#####..\n"
            "####...\n"
            "###....\n"
            "##.....\n"
            ".......\n");
}

TEST_F(Raster, SharedEdgeIsDrawnByBothTriangles) {
  tri(vtx(0, 0, 0, 0x000000FF), vtx(8, 0, 0, 0x000000FF), vtx(0, 8, 0, 0x000000FF));
  tri(vtx(8, 0, 0, 0x0000FF00), vtx(8, 8, 0, 0x0000FF00), vtx(0, 8, 0, 0x0000FF00));
  gs_batch_flush();
  // Edges are inclusive: the 7 pixels of the diagonal X + Y = 8 inside the box are visited twice,
  // the later triangle winning; nothing is left uncovered.
  EXPECT_EQ(raster_fragment_total(), 64u + 7u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(px(x, y), x + y < 8 ? 0x000000FFu : 0x0000FF00u) << x << "," << y;
}

TEST_F(Raster, DegenerateTriangleDrawsNothing) {
  tri(vtx(0, 0), vtx(2, 2), vtx(4, 4));
  gs_batch_flush();
  EXPECT_EQ(cover(6, 6).find('#'), std::string::npos);
}

TEST_F(Raster, TriangleInterpolatesColourAndDepth) {
  gs_reg_write(GS_TEST_1, 1 << 16 | 1 << 17);  // ZTE, ALWAYS
  zbuf(0x40, PSMZ32);
  attr(1 << 3);  // IIP
  tri(vtx(0, 0, 0, 0xFF000000), vtx(8, 0, 800, 0xFF0000FF), vtx(0, 8, 0, 0xFF000000));
  gs_batch_flush();
  EXPECT_EQ(px(0, 0), 0xFF000000u);
  EXPECT_EQ(px(4, 0), 0xFF00007Fu);  // 127.5 truncated
  EXPECT_EQ(zpx(4, 0), 400u);
  EXPECT_EQ(zpx(2, 3), 200u);
  // Without IIP the colour of the last vertex.
  attr(0);
  tri(vtx(0, 0, 0, 0xFF000011), vtx(8, 0, 0, 0xFF000022), vtx(0, 8, 0, 0xFF000033));
  gs_batch_flush();
  EXPECT_EQ(px(1, 1), 0xFF000033u);
}

// Depth at the top of the 32-bit range saturates: a primitive at z = 0xFFFFFFFF writes each
// format's maximum at every pixel, edges included, never a wrapped-around 0.
TEST_F(Raster, DepthAtTheTopOfTheRangeSaturatesToTheFormatMaximum) {
  gs_reg_write(GS_TEST_1, 1 << 16 | 1 << 17);  // ZTE, ALWAYS
  const struct {
    u32 zpsm, want;
  } formats[] = {{PSMZ32, 0xFFFFFFFFu}, {PSMZ24, 0xFFFFFFu}, {PSMZ16, 0xFFFFu}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.zpsm);
    zbuf(0x40, f.zpsm);
    for (s32 y = 0; y < 64; ++y)
      for (s32 x = 0; x < 64; ++x) set_zpx(x, y, 0x1234);
    const u32 top = 0xFFFFFFFFu, near_top = 0xFFFFFF00u;
    tri(vtx(0.5f, 0.25f, top), vtx(40.75f, 3.5f, near_top), vtx(7.25f, 30.5f, top));
    sprite(vtx(44, 0, top), vtx(60, 16, top));
    line(vtx(44, 20, near_top), vtx(63, 40, top));
    gs_batch_flush();
    int drawn = 0;
    std::string bad;
    for (s32 y = 0; y < 64; ++y)
      for (s32 x = 0; x < 64; ++x) {
        const u32 z = zpx(x, y) & f.want;  // the 24-bit format leaves the top byte alone
        if (z == 0x1234) continue;
        ++drawn;
        // The 32-bit format keeps the interpolated value: near the vertices' (single-precision
        // weights), far from a wrapped one.
        const bool ok = f.zpsm == PSMZ32 ? z >= near_top - 0x1000 : z == f.want;
        if (!ok && bad.size() < 400) bad += std::to_string(x) + "," + std::to_string(y) + "=" + std::to_string(z) + " ";
      }
    EXPECT_GT(drawn, 500);
    EXPECT_EQ(bad, "");
  }
}

TEST_F(Raster, SpriteCoverage) {
  struct Case {
    f32 x0, y0, x1, y1;
    int x_first, x_last, y_first, y_last;  // covered rectangle, or empty when first > last
  } cases[] = {
      {0, 0, 4, 4, 0, 3, 0, 3},
      {0.5f, 0.5f, 4.5f, 4.5f, 1, 4, 1, 4},
      {4, 4, 0, 0, 0, 3, 0, 3},  // corners in either order
      {2, 0, 2, 4, 1, 0, 1, 0},  // equal x: nothing
      {0, 3, 4, 3, 1, 0, 1, 0},  // equal y: nothing
  };
  for (const Case& c : cases) {
    std::memset(vram_base(), 0, VRAM_BYTES);
    sprite(vtx(c.x0, c.y0, 0, 0xFFFFFFFF), vtx(c.x1, c.y1, 0, 0xFFFFFFFF));
    gs_batch_flush();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool in = x >= c.x_first && x <= c.x_last && y >= c.y_first && y <= c.y_last;
        EXPECT_EQ(px(x, y) != 0, in) << c.x0 << "," << c.y0 << " at " << x << "," << y;
      }
  }
}

TEST_F(Raster, SpriteIsCutByTheScissor) {
  gs_reg_write(GS_SCISSOR_1, u64(2) | u64(5) << 16 | u64(1) << 32 | u64(2) << 48);
  sprite(vtx(0, 0, 0, 0xFFFFFFFF), vtx(8, 8, 0, 0xFFFFFFFF));
  gs_batch_flush();
  EXPECT_EQ(cover(8, 4),
            "........\n"
            "..####..\n"
            "..####..\n"
            "........\n");
  EXPECT_EQ(raster_fragment_total(), 8u);
}

TEST_F(Raster, LineLeavesOutItsEndPoint) {
  line(vtx(0, 0, 0, 0xFFFFFFFF), vtx(4, 2, 0, 0xFFFFFFFF));
  gs_batch_flush();
  EXPECT_EQ(cover(6, 3),
            "##....\n"
            "..##..\n"
            "......\n");
  // A line shorter than a pixel still draws its start.
  std::memset(vram_base(), 0, VRAM_BYTES);
  line(vtx(3, 3, 0, 0xFFFFFFFF), vtx(3.5f, 3, 0, 0xFFFFFFFF));
  gs_batch_flush();
  EXPECT_NE(px(3, 3), 0u);
  EXPECT_EQ(px(4, 3), 0u);
}

TEST_F(Raster, LineColourFollowsIip) {
  attr(1 << 3);
  line(vtx(0, 0, 0, 0x00000000), vtx(4, 0, 0, 0x00000080));
  attr(0);
  line(vtx(0, 1, 0, 0x00000000), vtx(4, 1, 0, 0x00000080));
  gs_batch_flush();
  EXPECT_EQ(px(2, 0), 0x40u);
  EXPECT_EQ(px(2, 1), 0x80u);
}

TEST_F(Raster, PointDrawsOnePixelAtTheTruncatedPosition) {
  point(vtx(2.9f, 1.9f, 0, 0xFF0000FF));
  gs_batch_flush();
  EXPECT_EQ(px(2, 1), 0xFF0000FFu);
  EXPECT_EQ(raster_fragment_total(), 1u);
}

TEST_F(Raster, BandsBelongToWorkersByEightRows) {
  gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48);
  sprite(vtx(0, 0, 0, 0xFFFFFFFF), vtx(1, 48, 0, 0xFFFFFFFF));
  // Band 1 of 4 owns rows 8..15 and 40..47; row 32 belongs to band 0.
  raster_batch(1, 4);
  for (int y = 0; y < 48; ++y) EXPECT_EQ(px(0, y) != 0, (y >> 3) % 4 == 1) << y;
  raster_batch(0, 4);
  EXPECT_NE(px(0, 32), 0u);
  EXPECT_NE(px(0, 0), 0u);
  EXPECT_EQ(px(0, 16), 0u);
  gs_batch_reset();
}

TEST_F(Raster, WorkerCountComesFromTheEnvironment) {
  setenv("PS2_GS_THREADS", "3", 1);
  host::env_reset_cache();
  point(vtx(0, 0, 0, 1));  // the first primitive starts the team
  EXPECT_EQ(raster_threads(), 3);
  gs_batch_flush();
  unsetenv("PS2_GS_THREADS");
  host::env_reset_cache();
}

TEST_F(Raster, VectorPathIsAtMostWhatTheProcessorHas) {
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  const int best = avx512                           ? RASTER_VECTORS_AVX512
                   : __builtin_cpu_supports("avx2") ? RASTER_VECTORS_AVX2
                                                    : RASTER_VECTORS_SSE41;
  EXPECT_EQ(raster_set_vectors(RASTER_VECTORS_AVX512 + 5), best);
  EXPECT_EQ(raster_set_vectors(RASTER_VECTORS_OFF), int(RASTER_VECTORS_OFF));
  EXPECT_EQ(raster_set_vectors(RASTER_VECTORS_SSE41), int(RASTER_VECTORS_SSE41));
  EXPECT_EQ(raster_set_vectors(-1), best);  // back to the default: no PS2_GS_VECTORS here
}

TEST_F(Raster, OneThreadDrawsOnTheCallingThread) {
  setenv("PS2_GS_THREADS", "1", 1);
  host::env_reset_cache();
  sprite(vtx(0, 0, 0, 0xFFFFFFFF), vtx(64, 64, 0, 0xFFFFFFFF));
  EXPECT_EQ(raster_threads(), 1);
  gs_batch_flush();
  EXPECT_EQ(raster_fragments[0].n, 64u * 64u);  // all counted by worker 0
  unsetenv("PS2_GS_THREADS");
  host::env_reset_cache();
}

// A scene with every kind, blending, depth, alpha tests and textures, drawn into a 256 x 256
// frame; the same scene must give the same VRAM whatever the worker count.
void draw_scene(RasterTest& t, unsigned seed) {
  std::mt19937 rng(seed);
  auto f = [&](f32 lo, f32 hi) { return lo + (hi - lo) * f32(rng() % 10000) / 10000.0f; };
  for (int i = 0; i < 600; ++i) {
    const u32 kind = rng() % 4;
    u32 bits = (rng() & 1) << 3 | (rng() % 3 == 0) << 4 | (rng() & 1) << 6 | 1 << 8;
    gs_reg_write(GS_PRIM, bits);
    gs_reg_write(GS_ALPHA_1, (rng() & 0xFF) | u64(rng() & 0xFF) << 32);
    gs_reg_write(GS_TEST_1, (rng() % 2) | (rng() % 8) << 1 | (rng() & 0xFF) << 4 |
                                (rng() % 4) << 12 | 1 << 16 | (rng() % 4) << 17);
    gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(4) << 14 | u64(6) << 26 | u64(6) << 30 |
                                u64(rng() & 1) << 34 | u64(rng() % 4) << 35);
    gs_reg_write(GS_TEX1_1, (rng() & 1) << 5);
    gs_reg_write(GS_CLAMP_1, rng() % 4 | (rng() % 4) << 2 | u64(3) << 4 | u64(40) << 14 |
                                 u64(7) << 24 | u64(8) << 34);
    GsVertex v[3];
    for (GsVertex& p : v) {
      p = vtx(f(-20, 276), f(-20, 276), rng(), rng(), f(0, 64), f(0, 64));
    }
    switch (kind) {
      case 0: t.point(v[0]); break;
      case 1: t.line(v[0], v[1]); break;
      case 2: t.tri(v[0], v[1], v[2]); break;
      default: t.sprite(v[0], v[1]); break;
    }
  }
  // A copy of frame rows 16-31 onto rows 0-15 (within one band when bands are 32 rows or more),
  // then rows 16-31 painted over: the copy reads them before, whatever the band height.
  gs_reg_write(GS_TEST_1, 1 << 16 | 1 << 17);
  gs_reg_write(GS_TEX0_1, u64(4) << 14 | u64(10) << 26 | u64(9) << 30 | u64(1) << 34 |
                              u64(1) << 35);  // the frame, as a 1024 x 512 image
  gs_reg_write(GS_TEX1_1, 0);
  gs_reg_write(GS_CLAMP_1, 0);
  t.attr(1 << 4 | 1 << 8);
  t.sprite(vtx(8, 0, 0, 0, 0.5f, 16.5f), vtx(200, 16, 0, 0, 192.5f, 32.5f));
  t.attr(0);
  t.sprite(vtx(0, 16, 0, 0x80402010), vtx(256, 32, 0, 0x80402010));
  gs_batch_flush();
}

TEST_F(Raster, SameVramWithAnyWorkerCountAndBandHeight) {
  frame(0, 4, PSMCT32);
  zbuf(0x40, PSMZ24);
  gs_reg_write(GS_SCISSOR_1, u64(255) << 16 | u64(255) << 48);
  std::vector<u32> start(VRAM_WORDS);
  std::mt19937 rng(7);
  for (u32& w : start) w = rng();
  std::vector<u32> first;
  // Shift 0: the band height the team's size gives.
  for (int shift : {0, gs_raster::kMinBandShift, 4, 5, gs_raster::kMaxBandShift}) {
    gs_raster::set_band_shift(shift);
    for (int n : {1, 2, 4, RASTER_MAX_THREADS}) {
      raster_set_threads(n);
      std::memcpy(vram_base(), start.data(), VRAM_BYTES);
      draw_scene(*this, 99);
      std::vector<u32> now(g_vram, g_vram + VRAM_WORDS);
      if (first.empty()) {
        first = now;
        EXPECT_NE(now, start);  // the scene drew something
      } else {
        EXPECT_TRUE(now == first) << n << " workers, band shift " << shift;
      }
    }
  }
  gs_raster::set_band_shift(0);
}

// Two mappings of one range, columns past the buffer's width (which land in the pages of
// rows 32 further down), rows of pages past the end of VRAM, or a texture read from VRAM where
// the batch draws, reach the same words from different bands: the batch is drawn in primitive
// order, so the later primitive wins (or, for the texture, is read after the earlier ones) for
// every worker count.
TEST_F(Raster, OneRangeThroughTwoMappingsIsDrawnInPrimitiveOrder) {
  constexpr u32 A = 0x800000ffu, B = 0x8000ff00u;
  struct Case {
    const char* what;
    std::function<void(RasterTest&)> draw;
    u32 x, y;  // a pixel both primitives draw, in the one-page-wide buffer at base 0
  };
  const Case cases[] = {
      {"scissor past the width",
       [](RasterTest& t) {
         gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(63) << 48);
         t.sprite(vtx(0, 32, 0, A), vtx(64, 40, 0, A));   // rows 32-39
         t.sprite(vtx(64, 0, 0, B), vtx(128, 8, 0, B));   // rows 0-7, past the width
       },
       5, 33},
      {"a base one page on",
       [](RasterTest& t) {
         t.sprite(vtx(0, 32, 0, A), vtx(64, 40, 0, A));
         gs_reg_write(GS_FRAME_1, u64(1) | u64(1) << 16);  // base one page on
         t.sprite(vtx(0, 0, 0, B), vtx(64, 8, 0, B));
       },
       5, 33},
      {"a wider buffer over the same base",
       [](RasterTest& t) {
         t.sprite(vtx(0, 32, 0, A), vtx(64, 40, 0, A));
         gs_reg_write(GS_FRAME_1, u64(2) << 16);           // two pages wide
         gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(63) << 48);
         t.sprite(vtx(64, 0, 0, B), vtx(128, 8, 0, B));    // page 1: rows 32-63 at width 1
       },
       5, 33},
      {"a sprite textured from VRAM whose last row reads what a later one draws",
       [](RasterTest& t) {
         // Frame rows 0-7 at page 2 hold B; the image (too large to decode) starts at page 0,
         // one page wide, so its rows 64-71 are those words. The copy into rows 40-47 reads
         // texel rows 57-64: only its last row reaches page 2, which the next sprite paints A.
         for (u32 x = 0; x < 64; ++x) vram_write(PSMCT32, 64, 1, x, 0, B);
         gs_reg_write(GS_FRAME_1, u64(2) | u64(1) << 16);
         gs_reg_write(GS_TEX0_1, u64(1) << 14 | u64(10) << 26 | u64(9) << 30 | u64(1) << 34 |
                                     u64(1) << 35);  // 1024 x 512, RGBA, decal
         t.attr(1 << 4 | 1 << 8);
         t.sprite(vtx(0, 40, 0, 0, 0.5f, 57.5f), vtx(64, 48, 0, 0, 64.5f, 65.5f));
         t.attr(0);
         t.sprite(vtx(0, 0, 0, A), vtx(64, 8, 0, A));
       },
       5, 64 + 47},
      {"rows of pages past the end of VRAM, onto the buffer's own",
       [](RasterTest& t) {
         // Width 10: rows 1664-1695 lie in pages 520-529, which wrap onto pages 8-17, those of
         // rows 0-31 from column 512 (rows 256-287 of the one-page-wide buffer).
         gs_reg_write(GS_FRAME_1, u64(10) << 16);
         gs_reg_write(GS_SCISSOR_1, u64(2047) << 16 | u64(2047) << 48);
         t.sprite(vtx(0, 1664, 0, A), vtx(64, 1672, 0, A));
         t.sprite(vtx(512, 0, 0, B), vtx(576, 8, 0, B));
       },
       5, 256 + 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (int shift : {0, gs_raster::kMinBandShift, gs_raster::kMaxBandShift}) {
      gs_raster::set_band_shift(shift);
      for (int n : {1, 2, 4, RASTER_MAX_THREADS}) {
        raster_set_threads(n);
        std::memset(vram_base(), 0, VRAM_BYTES);
        frame(0, 1, PSMCT32);
        gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48);
        k.draw(*this);
        gs_batch_flush();
        EXPECT_EQ(vram_read(PSMCT32, 0, 1, k.x, k.y), B) << n << " workers, band shift " << shift;
      }
    }
  }
  gs_raster::set_band_shift(0);
}

}  // namespace

namespace {

// The plain path's inlined rows and the full pipeline agree: the same triangles and sprites
// (flat and textured) drawn once on
// the plain path and once with a blend that leaves the source unchanged (general path).
TEST_F(Raster, PlainRowsMatchTheFullPipeline) {
  frame(0, 2, PSMCT32);
  zbuf(0x40, PSMZ24);
  gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(127) << 48);
  gs_reg_write(GS_COLCLAMP, 1);
  gs_reg_write(GS_ALPHA_1, u64(0) | 2 << 2 | 2 << 4 | 2 << 6 | u64(0x80) << 32);  // Cs x 1
  std::vector<u32> result[2];
  for (int general = 0; general < 2; ++general) {
    std::memset(vram_base(), 0, VRAM_BYTES);
    std::mt19937 rng(3);
    auto f = [&](f32 lo, f32 hi) { return lo + (hi - lo) * f32(rng() % 10000) / 10000.0f; };
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 16; ++x) vram_write(PSMCT32, 0x1000, 1, x, y, rng());
    tex_cache_reset();
    gs_reg_write(GS_TEX0_1, u64(0x1000) | u64(1) << 14 | u64(4) << 26 | u64(4) << 30 |
                                u64(1) << 34);
    for (int i = 0; i < 300; ++i) {
      const u32 ztst = rng() % 4;  // 0: depth off
      gs_reg_write(GS_TEST_1, ztst ? 1 << 16 | ztst << 17 : 0);
      gs_reg_write(GS_FBA_1, rng() & 1);
      const u32 kind = rng() % 3;
      attr((rng() & 1) << 3 | u32(kind == 2) << 4 | u32(general) << 6 | 1 << 8);
      GsVertex v[3];
      for (GsVertex& p : v) p = vtx(f(-10, 138), f(-10, 138), rng(), rng(), f(-40, 40), f(-40, 40));
      if (kind == 0)
        tri(v[0], v[1], v[2]);
      else
        sprite(v[0], v[1]);
    }
    gs_batch_flush();
    result[general].assign(g_vram, g_vram + VRAM_WORDS);
  }
  EXPECT_TRUE(result[0] == result[1]);
  EXPECT_NE(std::count(result[0].begin(), result[0].end(), 0u), std::ptrdiff_t(VRAM_WORDS));
}

}  // namespace

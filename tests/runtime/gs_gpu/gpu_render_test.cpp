// The compute program against the software rasterizer, the reference: synthetic batches of
// every primitive kind, textured and not, with blending, depth and alpha tests on each frame
// format, drawn both ways from the same VRAM. Where the geometry keeps the arithmetic exact the
// two VRAM images must be equal word for word; the tests of general geometry state their
// tolerance, which comes from the program's per-pixel formulas in single precision against
// the software rasterizer's stepped weights, double-precision depth and s/q.
#include <cmath>
#include <cstring>

#include "runtime/gs/transfer.h"
#include "tests/runtime/gs_gpu/gpu_render.h"

using namespace gputest;
using gstest::vtx;

namespace {

class GpuCorpus : public GpuRender {
 public:
  void run(u32 fpsm) {
    if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
    u32 seed = 1000 + fpsm * 100;
    for (const FeatureSet& f : kFeatureSets) {
      for (int batch = 0; batch < 2; ++batch, ++seed) {
        char what[96];
        std::snprintf(what, sizeof what, "%s, seed %u", f.name, seed);
        SCOPED_TRACE(what);
        Corpus g(seed);
        random_batch(g, fpsm, f.features, 80);
        EXPECT_GT(expect_same(what), 100);
      }
    }
  }
};

TEST_F(GpuCorpus, Psmct32) { run(PSMCT32); }
TEST_F(GpuCorpus, Psmct24) { run(PSMCT24); }
TEST_F(GpuCorpus, Psmct16) { run(PSMCT16); }
TEST_F(GpuCorpus, Psmct16s) { run(PSMCT16S); }

// Buffers that are not page aligned, of an odd width, with depth of every format.
TEST_F(GpuCorpus, OddBaseAndWidth) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  const u32 fpsms[] = {PSMCT32, PSMCT16S};
  u32 seed = 3000;
  for (u32 fpsm : fpsms) {
    char what[64];
    std::snprintf(what, sizeof what, "fpsm %02x, seed %u", fpsm, seed);
    SCOPED_TRACE(what);
    Corpus g(seed++);
    random_batch(g, fpsm, CF_DEPTH | CF_BLEND | CF_TEXTURE, 60, 37, 3);
    EXPECT_GT(expect_same(what), 100);
  }
}

// Every texture format (and one the GS does not have) read through sprites, nearest and
// bilinear, as the texture of a decal over random VRAM.
TEST_F(GpuRender, EveryTextureFormat) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(77);
  g.fill_vram();
  g.fill_clut();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  gs_reg_write(GS_TEXA, 0x50 | 1ull << 15 | 0xC0ull << 32);
  const u32 tpsms[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8, PSMT4, PSMT8H,
                       PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16, PSMZ16S, 0x03};
  for (int filter = 0; filter < 2; ++filter) {
    for (int i = 0; i < 14; ++i) {
      const u32 tpsm = tpsms[i];
      attr(A_TME | A_FST);
      bilinear(filter != 0);
      tex0(tex0_value(CORPUS_TEX_BASE + u32(i) * 300 + 7, 2, tpsm, 6, 5, 1, 1, 0, i & 1 ? 2 : 0, 0, u32(i)));
      clamp(clamp_value(0, 1, 0, 0, 0, 0));
      GsVertex a = vtx(f32(i % 7) * 80, f32(i / 7) * 40 + f32(filter) * 100, 0, 0x80808080u, -3.25f, 1.5f);
      GsVertex b = vtx(a.x + 64, a.y + 32, 0, 0x80808080u, 60.75f, 33.5f);
      sprite(a, b);
    }
  }
  expect_same("texture formats");
  // The format the GS does not have samples as opaque magenta (nearest: the decal's texel).
  EXPECT_EQ(vram_read(PSMCT32, 0, CORPUS_FBW, 6 * 80 + 10, 40 + 10), 0xFFFF00FFu);
}

TEST_F(GpuRender, ShaderEdgeCases) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(5);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  // Additive blending shows how often a pixel was drawn.
  attr(A_ABE);
  alpha(alpha_value(0, 2, 2, 1, 0x80));
  gs_reg_write(GS_COLCLAMP, 0);
  const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
  tri(vtx(10, 10, 0, 0x01010101), vtx(20, 20, 0, 0x01010101), vtx(40, 40, 0, 0x01010101));  // collinear
  sprite(vtx(60, 10, 0, 0x01010101), vtx(60, 30, 0, 0x01010101));  // no width
  sprite(vtx(100, 30, 0, 0x01010101), vtx(80, 10, 0, 0x01010101));  // corners reversed
  line(vtx(0, 0, 0, 0x01010101), vtx(0, 0, 0, 0x01010101));  // zero length
  const Rendered r = render_both();
  int n = 0;
  EXPECT_EQ(word_diffs(r.cpu, r.gpu, 8, &n), "");
  // The colour once blended: each channel + 1 (wrapping), the source alpha 1.
  auto plus_one = [&](u32 x, u32 y) {
    const u32 was = image_pixel(before, PSMCT32, 0, CORPUS_FBW, x, y);
    u32 out = 0x01000000u;
    for (int ch = 0; ch < 24; ch += 8) out |= (((was >> ch) + 1) & 0xFF) << ch;
    return out;
  };
  for (u32 d = 10; d < 40; ++d)
    EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, d, d), image_pixel(before, PSMCT32, 0, CORPUS_FBW, d, d));
  EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, 60, 20), image_pixel(before, PSMCT32, 0, CORPUS_FBW, 60, 20));
  EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, 80, 10) , plus_one(80, 10));
  EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, 99, 29) , plus_one(99, 29));
  EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, 100, 29), image_pixel(before, PSMCT32, 0, CORPUS_FBW, 100, 29));
  EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, 0, 0) , plus_one(0, 0));  // once
}

// Depth at the top of the 32-bit range saturates on both renderers: each format's maximum,
// never a wrapped-around 0 (single precision holds 0xFFFFFFFF as 2^32).
TEST_F(GpuRender, DepthAtTheTopOfTheRangeSaturatesAlike) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(7);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  test(test_value(0, 0, 0, 0, 0, 0, 1, 1));  // depth always passes and is written
  const u32 top = 0xFFFFFFFFu;
  for (u32 zfmt : {0u, 1u, 2u}) {
    SCOPED_TRACE(zfmt);
    zbuf(CORPUS_ZBP_REG, zfmt);
    sprite(vtx(8, 8, top), vtx(72, 40, top));
    // Flat depth: the 32-bit format would see the two renderers' weights round apart.
    if (zfmt != 0) tri(vtx(100, 8, top), vtx(164, 8, top), vtx(100, 72, top));
    expect_same("depth at the top");
    const u32 zpsm = zfmt | 0x30, max = zfmt == 0 ? top : zfmt == 1 ? 0xFFFFFFu : 0xFFFFu;
    EXPECT_EQ(vram_read(zpsm, CORPUS_ZBP_REG * 32, CORPUS_FBW, 20, 20) & max, max);
    if (zfmt != 0) {
      EXPECT_EQ(vram_read(zpsm, CORPUS_ZBP_REG * 32, CORPUS_FBW, 110, 20) & max, max);
    }
  }
}

TEST_F(GpuRender, BatchOfCulledPrimitivesLeavesVramAlone) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(6);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 63, 0, 63);
  sprite(vtx(100, 100, 0, 0xFFFFFFFFu), vtx(120, 120, 0, 0xFFFFFFFFu));
  tri(vtx(0, 0, 0, 0xFFFFFFFFu), vtx(10, 10, 0, 0xFFFFFFFFu), vtx(20, 20, 0, 0xFFFFFFFFu));
  const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
  const Rendered r = render_both();
  EXPECT_EQ(word_diffs(before, r.gpu, 8), "");
  EXPECT_EQ(word_diffs(before, r.cpu, 8), "");
}

TEST_F(GpuRender, BilinearOfFourEqualTexelsKeepsTheTexel) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) vram_write(PSMCT32, CORPUS_TEX_BASE, 1, x, y, 0x7F3F1FFFu);
  attr(A_TME | A_FST);
  bilinear(true);
  tex0(tex0_value(CORPUS_TEX_BASE, 1, PSMCT32, 4, 4, 1, 1));
  sprite(vtx(0, 0, 0, 0, 0.3f, 0.7f), vtx(16, 16, 0, 0, 16.3f, 16.7f));
  const Rendered r = render_both();
  EXPECT_EQ(word_diffs(r.cpu, r.gpu, 8), "");
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, i, 15 - i), 0x7F3F1FFFu);
}

TEST_F(GpuRender, CoverageOnlyDebugModeLeavesVramAlone) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  gpu_shutdown();
  setenv("PS2_GPU_DBG", "1", 1);
  bring_up();
  unsetenv("PS2_GPU_DBG");
  Corpus g(9);
  random_batch(g, PSMCT32, CF_DEPTH | CF_TEXTURE, 40);
  const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
  ASSERT_EQ(gpu_dbg_mode(), 1u);
  const Rendered r = render_both();
  EXPECT_EQ(word_diffs(before, r.gpu, 8), "");
  EXPECT_NE(word_diffs(before, r.cpu, 1), "");
}

// A sprite that copies a part of its own frame buffer onto an overlapping part reads the
// texture as it was before the batch, as the software rasterizer's decoded texture does.
TEST_F(GpuRender, TextureInsideItsOwnTargetIsReadFromACopy) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(11);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  attr(A_TME | A_FST);
  tex0(tex0_value(0, CORPUS_FBW, PSMCT32, 6, 6, 1, 1));
  clamp(clamp_value(1, 1, 0, 0, 0, 0));
  sprite(vtx(8, 4, 0, 0, 0, 0), vtx(72, 68, 0, 0, 64, 64));
  take_clut_slots();
  const GpuBatchStreams& st = gs_gpu_build(gs_batch.prims, gs_batch.count);
  ASSERT_EQ(st.state_count, 1);
  EXPECT_TRUE(st.states[GST_FLAGS] & GSF_TEXCOPY);
  // Texels 0..63 x 0..63 (clamped after widening): the first page of page rows 0 and 1.
  ASSERT_EQ(st.range_count, 2);
  EXPECT_EQ(st.ranges[0].first, 0u);
  EXPECT_EQ(st.ranges[0].end, 32u);
  EXPECT_EQ(st.ranges[1].first, CORPUS_FBW * 32);
  EXPECT_EQ(st.ranges[1].end, CORPUS_FBW * 32 + 32);
  const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
  const Rendered r = render_both();
  EXPECT_EQ(word_diffs(r.cpu, r.gpu, 8), "");
  // No smear: the pixel 8 to the right of the corner holds the corner's old texel.
  EXPECT_EQ(image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, 16, 4), image_pixel(before, PSMCT32, 0, CORPUS_FBW, 8, 0));
}

// An 8-bit texture whose CLUT's entries the GPU copied out of its VRAM into a palette, and
// several CLUTs in one batch.
TEST_F(GpuRender, Cluts) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(13);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  attr(A_TME | A_FST);
  const u32 cbp = 15000;
  tex0(tex0_value(CORPUS_TEX_BASE, 2, PSMT8, 6, 6, 1, 1, cbp, 0, 0, 0, 1));  // loads the CLUT
  sprite(vtx(0, 0, 0, 0, 0, 0), vtx(64, 64, 0, 0, 64, 64));
  // The GPU copies the CLUT's words out of its VRAM into palette 3; the slot's own 32-bit words
  // are left zero, so that only the palette's give the software rasterizer's colours.
  ASSERT_TRUE(gpu_vram_write(0, VRAM_BYTES / 256, g_vram));
  u32 words[GPU_PALETTE_WORDS];
  for (u32 i = 0; i < GPU_PALETTE_WORDS; ++i) {
    u32 x, y;
    clut_csm1_pixel(i, 256, x, y);
    words[i] = vram_addr32(cbp, 1, x, y);
  }
  ASSERT_TRUE(gpu_palette_copy(3, words));
  u32 loaded[256];
  std::memcpy(loaded, gs.clut32, sizeof loaded);
  std::memset(gs.clut32, 0, sizeof gs.clut32);
  gpu_clut_held = 3;
  take_clut_slots();
  gpu_clut_held = -1;
  std::memcpy(gs.clut32, loaded, sizeof loaded);
  EXPECT_GT(expect_same("CLUT from a palette"), 0);

  // Three CLUT contents for 4-bit textures of 32- and 16-bit CLUT formats.
  for (int i = 0; i < 3; ++i) {
    g.fill_clut();
    tex0(tex0_value(CORPUS_TEX_BASE + 512, 1, PSMT4, 6, 6, 1, 1, 0, i == 1 ? 2 : 0, 0, u32(5 + i)));
    sprite(vtx(f32(i) * 70, 100, 0, 0, 0, 0), vtx(f32(i) * 70 + 64, 164, 0, 0, 64, 64));
    take_clut_slots();
  }
  EXPECT_EQ(gpu_clut_slots.count, 3);
  expect_same("three CLUT slots");
}

// General geometry: coordinates in sixteenths anywhere, any area. The program computes each
// pixel's weights directly while the software rasterizer steps them along the row, so the two
// may disagree on pixels whose centre lies on an edge within rounding: the tolerance is that a
// differing pixel lies within 0.01 pixel of an edge line of a triangle of the batch, or (with
// Gouraud shading, where a sum near an integer may truncate either way) differs by at most 1
// in each channel.
TEST_F(GpuRender, GeneralTrianglesWithinEdgeTolerance) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(21);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  struct Tri {
    double x[3], y[3];
  };
  std::vector<Tri> tris;
  for (int i = 0; i < 200; ++i) {
    attr(i % 2 ? u32(A_IIP) : 0u);
    GsVertex v[3];
    Tri t;
    for (int k = 0; k < 3; ++k) {
      v[k] = g.vertex(f32(g.uni(-320, 10560)) / 16.0f, f32(g.uni(-320, 4400)) / 16.0f, 0, 0);
      if (k) {
        v[k].x = v[0].x + f32(g.uni(-1000, 1000)) / 16.0f;
        v[k].y = v[0].y + f32(g.uni(-1000, 1000)) / 16.0f;
      }
      t.x[k] = v[k].x;
      t.y[k] = v[k].y;
    }
    tris.push_back(t);
    tri(v[0], v[1], v[2]);
  }
  const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
  const Rendered r = render_both();
  auto near_edge = [&](double px, double py) {
    for (const Tri& t : tris)
      for (int e = 0; e < 3; ++e) {
        const double ax = t.x[e], ay = t.y[e], bx = t.x[(e + 1) % 3], by = t.y[(e + 1) % 3];
        const double len = std::hypot(bx - ax, by - ay);
        if (len == 0) continue;
        const double d = std::fabs((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / len;
        if (d <= 0.01) return true;
      }
    return false;
  };
  int differing = 0, edge = 0, gouraud = 0;
  for (u32 y = 0; y < 256; ++y)
    for (u32 x = 0; x < 640; ++x) {
      const u32 c = image_pixel(r.cpu, PSMCT32, 0, CORPUS_FBW, x, y);
      const u32 gv = image_pixel(r.gpu, PSMCT32, 0, CORPUS_FBW, x, y);
      if (c == gv) continue;
      ++differing;
      bool close = true;
      for (int ch = 0; ch < 32; ch += 8) close = close && std::abs(int((c >> ch) & 0xFF) - int((gv >> ch) & 0xFF)) <= 1;
      if (close) {
        ++gouraud;
      } else if (near_edge(x, y)) {
        ++edge;
      } else {
        ADD_FAILURE() << "pixel " << x << "," << y << ": cpu " << std::hex << c << " gpu " << gv;
      }
    }
  // The tolerance is needed rarely: a few pixels in a thousand of those drawn.
  int drawn = 0;
  word_diffs(before, r.cpu, 0, &drawn);
  EXPECT_LE(differing * 1000, drawn * 2) << edge << " at edges, " << gouraud << " off by one, of " << drawn;
}

// Depth in single precision: the program interpolates depth in floats where the software
// rasterizer finishes in double precision, so a depth word may differ by the rounding of a
// 24-bit significand: at most 2^-21 of the largest depth of the primitive. Coverage and colour
// stay exact (the geometry is the exact corpus's).
TEST_F(GpuRender, DepthWithinSinglePrecision) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(31);
  g.fill_vram();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  zbuf(CORPUS_ZBP_REG, 0);
  test(test_value(0, 0, 0, 0, 0, 0, 1, 1));  // depth always passes and is written
  attr(A_IIP);
  u32 zmax = 0;
  for (int i = 0; i < 60; ++i) {
    int ax, ay, bx, by, cross;
    do {
      ax = g.uni(-48, 48), ay = g.uni(-48, 48), bx = g.uni(-48, 48), by = g.uni(-48, 48);
      cross = std::abs(ax * by - ay * bx);
    } while (cross < 16 || cross > 4096 || (cross & (cross - 1)) != 0);
    const f32 x0 = f32(g.uni(0, 300)), y0 = f32(g.uni(0, 150));
    GsVertex a = g.vertex(x0, y0, g.word(), 0), b = g.vertex(x0 + f32(ax), y0 + f32(ay), g.word(), 0),
             c = g.vertex(x0 + f32(bx), y0 + f32(by), g.word(), 0);
    zmax = std::max({zmax, a.z, b.z, c.z});
    if (i % 3 == 0)
      line(a, b);
    else
      tri(a, b, c);
  }
  const Rendered r = render_both();
  const u32 zbp = CORPUS_ZBP_REG * 32;
  const s64 tolerance = s64(zmax >> 21) + 1;
  int differing = 0;
  for (u32 i = 0; i < VRAM_WORDS; ++i) {
    if (r.cpu[i] == r.gpu[i]) continue;
    ++differing;
    // Only depth words: the frame is exact.
    ASSERT_GE(i, zbp * 64) << "frame word " << i << " differs";
    EXPECT_LE(std::llabs(s64(r.cpu[i]) - s64(r.gpu[i])), tolerance) << "depth word " << i;
  }
  EXPECT_GT(differing, 0);  // the tolerance is needed at all
}

// Perspective texture coordinates: the program takes s x (1/q) where the software rasterizer
// takes s / q, so a texel coordinate close to a texel boundary may pick the neighbouring texel.
// Over a texture whose neighbouring texels differ by 1 in red or green, the tolerance is 1 in
// those channels; blue and alpha are exact.
TEST_F(GpuRender, PerspectiveTexturingWithinOneTexel) {
  if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  Corpus g(41);
  g.fill_vram();
  for (u32 y = 0; y < 256; ++y)
    for (u32 x = 0; x < 256; ++x) vram_write(PSMCT32, CORPUS_TEX_BASE, 4, x, y, x | y << 8 | 0x5A000000u | 0x330000u);
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  attr(A_TME | A_IIP);
  tex0(tex0_value(CORPUS_TEX_BASE, 4, PSMCT32, 8, 8, 1, 1));
  clamp(clamp_value(1, 1, 0, 0, 0, 0));
  for (int i = 0; i < 60; ++i) {
    const f32 x0 = f32(g.uni(0, 560)), y0 = f32(g.uni(0, 200));
    GsVertex a = g.vertex(x0, y0, 0, 0), b = g.vertex(x0 + 64, y0, 0, 0), c = g.vertex(x0, y0 + 32, 0, 0);
    for (GsVertex* v : {&a, &b, &c}) {
      v->q = 0.5f + f32(g.uni(0, 1000)) / 700.0f;
      v->s = f32(g.uni(0, 1000)) / 1000.0f * v->q;
      v->t = f32(g.uni(0, 1000)) / 1000.0f * v->q;
    }
    if (i % 2) {
      GsVertex corner = b;
      corner.y = c.y;
      corner.t = c.t;
      sprite(a, corner);
    } else
      tri(a, b, c);
  }
  const Rendered r = render_both();
  int differing = 0;
  for (u32 i = 0; i < VRAM_WORDS; ++i) {
    if (r.cpu[i] == r.gpu[i]) continue;
    ++differing;
    const u32 c = r.cpu[i], gv = r.gpu[i];
    EXPECT_LE(std::abs(int(c & 0xFF) - int(gv & 0xFF)), 1) << i;
    EXPECT_LE(std::abs(int((c >> 8) & 0xFF) - int((gv >> 8) & 0xFF)), 1) << i;
    EXPECT_EQ(c & 0xFFFF0000u, gv & 0xFFFF0000u) << i;
  }
  RecordProperty("differing", differing);
}

}  // namespace

// Texel decoding in each format, the wrap modes, bilinear weights, and the decoded-texture
// cache with its re-decodes after CLUT loads and uploads.
#include <cmath>
#include <limits>

#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

constexpr u32 kTbp = 0x1000;  // texture base block

u64 tex0(u32 psm, u32 tw_log, u32 th_log, u32 tbw = 1, u32 cpsm = 0, u32 csa = 0) {
  return u64(kTbp) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw_log) << 26 | u64(th_log) << 30 |
         u64(1) << 34 | u64(1) << 35 /* DECAL */ | u64(cpsm) << 51 | u64(csa) << 56;
}
u64 clamp_reg(u32 wms, u32 wmt, u32 minu = 0, u32 maxu = 0, u32 minv = 0, u32 maxv = 0) {
  return u64(wms) | u64(wmt) << 2 | u64(minu) << 4 | u64(maxu) << 14 | u64(minv) << 24 |
         u64(maxv) << 34;
}

class Texture : public RasterTest {
 protected:
  GsDrawCtx ctx(u64 t0, u64 clamp = 0, bool bilinear = false, bool cached = false) {
    gs_reg_write(GS_TEX0_1, t0);
    gs_reg_write(GS_CLAMP_1, clamp);
    gs_reg_write(GS_TEX1_1, bilinear ? 1 << 5 : 0);
    gs_reg_write(GS_PRIM, 1 << 4 | 1 << 8);
    GsDrawCtx c;
    gs_draw_ctx_build(c);
    if (cached) c.tex = tex_cache_get(c);
    return c;
  }
  void put_texel(u32 psm, u32 x, u32 y, u32 v, u32 tbw = 1) { vram_write(psm, kTbp, tbw, x, y, v); }
};

TEST_F(Texture, FormatsAndCluts) {
  gs_reg_write(GS_TEXA, 0x40 | 1ull << 15 | 0xC0ull << 32);  // TA0 0x40, AEM, TA1 0xC0
  for (u32 i = 0; i < 256; ++i) gs.clut32[i] = 0x01000000u * i | i;
  for (u32 i = 0; i < 512; ++i) gs.clut16[i] = u16(i);
  struct Case {
    const char* name;
    u32 psm, cpsm, csa, stored, want;
  } cases[] = {
      {"ct32", PSMCT32, 0, 0, 0x12345678, 0x12345678},
      {"z32", PSMZ32, 0, 0, 0x9ABCDEF0, 0x9ABCDEF0},
      {"ct24", PSMCT24, 0, 0, 0x00123456, 0x40123456},
      {"ct24 black with AEM", PSMCT24, 0, 0, 0x00000000, 0x00000000},
      {"ct16 opaque", PSMCT16, 0, 0, 0x801F, 0xC00000F8},
      {"ct16 black with AEM", PSMCT16, 0, 0, 0x0000, 0x00000000},
      {"ct16 clear", PSMCT16, 0, 0, 0x03E0, 0x4000F800},
      {"ct16s", PSMCT16S, 0, 0, 0x7C00, 0x40F80000},
      {"t8 clut32", PSMT8, 0, 0, 0x21, 0x21000021},
      {"t8h", PSMT8H, 0, 0, 0x33, 0x33000033},
      {"t4 csa", PSMT4, 0, 2, 0x5, 0x25000025},
      {"t4 csa high bit ignored", PSMT4, 1, 18, 0x5, 0x25000025},
      {"t4hl", PSMT4HL, 0, 0, 0xA, 0x0A00000A},
      {"t4hh", PSMT4HH, 0, 0, 0xB, 0x0B00000B},
      // 16-bit CLUT entries through TEXA: entry 0x21 = r 1 << 3, g 1 << 3, alpha TA0.
      {"t8 clut16", PSMT8, 2, 0, 0x21, c16_to_32(GsDrawCtx{}, 0)},
      {"t4 clut16 csa 17", PSMT4, 2, 17, 0x3, 0},
      {"unsupported", 0x05, 0, 0, 0, 0xFFFF00FF},
  };
  for (Case& c : cases) {
    tex_cache_reset();  // the texels below are planted without an upload
    GsDrawCtx g = ctx(tex0(c.psm, 3, 3, 1, c.cpsm, c.csa));
    if (c.cpsm == 2) c.want = c16_to_32(g, c.psm == PSMT8 ? 0x21 : 17 * 16 + 3);
    vram_write(c.psm, kTbp, 1, 2, 3, c.stored);
    EXPECT_EQ(tex_texel(g, 2, 3), c.want) << c.name;
    EXPECT_EQ(tex_sample(g, 2.5f, 3.5f), c.want) << c.name;
    // The decoded image holds the same texel.
    const TexCacheEntry* e = tex_cache_get(g);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->texels[3 * 8 + 2], c.want) << c.name;
  }
}

// The decoded image holds every texel of the texture, of any width (one texel wide too, and
// wider than the rows a decode stages at a time), alone and with a team (which decodes through
// staging rows: images of many of them, rows of one at a time), from any base (one that runs
// past the end of VRAM too).
TEST_F(Texture, DecodedImagesHoldEveryTexel) {
  struct Case {
    u32 psm, tw_log, th_log, tbw, tbp = kTbp;
  } cases[] = {{PSMCT32, 0, 2, 1},  {PSMCT32, 1, 1, 1},  {PSMCT32, 2, 3, 1},  {PSMCT32, 3, 5, 1},
               {PSMCT32, 6, 6, 1},  {PSMCT32, 7, 6, 2},  {PSMCT32, 8, 3, 3},  {PSMCT32, 11, 2, 32},
               {PSMCT32, 12, 1, 63}, {PSMZ32, 4, 4, 1},  {PSMT8, 0, 3, 2},    {PSMT8, 1, 2, 2},
               {PSMT8, 2, 5, 2},    {PSMT8, 3, 4, 2},    {PSMT8, 4, 4, 1},    {PSMT8, 7, 7, 2},
               {PSMT8, 8, 4, 4},    {PSMT8, 11, 1, 32},  {PSMCT16, 6, 7, 1},  {PSMT4, 5, 8, 2},
               {PSMCT24, 10, 3, 16}, {PSMT8, 4, 7, 1, 0x3FE0}, {PSMT8, 10, 3, 16, 0x3F80},
               {PSMT8, 7, 4, 2, 0x0123}, {PSMCT32, 9, 2, 8, 0x3FC0}};
  for (u32 i = 0; i < 256; ++i) gs.clut32[i] = i * 0x01010101u ^ 0x5A000000u;
  for (u32 i = 0; i < 512; ++i) gs.clut16[i] = u16(i * 0x9E37u);
  for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = i * 0x9E3779B9u;
  for (int team : {1, 4}) {
    raster_set_threads(team);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "team " << team << " psm " << c.psm << " tw "
                                      << (1 << c.tw_log) << " th " << (1 << c.th_log)
                                      << " tbp " << c.tbp);
      tex_cache_reset();
      const GsDrawCtx g = ctx((tex0(c.psm, c.tw_log, c.th_log, c.tbw) & ~u64(0x3FFF)) | c.tbp);
      const TexCacheEntry* e = tex_cache_get(g);
      ASSERT_NE(e, nullptr);
      for (s32 y = 0; y < g.th; ++y)
        for (s32 x = 0; x < g.tw; ++x)
          ASSERT_EQ(e->texels[y * g.tw + x], tex_texel(g, x, y)) << x << "," << y;
    }
  }
}

TEST_F(Texture, WrapModes) {
  for (u32 x = 0; x < 8; ++x) put_texel(PSMCT32, x, 0, 0x100 + x);
  for (u32 x = 0; x < 64; ++x) put_texel(PSMCT32, x, 1, 0x200 + x);
  struct Case {
    const char* name;
    u64 clamp;
    u32 tw_log;
    f32 u;
    u32 want;
  } cases[] = {
      {"repeat -0.25", clamp_reg(0, 0), 3, -0.25f, 0x107},
      {"repeat 9", clamp_reg(0, 0), 3, 9.0f, 0x101},
      {"clamp low", clamp_reg(1, 1), 3, -5.0f, 0x100},
      {"clamp high", clamp_reg(1, 1), 3, 20.0f, 0x107},
      {"region clamp", clamp_reg(2, 2, 2, 5), 3, 7.0f, 0x105},
      {"region clamp low", clamp_reg(2, 2, 2, 5), 3, 0.0f, 0x102},
      // REGION_REPEAT: MAXU | (u & MINU); 16 | (21 & 7) = 21 and 16 | (9 & 7) = 17.
      {"region repeat 21", clamp_reg(3, 0, 7, 16), 3, 21.0f, 0},
      {"region repeat 9", clamp_reg(3, 0, 7, 16), 3, 9.0f, 0},
  };
  for (const Case& c : cases) {
    for (bool cached : {false, true}) {
      const bool region_repeat = (c.clamp & 3) == 3;
      // Region-repeat coordinates lie beyond the 8-wide texture: read row 1 of a 64-wide one.
      GsDrawCtx g = ctx(tex0(PSMCT32, region_repeat ? 6 : c.tw_log, 1), c.clamp, false, cached);
      const u32 want = region_repeat ? 0x200 + (16 | (u32(c.u) & 7)) : c.want;
      EXPECT_EQ(tex_sample(g, c.u, region_repeat ? 1.0f : 0.0f), want) << c.name << cached;
    }
  }
}

TEST_F(Texture, BilinearWeights) {
  put_texel(PSMCT32, 0, 0, 0x000000FF);
  put_texel(PSMCT32, 1, 0, 0x0000FF00);
  put_texel(PSMCT32, 0, 1, 0x00FF0000);
  put_texel(PSMCT32, 1, 1, 0xFF000000);
  GsDrawCtx g = ctx(tex0(PSMCT32, 3, 3), clamp_reg(1, 1), true);
  // At (0.2, 0.2) every coordinate clamps to texel (0, 0).
  EXPECT_EQ(tex_sample(g, 0.2f, 0.2f), 0x000000FFu);
  // Halfway between red 255 and red 0 along x: (255 x 128) >> 8 = 127.
  EXPECT_EQ(tex_sample(g, 1.0f, 0.5f), 0x00007F7Fu);
  // The centre of the four: each channel (255 x 128 >> 8) x 128 + 128 >> 8 = 64.
  EXPECT_EQ(tex_sample(g, 1.0f, 1.0f), 0x40404040u);
  // A quarter: fx = 64, fy = 0.
  EXPECT_EQ(tex_sample(g, 0.75f, 0.5f), u32((255 * 192) >> 8) | u32((255 * 64) >> 8) << 8);
  // Same results from the decoded image.
  GsDrawCtx c = ctx(tex0(PSMCT32, 3, 3), clamp_reg(1, 1), true, true);
  ASSERT_NE(c.tex, nullptr);
  EXPECT_EQ(tex_sample(c, 1.0f, 1.0f), 0x40404040u);
}

TEST_F(Texture, ClutReloadDecodesAgainOnlyWhenColoursChange) {
  // A 16-entry CLUT at block 0x2000 and a PSMT4 texture.
  auto load_clut = [&](u32 colour) {
    for (u32 i = 0; i < 16; ++i) vram_write(PSMCT32, 0x2000, 1, i & 7, i >> 3, colour + i);
    gs_reg_write(GS_TEX0_1, tex0(PSMT4, 3, 3) | u64(0x2000) << 37 | u64(1) << 61);
  };
  vram_write(PSMT4, kTbp, 1, 0, 0, 3);
  load_clut(0x100);
  GsDrawCtx g = ctx(tex0(PSMT4, 3, 3), 0, false, true);
  ASSERT_NE(g.tex, nullptr);
  EXPECT_EQ(g.tex->texels[0], 0x103u);
  EXPECT_EQ(tex_cache_decodes.load(), 1u);
  load_clut(0x100);  // same colours
  g = ctx(tex0(PSMT4, 3, 3), 0, false, true);
  EXPECT_EQ(tex_cache_decodes.load(), 1u);
  load_clut(0x500);  // new colours
  g = ctx(tex0(PSMT4, 3, 3), 0, false, true);
  EXPECT_EQ(tex_cache_decodes.load(), 2u);
  EXPECT_EQ(g.tex->texels[0], 0x503u);
  EXPECT_EQ(tex_cache_uses.load(), 3u);
}

TEST_F(Texture, UploadOverTheTextureDecodesAgain) {
  GsDrawCtx g = ctx(tex0(PSMCT32, 3, 3), 0, false, true);
  EXPECT_EQ(g.tex->texels[0], 0u);
  start_upload(kTbp, 1, PSMCT32, 0, 0, 8, 1);
  std::vector<u32> row(8, 0xCAFEF00D);
  gs_xfer_data(reinterpret_cast<const u8*>(row.data()), 32);
  g = ctx(tex0(PSMCT32, 3, 3), 0, false, true);
  EXPECT_EQ(tex_cache_decodes.load(), 2u);
  EXPECT_EQ(g.tex->texels[0], 0xCAFEF00Du);
  // An upload elsewhere keeps the image.
  start_upload(0x3000, 1, PSMCT32, 0, 0, 8, 1);
  gs_xfer_data(reinterpret_cast<const u8*>(row.data()), 32);
  g = ctx(tex0(PSMCT32, 3, 3), 0, false, true);
  EXPECT_EQ(tex_cache_decodes.load(), 2u);
}

TEST_F(Texture, DrawingIntoTheTextureDecodesAgain) {
  GsDrawCtx g = ctx(tex0(PSMCT32, 3, 3), 0, false, true);
  EXPECT_EQ(g.tex->texels[0], 0u);
  frame(kTbp / 32, 1, PSMCT32);
  gs_reg_write(GS_PRIM, 0);
  sprite(vtx(0, 0, 0, 0x11111111), vtx(8, 8, 0, 0x11111111));
  g = ctx(tex0(PSMCT32, 3, 3), 0, false, true);  // flushes the sprite first
  EXPECT_EQ(gs_flush_stats.flushes.load(), 1u);
  EXPECT_EQ(g.tex->texels[0], 0x11111111u);
}

// Columns past the width of a buffer in VRAM's last page lie in its first pages: a sprite drawn
// there, or an upload, makes a decoded image of block 0 stale (one upload elsewhere keeps it).
TEST_F(Texture, DrawingAndUploadsPastTheEndOfVramDecodeAgain) {
  const u64 at0 = tex0(PSMCT32, 3, 3) & ~u64(0x3FFF);  // the texture at block 0
  struct Case {
    const char* what;
    bool upload;
  } cases[] = {{"a sprite", false}, {"an upload", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(vram_base(), 0, VRAM_BYTES);
    tex_cache_reset();
    GsDrawCtx g = ctx(at0, 0, false, true);
    ASSERT_EQ(g.tex->texels[0], 0u);
    const u32 colour = c.upload ? 0xCAFEF00Du : 0x11111111u;
    if (c.upload) {
      start_upload(0x3FE0, 1, PSMCT32, 64, 0, 8, 1);  // columns 64-71: pixels 0-7 of block 0
      std::vector<u32> row(8, colour);
      gs_xfer_data(reinterpret_cast<const u8*>(row.data()), 32);
    } else {
      frame(0x3FE0 / 32, 1, PSMCT32);
      gs_reg_write(GS_SCISSOR_1, u64(127) << 16 | u64(7) << 48);
      gs_reg_write(GS_PRIM, 0);
      sprite(vtx(64, 0, 0, colour), vtx(72, 8, 0, colour));
    }
    g = ctx(at0, 0, false, true);
    EXPECT_EQ(tex_cache_decodes.load(), 2u);
    EXPECT_EQ(g.tex->texels[0], colour);
  }
}

TEST_F(Texture, LargeTexturesAreSampledFromVram) {
  put_texel(PSMCT32, 700, 300, 0x77777777, 16);
  GsDrawCtx g = ctx(tex0(PSMCT32, 10, 9, 16), 0, false, true);  // 1024 x 512
  EXPECT_EQ(g.tex, nullptr);
  EXPECT_EQ(tex_sample(g, 700.5f, 300.5f), 0x77777777u);
  GsDrawCtx h = ctx(tex0(PSMCT32, 9, 9, 16), 0, false, true);  // 512 x 512: cached
  EXPECT_NE(h.tex, nullptr);
}

TEST_F(Texture, LeastRecentlyUsedEntryIsReplaced) {
  std::vector<const TexCacheEntry*> seen;
  for (u32 i = 0; i < TEX_CACHE_ENTRIES; ++i) {
    GsDrawCtx g = ctx(tex0(PSMCT32, 2, 2) + i * 4, 0, false, true);
    seen.push_back(g.tex);
  }
  ctx(tex0(PSMCT32, 2, 2), 0, false, true);  // touch the first again
  GsDrawCtx n = ctx(tex0(PSMCT32, 2, 2) + 1000, 0, false, true);
  EXPECT_EQ(n.tex, seen[1]);  // the second was the least recently used
  EXPECT_EQ(tex_cache_decodes.load(), u64(TEX_CACHE_ENTRIES) + 1);
}

TEST_F(Texture, TexturedSpriteAndTriangleDrawTexels) {
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) put_texel(PSMCT32, x, y, 0x80000000u | y << 8 | x);
  gs_reg_write(GS_TEX0_1, tex0(PSMCT32, 3, 3));
  gs_reg_write(GS_PRIM, 1 << 4 | 1 << 8);  // TME, FST, DECAL
  sprite(vtx(0, 0, 0, 0x80808080, 0, 0), vtx(8, 8, 0, 0x80808080, 8, 8));
  gs_batch_flush();
  EXPECT_EQ(px(5, 6), 0x80000605u);
  // Modulate with colour 0x40: half of each channel.
  gs_reg_write(GS_TEX0_1, tex0(PSMCT32, 3, 3) & ~(u64(3) << 35));
  tri(vtx(0, 0, 0, 0x80404040, 0.5f, 0.5f), vtx(16, 0, 0, 0x80404040, 16.5f, 0.5f),
      vtx(0, 16, 0, 0x80404040, 0.5f, 16.5f));
  gs_batch_flush();
  EXPECT_EQ(px(5, 6), 0x80000302u);  // TCC: alpha 0x80 x 0x80 >> 7
  // Q-divided ST: s/q x TW.
  gs_reg_write(GS_PRIM, 1 << 4);
  gs_reg_write(GS_TEX0_1, tex0(PSMCT32, 3, 3));
  GsVertex a = vtx(0, 0, 0, 0x80808080), b = vtx(8, 8, 0, 0x80808080);
  a.s = 0; a.t = 0; a.q = 2; b.s = 2; b.t = 2; b.q = 2;  // s/q from 0 to 1
  sprite(a, b);
  gs_batch_flush();
  EXPECT_EQ(px(5, 6), 0x80000605u);
}

// Widths of 4096 and 32768 share their low twelve bits: each still gets an image of its own size,
// and the wide one is sampled from it, never from past the narrow one's buffer.
TEST_F(Texture, SizesBeyondTwelveBitsAreCachedApart) {
  put_texel(PSMCT32, 30000, 0, 0x5A5A5A5A);
  GsDrawCtx narrow = ctx(tex0(PSMCT32, 12, 0), 0, false, true);  // 4096 x 1
  ASSERT_NE(narrow.tex, nullptr);
  EXPECT_EQ(narrow.tex->tw, 4096);
  GsDrawCtx wide = ctx(tex0(PSMCT32, 15, 0), 0, false, true);  // 32768 x 1
  ASSERT_NE(wide.tex, nullptr);
  EXPECT_NE(wide.tex, narrow.tex);
  EXPECT_EQ(wide.tex->tw, 32768);
  EXPECT_EQ(tex_cache_decodes.load(), 2u);
  EXPECT_EQ(tex_sample(wide, 30000.5f, 0.5f), 0x5A5A5A5Au);
  // A draw state handed an image smaller than its own sizes samples inside that image.
  GsDrawCtx small = ctx(tex0(PSMCT32, 3, 3), 0, false, true);
  small.tw = 32768;
  small.th = 1024;
  EXPECT_EQ(tex_sample(small, 30001.5f, 1000.5f),
            small.tex->texels[(1000 & 7) * 8 + (30001 & 7)]);
}

// Huge, infinite and NaN coordinates in the bilinear paths: a huge coordinate takes the full
// weight of the next texel, NaN none.
TEST_F(Texture, WildCoordinatesGiveDefinedBilinearWeights) {
  put_texel(PSMCT32, 0, 0, 0x000000FF);
  put_texel(PSMCT32, 1, 0, 0x0000FF00);
  put_texel(PSMCT32, 0, 1, 0x00FF0000);
  put_texel(PSMCT32, 1, 1, 0xFF000000);
  const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::nanf("");
  struct Case {
    f32 u, v;
    u32 want;
  } cases[] = {
      {1e30f, 0.5f, 0x0000FF00}, {inf, 0.5f, 0x0000FF00}, {nan, 0.5f, 0x000000FF},
      {-1e30f, 0.5f, 0x000000FF}, {0.5f, 3e38f, 0x00FF0000}, {0.5f, nan, 0x000000FF},
  };
  for (bool cached : {false, true}) {
    GsDrawCtx g = ctx(tex0(PSMCT32, 3, 3), 0, true, cached);
    for (const Case& c : cases)
      EXPECT_EQ(tex_sample(g, c.u, c.v), c.want) << c.u << " " << c.v << " cached " << cached;
  }
  EXPECT_EQ(gs_tex::weight256(1e30f, 1 << 30), 256u);
  EXPECT_EQ(gs_tex::weight256(nan, 0), 0u);
  EXPECT_EQ(gs_tex::weight256(0.25f, 0), 64u);
  // The triangle row path: s/q far beyond any texel, t NaN.
  gs_reg_write(GS_TEX0_1, tex0(PSMCT32, 3, 3));
  gs_reg_write(GS_TEX1_1, 1 << 5);
  gs_reg_write(GS_PRIM, 1 << 4);  // TME, STQ coordinates
  GsVertex a = vtx(0, 0), b = vtx(16, 0), c = vtx(0, 16);
  for (GsVertex* v : {&a, &b, &c}) {
    v->s = 1.0f;
    v->t = nan;
    v->q = 1e-30f;
  }
  tri(a, b, c);
  gs_batch_flush();
  EXPECT_EQ(px(2, 2) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace

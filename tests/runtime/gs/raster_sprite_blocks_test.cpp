// Sprites that cover whole 8 x 8 blocks, as a frame's clears, screen copies and fades do, and the
// same sprites off the block grid: every vector path, with one worker and with four in 8-row
// bands, must leave the VRAM and count the fragments the pixel-by-pixel path does.
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gs/raster_internal.h"
#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

// The texture source: a 256-column PSMCT32 (or PSMCT16) buffer at block 0x1000, set up as an
// image of 512 x 1024 texels, too large for a decoded image, so sprites read it straight from
// VRAM; `small` a 256 x 128 image instead, which is decoded.
u64 blocks_source_tex0(u32 psm, u32 tfx, bool small = false) {
  const u64 lw = small ? 8 : 9, lh = small ? 7 : 10;
  return u64(0x1000) | u64(4) << 14 | u64(psm) << 20 | lw << 26 | lh << 30 | u64(1) << 34 |
         u64(tfx) << 35;
}

constexpr u64 kBlocksZte = 1 << 16;
constexpr u64 kBlocksAlways = 1 << 17, kBlocksGequal = 2 << 17;

class SpriteBlocks : public RasterTest {
 public:
  using RasterTest::frame;
  void depth(u32 zpsm, u64 test, bool zmsk = false) {
    zbuf(0x40, zpsm, zmsk);
    gs_reg_write(GS_TEST_1, test);
  }
  void tex(u64 tex0, u32 clamp = 0) {
    gs_reg_write(GS_TEX0_1, tex0);
    gs_reg_write(GS_TEX1_1, 0);
    gs_reg_write(GS_CLAMP_1, clamp);
  }
  // Strips of w x h pixels from (x, y) across the frame, texel (u0 + x, v0 + y) at pixel (x, y).
  void strips(f32 x, f32 y, f32 w, f32 h, int n, u32 rgba, u32 z, f32 du = 0, f32 dv = 0) {
    for (int i = 0; i < n; ++i) {
      const f32 xi = x + f32(i) * w;
      sprite(vtx(xi, y, z, rgba, xi + du, y + dv), vtx(xi + w, y + h, z, rgba, xi + w + du, y + h + dv));
    }
  }
  // The state every case starts from: the 256 x 128 target, no tests, blending or texture.
  void reset_state() {
    target(PSMZ32);
    gs_reg_write(GS_TEST_1, 0);
    gs_reg_write(GS_ALPHA_1, 0);
    gs_reg_write(GS_FBA_1, 0);
    gs_reg_write(GS_COLCLAMP, 0);
    gs_reg_write(GS_TEXA, 0);
    tex(0);
    attr(0);
  }
};

struct SpriteBlockCase {
  const char* name;
  std::function<void(SpriteBlocks&)> draw;
};

constexpr u32 kBlocksTme = 1 << 4, kBlocksAbe = 1 << 6, kBlocksFst = 1 << 8;

// Strips (SpriteBlocks::strips) over one state: registers written first, the frame's write mask,
// the depth buffer and its test, the PRIM attributes and, with TME, the texture.
struct StripsCase {
  const char* name = "";
  std::vector<std::pair<u32, u64>> regs = {};
  u32 fbmsk = 0;
  u32 zpsm = PSMZ32;
  u64 test = kBlocksZte | kBlocksAlways;
  bool zmsk = false;
  u32 prim = 0;
  u64 tex0 = 0;
  u32 clamp = 0;
  f32 x = 0, y = 0, w = 0, h = 0;
  int n = 0;
  u32 rgba = 0, z = 0;
  f32 du = 0, dv = 0;
};

std::vector<StripsCase> strips_cases() {
  const u64 blend = 0 | 1 << 2 | 0 << 4 | 1 << 6;  // (Cs - Cd) As + Cd
  const u32 copy = kBlocksTme | kBlocksFst;
  const u64 source = blocks_source_tex0(PSMCT32, 1);
  return {
      // Clears: frame and depth in strips on the block grid, and one wider than a stretch of
      // columns.
      {.name = "fill, blocks, 32-bit depth written",
       .w = 32, .h = 128, .n = 8, .rgba = 0x11223344, .z = 0x89ABCDEF},
      {.name = "fill, blocks, 24-bit depth written", .zpsm = PSMZ24,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80402010, .z = 0x00123456},
      {.name = "fill, no depth test", .test = 0,
       .y = 8, .w = 40, .h = 112, .n = 6, .rgba = 0xFFFFFFFF, .z = 5},
      {.name = "fill, depth masked", .zmsk = true,
       .x = 8, .w = 48, .h = 128, .n = 5, .rgba = 0x7F7F7F7F, .z = 99},
      {.name = "fill, write mask and FBA", .regs = {{GS_FBA_1, 1}}, .fbmsk = 0xF0F000FF,
       .w = 128, .h = 128, .n = 2, .rgba = 0x0A0B0C0D, .z = 0xFFFFFFFF},
      // Write masks of whole bytes: the alpha alone, and every other byte over 24-bit depth.
      {.name = "fill, the alpha alone, depth masked", .fbmsk = 0x00FFFFFF, .zpsm = PSMZ24,
       .zmsk = true, .w = 64, .h = 128, .n = 4, .rgba = 0x80000000, .z = 7},
      {.name = "fill, byte write mask, 24-bit depth written", .fbmsk = 0xFF00FF00,
       .zpsm = PSMZ24, .y = 4, .w = 32, .h = 120, .n = 8, .rgba = 0x11335577, .z = 0x7FFFFFFF},
      // Copies one texel a pixel from VRAM: block-aligned offsets (whole block rows move), offsets
      // within a block, REPEAT wrapping inside a strip, CLAMP, 24- and 16-bit texels, modulation.
      {.name = "copy, block offsets, depth written", .prim = copy, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 8, .dv = 16},
      {.name = "copy, block offsets, no depth", .test = 0, .prim = copy, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0},
      {.name = "copy, offsets within a block, 24-bit depth", .zpsm = PSMZ24, .prim = copy,
       .tex0 = source, .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0xABCDEF, .du = 3,
       .dv = 5},
      {.name = "copy, off the grid", .prim = copy, .tex0 = source,
       .x = 5, .y = 3, .w = 61, .h = 121, .n = 4, .rgba = 0x80808080, .z = 0x31},
      {.name = "copy, REPEAT wrapping inside the strip", .prim = copy, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 480, .dv = 1000},
      {.name = "copy, CLAMP past the image", .prim = copy, .tex0 = source, .clamp = 1 | 1 << 2,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 480, .dv = 960},
      {.name = "copy, block offsets, FBA, 24-bit depth written", .regs = {{GS_FBA_1, 1}},
       .zpsm = PSMZ24, .prim = copy, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x123456, .du = 64, .dv = 8},
      {.name = "copy, a block column off, rows on the grid", .prim = copy, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 4, .dv = 8},
      {.name = "copy, a block row off, columns on the grid", .prim = copy, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 8, .dv = 2},
      {.name = "copy, from a depth buffer's words", .prim = copy,
       .tex0 = blocks_source_tex0(PSMZ32, 1), .w = 64, .h = 128, .n = 4, .rgba = 0x80808080,
       .z = 0x31, .du = 8, .dv = 8},
      {.name = "copy, 24-bit depth words and TEXA",
       .regs = {{GS_TEXA, u64(0x40) | u64(1) << 15 | u64(0xC0) << 32}}, .prim = copy,
       .tex0 = blocks_source_tex0(PSMZ24, 1),
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 16},
      {.name = "copy, CLAMP before the image's first column", .prim = copy, .tex0 = source,
       .clamp = 1 | 1 << 2, .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31,
       .du = -8, .dv = 16},
      {.name = "copy, CLAMP before the image's first row", .prim = copy, .tex0 = source,
       .clamp = 1 | 1 << 2, .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31,
       .du = 8, .dv = -16},
      {.name = "copy, 24-bit texels and TEXA",
       .regs = {{GS_TEXA, u64(0x40) | u64(1) << 15 | u64(0xC0) << 32}}, .prim = copy,
       .tex0 = blocks_source_tex0(PSMCT24, 1),
       .w = 128, .h = 128, .n = 2, .rgba = 0x80808080, .z = 0x31},
      {.name = "copy, 16-bit texels, FBA",
       .regs = {{GS_FBA_1, 1}, {GS_TEXA, u64(0x40) | u64(0xC0) << 32}}, .prim = copy,
       .tex0 = blocks_source_tex0(PSMCT16, 1),
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 16, .dv = 8},
      {.name = "copy, modulated, alpha from the vertex, FBA", .regs = {{GS_FBA_1, 1}},
       .prim = copy, .tex0 = blocks_source_tex0(PSMCT32, 0) & ~(u64(1) << 34),
       .w = 64, .h = 128, .n = 4, .rgba = 0x40C08020, .z = 0x31},
      {.name = "copy, blended by the texels' alpha", .regs = {{GS_ALPHA_1, blend}},
       .prim = copy | kBlocksAbe, .tex0 = source,
       .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31, .du = 24, .dv = 8},
      {.name = "copy, write mask", .fbmsk = 0x00FFFF00, .zpsm = PSMZ24, .prim = copy,
       .tex0 = source, .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x31},
      {.name = "copy, depth tested GEQUAL", .test = kBlocksZte | kBlocksGequal, .prim = copy,
       .tex0 = source, .w = 64, .h = 128, .n = 4, .rgba = 0x80808080, .z = 0x80000000u},
      // A textured fade under an alpha test.
      {.name = "fade, textured, alpha test", .regs = {{GS_ALPHA_1, blend}},
       .test = kBlocksZte | kBlocksAlways | 1 | 6 << 1 | 0x40 << 4,  // ATE GREATER 0x40, KEEP
       .prim = copy | kBlocksAbe, .tex0 = blocks_source_tex0(PSMCT32, 0),
       .w = 128, .h = 128, .n = 2, .rgba = 0x80808080, .z = 0x31},
  };
}

std::vector<SpriteBlockCase> sprite_block_cases() {
  std::vector<SpriteBlockCase> v;
  auto add = [&](const char* name, std::function<void(SpriteBlocks&)> f) {
    v.push_back({name, std::move(f)});
  };
  for (const StripsCase& k : strips_cases())
    add(k.name, [k](SpriteBlocks& t) {
      for (const auto& [reg, value] : k.regs) gs_reg_write(reg, value);
      if (k.fbmsk) t.frame(0, 4, PSMCT32, k.fbmsk);
      t.depth(k.zpsm, k.test, k.zmsk);
      if (k.prim & kBlocksTme) t.tex(k.tex0, k.clamp);
      t.attr(k.prim);
      t.strips(k.x, k.y, k.w, k.h, k.n, k.rgba, k.z, k.du, k.dv);
    });
  // Clears off the grid, under a depth test that never passes, and on a 24-bit frame.
  add("fill, off the grid, depth written", [](SpriteBlocks& t) {
    t.depth(PSMZ32, kBlocksZte | kBlocksAlways);
    t.attr(0);
    t.strips(3, 5, 29, 117, 8, 0x01020304, 0x1234);
    t.sprite(vtx(-7.5f, 1.25f, 77, 0x55667788), vtx(250.5f, 126.75f, 77, 0x55667788));
  });
  add("fill, depth never passes", [](SpriteBlocks& t) {
    t.depth(PSMZ32, kBlocksZte);
    t.attr(0);
    t.strips(0, 0, 64, 128, 4, 0x12345678, 99);
    t.depth(PSMZ32, kBlocksZte | kBlocksAlways);
    t.strips(16, 16, 16, 16, 1, 0x12345678, 99);
  });
  add("fill, 24-bit frame", [](SpriteBlocks& t) {
    t.frame(0, 4, PSMCT24);
    t.depth(PSMZ24, kBlocksZte | kBlocksAlways);
    t.attr(0);
    t.strips(0, 0, 256, 64, 1, 0x66554433, 0xFFFFFFFF);
    t.strips(4, 64, 250, 63, 1, 0x66554433, 0x42);
  });
  // A copy of the frame onto its own band of rows, from columns to the right and rows below
  // (drawn by band).
  add("copy onto its own band", [](SpriteBlocks& t) {
    t.depth(PSMZ32, kBlocksZte | kBlocksAlways);
    t.tex(u64(0) | u64(4) << 14 | u64(PSMCT32) << 20 | u64(9) << 26 | u64(10) << 30 |
          u64(1) << 34 | u64(1) << 35);
    t.attr(1 << 4 | 1 << 8);
    t.strips(0, 0, 96, 128, 2, 0x80808080, 0x31, 8, 0);
    t.strips(0, 0, 96, 128, 2, 0x80808080, 0x32, 3, 0);
    // Rows further down the band, two pixel rows a texel row.
    t.sprite(vtx(0, 8, 0x33, 0x80808080, 2, 12), vtx(96, 16, 0x33, 0x80808080, 98, 16));
  });
  add("copy, from a decoded image, stretched", [](SpriteBlocks& t) {
    t.depth(PSMZ32, kBlocksZte | kBlocksAlways);
    t.tex(blocks_source_tex0(PSMCT32, 1, true));
    t.attr(1 << 4 | 1 << 8);
    t.sprite(vtx(0, 0, 9, 0x80808080, 0, 0), vtx(256, 128, 9, 0x80808080, 200, 100));
  });
  add("copy, bilinear, STQ", [](SpriteBlocks& t) {
    t.depth(PSMZ32, kBlocksZte | kBlocksAlways);
    t.tex(blocks_source_tex0(PSMCT32, 1));
    gs_reg_write(GS_TEX1_1, 1 << 5);
    t.attr(1 << 4);
    GsVertex a = vtx(0, 0, 9, 0x80808080, 0, 0), b = vtx(256, 128, 9, 0x80808080, 256, 128);
    set_perspective(a, 1.0f, 512, 1024);
    set_perspective(b, 1.0f, 512, 1024);
    t.sprite(a, b);
  });
  // Fades: the usual blend by the source's alpha, by the frame's, and another blend; with and
  // without depth written.
  add("fade, source alpha, no depth", [](SpriteBlocks& t) {
    gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
    t.depth(PSMZ32, 0);
    t.attr(1 << 6);
    t.sprite(vtx(0, 0, 0, 0x40102030), vtx(256, 128, 0, 0x40102030));
  });
  add("fade, source alpha, depth written", [](SpriteBlocks& t) {
    gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
    t.depth(PSMZ24, kBlocksZte | kBlocksAlways);
    t.attr(1 << 6);
    t.sprite(vtx(2.5f, 1, 0x777, 0x90FF00FF), vtx(251, 127.5f, 0x777, 0x90FF00FF));
  });
  // Source alphas and fixed factors at and about 128 (past it the difference times the factor
  // needs more than 16 bits), with 24-bit frames and depth buffers, FBA.
  struct FadeCase {
    const char* name;
    u64 alpha;
    u32 rgba;
    u32 fpsm, zpsm;
    u64 test;
    bool fba;
  };
  const u64 by_source = 0 | 1 << 2 | 0 << 4 | 1 << 6, by_fix = 0 | 1 << 2 | 2 << 4 | 1 << 6;
  for (const FadeCase& f : std::vector<FadeCase>{
           {"fade, source alpha 128, 24-bit depth written", by_source, 0x80FF7F01, PSMCT32,
            PSMZ24, kBlocksZte | kBlocksAlways, false},
           {"fade, source alpha 127, FBA", by_source, 0x7F00FF80, PSMCT32, PSMZ32, 0, true},
           {"fade, source alpha 129", by_source, 0x81FFFFFF, PSMCT32, PSMZ32, 0, false},
           {"fade, source alpha 0, 24-bit frame, depth written", by_source, 0x00FFFFFF,
            PSMCT24, PSMZ32, kBlocksZte | kBlocksAlways, false},
           {"fade, fixed 0x60, 24-bit frame and depth", by_fix | u64(0x60) << 32, 0xC0E0A020,
            PSMCT24, PSMZ24, kBlocksZte | kBlocksAlways, true},
           {"fade, fixed 0xFF", by_fix | u64(0xFF) << 32, 0x10E0A020, PSMCT32, PSMZ32, 0,
            false},
       })
    add(f.name, [f](SpriteBlocks& t) {
      if (f.fpsm != PSMCT32) t.frame(0, 4, f.fpsm);
      gs_reg_write(GS_ALPHA_1, f.alpha);
      gs_reg_write(GS_FBA_1, f.fba);
      t.depth(f.zpsm, f.test);
      t.attr(1 << 6);
      t.sprite(vtx(0, 0, 0x654321, f.rgba), vtx(256, 128, 0x654321, f.rgba));
      t.sprite(vtx(3, 2.5f, 0x654321, f.rgba), vtx(250, 125, 0x654321, f.rgba));
    });
  add("fade, frame alpha, colour clamp", [](SpriteBlocks& t) {
    gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 1 << 4 | 1 << 6);
    gs_reg_write(GS_COLCLAMP, 1);
    t.depth(PSMZ32, kBlocksZte | kBlocksAlways);
    t.attr(1 << 6);
    t.sprite(vtx(0, 0, 5, 0x80F0F0F0), vtx(256, 128, 5, 0x80F0F0F0));
  });
  add("fade, additive, fixed alpha, 24-bit frame", [](SpriteBlocks& t) {
    t.frame(0, 4, PSMCT24);
    gs_reg_write(GS_ALPHA_1, 0 | 2 << 2 | 2 << 4 | 1 << 6 | u64(0x30) << 32);
    t.depth(PSMZ32, 0);
    t.attr(1 << 6);
    t.sprite(vtx(0, 0, 0, 0x20406080), vtx(256, 128, 0, 0x20406080));
  });
  return v;
}

// What a batch leaves in VRAM, and the fragments it counts, drawn with one vector path (or none)
// over the same start.
struct BlockDrawn {
  std::vector<u32> vram;
  u64 frags;
};
BlockDrawn draw_blocks_with(SpriteBlocks& t, const SpriteBlockCase& k, int level, int workers,
                int band_shift, const std::vector<u32>& start) {
  raster_set_vectors(level);
  raster_set_threads(workers);
  gs_raster::set_band_shift(band_shift);
  gs_init();
  tex_cache_reset();
  std::memcpy(vram_base(), start.data(), VRAM_BYTES);
  t.reset_state();
  const u64 before = raster_fragment_total();
  k.draw(t);
  gs_batch_flush();
  BlockDrawn d{std::vector<u32>(g_vram, g_vram + VRAM_WORDS), raster_fragment_total() - before};
  gs_raster::set_band_shift(0);
  raster_set_vectors(-1);
  return d;
}

// The first word that differs, or -1.
s64 first_word_apart(const std::vector<u32>& a, const std::vector<u32>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return s64(i);
  return -1;
}

TEST_F(SpriteBlocks, VectorPathsGiveThePixelPathsVram) {
  std::vector<u32> start(VRAM_WORDS);
  std::mt19937 g(21);
  for (u32& w : start) w = g();
  std::vector<int> levels;
  for (int level : {int(RASTER_VECTORS_SSE41), int(RASTER_VECTORS_AVX2),
                    int(RASTER_VECTORS_AVX512)})
    if (raster_set_vectors(level) == level) levels.push_back(level);
  raster_set_vectors(-1);
  ASSERT_FALSE(levels.empty());
  for (const SpriteBlockCase& k : sprite_block_cases()) {
    const BlockDrawn want = draw_blocks_with(*this, k, RASTER_VECTORS_OFF, 1, 0, start);
    // Every case draws something.
    EXPECT_GE(first_word_apart(want.vram, start), 0) << k.name;
    for (int level : levels)
      for (int workers : {1, 4}) {
        const BlockDrawn got = draw_blocks_with(*this, k, level, workers, workers > 1 ? 3 : 0, start);
        EXPECT_EQ(first_word_apart(got.vram, want.vram), -1)
            << k.name << ", vectors " << level << ", " << workers << " workers";
        EXPECT_EQ(got.frags, want.frags) << k.name << ", vectors " << level;
      }
  }
}

}  // namespace

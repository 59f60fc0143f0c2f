// The context-1 register helpers and the random batches of the exact corpus (gpu_corpus.h),
// queued through the primitive kick: the fixture of the tests that compare the two renderers.
#pragma once
#include <utility>

#include "tests/runtime/gs_gpu/gpu_corpus.h"

namespace gputest {

using gstest::vtx;

class GpuRender : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (!gpu_loader_present()) return;
    bring_up();
  }

  bool skip() const { return !gpu_loader_present(); }

  // Context 1 registers.
  void scissor(u32 x0, u32 x1, u32 y0, u32 y1) { gs_reg_write(GS_SCISSOR_1, scissor_value(x0, x1, y0, y1)); }
  void test(u64 v) { gs_reg_write(GS_TEST_1, v); }
  void alpha(u64 v) { gs_reg_write(GS_ALPHA_1, v); }
  void tex0(u64 v) { gs_reg_write(GS_TEX0_1, v); }
  void clamp(u64 v) { gs_reg_write(GS_CLAMP_1, v); }
  void bilinear(bool on) { gs_reg_write(GS_TEX1_1, u64(on) << 5); }

  // Draws the pending batch both ways and expects the same VRAM; returns the words the batch
  // changed (a batch that changes nothing proves nothing).
  int expect_same(const char* what) {
    const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
    EXPECT_EQ(gs_flush_stats.flushes.load(), 0u) << what << ": the batch was split while queued";
    const Rendered r = render_both();
    int n = 0;
    const std::string diffs = word_diffs(r.cpu, r.gpu, 12, &n);
    EXPECT_EQ(n, 0) << what << ": " << n << " words differ\n" << diffs;
    int changed = 0;
    word_diffs(before, r.cpu, 0, &changed);
    return changed;
  }

  // A random batch of `count` primitives with exact arithmetic (see gpu_corpus.h).
  void random_batch(Corpus& g, u32 fpsm, u32 features, int count, u32 fbp_reg = 0,
                    u32 fbw = CORPUS_FBW);
};

inline void GpuRender::random_batch(Corpus& g, u32 fpsm, u32 features, int count, u32 fbp_reg, u32 fbw) {
  g.fill_vram();
  g.fill_clut();
  frame(fbp_reg, fbw, fpsm);
  const u32 width = fbw * 64 < CORPUS_W ? fbw * 64 : CORPUS_W;
  if (g.chance(75))
    scissor(0, width - 1, 0, CORPUS_H - 1);
  else
    scissor(u32(g.uni(0, 60)), u32(g.uni(int(width) * 2 / 3, int(width) - 1)), u32(g.uni(0, 40)),
            u32(g.uni(100, 159)));
  const u32 zfmts[] = {0x0, 0x1, 0x2, 0xA};
  const u32 zfmt = g.pick(zfmts);
  const u32 zpsm = zfmt | 0x30;
  zbuf(CORPUS_ZBP_REG, zfmt);

  // A few textures per batch (the decoded-texture cache must not overflow within it).
  const u32 tpsms[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8, PSMT4, PSMT8H,
                       PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16, PSMZ16S, 0x03};
  struct Tex {
    u32 tbp, tbw, psm, tw_log, th_log, cpsm, csa;
  } texs[4];
  for (int i = 0; i < 4; ++i) {
    const u32 cpsms[] = {0, 2, 10};
    texs[i] = {CORPUS_TEX_BASE + u32(i) * 1280 + u32(g.uni(0, 40)), u32(g.uni(1, 4)), g.pick(tpsms),
               u32(g.uni(3, 7)), u32(g.uni(3, 7)), g.pick(cpsms), u32(g.uni(0, 31))};
  }
  const u64 texas[] = {u64(g.uni(0, 255)) | u64(g.uni(0, 255)) << 32,
                       u64(g.uni(0, 255)) | 1ull << 15 | u64(g.uni(0, 255)) << 32};

  u32 attr_bits = 0;
  for (int i = 0; i < count; ++i) {
    const bool first = i == 0;
    if (first || g.chance(30)) {
      attr_bits = (g.chance(50) ? u32(A_IIP) : 0u) | (g.chance(50) ? u32(A_FST) : 0u);
      if ((features & CF_TEXTURE) && g.chance(75)) attr_bits |= A_TME;
      if ((features & CF_BLEND) && g.chance(65)) attr_bits |= A_ABE;
      attr(attr_bits);
    }
    if (first || g.chance(30)) {
      const bool ate = (features & CF_ALPHA_TEST) && g.chance(75);
      const bool date = (features & CF_DATE) && g.chance(60);
      const bool zte = (features & CF_DEPTH) && g.chance(85);
      const u32 ztsts[] = {1, 2, 3, 2, 3, 1, 0};
      test(test_value(ate, u32(g.uni(0, 7)), u32(g.uni(0, 255)), u32(g.uni(0, 3)), date,
                      u32(g.uni(0, 1)), zte, g.pick(ztsts)));
    }
    if ((features & CF_BLEND) && (first || g.chance(30))) {
      alpha(alpha_value(u32(g.uni(0, 3)), u32(g.uni(0, 3)), u32(g.uni(0, 3)), u32(g.uni(0, 3)),
                        u32(g.uni(0, 255))));
      gs_reg_write(GS_PABE, g.chance(30));
      gs_reg_write(GS_COLCLAMP, g.chance(50));
      gs_reg_write(GS_FBA_1, g.chance(25));
    }
    if ((features & CF_MASK) && (first || g.chance(20))) {
      const u32 masks[] = {0u, 0xFF000000u, 0x00FF00FFu, 0x80000000u, 0x0000F8F8u, 0xFFFFFFFFu, g.word()};
      frame(fbp_reg, fbw, fpsm, g.pick(masks));
    }
    if ((features & CF_DEPTH) && (first || g.chance(15))) zbuf(CORPUS_ZBP_REG, zfmt, g.chance(25));
    if ((features & CF_TEXTURE) && (first || g.chance(35))) {
      const Tex& t = texs[g.uni(0, 3)];
      tex0(tex0_value(t.tbp, t.tbw, t.psm, t.tw_log, t.th_log, u32(g.uni(0, 1)), u32(g.uni(0, 3)), 0,
                      t.cpsm, 0, t.csa));
      const u32 tw = 1u << t.tw_log, th = 1u << t.th_log;
      clamp(clamp_value(u32(g.uni(0, 3)), u32(g.uni(0, 3)), u32(g.uni(0, int(tw))), u32(g.uni(0, int(tw) * 2)),
                        u32(g.uni(0, int(th))), u32(g.uni(0, int(th) * 2))));
      bilinear(g.chance(40));
      gs_reg_write(GS_TEXA, texas[g.uni(0, 1)]);
    }

    const f32 qs[] = {1.0f, 1.0f, 2.0f, 0.5f, 4.0f, 0.0f};
    const f32 q = g.pick(qs);
    const bool half = g.chance(40);
    const int kind = g.uni(0, 9);
    if (kind < 1) {
      GsVertex v = g.vertex(f32(g.uni(-20, 340)) + f32(g.uni(0, 15)) / 16.0f,
                            f32(g.uni(-20, 180)) + f32(g.uni(0, 15)) / 16.0f, g.depth(zpsm), 300);
      v.q = q;
      point(v);
    } else if (kind < 3) {
      const int n = 1 << g.uni(0, 6);
      const f32 x0 = g.coord(-20, 340, half), y0 = g.coord(-20, 180, half);
      f32 dx = f32(g.chance(50) ? n : -n), dy = f32(g.uni(-n, n));
      if (g.chance(50)) std::swap(dx, dy);
      GsVertex a = g.vertex(x0, y0, g.depth(zpsm), 300), b = g.vertex(x0 + dx, y0 + dy, g.depth(zpsm), 300);
      a.q = b.q = q;
      line(a, b);
    } else if (kind < 6) {
      int ax, ay, bx, by, cross;
      do {
        ax = g.uni(-48, 48), ay = g.uni(-48, 48), bx = g.uni(-48, 48), by = g.uni(-48, 48);
        cross = ax * by - ay * bx;
        if (cross < 0) cross = -cross;
      } while (cross < 16 || cross > 4096 || (cross & (cross - 1)) != 0);
      const f32 x0 = g.coord(-20, 330, half), y0 = g.coord(-20, 170, half);
      GsVertex a = g.vertex(x0, y0, g.depth(zpsm), 300);
      GsVertex b = g.vertex(x0 + f32(ax), y0 + f32(ay), g.depth(zpsm), 300);
      GsVertex c = g.vertex(x0 + f32(bx), y0 + f32(by), g.depth(zpsm), 300);
      a.q = b.q = c.q = q;
      tri(a, b, c);
    } else {
      const f32 w = f32(1 << g.uni(0, 6)), h = f32(1 << g.uni(0, 5));
      const f32 x0 = g.coord(-20, 320, half), y0 = g.coord(-20, 160, half);
      GsVertex a = g.vertex(x0, y0, g.depth(zpsm), 300), b = g.vertex(x0 + w, y0 + h, g.depth(zpsm), 300);
      b.q = q;
      if (g.chance(50)) std::swap(a.x, b.x);
      if (g.chance(50)) std::swap(a.y, b.y);
      sprite(a, b);
    }
  }
}

struct FeatureSet {
  const char* name;
  u32 features;
};
constexpr FeatureSet kFeatureSets[] = {
    {"untextured", 0},
    {"depth", CF_DEPTH},
    {"alpha test", CF_ALPHA_TEST | CF_DATE},
    {"blending", CF_BLEND | CF_MASK},
    {"textured", CF_TEXTURE},
    {"textured with depth", CF_TEXTURE | CF_DEPTH},
    {"everything", CF_DEPTH | CF_ALPHA_TEST | CF_DATE | CF_BLEND | CF_MASK | CF_TEXTURE},
};

}  // namespace gputest

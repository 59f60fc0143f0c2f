// Synthetic batches for comparing the GPU rasterizer with the software one: register set-up of
// context 1, and seeded random draw states and geometry. Geometry of the exact corpus keeps
// every interpolation exactly representable in single precision (integer or half-integer
// vertices, triangle areas, sprite sizes and line lengths that are powers of two, depths with
// few significant bits, q a power of two), so that both renderers must agree word for word;
// the software rasterizer's stepping and the program's per-pixel formulas then give the same
// numbers.
#pragma once
#include <random>

#include "tests/runtime/gs_gpu/gpu_fixture.h"

namespace gputest {

// Where a random batch draws: 320 x 160 pixels of a frame 640 wide at block 0, its depth
// buffer at block 6144,
// textures and nothing else from block 9216 on (so no primitive kick finds a hazard and the
// batch stays whole).
constexpr u32 CORPUS_FBW = 10;
constexpr u32 CORPUS_W = 320, CORPUS_H = 160;
constexpr u32 CORPUS_ZBP_REG = 192;  // block 6144
constexpr u32 CORPUS_TEX_BASE = 9216;

enum CorpusFeature : u32 {
  CF_DEPTH = 1,       // depth buffer in each format, each test, masked or not
  CF_ALPHA_TEST = 2,  // alpha test with every comparison and failure mode
  CF_DATE = 4,        // destination alpha test
  CF_BLEND = 8,       // blending, PABE, colour clamp, FBA
  CF_MASK = 16,       // frame write masks
  CF_TEXTURE = 32,    // every texture format, function, wrap mode, filter, UV and STQ
};

inline u64 tex0_value(u32 tbp, u32 tbw, u32 psm, u32 tw_log, u32 th_log, u32 tcc, u32 tfx,
                      u32 cbp = 0, u32 cpsm = 0, u32 csm = 0, u32 csa = 0, u32 cld = 0) {
  return u64(tbp) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw_log) << 26 | u64(th_log) << 30 |
         u64(tcc) << 34 | u64(tfx) << 35 | u64(cbp) << 37 | u64(cpsm) << 51 | u64(csm) << 55 |
         u64(csa) << 56 | u64(cld) << 61;
}

inline u64 clamp_value(u32 wms, u32 wmt, u32 minu, u32 maxu, u32 minv, u32 maxv) {
  return u64(wms) | u64(wmt) << 2 | u64(minu) << 4 | u64(maxu) << 14 | u64(minv) << 24 |
         u64(maxv) << 34;
}

inline u64 scissor_value(u32 x0, u32 x1, u32 y0, u32 y1) {
  return u64(x0) | u64(x1) << 16 | u64(y0) << 32 | u64(y1) << 48;
}

inline u64 alpha_value(u32 a, u32 b, u32 c, u32 d, u32 fix) {
  return u64(a) | u64(b) << 2 | u64(c) << 4 | u64(d) << 6 | u64(fix) << 32;
}

inline u64 test_value(u32 ate, u32 atst, u32 aref, u32 afail, u32 date, u32 datm, u32 zte, u32 ztst) {
  return u64(ate) | u64(atst) << 1 | u64(aref) << 4 | u64(afail) << 12 | u64(date) << 14 |
         u64(datm) << 15 | u64(zte) << 16 | u64(ztst) << 17;
}

// PRIM attribute bits.
enum : u32 { A_IIP = 1 << 3, A_TME = 1 << 4, A_ABE = 1 << 6, A_FST = 1 << 8 };

class Corpus {
 public:
  explicit Corpus(u32 seed) : rng_(seed) {}

  int uni(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return uni(0, 99) < percent; }
  u32 word() { return u32(rng_()); }
  template <class T, size_t N>
  T pick(const T (&options)[N]) {
    return options[uni(0, int(N) - 1)];
  }

  // Every VRAM word random: textures of any format, CLUT sources, depth and destination
  // pixels all get varied contents.
  void fill_vram() {
    for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = word();
  }

  // The CLUT contents random (both buffers), as a load would leave them.
  void fill_clut() {
    for (u32& e : gs.clut32) e = word();
    for (u16& e : gs.clut16) e = u16(word());
    ++clut_generation;
  }

  // A number with few significant bits in [lo, hi].
  f32 coord(int lo, int hi, bool half) { return f32(uni(lo, hi)) + (half ? 0.5f : 0.0f); }

  GsVertex vertex(f32 x, f32 y, u32 z, const f32 uv_span) {
    GsVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.r = u32(uni(0, 255));
    v.g = u32(uni(0, 255));
    v.b = u32(uni(0, 255));
    v.a = u32(uni(0, 255));
    v.u = f32(uni(-16, int(uv_span))) + (chance(25) ? 0.5f : 0.0f);
    v.v = f32(uni(-16, int(uv_span))) + (chance(25) ? 0.5f : 0.0f);
    v.s = f32(uni(-32, 96)) / 64.0f;
    v.t = f32(uni(-32, 96)) / 64.0f;
    v.q = 1.0f;
    return v;
  }

  // A depth value exact in single precision for the depth format (few significant bits).
  u32 depth(u32 zpsm) {
    const u32 m = u32(uni(0, 1023));
    return zpsm == PSMZ32 ? m << 21 : zpsm == PSMZ24 ? m << 14 : m << 6;
  }

  std::mt19937 rng_;
};

}  // namespace gputest

// A randomised corpus of batches drawn over seeded VRAM: every primitive kind, frame and depth
// format, texture format (CLUT and TEXA included), wrap mode, filter, blend, alpha and depth mode,
// write masks and scissors. Its last cases draw one VRAM range through several mappings within a
// batch: frame and depth formats changing over the same base, bases a page apart, other widths,
// and scissors wider than the buffer (whose columns past the width fold onto later rows). VRAM
// after each batch, and the fragments counted, must equal what the rasterizer gave when the
// corpus was recorded (the pixel-by-pixel path, one worker), for 1, 2, 4 and 16 workers: the
// faster paths may not change a single byte.
//
// RASTER_CORPUS_RECORD=1 prints the table of expected values instead of checking it (only for a
// change of the rasterizer's results that is meant).
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/gs/raster_rows.h"
#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

// VRAM words drawn from a seed: what a test's batches are drawn over.
std::vector<u32> seeded_vram(u32 seed) {
  std::vector<u32> words(VRAM_WORDS);
  std::mt19937 g(seed);
  for (u32& w : words) w = g();
  return words;
}

struct CorpusExpect {
  u64 hash;
  u64 frags;
};
extern const CorpusExpect kCorpusExpected[];
// The first kSingleMappingCases keep one frame and one depth mapping per batch; the rest mix.
constexpr int kSingleMappingCases = 160, kCorpusCases = 200;

struct CorpusRng {
  std::mt19937 g;
  explicit CorpusRng(u32 seed) : g(seed) {}
  u32 bits() { return g(); }
  u32 below(u32 n) { return g() % n; }
  bool chance(u32 percent) { return g() % 100 < percent; }
  f32 range(f32 lo, f32 hi) { return lo + (hi - lo) * f32(g() % 65536) / 65536.0f; }
};

u64 vram_hash() {
  const u64* w = reinterpret_cast<const u64*>(g_vram);
  u64 h = 0xcbf29ce484222325ull;
  for (u32 i = 0; i < VRAM_BYTES / 8; ++i) h = (h ^ w[i]) * 0x100000001b3ull;
  return h ^ (h >> 29);
}

constexpr u32 kFramePsm[] = {PSMCT32, PSMCT32, PSMCT32, PSMCT32, PSMCT32, PSMCT24, PSMCT24,
                             PSMCT16, PSMCT16S, PSMZ32, PSMZ24, PSMZ16, PSMZ16S, PSMT8};
constexpr u32 kDepthPsm[] = {PSMZ32, PSMZ24, PSMZ24, PSMZ16, PSMZ16S};
constexpr u32 kTexPsm[] = {PSMCT32, PSMCT32, PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,
                           PSMT4,   PSMT8H,  PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16,
                           PSMZ16S};
constexpr u32 kClutPsm[] = {0, 0, 2, 10};

template <class T, size_t N>
T pick(CorpusRng& r, const T (&table)[N]) {
  return table[r.below(N)];
}

// Mappings of the frame's memory other than its own: another format over the same base, a
// base one page on, another width.
constexpr u32 kAliasFramePsm[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMZ32, PSMZ16, PSMT8};
void alias_frame(CorpusRng& r, u32& psm, u32& bp, u32& bw) {
  switch (r.below(4)) {
    case 0: case 1: psm = pick(r, kAliasFramePsm); break;
    case 2: bp += 1; break;
    default: bw = bw > 1 && r.chance(50) ? bw - 1 : bw + 1; break;
  }
}

// One batch, with `extra` primitives more than its own draw asks for (and then one texture, so
// that CLUT loads do not flush the batch in pieces). Returns false when its frame and depth
// buffer share memory: such a batch is drawn one primitive after the other (pixels of
// different bands share words), the same for any worker count. Cases from kSingleMappingCases
// on mix mappings of one range (and return false too); the cases before draw exactly as when
// the corpus was recorded. A variant draws other batches of the same kinds: from another seed,
// and with vertex colours at the ends of the byte range now and then.
struct CorpusVariant {
  u32 seed = 0x5eed0000;
  bool byte_end_colours = false;
};

bool draw_corpus_case(RasterTest& t, int index, int extra = 0, const CorpusVariant& var = {}) {
  // Mixed cases: one in four keeps one mapping whose scissor is twice as wide as the buffer;
  // the others change frame and depth mappings as they go.
  const bool mixed = index >= kSingleMappingCases;
  const bool fold_only = mixed && (index - kSingleMappingCases) % 4 == 0;
  CorpusRng r(u32(var.seed + index));
  // Two cases in five keep to the common states (32-bit frame, 32/24-bit depth, repeating
  // textures, no alpha tests or masks) that the faster paths serve; the rest go anywhere.
  const bool common = r.chance(40);
  const u32 fbw = 1 + r.below(4);
  const u32 fpsm = common ? PSMCT32 : pick(r, kFramePsm);
  const u32 fbp = r.below(4) * 4;  // pages
  const u32 zpsm = common ? (r.chance(50) ? PSMZ32 : PSMZ24) : pick(r, kDepthPsm);
  const bool overlap = r.chance(6);
  const u32 zbp = overlap ? fbp + r.below(6) : 64 + r.below(8) * 4;
  const s32 width = s32(fbw * 64), height = 64 + s32(r.below(193));

  // The scissor, sometimes the whole frame; in a mixed case now and then twice as wide as the
  // buffer.
  auto scissor = [&] {
    s32 x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
    if (r.chance(60)) {
      x0 = s32(r.below(u32(width) / 2));
      y0 = s32(r.below(u32(height) / 2));
      x1 = x0 + s32(r.below(u32(width - x0)));
      y1 = y0 + s32(r.below(u32(height - y0)));
    }
    if (fold_only || (mixed && r.chance(30))) x1 = 2 * width - 1;
    gs_reg_write(GS_SCISSOR_1, u64(x0) | u64(x1) << 16 | u64(y0) << 32 | u64(y1) << 48);
  };
  scissor();
  gs_reg_write(GS_FRAME_1, u64(fbp) | u64(fbw) << 16 | u64(fpsm) << 24);
  gs_reg_write(GS_ZBUF_1, u64(zbp) | u64(zpsm & 0xF) << 24);
  gs_reg_write(GS_TEXCLUT, r.below(4) | u64(r.below(8)) << 6 | u64(r.below(64)) << 12);
  gs_reg_write(GS_TEXA, r.below(256) | u64(r.below(2)) << 15 | u64(r.below(256)) << 32);
  gs_reg_write(GS_COLCLAMP, r.chance(70) ? 1 : 0);
  gs_reg_write(GS_PABE, r.chance(20) ? 1 : 0);

  s32 tw_log = 4, th_log = 4;
  auto texture = [&] {
    u32 psm = pick(r, kTexPsm);
    u32 tbp, tbw;
    if (r.chance(6)) {  // too big for the decoded-texture cache: sampled from VRAM
      psm = r.chance(50) ? PSMT8 : PSMT4;
      tw_log = 10;
      th_log = 9;
      tbw = 16;
      tbp = r.chance(20) ? fbp * 32 : 256 * 32;  // now and then the frame being drawn
    } else {
      tw_log = s32(r.below(9));
      th_log = s32(r.below(9));
      tbw = (1u << tw_log) / 64 + r.below(2);
      if (tbw == 0) tbw = 1;
      // Mostly a texture of its own; now and then the frame itself (drawn first, then decoded).
      tbp = r.chance(5) ? fbp * 32 : (128 + r.below(64)) * 32 + r.below(32);
    }
    const u64 cld = r.chance(70) ? 1 : r.below(6);
    const u64 cbp = (400 + r.below(16)) * 32 + r.below(32);
    gs_reg_write(GS_TEX0_1, u64(tbp) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw_log) << 26 |
                                u64(th_log) << 30 | u64(r.below(2)) << 34 |
                                u64(r.below(4)) << 35 | cbp << 37 | u64(pick(r, kClutPsm)) << 51 |
                                u64(r.below(2)) << 55 | u64(r.below(32)) << 56 | cld << 61);
  };
  texture();

  const int prims = 8 + int(r.below(40)) + extra;
  for (int i = 0; i < prims; ++i) {
    const bool first = i == 0;
    if (first || r.chance(30)) {
      const bool tme = r.chance(55);
      gs_reg_write(GS_PRIM, u64(r.below(2)) << 3 | u64(tme) << 4 | u64(r.below(2)) << 5 |
                                u64(r.chance(40)) << 6 | u64(r.chance(60)) << 8);
    }
    if (first || r.chance(30)) {
      const bool ate = !common && r.chance(25), date = !common && r.chance(12);
      const bool zte = r.chance(75);
      gs_reg_write(GS_TEST_1, u64(ate) | u64(r.below(8)) << 1 | u64(r.below(256)) << 4 |
                                  u64(r.below(4)) << 12 | u64(date) << 14 |
                                  u64(r.below(2)) << 15 | u64(zte) << 16 |
                                  u64(r.chance(60) ? 2 + r.below(2) : r.below(4)) << 17);
    }
    if (first || r.chance(25))
      gs_reg_write(GS_ALPHA_1, r.below(4) | r.below(4) << 2 | r.below(4) << 4 | r.below(4) << 6 |
                                   u64(r.below(256)) << 32);
    if (first || r.chance(15)) gs_reg_write(GS_FBA_1, r.chance(20) ? 1 : 0);
    if (first || r.chance(15)) {
      const u64 fbmsk = common || r.chance(80) ? 0 : r.chance(50) ? 0xFF000000u : r.bits();
      gs_reg_write(GS_FRAME_1, u64(fbp) | u64(fbw) << 16 | u64(fpsm) << 24 | fbmsk << 32);
    }
    if (first || r.chance(15))
      gs_reg_write(GS_ZBUF_1, u64(zbp) | u64(zpsm & 0xF) << 24 | u64(r.chance(20)) << 32);
    if (first || r.chance(25)) gs_reg_write(GS_TEX1_1, r.bits() & 0x3FF);
    if (first || r.chance(25)) {
      // Region bounds mostly inside the image; now and then past it (read from VRAM).
      const u32 tw = r.chance(85) ? 1u << tw_log : 1024, th = r.chance(85) ? 1u << th_log : 1024;
      const u32 wms = common || r.chance(50) ? 0 : r.below(4);
      const u32 wmt = common || r.chance(50) ? 0 : r.below(4);
      gs_reg_write(GS_CLAMP_1, wms | wmt << 2 | u64(r.below(tw)) << 4 |
                                   u64(r.below(tw)) << 14 | u64(r.below(th)) << 24 |
                                   u64(r.below(th)) << 34);
    }
    if (r.chance(8) && extra == 0) texture();
    if (r.chance(5)) scissor();
    if (mixed && !fold_only && r.chance(35)) {
      u32 psm = fpsm, bp = fbp, bw = fbw;
      alias_frame(r, psm, bp, bw);
      gs_reg_write(GS_FRAME_1, u64(bp) | u64(bw) << 16 | u64(psm) << 24);
    }
    if (mixed && !fold_only && r.chance(15))
      gs_reg_write(GS_ZBUF_1, u64(zbp) | u64(pick(r, kDepthPsm) & 0xF) << 24);

    // Size class: mostly small, some medium, a few large and a few wild.
    const u32 cls = r.below(100);
    const f32 size = cls < 50 ? r.range(0.5f, 16) : cls < 82 ? r.range(16, 64)
                   : cls < 97 ? r.range(64, 300) : r.range(300, 5000);
    const f32 cx = r.range(-20, f32(fold_only ? 2 * width : width) + 20);
    const f32 cy = r.range(-20, f32(height) + 20);
    const bool flat_z = r.chance(40);
    const u32 z0 = r.chance(50) ? r.bits() : r.bits() & 0xFFFF;
    const f32 tw = f32(1 << tw_log), th = f32(1 << th_log);
    GsVertex v[3];
    for (GsVertex& p : v) {
      p = vtx(cx + r.range(-size, size), cy + r.range(-size, size),
              flat_z ? z0 : (r.chance(50) ? r.bits() : z0 + r.below(4096)), r.bits(),
              r.range(-tw * 0.5f, tw * 1.5f), r.range(-th * 0.5f, th * 1.5f));
      if (r.chance(70)) p.a = r.chance(50) ? 0x80 : r.below(0x81);
      if (var.byte_end_colours && r.chance(10)) {
        p.r = r.chance(50) ? 0xFF : 0;
        p.g = u8(0xF0 + r.below(0x10));
        p.a = u8(0x81 + r.below(0x7F));
      }
      p.s = r.range(-1, 2);
      p.t = r.range(-1, 2);
      p.q = r.chance(4) ? 0.0f : r.chance(5) ? -r.range(0.25f, 2) : r.range(0.25f, 2);
    }
    const u32 kind = r.below(100);
    if (kind < 10)
      t.point(v[0]);
    else if (kind < 25)
      t.line(v[0], v[1]);
    else if (kind < 75)
      t.tri(v[0], v[1], v[2]);
    else
      t.sprite(v[0], v[1]);
  }
  gs_batch_flush();
  return !overlap && !mixed;
}

// One run per vector path: pixel by pixel, SSE4.1, AVX2.
class RasterCorpus : public RasterTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    if (raster_set_vectors(GetParam()) != GetParam()) GTEST_SKIP() << "the processor lacks it";
  }
  void TearDown() override {
    raster_set_vectors(-1);
    RasterTest::TearDown();
  }
};

// Draws each of `cases` batches over `start` with each worker count, and hands what it leaves
// (the VRAM's hash and the fragments counted) to `check(c, workers, got)`; under
// RASTER_CORPUS_RECORD it prints the one-worker results as the lines of the expected table
// instead. False when it recorded.
template <class Draw, class Check>
bool check_recorded(int cases, const std::vector<u32>& start, Draw draw, Check check) {
  const bool record = std::getenv("RASTER_CORPUS_RECORD") != nullptr;
  for (int n : {1, 2, 4, RASTER_MAX_THREADS}) {
    raster_set_threads(n);
    for (int c = 0; c < cases; ++c) {
      gs_init();
      tex_cache_reset();
      std::memcpy(vram_base(), start.data(), VRAM_BYTES);
      const u64 frags_before = raster_fragment_total();
      draw(c);
      const CorpusExpect got{vram_hash(), raster_fragment_total() - frags_before};
      if (!record)
        check(c, n, got);
      else if (n == 1)
        std::printf("    {0x%016llxull, %llu},\n", (unsigned long long)got.hash,
                    (unsigned long long)got.frags);
    }
  }
  return !record;
}

// check_recorded's check for a table of cases that each draw something: VRAM is not `start`,
// and its hash and the fragments are the table's.
auto drawn_as_recorded(const std::vector<u32>& start, const CorpusExpect* expected) {
  return [&start, expected](int c, int n, const CorpusExpect& got) {
    EXPECT_NE(std::memcmp(g_vram, start.data(), VRAM_BYTES), 0) << "case " << c;
    EXPECT_EQ(got.hash, expected[c].hash) << "case " << c << ", " << n << " workers";
    EXPECT_EQ(got.frags, expected[c].frags) << "case " << c << ", " << n << " workers";
  };
}

TEST_P(RasterCorpus, VramAndFragmentsMatchTheRecordedPath) {
  const std::vector<u32> start = seeded_vram(11);
  int changed = 0, shared = 0, mixed_changed = 0;
  bool separate = false;
  const bool checked = check_recorded(
      kCorpusCases, start, [&](int c) { separate = draw_corpus_case(*this, c); },
      [&](int c, int n, const CorpusExpect& got) {
        if (n == 1) {
          const bool drew = std::memcmp(g_vram, start.data(), VRAM_BYTES) != 0;
          changed += drew;
          mixed_changed += drew && c >= kSingleMappingCases;
          shared += !separate;
        }
        EXPECT_EQ(got.hash, kCorpusExpected[c].hash) << "case " << c << ", " << n << " workers";
        EXPECT_EQ(got.frags, kCorpusExpected[c].frags) << "case " << c << ", " << n << " workers";
      });
  if (!checked) return;
  // The corpus draws: nearly every batch changes VRAM (the mixed ones too), and a few share
  // frame and depth memory.
  EXPECT_GE(changed, kCorpusCases * 9 / 10);
  EXPECT_GE(mixed_changed, (kCorpusCases - kSingleMappingCases) * 9 / 10);
  EXPECT_GT(shared, kCorpusCases - kSingleMappingCases);
}

// Post-processing passes of strips 8 or 16 pixels wide down a 640 x 448 frame (width 10), each
// texel a few columns and rows from the pixel it lands on, from a 1024 x 1024 texture too large
// for the decoded-texture cache (read from VRAM): a 16-bit frame reading its own memory with
// blending (texels left of and above the pixel are ones the pass drew already), a 16-bit frame
// over the depth buffer's memory, 8-bit indices from the top bytes of a depth buffer's words, a
// 32-bit frame reading itself; and beside them bilinear, CLAMP, STQ, written depths, alpha and
// destination alpha tests and write masks. VRAM and fragments must be what the pixel-by-pixel
// path gave when they were recorded, for every worker count.
struct StripCase {
  u32 fpsm, fbp, tpsm, tbp;  // frame base in pages, texture base in blocks
  bool blend, bilinear, clamp, stq;
  u32 zpsm;
  bool zwrite;
  u64 test;   // TEST_1 besides the depth test
  u32 fbmsk;
  f32 du, dv;  // texel offset from the pixel
  f32 scale;   // texels per pixel along x
};
constexpr u64 kZbp = 0x8C;  // pages: block 0x1180, just past a 640 x 448 32-bit frame
const StripCase kStripCases[] = {
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false, 0, 0, 4.0f, 1.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false, 0, 0, -3.0f, -1.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, true, true, false, false, PSMZ24, false, 0, 0, -1.5f, 0.5f, 1},
    {PSMCT16, kZbp, PSMCT16, 0, true, false, false, false, PSMZ24, false, 0, 0, 2.0f, 0.0f, 1},
    {PSMCT16, kZbp, PSMCT16, 0, true, true, true, false, PSMZ24, false, 0, 0, 0.5f, 0.5f, 2},
    {PSMCT32, 0, PSMT8H, 0x1180, false, false, false, false, PSMZ24, false, 0, 0, 0.0f, 0.0f, 1},
    {PSMCT32, 0, PSMT8H, 0x1180, true, false, true, false, PSMZ24, false, 0, 0, 3.0f, -2.0f, 1},
    {PSMCT32, 0, PSMCT32, 0, true, false, false, false, PSMZ24, false, 0, 0, -2.0f, -1.0f, 1},
    {PSMCT32, 0, PSMCT32, 0, true, true, false, true, PSMZ24, false, 0, 0, 1.0f, 1.0f, 1},
    {PSMCT16S, 0, PSMCT16S, 0, true, false, false, true, PSMZ24, false, 0, 0, -4.0f, 2.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ16, true, 0, 0, -2.0f, -2.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, false, false, false, false, PSMZ32, true, 0, 0x80F8u, 1.0f, -1.0f, 2},
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false,
     1 | 5 << 1 | 0x40 << 4 | 2 << 12, 0, -1.0f, 3.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false, 1 << 14 | 1 << 15, 0,
     2.0f, -3.0f, 1},
    {PSMCT24, 0, PSMCT16, 0, true, false, false, false, PSMZ24, true, 0, 0xFF00u, -5.0f, 0.0f, 1},
    // Texels of the pixel's own row: ones the strip drew a pixel or two before, and ones it
    // draws after.
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false, 0, 0, -1.0f, 0.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false, 0, 0, -2.0f, 0.0f, 1},
    {PSMCT32, 0, PSMCT32, 0, true, false, false, false, PSMZ24, false, 0, 0, -1.0f, 0.0f, 1},
    {PSMCT16, 0, PSMCT16, 0, true, false, false, false, PSMZ24, false, 0, 0, 3.0f, 0.0f, 1},
};
constexpr int kStripCaseCount = int(sizeof kStripCases / sizeof kStripCases[0]);
extern const CorpusExpect kStripExpected[kStripCaseCount];

void draw_strip_case(RasterTest& t, const StripCase& k, u32 seed) {
  std::mt19937 r(seed);
  gs_reg_write(GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48);
  gs_reg_write(GS_FRAME_1, u64(k.fbp) | u64(10) << 16 | u64(k.fpsm) << 24 | u64(k.fbmsk) << 32);
  gs_reg_write(GS_ZBUF_1, kZbp | u64(k.zpsm & 0xF) << 24 | u64(!k.zwrite) << 32);
  gs_reg_write(GS_TEST_1, k.test | 1 << 16 | 1 << 17);  // ZTE, ALWAYS
  gs_reg_write(GS_TEXA, 0x40 | u64(1) << 15 | u64(0xC0) << 32);
  gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
  gs_reg_write(GS_COLCLAMP, 1);
  // Indexed texels look colours up in a 32-bit CLUT loaded from block 0x3000.
  gs_reg_write(GS_TEX0_1, u64(k.tbp) | u64(10) << 14 | u64(k.tpsm) << 20 | u64(10) << 26 |
                              u64(10) << 30 | u64(1) << 34 | u64(0x3000) << 37 | u64(1) << 61);
  gs_reg_write(GS_TEX1_1, u64(k.bilinear) << 5 | u64(k.bilinear) << 6);
  gs_reg_write(GS_CLAMP_1, k.clamp ? 1 | 1 << 2 : 0);
  t.attr(1u << 4 | u32(k.blend) << 6 | u32(!k.stq) << 8);
  // Strips across the frame, 8 and 16 wide, two passes over some columns.
  for (int pass = 0; pass < 2; ++pass)
    for (s32 x = pass * 96; x < 640 - pass * 320; ) {
      const s32 w = r() % 2 ? 16 : 8;
      const u32 rgba = (r() & 0x00FFFFFFu) | (0x40u + r() % 0x50) << 24;
      const f32 u0 = f32(x) + k.du, u1 = u0 + f32(w) * k.scale, v0 = k.dv, v1 = 448.0f + k.dv;
      GsVertex a = vtx(f32(x), 0.0f, 0x1234, rgba, u0, v0),
               b = vtx(f32(x + w), 448.0f, 0x1234, rgba, u1, v1);
      if (k.stq) {
        set_perspective(a, 1.0f, 1024.0f, 1024.0f);
        set_perspective(b, 1.0f, 1024.0f, 1024.0f);
      }
      t.sprite(a, b);
      x += w + s32(r() % 3) * 8;
    }
  gs_batch_flush();
}

TEST_P(RasterCorpus, StripPassesMatchTheRecordedPath) {
  const std::vector<u32> start = seeded_vram(16);
  check_recorded(
      kStripCaseCount, start,
      [&](int c) { draw_strip_case(*this, kStripCases[c], 0x57819000u + u32(c)); },
      drawn_as_recorded(start, kStripExpected));
}

// A level's world: bilinear triangles from a 32 x 32 image under REPEAT, modulated by gouraud
// colours, not blended, over a depth buffer tested GEQUAL and written, tens to hundreds of
// pixels across with overdraw, their texel coordinates running over several repeats (so that
// footprints cross the image's edges), magnified and minified; with perspective (STQ) or FST,
// the texture's alpha or the vertices'. VRAM and fragments must be what the pixel-by-pixel path
// gave when they were recorded, for every vector path and worker count. In the last cases the
// batch also clears part of the depth buffer through a 32-bit frame over its memory, as a level
// does between passes, or its depth buffer lies one page into the frame's memory: the batch is
// drawn one primitive after the other.
struct WorldCase {
  u32 tcc;
  bool fst;
  u32 zpsm;
  f32 scale;  // texels per pixel
  bool depth_cleared = false;
  bool depth_over_frame = false;
};
const WorldCase kWorldCases[] = {
    {1, false, PSMZ24, 0.5f},       {1, false, PSMZ32, 2.0f},      {0, false, PSMZ24, 1.0f},
    {1, true, PSMZ24, 0.7f},        {0, true, PSMZ32, 3.0f},       {1, false, PSMZ24, 0.15f},
    {1, false, PSMZ24, 0.5f, true}, {0, true, PSMZ32, 3.0f, true},
    {1, false, PSMZ24, 0.5f, false, true}, {0, true, PSMZ32, 2.0f, false, true},
};
constexpr int kWorldCaseCount = int(std::size(kWorldCases));
extern const CorpusExpect kWorldExpected[kWorldCaseCount];

TEST_P(RasterCorpus, WorldTrianglesMatchTheRecordedPath) {
  auto draw = [&](const WorldCase& k, u32 seed) {
    CorpusRng r(seed);
    target(k.zpsm);
    if (k.depth_over_frame) zbuf(1, k.zpsm);
    // Stored depths mostly below the drawn ones (a cleared buffer), a band of them above.
    for (u32 y = 0; y < 128; ++y)
      for (u32 x = 0; x < 256; ++x)
        set_zpx(s32(x), s32(y), y >= 48 && y < 64 ? 0x600000 + r.below(0x40000) : r.below(0x1000));
    bilinear_state(5, 5, 0);
    gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(1) << 14 | u64(PSMCT32) << 20 | u64(5) << 26 |
                                u64(5) << 30 | u64(k.tcc) << 34);
    gs_reg_write(GS_ALPHA_1, 0);
    attr(1 << 3 | 1 << 4 | u32(k.fst) << 8);  // IIP, TME, FST or STQ
    // (One draw of the generator a statement: the order of an expression's operands is the
    // compiler's.)
    auto colour = [&] {
      u32 rgba = 0x80u << 24;
      for (int ch = 0; ch < 3; ++ch) {
        const u32 c = 100 + r.below(26);
        rgba |= c << (8 * ch);
      }
      return rgba;
    };
    // An untextured sprite through a 32-bit frame over the depth buffer's words, depth off:
    // rows 40..99 of the depth buffer set to one value.
    auto clear_depth = [&](u32 word) {
      frame(0x40, 4, PSMCT32);
      gs_reg_write(GS_TEST_1, 0);
      attr(0);
      sprite(vtx(0, 40, 0, word, 0, 0), vtx(256, 100, 0, word, 0, 0));
      target(k.zpsm);
      gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);
      attr(1 << 3 | 1 << 4 | u32(k.fst) << 8);
    };
    for (int i = 0; i < 40; ++i) {
      if (k.depth_cleared && i % 20 == 10) clear_depth(i == 10 ? 0x00580000u : 0x00300000u);
      const f32 side = i % 4 ? r.range(12, 60) : r.range(60, 200);
      const f32 turn = r.range(-0.4f, 0.4f), x = r.range(-40, 250);
      const f32 y = r.range(-30, 120), u = r.range(-64, 64);
      const f32 v = r.range(-64, 64);
      const u32 z = 0x500000 + r.below(0x200000);
      const u32 zb = z + r.below(0x8000), zc = z + r.below(0x8000);
      const u32 ca = colour(), cb = colour(), cc = colour();
      GsVertex a = vtx(x, y, z, ca, u, v);
      GsVertex b = vtx(x + side, y + turn * side, zb, cb, u + k.scale * side,
                       v + turn * k.scale * side);
      GsVertex c = vtx(x - turn * side, y + side, zc, cc, u - turn * k.scale * side,
                       v + k.scale * side);
      if (!k.fst)
        for (GsVertex* p : {&a, &b, &c}) {
          const f32 q = r.range(0.5f, 2);
          set_perspective(*p, q, 32, 32);
        }
      tri(a, b, c);
    }
    gs_batch_flush();
  };
  const std::vector<u32> start = seeded_vram(31);
  check_recorded(
      kWorldCaseCount, start, [&](int c) { draw(kWorldCases[c], 0x3e7d0000u + u32(c)); },
      drawn_as_recorded(start, kWorldExpected));
}

// Triangles over memory they read, drawn in order: each pixel reads a texel or a stored depth
// that another pixel of the same triangle, or an earlier one, writes, so VRAM depends on the
// order the pixels are drawn in. Texels come through a region mode from past a 16 x 16 decoded
// image, so from VRAM as the batch draws it: the 32-bit frame itself (a row above and a block
// column on, a row below and a block column back, the pixel just left on its own row), its
// half-words from a block on (16-bit texels), the depth buffer the triangles test and write;
// and, last, the frame's own words under a depth buffer one page into the frame's memory (a
// pixel's depth is the frame word of a pixel 16 rows away in another column of blocks, which
// other pixels read as texels). VRAM and fragments must be what the pixel-by-pixel path gave when
// they were recorded, for every vector path and worker count.
struct ReadBackCase {
  u32 tpsm, tbp;  // texture base in blocks
  u32 wrap;       // 2 REGION_CLAMP, 3 REGION_REPEAT
  f32 du, dv;     // texel offset from the pixel
  bool blend, bilinear;
  u32 zbp;  // depth buffer base in pages
};
constexpr u32 kReadBackDepth = 0x40;  // pages: block 0x800, past the 256 x 128 frame
const ReadBackCase kReadBackCases[] = {
    {PSMCT32, 0, 3, 9.0f, -1.0f, true, false, kReadBackDepth},
    {PSMCT32, 0, 3, -9.0f, 1.0f, false, false, kReadBackDepth},
    {PSMCT32, 0, 2, -1.0f, 0.0f, true, false, kReadBackDepth},
    {PSMCT32, 0, 3, 3.5f, -2.5f, true, true, kReadBackDepth},
    {PSMCT16, 2, 3, 5.0f, -1.0f, true, false, kReadBackDepth},
    {PSMZ24, kReadBackDepth * 32, 2, 6.0f, -1.0f, false, false, kReadBackDepth},
    {PSMZ16, kReadBackDepth * 32 + 1, 3, -3.0f, 0.0f, true, false, kReadBackDepth},
    {PSMCT32, 0, 3, 0.0f, 0.0f, true, false, 1},
};
constexpr int kReadBackCaseCount = int(std::size(kReadBackCases));
extern const CorpusExpect kReadBackExpected[kReadBackCaseCount];

void draw_read_back_case(RasterTest& t, const ReadBackCase& k, u32 seed) {
  CorpusRng r(seed);
  gs_reg_write(GS_FRAME_1, u64(0) | u64(4) << 16 | u64(PSMCT32) << 24);
  gs_reg_write(GS_ZBUF_1, u64(k.zbp) | u64(PSMZ24 & 0xF) << 24);
  gs_reg_write(GS_SCISSOR_1, u64(255) << 16 | u64(127) << 48);
  gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);  // ZTE, GEQUAL
  gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
  gs_reg_write(GS_TEXA, 0x80 | u64(0x80) << 32);
  gs_reg_write(GS_TEX0_1, u64(k.tbp) | u64(4) << 14 | u64(k.tpsm) << 20 | u64(4) << 26 |
                              u64(4) << 30 | u64(1) << 34);
  gs_reg_write(GS_TEX1_1, u64(k.bilinear) << 5);
  // REGION_REPEAT keeps every bit of a coordinate below 1024 and REGION_CLAMP every coordinate
  // in 0..1023: texels past the image are the VRAM words under them.
  gs_reg_write(GS_CLAMP_1, k.wrap == 3 ? 3 | 3 << 2 | u64(0x3FF) << 4 | u64(0x3FF) << 24
                                       : 2 | 2 << 2 | u64(1023) << 14 | u64(1023) << 34);
  t.attr(1u << 3 | 1u << 4 | u32(k.blend) << 6 | 1u << 8);  // IIP, TME, FST
  for (int i = 0; i < 16; ++i) {
    const f32 side = r.range(24, 140), turn = r.range(-0.4f, 0.4f);
    const f32 x = r.range(-20, 236), y = r.range(-20, 108);
    GsVertex p[3] = {vtx(x, y), vtx(x + side, y + turn * side), vtx(x - turn * side, y + side)};
    for (GsVertex& v : p) {
      v.z = 0x400000 + r.below(0x800000);
      v.r = u8(r.below(256));
      v.g = u8(r.below(256));
      v.b = u8(r.below(256));
      v.a = u8(0x40 + r.below(0x41));
      v.u = v.x + k.du;
      v.v = v.y + k.dv;
    }
    t.tri(p[0], p[1], p[2]);
  }
  gs_batch_flush();
}

TEST_P(RasterCorpus, TrianglesOverWhatTheyReadMatchTheRecordedPath) {
  const std::vector<u32> start = seeded_vram(41);
  check_recorded(
      kReadBackCaseCount, start,
      [&](int c) { draw_read_back_case(*this, kReadBackCases[c], 0x4eadb000u + u32(c)); },
      drawn_as_recorded(start, kReadBackExpected));
}

// Batches of several hundred primitives are set up by the whole team, chunk by chunk, and drawn
// from the chunks' lists: the VRAM and fragment count must still be those of one worker.
TEST_F(RasterTest, LargeBatchesGiveTheOneWorkerVramForEveryWorkerCount) {
  const std::vector<u32> start = seeded_vram(12);
  constexpr int kCases = 16;
  u64 hashes[kCases], fragments[kCases];
  int shared = 0;
  for (int n : {1, 2, 4, RASTER_MAX_THREADS}) {
    raster_set_threads(n);
    for (int c = 0; c < kCases; ++c) {
      gs_init();
      tex_cache_reset();
      std::memcpy(vram_base(), start.data(), VRAM_BYTES);
      const u64 frags_before = raster_fragment_total();
      const bool separate = draw_corpus_case(*this, c, 300 + 40 * c);
      const u64 hash = vram_hash(), frags = raster_fragment_total() - frags_before;
      if (n == 1) {
        hashes[c] = hash;
        fragments[c] = frags;
        shared += !separate;
        EXPECT_NE(hash, 0u);
        continue;
      }
      EXPECT_EQ(hash, hashes[c]) << "case " << c << ", " << n << " workers";
      EXPECT_EQ(frags, fragments[c]) << "case " << c << ", " << n << " workers";
    }
  }
  EXPECT_GT(shared, 0);  // the shared-memory path is taken after a parallel set-up too
}

// The vector paths this processor has.
std::vector<int> vector_levels() {
  std::vector<int> levels;
  for (int level : {int(RASTER_VECTORS_SSE41), int(RASTER_VECTORS_AVX2),
                    int(RASTER_VECTORS_AVX512)})
    if (raster_set_vectors(level) == level) levels.push_back(level);
  raster_set_vectors(-1);
  return levels;
}

// What a batch drawn with one vector path (or none) and one worker count leaves.
struct Drawn {
  u64 hash, frags;
  bool changed;  // VRAM differs from the start
};
template <class Draw>
Drawn draw_with(int level, int workers, const std::vector<u32>& start, Draw draw) {
  raster_set_vectors(level);
  raster_set_threads(workers);
  gs_init();
  tex_cache_reset();
  std::memcpy(vram_base(), start.data(), VRAM_BYTES);
  const u64 before = raster_fragment_total();
  draw();
  Drawn d{vram_hash(), raster_fragment_total() - before,
          std::memcmp(g_vram, start.data(), VRAM_BYTES) != 0};
  raster_set_vectors(-1);
  return d;
}

// Draws `draw` with the pixel-by-pixel path and one worker, then with every vector path the
// processor has, with one worker and with four: all must leave the same VRAM and count the
// same fragments. Returns whether the batch changed VRAM.
template <class Draw>
bool expect_vector_paths_match(const std::vector<u32>& start, const std::string& what, Draw draw) {
  const Drawn want = draw_with(RASTER_VECTORS_OFF, 1, start, draw);
  for (int level : vector_levels())
    for (int workers : {1, 4}) {
      const Drawn got = draw_with(level, workers, start, draw);
      const std::string at = what + ", vectors " + std::to_string(level) + ", " +
                             std::to_string(workers) + " workers";
      EXPECT_EQ(got.hash, want.hash) << at;
      EXPECT_EQ(got.frags, want.frags) << at;
    }
  return want.changed;
}

// Batches of the corpus's kinds from another seed, some of their vertices with colours at the
// ends of the byte range and alphas above 0x80, which texture modulation and blending take past
// 255.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramWithColoursAtTheByteEnds) {
  const std::vector<u32> start = seeded_vram(13);
  const CorpusVariant var{0x7e570000, true};
  ASSERT_FALSE(vector_levels().empty());
  int changed = 0;
  for (int c = 0; c < kCorpusCases; ++c)
    changed += expect_vector_paths_match(start, "case " + std::to_string(c),
                                         [&] { draw_corpus_case(*this, c, 0, var); });
  EXPECT_GE(changed, kCorpusCases * 9 / 10);
}

// Depth tests against stored values a few units either side of the depths drawn, at the top of
// each format's range and low in it, on triangles and on slivers: the vector paths decide some
// half lines from depths in single precision or from a bound on the triangle's depths, and must
// still decide every lane as the double-precision depths do; depths either side of 2^31 too,
// where the conversion of the depths to words takes 2^32 off the upper half.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForDepthsCloseToTheStoredOnes) {
  struct Case {
    u32 zpsm, ztst, z;  // ZTST 2 GEQUAL, 3 GREATER
  };
  const Case cases[] = {
      {PSMZ32, 2, 0xFFFFFF00u}, {PSMZ32, 3, 0xFFFFFF00u}, {PSMZ32, 2, 0x9ABCDEF0u},
      {PSMZ32, 3, 0x40000000u}, {PSMZ32, 2, 0x00012345u}, {PSMZ24, 2, 0x00FFFFF0u},
      {PSMZ24, 3, 0x00FFFFF0u}, {PSMZ24, 2, 0x00ABCDEFu}, {PSMZ24, 3, 0x00000100u},
      {PSMZ32, 2, 0x7F000000u}, {PSMZ32, 3, 0x7FFFFFC0u}, {PSMZ32, 2, 0x80000040u},
  };
  const std::vector<u32> start = seeded_vram(15);
  ASSERT_FALSE(vector_levels().empty());
  int changed = 0;
  for (const Case& k : cases) {
    changed += expect_vector_paths_match(start, "depth " + std::to_string(k.z), [&] {
      target(k.zpsm);
      // Stored depths of z - 64 .. z + 63, a different one in every pixel.
      std::mt19937 rng(k.z);
      for (u32 y = 0; y < 128; ++y)
        for (u32 x = 0; x < 256; ++x) set_zpx(s32(x), s32(y), k.z - 64 + (rng() & 127));
      gs_reg_write(GS_TEST_1, 1 << 16 | k.ztst << 17);
      attr(1 << 3);
      for (int i = 0; i < 24; ++i) {
        // Flat depth, and depths sloping a few units over the triangle.
        const u32 dz = i % 3 == 0 ? 0 : rng() & 31;
        const f32 x = f32(rng() % 220), y = f32(rng() % 100);
        tri(vtx(x, y, k.z - dz, rng()), vtx(x + 36 + f32(rng() % 8), y + 3, k.z, rng()),
            vtx(x + 5, y + 30, k.z + dz / 2, rng()));
      }
      // Slivers across the frame, whose weights drift the most as they step along a row.
      for (int i = 0; i < 8; ++i) {
        const f32 y = f32(rng() % 120), dy = 0.25f + f32(rng() % 64) / 16.0f;
        tri(vtx(0.5f, y, k.z, rng()), vtx(255.0f, y + dy, k.z - (rng() & 7), rng()),
            vtx(f32(rng() % 200), y + dy + 0.5f, k.z + (rng() & 3), rng()));
      }
      gs_batch_flush();
    });
  }
  EXPECT_EQ(changed, int(std::size(cases)));
}

// Textured triangles over stored depths just above and just below their own, in stripes of
// half lines: the depth bound leaves every half line, and the exact test then fails some of
// them whole, which the textured kernels still go on to draw (those must change nothing).
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForTexturedHalfLinesThatFailTheirDepthWhole) {
  struct Case {
    u32 zpsm, ztst, z;  // ZTST 2 GEQUAL, 3 GREATER
    bool bilinear, blend;
  };
  const Case cases[] = {
      {PSMZ24, 2, 0x00ABCDEFu, true, true},  {PSMZ24, 3, 0x00ABCDEFu, true, false},
      {PSMZ32, 2, 0x00012345u, false, true}, {PSMZ32, 3, 0x00012345u, false, false},
      {PSMZ24, 2, 0x00000100u, true, false}, {PSMZ32, 2, 0x00FFFF00u, false, true},
  };
  const std::vector<u32> start = seeded_vram(17);
  ASSERT_FALSE(vector_levels().empty());
  int changed = 0;
  for (const Case& k : cases) {
    const std::string what = "depth " + std::to_string(k.z) + ", ZTST " + std::to_string(k.ztst) +
                             (k.bilinear ? ", bilinear" : ", point") + (k.blend ? ", blend" : "");
    changed += expect_vector_paths_match(start, what, [&] {
      target(k.zpsm);
      // Half lines (four columns of a row pair) alternately above the drawn depth by 1 to 4
      // and at or below it by up to 3.
      std::mt19937 rng(k.z + k.ztst);
      for (u32 y = 0; y < 128; ++y)
        for (u32 x = 0; x < 256; ++x)
          set_zpx(s32(x), s32(y),
                  ((x / 4 + y / 2) & 1) ? k.z + 1 + (rng() & 3) : k.z - (rng() & 3));
      gs_reg_write(GS_TEST_1, 1 << 16 | k.ztst << 17);
      gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(2) << 14 | u64(PSMCT32) << 20 | u64(6) << 26 |
                                  u64(6) << 30 | u64(1) << 34);
      gs_reg_write(GS_TEX1_1, u64(k.bilinear) << 5);
      gs_reg_write(GS_CLAMP_1, 0);
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
      attr(1 << 3 | 1 << 4 | u32(k.blend) << 6 | 1 << 8);  // IIP, TME, ABE, FST
      for (int i = 0; i < 24; ++i) {
        const f32 x = f32(rng() % 200), y = f32(rng() % 80);
        const f32 u = f32(rng() % 64), v = f32(rng() % 64), side = 30 + f32(rng() % 20);
        tri(vtx(x, y, k.z, rng(), u, v), vtx(x + side, y + 3, k.z, rng(), u + side, v),
            vtx(x + 4, y + side, k.z, rng(), u, v + side));
      }
      gs_batch_flush();
    });
  }
  EXPECT_EQ(changed, int(std::size(cases)));
}

// Triangles over a depth buffer whose 8 x 8 blocks are each wholly above the drawn depth, above
// it but for one word at or below it, or wholly at or below it: the vector paths only count the
// covered pixels of a block whose every stored depth lies above the triangle's bound (covered
// or not), and must count and draw the others as the pixel path does. Textured (bilinear and
// point) and untextured, GEQUAL and GREATER, on both depth formats.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramAndFragmentsOverBlocksThatFailTheirDepthWhole) {
  struct Case {
    u32 zpsm, ztst, z;  // ZTST 2 GEQUAL, 3 GREATER
    u32 tex;            // 0 untextured, 1 point, 2 bilinear
  };
  const Case cases[] = {
      {PSMZ24, 2, 0x00ABCDEFu, 2}, {PSMZ32, 3, 0x01234567u, 2}, {PSMZ24, 3, 0x00000200u, 1},
      {PSMZ32, 2, 0x00FFFF00u, 1}, {PSMZ24, 2, 0x00345678u, 0}, {PSMZ32, 3, 0x00100000u, 0},
  };
  const std::vector<u32> start = seeded_vram(18);
  ASSERT_FALSE(vector_levels().empty());
  int changed = 0;
  for (const Case& k : cases) {
    const std::string what = "depth " + std::to_string(k.z) + ", ZTST " + std::to_string(k.ztst) +
                             ", texture " + std::to_string(k.tex);
    changed += expect_vector_paths_match(start, what, [&] {
      target(k.zpsm);
      std::mt19937 rng(k.z ^ k.tex);
      // Above: past the bound of a flat triangle (its depth and a few parts in 10^5 more).
      for (u32 by = 0; by < 128; by += 8)
        for (u32 bx = 0; bx < 256; bx += 8) {
          const u32 kind = rng() % 3, low = rng() % 64;  // the one word at or below
          for (u32 i = 0; i < 64; ++i) {
            const bool below = kind == 2 || (kind == 1 && i == low);
            set_zpx(s32(bx + i % 8), s32(by + i / 8),
                    below ? k.z - (rng() & 3) : k.z + (k.z >> 12) + 0x100 + (rng() & 0xFF));
          }
        }
      gs_reg_write(GS_TEST_1, 1 << 16 | k.ztst << 17);
      gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(2) << 14 | u64(PSMCT32) << 20 | u64(6) << 26 |
                                  u64(6) << 30 | u64(1) << 34);
      gs_reg_write(GS_TEX1_1, u64(k.tex == 2) << 5);
      gs_reg_write(GS_CLAMP_1, 0);
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
      attr(1 << 3 | u32(k.tex != 0) << 4 | 1 << 6 | 1 << 8);  // IIP, TME, ABE, FST
      for (int i = 0; i < 32; ++i) {
        // Flat depth (the bound then lies just above it), and depths sloping a little.
        const u32 dz = i % 4 == 0 ? rng() & 63 : 0;
        const f32 x = f32(rng() % 200) + 0.25f, y = f32(rng() % 80) + 0.5f;
        const f32 u = f32(rng() % 64), v = f32(rng() % 64), side = 24 + f32(rng() % 32);
        // (One draw of the generator a statement: the order of a call's arguments is the
        // compiler's.)
        const GsVertex a = vtx(x, y, k.z, rng(), u, v);
        const f32 by = y + f32(rng() % 9) - 4;
        const GsVertex b = vtx(x + side, by, k.z + dz, rng(), u + side, v);
        const f32 cx = x + f32(rng() % 9) - 4;
        const GsVertex c = vtx(cx, y + side, k.z, rng(), u, v + side);
        tri(a, b, c);
      }
      gs_batch_flush();
    });
  }
  EXPECT_EQ(changed, int(std::size(cases)));
}

// Bilinear textured triangles on images narrower or shorter than eight texels (down to one),
// about a texel per pixel, under REPEAT and CLAMP, their footprints crossing every edge of the
// image: the vector paths read each footprint as two pairs of adjacent texels where it lies
// inside the image, and must give every lane what the pixel path gives where it does not.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForFootprintsOnNarrowImages) {
  struct Case {
    u32 log_w, log_h;
  };
  const Case sizes[] = {{0, 4}, {4, 0}, {1, 1}, {1, 5}, {5, 1}, {2, 3}, {3, 2}, {3, 6}};
  const std::vector<u32> start = seeded_vram(19);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (const Case& k : sizes)
    for (u32 wrap : {0u, 1u}) {
      const std::string what = "size " + std::to_string(1 << k.log_w) + " x " +
                               std::to_string(1 << k.log_h) + (wrap ? ", CLAMP" : ", REPEAT");
      const u32 case_seed = 0x9a770000u + u32(cases++);
      changed += expect_vector_paths_match(start, what, [&] {
        CorpusRng r(case_seed);
        target(PSMZ24);
        bilinear_state(k.log_w, k.log_h, wrap);
        attr(1 << 3 | 1 << 4 | 1 << 6 | 1 << 8);  // IIP, TME, ABE, FST
        for (int i = 0; i < 24; ++i) {
          const f32 side = r.range(16, 48), scale = r.range(0.05f, 1.2f);
          const f32 x = r.range(0, 200), y = r.range(0, 80);
          const f32 u = r.range(-6, 10), v = r.range(-6, 10), turn = r.range(-0.3f, 0.3f);
          tri(vtx(x, y, r.bits() & 0xFFFFFF, r.bits() | 0x60000000u, u, v),
              vtx(x + side, y + turn * side, r.bits() & 0xFFFFFF, r.bits() | 0x60000000u,
                  u + scale * side, v),
              vtx(x - turn * side, y + side, r.bits() & 0xFFFFFF, r.bits() | 0x60000000u, u,
                  v + scale * side));
        }
        gs_batch_flush();
      });
    }
  EXPECT_EQ(changed, cases);
}

// Untextured sprites with no blending or alpha tests, over frames of both colour formats with
// and without a write mask, FBA and depth written or not: the vector rows draw them as one
// word, and must give every pixel and depth word what the pixel path gives.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForUntexturedSprites) {
  struct Case {
    u32 psm, fbmsk, fba;
    bool zmsk;
    u32 ztst;  // 1 ALWAYS, 2 GEQUAL
  };
  const Case table[] = {
      {PSMCT32, 0, 0, false, 1},          {PSMCT32, 0xFFFFFF, 0, true, 1},
      {PSMCT32, 0xFFFFFF, 1, false, 2},   {PSMCT32, 0xFF00F00Fu, 1, true, 2},
      {PSMCT24, 0, 0, false, 1},          {PSMCT24, 0x00FF0000u, 1, true, 2},
      {PSMCT32, 0xFF000000u, 0, false, 2},
  };
  const std::vector<u32> start = seeded_vram(29);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (const Case& k : table) {
    const std::string what = "psm " + std::to_string(k.psm) + ", fbmsk " +
                             std::to_string(k.fbmsk) + ", fba " + std::to_string(k.fba) +
                             (k.zmsk ? ", depth kept" : ", depth written") + ", ztst " +
                             std::to_string(k.ztst);
    const u32 case_seed = 0x5f111000u + u32(cases++);
    changed += expect_vector_paths_match(start, what, [&] {
      CorpusRng r(case_seed);
      frame(0, 4, k.psm, k.fbmsk);
      zbuf(0x40, PSMZ24, k.zmsk);
      gs_reg_write(GS_SCISSOR_1, u64(255) << 16 | u64(127) << 48);
      gs_reg_write(GS_TEST_1, 1 << 16 | u64(k.ztst) << 17);
      gs_reg_write(GS_FBA_1, k.fba);
      attr(0);
      for (int i = 0; i < 24; ++i) {
        const f32 x = r.range(-8, 220), y = r.range(-8, 110);
        const f32 w = i % 3 ? r.range(1, 12) : r.range(12, 90), h = r.range(1, 40);
        const u32 z = r.bits() & 0xFFFFFF, rgba = r.bits();
        sprite(vtx(x, y, z, rgba), vtx(x + w, y + h, z, rgba));
      }
      gs_batch_flush();
    });
  }
  EXPECT_EQ(changed, cases);
}

// Bilinear textured triangles with perspective whose texels lie spread (two to six per pixel),
// on images from one to eight texels wide or high and on larger ones, under REPEAT and CLAMP:
// the vector paths read such footprints by gathers, as two pairs of adjacent texels a lane
// where every lane's lies inside the image (for two half lines together or for one alone), and
// must give every lane what the pixel path gives where some lane's does not.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForSpreadFootprintsWithPerspective) {
  struct Case {
    u32 log_w, log_h;
    f32 scale;
  };
  const Case sizes[] = {{0, 4, 3.0f}, {4, 0, 3.0f}, {1, 1, 2.5f}, {1, 5, 4.0f},
                        {5, 1, 4.0f}, {3, 2, 6.0f}, {5, 5, 2.5f}, {7, 6, 6.0f}};
  const std::vector<u32> start = seeded_vram(23);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (const Case& k : sizes)
    for (u32 wrap : {0u, 1u}) {
      const std::string what = "size " + std::to_string(1 << k.log_w) + " x " +
                               std::to_string(1 << k.log_h) + (wrap ? ", CLAMP" : ", REPEAT") +
                               ", scale " + std::to_string(k.scale);
      const u32 case_seed = 0x5b7e0000u + u32(cases++);
      changed += expect_vector_paths_match(start, what, [&] {
        CorpusRng r(case_seed);
        target(PSMZ24);
        bilinear_state(k.log_w, k.log_h, wrap);
        attr(1 << 3 | 1 << 4 | 1 << 6);  // IIP, TME, ABE
        const f32 tw = f32(1 << k.log_w), th = f32(1 << k.log_h);
        for (int i = 0; i < 32; ++i) {
          // Small triangles (a few half lines, often an odd number of them) and larger ones.
          const f32 side = i % 2 ? r.range(3, 9) : r.range(16, 40);
          const f32 x = r.range(0, 200), y = r.range(0, 80);
          const f32 u = r.range(-20, 20), v = r.range(-20, 20), turn = r.range(-0.3f, 0.3f);
          GsVertex a = vtx(x, y, r.bits() & 0xFFFFFF, r.bits() | 0x60000000u, u, v);
          GsVertex b = vtx(x + side, y + turn * side, r.bits() & 0xFFFFFF,
                           r.bits() | 0x60000000u, u + k.scale * side, v);
          GsVertex c = vtx(x - turn * side, y + side, r.bits() & 0xFFFFFF,
                           r.bits() | 0x60000000u, u, v + k.scale * side);
          for (GsVertex* p : {&a, &b, &c}) set_perspective(*p, r.range(0.5f, 2), tw, th);
          tri(a, b, c);
        }
        gs_batch_flush();
      });
    }
  EXPECT_EQ(changed, cases);
}

// Bilinear triangles over stored depths that pass and fail lane by lane: small ones (sides of
// two to ten pixels, a few half lines of a block each, most of them partly covered), and large
// ones (boxes past 256 pixels, whose depth bound rules half lines out before their exact test,
// taken as they are sampled) where the depths leave most half lines partly live: the vector
// paths sample two half lines whose live lanes fit one group of eight as one group, and must give
// each lane of both the texels the pixel path gives. With and without perspective and blending,
// and with vertex colours at the ends of the byte range, which take the colours outside 0..255.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForSmallTrianglesSampledInGroups) {
  const std::vector<u32> start = seeded_vram(29);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (bool large : {false, true})
    for (bool perspective : {false, true})
      for (bool blend : {false, true})
        for (bool byte_ends : {false, true}) {
          const std::string what = std::string(large ? "large, " : "") +
                                   (perspective ? "perspective" : "FST") +
                                   (blend ? ", blend" : "") + (byte_ends ? ", byte ends" : "");
          const u32 case_seed = 0x6a0c0000u + u32(cases++);
          changed += expect_vector_paths_match(start, what, [&] {
            CorpusRng r(case_seed);
            target(PSMZ24);
            // Stored depths either side of the drawn ones, pixel by pixel.
            for (u32 y = 0; y < 128; ++y)
              for (u32 x = 0; x < 256; ++x)
                set_zpx(s32(x), s32(y), 0x400000 + r.below(0x100000));
            bilinear_state(6, 6, r.below(2));
            if (!blend) gs_reg_write(GS_ALPHA_1, 0);
            attr(1 << 3 | 1 << 4 | u32(blend) << 6 | u32(!perspective) << 8);
            auto colour = [&] {
              if (!byte_ends || r.chance(50)) return r.bits() | 0x60000000u;
              return r.chance(50) ? 0xFFFFFFFFu : 0x00000000u;
            };
            for (int i = 0; i < (large ? 24 : 160); ++i) {
              const f32 side = large ? r.range(24, 48) : r.range(2, 10),
                        turn = r.range(-0.6f, 0.6f);
              const f32 x = r.range(0, 240), y = r.range(0, 112);
              const f32 u = r.range(0, 64), v = r.range(0, 64), scale = r.range(0.5f, 2);
              GsVertex a = vtx(x, y, 0x480000 + r.below(0x10000), colour(), u, v);
              GsVertex b = vtx(x + side, y + turn * side, 0x480000 + r.below(0x10000), colour(),
                               u + scale * side, v);
              GsVertex c = vtx(x - turn * side, y + side, 0x480000 + r.below(0x10000), colour(),
                               u, v + scale * side);
              if (perspective)
                for (GsVertex* p : {&a, &b, &c}) set_perspective(*p, r.range(0.5f, 2), 64, 64);
              tri(a, b, c);
            }
            gs_batch_flush();
          });
        }
  EXPECT_EQ(changed, cases);
}

// Textured triangles, small and large, their texels from one per pixel to several (minified),
// coordinates far outside the image under REPEAT and CLAMP, point and bilinear, with and
// without perspective, on images narrower than a window and wider: the vector paths read
// texels through windows of the image where they lie close together and by gathers where not,
// and must sample every lane as the pixel path does either way.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForSpreadTexels) {
  const std::vector<u32> start = seeded_vram(16);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (u32 log_size : {3u, 6u, 7u})
    for (bool bilinear : {false, true})
      for (u32 wrap : {0u, 1u})
        for (f32 scale : {0.8f, 1.0f, 2.5f, 6.0f}) {
          const std::string what = "size " + std::to_string(1 << log_size) +
                                   (bilinear ? ", bilinear" : ", point") +
                                   (wrap ? ", CLAMP" : ", REPEAT") + ", scale " +
                                   std::to_string(scale);
          const u32 case_seed = 0x5e7ead00u + u32(cases++);
          changed += expect_vector_paths_match(start, what, [&] {
            CorpusRng r(case_seed);
            target(PSMZ24);
            gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);  // GEQUAL
            gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(2) << 14 | u64(PSMCT32) << 20 |
                                        u64(log_size) << 26 | u64(log_size) << 30 |
                                        u64(r.below(2)) << 34 | u64(r.below(4)) << 35);
            gs_reg_write(GS_TEX1_1, u64(bilinear) << 5);
            gs_reg_write(GS_CLAMP_1, wrap | wrap << 2);
            gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
            for (int i = 0; i < 48; ++i) {
              const bool fst = i % 2 == 0;
              attr(1 << 3 | 1 << 4 | u32(r.chance(30)) << 6 | u32(fst) << 8);
              const f32 side = i % 3 == 0 ? r.range(20, 60) : r.range(2, 8);
              const f32 x = r.range(0, 200), y = r.range(0, 100);
              const f32 u = r.range(-400, 400), v = r.range(-400, 400);
              // Texels per pixel along the triangle's two sides, turned a little.
              const f32 turn = r.range(-0.3f, 0.3f);
              GsVertex a = vtx(x, y, r.bits() & 0xFFFFFF, r.bits(), u, v);
              GsVertex b = vtx(x + side, y + turn * side, r.bits() & 0xFFFFFF, r.bits(),
                               u + scale * side, v);
              GsVertex c = vtx(x - turn * side, y + side, r.bits() & 0xFFFFFF, r.bits(), u,
                               v + scale * side);
              if (!fst) {
                // Perspective: each vertex's own q, s and t the texel coordinate's share.
                const f32 tsize = f32(1 << log_size);
                for (GsVertex* p : {&a, &b, &c})
                  set_perspective(*p, r.range(0.5f, 2), tsize, tsize);
              }
              tri(a, b, c);
            }
            gs_batch_flush();
          });
        }
  EXPECT_EQ(changed, cases);
}

// Textured, Gouraud, blended, depth-tested triangles with texel coordinates per vertex
// (bilinear), as a scene's larger models draw them, whose footprints reach the image's last
// column and row and, under REPEAT, wrap past them, drawn in bands of 8, 32 and 2048 rows: the
// vector paths take such footprints from windows of the image where they lie inside it, step
// each row set's weights to its first block column, and start a set mid-way where a band does,
// and must still give every lane what the pixel path gives.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForFootprintsAtTheImagesEdgesInEveryBand) {
  struct Case {
    int band_shift;
    u32 wrap;      // 0 REPEAT, 1 CLAMP
    u32 log_size;  // the image's width and height, 2^log_size
  };
  const Case cases[] = {
      {gs_raster::kMinBandShift, 0, 6}, {5, 0, 6}, {gs_raster::kMaxBandShift, 0, 6},
      {gs_raster::kMinBandShift, 1, 6}, {5, 1, 4}, {gs_raster::kMaxBandShift, 1, 8},
      {5, 0, 8},
  };
  const std::vector<u32> start = seeded_vram(17);
  ASSERT_FALSE(vector_levels().empty());
  int changed = 0;
  for (const Case& k : cases) {
    const std::string what = "band shift " + std::to_string(k.band_shift) +
                             (k.wrap ? ", CLAMP" : ", REPEAT") + ", size " +
                             std::to_string(1 << k.log_size);
    gs_raster::set_band_shift(k.band_shift);
    changed += expect_vector_paths_match(start, what, [&] {
      CorpusRng r(0xed9e0000u + u32(k.band_shift) * 16 + k.wrap * 4 + k.log_size);
      target(PSMZ24);
      gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);  // GEQUAL
      const u32 tbw = k.log_size > 7 ? 4 : 2;
      gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(tbw) << 14 | u64(PSMCT32) << 20 |
                                  u64(k.log_size) << 26 | u64(k.log_size) << 30 | u64(1) << 34);
      gs_reg_write(GS_TEX1_1, 1 << 5);
      gs_reg_write(GS_CLAMP_1, k.wrap | k.wrap << 2);
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
      attr(3 | 1 << 3 | 1 << 4 | 1 << 6 | 1 << 8);           // IIP, TME, ABE, FST
      const f32 size = f32(1 << k.log_size);
      for (int i = 0; i < 40; ++i) {
        // Rows from anywhere within a set of eight, a texel or two per pixel, the first
        // texel a few short of the image's end (or past it), so the footprints cross it.
        const f32 side = r.range(12, 56), scale = r.range(0.5f, 2.0f);
        const f32 x = r.range(-8, 240), y = r.range(-8, 120);
        const f32 u = size - r.range(-2, 10) - (i % 2 ? scale * side : 0.0f);
        const f32 v = size - r.range(-2, 10) - (i % 3 ? scale * side : 0.0f);
        const u32 z = r.bits() & 0xFFFFFF;
        const f32 turn = r.range(-0.3f, 0.3f);
        tri(vtx(x, y, z, r.bits() | 0x60000000u, u, v),
            vtx(x + side, y + turn * side, z, r.bits() | 0x60000000u, u + scale * side, v),
            vtx(x - turn * side, y + side, z, r.bits() | 0x60000000u, u, v + scale * side));
      }
      gs_batch_flush();
    });
  }
  gs_raster::set_band_shift(0);
  EXPECT_EQ(changed, int(std::size(cases)));
}

// Small triangles, as a scene's distant models draw thousands of them: sides of a fraction of
// a pixel to a dozen, at every row of a set of eight and every column of a block, so that some
// fit one row set, some cross into the next with at most eight rows, and some have one block
// column or a box a pixel wide; some reach past the scissor's edges. Untextured flat and
// Gouraud, depth-tested, and textured by point, bilinear and perspective minified (texels too
// far apart for windows), in bands of 8, 32 and 2048 rows (a band cuts some of them). The
// vector paths work out the rows of such triangles in fewer steps and must still give every
// lane what the pixel path gives.
TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForSmallTriangles) {
  enum Shade { FLAT, GOURAUD_DEPTH, POINT, BILINEAR, MINIFIED };
  const int band_shifts[] = {gs_raster::kMinBandShift, 5, gs_raster::kMaxBandShift};
  const std::vector<u32> start = seeded_vram(18);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (int band_shift : band_shifts)
    for (Shade shade : {FLAT, GOURAUD_DEPTH, POINT, BILINEAR, MINIFIED}) {
      const std::string what =
          "band shift " + std::to_string(band_shift) + ", shade " + std::to_string(int(shade));
      gs_raster::set_band_shift(band_shift);
      const u32 case_seed = 0x5a11e000u + u32(cases++);
      changed += expect_vector_paths_match(start, what, [&] {
        CorpusRng r(case_seed);
        target(PSMZ24);
        const bool textured = shade >= POINT;
        gs_reg_write(GS_TEST_1, shade == FLAT ? 0 : 1 << 16 | 2 << 17);  // GEQUAL
        gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(2) << 14 | u64(PSMCT32) << 20 | u64(6) << 26 |
                                    u64(6) << 30 | u64(1) << 34);
        gs_reg_write(GS_TEX1_1, u64(shade >= BILINEAR) << 5);
        gs_reg_write(GS_CLAMP_1, 0);
        gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
        for (int i = 0; i < 160; ++i) {
          const bool fst = shade != MINIFIED;
          attr(3 | u32(shade != FLAT) << 3 | u32(textured) << 4 | u32(r.chance(40)) << 6 |
               u32(fst) << 8);
          // The top at row 8k + i % 8 (plus a fraction), the left at any column of a block;
          // the last few along the scissor's edges.
          f32 x = f32(8 * r.below(31) + r.below(8)) + r.range(0, 1);
          f32 y = f32(8 * r.below(15) + i % 8) + r.range(0, 1);
          if (i >= 144) {
            x = i % 2 ? r.range(-6, 2) : r.range(250, 258);
            y = i % 4 < 2 ? r.range(-6, 2) : r.range(122, 130);
          }
          const f32 w = i % 5 == 0 ? r.range(0.1f, 1.2f) : r.range(0.5f, 12);
          const f32 h = i % 7 == 0 ? r.range(0.1f, 1.2f) : r.range(0.5f, 12);
          const f32 lean = r.range(-0.5f, 0.5f);
          const f32 u = r.range(0, 64), v = r.range(0, 64);
          const f32 scale = shade == MINIFIED ? r.range(6, 20) : r.range(0.5f, 2);
          const u32 z = r.bits() & 0xFFFFFF;
          GsVertex a = vtx(x, y, z, r.bits(), u, v);
          GsVertex b = vtx(x + w, y + lean * h, z + (r.bits() & 255), r.bits(), u + scale * w, v);
          GsVertex c = vtx(x + lean * w, y + h, z, r.bits(), u, v + scale * h);
          if (!fst)
            for (GsVertex* q : {&a, &b, &c}) set_perspective(*q, r.range(0.5f, 2), 64.0f, 64.0f);
          if (r.chance(50)) std::swap(b, c);
          tri(a, b, c);
        }
        gs_batch_flush();
      });
    }
  gs_raster::set_band_shift(0);
  EXPECT_EQ(changed, cases);
}

// Screen copies: sprites textured from a buffer in VRAM too large for the decoded-texture
// cache (1024 x 512), in each 32- and 16-bit format, point and bilinear, REPEAT and CLAMP, onto
// a 32- or 24-bit frame 640 pixels wide. Apart: source and destination in different buffers
// (the batch is drawn by band). In order: the batch then draws into the source, so it is drawn
// one sprite after the other, each whole. Overlap: the source is the frame being drawn, read a
// few pixels off (the pixel-by-pixel order decides what each pixel reads).
enum class CopyPlace { APART, IN_ORDER, OVERLAP, BEHIND };
constexpr u32 kCopyFrameWidth = 10, kCopyTexturePage = 160, kCopyDepthPage = 400;

void draw_copies(RasterTest& t, u32 tpsm, bool bilinear, u32 wrap, CopyPlace place, u32 seed) {
  CorpusRng r(seed);
  const u32 fpsm = r.chance(70) ? PSMCT32 : PSMCT24;
  gs_reg_write(GS_FRAME_1, u64(kCopyFrameWidth) << 16 | u64(fpsm) << 24);
  gs_reg_write(GS_SCISSOR_1, u64(639) << 16 | u64(127) << 48);
  gs_reg_write(GS_ZBUF_1, u64(kCopyDepthPage) | u64(r.chance(50) ? 0 : 1) << 24 |
                              u64(r.chance(30)) << 32);
  const u32 ztst = r.below(4);  // 0: depth off, else ALWAYS, GEQUAL, GREATER
  gs_reg_write(GS_TEST_1, ztst ? 1 << 16 | ztst << 17 : 0);
  const bool own = place == CopyPlace::OVERLAP || place == CopyPlace::BEHIND;
  const u32 tbp = own ? 0 : kCopyTexturePage * 32;
  gs_reg_write(GS_TEX0_1, u64(tbp) | u64(kCopyFrameWidth) << 14 | u64(tpsm) << 20 |
                              u64(10) << 26 | u64(9) << 30 | u64(r.below(2)) << 34 |
                              u64(r.below(4)) << 35);
  gs_reg_write(GS_TEX1_1, u64(bilinear) << 5);
  const u32 wmt = r.chance(25) ? 1 - wrap : wrap;
  gs_reg_write(GS_CLAMP_1, wrap | wmt << 2);
  gs_reg_write(GS_TEXA, r.below(256) | u64(r.below(2)) << 15 | u64(r.below(256)) << 32);
  gs_reg_write(GS_COLCLAMP, r.below(2));
  gs_reg_write(GS_ALPHA_1, r.below(4) | r.below(4) << 2 | r.below(4) << 4 | r.below(4) << 6 |
                               u64(r.below(256)) << 32);
  for (int i = 0; i < 8; ++i) {
    const bool fst = i != 7;
    t.attr(1 << 4 | u32(r.chance(25)) << 6 | u32(fst) << 8);
    // Destination rectangle, and the texels its corners reach (u, v; s and t as fractions).
    const f32 w = f32(8 + r.below(200));
    f32 h = f32(4 + r.below(60));
    const f32 x0 = f32(r.below(640 - u32(w)));
    f32 y0 = f32(r.below(128 - u32(h)));
    if (place == CopyPlace::BEHIND) {  // a few rows inside one 8-row band
      y0 = f32(8 * r.below(15) + 1 + r.below(2));
      h = f32(3 + r.below(3));
    }
    f32 u0, v0, uw = w, vh = h;  // 1:1 unless changed below
    switch (place == CopyPlace::OVERLAP ? 8 : place == CopyPlace::BEHIND ? 9 : i) {
      case 0:  // blocks lined up with the frame's: whole half lines from one load
        u0 = f32(8 * r.below(100)) + 0.5f;
        v0 = f32(8 * r.below(50)) + 0.5f;
        break;
      case 1: u0 = f32(r.below(800)) + 0.5f; v0 = f32(r.below(400)) + 0.5f; break;
      case 2: u0 = f32(r.below(800)) + 0.25f; v0 = f32(r.below(400)) + 0.75f; break;
      case 3: u0 = f32(r.below(500)); v0 = f32(r.below(300)); uw = 2 * w; vh = 2 * h; break;
      case 4: u0 = r.range(0, 900); v0 = r.range(0, 400); uw = w * 0.37f; vh = h * 0.61f; break;
      case 5: u0 = r.range(900, 1000); v0 = r.range(470, 500); uw = 3 * w; vh = 3 * h; break;
      case 6: u0 = -r.range(0, 80); v0 = -r.range(0, 40); break;
      case 7: u0 = r.range(0, 600); v0 = r.range(0, 300); uw = r.range(-w, 2 * w); break;
      case 8:  // the frame itself, a few pixels off
        u0 = x0 + f32(s32(r.below(19)) - 9) + 0.5f;
        v0 = y0 + f32(s32(r.below(19)) - 9) + 0.5f;
        break;
      default:  // the frame itself, up to a row above and two columns left: texels it drew
        u0 = x0 - f32(r.below(3)) + 0.5f;
        v0 = y0 - f32(r.below(2)) + 0.5f;
        break;
    }
    GsVertex a = vtx(x0, y0, r.bits(), r.bits(), u0, v0);
    GsVertex b = vtx(x0 + w, y0 + h, r.bits(), r.bits(), u0 + uw, v0 + vh);
    if (!fst) {
      a.s = u0 / 1024.0f;
      a.t = v0 / 512.0f;
      b.s = (u0 + uw) / 1024.0f;
      b.t = (v0 + vh) / 512.0f;
      a.q = b.q = r.range(0.5f, 2);
    }
    if (r.chance(30)) std::swap(a, b);
    t.sprite(a, b);
  }
  if (place == CopyPlace::IN_ORDER) {
    // Then into the source buffer: the batch draws where it read.
    t.attr(0);
    gs_reg_write(GS_TEST_1, 0);
    gs_reg_write(GS_FRAME_1, u64(kCopyTexturePage) | u64(kCopyFrameWidth) << 16);
    t.sprite(vtx(0, 0, 0, r.bits()), vtx(64, 8, 0, r.bits()));
  }
  gs_batch_flush();
}

TEST_F(RasterTest, VectorPathsGiveThePixelPathsVramForSpriteCopies) {
  const std::vector<u32> start = seeded_vram(14);
  ASSERT_FALSE(vector_levels().empty());
  int cases = 0, changed = 0;
  for (u32 tpsm : {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMZ32, PSMZ24, PSMZ16, PSMZ16S})
    for (bool bilinear : {false, true})
      for (u32 wrap : {0u, 1u})
        for (CopyPlace place : {CopyPlace::APART, CopyPlace::IN_ORDER, CopyPlace::OVERLAP,
                                CopyPlace::BEHIND}) {
          const std::string what = "format " + std::to_string(tpsm) +
                                   (bilinear ? ", bilinear" : ", point") +
                                   (wrap ? ", CLAMP" : ", REPEAT") + ", place " +
                                   std::to_string(int(place));
          const u32 case_seed = 0xc0b1e000u + u32(cases++);
          changed += expect_vector_paths_match(start, what, [&] {
            draw_copies(*this, tpsm, bilinear, wrap, place, case_seed);
          });
        }
  EXPECT_EQ(changed, cases);
}

// The copies' states are the vector rows' own, on every vector path: textures in the 32- and
// 16-bit formats under REPEAT and CLAMP, read from VRAM. Indexed formats and the region modes
// read from VRAM stay with the pixel-by-pixel path.
TEST_F(RasterTest, SpriteCopiesFromVramAreDrawnByTheVectorRows) {
  struct Case {
    u32 tpsm, wms;
    bool served;
  };
  const Case cases[] = {
      {PSMCT32, 0, true},  {PSMCT24, 1, true},  {PSMCT16, 0, true},  {PSMCT16S, 1, true},
      {PSMZ32, 1, true},   {PSMZ24, 0, true},   {PSMZ16, 1, true},   {PSMZ16S, 0, true},
      {PSMT8, 0, false},   {PSMT4HH, 1, false}, {PSMCT32, 2, false}, {PSMCT16, 3, false},
  };
  ASSERT_FALSE(vector_levels().empty());
  for (int level : vector_levels())
    for (const Case& k : cases)
      for (bool bilinear : {false, true}) {
        raster_set_vectors(level);
        gs_reg_write(GS_TEX0_1, u64(kCopyTexturePage * 32) | u64(kCopyFrameWidth) << 14 |
                                    u64(k.tpsm) << 20 | u64(10) << 26 | u64(9) << 30);
        gs_reg_write(GS_TEX1_1, u64(bilinear) << 5);
        gs_reg_write(GS_CLAMP_1, k.wms | 1 << 2);
        attr(1 << 4 | 1 << 8);
        sprite(vtx(0, 0, 0, 0x80808080u, 0.5f, 0.5f), vtx(16, 16, 0, 0x80808080u, 16.5f, 16.5f));
        const GsPrim& p = gs_batch.prims[gs_batch.count - 1];
        ASSERT_EQ(p.ctx().tex, nullptr);  // too large for the cache: read from VRAM
        EXPECT_EQ(gs_raster::rows_sprite(p, 0, 15), k.served)
            << "format " << k.tpsm << ", wrap " << k.wms << ", bilinear " << bilinear
            << ", vectors " << level;
        gs_batch_reset();
      }
  raster_set_vectors(-1);
}

INSTANTIATE_TEST_SUITE_P(Vectors, RasterCorpus,
                         ::testing::Values(int(RASTER_VECTORS_OFF), int(RASTER_VECTORS_SSE41),
                                           int(RASTER_VECTORS_AVX2), int(RASTER_VECTORS_AVX512)),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == RASTER_VECTORS_OFF     ? "PixelByPixel"
                                              : info.param == RASTER_VECTORS_SSE41 ? "Sse41"
                                              : info.param == RASTER_VECTORS_AVX2  ? "Avx2"
                                                                                   : "Avx512");
                         });

// Recorded from the pixel-by-pixel rasterizer.
const CorpusExpect kCorpusExpected[kCorpusCases] = {
    {0xb134deb0e41ec536ull, 25523},
    {0xe67184976f81f950ull, 567},
    {0x320697aba196ab5full, 1163},
    {0x72a7d33c428367f6ull, 23417},
    {0x60d6cd9bcc76340dull, 8623},
    {0xa81f25685a5e3fbeull, 4981},
    {0xdac59baf7d3b4841ull, 5274},
    {0x94ef10b8f41bff3eull, 242},
    {0x418dd1f07efaa257ull, 22707},
    {0x5fee9fb6a38e369aull, 16997},
    {0x1f80d5c6f5e57213ull, 17819},
    {0xd032c3107dd2ea17ull, 2012},
    {0xde6d0c04fd79db93ull, 7261},
    {0x70876b1f9e0bbc5eull, 26854},
    {0xebd72306741dc4ffull, 222},
    {0x4ba5a1cc96a01ad9ull, 58222},
    {0x9182191963fa33a7ull, 10336},
    {0x799d4fded112c795ull, 3291},
    {0x6628e5fed97d8759ull, 2826},
    {0x63fbf7b6997117b3ull, 583},
    {0x9ab9b97b48e6465full, 30},
    {0xd9fce963da15648eull, 1428},
    {0xbfc74b95bdae9b7cull, 6561},
    {0xf170bd87f6d9505dull, 986},
    {0xb2b7582ec2b4187bull, 2473},
    {0xc68af83870094cc7ull, 825},
    {0x3542aa2d040798ffull, 1351},
    {0xfcb658b7d2b728dfull, 30238},
    {0x9398f039dcd07ae2ull, 7340},
    {0x4d4c8f533018b842ull, 20533},
    {0x374156d66a3e1c06ull, 7905},
    {0x9ab9b97b48e6465full, 1420},
    {0x878819aafb135ee8ull, 27754},
    {0xad69ded2c3b00a8aull, 5991},
    {0xc48f2837ee2e5cf9ull, 10906},
    {0x18e92a32b3988855ull, 19065},
    {0x9ab9b97b48e6465full, 0},
    {0x48d3a48f660b64cfull, 39060},
    {0x3f7851d712b2216cull, 21463},
    {0xce3cd526a02ab9f1ull, 22359},
    {0x02ec7bee2c3d980bull, 543},
    {0x3748dbd9b004dca2ull, 32204},
    {0xf51bdf15fc5da704ull, 32075},
    {0x1b592ad65780cf04ull, 13390},
    {0xc6b5adbf8ee18d05ull, 18842},
    {0xd5394a625f99fbc4ull, 878},
    {0xb4fbc294bef3177eull, 2092},
    {0xa475b4d80d6765baull, 33354},
    {0x475b407ec77b2d54ull, 5863},
    {0xd6ae6dc36a38b35full, 5002},
    {0x086fd9484730be38ull, 7131},
    {0x12e88a24e31b0f08ull, 7720},
    {0x6b08545a3c00b97dull, 11113},
    {0x2123838d77365a89ull, 21143},
    {0x9ab9b97b48e6465full, 96},
    {0xf184309ba037fdd7ull, 381},
    {0xee806a025b688c9bull, 7107},
    {0x7bede7cf5de5c2e5ull, 12632},
    {0x3720f8f07327f7abull, 252},
    {0x879f3bc439d25a21ull, 10895},
    {0x362568295e68ae50ull, 655},
    {0x56bdf7d4302bb72aull, 1188},
    {0x878cf14220f71a66ull, 7960},
    {0x3bbb1d3c00c9d799ull, 74342},
    {0x14facbe86798f03full, 4058},
    {0xe9bc5534e33204a4ull, 612},
    {0xfcfffdebc74bdf95ull, 1483},
    {0x133709060493c597ull, 389},
    {0x990d431c5d1a554eull, 4068},
    {0x74c8cfae231b8603ull, 1679},
    {0x40f90c7b4835ed2bull, 16445},
    {0x917125dfadc7a647ull, 2528},
    {0x5ff54c7e5e163428ull, 23755},
    {0x6df93997b4c612c6ull, 4869},
    {0x9868263f78111910ull, 4588},
    {0x2f1550c8c190c2baull, 2032},
    {0x17d447bdff5c48a4ull, 788},
    {0xa2033b5e036d8d9aull, 2414},
    {0xf3e2e6fb5415088full, 4413},
    {0x55055ea9ebf6db7full, 25},
    {0x2f6869549bbd4f51ull, 51},
    {0x836340cae0e03058ull, 335},
    {0x3ce1e771fc49b7edull, 4357},
    {0xd2759ccd52cb3fdfull, 1273},
    {0xd8d7188699e68a98ull, 990},
    {0xc8aeba24fecd7d71ull, 1384},
    {0xca6ae8bd3f9d57e5ull, 8988},
    {0x1364b65b2301c66aull, 7948},
    {0x9ab9b97b48e6465full, 80},
    {0xb86b1d9dfe08dd28ull, 11235},
    {0x05e74daf94733089ull, 13897},
    {0x957a6fc8c1a2f5a6ull, 11547},
    {0x52fb85318eedb09bull, 35},
    {0xa8c03cc79c139585ull, 6087},
    {0xc6637a007d4ddc1full, 3365},
    {0xddda26de5cb24a29ull, 1291},
    {0xc2e523d9a412e76eull, 6291},
    {0x054c1ad138b282e0ull, 22890},
    {0x009a3b66ed963f44ull, 7967},
    {0xd86ccb327786d006ull, 1790},
    {0x5fb6f128698560b8ull, 8296},
    {0x23edb0cfd9a68944ull, 40432},
    {0x11034e89db74c080ull, 20139},
    {0xbb042e0a1f37a843ull, 5734},
    {0x31843670cf98d7ddull, 6917},
    {0x7b6408c04a442464ull, 1},
    {0x8a40720740925c81ull, 61},
    {0x3d19f1d2b7249dfcull, 9984},
    {0xfede63eaece6a4d8ull, 25495},
    {0xea38c8a688733749ull, 130},
    {0x53dc96e5467b470eull, 23251},
    {0x2b4c9c6453146e8bull, 1080},
    {0x8495d236a4e029b0ull, 8279},
    {0x9ab9b97b48e6465full, 94},
    {0x25e2209e0c5383a7ull, 1150},
    {0x83ecac3aa23fbcf2ull, 6211},
    {0xd683c88c057c8291ull, 10473},
    {0x9ab9b97b48e6465full, 163},
    {0x027697068e9f3597ull, 245},
    {0x67a535992d448704ull, 4072},
    {0xa4efd0affbe40dccull, 3253},
    {0x430d13568cafdb48ull, 2174},
    {0x037233f3e74ca580ull, 51280},
    {0x02880b38575505caull, 9735},
    {0x114699c65ec7ff1dull, 4515},
    {0xd03781120020590cull, 10532},
    {0x7a656b2e4dcd4e1dull, 594},
    {0x1173f62150b0a62full, 319},
    {0x7cf28e39eb675035ull, 301},
    {0x53d69d27cb7c8ed2ull, 6874},
    {0xbad5da013cfe5f3bull, 11853},
    {0x8b99dfac09a8192full, 1101},
    {0x80829aae798c0dc8ull, 16576},
    {0xe4888d324e647a5bull, 1461},
    {0x0394f7e6ffa3d8a9ull, 17050},
    {0x2d3fefa1920ec44aull, 5570},
    {0x6878147fb1b8a725ull, 5515},
    {0x812cdc83136ab86dull, 2338},
    {0xd3e203a0e3af24f0ull, 14116},
    {0x785d8ee87261b130ull, 3007},
    {0x6dbc80be059d8271ull, 3891},
    {0x9ab9b97b48e6465full, 3},
    {0x9ab9b97b48e6465full, 10},
    {0x3382b609c8080240ull, 4003},
    {0xaa979efaad3867e0ull, 31},
    {0x34b5a6e7a4685db8ull, 815},
    {0x64f340dccf2d660bull, 664},
    {0xe26ea2ea6f84e379ull, 10878},
    {0xb8b1b183667b25c6ull, 1259},
    {0xd44df053cdd1ea47ull, 962},
    {0x8e39595959ad3649ull, 5359},
    {0xa795dd43efaf9049ull, 11425},
    {0xd91e6f8aa5b089f6ull, 7553},
    {0x4f339dc8c350c9f9ull, 2108},
    {0x63a1a0ae431c2ed7ull, 7134},
    {0x7142e45078fb5d27ull, 5115},
    {0x9ab9b97b48e6465full, 95},
    {0x9f860d812be44b7eull, 8435},
    {0xa4a108faf16886f5ull, 25658},
    {0x27307b729b1b1127ull, 31197},
    // Mixed mappings from here on.
    {0xd15695bee4c7cf7bull, 2090},
    {0xc54242f4e8a289d7ull, 13730},
    {0xcd0c2fef54e49d43ull, 63433},
    {0xb6ad149c1bc2d5d5ull, 6149},
    {0x2434fd6a20b45688ull, 33260},
    {0x0086e937e3b87bd7ull, 6549},
    {0xbf506b59ad65b357ull, 22723},
    {0x54e52d6a898275c0ull, 14060},
    {0xddebc0d9f971c464ull, 816},
    {0x3f5385e92165c038ull, 18589},
    {0x404cd39c96f40fd6ull, 9424},
    {0x75602c64dadfe9f7ull, 21668},
    {0xdd9c5ce7ae3a9e4cull, 175},
    {0x5cabba08e418adfaull, 5589},
    {0x4532a0b160ea8971ull, 4174},
    {0x2ca8f9479190d5f9ull, 20968},
    {0x2c74cf16615fd6cdull, 12692},
    {0x81ec87ba033ed20bull, 7922},
    {0x1df5ab26ab9635a4ull, 678},
    {0x6f4ad6e3e0bc725eull, 1604},
    {0x06395ca11957d49cull, 24817},
    {0xbe7f39b2e5fe9a4eull, 6290},
    {0x3ace16a192c47d14ull, 17},
    {0xc6cf3d86b9ca3605ull, 1993},
    {0x42daa95c743ecf8aull, 3199},
    {0x75d18f5b2969c569ull, 4521},
    {0x7d43198aa6d24f22ull, 12675},
    {0xbe6d2af6788d052cull, 1061},
    {0xf3a651e2d4cbe10cull, 1618},
    {0x564f5f11bd499782ull, 49819},
    {0x0ab58f25ce4d12daull, 5670},
    {0x68175e85d6f2a005ull, 23743},
    {0x0f85c6480c0907f5ull, 514},
    {0xf3a9f578fc0a8894ull, 5094},
    {0xa0e93db352d4c343ull, 16384},
    {0xd647e8bf95384013ull, 14531},
    {0xc385cd04c3bfadcdull, 5740},
    {0x52776075df5ee577ull, 245},
    {0xc9e41dd98f27b14cull, 1498},
    {0xa0aac8bc658819f5ull, 1717},
};

// Recorded from the pixel-by-pixel rasterizer.
const CorpusExpect kStripExpected[kStripCaseCount] = {
    {0xb4a5453e2405f39eull, 229376},
    {0xdec39666c652952eull, 247296},
    {0x6d2b1953f055dfecull, 240128},
    {0x9f52bcb041bbce91ull, 240128},
    {0x52a14d45e4a5ea69ull, 229376},
    {0x721b091bd1eacebaull, 236544},
    {0x0e2406d980918e92ull, 265216},
    {0xd1606af3b3f73158ull, 240128},
    {0xff5e4299e8230a0cull, 261632},
    {0xfb948326ba7ebb24ull, 247296},
    {0x9ece559275178b5cull, 222208},
    {0xb5d441e096b16170ull, 229376},
    {0xf42747d0ed6ed1b0ull, 247296},
    {0x6e8cefe476d53360ull, 240128},
    {0x4e76e90367518519ull, 225792},
    {0x5ab358e4caff8b78ull, 254464},
    {0xab2a2a24e211ac1aull, 272384},
    {0xa7f4729ffbe01da6ull, 232960},
    {0x9dde3eddb799ed97ull, 211456},
};

// Recorded from the pixel-by-pixel rasterizer.
const CorpusExpect kWorldExpected[kWorldCaseCount] = {
    {0x1348882315fdf594ull, 81678},
    {0xc043c4753c212e0dull, 61032},
    {0x11a308b00797d791ull, 71981},
    {0x50cca7f9ad40c2e0ull, 67659},
    {0xa12c4e4d205de74dull, 64570},
    {0xadf519db6339e35eull, 43635},
    {0xa739eee92c86a1c2ull, 122137},
    {0x0cb303c85f1f205eull, 110928},
    {0xda6da4da479204e3ull, 56391},
    {0x2d65ce42019fc406ull, 60397},
};

// Recorded from the pixel-by-pixel rasterizer.
const CorpusExpect kReadBackExpected[kReadBackCaseCount] = {
    {0x11ac4bbe4ccdcdb8ull, 50996},
    {0xba4ec49c0c985e82ull, 52049},
    {0x2787f2ba4535cf01ull, 38857},
    {0xfe8a0ac4f600049eull, 48056},
    {0x72fb502e25156683ull, 47936},
    {0x1f3d6652ccd17b23ull, 34096},
    {0x552710168261e1e3ull, 45108},
    {0xca9cf2bd5af30ba2ull, 35001},
};

}  // namespace

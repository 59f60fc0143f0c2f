// A randomised corpus of batches drawn over seeded VRAM: every primitive kind, frame and depth
// format, texture format (CLUT and TEXA included), wrap mode, filter, blend, alpha and depth mode,
// write masks and scissors. VRAM after each batch, and the fragments counted, must equal what the
// rasterizer gave when the corpus was recorded (the pixel-by-pixel path, one worker), for 1, 2,
// 4 and 16 workers: the faster paths may not change a single byte.
//
// RASTER_CORPUS_RECORD=1 prints the table of expected values instead of checking it (only for a
// change of the rasterizer's results that is meant).
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/runtime/gs/raster_fixture.h"

using namespace gstest;

namespace {

struct CorpusExpect {
  u64 hash;
  u64 frags;
};
extern const CorpusExpect kCorpusExpected[];
constexpr int kCorpusCases = 160;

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

// One batch. Returns false when its frame and depth buffer share memory: such a batch is drawn
// one primitive after the other (pixels of different bands share words), the same for any
// worker count.
bool draw_corpus_case(RasterTest& t, int index) {
  CorpusRng r(u32(0x5eed0000 + index));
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

  // The scissor, sometimes the whole frame.
  auto scissor = [&] {
    s32 x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
    if (r.chance(60)) {
      x0 = s32(r.below(u32(width) / 2));
      y0 = s32(r.below(u32(height) / 2));
      x1 = x0 + s32(r.below(u32(width - x0)));
      y1 = y0 + s32(r.below(u32(height - y0)));
    }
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
      tbp = 256 * 32;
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

  const int prims = 8 + int(r.below(40));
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
      const u32 tw = 1u << tw_log, th = 1u << th_log;
      const u32 wms = common || r.chance(50) ? 0 : r.below(4);
      const u32 wmt = common || r.chance(50) ? 0 : r.below(4);
      gs_reg_write(GS_CLAMP_1, wms | wmt << 2 | u64(r.below(tw)) << 4 |
                                   u64(r.below(tw)) << 14 | u64(r.below(th)) << 24 |
                                   u64(r.below(th)) << 34);
    }
    if (r.chance(8)) texture();
    if (r.chance(5)) scissor();

    // Size class: mostly small, some medium, a few large and a few wild.
    const u32 cls = r.below(100);
    const f32 size = cls < 50 ? r.range(0.5f, 16) : cls < 82 ? r.range(16, 64)
                   : cls < 97 ? r.range(64, 300) : r.range(300, 5000);
    const f32 cx = r.range(-20, f32(width) + 20), cy = r.range(-20, f32(height) + 20);
    const bool flat_z = r.chance(40);
    const u32 z0 = r.chance(50) ? r.bits() : r.bits() & 0xFFFF;
    const f32 tw = f32(1 << tw_log), th = f32(1 << th_log);
    GsVertex v[3];
    for (GsVertex& p : v) {
      p = vtx(cx + r.range(-size, size), cy + r.range(-size, size),
              flat_z ? z0 : (r.chance(50) ? r.bits() : z0 + r.below(4096)), r.bits(),
              r.range(-tw * 0.5f, tw * 1.5f), r.range(-th * 0.5f, th * 1.5f));
      if (r.chance(70)) p.a = r.chance(50) ? 0x80 : r.below(0x81);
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
  return !overlap;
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

TEST_P(RasterCorpus, VramAndFragmentsMatchTheRecordedPath) {
  std::vector<u32> start(VRAM_WORDS);
  std::mt19937 seed(11);
  for (u32& w : start) w = seed();
  const bool record = std::getenv("RASTER_CORPUS_RECORD") != nullptr;
  int changed = 0, shared = 0;
  for (int n : {1, 2, 4, RASTER_MAX_THREADS}) {
    raster_set_threads(n);
    for (int c = 0; c < kCorpusCases; ++c) {
      gs_init();
      tex_cache_reset();
      std::memcpy(vram_base(), start.data(), VRAM_BYTES);
      const u64 frags_before = raster_fragment_total();
      const bool separate = draw_corpus_case(*this, c);
      const u64 hash = vram_hash(), frags = raster_fragment_total() - frags_before;
      if (record) {
        if (n == 1)
          std::printf("    {0x%016llxull, %llu},\n", (unsigned long long)hash,
                      (unsigned long long)frags);
        continue;
      }
      if (n == 1) {
        changed += std::memcmp(g_vram, start.data(), VRAM_BYTES) != 0;
        shared += !separate;
      }
      EXPECT_EQ(hash, kCorpusExpected[c].hash) << "case " << c << ", " << n << " workers";
      EXPECT_EQ(frags, kCorpusExpected[c].frags) << "case " << c << ", " << n << " workers";
    }
  }
  if (record) return;
  // The corpus draws: nearly every batch changes VRAM, and a few share frame and depth memory.
  EXPECT_GE(changed, kCorpusCases * 9 / 10);
  EXPECT_GT(shared, 0);
}

INSTANTIATE_TEST_SUITE_P(Vectors, RasterCorpus,
                         ::testing::Values(int(RASTER_VECTORS_OFF), int(RASTER_VECTORS_SSE41),
                                           int(RASTER_VECTORS_AVX2)),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == RASTER_VECTORS_OFF     ? "PixelByPixel"
                                              : info.param == RASTER_VECTORS_SSE41 ? "Sse41"
                                                                                   : "Avx2");
                         });

// Recorded from the pixel-by-pixel rasterizer.
const CorpusExpect kCorpusExpected[kCorpusCases] = {
    {0xcf62b90c90c18b57ull, 4750},
    {0x4c8fae5c40ff9196ull, 15694},
    {0x46e90a705aaf54d3ull, 3963},
    {0x9ab9b97b48e6465full, 2223},
    {0xe8324d49a2c9a7b3ull, 477},
    {0xa1686d150f58fbccull, 4163},
    {0x56684c31f60765c1ull, 6381},
    {0x258ad6dc31f32f95ull, 270},
    {0x8bbb341c3dea8b2full, 12067},
    {0x41bf8e514105b631ull, 9964},
    {0x4996d91f1187f9edull, 11910},
    {0x8d73dda30fa8cd55ull, 332},
    {0x6f4cc014ad691887ull, 7946},
    {0x824cbf236ef099f8ull, 17951},
    {0x9e8bd8957fe0efdcull, 1345},
    {0x9438c3e599e89eb0ull, 57327},
    {0x55fcce221172963bull, 1625},
    {0x7c2a8fcadf975a98ull, 202},
    {0xbdaf09e9bbca48e8ull, 78},
    {0xe25578bd03aad047ull, 40},
    {0x77cf9f7effc2556cull, 3885},
    {0x4f133882787ef465ull, 12483},
    {0xc16aee6a7e7acca6ull, 618},
    {0x89586d5728ad5f52ull, 638},
    {0x4367b2d436081e96ull, 2958},
    {0xf9da5abe77610ab4ull, 9284},
    {0xe4efae06f3b9ec56ull, 1615},
    {0x86d0bed4d0e5c30cull, 1169},
    {0xc8724c17f3c36adbull, 14496},
    {0x6aa3707165886abbull, 3360},
    {0x92a1486b774a2849ull, 31314},
    {0x9ab9b97b48e6465full, 7},
    {0x0f7cb6912fb08564ull, 8156},
    {0x62370be9a06f2929ull, 10060},
    {0xb44106e9b4cc8bfcull, 24852},
    {0x3255aca9a6a96a73ull, 18009},
    {0x027d1ff591c3720full, 38},
    {0xb945ffac66476850ull, 16808},
    {0x20016837b1625ce0ull, 4199},
    {0x942d529dc0b08ed7ull, 26493},
    {0x78233e707df1c0fdull, 595},
    {0xd1764794af4bacd4ull, 23391},
    {0xf02428b7f91e8dd3ull, 5924},
    {0x56e9aa1a229d7707ull, 1500},
    {0x3ffc432ca07c9bdcull, 7036},
    {0xf2bb017f9eb180b0ull, 53},
    {0x8b3119d75692f55cull, 11389},
    {0x6748bc3ffcaebfc8ull, 1270},
    {0x2e57a1f4bfc0f9b4ull, 2313},
    {0xdbba9d36fc87b4dcull, 980},
    {0xb6a42604268d39c3ull, 20005},
    {0xb810ead919167e97ull, 14920},
    {0xe8a9a3d2d84621f1ull, 10070},
    {0x7769aea79752d40eull, 18280},
    {0x0cf1a79581e7983eull, 3461},
    {0xb7cc49ca83ac3f65ull, 572},
    {0x7a5ec110fb1ced30ull, 5442},
    {0x1f67dd7c0c84d12bull, 9854},
    {0xa4cfbed3b71ca57eull, 3741},
    {0x4a01b92c0a9b4d20ull, 12799},
    {0x1655d0fdb11b86a8ull, 3281},
    {0xd4c90ad6dfb138a3ull, 4382},
    {0x26a3323488048bc6ull, 8913},
    {0x9c39f147a1017411ull, 1912},
    {0xcb70b0f020792132ull, 847},
    {0xc8f49557d8b3f10dull, 695},
    {0x9ab9b97b48e6465full, 766},
    {0x4dc72a09694e85bdull, 2139},
    {0x53aca2ecef47dcceull, 39372},
    {0x3ca50bcb4d6ff4deull, 2735},
    {0x30b0d363eccd201aull, 8319},
    {0xc054477a12f8f575ull, 32613},
    {0xc21d3adf63c02c3full, 11610},
    {0xfd42d983d3b05528ull, 17966},
    {0xfc3cd290359c7395ull, 4767},
    {0x8af68967b9db717cull, 5099},
    {0xe7460781c65e31a3ull, 1846},
    {0x162978e25805503eull, 9511},
    {0x7d3de7229db99bccull, 1117},
    {0xc6543f9da40f3cabull, 862},
    {0x9ab9b97b48e6465full, 133},
    {0xd854057bb41ae010ull, 488},
    {0x0902bc3a58f78a31ull, 1769},
    {0xdcfc77cc2b9b8b28ull, 19609},
    {0xf46effca525b1655ull, 5760},
    {0x680afb38158f56f2ull, 395},
    {0xd29a5cea04e14b29ull, 23188},
    {0x13b570e6c1b1bdddull, 8491},
    {0x9b343d4800388bfaull, 153},
    {0x016cc4f7a9774744ull, 4969},
    {0xc9cec519eb4ac8e3ull, 4933},
    {0x9ab9b97b48e6465full, 430},
    {0x15fc09aabaf3bd61ull, 63},
    {0x9ab9b97b48e6465full, 3120},
    {0x2d52750efc8720ffull, 5037},
    {0x2e06aafcde2bb2a5ull, 2941},
    {0x72629b4eef86f061ull, 311},
    {0x4919914823c99b10ull, 15464},
    {0x4f2cf2c6e365d85dull, 11939},
    {0xd5534fbfe25a904aull, 656},
    {0x8cd4f6cb4b8493ebull, 475},
    {0x2a68b938b1700893ull, 28560},
    {0xbc79050433f89e1bull, 47424},
    {0x44e6f459a64ada4aull, 1186},
    {0x3c4683c097e430d0ull, 5619},
    {0x0ac0c4b788aeeeffull, 58},
    {0x76bece8f1d4f11afull, 1707},
    {0x4c50a83613e25168ull, 14016},
    {0x37464863bcee0dc0ull, 25717},
    {0x38a74a6d5811dec7ull, 1172},
    {0x9d2a48566c6b4254ull, 25912},
    {0x4fc90e9e53866131ull, 15716},
    {0x08fb5ffbec3fc40full, 18186},
    {0x923290af2011980dull, 532},
    {0x83086b956052d2e6ull, 22042},
    {0x88c1548bb243bd02ull, 21661},
    {0xd4e8690889a93942ull, 5197},
    {0xaf83765f05fe6175ull, 920},
    {0x9ab9b97b48e6465full, 11},
    {0x8f16087c5a335d09ull, 3593},
    {0x81fa81f8a06ea86eull, 5394},
    {0x11c34a05302a12b2ull, 7236},
    {0x97686c6fab6eb2acull, 44664},
    {0x66af901512d0b046ull, 884},
    {0xed17b1f2d0964eabull, 2970},
    {0x1a7a57a16e9b6447ull, 857},
    {0x52451a925230e345ull, 6572},
    {0x16d8871e7a842833ull, 1112},
    {0xd493b80d2d196fe4ull, 4128},
    {0x66f8916b3fdcdbe4ull, 1646},
    {0xd19d16175636a03aull, 6381},
    {0x2e4f63dc209bc31aull, 29720},
    {0xd8778026a68174c9ull, 27636},
    {0xf067e499ecb3c76cull, 7709},
    {0x553ba863a7d877adull, 3607},
    {0x7de048094214fbeaull, 3958},
    {0xea8b5b23659fd406ull, 2996},
    {0x7419bea1a7f6b9feull, 341},
    {0x390748e34582955full, 20222},
    {0x2559ae8d209beeafull, 272},
    {0xf5def720a75a813bull, 3064},
    {0x9ab9b97b48e6465full, 3},
    {0x9ab9b97b48e6465full, 255},
    {0xb2df628148e95becull, 3046},
    {0x9ab9b97b48e6465full, 321},
    {0x1278dc6206c4f7f7ull, 621},
    {0x01d6f819f1fcbd0cull, 22451},
    {0xb081622b4e21c0e5ull, 9678},
    {0x7cf72c89674cab60ull, 7868},
    {0x73ad7804ed754d40ull, 2099},
    {0x88d8e98b21063c86ull, 43032},
    {0x62cd6dbd7ee2c9a9ull, 1028},
    {0xc94cd62d8c2554bcull, 4105},
    {0xd34147efa0254e97ull, 570},
    {0x230bbff8c4f65c60ull, 6960},
    {0x88c80111108dd39aull, 22214},
    {0x9ab9b97b48e6465full, 95},
    {0xec489c9a3b8d0593ull, 10557},
    {0xa51ee49321a54903ull, 44175},
    {0x5e54613c27df6d9bull, 92743},
};

}  // namespace

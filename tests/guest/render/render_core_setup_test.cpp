// The render core's set-up and the texture state stack: entry 0, the prebuilt blocks and colour
// ramps, the reset of the GS memory area and the transfer words; the staged-field setters; push
// and pop; emission through the DMAC into the GS texture registers; and the prebuilt blocks
// driving PATH3 masking, the GS flush and the GIF filler through the run-time.
#include "guest/render/render.h"
#include "tests/guest/render/render_test_support.h"

namespace render_core_setup_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 CORE_INIT = 0x1c9210, TS_PUSH = 0x1ca120, TS_POP = 0x1ca170, TS_EMIT = 0x1c9fc0,
              TS_SET_TFX = 0x1ca220, TS_SET_TCC = 0x1ca2f0, TS_SET_FILTER = 0x1ca280,
              TS_SET_LOD = 0x1ca180;
constexpr u32 TS_DEPTH = 0x399af0, TS_STACK = 0x3d2b00;
constexpr u32 GREY = 0x3d2f80, ALPHA = 0x3d3380, AREA = 0x3d2a00;
constexpr u32 RING = VIF1_RING | 0x20000000;

u32 entry(u32 i) { return TS_STACK + 128 * i; }

// A+D qword and the two VIF-code qwords the blocks use.
Qword ad_q(u32 reg, u64 v = 0) { return {u32(v), u32(v >> 32), reg, 0}; }
constexpr Qword NOPS = {0, 0, 0, 0};

class RenderCore : public RenderTest {
 protected:
  std::vector<Qword> block(u32 at, u32 n) { return qwords(at, at + 16 * n); }
};

TEST_F(RenderCore, InitWritesEntryZeroTheBlocksAndTheRamps) {
  put_u32(TS_DEPTH, 3);
  put_u32(PATH3_MODE, 0);
  for (u32 a : {0x399ad0u, 0x399adcu, 0x399ae8u, 0x399aecu}) put_u32(a, 0x77);
  put_u16(0x399ad4, 0x77);
  put_u16(0x399ad8, 0x77);
  put_u32(AREA + 104, 0x118000);  // a persistent stack forgotten by the set-up
  call(CORE_INIT);

  EXPECT_EQ(get_u32(TS_DEPTH), 0u);
  EXPECT_EQ(get_u32(PATH3_MODE), 1u);
  for (u32 a : {0x399ad0u, 0x399adcu, 0x399ae8u, 0x399aecu}) EXPECT_EQ(get_u32(a), 0u) << a;
  EXPECT_EQ(get_u16(0x399ad4), 0u);
  EXPECT_EQ(get_u16(0x399ad8), 0u);
  EXPECT_EQ(get_u32(AREA + 104), 0u);
  EXPECT_EQ(get_u32(AREA + 124), 0x200000u);

  // Entry 0: TEXA's TA1 is 0xFF, everything else zero.
  EXPECT_EQ(block(entry(0), 8),
            (std::vector<Qword>{{0x11000000, 0, 0, 0x50000006},
                                {0x8005, 0x10000000, 0xe, 0},
                                ad_q(0x06), ad_q(0x14), ad_q(0x34), ad_q(0x36),
                                ad_q(0x3b, 0xffull << 32), NOPS}));

  const Qword flush_direct3 = {0x11000000, 0, 0, 0x50000003};
  const Qword tag2 = {0x8002, 0x10000000, 0xe, 0};
  struct Block {
    const char* name;
    u32 at;
    std::vector<Qword> qwords;
  } const blocks[] = {
      {"PATH3 open, last qword", 0x3d01a0, {{0, 0, 0, 0x06000000}}},
      {"PATH3 mask", 0x3d01c0, {{0, 0, 0, 0x06008000}}},
      {"first window, head", 0x3d0200, {{0x06000000, 0, 0, 0}, NOPS}},
      {"first window, end", 0x3d0200 + 16 * 34, {NOPS, {0, 0, 0, 0x06008000}}},
      {"window, head", 0x3d0480,
       {flush_direct3, tag2, ad_q(0x7f), ad_q(0x7f), {0x13000000, 0, 0, 0},
        {0x06000000, 0, 0, 0}, NOPS}},
      {"window, end", 0x3d0480 + 16 * 39, {NOPS, {0, 0, 0, 0x06008000}}},
      {"GIF filler, head", 0x3d0780, {{0x200, 0x10000000, 0xe, 0}, ad_q(0x7f), ad_q(0x7f)}},
      {"GIF filler, end", 0x3d0780 + 16 * 511, {ad_q(0x7f), ad_q(0x7f), NOPS}},
      {"closing block", 0x3d2800,
       {flush_direct3, tag2, ad_q(0x7f), ad_q(0x7f), {0, 0, 0, 0x13000000}}},
      {"transfer header", 0x3d2880,
       {{0x11000000, 0, 0, 0x50000005}, {0x8004, 0x10000000, 0xe, 0}, ad_q(0x51), ad_q(0x50),
        ad_q(0x52), ad_q(0x53)}},
      {"image transfer", 0x3d2900, {NOPS, {0x8000, 0x08000000, 0, 0}}},
      {"texture flush", 0x3d2980,
       {{0, 0, 0, 0x50000002}, {0x8001, 0x10000000, 0xe, 0}, ad_q(0x3f)}},
  };
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(block(b.at, u32(b.qwords.size())), b.qwords);
  }

  // The ramps in CSM1 order: colour 8 sits where 16 would, and the other way round.
  for (u32 i = 0; i < 256; ++i) {
    const u32 k = i % 32;
    const u32 colour = k >= 8 && k < 16 ? i + 8 : k >= 16 && k < 24 ? i - 8 : i;
    EXPECT_EQ(get_u32(GREY + 4 * i), colour * 0x01010101u) << i;
    EXPECT_EQ(get_u32(ALPHA + 4 * i), colour << 24) << i;
  }
  EXPECT_EQ(get_u32(ALPHA + 1020), 0xff000000u);
}

TEST_F(RenderCore, StagedFieldSettersReplaceTheirFieldsOnly) {
  struct Case {
    const char* name;
    u32 entry_point;
    u32 a0, a1;
    f32 k;
    u32 offset;  // 112 staged TEX0, 120 staged TEX1
    u64 mask, value;
  } const cases[] = {
      {"tfx", TS_SET_TFX, 3, 0, 0, 112, 3ull << 35, 3ull << 35},
      {"tcc", TS_SET_TCC, 1, 0, 0, 112, 1ull << 34, 1ull << 34},
      {"filter", TS_SET_FILTER, 5, 1, 0, 120, 0x1e0, 0x160},
      {"lod, negative K", TS_SET_LOD, 1, 0, -1.5f, 120, 3ull << 19 | 0xfffull << 32,
       1ull << 19 | 0xfe8ull << 32},
      {"lod, large K", TS_SET_LOD, 2, 0, 200.0f, 120, 3ull << 19 | 0xfffull << 32,
       2ull << 19 | 3200ull << 32},
      {"lod, K truncated toward zero", TS_SET_LOD, 0, 0, -0.07f, 120,
       3ull << 19 | 0xfffull << 32, 0xfffull << 32},
  };
  for (const Case& c : cases) {
    for (u64 start : {0ull, ~0ull}) {
      SCOPED_TRACE(testing::Message() << c.name << (start ? " on ones" : " on zeros"));
      put_u32(TS_DEPTH, 2);
      for (u32 e = 0; e < 4; ++e) {
        put_u64(entry(e) + 112, e == 2 ? start : 0x1234);
        put_u64(entry(e) + 120, e == 2 ? start : 0x1234);
      }
      call(c.entry_point, c.a0, c.a1, c.k);
      EXPECT_EQ(get_u64(entry(2) + c.offset), (start & ~c.mask) | c.value);
      EXPECT_EQ(get_u64(entry(2) + (232 - c.offset)), start);  // the other staged word
      EXPECT_EQ(get_u64(entry(1) + c.offset), 0x1234u);
    }
  }
}

TEST_F(RenderCore, PushCopiesTheTopEntryAndPopLeavesItBehind) {
  call(CORE_INIT);
  put_u64(entry(0) + 32, 0x1111222233334444ull);
  call(TS_PUSH);
  EXPECT_EQ(get_u32(TS_DEPTH), 1u);
  EXPECT_EQ(block(entry(1), 8), block(entry(0), 8));
  call(TS_SET_TCC, 1u);
  call(TS_POP);
  EXPECT_EQ(get_u32(TS_DEPTH), 0u);
  EXPECT_EQ(get_u64(entry(0) + 112), 0u);
  EXPECT_EQ(get_u64(entry(1) + 112), 1ull << 34);  // the popped entry is not cleared
}

// TEX0 and TEX1 of the bound texture, with the caller's staged choice of colour component,
// function, filters and level of detail, reach the GS through one 7-qword block.
TEST_F(RenderCore, EmissionSendsTheTopEntryWithItsStagedFields) {
  use_real_gs();
  init();
  call(CORE_INIT);
  call(TS_PUSH);
  constexpr u64 TEX0 = 0x13ull | 4ull << 14 | 0x13ull << 20 | 7ull << 26 | 6ull << 30 |
                       0x2aull << 37;  // TBP0, TBW, PSM, TW, TH, CBP; TCC and TFX 0
  constexpr u64 TEX1 = 1 | 2ull << 2 | 1ull << 9;  // LCM, MXL, MTBA
  put_u64(entry(1) + 32, TEX0);
  put_u64(entry(1) + 48, TEX1 | 1ull << 5 | 3ull << 19 | 0x7ffull << 32);  // replaced below
  call(TS_SET_TCC, 1u);
  call(TS_SET_TFX, 3u);
  call(TS_SET_FILTER, 5u, 1u);
  call(TS_SET_LOD, 1u, -1.5f);
  begin(VIF1);
  call(TS_EMIT);

  const u64 tex0 = TEX0 | 1ull << 34 | 3ull << 35;
  const u64 tex1 = TEX1 | 0x160 | 1ull << 19 | 0xfe8ull << 32;
  EXPECT_EQ(get_u64(entry(1) + 32), tex0);  // left in the entry
  EXPECT_EQ(get_u64(entry(1) + 48), tex1);
  EXPECT_EQ(get_qword(RING), (Qword{0x10000007, 0, 0, 0}));
  EXPECT_EQ(qwords(RING + 16, RING + 128), block(entry(1), 7));
  EXPECT_EQ(field(VIF1, WIN_PTR), RING + 128);
  end(VIF1);
  wait(VIF1);
  EXPECT_EQ(gs.ctx[0].tex0, tex0);
  EXPECT_EQ(gs.ctx[0].tex1, tex1);
  EXPECT_EQ(gs.texa, 0xffull << 32);
}

// The blocks as the texture transfers send them: by reference from the VIF1 chain (PATH3
// masking, GS flushes) and from the GIF chain (the filler).
TEST_F(RenderCore, PrebuiltBlocksRunThroughTheChannels) {
  init();
  call(CORE_INIT);
  call(SET_VIF_MODE, 0u);  // sends the mask block
  call(SET_VIF_MODE, 1u);  // and the open block

  begin(VIF1);
  begin(GIF);
  call(REF, VIF1, 0x3d2980u, 3u);
  call(REF, VIF1, 0x3d0480u, 41u);
  call(REF, VIF1, 0x3d2800u, 5u);
  call(REF, GIF, 0x3d0780u, 513u);
  end(GIF);
  end(VIF1);
  wait(GIF);
  wait(VIF1);

  std::vector<std::string> masks;
  for (const std::string& e : gif_rec.events)
    if (e.rfind("msk", 0) == 0) masks.push_back(e);
  EXPECT_EQ(masks, (std::vector<std::string>{"msk1", "msk0", "msk0", "msk1"}));
  EXPECT_EQ(gif_rec.path2,
            (std::vector<Qword>{{0x8001, 0x10000000, 0xe, 0}, ad_q(0x3f),
                                {0x8002, 0x10000000, 0xe, 0}, ad_q(0x7f), ad_q(0x7f),
                                {0x8002, 0x10000000, 0xe, 0}, ad_q(0x7f), ad_q(0x7f)}));
  ASSERT_EQ(gif_rec.path3.size(), 513u);
  EXPECT_EQ(gif_rec.path3[0], (Qword{0x200, 0x10000000, 0xe, 0}));
  EXPECT_EQ(gif_rec.path3[512], ad_q(0x7f));
}

}  // namespace render_core_setup_test

// The quad renderers of VU1 program 22: the prologue and the batch blocks, the transforms of
// the oriented quads and the billboards, the records' colour and texture corners, and billboard
// list 1 drawn last entry first.
#include <array>

#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/effects/effects_fixture.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/support/draw_path.h"

namespace fx_test {
namespace quad_test_cases {

using namespace guest;

constexpr u32 ORIENTED = 0x200bb0, BILLBOARDS = 0x202d80, LIST = 0x202440;
constexpr u32 DATA = 0x540000, ATLAS = 0x540100, CAMERA = 0x560000, ENTRIES = 0x570000;
constexpr u32 MSCAL = 0x14000000, MSCNT = 0x17000000, FLUSH = 0x11000000;
using Mat = std::array<std::array<f32, 4>, 4>;

class QuadRender : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    put_u32(PS_EFFECT_DATA, DATA);
    put_u32(DATA + ED_ATLAS, ATLAS);
    put_u32(PS_SLOT_INDEX_OFFSET, 0);
    for (u32 s = 0; s < 4; ++s)
      for (u32 i = 0; i < 4; ++i)
        put_f32(ATLAS + FTA_SLOTS + 16 * s + 4 * i, f32(s) + 0.125f * f32(i + 1));
    test::plant_sincos_table();
    test::plant_sincos_table(FX_SINCOS_TABLE);
    rstate_init(ctx);
    cxx_vcall(ctx, render_test::VIF1, DPK_OP_SET_STAGING, 1u);
    // Camera: world-to-screen diag(2, 2, 2, 1) with row 3 (10, 20, 30, 1); identity basis.
    put_f32(CAMERA + FXCAM_BATCH_W, 5.0f);
    put_rows(CAMERA + FXCAM_SCREEN, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}}});
    put_rows(CAMERA + FXCAM_BASIS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  }


 public:
  // One element of the chain with its data words.
  struct Block {
    ChainElement tag;
    std::vector<u32> words;
    u32 w(u32 offset) const { return words.at(offset / 4); }
    f32 f(u32 offset) const { return f32_from_bits(w(offset)); }
  };

 protected:
  void put_rows(u32 at, const Mat& m) {
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i) put_f32(at + 16 * r + 4 * i, m[r][i]);
  }
  // Where the next draw's chain begins.
  void mark() { from = ring_pos(); }
  // What was appended since mark(), as the DMA controller walks it: every element a cnt tag
  // with its data, the last one ending where the ring's write position is.
  std::vector<Block> appended() {
    const u32 to = ring_pos();
    std::vector<Block> out;
    for (const ChainElement& e : dma_chain(from, to)) {
      EXPECT_EQ(e.id(), 1u) << "tag " << std::hex << e.w0 << " at " << e.at;
      Block b{e, {}};
      for (u32 i = 0; i < 4 * e.qwc(); ++i) b.words.push_back(get_u32(e.data + 4 * i));
      out.push_back(b);
    }
    if (!out.empty()) {
      EXPECT_EQ(out.back().tag.data + 16 * out.back().tag.qwc(), to & 0x0fffffff)
          << "the chain does not end at the write position";
    }
    return out;
  }
  // The blocks from the prologue on (render state packets before it are left out).
  std::vector<Block> packet() {
    const std::vector<Block> all = appended();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].tag.qwc() == 6 && all[i].w(0) == FLUSH && all[i].w(28) == 0x6c044000)
        return {all.begin() + long(i), all.end()};
    ADD_FAILURE() << "no prologue in the chain";
    return {};
  }
  // Emitter 0 with n particles of size s at (1, 2, 3), angles 0, colour (0.5, 0.25, 1, 0.8).
  u32 emitter_with(u32 n, f32 s = 1.5f, u8 flags = 0, u8 kind_byte = 0) {
    const u32 e = emitter(0);
    put_u32(e + EM_PARAMS, PARAMS);
    put_u32(e + EM_SPAWNER, REC_A);
    put_u8(PARAMS + EP_FREE_KIND, kind_byte);
    put_u8(PARAMS + EP_FLAGS, flags);
    put_u8(PARAMS + EP_FRAME_FLAGS, 0);
    put_f32(REC_A + BR_QUAD_EXTENT_Y, 3.0f);
    put_f32(REC_A + BR_QUAD_EXTENT_X, 5.0f);
    put_f32(REC_A + BR_QUAD_PIVOT, 0.0f);
    put_f32(REC_A + BR_QUAD_PIVOT + 4, 0.0f);
    u32 head = 0;
    for (u32 i = n; i-- > 0;) {
      const u32 p = particle(i);
      put_u32(p + PT_NEXT, head);
      head = p;
      put_vec4(p + PT_POSITION, {1, 2, 3, 0});
      put_vec4(p + PT_COLOUR, {0.5f, 0.25f, 1.0f, 0.8f});
      put_vec4(p + PT_ORIENT, {0, 0, 0, 0});
      put_f32(p + PT_SIZE, s);
      put_f32(p + PT_ROTATION, 0.0f);
      put_u32(p + PT_SLOT_WORD, 0x00010000);  // no selectors, slot 1, next 0
      put_u8(p + PT_FRAME_BLEND, 0);
    }
    put_u32(e + EM_HEAD, head);
    put_u16(e + EM_LIVE, u16(n));
    return e;
  }
  void draw(u32 renderer, u32 e, u32 dim = 0) {
    mark();
    if (renderer == ORIENTED)
      call<void>(ORIENTED, e, CAMERA, dim);
    else
      call<void>(BILLBOARDS, e, CAMERA, 0u, dim);
  }
  void draw_list(u32 dim = 0) {
    mark();
    call<void>(LIST, dim, CAMERA);
  }
  u64 blend() { return get_u64(rstate_current() + RS_ALPHA); }
  static void expect_matrix(const Block& b, u32 at, const Mat& m, f32 tol) {
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(b.f(at + 16 * r + 4 * i), m[r][i], tol) << "row " << r << " lane " << i;
  }

  u32 from = 0;
};

// A batch block of n records behind its cnt tag: its codes, count, tag and closing MSCNT.
void expect_batch(const QuadRender::Block& b, bool first, u32 n) {
  SCOPED_TRACE(testing::Message() << "batch of " << n);
  EXPECT_EQ(b.tag.w0, 0x10000000u | (9 * n + 4));
  EXPECT_EQ(b.tag.vif0, 0u);
  EXPECT_EQ(b.tag.vif1, 0u);
  const std::vector<u32>& w = b.words;
  ASSERT_EQ(w.size(), 4 * (9 * n + 4));
  EXPECT_EQ(w[0], first ? MSCAL : 0u);
  EXPECT_EQ(w[3], 0x6c00c000u | (9 * n + 2) << 16);
  EXPECT_EQ(w[4], 9 * n + 2);
  EXPECT_EQ(w[7], f32_bits(4.0f));
  EXPECT_EQ(w[8], 0x8000u | 4 * n);
  EXPECT_EQ(w[9], 0x30000000u);
  EXPECT_EQ(w[10], 0x512u);
  EXPECT_EQ(w[11], 0u);
  EXPECT_EQ(w[12 + 36 * n], MSCNT);
}

TEST_F(QuadRender, BatchesHoldTenRecordsAndCrossFadeComesInPairs) {
  struct Case {
    u32 renderer, particles;
    bool cross_fade;
    std::vector<u32> batches;
  } cases[] = {
      {BILLBOARDS, 1, false, {1}},      {ORIENTED, 11, false, {10, 1}},
      {BILLBOARDS, 11, false, {10, 1}}, {ORIENTED, 10, false, {10}},
      {BILLBOARDS, 3, true, {6}},       {ORIENTED, 6, true, {10, 2}},
      {BILLBOARDS, 20, false, {10, 10}}, {ORIENTED, 23, false, {10, 10, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.renderer << std::dec << " " << k.particles);
    const u32 e = emitter_with(k.particles);
    put_u8(PARAMS + EP_FRAME_FLAGS, k.cross_fade ? EPA_CROSS_FADE : 0);
    draw(k.renderer, e);
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 1 + k.batches.size());
    EXPECT_EQ(p[0].tag.w0, 0x10000006u);  // the prologue behind its own tag
    for (size_t i = 0; i < k.batches.size(); ++i) expect_batch(p[i + 1], i == 0, k.batches[i]);
  }
}

TEST_F(QuadRender, NothingForNoLiveParticles) {
  const u32 e = emitter_with(3, 0.0f);
  put_u16(e + EM_LIVE, 0);
  rstate_set_blend(ctx, 3, 3, 3, 3, 9);
  for (u32 r : {ORIENTED, BILLBOARDS}) {
    draw(r, e);
    EXPECT_TRUE(appended().empty());
  }
  EXPECT_EQ(blend() & 0xff, 0xffu);  // no render state touched
}

// A batch that ends empty is given up: nothing of it reaches the chain and what was written
// before it stays whole, so the next block follows the last one sent.
TEST_F(QuadRender, AnEmptyBatchIsGivenUpAndThePacketStaysWhole) {
  constexpr u32 NEXT_A = 0x03000010, NEXT_B = 0x02000020;  // whatever is appended next
  const auto expect_next = [&](const Block& b) {
    EXPECT_EQ(b.tag.w0, 0x10000000u);
    EXPECT_EQ(b.tag.vif0, NEXT_A);
    EXPECT_EQ(b.tag.vif1, NEXT_B);
  };
  // Every size 0.0: the prologue with its four corners, then the next block.
  const u32 e = emitter_with(3, 0.0f);
  for (u32 r : {ORIENTED, BILLBOARDS}) {
    SCOPED_TRACE(testing::Message() << std::hex << r);
    draw(r, e);
    dmapkt_add_vifcodes(ctx, render_test::VIF1, NEXT_A, NEXT_B);
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].tag.w0, 0x10000006u);
    const f32 x3 = r == ORIENTED ? 2.5f : 1.0f, z3 = r == ORIENTED ? 0.0f : -1.0f;
    EXPECT_EQ(p[0].f(80), x3);  // corner 3, the last quadword
    EXPECT_EQ(p[0].f(88), z3);
    EXPECT_EQ(p[0].w(92), 0u);
    expect_next(p[1]);
  }
  // Eleven list entries, entry 0 (drawn last) skipped: the second batch is given up and the
  // first keeps its MSCNT.
  put_u32(PS_BILLBOARD_LIST1, ENTRIES);
  put_u32(PS_BILLBOARD_COUNT1, 11);
  for (u32 i = 0; i < 11; ++i) {
    const u32 en = ENTRIES + BB_BYTES * i;
    put_vec4(en + BB_POSITION, {f32(i), 0, 0, 0});
    put_f32(en + BB_SIZE, i == 0 ? 0.0f : 1.0f);
    put_u32(en + BB_SLOT, 0);
  }
  draw_list();
  dmapkt_add_vifcodes(ctx, render_test::VIF1, NEXT_A, NEXT_B);
  const std::vector<Block> p = packet();
  ASSERT_EQ(p.size(), 3u);
  expect_batch(p[1], true, 10);
  expect_next(p[2]);
}

TEST_F(QuadRender, PrologueLoadsTheCornersAtVuAddressZero) {
  const u32 e = emitter_with(1);
  draw(ORIENTED, e);
  const Block pro = packet().at(0);
  const std::vector<u32> codes = {FLUSH, 0x01000101, 0x20000000, 0, 0x05000000, 0, 0, 0x6c044000};
  EXPECT_EQ(std::vector<u32>(pro.words.begin(), pro.words.begin() + 8), codes);
  // Half extents: x from +108 (5.0), y from +104 (3.0).
  const f32 corners[4][3] = {{-2.5f, 1.5f, 0}, {2.5f, 1.5f, 0}, {-2.5f, -1.5f, 0}, {2.5f, -1.5f, 0}};
  for (u32 k = 0; k < 4; ++k) {
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(pro.f(32 + 16 * k + 4 * i), corners[k][i]);
    EXPECT_EQ(pro.w(44 + 16 * k), k < 2 ? 0x8000u : 0u);
  }
  draw(BILLBOARDS, e);
  const Block bb = packet().at(0);
  const f32 unit[4][3] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
  for (u32 k = 0; k < 4; ++k)
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(bb.f(32 + 16 * k + 4 * i), unit[k][i]);
}

TEST_F(QuadRender, TransformsCarryPivotFrameAndCamera) {
  const Mat plain = {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {12, 24, 36, 1}}};
  const Mat swapped = {{{0, 3, 0, 0}, {3, 0, 0, 0}, {0, 0, 3, 0}, {214, 22, 36, 1}}};
  struct Case {
    const char* name;
    u32 renderer;
    u8 flags;
    f32 pivot_x, pivot_y, size;
    Mat f;
  } cases[] = {
      {"oriented plain", ORIENTED, 0, 0, 0, 1.5f, plain},
      {"oriented pivot", ORIENTED, 0, 0.5f, 0.25f, 2.0f,
       {{{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {10, 23, 36, 1}}}},
      {"oriented frame position only", ORIENTED, EPF_LOCAL | EPF_POSITION_RAW, 0, 0, 1.5f,
       {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {212, 24, 36, 1}}}},
      {"oriented frame", ORIENTED, EPF_LOCAL, 0, 0, 1.5f, swapped},
      {"billboard plain", BILLBOARDS, 0, 0, 0, 1.5f, plain},
      {"billboard frame position only", BILLBOARDS, EPF_LOCAL | EPF_POSITION_RAW, 0, 0, 1.5f,
       {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {212, 24, 36, 1}}}},
      {"billboard frame", BILLBOARDS, EPF_LOCAL, 0, 0, 1.5f,
       {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {214, 22, 36, 1}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 e = emitter_with(1, k.size, k.flags);
    put_f32(REC_A + BR_QUAD_PIVOT, k.pivot_x);
    put_f32(REC_A + BR_QUAD_PIVOT + 4, k.pivot_y);
    // The emitter's frame swaps x and y; it sits at (100, 0, 0).
    put_rows(e + EM_MATRIX, {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {7, 7, 7, 1}}});
    put_vec4(e + EM_POSITION, {100, 0, 0, 0});
    draw(k.renderer, e);
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 2u);
    expect_matrix(p[1], QB_RECORDS, k.f, 2e-4f);
  }
}

// The oriented quads read their emitter's first record to +120 (its extent and pivot), as the
// effect data's check holds that record for an emitter of quads: with its last byte the last of
// guest RAM nothing is read past it; 4 bytes shorter, its pivot's y is.
TEST_F(QuadRender, OrientedQuadsReadTheFirstRecordTo120) {
  constexpr u32 QUAD_READS = 120;
  for (u32 bytes : {QUAD_READS, QUAD_READS - 4}) {
    SCOPED_TRACE(bytes);
    const u32 e = emitter_with(1);
    const u32 at = RAM_SIZE - bytes;
    for (u32 k = 0; k < bytes; k += 4) put_u32(at + k, get_u32(REC_A + k));
    put_u32(e + EM_SPAWNER, at);
    const u64 before = io_unclaimed.loads.load();
    draw(ORIENTED, e);
    const u64 past = io_unclaimed.loads.load() - before;
    if (bytes == QUAD_READS)
      EXPECT_EQ(past, 0u);
    else
      EXPECT_GT(past, 0u);
  }
}

TEST_F(QuadRender, EulerAngleAboutYTurnsXOntoMinusZ) {
  const u32 e = emitter_with(1);
  put_f32(particle(0) + PT_ORIENT + 4, 90.0f);
  draw(ORIENTED, e);
  const f32 r0[4] = {0, 0, -1, 0};
  for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(get_f32(0x70000040 + 4 * i), r0[i], 1e-4f);
  // F.r0 = s R.r0 C: (0, 0, -3, 0).
  EXPECT_NEAR(packet().at(1).f(QB_RECORDS + 8), -3.0f, 1e-3f);
}

TEST_F(QuadRender, BlendByModeAndDim) {
  constexpr u64 UNSET = 9ull << 32 | 0xff, PRESET1 = 0x44, ADD = 0x48,
                FIX128 = 0xa4 | 128ull << 32;
  struct Case {
    u32 renderer;
    u8 mode;
    u32 dim;
    u64 alpha;
  } cases[] = {
      {ORIENTED, 0, 0, PRESET1},   {ORIENTED, 1, 0, ADD},      {ORIENTED, 2, 0, FIX128},
      {ORIENTED, 3, 0, UNSET},     {ORIENTED, 1, 1, PRESET1},  {BILLBOARDS, 0, 0, UNSET},
      {BILLBOARDS, 1, 0, ADD},     {BILLBOARDS, 2, 0, FIX128}, {BILLBOARDS, 15, 0, UNSET},
      {BILLBOARDS, 2, 1, PRESET1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.renderer << " mode " << u32(k.mode)
                                    << " dim " << k.dim);
    rstate_set_blend(ctx, 3, 3, 3, 3, 9);
    const u32 e = emitter_with(1, 1.0f, 0, u8(k.mode << 4));
    draw(k.renderer, e, k.dim);
    EXPECT_EQ(blend() & 0xff000000ffull, k.alpha);
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 2u);
    const f32 alpha = p[1].f(QB_RECORDS + 76);
    EXPECT_EQ(alpha, k.dim ? fpu_mul(0.8f, 0.75f) : 0.8f);
  }
}

TEST_F(QuadRender, SelectorsPickTheTextureCornersAndCrossFadeSplitsAlpha) {
  // Slot 1 holds ua 1.125, va 1.25, ub 1.375, vb 1.5.
  const f32 ua = 1.125f, va = 1.25f, ub = 1.375f, vb = 1.5f;
  struct Case {
    u8 fu, fv;
    f32 uv[4][2];
  } cases[] = {
      {0, 0, {{ua, vb}, {ub, vb}, {ua, va}, {ub, va}}},
      {1, 0, {{ub, vb}, {ua, vb}, {ub, va}, {ua, va}}},
      {0, 2, {{ua, va}, {ub, va}, {ua, vb}, {ub, vb}}},
      {1, 1, {{ub, va}, {ua, va}, {ub, vb}, {ua, vb}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << u32(k.fu) << u32(k.fv));
    const u32 e = emitter_with(1);
    put_u8(particle(0) + PT_MIRROR1, k.fu);
    put_u8(particle(0) + PT_MIRROR2, k.fv);
    draw(ORIENTED, e);
    const Block b = packet().at(1);
    const f32 rgba[4] = {0.5f, 0.25f, 1.0f, 0.8f};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(b.f(QB_RECORDS + 64 + 4 * i), rgba[i]);
    for (u32 c = 0; c < 4; ++c) {
      EXPECT_EQ(b.f(QB_RECORDS + 80 + 16 * c), k.uv[c][0]) << "corner " << c;
      EXPECT_EQ(b.f(QB_RECORDS + 84 + 16 * c), k.uv[c][1]) << "corner " << c;
    }
  }
  // Cross-fade: slot +82 with A (1 - t), then slot +83 with A t; blend byte 0 gives 0.0.
  for (u8 byte : {u8(0), u8(51)}) {
    const u32 e = emitter_with(1);
    put_u8(PARAMS + EP_FRAME_FLAGS, EPA_CROSS_FADE);
    put_u8(particle(0) + PT_SLOT_NEXT, 2);
    put_u8(particle(0) + PT_FRAME_BLEND, byte);
    draw(BILLBOARDS, e, 1);
    const Block b = packet().at(1);
    const f32 t = fpu_div(f32(byte), 255.0f);
    EXPECT_EQ(b.f(QB_RECORDS + 76), fpu_mul(fpu_mul(0.8f, fpu_sub(1.0f, t)), 0.75f));
    EXPECT_EQ(b.f(QB_RECORDS + 144 + 76), fpu_mul(fpu_mul(0.8f, t), 0.75f));
    EXPECT_EQ(b.f(QB_RECORDS + 80), 1.125f);        // slot 1
    EXPECT_EQ(b.f(QB_RECORDS + 144 + 80), 2.125f);  // slot 2
    expect_matrix(b, QB_RECORDS + 144, {{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {12, 24, 36, 1}}},
                  2e-4f);
  }
}

class BillboardList : public QuadRender {
 protected:
  // n entries, entry i at x = i, size 1.0 unless listed in `skipped`, slot 3.
  void entries(s32 n) {
    put_u32(PS_BILLBOARD_LIST1, ENTRIES);
    put_u32(PS_BILLBOARD_COUNT1, u32(n));
    for (s32 i = 0; i < std::max(n, 0); ++i) {
      const u32 en = ENTRIES + BB_BYTES * u32(i);
      put_words(en, {0xff0080ffu});  // R 255, G 128, B 0, A 255
      put_vec4(en + BB_POSITION, {f32(i), 0, 0, 0});
      put_f32(en + BB_SIZE, 1.0f);
      put_u32(en + BB_SLOT, 3);
      put_u8(en + BB_MIRROR1, 0);
      put_u8(en + BB_MIRROR2, 1);
      put_f32(en + BB_ROLL, 0.0f);
    }
  }
};

TEST_F(BillboardList, CountsAndOrder) {
  struct Case {
    s32 count;
    std::vector<u32> batches;
  } cases[] = {{0, {}},        {-3, {}},           {1, {1}},           {10, {10}},
               {11, {10, 1}}, {20, {10, 10}}, {23, {10, 10, 3}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    entries(k.count);
    draw_list();
    if (k.batches.empty()) {
      EXPECT_TRUE(appended().empty());
      continue;
    }
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 1 + k.batches.size());
    for (size_t i = 0; i < k.batches.size(); ++i) expect_batch(p[i + 1], i == 0, k.batches[i]);
    // The last entry first: F.r3.x = 2 x + 10.
    EXPECT_NEAR(p[1].f(QB_RECORDS + 48), f32(2 * (k.count - 1) + 10), 1e-3f);
    EXPECT_NEAR(p.back().f(QB_RECORDS + 144 * (k.batches.back() - 1) + 48), 10.0f, 1e-3f);
  }
  // A skipped entry still counts toward nothing: size 0 gives no record.
  entries(3);
  put_f32(ENTRIES + BB_BYTES + BB_SIZE, 0.0f);
  draw_list();
  expect_batch(packet().at(1), true, 2);
}

TEST_F(BillboardList, ColourBytesSlotAndDim) {
  entries(1);
  rstate_set_blend(ctx, 3, 3, 3, 3, 9);
  for (u32 dim : {0u, 0x100u, 1u}) {  // only the low byte counts
    draw_list(dim);
    EXPECT_EQ(blend() & 0xff, 0x44u);
    const Block b = packet().at(1);
    const f32 g = fpu_mul(128.0f, 0.003921569f);
    const f32 a = fpu_mul(255.0f, 0.003921569f);
    const f32 rgba[4] = {a, g, 0.0f, u8(dim) ? fpu_mul(a, 0.75f) : a};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(b.f(QB_RECORDS + 64 + 4 * i), rgba[i]);
    EXPECT_NEAR(rgba[1], 0.50196f, 1e-5f);
    // Slot 3 with fv set: corner 0 = (ua, va) = (3.125, 3.25).
    EXPECT_EQ(b.f(QB_RECORDS + 80), 3.125f);
    EXPECT_EQ(b.f(QB_RECORDS + 84), 3.25f);
  }
}


// ---- a frame of billboards through the DMA controller, VIF1 and VU1 to the GS ----

// Words of the VU1 instructions the stand-in for program 22 is made of.
namespace vu {
constexpr u32 X = 8, Y = 4, Z = 2, W = 1, XYZ = 14, XYZW = 15;
constexpr u32 NOP = 0x000002ff, E_BIT = 1u << 30, I_BIT = 1u << 31;
constexpr u32 LOWER_NOP = 0x8000033c;
constexpr u32 upper(u32 op, u32 dest, u32 ft, u32 fs, u32 fd) {
  return dest << 21 | ft << 16 | fs << 11 | fd << 6 | op;
}
constexpr u32 special(u32 op, u32 dest, u32 ft, u32 fs) {
  return dest << 21 | ft << 16 | fs << 11 | (op >> 2) << 6 | 0x3c | (op & 3);
}
constexpr u32 addbc(u32 dest, u32 fd, u32 fs, u32 ft, u32 bc) {
  return upper(0x00 + bc, dest, ft, fs, fd);
}
constexpr u32 maddbc(u32 dest, u32 fd, u32 fs, u32 ft, u32 bc) {
  return upper(0x08 + bc, dest, ft, fs, fd);
}
constexpr u32 muli(u32 dest, u32 fd, u32 fs) { return upper(0x1e, dest, 0, fs, fd); }
constexpr u32 mulabc(u32 dest, u32 fs, u32 ft, u32 bc) { return special(0x18 + bc, dest, ft, fs); }
constexpr u32 maddabc(u32 dest, u32 fs, u32 ft, u32 bc) { return special(0x08 + bc, dest, ft, fs); }
constexpr u32 ftoi0(u32 dest, u32 ft, u32 fs) { return special(0x14, dest, ft, fs); }
constexpr u32 ftoi4(u32 dest, u32 ft, u32 fs) { return special(0x15, dest, ft, fs); }
constexpr u32 lower(u32 op, u32 dest, u32 t, u32 s, u32 low) {
  return op << 25 | dest << 21 | t << 16 | s << 11 | low;
}
constexpr u32 lq(u32 dest, u32 ft, u32 imm, u32 is) { return lower(0x00, dest, ft, is, imm); }
constexpr u32 sq(u32 dest, u32 fs, u32 imm, u32 it) { return lower(0x01, dest, it, fs, imm); }
constexpr u32 ilw(u32 dest, u32 it, u32 imm, u32 is) { return lower(0x04, dest, it, is, imm); }
constexpr u32 iaddiu(u32 it, u32 is, u32 imm) {
  return lower(0x08, (imm >> 11) & 15, it, is, imm & 0x7ff);
}
constexpr u32 iadd(u32 id, u32 is, u32 it) { return lower(0x40, 0, it, is, id << 6 | 0x30); }
// Branches at `at` to `target`.
constexpr u32 ibeq(u32 at, u32 it, u32 is, u32 target) {
  return lower(0x28, 0, it, is, (target - at - 1) & 0x7ff);
}
constexpr u32 b(u32 at, u32 target) { return lower(0x20, 0, 0, 0, (target - at - 1) & 0x7ff); }
constexpr u32 move(u32 dest, u32 ft, u32 fs) { return lower(0x40, dest, ft, fs, 0x33c); }
constexpr u32 sqi(u32 dest, u32 fs, u32 it) { return lower(0x40, dest, it, fs, 0x37d); }
constexpr u32 xtop(u32 it) { return lower(0x40, 0, it, 0, 0x6bc); }
constexpr u32 xgkick(u32 is) { return lower(0x40, 0, 0, is, 0x6fc); }
}  // namespace vu

// Program 22's microcode is the game's (the executable's program table); no document gives it.
// This stand-in does what the quad packets ask of it: the start at micro address 0 takes the
// corners from data quadwords 0 to 3 and stops; each MSCNT draws the batch at TOP: for every
// record the four corners through its matrix (no perspective: the test's camera maps straight
// to GS coordinates), colour x 255, the corner's flag word as XYZ2's top word, sent from data
// quadword 600 behind the batch's GIF tag.
std::vector<std::pair<u32, u32>> quad_program() {
  using namespace vu;
  std::vector<std::pair<u32, u32>> p;  // {upper, lower}
  auto up = [&](u32 u) { p.push_back({u, LOWER_NOP}); };
  auto lo = [&](u32 l) { p.push_back({NOP, l}); };
  constexpr u32 OUT = 600;
  for (u32 k = 0; k < 4; ++k) lo(lq(XYZW, 1 + k, k, 0));  // vf1..vf4: the corners
  p.push_back({NOP | I_BIT, f32_bits(255.0f)});
  p.push_back({NOP | E_BIT, LOWER_NOP});
  lo(LOWER_NOP);
  const u32 batch = u32(p.size());  // 7: the first MSCNT goes on here
  lo(xtop(1));
  lo(iaddiu(2, 1, 2));    // vi2: the first record
  lo(ilw(X, 5, 0, 1));    // vi5: 9n + 2
  lo(iaddiu(6, 0, OUT));  // vi6: the output
  lo(iadd(4, 1, 5));      // vi4: past the last record
  lo(lq(XYZW, 5, 1, 1));  // the GIF tag
  lo(sq(XYZW, 5, 0, 6));
  lo(iaddiu(7, 6, 1));    // vi7: the next output quadword
  lo(LOWER_NOP);
  const u32 loop = u32(p.size());
  const u32 branch_at = loop;
  lo(0);  // IBEQ to the end, filled below
  lo(LOWER_NOP);
  for (u32 r = 0; r < 5; ++r) lo(lq(XYZW, 10 + r, r, 2));  // F rows in vf10..13, colour in vf14
  up(muli(XYZW, 15, 14));
  up(ftoi0(XYZW, 15, 15));
  for (u32 k = 0; k < 4; ++k) {
    const u32 corner = 1 + k;
    lo(lq(XYZW, 16, 5 + k, 2));        // (u, v)
    up(addbc(Z, 16, 0, 0, 3));         // q = 1.0
    up(mulabc(XYZW, 10, corner, 0));   // ACC = r0 x
    up(maddabc(XYZW, 11, corner, 1));  //     + r1 y
    up(maddabc(XYZW, 12, corner, 2));  //     + r2 z
    up(maddbc(XYZW, 17, 13, 0, 3));    // vf17 = ACC + r3
    up(ftoi4(XYZ, 17, 17));
    lo(move(W, 17, corner));  // the corner's kick flag
    lo(sqi(XYZW, 16, 7));
    lo(sqi(XYZW, 15, 7));
    lo(sqi(XYZW, 17, 7));
  }
  lo(iaddiu(2, 2, 9));
  lo(LOWER_NOP);
  lo(b(u32(p.size()), loop));
  lo(LOWER_NOP);
  p[branch_at].second = ibeq(branch_at, 4, 2, u32(p.size()));
  lo(xgkick(6));
  p.push_back({NOP | E_BIT, LOWER_NOP});
  lo(LOWER_NOP);
  lo(b(u32(p.size()), batch));  // where every later MSCNT goes on
  lo(LOWER_NOP);
  return p;
}

class QuadFrame : public QuadRender {
 protected:
  static constexpr u32 SHARED = 0x5f0000, GROUP = 1;
  void SetUp() override {
    QuadRender::SetUp();
    use_real_gs();
    render_core_test::clear_vram();
    render_core_test::plant_format_tables();
    disp_set_video_standard(ctx, 0, 0, 0);
    draw2d_test::plant_display(640, 448, 640, 448);
    rstate_init(ctx);
    // Program 22's group block as the executable would hold it: VIF1's double buffer at data
    // quadwords 8 and 208, then the stand-in microcode at micro address 0.
    const auto code = quad_program();
    const u32 n = u32(code.size());
    put_words(SHARED, {0x03000008, 0x020000c8, 0, 0x4a000000u | n << 16});
    for (u32 i = 0; i < n; ++i) put_words(SHARED + 16 + 8 * i, {code[i].second, code[i].first});
    const u32 bytes = (16 + 8 * n + 15) & ~15u;
    test::describe_vu1_program(22, GROUP, SHARED, bytes);
    const u32 state = VU1PROG_STATES + VU1PROG_STATE_BYTES * 22;
    put_u32(state + VP_SHARED_BYTES, bytes);
    put_u32(state + VP_RESIDENT_SLOT, 0xffffffff);
    // The camera maps world space onto GS coordinates; its quads lie in the x-y plane.
    put_rows(CAMERA + FXCAM_SCREEN, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    put_rows(CAMERA + FXCAM_BASIS, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
  }
  static u32 pixel(u32 x, u32 y) {
    return vram_read(PSMCT32, draw2d_test::BACK_GS / 256, 10, x, y) & 0xffffff;
  }
};

TEST_F(QuadFrame, BillboardsReachTheFrameBuffer) {
  // Thirteen particles, so two batches: one red quad of half side 10 at (100, 80), then twelve
  // blue-green ones of half side 5 in a row at y = 200.
  struct Quad {
    f32 x, y, s;
    u32 colour;
  };
  std::vector<Quad> quads = {{100, 80, 10, 0x0000ff}};
  for (u32 i = 0; i < 12; ++i) quads.push_back({f32(200 + 30 * i), 200, 5, 0xff7f00});
  const u32 e = emitter_with(u32(quads.size()));
  for (u32 i = 0; i < quads.size(); ++i) {
    put_vec4(particle(i) + PT_POSITION, {quads[i].x, quads[i].y, 0, 0});
    put_f32(particle(i) + PT_SIZE, quads[i].s);
    put_vec4(particle(i) + PT_COLOUR, i == 0 ? test::Vec4{1, 0, 0, 1} : test::Vec4{0, 0.5f, 1, 1});
  }
  rstate_set_viewport(ctx, 640, 448, 0);
  rstate_set_prim_type(ctx, 4, 0);
  rstate_set_texture_enable(ctx, 0);
  rstate_set_blend_enable(ctx, 0);
  rstate_set_gouraud(ctx, 0);  // flat: every pixel of a quad takes its colour exactly
  rstate_set_depth_test(ctx, 1);
  rstate_set_depth_write(ctx, 0);
  vu1prog_acquire(ctx, 22);
  call<void>(BILLBOARDS, e, CAMERA, 0u, 0u);
  op(render_test::VIF1, DPK_OP_SET_KICK_MODE, 1u);  // the chain runs as the frame ends
  end(render_test::VIF1);
  gs_batch_flush();
  for (const Quad& q : quads) {
    SCOPED_TRACE(testing::Message() << q.x << "," << q.y);
    const u32 x0 = u32(q.x - q.s), x1 = u32(q.x + q.s), y0 = u32(q.y - q.s), y1 = u32(q.y + q.s);
    for (u32 y = y0 - 2; y < y1 + 2; ++y)
      for (u32 x = x0 - 2; x < x1 + 2; ++x) {
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        const bool edge = x + 1 == x0 || x == x1 || y + 1 == y0 || y == y1 || x == x0 ||
                          x + 1 == x1 || y == y0 || y + 1 == y1;
        if (edge) continue;  // the rasterizer's rule at the edges is not what this checks
        EXPECT_EQ(pixel(x, y), inside ? q.colour : 0u) << x << "," << y;
      }
  }
  EXPECT_EQ(pixel(150, 150), 0u);  // between the quads
}

}  // namespace quad_test_cases
}  // namespace fx_test

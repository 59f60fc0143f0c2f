// The quad renderers of VU1 program 22: the prologue and the batch blocks, the transforms of
// the oriented quads and the billboards, the records' colour and texture corners, and billboard
// list 1 drawn last entry first.
#include <array>

#include "tests/guest/effects/effects_fixture.h"
#include "tests/guest/math/sincos_table.h"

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
    // Each committed block, copied as it was committed.
    on_call(render_test::RESERVE, [this](GuestContext& c) {
      reserved = dmapkt_reserve(c, reg_u32(c, R_A0), reg_u32(c, R_A1));
      reg_set_u32(c, R_V0, reserved);
    });
    on_call(render_test::COMMIT_TO, [this](GuestContext& c) {
      const u32 end = reg_u32(c, R_A1);
      Block b{reserved, end, {}};
      for (u32 a = reserved; a < end && a < reserved + 16 * QB_BLOCK_QWORDS; a += 4)
        b.words.push_back(get_u32(a));
      blocks.push_back(b);
      dmapkt_commit_to(c, reg_u32(c, R_A0), end);
    });
  }

  struct Block {
    u32 start, end;
    std::vector<u32> words;
    u32 w(u32 offset) const { return words.at(offset / 4); }
    f32 f(u32 offset) const { return f32_from_bits(w(offset)); }
  };
  void put_rows(u32 at, const Mat& m) {
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i) put_f32(at + 16 * r + 4 * i, m[r][i]);
  }
  // The blocks from the prologue on (render state packets before it are left out).
  std::vector<Block> packet() {
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].end == blocks[i].start + 96 && blocks[i].w(0) == FLUSH)
        return {blocks.begin() + long(i), blocks.end()};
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
    if (renderer == ORIENTED)
      call<void>(ORIENTED, e, CAMERA, dim);
    else
      call<void>(BILLBOARDS, e, CAMERA, 0u, dim);
  }
  u64 blend() { return get_u64(rstate_current() + RS_ALPHA); }
  static void expect_matrix(const Block& b, u32 at, const Mat& m, f32 tol) {
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(b.f(at + 16 * r + 4 * i), m[r][i], tol) << "row " << r << " lane " << i;
  }

  std::vector<Block> blocks;
  u32 reserved = 0;
};

// A batch block of n records: its codes, count, tag and closing MSCNT.
void expect_batch(const std::vector<u32>& w, bool first, u32 n) {
  SCOPED_TRACE(testing::Message() << "batch of " << n);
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
      {ORIENTED, 11, false, {10, 1}}, {BILLBOARDS, 11, false, {10, 1}},
      {ORIENTED, 10, false, {10}},    {BILLBOARDS, 3, true, {6}},
      {ORIENTED, 6, true, {10, 2}},   {BILLBOARDS, 20, false, {10, 10}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.renderer << std::dec << " " << k.particles);
    blocks.clear();
    const u32 e = emitter_with(k.particles);
    put_u8(PARAMS + EP_FRAME_FLAGS, k.cross_fade ? EPA_CROSS_FADE : 0);
    draw(k.renderer, e);
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 1 + k.batches.size());
    for (size_t i = 0; i < k.batches.size(); ++i) expect_batch(p[i + 1].words, i == 0, k.batches[i]);
  }
}

TEST_F(QuadRender, NothingForNoLiveParticlesAndAnEmptyBatchIsGivenUp) {
  const u32 e = emitter_with(3, 0.0f);
  put_u16(e + EM_LIVE, 0);
  rstate_set_blend(ctx, 3, 3, 3, 3, 9);
  for (u32 r : {ORIENTED, BILLBOARDS}) draw(r, e);
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(blend() & 0xff, 0xffu);  // no render state touched
  put_u16(e + EM_LIVE, 3);  // every size 0.0: the prologue, then a block given up
  for (u32 r : {ORIENTED, BILLBOARDS}) {
    blocks.clear();
    draw(r, e);
    const std::vector<Block> p = packet();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].end, p[1].start - 16);
  }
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
  blocks.clear();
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
    blocks.clear();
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
    const f32 alpha = packet().back().f(QB_RECORDS + 76);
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
    blocks.clear();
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
    blocks.clear();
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
  } cases[] = {{0, {}}, {-3, {}}, {10, {10}}, {11, {10, 1}}, {20, {10, 10}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    blocks.clear();
    entries(k.count);
    call<void>(LIST, 0u, CAMERA);
    const std::vector<Block> p = packet();
    if (k.batches.empty()) {
      EXPECT_TRUE(blocks.empty());
      continue;
    }
    ASSERT_EQ(p.size(), 1 + k.batches.size());
    for (size_t i = 0; i < k.batches.size(); ++i) expect_batch(p[i + 1].words, i == 0, k.batches[i]);
    // The last entry first: F.r3.x = 2 x + 10.
    EXPECT_NEAR(p[1].f(QB_RECORDS + 48), f32(2 * (k.count - 1) + 10), 1e-3f);
    EXPECT_NEAR(p.back().f(QB_RECORDS + 144 * (k.batches.back() - 1) + 48), 10.0f, 1e-3f);
  }
  // A skipped entry still counts toward nothing: size 0 gives no record.
  blocks.clear();
  entries(3);
  put_f32(ENTRIES + BB_BYTES + BB_SIZE, 0.0f);
  call<void>(LIST, 0u, CAMERA);
  expect_batch(packet().at(1).words, true, 2);
}

TEST_F(BillboardList, ColourBytesSlotAndDim) {
  entries(1);
  rstate_set_blend(ctx, 3, 3, 3, 3, 9);
  for (u32 dim : {0u, 0x100u, 1u}) {  // only the low byte counts
    blocks.clear();
    call<void>(LIST, dim, CAMERA);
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

}  // namespace quad_test_cases
}  // namespace fx_test

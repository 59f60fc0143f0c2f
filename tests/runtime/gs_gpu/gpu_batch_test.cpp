// Building the GPU batch from queued primitives: states, primitive records and their pixel
// boxes, tiles and bin lists in submission order, texture copies and CLUT slots. No device is
// needed: these are the streams handed to the dispatch.
#include <cstring>

#include "tests/runtime/gs_gpu/gpu_corpus.h"

using namespace gputest;
using gstest::vtx;

namespace {

class GpuBatch : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    frame(0, CORPUS_FBW, PSMCT32);
    gs_reg_write(GS_SCISSOR_1, scissor_value(0, 639, 0, 255));
  }
  const GpuBatchStreams& build() { return gs_gpu_build(gs_batch.prims, gs_batch.count); }
  void TearDown() override {
    gs_batch_reset();
    GpuTest::TearDown();
  }
  static u32 prim_word(const GpuBatchStreams& s, int prim, u32 word) { return s.prims[prim * PRIM_WORDS + word]; }
  static f32 prim_float(const GpuBatchStreams& s, int prim, u32 word) { return f32_from_bits(prim_word(s, prim, word)); }
};

TEST_F(GpuBatch, CulledPrimitivesLeaveNoRecordAndNoTile) {
  gs_reg_write(GS_SCISSOR_1, scissor_value(0, 63, 0, 63));
  sprite(vtx(100, 100), vtx(120, 120));                   // outside the scissor
  tri(vtx(0, 0), vtx(10, 10), vtx(20, 20));               // no area
  tri(vtx(0, 0), vtx(std::nanf(""), 10), vtx(20, 0));     // not a number
  sprite(vtx(10, 10), vtx(10, 40));                       // no width: an empty pixel box
  point(vtx(-1, 5));                                      // left of the frame
  const GpuBatchStreams& s = build();
  EXPECT_EQ(s.prim_count, 0);
  EXPECT_EQ(s.tile_count, 0);
  EXPECT_EQ(s.index_count, 0);
  EXPECT_EQ(s.clut_count, 1);  // one slot is always handed over
}

TEST_F(GpuBatch, ConsecutiveEqualStatesShareOneRecord) {
  tri(vtx(0, 0), vtx(8, 0), vtx(0, 8));
  tri(vtx(8, 0), vtx(8, 8), vtx(0, 8));
  gs_reg_write(GS_ALPHA_1, alpha_value(0, 1, 0, 1, 0));
  tri(vtx(0, 0), vtx(8, 0), vtx(0, 8));
  gs_reg_write(GS_ALPHA_1, 0);
  tri(vtx(0, 0), vtx(8, 0), vtx(0, 8));
  const GpuBatchStreams& s = build();
  ASSERT_EQ(s.prim_count, 4);
  EXPECT_EQ(prim_word(s, 0, GPR_STATE), 0u);
  EXPECT_EQ(prim_word(s, 1, GPR_STATE), 0u);
  EXPECT_EQ(prim_word(s, 2, GPR_STATE), 1u);
  EXPECT_EQ(prim_word(s, 3, GPR_STATE), 2u);  // the first state again, appended again
  EXPECT_EQ(s.state_count, 3);
  EXPECT_EQ(std::memcmp(s.states, s.states + 2 * STATE_WORDS, STATE_WORDS * 4), 0);
}

TEST_F(GpuBatch, PixelBoxesByKind) {
  struct Case {
    const char* what;
    u32 box0, box1;
  };
  sprite(vtx(0, 0), vtx(16, 16));                   // ceil(min) .. ceil(max) - 1
  sprite(vtx(0, 0), vtx(17, 16));
  tri(vtx(0.5f, 1.25f), vtx(9.5f, 1.25f), vtx(0.5f, 7));
  line(vtx(10.2f, 3.7f), vtx(0.5f, 0.5f));          // floor(min) .. floor(max) + 1
  point(vtx(5.9f, -0.5f));                          // truncated: row 0
  gs_reg_write(GS_SCISSOR_1, scissor_value(4, 639, 2, 255));
  tri(vtx(0, 0), vtx(12, 0), vtx(0, 12));           // clipped to the scissor
  const GpuBatchStreams& s = build();
  const Case want[] = {{"sprite 16", 0, 15 | 15 << 16},     {"sprite 17", 0, 16 | 15 << 16},
                       {"triangle", 1 | 2 << 16, 9 | 6 << 16}, {"line", 0, 11 | 4 << 16},
                       {"point", 5, 5},                       {"clipped", 4 | 2 << 16, 11 | 11 << 16}};
  ASSERT_EQ(s.prim_count, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(want[i].what);
    EXPECT_EQ(prim_word(s, i, GPR_BOX0), want[i].box0);
    EXPECT_EQ(prim_word(s, i, GPR_BOX1), want[i].box1);
  }
  // The 16-pixel sprite touches one tile, the 17-pixel one two.
  ASSERT_GE(s.tile_count, 2);
  EXPECT_EQ(s.tiles[0].tile, 0u);
  EXPECT_EQ(s.tiles[1].tile, 1u);
  EXPECT_EQ(s.tiles[1].count, 1u);
}

TEST_F(GpuBatch, TilesInFirstTouchOrderWithListsInSubmissionOrder) {
  sprite(vtx(20, 0), vtx(40, 10));    // tiles 1, 2
  sprite(vtx(0, 20), vtx(10, 30));    // tile 128
  sprite(vtx(0, 0), vtx(40, 40));     // tiles 0, 1, 2, 128, 129, 130, 256, 257, 258
  sprite(vtx(34, 34), vtx(35, 35));   // tile 258
  const u64 pairs_before = gpu_build_stats.tile_prims.load();
  const GpuBatchStreams& s = build();
  const u32 order[] = {1, 2, 128, 0, 129, 130, 256, 257, 258};
  ASSERT_EQ(s.tile_count, 9);
  u32 offset = 0;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(s.tiles[i].tile, order[i]) << i;
    EXPECT_EQ(s.tiles[i].first, offset) << i;
    EXPECT_EQ(s.tiles[i].zero, 0u);
    offset += s.tiles[i].count;
  }
  EXPECT_EQ(s.index_count, int(offset));
  auto list = [&](int t) {
    std::vector<u32> l(s.indices + s.tiles[t].first, s.indices + s.tiles[t].first + s.tiles[t].count);
    return l;
  };
  EXPECT_EQ(list(0), (std::vector<u32>{0, 2}));     // tile 1
  EXPECT_EQ(list(2), (std::vector<u32>{1, 2}));     // tile 128
  EXPECT_EQ(list(8), (std::vector<u32>{2, 3}));     // tile 258
  EXPECT_EQ(gpu_build_stats.tile_prims.load() - pairs_before, 2u + 1u + 9u + 1u);
}

TEST_F(GpuBatch, PrimitiveRecordCarriesTheVerticesWithFloatColours) {
  GsVertex a = vtx(1.5f, 2.5f, 0x12345678u, 0x04030201u, 3.25f, 4.75f);
  a.s = 0.5f, a.t = 0.25f, a.q = 2.0f;
  GsVertex b = vtx(30, 40, 7, 0xFFFEFDFCu);
  line(a, b);
  point(a);
  const GpuBatchStreams& s = build();
  ASSERT_EQ(s.prim_count, 2);
  EXPECT_EQ(prim_word(s, 0, GPR_TYPE), 1u);
  EXPECT_EQ(prim_word(s, 1, GPR_TYPE), 0u);
  const u32 v0 = GPR_V0, v1 = GPR_V0 + GPR_VERTEX_WORDS, v2 = GPR_V0 + 2 * GPR_VERTEX_WORDS;
  EXPECT_EQ(prim_float(s, 0, v0 + 0), 1.5f);
  EXPECT_EQ(prim_float(s, 0, v0 + 1), 2.5f);
  EXPECT_EQ(prim_word(s, 0, v0 + 2), 0x12345678u);
  EXPECT_EQ(prim_float(s, 0, v0 + 3), 1.0f);
  EXPECT_EQ(prim_float(s, 0, v0 + 6), 4.0f);
  EXPECT_EQ(prim_float(s, 0, v0 + 7), 0.5f);
  EXPECT_EQ(prim_float(s, 0, v0 + 8), 0.25f);
  EXPECT_EQ(prim_float(s, 0, v0 + 9), 2.0f);
  EXPECT_EQ(prim_float(s, 0, v0 + 10), 3.25f);
  EXPECT_EQ(prim_float(s, 0, v0 + 11), 4.75f);
  EXPECT_EQ(prim_float(s, 0, v1 + 3), 252.0f);
  // The vertices a kind does not use are copies of vertex 0.
  EXPECT_EQ(std::memcmp(&s.prims[v2], &s.prims[v0], GPR_VERTEX_WORDS * 4), 0);
  EXPECT_EQ(std::memcmp(&s.prims[PRIM_WORDS + v1], &s.prims[PRIM_WORDS + v0], GPR_VERTEX_WORDS * 4), 0);
  EXPECT_EQ(std::memcmp(&s.prims[PRIM_WORDS + v2], &s.prims[PRIM_WORDS + v0], GPR_VERTEX_WORDS * 4), 0);
}

TEST_F(GpuBatch, StateWordsFromTheDrawState) {
  frame(3, 5, PSMCT16S, 0x00FF00FFu);
  zbuf(200, 0x2, true);
  gs_reg_write(GS_SCISSOR_1, scissor_value(1, 300, 2, 200));
  gs_reg_write(GS_TEST_1, test_value(1, 5, 0x40, 2, 1, 1, 1, 3));
  gs_reg_write(GS_ALPHA_1, alpha_value(1, 0, 2, 1, 0x33));
  gs_reg_write(GS_FBA_1, 1);
  gs_reg_write(GS_PABE, 1);
  gs_reg_write(GS_COLCLAMP, 1);
  gs_reg_write(GS_TEXA, 0x12 | 1ull << 15 | 0x34ull << 32);
  gs_reg_write(GS_TEX1_1, 1 << 5);
  gs_reg_write(GS_CLAMP_1, clamp_value(2, 3, 5, 50, 6, 60));
  gs_reg_write(GS_TEX0_1, tex0_value(10000, 4, PSMT4, 7, 6, 1, 2, 0, 10, 0, 9));
  attr(A_TME | A_ABE | A_FST | A_IIP);
  sprite(vtx(0, 0), vtx(8, 8));
  own_state(0).gpu_clut_slot = 5;
  gpu_clut_slots.count = 6;
  attr(0);
  sprite(vtx(0, 0), vtx(8, 8));
  const GpuBatchStreams& s = build();
  ASSERT_EQ(s.state_count, 2);
  const u32 want[STATE_WORDS] = {
      3 * 32, 5, PSMCT16S, 0x00FF00FFu, 200 * 32, PSMZ16, 1,
      u32(test_value(1, 5, 0x40, 2, 1, 1, 1, 3)), 1, 300, 2, 200,
      GSF_TME | GSF_ABE | GSF_FST | GSF_IIP | GSF_BILINEAR | GSF_COLCLAMP | GSF_PABE | GSF_FBA | GSF_TCC,
      u32(alpha_value(1, 0, 2, 1, 0)), 0x33, 10000, 4, PSMT4, 128, 64, 2, 2, 3, 5, 50, 6, 60, 10, 9,
      0x12 | 1 << 8 | 0x34 << 16, 5};
  for (u32 i = 0; i < STATE_WORDS; ++i) EXPECT_EQ(s.states[i], want[i]) << "word " << i;
  // Untextured: no texture words and no texture flags.
  for (u32 i = GST_TBP; i < STATE_WORDS; ++i) EXPECT_EQ(s.states[STATE_WORDS + i], 0u) << "word " << i;
  EXPECT_EQ(s.states[STATE_WORDS + GST_FLAGS], GSF_COLCLAMP | GSF_PABE | GSF_FBA);
  // A slot the batch does not hold is never handed to the program.
  gpu_clut_slots.count = 5;
  EXPECT_EQ(build().states[GST_CLUT], 0u);
}

// A slot filled while a palette holds the CLUT's 32-bit entries names that palette; the streams
// hand the names over for the slots the batch holds, and none when it holds no slot.
TEST_F(GpuBatch, SlotsNameThePaletteThatHoldsTheirEntries) {
  gs_reg_write(GS_TEX0_1, tex0_value(10000, 2, PSMT8, 6, 6, 0, 0, 777));
  attr(A_TME);
  sprite(vtx(0, 0), vtx(8, 8));
  sprite(vtx(8, 0), vtx(16, 8));
  gpu_clut_held = 5;
  own_state(0).gpu_clut_slot = gpu_clut_slot_take();
  gpu_clut_held = -1;
  ++clut_generation;  // another CLUT, in the CLUT buffers
  own_state(1).gpu_clut_slot = gpu_clut_slot_take();
  const GpuBatchStreams& s = build();
  ASSERT_EQ(s.clut_count, 2);
  ASSERT_NE(s.clut_palettes, nullptr);
  EXPECT_EQ(s.clut_palettes[0], 5);
  EXPECT_EQ(s.clut_palettes[1], -1);
  EXPECT_EQ(s.states[GST_CLUT], 0u);
  EXPECT_EQ(s.states[STATE_WORDS + GST_CLUT], 1u);
  gpu_clut_slots_reset();
  EXPECT_EQ(build().clut_palettes, nullptr);
}

// A texture that overlaps what the draw writes (its frame, or its depth buffer while depth is
// written) is sampled from a copy; the copy covers the pages of the texels it reads.
TEST_F(GpuBatch, TextureCopiesOfOwnTargets) {
  struct Case {
    const char* what;
    u32 tbp, tbw;
    bool zwrite;
    u32 wms, minu, maxu;
    f32 u0, u1;
    bool copy;
    std::vector<GpuCopyRange> ranges;
  };
  // A 128 x 64 texture; rows 0..40 widened by one: page rows 0 and 1 of a buffer 10 pages wide.
  const Case cases[] = {
      {"frame", 0, 10, false, 1, 0, 0, 0, 62, true, {{0, 32}, {320, 352}}},
      {"clamped beyond the edge: the edge texel", 0, 10, false, 1, 0, 0, 200, 230, true, {{32, 64}, {352, 384}}},
      {"repeat past the edge: whole texture", 0, 10, false, 0, 0, 0, -5, 20, true, {{0, 64}, {320, 384}}},
      {"region clamp below its region", 0, 10, false, 2, 70, 100, 0, 10, true, {{32, 64}, {352, 384}}},
      {"region repeat: max | (u & min)", 0, 10, false, 3, 7, 0, 2, 20, true, {{0, 32}, {320, 352}}},
      {"not page aligned: the next page too", 5, 10, false, 1, 0, 0, 0, 30, true, {{0, 64}, {320, 384}}},
      {"depth written", 6144, 10, true, 1, 0, 0, 0, 10, true, {{6144, 6176}, {6464, 6496}}},
      {"depth not written", 6144, 10, false, 1, 0, 0, 0, 10, false, {}},
      {"apart", 9216, 1, false, 1, 0, 0, 0, 10, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zbuf(192, 0);
    gs_reg_write(GS_TEST_1, c.zwrite ? test_value(0, 0, 0, 0, 0, 0, 1, 1) : 0);
    gs_reg_write(GS_TEX0_1, tex0_value(c.tbp, c.tbw, PSMCT32, 7, 6, 0, 1));
    gs_reg_write(GS_CLAMP_1, clamp_value(c.wms, 1, c.minu, c.maxu, 0, 0));
    attr(A_TME | A_FST);
    sprite(vtx(300, 100, 0, 0, c.u0, 0), vtx(340, 140, 0, 0, c.u1, 40));
    const GpuBatchStreams& s = build();
    EXPECT_EQ((s.states[GST_FLAGS] & GSF_TEXCOPY) != 0, c.copy);
    ASSERT_EQ(s.range_count, int(c.ranges.size()));
    for (int i = 0; i < s.range_count; ++i) {
      EXPECT_EQ(s.ranges[i].first, c.ranges[i].first) << i;
      EXPECT_EQ(s.ranges[i].end, c.ranges[i].end) << i;
    }
    gs_batch_reset();
  }
}

// A vertex behind the eye (q not above 0) gives no texel bound: the whole texture is copied.
TEST_F(GpuBatch, PerspectiveCopyBoundsAndQBehindTheEye) {
  gs_reg_write(GS_TEX0_1, tex0_value(0, 10, PSMCT32, 7, 6, 0, 1));
  gs_reg_write(GS_CLAMP_1, clamp_value(1, 1, 0, 0, 0, 0));
  attr(A_TME);
  GsVertex a = vtx(300, 100), b = vtx(340, 140);
  a.s = 0.125f, a.t = 0.0f, a.q = 0.01f;  // a sprite's corners both take vertex 1's q
  b.s = 0.5f, b.t = 0.25f, b.q = 2.0f;   // texels up to 32 x 8
  sprite(a, b);
  const GpuBatchStreams& s = build();
  ASSERT_EQ(s.range_count, 1);
  EXPECT_EQ(s.ranges[0].first, 0u);
  EXPECT_EQ(s.ranges[0].end, 32u);
  gs_batch_reset();
  b.q = 0.0f;
  sprite(a, b);
  const GpuBatchStreams& w = build();
  ASSERT_EQ(w.range_count, 2);
  EXPECT_EQ(w.ranges[0].end, 64u);
  EXPECT_EQ(w.ranges[1].end, 384u);
}

TEST_F(GpuBatch, ClutSlotsFollowTheClutGeneration) {
  for (u32 i = 0; i < 256; ++i) gs.clut32[i] = 0x01000000u + i;
  for (u32 i = 0; i < 512; ++i) gs.clut16[i] = u16(0x8000 + i);
  ++clut_generation;
  EXPECT_EQ(gpu_clut_slot_take(), 0);
  EXPECT_EQ(gpu_clut_slot_take(), 0);  // unchanged CLUT: the same slot
  EXPECT_EQ(gpu_clut_slots.words[255], 0x010000FFu);
  EXPECT_EQ(gpu_clut_slots.words[256], 0x8000u);
  EXPECT_EQ(gpu_clut_slots.words[767], 0x81FFu);
  for (int i = 1; i < GPU_CLUT_SLOTS; ++i) {
    ++clut_generation;
    EXPECT_EQ(gpu_clut_slot_take(), i);
  }
  ++clut_generation;
  EXPECT_EQ(gpu_clut_slot_take(), -1);  // the 65th: the batch must be drawn first
  gpu_clut_slots_reset();
  EXPECT_EQ(gpu_clut_slot_take(), 0);
  const GpuBatchStreams& s = build();
  EXPECT_EQ(s.clut_count, 1);
}

}  // namespace

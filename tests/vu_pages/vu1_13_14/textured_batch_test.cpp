// The textured vertex batch programs of pages 13 and 14: program A (entered from page 12 with its
// first vertex transformed), program B (its own start, positions clamped to 0..vf31), each kicked
// once or in three passes with the state packets, and the start of the clipping program C.
#include <algorithm>

#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

constexpr u32 TOP = 200;  // input clear of qw 109 to 126; output at 423

struct Vtx {
  f32 x, y, z;
  u32 w;  // raw word passed to the output position
  f32 s, t;
};

const Vtx VTX[] = {
    {2, 4, 6, 0x00001234, 0.5f, 1},    // w 4
    {0, -2, 8, 0x8000ffff, 1, 0.25f},  // w 2; ADC bit set in the input word
    {6, 80, -8, 0x7f800000, 2, 4},     // w 8; y/w = 10 beyond the clamp bound
    {-2, 1, 1, 0, 0, 0},               // w 0 (not used by the counts below)
};

class TexturedBatch : public Band1314 {
 protected:
  // Transform rows x -> (1, 0, 0, 1), y, z and translation (0, 0, 0, 2): w = 2 + x.
  void prepare(u32 n, s16 pass_word, u32 header_high = 0) {
    reset();
    load(13, P13_TEXTURED);
    load(14, P14_TEXTURED);
    set_top(TOP);
    set_vf(1, 1, 0, 0, 1), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(31, 50, 5, 50, 0);
    put(TOP, header_high | 0x8000 | n, 0, 0, 0);
    for (u32 k = 0; k < 6; ++k) {  // records past the batch hold values that must not show
      const Vtx v = k < n ? VTX[k] : Vtx{99, 99, 99, 0xdead, 9, 9};
      put(TOP + 1 + 3 * k, f32_bits(v.x), f32_bits(v.y), f32_bits(v.z), v.w);
      putf(TOP + 2 + 3 * k, v.s, v.t, 77, 77);
      put(TOP + 3 + 3 * k, 10 * k + 1, 10 * k + 2, 10 * k + 3, 10 * k + 4);
    }
    put(112, 0, 3u << 28, 0x412, 0);  // tag template: three PACKED registers per loop
    put(110, u32(s32(pass_word)), 0, 0, 0);
    packet(1, 4), packet(6, 4), packet(11, 4);
  }
  // Program A as page 12 leaves it at 832: vertex 0 transformed, its texture words with 1, 0.
  void enter_a(u32 n) {
    const Vtx& v = VTX[0];
    vi(2) = TOP, vi(6) = TOP + 1, vi(5) = n, vi(3) = 2 * n;
    set_vf(10, f32_from_bits(sext16(0x8000 | n)), 0, 0, 0);
    set_vf(11, v.x, v.y, v.z, 2 + v.x);
    set_vfw(12, f32_bits(v.x), f32_bits(v.y), f32_bits(v.z), v.w);
    set_vf(9, v.s, v.t, 1, 0);
  }
  void expect_packet(u32 n, bool clamped) {
    expect_qw(TOP + 223, sext16(0x8000 | n), 3u << 28, 0x412, 0, "tag");
    for (u32 k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "vertex " << k);
      const Vtx& v = VTX[k];
      const f32 q = 1.0f / (2 + v.x);
      const u32 out = TOP + 224 + 3 * k;
      expect_qwf(out, v.s * q, v.t * q, q, 0, "STQ");
      expect_qw(out + 1, 10 * k + 1, 10 * k + 2, 10 * k + 3, 10 * k + 4, "colour");
      f32 p[3] = {v.x * q, v.y * q, v.z * q};
      const f32 hi[3] = {50, 5, 50};
      if (clamped)
        for (int l = 0; l < 3; ++l) p[l] = std::min(std::max(p[l], 0.0f), hi[l]);
      expect_qw(out + 2, ftoi4(p[0]), ftoi4(p[1]), ftoi4(p[2]), v.w, "XYZ2");
    }
    EXPECT_TRUE(qw_zero(TOP + 224 + 3 * n));
  }
  void expect_kicks(u32 n, bool three) {
    if (!three) {
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_TRUE(kicked(0, TOP + 223, 1 + 3 * n));
      return;
    }
    ASSERT_EQ(kicks.size(), 6u);
    const u32 state[3] = {1, 6, 11};
    for (u32 p = 0; p < 3; ++p) {
      EXPECT_TRUE(kicked(2 * p, state[p], 5)) << p;
      EXPECT_TRUE(kicked(2 * p + 1, TOP + 223, 1 + 3 * n)) << p;
    }
  }
};

TEST_F(TexturedBatch, ProgramAKicksOnceOrInThreePasses) {
  for (u32 n : {1u, 2u, 3u})
    for (s16 pass_word : {s16(1), s16(0x7fff), s16(0), s16(-1)}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " pass word " << pass_word);
      prepare(n, pass_word);
      enter_a(n);
      EXPECT_EQ(run(832).pc, 823u);  // through the stop pair at 821, ready to start again
      expect_packet(n, false);
      expect_kicks(n, pass_word <= 0);
      EXPECT_EQ(word(109, 1), TOP);
    }
}

TEST_F(TexturedBatch, ProgramBClampsAndEndsBeforeItsOwnStart) {
  for (u32 n : {1u, 2u, 3u})
    for (s16 pass_word : {s16(2), s16(-32768)}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " pass word " << pass_word);
      prepare(n, pass_word, 0x12340000);
      EXPECT_EQ(run(871).pc, 871u);
      expect_packet(n, true);
      expect_kicks(n, pass_word <= 0);
      EXPECT_EQ(word(109, 1), TOP);
      // A continue runs it again on the next input buffer.
      set_top(TOP + 400);
      std::memcpy(g_vu_data[1] + 16 * (TOP + 400), g_vu_data[1] + 16 * TOP, 16 * 20);
      kicks.clear();
      EXPECT_EQ(resume().pc, 871u);
      EXPECT_EQ(word(TOP + 400 + 224 + 2, 3), VTX[0].w);
    }
}

TEST_F(TexturedBatch, ProgramCStartsItsFirstVertex) {
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    prepare(3, 1);
    // Clip matrix: identity with w = 4; vertex 0 at (2, 4, 6): outside unless scaled down.
    const f32 sc = inside ? 0.5f : 1.0f;
    putf(99, sc, 0, 0, 0), putf(100, 0, sc, 0, 0), putf(101, 0, 0, sc, 0), putf(102, 0, 0, 0, 4);
    put(TOP + 3, 7, u32(-8), 9, 10);  // colour as integers
    vu1_vi[VU_REG_CLIP] = 0;
    EXPECT_EQ(run(923).pc, 962u);  // on into page 15
    expect_qw(TOP + 223, sext16(0x8003), 3u << 28, 0x412, 0, "tag");
    EXPECT_EQ(word(109, 1), TOP);
    EXPECT_EQ(vi(2), TOP);
    EXPECT_EQ(vi(3), TOP + 224);
    EXPECT_EQ(vi(4), 2u);
    EXPECT_EQ(vi(5), TOP + 4);
    EXPECT_EQ(vi(6), 0xffffu);
    EXPECT_EQ(vi(7), 1u);
    EXPECT_EQ(vi(8), 64u);
    EXPECT_EQ(vi(9), 63u);
    EXPECT_EQ(vi(10), 0u);
    EXPECT_EQ(vi(13), 0x1234u);  // vertex 0's w word, also in its texture qword's z
    EXPECT_EQ(word(TOP + 2, 2), 0x1234u);
    expect_qwf(TOP + 3, 7, -8, 9, 10, "colour rewritten as floats");
    EXPECT_EQ(vi(12), inside ? 0u : 1u);
    EXPECT_EQ(vi(1), inside ? 0x7fffu : 0x8000u);
    EXPECT_EQ(vi(11), inside ? 0u : 0x10u);  // z = 6 > w = 4: bit 4 of the judgement
    expect_qwf(TOP + 2, 0.5f, 1, f32_from_bits(0x1234), 77, "texture qword");
    EXPECT_EQ(vf(14, 2), 6 * sc);
    EXPECT_EQ(vf(10, 2), 1.0f);
    EXPECT_EQ(vf(10, 3), 0.0f);
  }
}

}  // namespace
}  // namespace band1314

// The textured vertex batch programs of pages 13 and 14: program A (entered from page 12 with its
// first vertex transformed), program B (its own start, positions clamped to 0..vf31), each kicked
// once or in three passes with the state packets, and the start of the clipping program C.
#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

constexpr u32 TEX_TOP = 200;  // input clear of qw 109 to 126; output at 423

class TexturedBatch : public TexturedPacket {
 protected:
  void prepare(u32 n, s16 pass_word, u32 header_high = 0) {
    reset();
    load(13, P13_TEXTURED);
    load(14, P14_TEXTURED);
    layout(TEX_TOP, n, pass_word, header_high);
  }
  // Program A as page 12 leaves it at 832: vertex 0 transformed, its texture words with 1, 0.
  void enter_a(u32 n) {
    const TexVertex& v = TEX_VERTS[0];
    vi(2) = TEX_TOP, vi(6) = TEX_TOP + 1, vi(5) = n, vi(3) = 2 * n;
    set_vf(10, f32_from_bits(sext16(0x8000 | n)), 0, 0, 0);
    set_vf(11, v.x, v.y, v.z, 2 + v.x);
    set_vfw(12, f32_bits(v.x), f32_bits(v.y), f32_bits(v.z), v.w);
    set_vf(9, v.s, v.t, 1, 0);
  }
};

TEST_F(TexturedBatch, ProgramAKicksOnceOrInThreePasses) {
  for (u32 n : {1u, 2u, 3u})
    for (s16 pass_word : {s16(1), s16(0x7fff), s16(0), s16(-1)}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " pass word " << pass_word);
      prepare(n, pass_word);
      enter_a(n);
      EXPECT_EQ(run(832).pc, 823u);  // through the stop pair at 821, ready to start again
      expect_packet(TEX_TOP, n, false);
      expect_kicks(TEX_TOP, n, pass_word <= 0);
      EXPECT_EQ(word(109, 1), TEX_TOP);
    }
}

TEST_F(TexturedBatch, ProgramBClampsAndEndsBeforeItsOwnStart) {
  for (u32 n : {1u, 2u, 3u})
    for (s16 pass_word : {s16(2), s16(-32768)}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " pass word " << pass_word);
      prepare(n, pass_word, 0x12340000);
      EXPECT_EQ(run(871).pc, 871u);
      expect_packet(TEX_TOP, n, true);
      expect_kicks(TEX_TOP, n, pass_word <= 0);
      EXPECT_EQ(word(109, 1), TEX_TOP);
      // A continue runs it again on the next input buffer.
      set_top(TEX_TOP + 400);
      std::memcpy(g_vu_data[1] + 16 * (TEX_TOP + 400), g_vu_data[1] + 16 * TEX_TOP, 16 * 20);
      kicks.clear();
      EXPECT_EQ(resume().pc, 871u);
      EXPECT_EQ(word(TEX_TOP + 400 + 224 + 2, 3), TEX_VERTS[0].w);
    }
}

TEST_F(TexturedBatch, ProgramCStartsItsFirstVertex) {
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    prepare(3, 1);
    // Clip matrix: identity with w = 4; vertex 0 at (2, 4, 6): outside unless scaled down.
    const f32 sc = inside ? 0.5f : 1.0f;
    putf(99, sc, 0, 0, 0), putf(100, 0, sc, 0, 0), putf(101, 0, 0, sc, 0), putf(102, 0, 0, 0, 4);
    put(TEX_TOP + 3, 7, u32(-8), 9, 10);  // colour as integers
    vu1_vi[VU_REG_CLIP] = 0;
    EXPECT_EQ(run(923).pc, 962u);  // on into page 15
    expect_qw(TEX_TOP + 223, sext16(0x8003), 3u << 28, 0x412, 0, "tag");
    EXPECT_EQ(word(109, 1), TEX_TOP);
    const std::pair<int, u32> handed[] = {{2, TEX_TOP}, {3, TEX_TOP + 224},
                                          {4, 2},       {5, TEX_TOP + 4},
                                          {6, 0xffff},  {7, 1},
                                          {8, 64},      {9, 63},
                                          {10, 0}};
    for (auto [r, v] : handed) EXPECT_EQ(vi(r), v) << "vi" << r;
    EXPECT_EQ(vi(13), 0x1234u);  // vertex 0's w word, also in its texture qword's z
    EXPECT_EQ(word(TEX_TOP + 2, 2), 0x1234u);
    expect_qwf(TEX_TOP + 3, 7, -8, 9, 10, "colour rewritten as floats");
    EXPECT_EQ(vi(12), inside ? 0u : 1u);
    EXPECT_EQ(vi(1), inside ? 0x7fffu : 0x8000u);
    EXPECT_EQ(vi(11), inside ? 0u : 0x10u);  // z = 6 > w = 4: bit 4 of the judgement
    expect_qwf(TEX_TOP + 2, 0.5f, 1, f32_from_bits(0x1234), 77, "texture qword");
    EXPECT_EQ(vf(14, 2), 6 * sc);
    EXPECT_EQ(vf(10, 2), 1.0f);
    EXPECT_EQ(vf(10, 3), 0.0f);
  }
}

}  // namespace
}  // namespace band1314

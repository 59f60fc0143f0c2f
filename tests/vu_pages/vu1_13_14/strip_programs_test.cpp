// The textured strip program's two copies (A ending on page 13, B running into page 14), the
// clip-coded strip program's start, and page 14's two-strip extrusion end, register set-up
// program and strip-and-projection start.
#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

constexpr u32 STRIP_TOP = 200;

class TexturedStrip : public TexturedPacket {
 protected:
  void prepare(u64 page13, u32 n, s16 pass_word, f32 alpha) {
    reset();
    load(13, page13);
    load(14, P14_TEX_STRIP);
    layout(STRIP_TOP, n, pass_word);
    set_vf(30, 0, 0, 0, alpha);
  }
};

TEST_F(TexturedStrip, CopyBClampsKicksAndStopsBeforeItsStart) {
  for (u32 n : {1u, 2u, 3u})
    for (s16 pass_word : {s16(3), s16(0)}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " pass word " << pass_word);
      prepare(P13_TEX_STRIP, n, pass_word, 2.7f);
      EXPECT_EQ(run(871).pc, 871u);
      expect_packet(STRIP_TOP, n, true, 2);  // alpha: FTOI0 of max(1.0, 2.7)
      expect_kicks(STRIP_TOP, n, pass_word <= 0);
      EXPECT_EQ(word(109, 1), STRIP_TOP);
    }
  prepare(P13_TEX_STRIP, 1, 1, 0.25f);
  run(871);
  EXPECT_EQ(word(STRIP_TOP + 225, 3), 1u);  // an alpha below 1.0 gives 1
}

TEST_F(TexturedStrip, CopyAFromPage12) {
  for (u32 n : {1u, 3u}) {
    SCOPED_TRACE(n);
    prepare(P13_TEX_STRIP, n, 1, 1);
    // As page 12 leaves copy A: vertex 0 transformed, vertex 1's position, the header word.
    const TexVertex &v0 = TEX_VERTS[0], &v1 = TEX_VERTS[n > 1 ? 1 : 0];
    vi(2) = STRIP_TOP, vi(4) = 0x8000 | n, vi(5) = 0x7fff;
    set_vf(10, v0.x, v0.y, v0.z, 2 + v0.x);
    set_vfw(11, f32_bits(v1.x), f32_bits(v1.y), f32_bits(v1.z), v1.w);
    set_vf(8, f32_from_bits(sext16(0x8000 | n)), 0, 0, 0);
    set_vfw(6, 0, 0, 0, 5);  // the alpha integer page 12 made
    EXPECT_EQ(run(832).pc, 823u);
    expect_packet(STRIP_TOP, n, false, 5);
    expect_kicks(STRIP_TOP, n, false);
  }
}

TEST_F(TexturedStrip, TailImageSendsCopyAsLoopToTheBatchEnd) {
  prepare(P13_TEX_TAIL, 2, 1, 1);
  vi(4) = STRIP_TOP + 13, vi(5) = STRIP_TOP + 16;  // the loop branch of 852 is taken
  EXPECT_EQ(run(852).pc, 759u);                    // 853, then 844-846 of the tail: B 757
}

TEST_F(TexturedStrip, ClipCodedStartJudgesTheFirstVertex) {
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    prepare(P13_TEX_STRIP, 3, 1, 3.5f);
    const f32 sc = inside ? 0.5f : 1.0f;
    putf(99, sc, 0, 0, 0), putf(100, 0, sc, 0, 0), putf(101, 0, 0, sc, 0), putf(102, 0, 0, 0, 4);
    put(STRIP_TOP + 3, 7, u32(-8), 9, 10);
    EXPECT_EQ(run(920).pc, 962u);
    expect_qw(STRIP_TOP + 223, sext16(0x8003), 3u << 28, 0x412, 0, "tag");
    EXPECT_EQ(word(109, 1), STRIP_TOP);
    EXPECT_EQ(vi(3), STRIP_TOP + 224);
    EXPECT_EQ(vi(4), 2u);
    EXPECT_EQ(vi(5), STRIP_TOP + 4);
    EXPECT_EQ(vi(6), 0xffffu);
    EXPECT_EQ(vi(12), inside ? 0u : 1u);
    EXPECT_EQ(vi(1), inside ? 0x7fffu : 0x8000u);
    EXPECT_EQ(vi(13), 0x1234u | vi(1));
    EXPECT_EQ(vi(11), inside ? 0u : 0x10u);
    EXPECT_EQ(word(STRIP_TOP + 2, 2), 0x1234u);
    EXPECT_EQ(fword(STRIP_TOP + 3, 1), -8.0f);  // the colour rewritten as floats, alpha in w
    EXPECT_EQ(fword(STRIP_TOP + 3, 3), 3.0f);
    EXPECT_EQ(vf(11, 2), 1.0f);
  }
}

class TwoStripPage : public Band1314 {
 protected:
  void SetUp() override {
    Band1314::SetUp();
    load(14, P14_TWO_STRIP);
  }
};

TEST_F(TwoStripPage, RegisterSetUpProgram) {
  for (u32 q = 1; q <= 12; ++q) putf(q, f32(q), f32(q) + 0.25f, f32(q) + 0.5f, f32(q) + 0.75f);
  set_vf(9, 0, 0, 0, -1), set_vf(10, -1, -1, 0, -1), set_vf(11, -1, -1, -1, 0);
  EXPECT_EQ(run(923).pc, 941u);
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(vf(r, 3), f32(r) + 0.75f) << r;
  EXPECT_EQ(vf(9, 2), 9.5f);
  EXPECT_EQ(vf(9, 3), -1.0f);  // the other lanes keep their values
  EXPECT_EQ(vf(10, 2), 12.5f);
  EXPECT_EQ(vf(10, 0), -1.0f);
  EXPECT_EQ(vf(11, 3), 9.75f);
  EXPECT_EQ(vi(2), 0u);
  EXPECT_EQ(vi(3), 128u);
  EXPECT_EQ(vi(4), 128u);
  EXPECT_EQ(vi(5), 32u);
  EXPECT_EQ(run(939).pc, 941u);  // the stop pair alone
}

TEST_F(TwoStripPage, StripAndProjectionStart) {
  set_top(300, 40);
  put(300, 0x8000 | 5, 0x11, 0x22, 0x33);
  put(301, 2, u32(-3), 4, 0x9020);  // vertex word 0x9020 keeps 16 bits: rows at 0x9048 & 1023
  const u32 v = 0x9020 + 40;
  putf(v & 1023, 1, 0, 0, 0), putf((v + 1) & 1023, 0, 2, 0, 0), putf((v + 2) & 1023, 0, 0, 3, 0);
  putf((v + 3) & 1023, 10, 20, 30, 0);
  set_vf(11, 0, 0, 0, 0.5f);
  EXPECT_EQ(run(941).pc, 962u);
  EXPECT_EQ(vf(11, 0), 12.0f);  // 10 + 2 x 1
  EXPECT_EQ(vf(11, 1), 14.0f);  // 20 - 3 x 2
  EXPECT_EQ(vf(11, 2), 42.0f);  // 30 + 4 x 3
  EXPECT_EQ(vf(11, 3), 0.5f);
  EXPECT_EQ(vf_bits(13), (Qword{0xffff800a, 0x11, 0x22, 0x33}));
  EXPECT_EQ(vf_bits(22), qword(301));
  // Vertex word, input and output pointers, 0x8000, n and the tag word.
  const std::pair<int, u32> handed[] = {{1, 0x9020}, {6, 301}, {7, 340},
                                        {8, 0x8000}, {9, 5},   {10, 0x800a}};
  for (auto [r, v] : handed) EXPECT_EQ(vi(r), v) << "vi" << r;
  EXPECT_EQ(vf(20, 3), 1.0f);
}

TEST_F(TwoStripPage, TwoStripEndStoresTheLastWordsAndKicks) {
  set_top(300, 40);
  packet(340, 2);
  // vi10: the vertex before the last of the vi06 area, (Z - parity) already; parity 0, mask 32.
  vi(4) = 32, vi(1) = 0, vi(10) = 32, vi(9) = 0x7ff3, vi(7) = 500, vi(6) = 600;
  set_vf(18, 1, 2, 3, 0);  // last vertex of the vi07 area, depth already applied
  set_vfw(8, 0, 0, 0, 0xffff8001);
  set_vf(14, 4, 5, 60, 0);  // last vertex of the vi06 area; depth (64 - 60) x 2
  set_vf(15, 1, 1, 0, 0);   // the one before it: edge (3, 4), after the edge (1, 0)
  set_vf(7, 1, 0, 0, 2);
  set_vf(6, 0, 0, 64, 0);
  vu1_vi[VU_REG_MAC] = 0;  // page 13's last cross product: sign clear
  EXPECT_EQ(run(896).pc, 750u);
  expect_qw(596, 0x10, 0x10, 0x10, 0x10, "colour of the vertex before the last");
  expect_qw(499, ftoi4(1), ftoi4(2), ftoi4(3), 0xffff8001, "vi07 area XYZ2");
  // Both sign bits clear against the flipped parity 32: +16.
  expect_qw(498, 0x10, 0x10, 0x10, 0x10, "vi07 area colour");
  expect_qw(598, 0x10, 0x10, 0x10, 0x10, "vi06 area colour");
  expect_qw(599, ftoi4(4), ftoi4(5), ftoi4(8), 0x7ff3, "vi06 area XYZ2");
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 340, 3));  // at STRIP_TOP + ITOP
  EXPECT_EQ(vi(1), 0u);            // flipped twice
}

}  // namespace
}  // namespace band1314

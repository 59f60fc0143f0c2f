// The strip-and-projection program: page 15 builds vertex 0 from its weights and the matrix its
// vertex word selects, projects it onto z = h, writes the GIF tag and stream A's first colour and
// starts vertex 1; page 16 (alone, or behind the clip-coded strip closing code) finishes vertex 0's
// stream A position with its clip word and runs the first half of the loop.
#include "tests/vu_pages/vu1_15_17/band_fixture.h"

namespace band1517 {
namespace strip_projection {

constexpr u32 TOP = 100, BASE = 150, N = 3;

class StripProjection : public Vu1Band {
 protected:
  // Vertex 0 = weights (1, 2, 3), vertex 1 = (2, 0, 1), both with vertex word w (the identity
  // matrix at w + 40 .. w + 43); M the identity with w = 2, C the identity, L = (0, 0, 6), h = 0
  // (so t = 1 for vertex 0), zc = 5, zs = 1.
  void start(u32 w, u32 parity_a, u32 parity_b) {
    put(TOP + 1, 1, 2, 3, w);
    put(TOP + 2, 2, 0, 1, w);
    put(TOP + 3, 1, 1, 1, w);
    putf(w + 40, 1, 0, 0, 0), putf(w + 41, 0, 1, 0, 0), putf(w + 42, 0, 0, 1, 0), putf(w + 43, 0, 0, 0, 0);
    putf(10, 0, 0, 0, 0);  // h
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(5, 1, 0, 0, 0), set_vf(6, 0, 1, 0, 0), set_vf(7, 0, 0, 1, 0), set_vf(8, 0, 0, 0, 1);
    set_vf(9, 0, 0, 6, 0);
    set_vf(10, 0, 0, 5, 0);
    set_vf(11, 1, 2, 3, 1);  // P(0) from page 14, zs in w
    set_vf(31, 1, 0, 0, 0);
    set_vfw(22, 1, 2, 3, w);
    set_vfw(13, 0xffff8000u | 2 * N, 0x11, 0x22, 0x33);
    set_vf(20, 0, 0, 0, 1);
    vi(3) = 0x80, vi(5) = 0x20, vi(2) = parity_a, vi(4) = parity_b;
    vi(6) = TOP + 1, vi(7) = BASE, vi(9) = N;
  }
};

TEST_F(StripProjection, PrologueHandsVertex0AndVertex1ToThePageAfter) {
  for (u32 pb : {0x80u, 0u}) {
    SCOPED_TRACE(pb);
    reset();
    load(15, P15_STRIP_PROJECT);
    start(10, 0x20, pb);
    EXPECT_EQ(run(960).pc, ended_at(1024));
    expect_qw(BASE, 0xffff8000u | 2 * N, 0x11, 0x22, 0x33, "the GIF tag");
    expect_qw(BASE + 2 * N + 1, 16, 16, 16, 16, "stream A's first colour: zero winding, parity 0x20");
    // vertex 0: E(0) = 0, so N·D = 0 and f equals parity B
    EXPECT_EQ(vi(10), (pb ? 0x8070u : 0x7ff0u) | 10);
    EXPECT_EQ(vi(12), (pb ? 0x7ff0u : 0x8070u) | 10);
    EXPECT_EQ(vf_bits(25), (Qword{ftoi4(0.5f), ftoi4(1), ftoi4(5 - 1.5f), 10})) << "FTOI4 of s(0) with depth";
    EXPECT_EQ(vf(21, 2), 1.5f) << "s(0) before the depth step";
    EXPECT_EQ(vf(23, 0), 2.0f) << "M·P'(0): P' = (2, 4, 0)";
    EXPECT_EQ(vf(23, 2), 0.0f);
    EXPECT_EQ(vf(22, 2), 3.0f) << "C·P(0)";
    EXPECT_EQ(vf(24, 0), 2.0f) << "P(1)";
    EXPECT_EQ(vf(27, 2), -5.0f) << "D(1)";
    EXPECT_EQ(vf(29, 1), -2.0f) << "E(1)";
    EXPECT_EQ(vi(13), 10u);
    EXPECT_EQ(vi(6), TOP + 2);
    EXPECT_EQ(vi(7), BASE + 1);
    EXPECT_EQ(vi(8), BASE + 2 * N + 3);
    EXPECT_EQ(vi(9), TOP + 1 + N);
    EXPECT_EQ(vi(VU_REG_CLIP), 0x14u << 6) << "(0,0,0,1), (0,0,0,1), C·P(0) beyond +y and +z, (0,0,0,1)";
  }
}

TEST_F(StripProjection, AVertexWordWithBit15SetsBothAdcBits) {
  load(15, P15_STRIP_PROJECT);
  start(0x8000 | 10, 0, 0x80);
  run(960);
  EXPECT_EQ(vi(10) & 0x8000, 0x8000u);
  EXPECT_EQ(vi(12) & 0x8000, 0x8000u);
  expect_qw(BASE + 2 * N + 1, 0xfffffff0, 0xfffffff0, 0xfffffff0, 0xfffffff0, "parity 0: -16");
}

TEST_F(StripProjection, Page16StoresVertex0WithItsClipWordAndRunsTheLoopHalf) {
  load({{15, P15_STRIP_PROJECT}, {16, P16_STRIP_PROJECT}});
  start(10, 0x20, 0x80);
  EXPECT_EQ(run(960).pc, ended_at(1088));
  // C·P(0) lies beyond +y and +z: the triangle closed by vertex 0 is outside, ADC set.
  expect_qw(BASE + 2 * N + 2, ftoi4(0.5f), ftoi4(1), ftoi4(3.5f), 0xfffffffau, "vertex 0, stream A");
  EXPECT_EQ(vi(6), TOP + 3) << "the loop half read vertex 2";
  EXPECT_EQ(vi(8), BASE + 2 * N + 5);
  EXPECT_EQ(vi(11), 10u) << "W(2)";
}

// The page-16 image behind the clip-coded strip closing code holds the same loop half.
TEST_F(StripProjection, BothPage16ImagesRunTheLoopHalfAlike) {
  std::vector<Vu1Snapshot> after;
  for (u64 page16 : {P16_STRIP_PROJECT, P16_CLOSE_STRIP_PROJECT}) {
    reset();
    load({{15, P15_STRIP_PROJECT}, {16, P16_STRIP_PROJECT}});
    start(10, 0x20, 0x80);
    run(960);  // a pass in progress, then the loop entered at 1063 with this page-16 image
    load(16, page16);
    EXPECT_EQ(run(1063).pc, ended_at(1088));
    after.push_back(capture());
  }
  EXPECT_TRUE(after[0].data == after[1].data);
  EXPECT_EQ(std::memcmp(after[0].vf, after[1].vf, sizeof after[0].vf), 0);
}

}  // namespace strip_projection
}  // namespace band1517

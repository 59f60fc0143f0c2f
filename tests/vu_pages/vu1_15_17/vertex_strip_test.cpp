// The vertex-strip extrusion program's second copy (started at 952: page 15 holds its prologue and
// first loop half) and third copy (resumed at 1087: page 17 holds its tag, prologue and loop
// start): the GIF tag, vertex 0 transformed by T, its w test against wmin and its facing test
// against d, and the first strip's colour and XYZ2 of vertex 0.
#include "tests/vu_pages/vu1_15_17/band_fixture.h"

namespace band1517 {
namespace vertex_strip {

constexpr u32 TOP = 100;

class VertexStrip : public Vu1Band {
 protected:
  // n vertices; vertex 0 at (2, 4, 6) with flag bits 3 and direction (0, 0, nz); T the identity,
  // M the identity with w = 2, L = (0, 0, 12) and h = 0 (so t = 1), zc = 10, wmin = wmin.
  void batch(u32 n, f32 nz, f32 wmin) {
    put(TOP, 0x8000 | n, 0, 0, 0);
    put(TOP + 1, f32_bits(2), f32_bits(4), f32_bits(6), 3);
    putf(TOP + 2, 0, 0, nz, 0);
    for (u32 k = 1; k < n; ++k) putf(TOP + 1 + 2 * k, 1, 1, 1, 0), putf(TOP + 2 + 2 * k, 0, 0, 1, 0);
    put(112, 0, 0x20000000, 0x51, 0);
    putf(118, 0, 0, 12, 0);
    putf(119, 0, 0, 1, 0);
    putf(120, 0, 0, 10, 0);
    putf(121, 0, 0, 0, wmin);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(31, 100, 100, 100, 0);
    set_vf(29, 1, 0, 0, 0);
    set_vf(16, 0, 0, 0, 0);
  }
  void expect_tag(u32 n) {
    expect_qw(TOP + 223, 0xffff8000u | 2 * n, 0x20000000, 0x51, 0, "tag");
    EXPECT_EQ(word(109, 1), TOP);
  }
};

// Copy 2 enters page 15 with TOP, n, 2n, 0x8000 and the tag template read by page 14.
TEST_F(VertexStrip, SecondCopyWritesTheTagAndVertex0OfTheFirstStrip) {
  struct Case {
    f32 nz, wmin;
    u32 w;  // XYZ2 w word of vertex 0
  };
  const Case cases[] = {{1, 1, 0xfffffff3},    // facing bit, w test passed
                        {-1, 1, 0x00007ff3},   // facing the other way: no bit here
                        {1, 3, 0xffff8003}};   // w test failed as well
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nz);
    reset();
    load(15, P15_STRIP_EXTRUDE_B);
    batch(2, c.nz, c.wmin);
    set_vfw(10, 0, 0x20000000, 0x51, 0);
    vi(2) = TOP, vi(7) = TOP, vi(4) = 0x8000, vi(5) = 2, vi(8) = 4;
    EXPECT_EQ(run(960).pc, ended_at(1024));
    expect_tag(2);
    expect_qw(TOP + 224, 16, 16, 16, 16, "colour: a zero first edge, parity 0x20");
    expect_qw(TOP + 225, ftoi4(1), ftoi4(2), ftoi4(10 - 3), c.w, "XYZ2 of vertex 0");
    EXPECT_EQ(vi(3), TOP + 226);
    EXPECT_EQ(vi(6), TOP + 228) << "second strip: TOP + 224 + 2n";
    EXPECT_EQ(vi(5), 1u);
    EXPECT_EQ(vi(7), TOP + 5);
    EXPECT_EQ(vf(9, 0), 1.0f) << "V(1)";
  }
}

// Copy 3 starts from XTOP alone and builds the tag and pointers itself.
TEST_F(VertexStrip, ThirdCopyBuildsTheTagAndTheWWordOfVertex0) {
  for (u32 n : {2u, 0x8003u}) {
    SCOPED_TRACE(n);
    reset();
    load(17, P17_STRIP_EXTRUDE_C);
    batch(n & 0x7fff, 1, 1);
    put(TOP, n, 0, 0, 0);
    vi(2) = TOP;
    EXPECT_EQ(run(1088).pc, ended_at(1152));
    expect_tag(n & 0x7fff);
    EXPECT_EQ(vi(12), 0xfff3u) << "w test passed, facing bit, flag bits";
    EXPECT_EQ(vi(6), TOP + 224 + 2 * (n & 0x7fff));
    EXPECT_EQ(vi(5), (n & 0x7fff) - 1);
    EXPECT_EQ(vfw(19, 0), ftoi4(1));
    EXPECT_EQ(vfw(19, 1), ftoi4(2));
    EXPECT_EQ(vfw(19, 2), ftoi4(10 - 3)) << "depth zc - z";
  }
}

// Vertex 0's screen point is clamped to [0, vf31] before its FTOI4, in both copies: x = -1 below
// the floor, y = 2 above a bound of 1.5.
TEST_F(VertexStrip, BothCopiesClampVertex0ToTheScreenBounds) {
  for (bool third : {false, true}) {
    SCOPED_TRACE(third);
    reset();
    load(15, P15_STRIP_EXTRUDE_B);
    load(17, P17_STRIP_EXTRUDE_C);
    batch(2, 1, 1);
    put(TOP + 1, f32_bits(-2), f32_bits(4), f32_bits(6), 3);
    set_vf(31, 100, 1.5f, 100, 0);
    if (third) {
      vi(2) = TOP;
      EXPECT_EQ(run(1088).pc, ended_at(1152));
      EXPECT_EQ(vfw(19, 0), 0u);
      EXPECT_EQ(vfw(19, 1), ftoi4(1.5f));
      EXPECT_EQ(vfw(19, 2), ftoi4(10 - 3));
    } else {
      set_vfw(10, 0, 0x20000000, 0x51, 0);
      vi(2) = TOP, vi(7) = TOP, vi(4) = 0x8000, vi(5) = 2, vi(8) = 4;
      EXPECT_EQ(run(960).pc, ended_at(1024));
      expect_qw(TOP + 225, 0, ftoi4(1.5f), ftoi4(10 - 3), 0xfffffff3, "XYZ2 of vertex 0");
    }
  }
}

}  // namespace vertex_strip
}  // namespace band1517

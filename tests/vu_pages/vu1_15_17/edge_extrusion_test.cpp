// The edge-extrusion program: the copy started at 970, whose page 16 ends edge 0, skips the loop for
// one edge and otherwise completes a five-quadword block per pass (colour by the quad's screen
// winding, then the XYZ2 words of A', B' and A''), and the copy whose first-edge prologue lies in
// page 17 behind the culling gather.
#include "tests/vu_pages/vu1_15_17/band_fixture.h"

namespace band1517 {
namespace edge_extrusion {

constexpr u32 TOP = 100;

class EdgeExtrusion : public Vu1Band {
 protected:
  // Edge 0 as page 15 leaves it: screen points of A', A'' and B', the winding vector, the clamped
  // A', M·B'' with its divisor pending, and the constants; identity transforms for edge 1.
  void edge0(u32 n, u32 a2_wtest) {
    load(16, P16_EDGE_LOOP_B);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 1);
    set_vf(9, 1, 0, 0, 0), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0), set_vf(12, 0, 0, 0, 0);
    set_vf(6, 0, 0, 10, 0), set_vf(13, 0, 0, 0, 0), set_vf(7, 0, 0, 10, 0), set_vf(31, 100, 100, 100, 0);
    set_vf(8, 10, 20, 5, 1);      // S(A'_0), wmin in w
    set_vf(14, 12, 30, 6, 0);     // S(A''_0)
    set_vf(16, 4, 0, 0, 0);       // S(B'_0) - S(A'_0)
    set_vf(17, 14, -5, 3, 0);     // S(B'_0) with depth
    set_vf(19, 10, 20, 200, 0);   // A'_0 in screen form, clamped below
    set_vf(15, 2, 4, 6, 2);       // M·B''_0
    vi(VU_REG_Q) = f32_bits(0.5f);
    putf(TOP + 3, 1, 2, 5, 0), putf(TOP + 4, -1, 3, 5, 0);  // edge 1
    vi(2) = 32, vi(3) = TOP, vi(4) = 223, vi(9) = 0x10;
    vi(5) = TOP + 1, vi(6) = TOP + 224, vi(7) = n, vi(8) = 0x7fff, vi(11) = 0, vi(12) = a2_wtest;
  }
};

TEST_F(EdgeExtrusion, OneEdgeSkipsTheLoop) {
  edge0(1, 0);
  EXPECT_EQ(run(1024).pc, ended_at(1091));
  EXPECT_EQ(vi(8), 0x8000u);
  EXPECT_EQ(vi(10), 0x20u);
  EXPECT_EQ(vi(7), 0u);
  EXPECT_EQ(vi(5), TOP + 3);
  EXPECT_EQ(vi(6), TOP + 229) << "the delay slot's step to the next block";
  EXPECT_EQ(vf(18, 0), 2.0f);  // S(A'') - S(A')
  EXPECT_EQ(vf(18, 1), 10.0f);
  EXPECT_EQ(vf(17, 1), 0.0f) << "B' clamped below";
  EXPECT_EQ(vf(14, 2), 100.0f) << "A' clamped above";
  EXPECT_EQ(vf(8, 1), 30.0f) << "S(A'') kept";
  EXPECT_EQ(vf(15, 0), 1.0f) << "S(B'') = M·B'' / w";
}

TEST_F(EdgeExtrusion, APassCompletesTheBlockOfTheEdgeBefore) {
  for (u32 wtest : {0u, 0x10u}) {
    SCOPED_TRACE(wtest);
    reset();
    edge0(2, wtest);
    EXPECT_EQ(run(1024).pc, ended_at(1088));  // page 17 ends the pass
    expect_qw(TOP + 224, 16, 16, 16, 16, "colour: the winding is positive");
    expect_qw(TOP + 225, ftoi4(10), ftoi4(20), ftoi4(100), 0xffff8000, "A'");
    expect_qw(TOP + 226, ftoi4(14), 0, ftoi4(3), 0xffff8000, "B'");
    expect_qw(TOP + 227, ftoi4(12), ftoi4(30), ftoi4(10 - 6), wtest ? 0xffff8000 : 0x7ff0, "A''");
    EXPECT_TRUE(qw_zero(TOP + 228)) << "B'' is page 17's";
    EXPECT_EQ(vi(5), TOP + 5);
    EXPECT_EQ(vi(6), TOP + 234);
    EXPECT_EQ(vi(7), 0u);
  }
}

TEST_F(EdgeExtrusion, ANegativeWindingGivesTheOtherColour) {
  edge0(2, 0);
  set_vf(16, -4, 0, 0, 0);
  run(1024);
  expect_qw(TOP + 224, 0xfff0, 0xfff0, 0xfff0, 0xfff0, "colour: ISW stores 16 bits");
}

// The copy whose first edge page 17 prepares behind the culling gather: A' and B' by the object
// matrix, the tag stored at TOP + 223, the projection of A' onto z = h and both screen transforms.
TEST_F(EdgeExtrusion, PrologueProjectsTheFirstEdgeOntoThePlane) {
  load(17, P17_GATHER_END);
  set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 1);
  set_vf(9, 1, 0, 0, 0), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0), set_vf(12, 0, 0, 0, 0);
  putf(118, 0, 0, 10, 0);  // L, h
  set_vf(14, 1, 2, 5, 0);  // A
  set_vf(8, -1, 3, 5, 0);  // B
  set_acc(1, 2, 0, 0);     // the first three terms of T·A
  set_vfw(13, 0x8001, 0x11, 0x22, 0x33);
  vi(3) = TOP;
  EXPECT_EQ(run(1129).pc, ended_at(1152));
  expect_qw(TOP + 223, 0x8001, 0x11, 0x22, 0x33, "the input tag");
  EXPECT_EQ(vi(6), TOP + 224);
  EXPECT_EQ(vf(6, 2), 10.0f);
  EXPECT_EQ(vf(13, 0), 0.0f) << "h";
  EXPECT_EQ(vf(14, 0), 2.0f) << "A'' = A' + (A' - L) t, t = 1";
  EXPECT_EQ(vf(14, 1), 4.0f);
  EXPECT_EQ(vf(14, 2), 0.0f);
  EXPECT_EQ(vf(15, 2), 5.0f) << "M·A'";
  EXPECT_EQ(vf(15, 3), 1.0f);
  EXPECT_EQ(vf(17, 0), -1.0f) << "M·B'";
}

}  // namespace edge_extrusion
}  // namespace band1517

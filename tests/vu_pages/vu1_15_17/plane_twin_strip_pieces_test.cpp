// The twin-strip renderers as pages 16 and 17 hold them apart from their loops: the epilogue of
// the page-15/16 copy of `vu1_plane_twin_strip` (content 362abe1a), which finishes the last
// vertex P and its plane copy P', stores both strips' last pairs (winding qword of +16 or -16,
// XYZ qword with its ADC word) and kicks the packet; the end stub and the continuation pair of
// that page; and the loop decision of the twin-strip renderer with a matrix per vertex (page 17
// content 213a2a25).
#include "tests/vu_pages/vu1_15_17/clip_strip_programs.h"

namespace clip_strips {
namespace twin_strip_pieces {

using TwinStripPieces = Vu1Band;

constexpr u32 BASE = 300, PACKET = BASE + 223, P_OUT = PACKET + 1, P2_OUT = PACKET + 3;

TEST_F(TwinStripPieces, EpilogueFinishesBothStripsAndKicks) {
  struct Case {
    u32 p_winding;  // the P winding bit (MAC z sign, masked: 0 or 32)
    f32 edge_x;     // previous P' edge (edge_x, 0, 0): the z of its cross product is 2 edge_x
    f32 threshold;  // w threshold: C.w = 4 below it gives the P' ADC bit
    u32 c_p, c_p2, w_p2;
  } cases[] = {
      {32, 1, 3, 0xfffffff0, 16, 0x7ff0},
      {0, -1, 5, 16, 0xfffffff0, 0x8000},
      {0, 1, 4, 16, 16, 0x7ff0},  // C.w - threshold = +0: no sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p_winding << " " << c.edge_x << " " << c.threshold);
    reset();
    load(16, P16_TWIN_STRIP_2);
    gif_tag(PACKET, 4);
    set_vf(23, -4, 8, 2, 4);              // C of the last P': projected (-1, 2, 0.5)
    set_vf(9, 0, 0, 0, c.threshold);
    set_vf(8, 0, 0, 1, 0);                // depth flip: z := 1 - z
    set_vf(31, 100, 100, 100, 0);
    set_vf(18, 0, 0, 0, 0);               // the previous projected P'
    set_vf(17, c.edge_x, 0, 0, 0);
    set_vf(20, 3, 4, 5, 0);               // the last P, projected and clamped
    vi(14) = c.p_winding, vi(12) = 0x8012, vi(13) = 0x34;
    vi(9) = 32, vi(10) = 32, vi(11) = 16, vi(5) = 0;
    vi(2) = BASE, vi(3) = P_OUT, vi(6) = P2_OUT;
    EXPECT_EQ(run(1024 + 29).pc, 952u);  // the loop ends: epilogue, then the branch to 950
    expect_qw(P_OUT, c.c_p, c.c_p, c.c_p, c.c_p, "P winding");
    expect_qw(P_OUT + 1, ftoi4(3), ftoi4(4), ftoi4(5), 0xffff8012, "P");
    expect_qw(P2_OUT, c.c_p2, c.c_p2, c.c_p2, c.c_p2, "P' winding");
    expect_qw(P2_OUT + 1, 0, ftoi4(2), ftoi4(0.5f), sext16(0x34 | c.w_p2), "P', x clamped");
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, PACKET, 5));
  }
}

TEST_F(TwinStripPieces, LoopRepeatsWhileVerticesRemain) {
  load(16, P16_TWIN_STRIP_2);
  vi(5) = 2;
  EXPECT_EQ(run(1024 + 27).pc, 1007u);  // vi05 lowered to 1: back to the loop head 1005
  EXPECT_EQ(vi(5), 1u);
  EXPECT_TRUE(kicks.empty());

  reset();
  load(17, P17_TWIN_MATRIX);
  vi(6) = 9, vi(9) = 10;  // the last input vertex read: on into the epilogue
  EXPECT_EQ(run(1088 + 23).pc, 1154u);
  reset();
  load(17, P17_TWIN_MATRIX);
  vi(6) = 5, vi(9) = 10;
  EXPECT_EQ(run(1088 + 23).pc, 1065u);  // back to the loop head 1063
  EXPECT_EQ(vi(6), 6u);
}

TEST_F(TwinStripPieces, EndStubAndContinuation) {
  load(16, P16_TWIN_STRIP_2);
  set_top(0x1234);
  Outcome out = run(1085);
  EXPECT_EQ(out.pc, 1087u);
  EXPECT_EQ(out.steps, 2u);
  // The continued start: vf29.x := 1.0, vi02 := TOP, on into page 17.
  set_vf(29, 7, 7, 7, 7);
  out = resume();
  EXPECT_EQ(out.pc, 1090u);
  EXPECT_EQ(vf_bits(29), fq(1, 7, 7, 7));
  EXPECT_EQ(vi(2), 0x1234u);
}

}  // namespace twin_strip_pieces
}  // namespace clip_strips

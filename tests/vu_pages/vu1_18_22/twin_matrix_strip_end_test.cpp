// The end of the twin-strip renderer with a matrix per vertex: from its loop's last test (page
// 17 content 213a2a25, slot 28) through the epilogue that carries the vertices in flight to
// their stores, into page 18 (content 12fe70d9), which stores the last flag qword, kicks the
// packet at TOP + ITOP and leaves for instruction 939. Each flag qword is +16 or -16 in all four
// words by the z sign of a screen cross product against the strip parity; each position qword
// is FTOI4 of its screen position with an ADC word from the clip judgements.
#include "tests/vu_pages/vu1_18_22/strip_program_pages.h"

namespace strip_pages {
namespace twin_matrix_end {

constexpr u32 TOP = 80, ITOP = 400, PACKET = TOP + ITOP;
constexpr u32 STRIP = 500, COPIES = 600;  // vi08 and vi07: one past the vertices' last qwords

struct Case {
  const char* what;
  u32 parity;      // vi12 (the parity of the pass); vi02 holds 32 - parity
  u32 mac;         // MAC flags left by the pass's orientation test
  f32 edge_y;      // the P strip's edge vf26 = (0, edge_y, 0) against vf14 = (1, 0, 0)
  bool p_outside;  // the last P's clip position
  bool copy_outside;
  u32 vi13, vi10;  // ADC parts built in the loop for P and for the copy
};

using TwinMatrixStripEnd = Vu1Band;

TEST_F(TwinMatrixStripEnd, EpilogueStoresTheVerticesInFlightAndKicks) {
  const Case cases[] = {
      {"inside, parity 32: all +16", 32, 0x20, 1, false, false, 0x7ff0, 0x7ff0},
      {"outside, parity 32: all -16", 32, 0x00, -1, true, true, 0x8012, 0x0034},
      {"the last P outside, parity 0", 0, 0x00, 1, true, false, 0x7ff0, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    load({{17, P17_TWIN_MATRIX}, {18, P18_STRIP_SETUP}});
    set_top(TOP, ITOP);
    gif_tag(PACKET, 0);
    vi(6) = vi(9) = 7;  // every input vertex read
    vi(5) = 32, vi(12) = c.parity, vi(2) = 32 - c.parity;
    vi(7) = COPIES, vi(8) = STRIP;
    vi(13) = c.vi13, vi(10) = c.vi10;
    vi(VU_REG_MAC) = c.mac;
    // Screen matrix (2x, 2y, z, 2) on the copy P' = (3, 4, 6): divided (3, 4, 3).
    set_vf(1, 2, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(27, 3, 4, 6, 0);
    set_vf(10, 0, 0, 10, 0);  // depth offset
    set_vf(11, 0, 0, 0, 2);   // depth scale
    set_vf(15, 1, 1, 0, 0);   // the copy strip's previous screen position
    set_vf(14, 1, 0, 0, 0);
    set_vf(26, 0, c.edge_y, 0, 0);
    set_vf(25, 5, 6, 7, 0);                    // the last P's screen position
    set_vfw(23, f32_bits(1.5f), f32_bits(2.5f), 0, 0x7fff);
    set_vf(28, 0, 0, 4, 0);                    // its depth before scaling
    set_vf(24, c.p_outside ? 2 : 0.5f, 0, 0, 1);
    set_vf(18, 0, 0.5f, 0, 1);
    set_vf(19, c.copy_outside ? -3 : 0, 0, 0, 1);
    set_vf(22, 0, 0, 0.25f, 1);
    EXPECT_EQ(run(1088 + 28).pc, 941u);  // after B 939

    // Flag qwords: A from the pass's test, B from vf14 x vf26, C from vf26 x the copy's edge.
    const V3 copy_edge = V3{3, 4, 3} - V3{1, 1, 0};
    const u32 a = strip_flag(c.mac & 0x20, 32 - c.parity);
    const u32 b = strip_flag(sign(cross_z({1, 0, 0}, {0, c.edge_y, 0})), c.parity);
    const u32 cc = strip_flag(sign(cross_z({0, c.edge_y, 0}, copy_edge)), 32 - c.parity);
    expect_qw(STRIP - 2, a, a, a, a, "P strip flag");
    expect_qw(STRIP - 1, ftoi4(5), ftoi4(6), ftoi4(7), sext16(c.vi13 | (c.p_outside ? 0x8000 : 0x7fff)),
              "P");
    expect_qw(COPIES - 4, b, b, b, b, "copy strip flag");
    expect_qw(COPIES - 3, ftoi4(1.5f), ftoi4(2.5f), ftoi4(8), 0x7fff, "the copy before");
    expect_qw(COPIES - 2, cc, cc, cc, cc, "last copy flag");
    expect_qw(COPIES - 1, ftoi4(3), ftoi4(4), ftoi4(14),
              sext16(c.vi10 | (c.copy_outside ? 0x8000 : 0x7fff)), "last copy");
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, PACKET, 1));
  }
}

TEST_F(TwinMatrixStripEnd, SetUpRoutineAndItsEndStub) {
  // Slots 9 to 17 of page 18 are the triangle-strip program's set-up; a branch to 1168 runs only
  // the end stub.
  load(18, P18_STRIP_SETUP);
  vi(2) = 5;
  Outcome out = run(1168);
  EXPECT_EQ(out.pc, 1170u);
  EXPECT_EQ(out.steps, 2u);
  EXPECT_EQ(vi(2), 5u);
}

}  // namespace twin_matrix_end
}  // namespace strip_pages

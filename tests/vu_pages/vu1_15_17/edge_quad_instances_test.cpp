// The edge-quad renderer as pages 15 (content f22d1814) and 17 (content 33463591) hold it: the
// tail of the first instance, the end stubs before the second and third instances' entries, the
// second instance's set-up and first point pair, the second instance's last record and kick, and
// the third instance's start. A pair of points A, B gives A', B' on the plane z = h on the lines
// from the projection centre c; the screen matrix projects all four.
#include "tests/vu_pages/vu1_15_17/clip_strip_programs.h"

namespace clip_strips {
namespace edge_quad_instances {

constexpr u32 TOP = 300;

class EdgeQuad : public Vu1Band {
 protected:
  // The batch and the program's constants: object matrix the identity, c = (0, 0, 4), h = 0,
  // depth base d = 1, w threshold t; screen matrix (2x, 2y, z, z + 2). A = (1, 2, 2) goes to
  // A' = (2, 4, 0), B = (1, -1, 6) to B' = (-2, 2, 0); PA = (2, 4, 2, 4), PB = (2, -2, 6, 8),
  // PA' = (4, 8, 0, 2), PB' = (-4, 4, 0, 2).
  void batch(f32 t) {
    set_top(TOP);
    put(TOP, 0x8002, 0x12345678, 0x9abc, 0xdef0);  // the header: 2 pairs, end of packet
    putf(TOP + 1, 1, 2, 2, 7);
    putf(TOP + 2, 1, -1, 6, 7);
    putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
    putf(118, 0, 0, 4, 0);
    putf(120, 0, 0, 1, 0);
    putf(121, 0, 0, 0, t);
    set_vf(1, 2, 0, 0, 0), set_vf(2, 0, 2, 0, 0), set_vf(3, 0, 0, 1, 1), set_vf(4, 0, 0, 0, 2);
  }
  // The pair count in vi07: the second instance masks off the end-of-packet bit on page 15, the
  // third on page 18.
  void expect_header_copied(u32 count) {
    expect_qw(TOP + 223, 0x8002, 0x12345678, 0x9abc, 0xdef0, "the header as the packet's tag");
    EXPECT_EQ(vi(7), count);
    EXPECT_EQ(vi(6), TOP + 224);
    EXPECT_EQ(vi(2), 32u);
  }
};

TEST_F(EdgeQuad, EndStubsLeaveTheNextInstancesEntry) {
  load({{15, P15_EDGE_QUAD_2}, {17, P17_EDGE_QUAD_2_3}});
  for (auto [stub, entry] : {std::pair{968u, 970u}, {1115u, 1117u}}) {
    const Outcome out = run(stub);
    EXPECT_EQ(out.pc, entry);
    EXPECT_EQ(out.steps, 2u);
  }
}

TEST_F(EdgeQuad, FirstInstanceTailStoresTheLastRecordAndKicks) {
  for (u32 orientation : {0u, 32u}) {
    SCOPED_TRACE(orientation);
    reset();
    load(15, P15_EDGE_QUAD_2);
    constexpr u32 packet = TOP + 223, end = packet + 6;
    gif_tag(packet, 5);
    set_vfw(14, 1, 2, 3, 4);      // XYZ2 of A
    set_vfw(8, 5, 6, 7, 8);       // XYZ2 of B'
    vi(2) = 32 - orientation;     // page 14 has taken the orientation mask off
    vi(3) = TOP, vi(4) = 223, vi(6) = end;
    EXPECT_EQ(run(960).pc, 823u);  // through the first instance's stub at 821
    const u32 colour = orientation ? 0xfff0 : 16;
    expect_qw(end - 5, colour, colour, colour, colour, "colour word");
    expect_qw(end - 4, 1, 2, 3, 4, "A");
    expect_qw(end - 1, 5, 6, 7, 8, "B'");
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, packet, 6));
  }
}

TEST_F(EdgeQuad, SecondInstanceSetsUpAndProjectsTheFirstPair) {
  // w threshold 2: PA'.w - t and PB'.w - t are +0, no sign flag; 3: both negative.
  for (f32 t : {2.0f, 3.0f}) {
    SCOPED_TRACE(t);
    reset();
    load(15, P15_EDGE_QUAD_2);
    batch(t);
    EXPECT_EQ(run(970).pc, 1026u);  // page 16 is not loaded: the filler ends the run
    expect_header_copied(2);
    EXPECT_EQ(word(109, 1), TOP);
    EXPECT_EQ(vi(4), 223u);
    EXPECT_EQ(vi(8), 0x7fffu);
    EXPECT_EQ(vi(9), 16u);
    const u32 w_test = t > 2 ? 0x10 : 0;
    EXPECT_EQ(vi(12), w_test) << "A'";
    EXPECT_EQ(vi(11), w_test) << "B'";
    const f32 screen_a[3] = {0.5f, 1, 0.5f}, screen_b[3] = {0.25f, -0.25f, 0.75f};
    for (int l = 0; l < 3; ++l) {
      SCOPED_TRACE(l);
      EXPECT_EQ(vf(8, l), screen_a[l]);
      EXPECT_EQ(vf(17, l), l == 2 ? 1 - screen_b[2] : screen_b[l]) << "B, depth inverted";
      EXPECT_EQ(vf(18, l), l == 2 ? 1 - screen_a[2] : screen_a[l]) << "A, depth inverted";
      EXPECT_EQ(vf(19, l), vf(18, l));
      EXPECT_EQ(vf(16, l), screen_b[l] - screen_a[l]);
    }
    EXPECT_EQ(vf(8, 3), t);
    expect_qwf(TOP + 224, 0, 0, 0, 0, "nothing stored past the tag");
    EXPECT_EQ(vf(14, 0), 2.0f);  // screen A'
    EXPECT_EQ(vf(14, 1), 4.0f);
    EXPECT_EQ(vf(14, 2), 0.0f);
    EXPECT_EQ(vf_bits(15), fq(-4, 4, 0, 2)) << "PB', its divide under way";
    EXPECT_EQ(vi(VU_REG_Q), f32_bits(0.5f));
  }
}

TEST_F(EdgeQuad, ThirdInstanceStartPushesATowardsThePlane) {
  load(17, P17_EDGE_QUAD_2_3);
  batch(2);
  EXPECT_EQ(run(1117).pc, 1154u);  // page 18 not loaded
  expect_header_copied(0x8002);
  EXPECT_EQ(vf(14, 0), 2.0f);  // A'
  EXPECT_EQ(vf(14, 1), 4.0f);
  EXPECT_EQ(vf(14, 2), 0.0f);
  EXPECT_EQ(vf(18, 0), -3.0f);  // the push factor of B, (h - B.z) / (B.z - c.z)
  EXPECT_EQ(vf_bits(15), fq(2, 4, 2, 4)) << "PA";
  EXPECT_EQ(vf_bits(17), fq(2, -2, 6, 8)) << "PB";
  EXPECT_EQ(vi(VU_REG_Q), f32_bits(0.25f)) << "1 / PA.w";
}

class LastRecord : public EdgeQuad {
 protected:
  static constexpr u32 PACKET = TOP + 223, END = PACKET + 11;  // two records after the tag
  void prepare(u32 w_test_a, u32 w_test_b) {
    reset();
    load({{15, P15_EDGE_QUAD_2}, {17, P17_EDGE_QUAD_2_3}});
    gif_tag(PACKET, 10);
    set_vf(14, 10.5f, 20.25f, 3, 0);  // screen A, finished in the loop
    set_vf(17, 5, 6, 7, 0);           // screen B, depth inverted
    set_vf(8, -2, 40, 0.5f, 0);       // screen A'
    set_vf(15, 200, 50, -1, 0);       // screen B'
    set_vf(7, 0, 0, 1, 0);            // depth base d
    set_vf(31, 100, 100, 100, 0);     // upper clamp
    set_vf(19, 9, 9, 9, 9);           // the previous record's last qword
    vi(2) = 32, vi(3) = TOP, vi(4) = 223, vi(6) = END;
    vi(8) = 0x8000, vi(10) = 32, vi(12) = w_test_a, vi(11) = w_test_b;
  }
  void expect_record(u32 colour, u32 w_a, u32 w_b) {
    expect_qw(END - 5, colour, colour, colour, colour, "colour word");
    expect_qw(END - 4, ftoi4(10.5f), ftoi4(20.25f), ftoi4(3), 0xffff8000, "A");
    expect_qw(END - 3, ftoi4(5), ftoi4(6), ftoi4(7), 0xffff8000, "B");
    expect_qw(END - 2, 0, ftoi4(40), ftoi4(0.5f), w_a, "A', clamped at 0");
    expect_qw(END - 1, ftoi4(100), ftoi4(50), ftoi4(2), w_b, "B', clamped at vf31");
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_TRUE(kicked(0, PACKET, 11));
  }
};

TEST_F(LastRecord, SinglePairEpilogueStoresTheRecordKicksAndStops) {
  // Entered at slot 3 (a batch of one pair): the colour comes from the z sign flag in MAC.
  for (u32 mac : {0x00u, 0x20u}) {
    SCOPED_TRACE(mac);
    prepare(0x10, 0);
    vi(VU_REG_MAC) = mac;
    EXPECT_EQ(run(1088 + 3).pc, 970u);  // through the second instance's stub at 968
    expect_record(mac ? 0xfff0 : 16, 0xffff8000, 0x7ff0);
  }
}

TEST_F(LastRecord, LoopEndDividesBPrimeAndTakesTheColourFromTheEdges) {
  // Slot 0 divides B' (vf16 times Q) and stores the previous record's last qword; the cross
  // product of the screen edges vf20 and vf18 gives the colour (its z sign: -16).
  for (auto [x, colour] : {std::pair{1.0f, 16u}, {-1.0f, 0xfff0u}}) {
    SCOPED_TRACE(x);
    prepare(0, 0x10);
    set_vf(16, 400, 100, -2, 0);
    vi(VU_REG_Q) = f32_bits(0.5f);
    set_vf(20, x, 0, 0, 0);
    set_vf(18, 0, 1, 0, 0);  // z of vf20 x vf18 = x
    vi(7) = 0;               // no pair left
    EXPECT_EQ(run(1088).pc, 970u);
    expect_qw(END - 6, f32_bits(9), f32_bits(9), f32_bits(9), f32_bits(9), "previous record");
    expect_record(colour, 0x7ff0, 0xffff8000);
  }
  prepare(0, 0);
  vi(7) = 3;  // pairs left: back to the loop head in page 16
  EXPECT_EQ(run(1088).pc, 1033u);
  EXPECT_TRUE(kicks.empty());
}

}  // namespace edge_quad_instances
}  // namespace clip_strips

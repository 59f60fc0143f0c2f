// The loops that page-13 contents keep behind their batch tail, entered where page 14 or the
// program's own first pass enters them: the point-pair projection loop (records of two points,
// five qwords out per record) and the projected strip loop (two output vertices per input
// vertex); and the palette-skinned strip loop with its drain.
#include <cmath>

#include "tests/vu_pages/vu1_13_14/band_fixture.h"

namespace band1314 {
namespace {

// Point-pair loop of d261383b (slots 15-63): clip matrix = identity with w = 1 + z/8, world
// matrix = identity plus translation (1, 1, 1), L = (0, 0, 10), plane z = 0, K = 100, clamp to
// 50, near limit wmin.
class PointPairs : public Band1314 {
 protected:
  static constexpr P3 L{0, 0, 10};
  static V4 clip(P3 p) { return {p.x, p.y, p.z, 1 + p.z * 0.125f}; }
  void prepare(P3 p0, P3 p1, u32 count, f32 wmin) {
    reset();
    load(13, P13_PAIR_TAIL);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0.125f);
    set_vf(4, 0, 0, 0, 1);
    set_vf(9, 1, 0, 0, 0), set_vf(10, 0, 1, 0, 0), set_vf(11, 0, 0, 1, 0), set_vf(12, 1, 1, 1, 0);
    set_vf(6, L.x, L.y, L.z, 0);
    set_vf(13, 0, 0, 0, 0);
    set_vf(31, 50, 50, 50, 0);
    putf(120, 0, 0, 100, 0);
    putf(121, 0, 0, 0, wmin);
    // Entry state: P0 with ACC = vf04 + P0.z vf03, P1, both differences and numerators, Q.
    set_vf(14, p0.x, p0.y, p0.z, 0);
    set_acc(0, 0, p0.z, 1 + p0.z * 0.125f);
    set_vf(8, p1.x, p1.y, p1.z, 0);
    set_vf(18, p0.x - L.x, p0.y - L.y, p0.z - L.z, 0);
    set_vf(17, -p0.z, -p0.z, -p0.z, 0);
    set_vf(16, p1.x - L.x, p1.y - L.y, p1.z - L.z, 0);
    set_vf(19, -p1.z, -p1.z, -p1.z, 0);
    vu1_vi[VU_REG_Q] = f32_bits(1.0f / (p0.z - L.z));
    vi(2) = 32, vi(3) = 0x1234, vi(5) = 200, vi(6) = 300, vi(7) = count;
    putf(202, 3, 4, 5, 0);  // the next record: A and B
    putf(203, -1, 0, 2, 0);
  }
  // Screen point of p: clip x (1 / w).
  static P3 screen(P3 p) {
    const V4 c = clip(p);
    const f32 q = 1.0f / c.w;
    return {c.x * q, c.y * q, c.z * q};
  }
};

TEST_F(PointPairs, FirstRecordsColourAndPositionAndTheNextRecordsWorldPoints) {
  struct Case {
    P3 p0, p1;
    u32 colour;
  } cases[] = {
      {{2, 4, 5}, {6, 2, 4}, 0x10},    // (S1 - S0) x (S2 - S0) positive: +16
      {{6, 2, 4}, {2, 4, 5}, 0xfff0},  // the other way round: -16, zero-extended by ISW
  };
  for (const Case& c : cases)
    for (f32 wmin : {0.5f, 5.0f}) {
      SCOPED_TRACE(testing::Message() << "p0.x " << c.p0.x << " wmin " << wmin);
      prepare(c.p0, c.p1, 0x8002, wmin);  // bit 15 of the count is dropped
      EXPECT_EQ(run(847).pc, 898u);       // on into page 14
      expect_qw(300, c.colour, c.colour, c.colour, c.colour, "colour word");
      const P3 s0 = screen(c.p0);
      auto clamp = [](f32 v) { return std::min(std::max(v, 0.0f), 50.0f); };
      expect_qw(301, ftoi4(clamp(s0.x)), ftoi4(clamp(s0.y)), ftoi4(clamp(100 - s0.z)), 0xffff8000,
                "first point");
      EXPECT_TRUE(qw_zero(302));  // page 14 writes the rest of the record
      EXPECT_EQ(word(109, 1), 0x1234u);
      EXPECT_EQ(vi(7), 1u);
      EXPECT_EQ(vi(6), 310u);
      EXPECT_EQ(vi(5), 204u);
      // Near tests of the two projections (w = 1 on the plane z = 0).
      const u32 near = 1 - wmin < 0 ? 16 : 0;
      EXPECT_EQ(vi(12), near);
      EXPECT_EQ(vi(11), near);
      // The projections' screen points, z flipped and clamped for the second one.
      const P3 s2 = screen(project(c.p0, L, 0)), s3 = screen(project(c.p1, L, 0));
      EXPECT_EQ(vf(8, 0), s2.x);
      EXPECT_EQ(vf(8, 2), 100 - s2.z);
      EXPECT_EQ(vf(15, 1), s3.y);
      // World points of the next record, and A - L.
      EXPECT_EQ(vf(17, 0), 4.0f);
      EXPECT_EQ(vf(17, 2), 6.0f);
      EXPECT_EQ(vf(14, 0), 0.0f);
      EXPECT_EQ(vf(14, 2), 3.0f);
      EXPECT_EQ(vf(20, 2), -4.0f);
    }
}

TEST_F(PointPairs, OneRecordLeavesForTheEpilogue) {
  prepare({2, 4, 5}, {6, 2, 4}, 1, 0.5f);
  EXPECT_EQ(run(847).pc, 946u);  // IBEQ to 944 after its delay slot
  EXPECT_EQ(vi(7), 0u);
  EXPECT_EQ(vi(6), 305u);
  EXPECT_TRUE(qw_zero(300));  // the epilogue writes the only record
}

// Projected strip loop of 018e21dd (slots 15-63), entered with the first vertex prepared:
// clip matrix identity with w = 2, world matrix identity, L = (0, 0, 10), plane z = 1.
class ProjectedStrip : public Band1314 {
 protected:
  static constexpr P3 L{0, 0, 10};
  void prepare(P3 p0, P3 n0, u32 flags, f32 wmin) {
    reset();
    load(13, P13_STRIP_TAIL);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(10, 1, 0, 0, 0), set_vf(11, 0, 1, 0, 0), set_vf(12, 0, 0, 1, 0), set_vf(13, 0, 0, 0, 0);
    set_vf(6, L.x, L.y, L.z, 0);
    set_vf(14, 1, 1, 1, 0);  // the plane height in three lanes
    set_vf(7, 1, 1, 1, 0);   // facing weights
    set_vf(29, 1, 0, 0, 0);
    putf(120, 0, 0, 50, 0);
    set_vfw(23, f32_bits(p0.x), f32_bits(p0.y), f32_bits(p0.z), 0x12340000 | flags);
    set_vf(20, p0.x, p0.y, p0.z, 2);
    set_vf(19, p0.x - L.x, p0.y - L.y, p0.z - L.z, 0);
    set_vf(9, n0.x, n0.y, n0.z, wmin);
    vu1_vi[VU_REG_Q] = f32_bits(1.0f / (p0.z - L.z));
    vi(2) = 0x4321, vi(3) = 400, vi(4) = 0x8000, vi(5) = 3, vi(6) = 10, vi(7) = 200;
    put(202, f32_bits(1), f32_bits(2), f32_bits(3), 0x7);  // the next input vertex
    putf(203, 0, 0, 1, 0);
  }
};

TEST_F(ProjectedStrip, FirstVertexWordsFromTheFacingAndNearTests) {
  struct Case {
    P3 n0;
    f32 wmin;
    u32 flags;
    u32 w;  // the position word's w
  } cases[] = {
      // facing sum >= 0: the vertex copy gets the ADC bit through vi04 - b
      {{0, 0, 1}, 1.0f, 0x0005, 0xfffffff5},
      // negative sum: b = 0x8000 goes to the plane copy; near test passes: 0x7ff0
      {{0, 0, -1}, 1.0f, 0x0005, 0x00007ff5},
      // near test fails (w 2 < 3): 0x8000 from it
      {{0, 0, -1}, 3.0f, 0x0001, 0xffff8001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n.z " << c.n0.z << " wmin " << c.wmin);
    const P3 p0 = {4, 6, 2};
    prepare(p0, c.n0, c.flags, c.wmin);
    EXPECT_EQ(run(847).pc, 898u);
    // Colour word: the winding with a zero previous edge is +0.0 for a positive S0: +16.
    expect_qw(400, 0x10, 0x10, 0x10, 0x10, "colour word");
    expect_qw(401, ftoi4(p0.x / 2), ftoi4(p0.y / 2), ftoi4(50 - p0.z / 2), c.w, "position");
    EXPECT_EQ(vi(3), 402u);
    EXPECT_EQ(word(109, 1), 0x4321u);
    EXPECT_EQ(vi(6), 14u);  // vi06 + vi05 + 1
    EXPECT_EQ(vi(5), 2u);
    EXPECT_EQ(vi(7), 204u);
    // The projection P0' on the plane, as a screen point (w 2); the next vertex's flag word.
    const P3 pp = project(p0, L, 1);
    EXPECT_EQ(vf(19, 0), pp.x / 2);
    EXPECT_EQ(vf(19, 2), 0.5f);
    EXPECT_EQ(vi(14), 0x7u);
  }
}

TEST_F(ProjectedStrip, NegativeScreenYMakesTheFirstColourNegative) {
  prepare({4, -6, 2}, {0, 0, 1}, 0, 1.0f);
  run(847);
  // OPMULA gives +0 x S0.y, OPMSUB subtracts S0.x x +0: -0.0 when S0.y < 0 <= S0.x.
  expect_qw(400, 0xfffffff0, 0xfffffff0, 0xfffffff0, 0xfffffff0, "colour word");
}

// Palette-skinned strip (1556a255): one pass of the loop for vertex C, then the drain. Vertex A
// gets its stores (the pass's p + 2 work), B its screen values and C its skinning, plane point and
// flag words. Clip matrix identity (w = 1), C = (0, 0, 10), plane z = 1, depth (64 - z) x 2.
class PaletteStrip : public Band1314 {
 protected:
  void prepare(P3 e_prev) {
    reset();
    load(13, P13_PALETTE_STRIP);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 1);
    set_vf(5, 0, 0, 10, 0);
    set_vf(9, 1, 1, 1, 0);
    set_vf(6, 0, 0, 64, 0);
    set_vf(31, 1, 0, 0, 0);
    vi(2) = 128, vi(4) = 32, vi(3) = 0, vi(1) = 0;
    vi(5) = 100, vi(8) = 101, vi(6) = 300, vi(7) = 400;
    put(100, 2, 4, 3, 0x21);  // vertex C, palette offset 0x21: rows at 73-76
    putf(73, 1, 0, 0, 0), putf(74, 0, 1, 0, 0), putf(75, 0, 0, 1, 0), putf(76, 1, 2, 0, 0);
    set_vf(7, 1, 1, 2, 2);  // P_B; w: the depth scale
    set_vf(8, e_prev.x, e_prev.y, e_prev.z, 0);
    set_vf(10, 1, 0, 0, 0);                                      // plane-copy edge before A's
    set_vf(11, 1, 1, 0, 0);                                      // screen(S) before A
    set_vf(12, 1, 0, 0, 0);                                      // vertex-copy edge before B's
    set_vf(13, 0, 0, 0, 0);                                      // screen(P_A)
    set_vfw(14, f32_bits(4), f32_bits(5), f32_bits(3), 0x7ff2);  // screen(S_A), its w word
    set_vf(15, 2, 3, 1, 0);                                      // S_B
    set_vfw(17, 1, 2, 3, 0xffff8000);                            // A's vertex copy, ready to store
    set_vf(18, 1, 1, 2, 1);                                      // P'_B
    vi(9) = 5, vi(10) = 32, vi(11) = 0x8070, vi(13) = 0x7ff0;    // B's palette offset and words
  }
};

TEST_F(PaletteStrip, OnePassStoresAStartsCAndTheDrainFinishesB) {
  for (P3 e_prev : {P3{1, 0, 0}, P3{-1, 0, 0}}) {
    SCOPED_TRACE(e_prev.x);
    prepare(e_prev);
    EXPECT_EQ(run(834).pc, 898u);  // one pass, the drain, on into page 14
    // A: orientation words (+16 for the vertex copy, -16 for the plane copy, whose cross product
    // sign agrees with the parity), vertex copy as given, plane copy with its depth remapped.
    expect_qw(396, 0x10, 0x10, 0x10, 0x10, "A vertex-copy orientation");
    expect_qw(397, 1, 2, 3, 0xffff8000, "A vertex copy");
    expect_qw(296, 0xfffffff0, 0xfffffff0, 0xfffffff0, 0xfffffff0, "A plane-copy orientation");
    expect_qw(297, ftoi4(4), ftoi4(5), ftoi4((64 - 3) * 2.0f), 0x7ff2, "A plane copy");
    // B: vertex copy (its flag word with the palette offset) and plane copy positions, and the
    // vertex copy's orientation (+16: the sign differs from the flipped parity).
    expect_qw(399, ftoi4(1), ftoi4(1), ftoi4((64 - 2) * 2.0f), 0xffff8075, "B vertex copy");
    expect_qw(398, 0x10, 0x10, 0x10, 0x10, "B vertex-copy orientation");
    expect_qw(299, ftoi4(2), ftoi4(3), ftoi4((64 - 1) * 2.0f), 0x7ff5, "B plane copy");
    // C: skinned to (3, 6, 3); N = E_prev x E with E = (2, 5, 1); the facing sign, against the
    // facing parity (128 after its flip), decides which copy gets the ADC bit.
    const P3 p = {3, 6, 3}, e = {2, 5, 1}, d = {3, 6, -7};
    const P3 n = {e_prev.y * e.z - e.y * e_prev.z, e_prev.z * e.x - e.z * e_prev.x,
                  e_prev.x * e.y - e.x * e_prev.y};
    const f32 facing = (d.x * n.x + d.y * n.y) + 1.0f * (d.z * n.z);
    const u32 vertex_word = facing < 0 ? 0x8070 : 0x7ff0;
    const u32 plane_word = facing < 0 ? 0x7ff0 : 0x8070;
    EXPECT_EQ(vi(9), plane_word | 0x21);
    EXPECT_EQ(vfw(8, 3), sext16(vertex_word | 0x21));
    const P3 s = project(p, {0, 0, 10}, 1);  // the plane point, as the screen point (w = 1)
    EXPECT_EQ(vf(14, 0), s.x);
    EXPECT_EQ(vf(14, 1), s.y);
    EXPECT_EQ(vf(14, 2), s.z);
    EXPECT_EQ(vi(3), 0u);   // the facing parity flipped twice
    EXPECT_EQ(vi(1), 32u);  // the orientation parity once
    EXPECT_EQ(vi(5), 101u);
  }
}

}  // namespace
}  // namespace band1314

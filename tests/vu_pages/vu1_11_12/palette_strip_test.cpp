// The palette-skinned strip projected onto a plane: page 11's register set-up and the start of the
// batch, then page 12's first vertex (skinned again, its plane point, clip-space positions and
// the flag words of its two copies) and, on the content that continues the program, the second
// vertex up to its clip transform. Three other page-12 contents hold the same first-vertex block
// and then run into their entry table.
#include "tests/vu_pages/vu1_11_12/band_fixture.h"

namespace band1112 {
namespace {

class PaletteStrip : public Band {
 protected:
  // Clip matrix by columns: clip = (X, Y, Z, 1 + Z / 2). C = (cx, cy, 14), the plane z = 2, depth
  // base 10 and scale 2. Vertex A = (2, 3, -4) with palette 8 skins to (2, 3, 6); vertex B =
  // (1, 1, 2) with palette 12 to (5, 1, 10).
  void batch(u64 page12, f32 cx, f32 cy) {
    load(11, P11_DRAIN);
    load(12, page12);
    putf(1, 1, 0, 0, 0), putf(2, 0, 1, 0, 0), putf(3, 0, 0, 1, 0.5f), putf(4, 0, 0, 0, 1);
    putf(9, cx, cy, 14, 2);
    putf(10, 0, 0, 0, 2);
    putf(12, 0, 0, 10, 0);
    set_top(600, 40);
    put(600, 0x18003, 0x11, 0x22, 0x33);  // count 3: bits 15 and up are dropped
    put(601, 2, 3, u32(-4), 8);
    put(602, 1, 1, 2, 12);
    putf(48, 1, 0, 0, 0), putf(49, 0, 1, 0, 0), putf(50, 0, 0, 1, 0), putf(51, 0, 0, 10, 0);
    putf(52, 1, 0, 0, 0), putf(53, 0, 1, 0, 0), putf(54, 0, 0, 1, 0), putf(55, 4, 0, 8, 0);
    set_vf(31, 1, 0, 0, 0);
    EXPECT_EQ(run(736).pc, 750u);  // the register set-up: masks 0x80 and 0x20, parity 0x80
  }
  void expect_xyz(int r, f32 x, f32 y, f32 z) {
    EXPECT_EQ(vf(r, 0), x) << "vf" << r;
    EXPECT_EQ(vf(r, 1), y) << "vf" << r;
    EXPECT_EQ(vf(r, 2), z) << "vf" << r;
  }
};

// The facing sum of the first vertex is a signed zero (its edge is zero): +0 when C lies so that
// D.x and D.y are positive, -0 when both are negative. Its sign decides which copy keeps the ADC
// bit: the vertex copy's word (vi10) or the plane copy's (vi11).
struct Facing {
  f32 cx, cy;
  u32 vertex_word, plane_word;
} constexpr FACINGS[] = {{0, 0, 0x7ff8, 0x8078}, {4, 5, 0x8078, 0x7ff8}};

TEST_F(PaletteStrip, FirstVertexBlockThenTheEntryTable) {
  for (u64 page12 : {P12_HEAD_A, P12_HEAD_B, P12_HEAD_C}) {
    for (const Facing& f : FACINGS) {
      SCOPED_TRACE(testing::Message() << std::hex << page12 << std::dec << " C.x " << f.cx);
      reset();
      batch(page12, f.cx, f.cy);
      EXPECT_EQ(resume().pc, 823u);  // 768-799, then the first entry and its stop pair
      expect_qw(640, 0xffff8006, 0x11, 0x22, 0x33, "GIF tag: EOP, two loops per vertex");
      expect_vi({{10, f.vertex_word}, {11, f.plane_word}, {9, 12u}, {5, 602u}, {6, 641u},
                 {7, 646u}, {8, 604u}, {1, 802u}});
      EXPECT_EQ(word(109, 0), 802u);
      expect_xyz(7, 2, 3, 6);  // P of A
      if (f.cx == 0) expect_xyz(18, 3, 4.5f, 2);  // its point on the plane
      EXPECT_EQ(vf_bits(16), fq(2, 3, 6, 4));  // P in clip space
      EXPECT_EQ(vf_bits(17), (Qword{1, 1, 2, 12}));  // vertex B as loaded
      EXPECT_EQ(acc(3), 1.0f);  // the plane point's clip transform begun
    }
  }
}

TEST_F(PaletteStrip, SecondVertexUpToItsClipTransform) {
  for (const Facing& f : FACINGS) {
    SCOPED_TRACE(testing::Message() << "C.x " << f.cx);
    reset();
    batch(P12_PALETTE_STRIP, f.cx, f.cy);
    EXPECT_EQ(resume().pc, 834u);  // into page 13 (here the filler)
    expect_qw(640, 0xffff8006, 0x11, 0x22, 0x33, "GIF tag");
    EXPECT_EQ(vfw(17, 3), sext16(f.vertex_word));
    EXPECT_EQ(vfw(14, 3), sext16(f.plane_word));
    expect_vi({{3, 0u}, {5, 603u}, {6, 645u}, {7, 651u}, {8, 604u}, {9, 12u}});
    if (f.cx != 0) continue;
    // A: screen point (2, 3, 6) / 4, its depth (10 - 1.5) x 2; its plane point (3, 4.5, 2) / 2
    EXPECT_EQ(vf_bits(16), fq(0.5f, 0.75f, 17, 4));
    expect_xyz(13, 0.5f, 0.75f, 1.5f);
    expect_xyz(12, 0.5f, 0.75f, 1.5f);
    expect_xyz(14, 1.5f, 2.25f, 1);
    expect_xyz(17, 3, 4.5f, 2);
    // B: P, its edge from A, t = (2 - 10) / (10 - 14) and its point on the plane
    expect_xyz(7, 5, 1, 10);
    expect_xyz(18, 5, 1, 10);
    expect_xyz(8, 3, -2, 4);
    expect_xyz(21, 2, 2, 2);
    expect_xyz(15, 15, 3, 2);
    EXPECT_EQ(vf(19, 2), 8.5f);
    EXPECT_EQ(acc(0), 0.0f);
    EXPECT_EQ(acc(1), 1.0f);
    EXPECT_EQ(acc(2), 10.0f);
    EXPECT_EQ(acc(3), 6.0f);
    // B's facing sum +0 and the screen orientation +0: no sign bits
    expect_vi({{10, 0u}, {11, 0x80u}, {13, 0u}});
  }
}

}  // namespace
}  // namespace band1112

// The clip-coded strip program's copy that starts at 923, page 15: vertex 0 finished, one pass per
// further vertex (clip judgement, screen transform, STQ, colour and XYZ2 with the ADC bit of a
// triangle that touches a clip plane), the input records rewritten for the clipping pass, and the
// last flag word and exit word handed to page 16.
#include "tests/vu_pages/vu1_15_17/band_fixture.h"

namespace band1517 {
namespace clip_strip {

constexpr u32 TOP = 100, OUT = TOP + 224;

struct Vertex {
  f32 x, y, z;
  u32 flags;  // low 16 bits of the position's w word
  f32 s, t;
  u32 colour[4];
};

class ClipStrip : public Vu1Band {
 protected:
  // The state page 14 hands over after vertex 0: its texture, colour, screen transform and
  // divisor, the clip flags holding its judgement j0, and the integer constants.
  void start(const std::vector<Vertex>& v, u32 j0) {
    load(15, P15_CLIP_STRIP_B);
    set_vf(1, 1, 0, 0, 0), set_vf(2, 0, 1, 0, 0), set_vf(3, 0, 0, 1, 0), set_vf(4, 0, 0, 0, 2);
    set_vf(6, 1, 0, 0, 0), set_vf(7, 0, 1, 0, 0), set_vf(8, 0, 0, 1, 0), set_vf(9, 0, 0, 0, 1);
    for (u32 k = 0; k < v.size(); ++k) {
      put(TOP + 1 + 3 * k, f32_bits(v[k].x), f32_bits(v[k].y), f32_bits(v[k].z), v[k].flags);
      putf(TOP + 2 + 3 * k, v[k].s, v[k].t, 0, 0);
      put(TOP + 3 + 3 * k, v[k].colour[0], v[k].colour[1], v[k].colour[2], v[k].colour[3]);
    }
    set_vf(10, v[0].s, v[0].t, 1, 0);
    set_vfw(11, v[0].colour[0], v[0].colour[1], v[0].colour[2], v[0].colour[3]);
    set_vf(13, v[0].x, v[0].y, v[0].z, 2);
    vi(VU_REG_Q) = f32_bits(0.5f);
    vi(VU_REG_CLIP) = j0;
    const u32 touch = j0 & 0x3ffff ? 1 : 0;
    vi(1) = 0x7fff + touch, vi(12) = touch, vi(13) = v[0].flags, vi(11) = j0 & 0xfff;
    vi(3) = OUT, vi(4) = u32(v.size()) - 1, vi(5) = TOP + 4;
    vi(6) = 0xffff, vi(7) = 1, vi(8) = 0x40, vi(9) = 0x3f, vi(10) = 0;
  }
  void expect_vertex(u32 k, const Vertex& v, f32 q, bool with_xyz2, u32 adc) {
    expect_qwf(OUT + 3 * k, v.s * q, v.t * q, q, 0, "STQ");
    expect_qw(OUT + 3 * k + 1, v.colour[0], v.colour[1], v.colour[2], v.colour[3], "colour");
    if (with_xyz2)
      expect_qw(OUT + 3 * k + 2, ftoi4(v.x * q), ftoi4(v.y * q), ftoi4(v.z * q), adc, "XYZ2");
  }
};

TEST_F(ClipStrip, AVertexBeyondAPlaneSetsTheAdcBitOfThreeTrianglesAndMarksThemForClipping) {
  const std::vector<Vertex> v = {{0.5f, 0.5f, 0.5f, 0, 0.5f, 1, {10, 20, 30, 40}},
                                 {2, 0.5f, 0.5f, 0x100, 0.25f, 0.5f, {1, 2, 3, 4}},
                                 {-1, 1, -1, 0, 1, 1, {5, 6, 7, 8}}};  // on the boundary: inside
  start(v, 0);
  EXPECT_EQ(run(960).pc, ended_at(1024));
  expect_vertex(0, v[0], 0.5f, true, 0x7fff);
  expect_vertex(1, v[1], 0.5f, true, 0xffff8100);  // the flag bits ORed in
  expect_vertex(2, v[2], 0.5f, false, 0);
  EXPECT_TRUE(qw_zero(OUT + 8)) << "the last XYZ2 is page 16's to store";
  EXPECT_EQ(vf_bits(13), (Qword{0xfffffff8, 8, 0xfffffff8, 0xffff8000}));
  // The records rewritten for the clipping pass.
  EXPECT_EQ(word(TOP + 2, 3), 0u) << "vertex 0: nothing touched";
  EXPECT_EQ(word(TOP + 5, 2), 0x100u);
  EXPECT_EQ(word(TOP + 5, 3), 0x41u) << "vertex 1: +x, needs clipping";
  expect_qwf(TOP + 6, 1, 2, 3, 4, "vertex 1's colour as floats");
  expect_qwf(TOP + 9, 5, 6, 7, 8, "vertex 2's colour as floats");
  EXPECT_EQ(vi(9), 0x40u) << "the last flag word, stored by page 16";
  EXPECT_EQ(vi(10), 1u) << "exit word";
  EXPECT_EQ(vi(5), TOP + 10);
  EXPECT_EQ(vi(3), OUT + 8);
}

TEST_F(ClipStrip, ATriangleWhollyBeyondOnePlaneIsNotDrawnNorPassedToClipping) {
  const std::vector<Vertex> v = {{2, 0.5f, 0.5f, 0, 0, 0, {0, 0, 0, 0}},
                                 {3, 0.5f, 0.5f, 0, 0, 0, {0, 0, 0, 0}},
                                 {2.5f, 0.5f, 0.5f, 0, 0, 0, {0, 0, 0, 0}}};
  start(v, 1);
  run(960);
  EXPECT_EQ(word(OUT + 2, 3), 0xffff8000u);
  EXPECT_EQ(word(OUT + 5, 3), 0xffff8000u);
  EXPECT_EQ(vfw(13, 3), 0xffff8000u) << "ADC set: not drawn from this packet";
  EXPECT_EQ(word(TOP + 2, 3), 0x41u);
  EXPECT_EQ(word(TOP + 5, 3), 0x41u);
  EXPECT_EQ(vi(9), 0x01u) << "all three beyond +x: judged, but not marked";
  EXPECT_EQ(vi(10), 1u);
}

TEST_F(ClipStrip, TwoVerticesMakeOnePass) {
  const std::vector<Vertex> v = {{0.5f, 0.5f, 0.5f, 0, 1, 1, {1, 1, 1, 1}},
                                 {0.5f, -0.5f, 0.5f, 0x8000, 2, 2, {2, 2, 2, 2}}};
  start(v, 0);
  const Outcome out = run(960);
  EXPECT_EQ(out.pc, ended_at(1024));
  expect_vertex(0, v[0], 0.5f, true, 0x7fff);
  expect_vertex(1, v[1], 0.5f, false, 0);
  EXPECT_EQ(vfw(13, 3), 0xffffffffu) << "flag bit 15 with an untouched triangle";
  EXPECT_EQ(vi(4), 0x3fu) << "0x3f plus the last mark";
  EXPECT_EQ(vi(8), 0u);
  EXPECT_EQ(vi(10), 0u);
}

}  // namespace clip_strip
}  // namespace band1517

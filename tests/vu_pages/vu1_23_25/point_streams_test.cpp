// The plane projection of single points with two output streams (set E): page 23 takes the first
// point from the pipeline page 22 prepared (its world point W, W - centre, C(W), its vector N and
// the w test of C(W)), writes its screen point to the first stream and starts the plane point W'
// for the second. The w words carry the tests: bit 15 from the w test (else 0x7ff0), bit 15 from
// the vector test (set in the first stream when it is not negative, in the second when it is),
// and the low bits of the input point's w word.
#include "tests/vu_pages/vu1_23_25/band_fixture.h"

namespace band2325 {
namespace {

// C = (x, y, z, y); the centre (0, 0, 4), the plane z = 0, the depth base 1.
constexpr V4 POINT_ROWS[4] = {{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}};
constexpr V4 POINT_W{2, 2, 2, 0};  // W' = (4, 4, 0)

class PointStreams : public Band2325 {
 protected:
  static constexpr u32 IN = 300, OUT1 = 400, OUT2 = 500, COUNT = 3;
  // c_y_sign -1 gives C(W) a negative y (as page 22 may compute it).
  void prepare(V4 n, bool w_negative, f32 threshold, u32 w_word, f32 c_y_sign = 1) {
    reset();
    load(23, P23_POINTS);
    for (int r = 0; r < 4; ++r) set_vf(r + 1, POINT_ROWS[r].x, POINT_ROWS[r].y, POINT_ROWS[r].z, POINT_ROWS[r].w);
    set_vf(6, 0, 0, 4, 0);
    set_vf(14, 0, 0, 0, 0);
    set_vf(7, 1, 1, 1, 0);
    set_vf(29, 1, 0, 0, 0);
    putf(120, 0, 0, 1, 0);
    set_vf(23, POINT_W.x, POINT_W.y, POINT_W.z, 0);
    vu1_vf[23][3] = f32_from_bits(w_word);
    set_vf(19, POINT_W.x, POINT_W.y, POINT_W.z - 4, 0);
    const V4 c = transform(POINT_ROWS, POINT_W);
    set_vf(20, c.x, c.y * c_y_sign, c.z, c.w);
    set_vf(9, n.x, n.y, n.z, threshold);
    vi(VU_REG_Q) = f32_bits(1.0f / (POINT_W.z - 4));
    vi(VU_REG_MAC) = w_negative ? 16 : 0;  // the w test page 22 made
    vi(2) = 77, vi(3) = OUT1, vi(4) = 0x8000, vi(5) = COUNT, vi(6) = OUT2, vi(7) = IN, vi(8) = 128;
  }
};

TEST_F(PointStreams, FirstPointAndItsTests) {
  struct Case {
    const char* what;
    V4 n;
    bool w_negative;
    f32 threshold;
    u32 w_word;
    u32 first_w, plane_w;
  } cases[] = {
      {"both tests clear", {1, 1, 1, 0}, false, 2, 0x3f800000, 0xfffffff0, 0x7ff0},
      {"both negative", {-1, -1, 1, 0}, true, 8, 0x00000005, 0xffff8005, 0xffff8005},
      {"vector test negative", {-2, 0, 0, 0}, false, 2, 0x00000010, 0x7ff0, 0xfffffff0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    prepare(k.n, k.w_negative, k.threshold, k.w_word);
    EXPECT_EQ(run(1472).pc, 1538u);  // page 24 not loaded
    // The first facing is tested against zero edges: 16 in both streams.
    expect_qw(OUT1, 16, 16, 16, 16, "first stream, facing word");
    // S(W) = (2, 2, 2) / 2, depth 1 - 1
    expect_qw(OUT1 + 1, 16, 16, 0, k.first_w, "first stream, point");
    const u32 out2 = OUT2 + COUNT + 1;
    expect_qw(out2, 16, 16, 16, 16, "second stream, facing word");
    EXPECT_TRUE(qw_zero(out2 + 1));  // its point is stored by page 24
    // S(W') = (4, 4, 0) / 4, depth 1 - 0, converted, with its w word, ready for page 24.
    EXPECT_EQ(vf_bits(19), (Qword{16, 16, 16, k.plane_w}));
    EXPECT_EQ(word(109, 1), 77u);
    EXPECT_EQ(vi(3), OUT1 + 2);
    EXPECT_EQ(vi(6), out2 + 1);
    EXPECT_EQ(vi(5), COUNT - 1);
    EXPECT_EQ(vi(7), IN + 4);
  }
}

// The first facing test crosses a zero edge with S(W): its z is 0 * S.y - S.x * 0, which is -0
// (sign set) when S.y is negative and S.x positive, so the facing word becomes -16.
TEST_F(PointStreams, ZeroEdgeWithANegativeYGivesANegativeZero) {
  prepare({1, 1, 1, 0}, false, 2, 0x3f800000, -1);
  run(1472);
  expect_qw(OUT1, 0xfffffff0, 0xfffffff0, 0xfffffff0, 0xfffffff0, "first stream, facing word");
  expect_qw(OUT1 + 1, 16, 0xfffffff0, 0, 0xfffffff0, "first stream, point");
  expect_qw(OUT2 + COUNT + 1, 16, 16, 16, 16, "second stream, facing word");
}

}  // namespace
}  // namespace band2325

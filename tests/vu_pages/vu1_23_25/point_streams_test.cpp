// The plane projection of single points with two output streams (set E): page 23 takes the first
// point from the pipeline page 22 prepared (its world point W, W - centre, C(W), its vector N and
// the w test of C(W)), writes its screen point to the first stream and starts the plane point W'
// for the second; pages 23 and 24 loop over the further points and page 24 ends the batch with
// the kick; program 1576 (pages 24 and 25) takes its first point from the input buffer. The w
// words carry the tests: bit 15 from the w test (else 0x7ff0), bit 15 from the vector test (set
// in the first stream when it is not negative, in the second when it is), and the low bits of the
// input point's w word. The facing quadwords hold 16 or -16 from the z sign of the cross product
// of the last two edges of the stream's sequence and the parity, which alternates per point.
#include <cmath>

#include "tests/vu_pages/vu1_23_25/band_fixture.h"

namespace band2325 {
namespace {

// C = (x, y, z, y); the centre (0, 0, 4), the plane z = 0, the depth base 1.
constexpr V4 POINT_ROWS[4] = {{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}};
constexpr V4 POINT_W{2, 2, 2, 0};  // W' = (4, 4, 0)
constexpr f32 POINT_DEPTH = 1;

// What the programs compute for a sequence of world points with their vectors N (vf07 = (1, 1,
// 1), vf29.x = 1, so the vector test is the sign of N.x + N.y + N.z): per point the facing
// quadword and the point of each stream.
struct PointIn {
  V4 w;
  u32 w_word;
  V4 n;
};
struct StreamOut {
  Qword face, point, plane_face, plane_point;
};
u32 facing(f32 z, u32 parity) { return std::signbit(z) != (parity == 32) ? 16 : 0xfffffff0; }
f32 cross_z(V4 a, V4 b) { return a.x * b.y - b.x * a.y; }
std::vector<StreamOut> point_streams(const std::vector<PointIn>& ps, f32 threshold, bool clamp,
                                     f32 bound = 0) {
  std::vector<StreamOut> out;
  V4 prev{}, prev_edge{}, prev_p{}, prev_edge_p{};
  auto fixed = [&](V4 s, u32 w16) -> Qword {
    f32 v[3] = {s.x, s.y, POINT_DEPTH - s.z};
    Qword q{};
    for (int l = 0; l < 3; ++l) q[l] = ftoi4(clamp ? clamp_to(v[l], bound) : v[l]);
    q[3] = sext16(w16);
    return q;
  };
  for (size_t i = 0; i < ps.size(); ++i) {
    const PointIn& p = ps[i];
    const f32 t = (0 - p.w.z) * (1.0f / (p.w.z - 4));
    const V4 wp{p.w.x + (p.w.x - 0) * t, p.w.y + (p.w.y - 0) * t, p.w.z + (p.w.z - 4) * t, 0};
    const V4 cw = transform(POINT_ROWS, p.w), cwp = transform(POINT_ROWS, wp);
    const V4 s = divide(cw), sp = divide(cwp);
    const bool vec = std::signbit((p.n.x + p.n.y) + 1.0f * p.n.z);
    const u32 low = p.w_word & 0xffff;
    const u32 w16 = (vec ? 0 : 0x8000) | low | (std::signbit(cw.w - threshold) ? 0x8000 : 0x7ff0);
    const u32 wp16 = (vec ? 0x8000 : 0) | low | (std::signbit(cwp.w - threshold) ? 0x8000 : 0x7ff0);
    const V4 edge{s.x - prev.x, s.y - prev.y, 0, 0}, edge_p{sp.x - prev_p.x, sp.y - prev_p.y, 0, 0};
    const u32 parity = i % 2 == 0 ? 32 : 0;
    const u32 f = facing(cross_z(prev_edge, edge), parity);
    const u32 fp = facing(cross_z(prev_edge_p, edge_p), parity);
    out.push_back({{f, f, f, f}, fixed(s, w16), {fp, fp, fp, fp}, fixed(sp, wp16)});
    prev = s, prev_edge = edge, prev_p = sp, prev_edge_p = edge_p;
  }
  return out;
}

class PointStreams : public Band2325 {
 protected:
  static constexpr u32 IN = 600, OUT1 = 400, OUT2 = 500, COUNT = 3;
  // c_y_sign -1 gives C(W) a negative y (as page 22 may compute it).
  void prepare(V4 n, bool w_negative, f32 threshold, u32 w_word, f32 c_y_sign = 1) {
    reset();
    load(23, P23_POINTS);
    for (int r = 0; r < 4; ++r) set_vf(r + 1, POINT_ROWS[r].x, POINT_ROWS[r].y, POINT_ROWS[r].z, POINT_ROWS[r].w);
    set_vf(6, 0, 0, 4, 0);
    set_vf(14, 0, 0, 0, 0);
    set_vf(7, 1, 1, 1, 0);
    set_vf(29, 1, 0, 0, 0);
    set_vf(10, 1, 0, 0, 0), set_vf(11, 0, 1, 0, 0), set_vf(12, 0, 0, 1, 0), set_vf(13, 0, 0, 0, 0);
    putf(120, 0, 0, POINT_DEPTH, 0);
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

// Pages 23 and 24: the first point from page 22, three more from the input; the loop runs a pass
// per further point, the exit stores the last point of both streams and kicks the packet. The
// first stream starts at quadword 1022 and wraps.
TEST_F(PointStreams, LoopOverFourPoints) {
  const std::vector<PointIn> ps = {
      {POINT_W, 0x3f800000, {1, 1, 1, 0}},
      {{3, 1, 2, 0}, 0x3f800005, {1, 1, 1, 0}},
      {{1, 4, 2, 0}, 0x00000010, {-3, 1, 1, 0}},
      {{-1, 2, 3, 0}, 0x00008001, {0, 0, -1, 0}},
  };
  constexpr f32 THRESHOLD = 3;
  const std::vector<StreamOut> want = point_streams(ps, THRESHOLD, false);
  const bool w0_negative = std::signbit(transform(POINT_ROWS, POINT_W).w - THRESHOLD);
  prepare(ps[0].n, w0_negative, THRESHOLD, ps[0].w_word);
  load(24, P24_POINTS);
  const u32 n = u32(ps.size());
  for (u32 i = 1; i < n; ++i) {
    put(IN + 2 * i, f32_bits(ps[i].w.x), f32_bits(ps[i].w.y), f32_bits(ps[i].w.z), ps[i].w_word);
    putf(IN + 2 * i + 1, ps[i].n.x, ps[i].n.y, ps[i].n.z, 0);
  }
  vi(2) = 500, vi(3) = 1022, vi(5) = n, vi(6) = 100;
  gif_tag(723, 0, 1);
  EXPECT_EQ(run(1472).pc, 1447u);  // B to the end pair at 1445 in page 22
  for (u32 i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    expect_record(1022 + 2 * i, want[i].face, "first stream, facing word");
    expect_record(1023 + 2 * i, want[i].point, "first stream, point");
    expect_record(100 + n + 1 + 2 * i, want[i].plane_face, "second stream, facing word");
    expect_record(100 + n + 2 + 2 * i, want[i].plane_point, "second stream, point");
  }
  // The tests the points were chosen for: both vector-test senses, both w-test senses.
  EXPECT_EQ(want[2].point[3], 0x7ff0u);
  EXPECT_EQ(want[3].plane_point[3], 0xfffffff1u);
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_TRUE(kicked(0, 723, 1));
  EXPECT_EQ(vi(5), 0u);
  EXPECT_EQ(vi(3), 723u);  // the kick address, vi02 + 223
}

// Program 1576 (pages 24 and 25; page 26 not loaded): the tag, the stream pointers, and the first
// point of the buffer through its first stream (clamped to [0, vf31] in this program) and the
// facing word of the second.
TEST_F(PointStreams, Program1576FirstPoint) {
  constexpr u32 TOP = 200, COUNT5 = 5;
  constexpr f32 THRESHOLD = 3;
  const PointIn p0{{3, 1, 2, 0}, 0x12345678, {-1, 0, 0, 0}};
  const StreamOut want = point_streams({p0}, THRESHOLD, true, 2)[0];
  load(24, P24_POINTS);
  load(25, P25_POINTS);
  for (int r = 0; r < 4; ++r) set_vf(r + 1, POINT_ROWS[r].x, POINT_ROWS[r].y, POINT_ROWS[r].z, POINT_ROWS[r].w);
  set_vf(31, 2, 2, 2, 0);
  set_top(TOP);
  put(TOP, COUNT5, 0, 0, 0);
  put(TOP + 1, f32_bits(p0.w.x), f32_bits(p0.w.y), f32_bits(p0.w.z), p0.w_word);
  putf(TOP + 2, p0.n.x, p0.n.y, p0.n.z, 0);
  put(112, 0xffff, 1u << 28, 0x44, 0);
  putf(118, 0, 0, 4, 0);
  putf(119, 1, 1, 1, 0);
  putf(120, 0, 0, POINT_DEPTH, 0);
  putf(121, 0, 0, 0, THRESHOLD);
  putf(123, 1, 0, 0, 0), putf(124, 0, 1, 0, 0), putf(125, 0, 0, 1, 0), putf(126, 0, 0, 0, 0);
  EXPECT_EQ(run(1576).pc, 1666u);
  expect_qw(TOP + 223, 0xffff800a, 1u << 28, 0x44, 0, "tag: twice the count, bit 15 set");
  expect_record(TOP + 224, want.face, "first stream, facing word");
  expect_record(TOP + 225, want.point, "first stream, point");
  expect_record(TOP + 224 + 2 * COUNT5, want.plane_face, "second stream, facing word");
  for (int l = 0; l < 3; ++l) EXPECT_EQ(ftoi4(vf(19, l)), want.plane_point[l]) << l;
  EXPECT_EQ(vfw(19, 3), want.plane_point[3]);  // the plane point, for page 26 to convert
  EXPECT_EQ(vi(3), TOP + 226);
  EXPECT_EQ(vi(6), TOP + 225 + 2 * COUNT5);
  EXPECT_EQ(vi(5), COUNT5 - 1);
  EXPECT_EQ(vi(7), TOP + 5);
  EXPECT_EQ(run(1574).pc, 1576u);  // the end pair before it
}

}  // namespace
}  // namespace band2325

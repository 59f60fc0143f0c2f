// The two polygon clippers: the first one's edge-loop tail, intersection subroutine, buffer swap
// and packet routine (one page-7 content with any of the four page-8 contents that hold the
// routine), and the second one's plane dispatch, edge classification, plane routines and strip
// set-up with its winding test.
#include <cmath>

#include "tests/vu_pages/vu1_07_10/band_fixture.h"

namespace band710 {
namespace {

using FirstClipper = Vu1Band;

// Intersection subroutine: vertex A (inside) at 100, B (outside) at 110, the new vertex at 200.
TEST_F(FirstClipper, IntersectionOfAnEdgeWithThePlane) {
  load(7, P7_CLIP_TAIL);
  struct Case {
    f32 a[4], b[4];
    bool zero_edge;
  } cases[] = {{{0, 3, 0, 1}, {2, 3, 0, 1}, false}, {{0, 3, 0, 1}, {0, 3, 0, 1}, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.zero_edge ? "edge term 0" : "crossing edge");
    putf(100, k.a[0], k.a[1], k.a[2], k.a[3]);
    putf(101, 0.25f, 0.5f, 0, 0);
    putf(102, 10, 20, 30, 40);
    putf(110, k.b[0], k.b[1], k.b[2], k.b[3]);
    putf(111, k.zero_edge ? 0.25f : 0.75f, k.zero_edge ? 0.5f : 1.5f, 0, 0);
    if (k.zero_edge)
      putf(112, 10, 20, 30, 40);
    else
      putf(112, 30, 40, 50, 60);
    set_vf(12, 1, 0, 0, -1);  // the plane x = w
    set_vfw(10, 0, 0, 0, 0x11);
    vi(12) = 100, vi(13) = 110, vi(7) = 200, vi(14) = 40;
    vi(VU_REG_STATUS) = 0;
    vi(VU_REG_CLIP) = 0;
    EXPECT_EQ(run(456).pc, 42u);
    if (!k.zero_edge) {
      // t = -dA / dE = 0.5: the midpoint, its colour and texture coordinates
      expect_qwf(200, 1, 3, 0, 1, "position");
      expect_qw(201, f32_bits(0.5f), f32_bits(1.0f), 0, 4, "s, t, 0, flags");
      expect_qwf(202, 20, 30, 40, 50, "colour");
    } else {
      // Q = +FLT_MAX by the division-by-zero rule; the zero edge leaves A itself
      EXPECT_EQ(vi(VU_REG_Q), FLT_MAX_BITS);
      EXPECT_EQ(vi(VU_REG_STATUS) & 0x820u, 0x820u);
      expect_qwf(200, 0, 3, 0, 1, "position");
      expect_qw(201, f32_bits(0.25f), f32_bits(0.5f), 0, 4, "s, t, 0, flags");
      expect_qwf(202, 10, 20, 30, 40, "colour");
    }
    // the judgement of the new vertex (y > w) alone, ORed into the accumulated flags
    EXPECT_EQ(vi(12), 4u);
    EXPECT_EQ(vi(13), 0x15u);
    EXPECT_EQ(vfw(10, 3), 0x15u);
    EXPECT_EQ(vi(VU_REG_I), 0xbf800000u);
  }
}

TEST_F(FirstClipper, EdgeLoopTailAndBufferSwap) {
  load(7, P7_CLIP_TAIL);
  struct Case {
    u32 entry, end, vi03;
  } tail[] = {{448, 410, 6}, {450, 410, 5}};
  for (const Case& k : tail) {
    set_vf(13, 1, 2, 3, 4);
    vi(7) = 0, vi(3) = 5, vi(9) = 0, vi(10) = 20, vi(11) = 7;
    put(1023, 0, 0, 0, 0);
    EXPECT_EQ(run(k.entry).pc, k.end);
    EXPECT_EQ(vi(3), k.vi03);
    EXPECT_EQ(vi(9), 20u);
    EXPECT_EQ(vi(10), 23u);
    EXPECT_EQ(vi(11), 8u);
    if (k.entry == 448) expect_qwf(1023, 1, 2, 3, 4, "third quadword at vi07 - 1, wrapped");
  }
  vi(2) = 30;
  EXPECT_EQ(run(454).pc, 32u);  // the loop exit returns through vi02
  vi(4) = 100, vi(6) = 200, vi(3) = 7, vi(5) = 3;
  EXPECT_EQ(run(489).pc, 32u);
  EXPECT_EQ(vi(4), 200u);
  EXPECT_EQ(vi(6), 100u);
  EXPECT_EQ(vi(5), 7u);
}

// The packet routine from its start at pc 495 with each page-8 content that holds its end: the
// same packet, the same kicks.
class PacketRoutine : public Vu1Band {
 protected:
  void polygon(u32 pass_mode) {
    vi(5) = 3, vi(4) = 300, vi(2) = 30;
    putf(300, 2, 4, 6, 2);  // main transform path
    put(301, f32_bits(0.5f), f32_bits(1.0f), 0, 0x77);
    putf(302, 10.7f, 20, 30, 255.9f);
    put(303, 0x7fc00000, 0x7fc00000, 0x7fc00000, 0x7fc00000);  // not read on path B
    put(304, f32_bits(1.0f), f32_bits(2.0f), 500, 0);          // position from quadword 500
    putf(305, 1.5f, 2.5f, 3.5f, 4.5f);
    putf(500, 8, 12, 16, 99);
    putf(306, -2, 2, 2, 2);
    put(307, 0, 0, 0x8000, 0);  // bit 15: a negative selector takes the main path
    putf(308, -1.5f, 0, 0, 0);
    put(113, 0xdead, 0x30000000, 0x512, 0);
    putf(114, 1, 0, 0, 0);
    putf(115, 0, 1, 0, 0);
    putf(116, 0, 0, 1, 0);
    putf(117, 0, 0, 0, 1);
    set_vf(1, 1, 0, 0, 0);
    set_vf(2, 0, 1, 0, 0);
    set_vf(3, 0, 0, 1, 0);
    set_vf(4, 0, 0, 0, 4);
    for (u32 q : {0u, 1u, 6u, 11u}) gif_tag(q, 0, 1);
    put(110, pass_mode, 0, 0, 0);
  }
};

TEST_F(PacketRoutine, TransformsProjectsAndKicksOnceOrInThreePasses) {
  for (u64 page8 : {P8_PACKET_DISPATCH, P8_PACKET_TEXTURED, P8_PACKET_LIGHT, P8_PACKET_ONLY}) {
    for (u32 mode : {1u, 0u, 0x8000u}) {
      SCOPED_TRACE(testing::Message() << std::hex << page8 << " pass word " << mode);
      reset();
      load({{7, P7_CLIP_TAIL}, {8, page8}});
      polygon(mode);
      EXPECT_EQ(run(495).pc, 32u);
      expect_qw(70, 0xffff8003, 0x30000000, 0x512, 0, "tag");
      expect_qwf(71, 0.25f, 0.5f, 0.5f, 0, "ST 1");
      expect_qw(72, 10, 20, 30, 255, "RGBA 1");
      expect_qw(73, 16, 32, 48, 0x8000, "XYZ2 1, ADC");
      expect_qwf(74, 0.25f, 0.5f, 0.25f, 0, "ST 2");
      expect_qw(75, 1, 2, 3, 4, "RGBA 2");
      expect_qw(76, 32, 48, 64, 0x8000, "XYZ2 2, ADC");
      expect_qwf(77, 0, 0, 0.5f, 0, "ST 3");
      expect_qw(78, 0xffffffff, 0, 0, 0, "RGBA 3");
      expect_qw(79, 0xfffffff0, 16, 16, 0, "XYZ2 3");
      if (mode == 1) {
        ASSERT_EQ(kicks.size(), 2u);
        EXPECT_TRUE(kicked(1, 70, 10));
      } else {
        ASSERT_EQ(kicks.size(), 7u);
        const u32 order[] = {1, 70, 6, 70, 11, 70};
        for (int i = 0; i < 6; ++i)
          EXPECT_TRUE(kicked(1 + i, order[i], order[i] == 70 ? 10 : 1)) << i;
      }
      EXPECT_TRUE(kicked(0, 0, 1));  // the packet at quadword 0 goes first
      EXPECT_EQ(vi(8), 0u);
      EXPECT_EQ(vi(7), 309u);
    }
  }
}

TEST_F(PacketRoutine, AnEmptyPolygonReturnsAtOnce) {
  for (u64 page8 : {P8_PACKET_DISPATCH, P8_PACKET_TEXTURED, P8_PACKET_LIGHT, P8_PACKET_ONLY}) {
    reset();
    load({{7, P7_CLIP_TAIL}, {8, page8}});
    polygon(1);
    vi(5) = 0;
    EXPECT_EQ(run(495).pc, 32u);
    EXPECT_TRUE(qw_zero(70));
    EXPECT_TRUE(kicks.empty());
  }
}

// The second clipper's pass: the routine at 496 (page 7) walks the edges of the polygon at vi06,
// page 8 classifies each edge and dispatches, page 9 intersects and steps.
class SecondClipper : public Vu1Band {
 protected:
  void SetUp() override {
    Vu1Band::SetUp();
    prepare();
  }
  void prepare() {
    reset();
    load({{7, P7_PLANE_DISPATCH}, {8, P8_EDGE_CLASSIFY}, {9, P9_PLANES}});
  }
  // A, C inside every plane; B outside the plane (axis c, sign s: c + s * w = 0).
  void triangle(int c, int s) {
    f32 b[4] = {0, 0, 0, 1};
    b[c] = s > 0 ? -3.0f : 3.0f;
    putf(200, 0, 0, 0, 1);
    putf(201, b[0], b[1], b[2], b[3]);
    putf(202, 0.5f, 0.5f, 0.5f, 1);
  }
  std::array<f32, 4> qwf(u32 q) const {
    return {fword(q, 0), fword(q, 1), fword(q, 2), fword(q, 3)};
  }
  // The intersection as the plane routines compute it: R = P - D * (dP / dD).
  static std::array<f32, 4> cut(const std::array<f32, 4>& p, const std::array<f32, 4>& d, int c,
                                int s) {
    const f32 dp = s > 0 ? p[c] + p[3] : p[c] - p[3];
    const f32 dd = s > 0 ? d[c] + d[3] : d[c] - d[3];
    const f32 q = dp / dd;
    std::array<f32, 4> r;
    for (int i = 0; i < 4; ++i) r[i] = p[i] - d[i] * q;
    return r;
  }
  static std::array<f32, 4> sub(const std::array<f32, 4>& a, const std::array<f32, 4>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
  }
  void expect_vertex(u32 q, const std::array<f32, 4>& v, const char* what) {
    expect_qwf(q, v[0], v[1], v[2], v[3], what);
  }
};

TEST_F(SecondClipper, EachPlaneRoutineCutsTheCrossingEdges) {
  struct Plane {
    u32 routine, mask;
    int axis, sign;
  } planes[] = {{599, 32, 2, 1}, {606, 8, 1, 1}, {613, 4, 1, -1}, {620, 2, 0, 1}, {627, 1, 0, -1}};
  for (const Plane& p : planes) {
    SCOPED_TRACE(testing::Message() << "routine " << p.routine);
    triangle(p.axis, p.sign);
    const auto a = qwf(200), b = qwf(201), c = qwf(202);
    vi(6) = 200, vi(5) = 3, vi(7) = 300, vi(1) = p.routine, vi(8) = p.mask, vi(9) = 40;
    EXPECT_EQ(run(496).pc, 42u);
    EXPECT_EQ(vi(8), 4u);
    EXPECT_EQ(vi(10), 304u);
    EXPECT_EQ(vi(12), 3u);
    expect_vertex(203, a, "first vertex repeated after the last");
    const auto r1 = cut(a, sub(b, a), p.axis, p.sign);  // leaving: from the inside end
    const auto r2 = cut(c, sub(b, c), p.axis, p.sign);  // entering: from the inside end
    expect_vertex(300, r1, "intersection leaving");
    expect_vertex(301, r2, "intersection entering");
    expect_vertex(302, c, "entering vertex");
    expect_vertex(303, a, "inside vertex");
    const f32 on1 = p.sign > 0 ? r1[p.axis] + r1[3] : r1[p.axis] - r1[3];
    EXPECT_NEAR(on1, 0.0f, 1e-6f);
  }
}

TEST_F(SecondClipper, NoRoutineForAnUnknownPlaneAndAnEmptyPolygon) {
  triangle(0, -1);
  vi(6) = 200, vi(5) = 3, vi(7) = 300, vi(1) = 600, vi(8) = 1, vi(9) = 40;
  EXPECT_EQ(run(496).pc, 42u);
  EXPECT_EQ(vi(8), 2u);  // the inside vertices alone
  expect_qwf(300, 0.5f, 0.5f, 0.5f, 1, "entering vertex");
  expect_qwf(301, 0, 0, 0, 1, "inside vertex");

  // No vertex: the first "vertex" is written onto itself, no CLIP runs, the pass returns 0.
  prepare();
  putf(200, 9, 8, 7, 6);
  vi(6) = 200, vi(5) = 0, vi(7) = 300, vi(1) = 627, vi(8) = 1, vi(9) = 40;
  vi(VU_REG_CLIP) = 0x123;
  EXPECT_EQ(run(496).pc, 42u);
  EXPECT_EQ(vi(8), 0u);
  expect_qwf(200, 9, 8, 7, 6, "unchanged");
  EXPECT_EQ(vi(VU_REG_CLIP), 0x123u);
}

TEST_F(SecondClipper, DispatcherRunsThePlanesThenTheStripSetUp) {
  load(10, P10_STRIP);
  set_vf(9, 1, 0, 0, 0);
  set_vf(10, 0, 1, 0, 0);
  set_vf(11, 0, 0, 1, 0);
  set_vf(12, 0, 0, 0, 1);
  put(21, 500, 0, 0, 0);
  // Planes y = w (bit 4, the entry mask) and x = -w (bit 2): B crosses the first only.
  triangle(1, -1);
  const auto a = qwf(200), b = qwf(201), c = qwf(202);
  vi(3) = 4 | 2, vi(8) = 4, vi(6) = 200, vi(5) = 3, vi(7) = 300;
  EXPECT_EQ(run(448).pc, 727u);  // four vertices: the strip set-up leaves for 725
  const auto r1 = cut(a, sub(b, a), 1, -1), r2 = cut(c, sub(b, c), 1, -1);
  expect_vertex(300, r1, "first pass");
  expect_vertex(301, r2, "first pass");
  expect_vertex(302, c, "first pass");
  expect_vertex(303, a, "first pass");
  // The second pass keeps every vertex, starting from the end of the first edge.
  expect_vertex(200, r2, "second pass");
  expect_vertex(201, c, "second pass");
  expect_vertex(202, a, "second pass");
  expect_vertex(203, r1, "second pass");
}

TEST_F(SecondClipper, DispatcherWithoutPlanesKicksOrGoesOn) {
  struct Case {
    u32 vi05;
    u32 go_on;  // vf17.z as an integer: not 0 goes to 248
    u32 end;
    size_t kicks;
  } cases[] = {{2, 1, 250, 0}, {2, 0, 233, 1}, {0, 0, 233, 1}};
  for (const Case& k : cases) {
    prepare();
    vi(3) = 0, vi(8) = 4, vi(5) = k.vi05;
    set_vfw(14, 7, 0, 0, 0);
    set_vfw(16, 0, 9, 0, 0);
    set_vfw(17, 0, 0, k.go_on, 0);
    vif_state[1].top = 100;
    vif_state[1].itop = 20;
    gif_tag(120, 0, 1);
    EXPECT_EQ(run(448).pc, k.end);
    EXPECT_EQ(vi(3), 7u);
    EXPECT_EQ(kicks.size(), k.kicks);
    if (k.kicks) {
      EXPECT_TRUE(kicked(0, 120, 1));
    }
  }
}

// The strip set-up from the transform start at 634: packet head, winding word, first positions.
class StripSetUp : public Vu1Band {
 protected:
  void SetUp() override {
    Vu1Band::SetUp();
    prepare();
  }
  void prepare() {
    reset();
    load({{9, P9_PLANES}, {10, P10_STRIP}});
    set_vf(9, 1, 0, 0, 0);
    set_vf(10, 0, 1, 0, 0);
    set_vf(11, 0, 0, 1, 0);
    set_vf(12, 0, 0, 0, 1);
    set_vf(14, 0, 0, 100, 0);
    put(21, 500, 77, 0, 0);
    put(22, 1, 2, 3, 4);
    put(23, 0, 0x11, 0x22, 0x33);
    vi(6) = 400;
  }
};

TEST_F(StripSetUp, WindingWordAndPositions) {
  // Three vertices with w 2, 4 and 8: each MULq uses the Q of its own vertex.
  struct Case {
    const char* what;
    f32 v1x, v1y, v2x, v2y;
    bool negative_zero_matrix;
    u32 winding;
  } cases[] = {
      {"counter-clockwise", 4, 0, 0, 4, false, 16},
      {"clockwise", 0, 4, 4, 0, false, 65520},
      {"cross product -0", -0.0f, 0, 0, 4, true, 65520},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    prepare();
    if (k.negative_zero_matrix) {  // keeps the sign of a -0 x through the transform
      set_vf(10, -0.0f, 1, 0, 0);
      set_vf(11, -0.0f, 0, 1, 0);
      set_vf(12, -0.0f, 0, 0, 1);
    }
    putf(400, 0, 0, 4, 2);
    putf(401, k.v1x, k.v1y, 4, 4);
    putf(402, k.v2x, k.v2y, 8, 8);
    vi(5) = 3;
    EXPECT_EQ(run(634).pc, 733u);
    expect_qw(500, 1, 2, 3, 4, "head template");
    expect_qw(501, k.winding, k.winding, k.winding, k.winding, "winding");
    expect_qw(502, 0xffff8003, 0x11, 0x22, 0x33, "tag with the count");
    expect_qw(503, 0, 0, ftoi4(100 - 4 * 0.5f), 0, "V0");
    expect_qw(504, ftoi4(k.v1x * 0.25f), ftoi4(k.v1y * 0.25f), ftoi4(100 - 4 * 0.25f), 0, "V1");
    expect_qw(505, ftoi4(k.v2x * 0.125f), ftoi4(k.v2y * 0.125f), ftoi4(100 - 8 * 0.125f), 0, "V2");
    EXPECT_EQ(vi(4), 77u);
    EXPECT_EQ(vi(6), 500u);
  }
}

TEST_F(StripSetUp, TheVertexCountChoosesTheExit) {
  const u32 ends[][2] = {{2, 733}, {3, 733}, {4, 727}, {5, 719}, {6, 711}};
  for (auto [count, end] : ends) {
    prepare();
    for (u32 i = 0; i < 6; ++i) putf(400 + i, f32(i), f32(i * i), 4, 2);
    vi(5) = count;
    EXPECT_EQ(run(634).pc, end) << count;
    EXPECT_EQ(word(502, 0), sext16(0x8000 | count)) << count;
  }
}

}  // namespace
}  // namespace band710

// The polygon clipper of set C: page 23 packs the clip judgements into outcodes, loads and clip-
// tests the next primitive's vertices and calls the plane routines for the first two bits; page
// 24 calls them for the other four bits, ends the primitive and starts the clipping pass at 1579
// (the first edge's plane bits); page 25 steps the edges, computes the intersections, swaps the
// buffers and starts the clipper's tail. Routines of pages not loaded are stand-ins that record
// each call.
#include <bit>
#include <cmath>

#include "tests/vu_pages/vu1_23_25/band_fixture.h"

namespace band2325 {
namespace {

class Clipper : public Band2325 {
 protected:
  static constexpr u32 LIST = 100;
  // Plane constants: vf31 and vf03 lanes become the plane vector vf16.
  void constants() {
    set_vf(31, 10, 20, 30, 0);
    set_vf(3, 1, 2, 3, 0);
  }
  void vertices(const std::vector<V4>& vs) {
    u32 q = LIST;
    for (const V4& v : vs) putf(q++, v.x, v.y, v.z, v.w);
  }
  static Qword plane(f32 x, f32 y, f32 z) { return {f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(1)}; }
};

// Clip judgements: bit 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z; the newest in bits 0 to 5.
TEST_F(Clipper, Page23OutcodesAndPlaneCalls) {
  struct Case {
    const char* what;
    u32 clip, vi09, vi14, count;
    std::vector<V4> vs;
    u32 code3, code5;  // vi09 after slot 7, vi02 after slot 53
    bool first_call, second_call;
    u32 end_pc;
  } cases[] = {
      // +y in the second newest, +x in the third: vi09 = ((1 | 1) * 2 | 0) * 2 | 1; bit 4 of
      // the five-bit code is bit 0 of vi09 OR +z, here set.
      {"three vertices", 0x001100, 1, 4, 3, {{2, 0, 0, 1}, {0, -3, 0, 1}, {0, 0, 0.5f, 1}},
       5, (5 << 4) | 8 | 1, true, true, 1538},
      {"four vertices", 0, 0, 4, 4,
       {{0, 0, 5, 1}, {0, 2, 0, 1}, {-2, 0, 0, 1}, {0, 0, 0, 1}}, 0, 16 | 4 | 2, false, true, 1538},
      {"four inside", 0x000002, 2, 2, 4, {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
       (2 * 2 | 1) * 2, ((2 * 2 | 1) * 2) << 4, true, false, 1538},
      {"no vertices left", 0x000001, 0, 1, 0, {}, 1, 0, true, false, 1576},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    load(23, P23_CLIPPER);
    stand_in(1579, 1);
    stand_in(1652, 1);
    constants();
    vertices(k.vs);
    vi(VU_REG_CLIP) = k.clip;
    vi(9) = k.vi09, vi(14) = k.vi14, vi(11) = k.count, vi(5) = LIST;
    EXPECT_EQ(run(1472).pc, k.end_pc);
    EXPECT_EQ(vi(9), k.code3);
    std::vector<Call> want;
    if (k.first_call) {
      want.push_back({1579, 1486, LIST, 0, plane(0, 0, 30)});
      want.push_back({1652, 1488, LIST, 0, plane(0, 0, 30)});
    }
    if (k.count != 0) {
      EXPECT_EQ(vi(2), k.code5);
      EXPECT_EQ(vi(14), 8u);  // the mask of bit 3 for page 24
      if (k.second_call) {
        want.push_back({1579, 1532, LIST, 0, plane(0, 0, 3)});
        want.push_back({1652, 1534, LIST, 0, plane(0, 0, 3)});
      }
    }
    const std::vector<Call> got = calls_made();
    ASSERT_EQ(got.size(), want.size());
    for (size_t n = 0; n < want.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(got[n].pair, want[n].pair);
      EXPECT_EQ(got[n].link, want[n].link);
      EXPECT_EQ(got[n].vf16, want[n].vf16);
    }
  }
}

// Page 24 from page 23's fall-through: a pass and the routine at 1652 for each set bit of the
// four low outcode bits; the pass copies the first vertex behind the list and extracts the plane
// bits of the first edge's two ends before going on in page 25 (a stand-in that restores vi05).
TEST_F(Clipper, Page24PlaneCallsAndFirstEdge) {
  struct Case {
    const char* what;
    u32 code, count;
    std::vector<Call> calls;  // vf16 checked for the pass calls
  } cases[] = {
      // bit 3 (-y plane, mask 8): v0 is below -w, v1 not; bit 1 (-x, mask 2): v1 beyond -w.
      {"bits 3 and 1", 0b1010, 3,
       {{1600, 1542, 0, 8, plane(0, 20, 0)},
        {1652, 1544, LIST, 8, {}},
        {1600, 1562, 2, 0, plane(10, 0, 0)},
        {1652, 1564, LIST, 0, {}},
        {1658, 1577, LIST, 1577, {}}}},
      {"bits 2 and 0", 0b0101, 3,
       {{1600, 1552, 0, 0, plane(0, 2, 0)},
        {1652, 1554, LIST, 0, {}},
        {1600, 1572, 0, 0, plane(1, 0, 0)},
        {1652, 1574, LIST, 0, {}},
        {1658, 1577, LIST, 1577, {}}}},
      {"no edge: the pass ends at once", 0b1000, 0,
       {{1630, 1542, LIST, 0x1234, plane(0, 20, 0)},
        {1652, 1544, LIST, 0x1234, {}},
        {1658, 1577, LIST, 1577, {}}}},
      {"no bit", 0, 3, {{1658, 1577, LIST, 1577, {}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    load(24, P24_CLIPPER);
    stand_in(1600, 1, true);
    stand_in(1630, 1, true);
    stand_in(1652, 1, true);
    stand_in(1658, 7);
    constants();
    vertices({{0, -2, 0, 1}, {-3, 0, 0, 1}, {0, 0, 0, 1}});
    vi(2) = k.code, vi(14) = 8, vi(11) = k.count, vi(5) = LIST, vi(7) = 0x1234;
    vi(12) = 2048 + 1900;  // the return index: only its low 11 bits count
    set_vfw(15, 0x55, 0, 0, 0);
    set_vfw(14, 0, 0x66, 0, 0);
    EXPECT_EQ(run(1536).pc, 1902u);
    const std::vector<Call> got = calls_made();
    ASSERT_EQ(got.size(), k.calls.size());
    for (size_t n = 0; n < got.size(); ++n) {
      SCOPED_TRACE(n);
      const Call& w = k.calls[n];
      EXPECT_EQ(got[n].pair, w.pair);
      EXPECT_EQ(got[n].link, w.link);
      EXPECT_EQ(got[n].vi05, w.vi05);
      EXPECT_EQ(got[n].vi07, w.vi07);
      if (w.pair != 1652 && w.pair != 1658) {
        EXPECT_EQ(got[n].vf16, w.vf16);
      }
    }
    EXPECT_EQ(vi(2), 0x55u);  // reloaded from vf15.x at the end of the primitive
    EXPECT_EQ(vi(1), 0x66u);  // from vf14.y
    if (k.code != 0 && k.count != 0) {
      expect_qwf(LIST + k.count, 0, -2, 0, 1, "v0 behind the list");
    }
  }
}

// ---- the whole clipper: pages 23 to 25 ----

u32 judgement(V4 v) {
  const f32 w = std::fabs(v.w);
  return u32(v.x > w) | u32(v.x < -w) << 1 | u32(v.y > w) << 2 | u32(v.y < -w) << 3 |
         u32(v.z > w) << 4 | u32(v.z < -w) << 5;
}
// The intersection of the edge from the inside vertex a to the outside vertex b with the plane p:
// t = -(a . p) / ((b - a) . p), each dot product summed x + y, + z, + w.
V4 intersection(V4 a, V4 b, V4 p) {
  const V4 d{b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
  const f32 num = (((a.x * p.x + a.y * p.y) + a.z * p.z) + a.w * p.w) * -1.0f;
  const f32 den = ((d.x * p.x + d.y * p.y) + d.z * p.z) + d.w * p.w;
  const f32 t = num / den;
  return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t, a.w + d.w * t};
}
// One pass against the plane p whose clip-judgement bit is `bit`: each edge writes the inside
// end it reaches and the crossing point, if any.
std::vector<V4> clip_pass(const std::vector<V4>& in, V4 p, u32 bit) {
  std::vector<V4> out;
  for (size_t k = 0; k < in.size(); ++k) {
    const V4 a = in[k], b = in[(k + 1) % in.size()];
    const bool a_in = (judgement(a) & bit) == 0, b_in = (judgement(b) & bit) == 0;
    if (a_in && b_in) out.push_back(b);
    if (a_in && !b_in) out.push_back(intersection(a, b, p));
    if (!a_in && b_in) {
      out.push_back(intersection(b, a, p));
      out.push_back(b);
    }
  }
  return out;
}

// A triangle through the whole clipper: the outcode of its three vertices selects the planes
// (+z from page 23, then -y, +y, -x, +x from page 24; vf31 = (1, 1, 1) and vf03 = (-1, -1, -1)
// make them z = w, y = -w, y = w, x = -w, x = w), each plane clips the polygon from one buffer
// into the other, and the tail starts on the result (page 26 not loaded: the run ends in its
// filler at 1664, or at 1719 when nothing is left).
TEST_F(Clipper, TrianglesClippedThroughThePasses) {
  constexpr u32 OTHER = 200;
  const V4 planes[5] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, -1, 1}};
  struct Case {
    const char* what;
    std::vector<V4> tri;
  } cases[] = {
      {"x = w", {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0.5f, 0, 1}}},
      {"x = -w, then x = w", {{0, 0, 0, 1}, {2, 0, 0, 1}, {-2, 0.5f, 0, 1}}},
      {"z = w, then y = -w", {{0, 0, 0, 1}, {0.5f, 0, 2, 1}, {0, -2, 0, 1}}},
      {"wholly beyond x = w", {{2, 0, 0, 1}, {3, 0.5f, 0, 1}, {4, 0, 0, 1}}},
  };
  // The first case by hand: (1, 0, 0, 1) on the edge from v0, (1, 0.25, 0, 1) on the edge to v2.
  const std::vector<V4> first = clip_pass(cases[0].tri, planes[0], 1);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].x, 1.0f);
  EXPECT_EQ(first[1].y, 0.25f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    load(23, P23_CLIPPER);
    load(24, P24_CLIPPER);
    load(25, P25_CLIPPER);
    constants();
    set_vf(31, 1, 1, 1, 0);
    set_vf(3, -1, -1, -1, 0);
    vertices(k.tri);
    vi(VU_REG_CLIP) = 0;
    vi(9) = 0, vi(14) = 0, vi(11) = 3, vi(5) = LIST, vi(7) = OTHER;
    u32 code = 0;
    for (const V4& v : k.tri) code |= judgement(v);
    std::vector<V4> poly = k.tri;
    u32 buffers[2] = {LIST, OTHER};
    for (u32 bit : {16u, 8u, 4u, 2u, 1u}) {
      if (!(code & bit)) continue;
      poly = clip_pass(poly, planes[std::countr_zero(bit)], bit);
      std::swap(buffers[0], buffers[1]);
    }
    EXPECT_EQ(run(1472).pc, poly.empty() ? 1721u : 1666u);
    EXPECT_EQ(vi(11), poly.size());
    EXPECT_EQ(vi(5), buffers[0]);  // the list the last pass wrote
    for (u32 q = 0; q < poly.size(); ++q)
      expect_qwf(buffers[0] + q, poly[q].x, poly[q].y, poly[q].z, poly[q].w, "clipped polygon");
    if (!poly.empty()) {
      EXPECT_EQ(vi(10), buffers[0]);
      EXPECT_EQ(vf(21, 0), poly[0].x);  // the tail's first output vertex
    }
  }
}

}  // namespace
}  // namespace band2325

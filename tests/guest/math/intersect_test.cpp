/*
 * Runs the guest's geometry routines by address on small inputs and checks what they leave in
 * guest memory. A test writes vectors and records at fixed scratch addresses, calls a routine
 * through the fixture and reads the results back. Segment tests need the triangle record set up
 * first, and wall queries build on the results left in the query record. Closest points are
 * compared with a brute-force search, the rest with constants.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/geometry.h"
#include "tests/support/guest_fixture.h"

namespace intersect_test {

using test::Vec4;

constexpr u32 INIT = 0x21bdf0, SEGMENT = 0x21bef0, CLOSEST = 0x21c3e0, LERP = 0x21e940;
constexpr u32 DIST_SQ = 0x220970, DIST = 0x220990, LINE_DIST = 0x220850;
constexpr u32 PROJECT = 0x2206a0, QUERY = 0x2202e0, FIXUP = 0x2202a0, ITEM_INDEX = 0x2202d0;
constexpr u32 TRI = 0x100000, PA = 0x100100, PB = 0x100110, PC = 0x100120, O = 0x100200;
constexpr u32 D = 0x100210, T = 0x100220, N = 0x100230, P = 0x100240, OUT = 0x100250;
constexpr u32 S = 0x100260, SEG = 0x100300, SEG2 = 0x100340, Q = 0x100400;

class Geometry : public test::GuestTest {
 protected:
  void triangle(const Vec4& a, const Vec4& b, const Vec4& c) {
    put_vec4(PA, a), put_vec4(PB, b), put_vec4(PC, c);
    call<u32>(INIT, TRI, PA, PB, PC);
  }
  // Needs triangle() first, since TRI is only read here. The 99 and 9 values are markers: a miss
  // has to leave T and N holding them.
  u32 segment(const Vec4& o, const Vec4& d) {
    put_vec4(O, o), put_vec4(D, d);
    put_f32(T, 99.0f);
    put_vec4(N, {9, 9, 9, 9});
    return call<u32>(SEGMENT, TRI, O, D, T, N);
  }
};

TEST_F(Geometry, TriangleInitCopiesCornersAndStoresInverseLength) {
  // This word is the w lane of the first corner's row. The corners passed next have w = 5, so a
  // four-lane copy would overwrite the marker.
  put_u32(TRI + 12, 0xc0c0c0c0);
  triangle({0, 0, 0, 5}, {1, 0, 0, 5}, {0, 1, 0, 5});
  EXPECT_EQ(get_f32(TRI + 48), 1.0f);
  EXPECT_EQ(get_f32(TRI + 16), 1.0f);
  EXPECT_EQ(get_f32(TRI + 36), 1.0f);
  EXPECT_EQ(get_u32(TRI + 12), 0xc0c0c0c0u);  // colour words untouched
  triangle({0, 0, 0, 0}, {2, 0, 0, 0}, {0, 4, 0, 0});
  // The edges (2, 0, 0) and (0, 4, 0) have a cross product of length 8, and 1 / 8 = 0.125. With
  // two equal corners the length is 0 and the reciprocal saturates at FLT_MAX.
  EXPECT_EQ(get_f32(TRI + 48), 0.125f);
  triangle({1, 1, 1, 0}, {1, 1, 1, 0}, {2, 2, 2, 0});  // degenerate
  EXPECT_EQ(get_f32(TRI + 48), FLT_MAX);
  EXPECT_EQ(segment({0.25f, 0.25f, 1, 0}, {0, 0, -2, 0}), 0u);
}

TEST_F(Geometry, SegmentAgainstTheFrontFace) {
  triangle({0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0});
  // t is the fraction of d travelled: from z = 1 with d.z = -2 the plane z = 0 is reached at 0.5.
  // A t slightly above 1 is clamped, but one slightly below 0 is returned as it is.
  struct Case { Vec4 o, d; u32 hit; f32 t; };
  const Case cases[] = {
      {{0.25f, 0.25f, 1, 0}, {0, 0, -2, 0}, 1, 0.5f},
      {{0.25f, 0.25f, -1, 0}, {0, 0, 2, 0}, 0, 0},           // back face
      {{0.25f, 0.25f, 1.0005f, 0}, {0, 0, -1, 0}, 1, 1.0f},  // stops short: t clamped to 1
      {{0.25f, 0.25f, 1.002f, 0}, {0, 0, -1, 0}, 0, 0},      // beyond 1.001
      {{0.25f, 0.25f, -0.0005f, 0}, {0, 0, -1, 0}, 1, -0.0005f},  // starts just past the plane
      {{0.25f, 0.25f, -0.002f, 0}, {0, 0, -1, 0}, 0, 0},
      {{0.5f, 0, 1, 0}, {0, 0, -2, 0}, 1, 0.5f},              // on an edge
      {{0, 0, 1, 0}, {0, 0, -2, 0}, 1, 0.5f},                 // on a corner
      {{0.5f, 0.5f, 1, 0}, {0, 0, -2, 0}, 1, 0.5f},           // on the hypotenuse
      {{0.6f, 0.6f, 1, 0}, {0, 0, -2, 0}, 0, 0},              // outside
      {{-0.1f, 0.2f, 1, 0}, {0, 0, -2, 0}, 0, 0},
      {{0.25f, 0.25f, 0.5f, 0}, {1, 0, 0, 0}, 0, 0},          // parallel
  };
  for (const Case& k : cases) {
    ASSERT_EQ(segment(k.o, k.d), k.hit) << k.o[0] << " " << k.o[1] << " " << k.o[2];
    if (k.hit) {
      EXPECT_FLOAT_EQ(get_f32(T), k.t);
      Vec4 n = get_vec4(N);
      EXPECT_EQ(n[0], 0.0f);
      EXPECT_EQ(n[1], 0.0f);
      EXPECT_EQ(n[2], 1.0f);
    } else {
      EXPECT_EQ(get_f32(T), 99.0f);
      EXPECT_EQ(get_vec4(N)[0], 9.0f);
    }
  }
}

// Closest point of the triangle by brute force in double precision.
std::array<double, 3> reference_closest(const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& p) {
  // Tries a + s(b - a) + t(c - a) on a grid with s + t at most 1, which covers the triangle and
  // its edges. The grid step is 1 / 400 = 0.0025, which the caller's tolerance of 3e-3 has to
  // allow for.
  std::array<double, 3> best{};
  double best_d = 1e300;
  const int steps = 400;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; i + j <= steps; ++j) {
      double s = double(i) / steps, t = double(j) / steps, d2 = 0;
      std::array<double, 3> q;
      for (int k = 0; k < 3; ++k) {
        q[k] = a[k] + s * (b[k] - a[k]) + t * (c[k] - a[k]);
        d2 += (q[k] - p[k]) * (q[k] - p[k]);
      }
      if (d2 < best_d) best_d = d2, best = q;
    }
  return best;
}

TEST_F(Geometry, ClosestPointInEveryRegion) {
  const Vec4 t0 = {0, 0, 0, 0}, t1 = {1, 0, 0, 0}, t2 = {0, 1, 0, 0};
  put_vec4(PA, t0), put_vec4(PB, t1), put_vec4(PC, t2);
  const Vec4 points[] = {
      {0.25f, 0.25f, 5, 0},  {0.9f, 0.3f, 0, 0},   {0.3f, 0.9f, -1, 0},  {-5, -5, 0, 0},
      {5, -1, 0, 0},         {-1, 5, 0, 0},        {-0.5f, 0.5f, 0, 0},  {0.5f, -0.5f, 0, 0},
      {-0.5f, 1.5f, 0, 0},   {1.5f, -0.5f, 0, 0},  {1.2f, 0.1f, 0, 0},   {0.1f, 1.2f, 0, 0},
      {-0.2f, -0.1f, 1, 0},  {-0.1f, -0.2f, 1, 0}, {2, 2, 0, 0},
  };
  for (const Vec4& p : points) {
    put_vec4(P, p);
    call<u32>(CLOSEST, 0u, PA, PB, PC, P, OUT, S, S + 4);
    Vec4 got = get_vec4(OUT);
    auto want = reference_closest(t0, t1, t2, p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3e-3) << p[0] << "," << p[1] << " lane " << k;
    f32 s = get_f32(S), t = get_f32(S + 4);
    EXPECT_GE(s, 0.0f);
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(s + t, 1.0f + 1e-6f);
  }
  // far outside a corner: exactly that corner
  put_vec4(P, {5, -1, 0, 0});
  call<u32>(CLOSEST, 0u, PA, PB, PC, P, OUT, S, S + 4);
  EXPECT_EQ(get_f32(S), 1.0f);
  EXPECT_EQ(get_f32(S + 4), 0.0f);
  // degenerate triangle: T0
  put_vec4(PB, t0), put_vec4(PC, t0);
  put_vec4(P, {3, 4, 5, 0});
  // Both edges are zero vectors, so any finite s and t give the origin, while a NaN from a
  // division by zero would fail the checks.
  call<u32>(CLOSEST, 0u, PA, PB, PC, P, OUT, S, S + 4);
  EXPECT_EQ(get_vec4(OUT)[0], 0.0f);
  EXPECT_EQ(get_vec4(OUT)[1], 0.0f);
}

TEST_F(Geometry, LerpParamsAlongTheEdgeThenTowardB) {
  put_vec4(TRI, {0, 0, 0, 0});
  put_vec4(TRI + 16, {0, 1, 0, 0});
  put_vec4(TRI + 32, {1, 0, 0, 0});
  // u is the clamped projection on the edge from the first to the third vector, v the clamped
  // projection on the line from that edge point to the second. For (0.5, 0.25), u = 0.5 gives
  // (0.5, 0); the way to (0, 1) is (-0.5, 1), so v = 0.25 / 1.25 = 0.2.
  struct Case { Vec4 p; f32 v, u; };
  const Case cases[] = {{{0, 0, 0, 0}, 0, 0}, {{1, 0, 0, 0}, 0, 1}, {{0, 1, 0, 0}, 1, 0},
                        {{0.5f, 0.25f, 0, 0}, 0.2f, 0.5f}, {{2, -1, 0, 0}, 0, 1},
                        {{-1, 3, 0, 0}, 1, 0}};
  for (const Case& k : cases) {
    put_vec4(P, k.p);
    call<u32>(LERP, TRI, P, S, S + 4);
    EXPECT_FLOAT_EQ(get_f32(S), k.v) << k.p[0] << "," << k.p[1];
    EXPECT_FLOAT_EQ(get_f32(S + 4), k.u) << k.p[0] << "," << k.p[1];
  }
  // coincident corners give 0
  put_vec4(TRI + 16, {0, 0, 0, 0});
  put_vec4(TRI + 32, {0, 0, 0, 0});
  put_vec4(P, {1, 1, 1, 0});
  call<u32>(LERP, TRI, P, S, S + 4);
  EXPECT_EQ(get_f32(S), 0.0f);
  EXPECT_EQ(get_f32(S + 4), 0.0f);
}

TEST_F(Geometry, DistancesToPointsAndLines) {
  EXPECT_EQ(call<f32>(DIST_SQ, 1.f, 1.f, 1.f, 2.f, 3.f, 3.f), 9.0f);
  EXPECT_EQ(call<f32>(DIST, 1.f, 1.f, 1.f, 2.f, 3.f, 3.f), 3.0f);
  put_vec4(PA, {0, 0, 0, 0});
  put_vec4(PB, {1, 0, 0, 0});
  struct Case { Vec4 p; f32 d; };
  // The line has no ends: (3, 0, 0) lies past B yet gives 0, and (-4, 0, 3) gives 3 although A is
  // 5 away.
  const Case cases[] = {{{0.5f, 2, 0, 0}, 2}, {{3, 0, 0, 0}, 0}, {{-4, 0, 3, 0}, 3}};
  for (const Case& k : cases) {
    put_vec4(P, k.p);
    EXPECT_EQ(call<f32>(LINE_DIST, PA, PB, P), k.d);
  }
  put_vec4(PB, {0, 0, 0, 0});  // A = B: distance to A
  put_vec4(P, {3, 4, 0, 0});
  EXPECT_EQ(call<f32>(LINE_DIST, PA, PB, P), 5.0f);
}

TEST_F(Geometry, ProjectOntoSegmentInsideOnly) {
  put_vec4(SEG, {0, 0, 0, 0});
  put_vec4(SEG + 16, {2, 0, 0, 0});
  struct Case { Vec4 x, want; };
  // P is replaced by its foot on the segment when the foot lies between the ends, ends included: x
  // = 0 and x = 2 are projected, while x = 3 and x = -1 leave P alone.
  const Case cases[] = {{{1, 1, 0, 0}, {1, 0, 0}}, {{3, 1, 0, 7}, {3, 1, 0, 7}},
                        {{-1, 1, 0, 7}, {-1, 1, 0, 7}}, {{0, 1, 0, 0}, {0, 0, 0}},
                        {{2, 0, 3, 0}, {2, 0, 0}}};
  for (const Case& k : cases) {
    put_vec4(P, k.x);
    call<u32>(PROJECT, SEG, P);
    Vec4 got = get_vec4(P);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], k.want[i], 1e-6) << k.x[0] << " lane " << i;
  }
  put_vec4(P, {1, 1, 0, 0});
  call<u32>(PROJECT, 0u, P);
  EXPECT_EQ(get_vec4(P), (Vec4{1, 1, 0, 0}));
}

TEST_F(Geometry, QueryKeepsTheNearestAcceptableWall) {
  put_vec4(SEG, {0, 0, 0, 0});
  put_vec4(SEG + 16, {2, 0, 0, 0});
  put_vec4(SEG2, {0, -2, 0, 0});
  put_vec4(SEG2 + 16, {2, -2, 0, 0});
  // A nonzero accept_all turns the front-side test off, and a nonzero approach adds a test of dir
  // against the wall. For this wall, which runs toward +x, the front is the side of negative y.
  struct Case { Vec4 x; f32 accept_all, approach; Vec4 dir; bool taken; };
  const Case cases[] = {
      {{1, -1, 0, 0}, 0, 0, {}, true},          // distance exactly R, in front
      {{1, -1.01f, 0, 0}, 0, 0, {}, false},     // beyond R
      {{1, 0.5f, 0, 0}, 0, 0, {}, false},       // behind the wall
      {{1, 0.5f, 0, 0}, 1, 0, {}, true},        // behind, filter off
      {{1, 0, 0.5f, 0}, 0, 0, {}, true},        // straight above
      {{1, 0.02f, 0.9f, 0}, 0, 0, {}, true},    // nearly above, within the tolerance
      {{1, 0.05f, 0.9f, 0}, 0, 0, {}, false},
      {{3, -0.5f, 0, 0}, 1, 0, {}, false},      // beyond an end
      {{1, -0.5f, 0, 0}, 0, 1, {0, 1, 0, 0}, true},   // approaching the wall
      {{1, -0.5f, 0, 0}, 0, 1, {1, 0, 0, 0}, false},  // sliding along it
  };
  // In the two cases 0.9 above the wall, the distance is about 0.9 and within the radius of 1, so
  // the side test alone separates y = 0.02 from y = 0.05.
  for (const Case& k : cases) {
    // Clearing the query also zeroes its result fields, so a rejected wall reads back as address 0
    // and flag 0.
    for (u32 i = 0; i < 160; i += 4) put_u32(Q + i, 0);
    put_vec4(Q + 16, k.x);
    put_f32(Q + 48, 1.0f);
    put_f32(Q + 56, k.accept_all);
    put_vec4(Q + 112, k.dir);
    // Offset 120 is the z lane of the vector at 112, so this write has to come after dir.
    put_f32(Q + 120, k.approach);
    call<u32>(QUERY, SEG, Q);
    EXPECT_EQ(get_u32(Q + 148), k.taken ? 1u : 0u) << k.x[0] << "," << k.x[1] << "," << k.x[2];
    if (k.taken) {
      EXPECT_EQ(get_u32(Q + 144), SEG);
      Vec4 kf = get_vec4(Q + 32);
      EXPECT_NEAR(kf[0], k.x[0], 1e-6);
      EXPECT_EQ(kf[1], 0.0f);
      EXPECT_EQ(kf[2], 0.0f);
    } else {
      EXPECT_EQ(get_u32(Q + 144), 0u);
    }
  }
  // a second wall at exactly the kept distance is not taken; a nearer one is
  for (u32 i = 0; i < 160; i += 4) put_u32(Q + i, 0);
  put_vec4(Q + 16, {1, -1, 0, 0});
  put_f32(Q + 48, 5.0f);
  // The side test is off because (1, -1) lies behind the second wall, at y = -2.
  put_f32(Q + 56, 1.0f);
  call<u32>(QUERY, SEG, Q);
  EXPECT_EQ(get_f32(Q + 128), 1.0f);
  call<u32>(QUERY, SEG2, Q);
  EXPECT_EQ(get_u32(Q + 144), SEG);
  // Q keeps its results between calls, so the kept distance is still 1. From y = -1.5 the second
  // wall is 0.5 away and replaces the first.
  put_vec4(Q + 16, {1, -1.5f, 0, 0});
  call<u32>(QUERY, SEG2, Q);
  EXPECT_EQ(get_u32(Q + 144), SEG2);
  EXPECT_EQ(get_f32(Q + 128), 0.5f);
}

TEST_F(Geometry, WorldRecordAccessors) {
  // The index is the upper half of the word, read as signed: 0xffff gives -1, not 65535.
  put_u32(0x100500, 0xffff0000);
  EXPECT_EQ(call<s32>(ITEM_INDEX, 0x100500u), -1);
  put_u32(0x100500, 0x00050000);
  EXPECT_EQ(call<s32>(ITEM_INDEX, 0x100500u), 5);
  // The world's page map: pages of 0x100 bytes, page 1 in memory at 0x180000.
  constexpr u32 PAGE_TABLE = 0x100600;
  put_u32(guest::PAGEMAP + guest::PM_PAGE, 0x100);
  put_u32(guest::PAGEMAP + guest::PM_PAGE_COUNT, 2);
  put_u32(guest::PAGEMAP + guest::PM_PAGE_TABLE, PAGE_TABLE);
  put_words(PAGE_TABLE, {0x170000, 0x180000});
  put_u32(0x100508, 0);
  call<u32>(FIXUP, 0x100500u);
  EXPECT_EQ(get_u32(0x100508), 0u);  // no reference: nothing to translate
  // 0x140 is page 1 with 0x40 left over, and page 1 starts at 0x180000.
  put_u32(0x100508, 0x140);
  call<u32>(FIXUP, 0x100500u);
  EXPECT_EQ(get_u32(0x100508), 0x180040u);  // the file offset became the address in memory
}

}  // namespace intersect_test

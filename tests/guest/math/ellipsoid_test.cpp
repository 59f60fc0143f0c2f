#include <cfloat>
#include <cmath>

#include "guest/math/geometry.h"
#include "tests/support/guest_fixture.h"

namespace ellipsoid_test {

using test::Vec4;

constexpr u32 SWEEP = 0x21c080, EDGE = 0x21edd0, POINT_IN = 0x21ecf0, QUADRATIC = 0x21f350;
constexpr u32 TRI = 0x100000, SCALE = 0x100100, P = 0x100110, V = 0x100120, BEST = 0x100130;
constexpr u32 N = 0x100140, M = 0x100200, E0 = 0x100300, E1 = 0x100310, ROOT = 0x100320;
constexpr u32 A = 0x100400, B = 0x100410, C = 0x100420, NRM = 0x100430, PT = 0x100440;

class Sweep : public test::GuestTest {
 protected:
  // counter-clockwise seen from above, at height 0
  void triangle(const Vec4& a, const Vec4& b, const Vec4& c) {
    put_vec4(TRI, a), put_vec4(TRI + 16, b), put_vec4(TRI + 32, c);
  }
  void SetUp() override {
    GuestTest::SetUp();
    triangle({0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0});
  }
  u32 sweep(const Vec4& p, const Vec4& v, f32 best, const Vec4& scale = {1, 1, 1, 0}, u32 m = 0) {
    put_vec4(SCALE, scale), put_vec4(P, p), put_vec4(V, v);
    put_f32(BEST, best);
    put_vec4(N, {9, 9, 9, 9});
    u32 sp = reg_u32(ctx, R_SP);
    put_u32(sp, 0xdeadbeef);  // first stack argument: not read
    put_u32(sp + 8, m);
    return call<u32>(SWEEP, TRI, SCALE, P, V, BEST, N);
  }
  void expect_normal(const Vec4& want, double tol = 1e-5) {
    Vec4 n = get_vec4(N);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], want[i], tol) << "lane " << i;
  }
};

TEST_F(Sweep, FaceContactsAndStartContacts) {
  EXPECT_EQ(sweep({2, 2, 3, 0}, {0, 0, -4, 0}, 100), 1u);
  EXPECT_EQ(get_f32(BEST), 0.5f);
  expect_normal({0, 0, 1});

  EXPECT_EQ(sweep({2, 2, -3, 0}, {0, 0, 4, 0}, 100), 0u);  // one-sided
  EXPECT_EQ(get_f32(BEST), 100.0f);

  EXPECT_EQ(sweep({2, 2, 1, 0}, {0, 0, -4, 0}, 100), 1u);  // resting: 0 / -4
  EXPECT_EQ(f32_bits(get_f32(BEST)), 0x80000000u);

  EXPECT_EQ(sweep({2, 2, 0.6f, 0}, {0, 0, -4, 0}, 100), 1u);  // sunk
  EXPECT_FLOAT_EQ(get_f32(BEST), -0.4f);
  expect_normal({0, 0, 1});

  EXPECT_EQ(sweep({2, 2, 3, 0}, {0, 0, 0, 0}, 100), 0u);  // no sweep, no contact
}

TEST_F(Sweep, EdgeAndCornerContacts) {
  // plane contact beside edge C-A: the edge is met when the centre is 1 from the line x = z = 0
  EXPECT_EQ(sweep({-0.5f, 5, 3, 0}, {0, 0, -4, 0}, 100), 1u);
  EXPECT_NEAR(get_f32(BEST), (3 - std::sqrt(0.75)) / 4, 1e-6);
  expect_normal({-0.5f, 0, std::sqrt(0.75f)});

  // beyond corner A
  EXPECT_EQ(sweep({-0.5f, -0.5f, 3, 0}, {0, 0, -4, 0}, 100), 1u);
  EXPECT_NEAR(get_f32(BEST), (3 - std::sqrt(0.5)) / 4, 1e-6);
  expect_normal({-0.5f, -0.5f, std::sqrt(0.5f)});

  // edge reached only at t = 1.5, after the plane contact within the sweep
  EXPECT_EQ(sweep({-2.5f, 5, 1.5f, 0}, {1, 0, -1, 0}, 100), 1u);
  EXPECT_NEAR(get_f32(BEST), 1.5f, 1e-5);
  expect_normal({-1, 0, 0});
}

TEST_F(Sweep, BestParameterOnlyDecreases) {
  struct Case { f32 height, best; u32 hit; f32 after; };
  const Case cases[] = {
      {2.5f, 0.2f, 0, 0.2f},   // contact at 0.3 is later
      {2.0f, 0.2f, 1, 0.2f},   // contact at 0.2 exactly
      {0.6f, -0.1f, 1, -0.4f}, // deeper start contact replaces a shallower one
      {0.95f, -0.1f, 0, -0.1f},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(sweep({2, 2, k.height, 0}, {0, 0, -5, 0}, k.best), k.hit) << k.height;
    EXPECT_FLOAT_EQ(get_f32(BEST), k.after) << k.height;
  }
  // a start contact known: edges and corners are not swept
  EXPECT_EQ(sweep({-0.5f, 5, 3, 0}, {0, 0, -4, 0}, -0.1f), 0u);
  EXPECT_EQ(get_f32(BEST), -0.1f);
}

TEST_F(Sweep, ScaleAndPlacingMatrix) {
  // ellipsoid with radii (2, 2, 0.5): contact when the centre is 0.5 above the plane
  EXPECT_EQ(sweep({2, 2, 3, 0}, {0, 0, -4, 0}, 100, {0.5f, 0.5f, 2, 0}), 1u);
  EXPECT_FLOAT_EQ(get_f32(BEST), 0.625f);
  expect_normal({0, 0, 1});
  EXPECT_EQ(get_vec4(P), (Vec4{1, 1, 6, 0}));
  EXPECT_EQ(get_vec4(V), (Vec4{0, 0, -8, 0}));

  // scaled in place even without a contact
  EXPECT_EQ(sweep({2, 2, -3, 7}, {0, 0, 4, 7}, 100, {2, 3, 0.5f, 0}), 0u);
  EXPECT_EQ(get_vec4(P), (Vec4{4, 6, -1.5f, 7}));
  EXPECT_EQ(get_vec4(V), (Vec4{0, 0, 2, 7}));

  put_mat4(M, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}});
  EXPECT_EQ(sweep({2, 2, 13, 0}, {0, 0, -4, 0}, 100, {1, 1, 1, 0}, M), 1u);
  EXPECT_EQ(get_f32(BEST), 0.5f);
  EXPECT_EQ(sweep({2, 2, 3, 0}, {0, 0, -4, 0}, 100, {1, 1, 1, 0}, 0), 1u);
  EXPECT_EQ(get_f32(BEST), 0.5f);
}

TEST_F(Sweep, QuadraticLowestRoot) {
  struct Case { f32 a, b, c; u32 found; f32 root; };
  const Case cases[] = {{1, -3, 2, 1, 1}, {1, 1, -2, 1, 1}, {1, 3, 2, 0, 0}, {1, 0, 1, 0, 0},
                        {1, -2, 1, 1, 1}, {0, -1, 1, 1, FLT_MAX}};
  for (const Case& k : cases) {
    put_f32(ROOT, -7.0f);
    EXPECT_EQ(call<u32>(QUADRATIC, k.a, k.b, k.c, ROOT), k.found) << k.a << " " << k.b << " " << k.c;
    EXPECT_EQ(get_f32(ROOT), k.found ? k.root : -7.0f);
  }
}

TEST_F(Sweep, EdgeHelperDegenerateCases) {
  // centre exactly on the edge's line: zero normal, g = -r
  put_vec4(P, {1, 0, 0, 0}), put_vec4(V, {0, 0, -1, 0});
  put_vec4(E0, {0, 0, 0, 0}), put_vec4(E1, {2, 0, 0, 0});
  put_f32(BEST, 5);
  EXPECT_EQ(call<u32>(EDGE, P, V, E0, E1, N, BEST, 1.0f), 1u);
  EXPECT_EQ(get_f32(BEST), -1.0f);
  EXPECT_EQ(get_vec4(N)[0], 0.0f);
  EXPECT_EQ(get_vec4(N)[2], 0.0f);
  // zero-length edge: the corner's distance whatever it is
  put_vec4(P, {0, 0, 7, 0}), put_vec4(E1, {0, 0, 0, 0});
  put_f32(BEST, 100);
  EXPECT_EQ(call<u32>(EDGE, P, V, E0, E1, N, BEST, 1.0f), 1u);
  EXPECT_EQ(get_f32(BEST), 6.0f);
}

TEST_F(Sweep, PointInTriangleBoundaryCountsInside) {
  put_vec4(A, {0, 0, 0, 0}), put_vec4(B, {1, 0, 0, 0}), put_vec4(C, {0, 1, 0, 0});
  put_vec4(NRM, {0, 0, 1, 0});
  struct Case { Vec4 p; u32 in; };
  const Case cases[] = {{{0.2f, 0.2f, 5, 0}, 1}, {{0.5f, 0, 0, 0}, 1}, {{0, 0, 0, 0}, 1},
                        {{0.5f, 0.5f, -2, 0}, 1}, {{0.6f, 0.6f, 0, 0}, 0}, {{-0.1f, 0.5f, 0, 0}, 0}};
  for (const Case& k : cases) {
    put_vec4(PT, k.p);
    EXPECT_EQ(call<u32>(POINT_IN, A, B, C, NRM, PT), k.in) << k.p[0] << "," << k.p[1];
  }
}

}  // namespace ellipsoid_test

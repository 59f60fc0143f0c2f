#include <bit>
#include <cfloat>
#include <cmath>

#include "guest/math/geometry.h"
#include "tests/guest/math/frustum_tables.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

namespace frustum_test {

using test::Mat4;
using test::Vec4;

constexpr u32 SET_FOV = 0x1afc30, SET_RECT = 0x1afe30, UPDATE = 0x1b0360;
constexpr u32 SPHERE = 0x1b0650, BOX = 0x1b06c0;
constexpr u32 F = 0x100000, M = 0x100400, V = 0x100500, BMIN = 0x100510, BMAX = 0x100520;
constexpr u32 FLAGS = 0x100530, R1 = 0x100600, R2 = 0x100610, DIRS = 0x100700;

class Frustum : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    test::plant_frustum_tables();
  }
  // fov pi/2, factors 1, near 1, far 100, then the planes for m.
  void build(const Mat4& m) {
    call<u32>(SET_FOV, F, 1.5707964f, 1.0f, 1.0f, 1.0f, 100.0f);
    put_mat4(M, m);
    call<u32>(UPDATE, F, M);
  }
  s32 box(const Vec4& lo, const Vec4& hi) {
    put_vec4(BMIN, lo), put_vec4(BMAX, hi);
    put_u32(FLAGS, 0xffffffff);
    return call<s32>(BOX, F, BMIN, BMAX, FLAGS);
  }
  s32 sphere(const Vec4& c, f32 r) {
    put_vec4(V, c);
    return call<s32>(SPHERE, F, V, r);
  }
};

TEST_F(Frustum, FieldOfViewCorners) {
  call<u32>(SET_FOV, F, 1.5707964f, 1.0f, 1.0f, 1.0f, 100.0f);
  const Vec4 want[8] = {{-1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, -1, 0}, {-1, 1, -1, 0},
                        {-100, 100, 100, 0}, {100, 100, 100, 0}, {100, 100, -100, 0},
                        {-100, 100, -100, 0}};
  for (u32 i = 0; i < 8; ++i) {
    Vec4 got = get_vec4(F + 16 * i);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[i][k], 1e-4) << i << " " << k;
  }
  EXPECT_EQ(get_vec4(F + 128), (Vec4{0, 50.5f, 0, 0}));
  EXPECT_EQ(get_f32(F + 440), 1.5707964f);
  EXPECT_EQ(get_f32(F + 444), 1.0f);
  EXPECT_EQ(get_f32(F + 448), 1.0f);
}

TEST_F(Frustum, RectangleCornersLimitsAndShape) {
  put_vec4(R1, {-0.5f, 1, -0.25f, 0});
  put_vec4(R2, {0.5f, 1, 0.25f, 0});
  const Vec4 dirs[8] = {{-0.1f, 1, 0.1f, 0}, {0.1f, 1, 0.1f, 0}, {0.1f, 1, -0.1f, 0},
                        {-0.1f, 1, -0.1f, 0}, {1, 0, 1, 0}, {0.3f, 0, 0.1f, 0},
                        {1, 0, 1, 0}, {0.2f, 0, 0.2f, 0}};
  for (u32 i = 0; i < 8; ++i) put_vec4(DIRS + 16 * i, dirs[i]);
  call<u32>(SET_RECT, F, R1, R2, DIRS, 2.0f, 10.0f);
  for (u32 i = 0; i < 4; ++i) {
    Vec4 got = get_vec4(F + 16 * i);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], dirs[i][k] * 2.0f);
  }
  // far corners on y = 1, limited only where they exceed the positive limit, then scaled
  const Vec4 far[4] = {{-5, 10, 2.5f, 0}, {3, 10, 1, 0}, {5, 10, -2.5f, 0}, {-5, 10, -2.5f, 0}};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_vec4(F + 64 + 16 * i), far[i]) << i;
  Vec4 centre = get_vec4(F + 128);
  EXPECT_FLOAT_EQ(centre[0], (-0.2f + 0.2f + 0.2f - 0.2f - 5 + 3 + 5 - 5) * 0.125f);
  EXPECT_FLOAT_EQ(centre[1], (8.0f + 40.0f) * 0.125f);
  EXPECT_EQ(get_f32(F + 444), 2.0f);
  EXPECT_EQ(get_f32(F + 448), 1.0f);
  // larger cosine of the two pairs of opposite side edges
  auto edge = [&](int a, int b) {
    Vec4 p = get_vec4(F + 16 * a), q = get_vec4(F + 16 * b);
    double v[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
  };
  auto cosine = [](std::array<double, 3> a, std::array<double, 3> b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  double l = cosine(edge(7, 3), edge(4, 0)), r = cosine(edge(6, 2), edge(5, 1));
  EXPECT_NEAR(get_f32(F + 440), std::max(l, r), 1e-5);
}

TEST_F(Frustum, VolumePlanesAndSelectors) {
  build(math_test::IDENTITY);
  EXPECT_EQ(get_vec4(F + 176), (Vec4{-1, 1, 1, 1}));
  Vec4 lo = get_vec4(F + 144), hi = get_vec4(F + 160);
  EXPECT_NEAR(lo[0], -100, 1e-3);
  EXPECT_NEAR(lo[1], 1, 1e-6);
  EXPECT_NEAR(hi[1], 100, 1e-3);
  EXPECT_EQ(lo[3], 0.0f);
  EXPECT_EQ(get_vec4(F + 304), (Vec4{0, 50.5f, 0, 1}));
  const Vec4 planes[6] = {{0, -1, 0, 1}, {0, 1, 0, -100}, {-0.70710677f, -0.70710677f, 0, 0},
                          {0.70710677f, -0.70710677f, 0, 0}, {0, -0.70710677f, 0.70710677f, 0},
                          {0, -0.70710677f, -0.70710677f, 0}};
  for (u32 k = 0; k < 6; ++k) {
    Vec4 got = get_vec4(F + 320 + 16 * k);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], planes[k][i], 2e-4) << k << " " << i;
  }
  // near plane -y: smallest at the first corner with y from the maximum, largest at corner 0
  EXPECT_EQ(get_u16(F + 416), 2);
  EXPECT_EQ(get_u16(F + 418), 0);
  // right plane x - y: smallest at corner 2 (x min, y max), largest at corner 1
  EXPECT_EQ(get_u16(F + 416 + 12), 2);
  EXPECT_EQ(get_u16(F + 418 + 12), 1);
}

TEST_F(Frustum, SphereTouchingFromOutsidePasses) {
  build(math_test::IDENTITY);
  EXPECT_EQ(sphere({0, 1, 0, 0}, 0), 1);         // on the near plane
  EXPECT_EQ(sphere({0, 0.9999f, 0, 0}, 0), 0);   // just beyond it
  EXPECT_EQ(sphere({0, 0.5f, 0, 0}, 0.5f), 1);   // touching from outside
  EXPECT_EQ(sphere({0, 0.4f, 0, 0}, 0.5f), 0);
  EXPECT_EQ(sphere({0, 50, 0, 0}, 0), 1);
  EXPECT_EQ(sphere({80, 50, 0, 0}, 21.5f), 1);   // right plane at 30/sqrt(2)
  EXPECT_EQ(sphere({80, 50, 0, 0}, 21.0f), 0);
}

TEST_F(Frustum, BoxResultsAndClipFlags) {
  build(math_test::IDENTITY);
  struct Case { Vec4 lo, hi; s32 result; u32 flags; };
  const Case cases[] = {
      {{-1, 150, -1, 0}, {1, 160, 1, 0}, 0, 2},         // beyond the far end of the box
      {{-1, 0.2f, -1, 0}, {1, 0.5f, 1, 0}, 0, 1},       // before the near end
      {{-1, 10, 150, 0}, {1, 20, 160, 0}, 0, 4},        // above
      {{-1, 10, -160, 0}, {1, 20, -150, 0}, 0, 16},     // below
      {{150, 10, -1, 0}, {160, 20, 1, 0}, 0, 8},        // right of it
      {{-160, 10, -1, 0}, {-150, 20, 1, 0}, 0, 32},     // left of it
      {{-1, 10, -1, 0}, {1, 20, 1, 0}, 2, 0},           // inside
      {{40, 50, -1, 0}, {60, 55, 1, 0}, 1, 8},          // across the right plane only
      {{-1, 90, -1, 0}, {1, 99.5f, 1, 0}, 2, 0},
      {{-1, 90, -1, 0}, {1, 110, 1, 0}, 1, 2},          // across the far plane
      {{-30, 20, -1, 0}, {30, 30, 1, 0}, 1, 12},        // across left and right
      {{70, 10, -1, 0}, {90, 20, 1, 0}, 0, 0},          // wholly outside the right plane
  };
  for (const Case& k : cases) {
    EXPECT_EQ(box(k.lo, k.hi), k.result) << k.lo[0] << "," << k.lo[1] << "," << k.lo[2];
    EXPECT_EQ(get_u32(FLAGS), k.flags) << k.lo[0] << "," << k.lo[1] << "," << k.lo[2];
  }
}

TEST_F(Frustum, SilhouetteRejectsABoxBesideATurnedVolume) {
  // turned 30 degrees about z, then 20 degrees about x
  const f32 ca = std::cos(0.5235988f), sa = std::sin(0.5235988f);
  const f32 cb = std::cos(0.34906584f), sb = std::sin(0.34906584f);
  build({{{ca, sa * cb, sa * sb, 0}, {-sa, ca * cb, ca * sb, 0}, {0, -sb, cb, 0}, {0, 0, 0, 1}}});
  for (u32 a = 0; a < 3; ++a) {
    s32 count = s32(get_u32(F + 464 + 128 * a + 120));
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 6);
  }
  // it straddles two planes and lies in the bounding box, yet misses the volume
  EXPECT_EQ(box({-50.8f, 48.9f, 125.8f, 0}, {-43.9f, 55.8f, 132.8f, 0}), 0);
  u32 straddled = get_u32(FLAGS);
  EXPECT_GE(std::popcount(straddled), 2);
  // without the silhouette lines the plane tests alone call it crossing
  for (u32 a = 0; a < 3; ++a) put_u32(F + 464 + 128 * a + 120, 0);
  EXPECT_EQ(box({-50.8f, 48.9f, 125.8f, 0}, {-43.9f, 55.8f, 132.8f, 0}), 1);
  EXPECT_EQ(get_u32(FLAGS), straddled);
  call<u32>(UPDATE, F, M);
  // a box around the world centre is inside
  Vec4 w = get_vec4(F + 304);
  EXPECT_EQ(box({w[0] - 1, w[1] - 1, w[2] - 1, 0}, {w[0] + 1, w[1] + 1, w[2] + 1, 0}), 2);
}

// Table entries past what they index (a corner index of 8 or more, a plane index of 6 or more,
// a coordinate of 3) name nothing: what they would build is left out with one line, and nothing
// past the world corners or the planes is read; a silhouette count past a block's six lines, and
// selectors past the eight corners, read no more than the record holds.
TEST_F(Frustum, TableIndicesPastTheirTablesBuildNothing) {
  struct Case {
    const char* what;
    u32 at, word;
  } cases[] = {{"a plane's corner", 0x3731e0 + 4, 9},
               {"an edge's plane", 0x373230 + 8 * 3 + 4, 6},
               {"an edge's corner", 0x373290 + 8 * 5, 0x40000},
               {"an axis pair's coordinate", 0x3731c0 + 4, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::plant_frustum_tables();
    put_u32(k.at, k.word);
    for (u32 a = F + 1024; a < F + 1024 + 256; a += 4) put_u32(a, 0x7f7fffff);
    testing::internal::CaptureStderr();
    build(math_test::IDENTITY);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[frustum] table index ", 0), 0u) << err;
    for (u32 a = 0; a < 3; ++a) EXPECT_LE(get_u32(F + 464 + 128 * a + 120), 6u);
    EXPECT_NE(box({-1, 10, -1, 0}, {1, 20, 1, 0}), 0);  // a box inside is not rejected
  }
  // The first plane built from a corner index of 9 is left out: (0, 0, 0, 0).
  test::plant_frustum_tables();
  put_u32(0x3731e0 + 4, 9);
  testing::internal::CaptureStderr();
  build(math_test::IDENTITY);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_vec4(F + 320), (Vec4{0, 0, 0, 0}));
  // A record whose counts and selectors no build gave: no line past the six, no corner past 7.
  test::plant_frustum_tables();
  build(math_test::IDENTITY);
  for (u32 a = 0; a < 3; ++a) put_u32(F + 464 + 128 * a + 120, 0x40000);
  for (u32 k = 0; k < 6; ++k) put_u32(F + 416 + 4 * k, get_u32(F + 416 + 4 * k) | 0xfff8fff8u);
  EXPECT_EQ(box({-1, 10, -1, 0}, {1, 20, 1, 0}), 2);
  EXPECT_EQ(box({70, 10, -1, 0}, {90, 20, 1, 0}), 0);
}

}  // namespace frustum_test

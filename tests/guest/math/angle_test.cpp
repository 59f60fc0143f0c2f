/*
 * Calls guest routines for angles and points by their entry addresses, with vectors planted in
 * guest memory and results read back from registers or out-pointers. Headings here are measured
 * from +y and grow towards -x, so heading h points along (-sin h, cos h); the spherical pair
 * instead counts its flat angle from +x. The routines use approximated trigonometry, so exact
 * comparisons pin its very results, and near ones stand where only the geometry matters.
 */
#include "guest/math/math_approx.h"
#include "tests/support/guest_fixture.h"

namespace angle_test {

using test::Vec4;

constexpr u32 LERP = 0x1b1fe0, LERP_WRAPPED = 0x1b0e30, ANGLE_TO = 0x1b0ff0, ANGLE_BETWEEN = 0x1b1700;
constexpr u32 IN_CONE = 0x1b11d0, STEP = 0x1b0f70, CLOSEST = 0x1b1550, MOVE = 0x1b0d30;
constexpr u32 TO_SPHERICAL = 0x1b1930, FROM_SPHERICAL = 0x1b1b20;
// The vectors are 16 bytes apart, a quadword each, and the three float results start right behind
// OUT, so no slot overlaps another.
constexpr u32 P = 0x100000, Q = 0x100010, R = 0x100020, OUT = 0x100030, F1 = 0x100040, F2 = 0x100044,
              F3 = 0x100048;
constexpr f32 PI = 3.1415927f, HALF_PI = 1.5707964f, TWO_PI = 6.2831855f;

using Angles = test::GuestTest;

TEST_F(Angles, Interpolation) {
  struct Case {
    u32 entry;
    f32 from, to, t, want;
  } cases[] = {
      {LERP, 3.0f, -3.0f, 0.5f, PI},          // the short way across pi
      {LERP, 0.0f, 10.0f, 1.0f, 3.7168145f},  // one correction only
      {LERP, 1.0f, 2.0f, 0.25f, 1.25f},
      {LERP, 0.0f, PI, 1.0f, PI},             // pi itself is not wrapped
      {LERP, 0.0f, -PI, 1.0f, -PI},
  };
  for (const auto& k : cases) EXPECT_EQ(call<f32>(k.entry, k.from, k.to, k.t), k.want) << k.from << " " << k.to;
  // The step takes the short way, 2 pi - 6 = 0.2831855, but the sum is left above pi.
  EXPECT_EQ(call<f32>(LERP_WRAPPED, 3.0f, -3.0f, 1.0f, 1.0f), 3.2831855f);
  // The start is wrapped first, 7 to 0.7168, and the two factors of 0.5 act together as 0.25.
  EXPECT_EQ(call<f32>(LERP_WRAPPED, 7.0f, 0.0f, 0.5f, 0.5f), 7.0f - TWO_PI + 0.25f * (0.0f - (7.0f - TWO_PI)));
}

TEST_F(Angles, HeadingsInThePlane) {
  put_vec4(P, {0, 0, 0, 0});
  struct Case {
    Vec4 target;
    f32 to;
  } cases[] = {{{1, 0, 0, 0}, -HALF_PI}, {{-1, 0, 0, 0}, HALF_PI}, {{0, 1, 0, 0}, 0.0f},
               {{0, -1, 0, 0}, -PI},     {{0, 0, 5, 0}, 0.0f}};
  // Straight behind gives -pi, not +pi, and a target that differs in z alone gives 0.
  for (const auto& k : cases) {
    put_vec4(Q, k.target);
    EXPECT_EQ(call<f32>(ANGLE_TO, P, Q), k.to) << k.target[0] << " " << k.target[1];
  }
  put_vec4(Q, {1, 1, 0, 0});
  EXPECT_NEAR(call<f32>(ANGLE_TO, P, Q), -PI / 4, 1e-4f);
  put_vec4(Q, {-1, -1, 0, 0});
  EXPECT_NEAR(call<f32>(ANGLE_TO, P, Q), 3 * PI / 4, 1e-4f);

  put_vec4(Q, {0, -1, 0, 0});
  EXPECT_EQ(call<f32>(ANGLE_BETWEEN, Q, P), PI);
  // A heading a hair below 0 comes out as 2 pi itself, so the upper end of this range can be
  // reached.
  put_vec4(Q, {0.0000001f, 1, 0, 0});
  EXPECT_EQ(call<f32>(ANGLE_BETWEEN, Q, P), TWO_PI);
  put_vec4(Q, {-1, 0, 0, 0});
  EXPECT_EQ(call<f32>(ANGLE_BETWEEN, Q, P), HALF_PI);
}

TEST_F(Angles, HeadingCone) {
  put_vec4(P, {0, 0, 0, 0});
  put_vec4(Q, {0, 0, 0, 0});
  // coincident: the half angle is compared with acos(0) = 1.5707288, strictly
  EXPECT_TRUE(call<bool>(IN_CONE, P, Q, 0.3f, 1.5707289f));
  EXPECT_FALSE(call<bool>(IN_CONE, P, Q, 0.3f, 1.5707288f));
  put_vec4(Q, {0, 1, 0, 0});
  // Even dead ahead the approximated angle is not 0: it lies between 0.002 and 0.01.
  EXPECT_FALSE(call<bool>(IN_CONE, P, Q, 0.0f, 0.002f));
  EXPECT_TRUE(call<bool>(IN_CONE, P, Q, 0.0f, 0.01f));
  // heading pi/2 points along -x
  put_vec4(Q, {-3, 0, 0, 0});
  EXPECT_TRUE(call<bool>(IN_CONE, P, Q, HALF_PI, 0.01f));
  EXPECT_FALSE(call<bool>(IN_CONE, P, Q, -HALF_PI, 0.01f));
  // a z difference widens the angle
  put_vec4(Q, {0, 1, 1, 0});
  // One up for one forward is 45 degrees, 0.785, between the two half angles tried.
  EXPECT_FALSE(call<bool>(IN_CONE, P, Q, 0.0f, 0.7f));
  EXPECT_TRUE(call<bool>(IN_CONE, P, Q, 0.0f, 0.8f));
}

TEST_F(Angles, StepTowardAndClosestPoint) {
  put_vec4(P, {1, 1, 1, 7});
  put_vec4(Q, {4, 5, 1, 9});  // 5 away
  // The reach is the product of the last two arguments, 2.5 * 2 = 5.
  call<u32>(STEP, OUT, P, Q, 2.5f, 2.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{4, 5, 1, 9}));  // exactly the limit: the whole target
  call<u32>(STEP, OUT, P, Q, 1.0f, 2.0f);
  Vec4 got = get_vec4(OUT);
  // A reach of 2 out of 5 covers 0.4 of the way: 1 + 0.4 * 3 and 1 + 0.4 * 4.
  EXPECT_NEAR(got[0], 2.2f, 1e-6f);
  EXPECT_NEAR(got[1], 2.6f, 1e-6f);
  EXPECT_EQ(got[2], 1.0f);
  call<u32>(STEP, OUT, P, Q, 0.0f, 2.0f);
  got = get_vec4(OUT);
  EXPECT_EQ((Vec4{got[0], got[1], got[2], 0}), (Vec4{1, 1, 1, 0}));

  // segment A = (0,0,0) .. B = (4,0,0)
  put_vec4(Q, {0, 0, 0, 11});
  // The differing w values, 11 and 12, show which end was copied when the point projects outside
  // the segment.
  put_vec4(R, {4, 0, 0, 12});
  struct Case {
    Vec4 p, closest;
    f32 along;
  } cases[] = {{{9, 3, 0, 0}, {4, 0, 0, 12}, 4.0f},
               {{-2, 3, 0, 0}, {0, 0, 0, 11}, 0.0f},
               {{1, 3, 0, 0}, {1, 0, 0, 0}, 1.0f}};
  for (const auto& k : cases) {
    put_vec4(P, k.p);
    call<u32>(CLOSEST, P, Q, R, F1, 0u, OUT, F2);
    // F1 receives the segment's length, F2 the clamped distance from A to the closest point.
    EXPECT_EQ(get_f32(F1), 4.0f);
    got = get_vec4(OUT);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], k.closest[i]) << k.p[0];
    if (k.closest[3] != 0) {
      EXPECT_EQ(got[3], k.closest[3]);  // whole quadword copies
    }
    EXPECT_EQ(get_f32(F2), k.along);
  }
  // With both ends equal the length is 0, and the result must still be the end point rather than a
  // quotient by zero.
  put_vec4(R, {0, 0, 0, 11});
  put_vec4(P, {1, 3, 0, 0});
  call<u32>(CLOSEST, P, Q, R, F1, 0u, OUT, F2);
  EXPECT_EQ(get_f32(F1), 0.0f);
  EXPECT_EQ(get_f32(F2), 0.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 11}));
}

TEST_F(Angles, MoveAlongHeading) {
  put_vec4(P, {1, 2, 3, 4});
  // The guest routine must hand the stack pointer back as it found it.
  u32 sp = reg_u32(ctx, R_SP);
  call<u32>(MOVE, OUT, P, 10.0f, 0.0f);
  EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  const f32 c0 = 0.99999768f;
  Vec4 got = get_vec4(OUT);
  EXPECT_EQ(got[0], 1.0f);
  // The approximated cosine of 0 is slightly under 1 and enters squared, so ten units forward fall
  // just short of y = 12.
  EXPECT_EQ(got[1], 2.0f + 10.0f * (c0 * c0));
  EXPECT_EQ(got[2], 3.0f);
  // The start's w of 4 is not carried over.
  EXPECT_EQ(got[3], 0.0f);
  call<u32>(MOVE, OUT, P, 2.0f, HALF_PI);  // along -x
  got = get_vec4(OUT);
  EXPECT_NEAR(got[0], -1.0f, 1e-5f);
  EXPECT_NEAR(got[1], 2.0f, 1e-5f);
}

TEST_F(Angles, Spherical) {
  // The results are radius, flat angle and angle from +z, so straight down gives pi for the last.
  put_vec4(P, {0, 0, -2, 0});
  call<u32>(TO_SPHERICAL, P, F1, F2, F3);
  EXPECT_EQ(get_f32(F1), 2.0f);
  EXPECT_EQ(get_f32(F2), 0.0f);
  EXPECT_EQ(get_f32(F3), PI);
  put_vec4(P, {0, 0, 0, 0});
  call<u32>(TO_SPHERICAL, P, F1, F2, F3);
  EXPECT_EQ(get_f32(F1), 0.0f);
  EXPECT_EQ(get_f32(F2), 0.0f);
  EXPECT_EQ(get_f32(F3), 0.0f);
  // The sign of a zero x counts: -0 turns the flat angle from 0 to pi.
  put_vec4(P, {-0.0f, 0, 1, 0});
  call<u32>(TO_SPHERICAL, P, F1, F2, F3);
  EXPECT_EQ(get_f32(F2), PI);
  put_vec4(P, {0, -3, 4, 0});
  call<u32>(TO_SPHERICAL, P, F1, F2, F3);
  EXPECT_EQ(get_f32(F1), 5.0f);
  EXPECT_NEAR(get_f32(F2), -HALF_PI, 1e-4f);

  // A marker in w shows that only x, y and z are written.
  put_u32(OUT + 12, 0xabcdef01);
  call<u32>(FROM_SPHERICAL, OUT, 2.0f, 0.0f, PI);
  EXPECT_EQ(get_f32(OUT), 0.0f);
  EXPECT_EQ(get_f32(OUT + 4), 0.0f);
  EXPECT_NEAR(get_f32(OUT + 8), -1.999995f, 1e-6f);
  EXPECT_EQ(get_f32(OUT + 8), guest::math_cos_approx(PI) * 2.0f);  // -0.9999976 times the radius
  EXPECT_EQ(get_u32(OUT + 12), 0xabcdef01u);
}

}  // namespace angle_test

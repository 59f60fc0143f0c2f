// The kind objects' vector routines, on the worked values and edge cases.
#include "guest/math/math.h"
#include "guest/script_types_3/script_types_3.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

using KindVectorTest = KindTest;

TEST_F(KindVectorTest, FastSineOnItsWorkedValues) {
  // These are the routine's own values, not the true sine: sin 1 is 0.84147, but 0.84156 is
  // expected, far outside the 2e-6 allowed, so a library sine would fail here. The angle 10 lies
  // beyond pi and covers the wrapping.
  const std::pair<f32, f32> cases[] = {{0.0f, 0.0f},          {1.5707964f, 0.9999977f},
                                       {-1.5707964f, -0.9999976f}, {3.1415927f, 0.0f},
                                       {1.0f, 0.84156f},      {10.0f, -0.5440968f}};
  for (auto [x, s] : cases) EXPECT_NEAR(kobj_fast_sin(ctx, x), s, 2e-6f) << x;
}

TEST_F(KindVectorTest, HeadingAngleOnItsWorkedValues) {
  struct Case {
    f32 x, y, angle;
  };
  // The angle is 0 along -y and grows towards +x, reaching a quarter turn at (1, 0). Straight
  // along +y gives -pi, not +pi, and the zero vector gives 0.
  const Case cases[] = {{0, -1, 0.0f},        {1, 0, 1.5707964f},  {-1, 0, -1.5707964f},
                        {1, -1, 0.7854096f},  {1, 1, 2.356183f},   {0, 1, -3.1415927f},
                        {0, 0, 0.0f}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(kobj_heading_angle(ctx, k.x, k.y), k.angle) << k.x << "," << k.y;
}

TEST_F(KindVectorTest, TargetPointByTheTargetsClass) {
  put_words(STB1_CLASS, {0, script_test::GAME_OBJECT_CLASS});
  const u32 prop = bare(1), plain = bare(2);
  put_u32(prop + KOB_DESCRIPTOR, STB1_CLASS);
  put_mat4(prop + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  put_u32(prop + STB1_DEF, DEF);
  // The pivot is (1, 0, 2) and the matrix does not turn it, so the result is (4, 5, 6) + (1, 0, 2)
  // = (5, 5, 8). The plain object gives its position field instead.
  put_f32(DEF + SDEF_PIVOT, 1.0f);
  put_f32(DEF + SDEF_PIVOT + 8, 2.0f);
  put_u32(plain + KOB_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
  put_vec4(plain + KOB_POSITION, {7, 8, 9, 1});
  kobj_target_point(ctx, OUT, prop);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{5, 5, 8, 1}));  // the translation, moved by the pivot
  kobj_target_point(ctx, OUT, plain);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{7, 8, 9, 1}));
}

TEST_F(KindVectorTest, RandomOffsetsDrawHeightThenDistance) {
  const u32 o = bare(0);
  put_f32(OUT, 9.0f);
  put_f32(OUT + 4, 9.0f);
  kobj_random_offsets(ctx, o, OUT, OUT + 4);  // no definition
  EXPECT_EQ(get_f32(OUT), 0.0f);
  EXPECT_EQ(get_f32(OUT + 4), 0.0f);
  put_u32(o + KOB_DEFINITION, DEF);
  // The distance limits 0 and 1 leave the draw unscaled, so the second result is the second random
  // number itself and shows the order of the draws.
  put_words(DEF + KDEF_HEIGHT_LOW, {f32_bits(1.0f), f32_bits(3.0f), f32_bits(0.0f), f32_bits(1.0f)});
  const u32 seed = sound_test::seed_giving(0.25);
  put_u32(sound_test::RANDOM_SEED, seed);
  kobj_random_offsets(ctx, o, OUT, OUT + 4);
  EXPECT_EQ(get_f32(OUT), 1.5f);  // (3 - 1) x 0.25 + 1
  EXPECT_EQ(get_f32(OUT + 4), sound_test::lcg_float(sound_test::lcg_next(sound_test::lcg_next(seed))));
}

TEST_F(KindVectorTest, AimPointWithoutOffsetsReachesTheTarget) {
  const u32 o = bare(0);
  put_vec4(VECS, {1, 1, 1, 1});
  put_vec4(VECS + 16, {4, 5, 1, 1});
  kobj_aim_point(ctx, o, VECS, VECS + 16, OUT);
  const auto out = get_vec4(OUT);
  EXPECT_NEAR(out[0], 4.0f, 1e-5f);
  EXPECT_NEAR(out[1], 5.0f, 1e-5f);
  EXPECT_EQ(out[2], 1.0f);
  // From and to the same point: the zero direction leaves the start, z from the target.
  kobj_aim_point(ctx, o, VECS, VECS, OUT);
  EXPECT_EQ(get_f32(OUT), 1.0f);
  EXPECT_EQ(get_f32(OUT + 4), 1.0f);
  EXPECT_EQ(get_f32(OUT + 8), 1.0f);
}

TEST_F(KindVectorTest, DeflectedDirection) {
  struct Case {
    test::Vec4 motion, surface, out;
  };
  // The third case comes in at 45 degrees to the surface and leaves at 22.5, half way between the
  // mirrored direction and the surface: 0.9238795 and 0.3826834 are the cosine and sine of 22.5
  // degrees. The second case shows that the motion's length does not matter.
  const Case cases[] = {{{0, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, 0}},    // straight back: zero
                        {{0, 0, -5, 0}, {0, 0, 1, 0}, {0, 0, 0}},
                        {{0, -1, -1, 0}, {0, 0, 1, 0}, {0, -0.9238795f, 0.3826834f}},
                        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0}}};  // s . n = 0
  for (const Case& k : cases) {
    put_vec4(VECS, k.motion);
    put_vec4(VECS + 16, k.surface);
    kobj_deflect_dir(ctx, 0, VECS, VECS + 16, OUT);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(get_f32(OUT + 4 * i), k.out[i], 2e-6f) << i;
  }
}

TEST_F(KindVectorTest, OrientAlongFacesTheDirection) {
  const u32 o = made();
  put_vec4(VECS, {1, 2, 3, 1});
  struct Case {
    test::Vec4 direction;
    test::Mat4 m;
  };
  // The second row is the direction reversed and made unit length, and the last row is the given
  // position. A vertical direction leaves no sideways axis to derive, so the first and third rows
  // are expected to be zero.
  const Case cases[] = {{{0, -3, 0, 0}, {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}},
                        {{0, 0, 2, 0}, {{{0, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 0}, {1, 2, 3, 1}}}}};
  for (const Case& k : cases) {
    put_vec4(VECS + 16, k.direction);
    world_matrices.clear();
    kobj_orient_along(ctx, o, VECS, VECS + 16);
    ASSERT_EQ(world_matrices.size(), 1u);
    const test::Mat4 m = world_matrices[0];
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i) EXPECT_EQ(m[r][i] + 0.0f, k.m[r][i]) << r << "," << i;
  }
}

TEST_F(KindVectorTest, InterceptPointLeadsAMovingTarget) {
  struct Case {
    test::Vec4 p, velocity;
    f32 speed;
    s32 result;
    test::Vec4 out;
  };
  // The meeting time is solved in x and y only: in the second case 100 + 9tt = 25tt gives t = 2.5,
  // so the target is met at y 3 x 2.5 = 7.5 and z 1 x 2.5 = 2.5. A target moving straight away at
  // the given speed or faster is never met: the answer is 0 and the output keeps its -7s.
  const Case cases[] = {{{10, 0, 2, 1}, {0, 0, 0, 0}, 5, 1, {10, 0, 2}},     // at rest
                        {{10, 0, 0, 1}, {0, 3, 1, 0}, 5, 1, {10, 7.5f, 2.5f}},
                        {{10, 0, 0, 1}, {10, 0, 0, 0}, 5, 0, {}},           // faster, away
                        {{10, 0, 0, 1}, {5, 0, 0, 0}, 5, 0, {}}};           // a = 0
  for (const Case& k : cases) {
    put_vec4(VECS, k.p);
    put_vec4(VECS + 16, {0, 0, 0, 1});
    put_vec4(VECS + 32, k.velocity);
    put_vec4(OUT, {-7, -7, -7, -7});
    EXPECT_EQ(kobj_intercept_point(ctx, 0, VECS, VECS + 16, VECS + 32, OUT, k.speed), k.result);
    if (k.result == 0) {
      EXPECT_EQ(get_vec4(OUT), (test::Vec4{-7, -7, -7, -7}));
    } else {
      for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_f32(OUT + 4 * i), k.out[i]) << i;
    }
  }
}

}  // namespace
}  // namespace kind_test

// The life curves shape colour, alpha and size from the normalised age; their movers advance the
// particles and grow the bounds; the spinner turns the roll angle by a rate over the life.
#include "guest/math/math_approx.h"
#include "tests/guest/particles/behaviours_fixture.h"

namespace pt_test {
namespace behaviours_life_test {

using namespace guest;

constexpr u32 LIFE = 0x1fa8e0, DRIFT = 0x1fbd90, WIND = 0x1fb850, SPIN = 0x1fab20,
              GRAVITY = 0x1fc110;
constexpr f32 K = 0.003921569f;

using LifeCurves = Behaviours;

TEST_F(LifeCurves, EmptyListsWriteNothing) {
  const std::pair<u32, u32> cases[] = {{LIFE, 0}, {DRIFT, 1}, {WIND, 1}, {SPIN, SPIN}, {GRAVITY, 1}};
  const u32 seed = get_u32(RNG_SEED);
  for (const auto& [address, result] : cases) EXPECT_EQ(run(address, 0.5f), result) << address;
  EXPECT_EQ(box_min()[0], BIG);
  EXPECT_EQ(box_max()[2], -BIG);
  EXPECT_EQ(get_u32(RNG_SEED), seed);
}

TEST_F(LifeCurves, EnvelopesFollowTheNormalisedAge) {
  struct Case {
    f32 birth, in_end, out_start, death, age, want;
  };
  // Spawn value 3, lifetime 8.
  const Case cases[] = {
      {1, 0.25f, 0.75f, 5, 1, 2},          // half way through the fade-in
      {1, 0.25f, 0.75f, 5, 2, 3},          // fade-in ends at its end
      {1, 0.25f, 0.75f, 5, 4, 3},          // between the windows: the spawn value
      {1, 0.25f, 0.75f, 5, 7, 4},          // half way through the fade-out
      {1, 0.25f, 0.75f, 5, 8, 5},          // at death the death value
      {1, 0, 0.75f, 5, 0, 3},              // no fade-in
      {1, 0.25f, 1, 5, 12, 3},             // no fade-out, even past the lifetime
      {1, 0.75f, 0.5f, 5, 4, 1 + 2 * (0.5f / 0.75f)},  // overlap: the fade-in wins
  };
  const u32 p = add(0, {0, 0, 0, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.age);
    put_floats(REC + LC_ALPHA, {k.birth, k.in_end, k.out_start, k.death});
    put_floats(REC + LC_SIZE, {k.birth, k.in_end, k.out_start, k.death});
    put_f32(REC + LC_RAMP_START, 2.0f);  // no ramp
    life(p, k.age, 8, 3, 3);
    EXPECT_EQ(run(LIFE, 1.0f), 0u);
    EXPECT_FLOAT_EQ(get_f32(p + PT_ALPHA), k.want);
    EXPECT_FLOAT_EQ(get_f32(p + PT_SIZE), k.want);
  }
}

TEST_F(LifeCurves, ColourRampStartsAtItsAgeAndTheAlphaIsTheEnvelopes) {
  struct Case {
    f32 ramp_start, age;
    bool written;
    f32 red, green;
  };
  // Colour A (255, 0, 510), colour B (0, 255, 0), lifetime 4.
  const Case cases[] = {
      {0.5f, 1, false, 0, 0},
      {0.5f, 2, true, fpu_mul(255, K), 0},
      {0.5f, 3, true, fpu_mul(127.5f, K), fpu_mul(127.5f, K)},
      {1.0f, 3, false, 0, 0},
      {1.0f, 4, true, 0, fpu_mul(255, K)},
      {1.5f, 8, true, 0, fpu_mul(255, K)},
  };
  const u32 p = add(0, {0, 0, 0, 0});
  put_floats(REC + LC_COLOUR_A, {255, 0, 510, 0, 255, 0});
  put_floats(REC + LC_ALPHA, {0, 0, 1, 0});  // the spawn alpha throughout
  for (const Case& k : cases) {
    SCOPED_TRACE(k.age);
    put_vec4(p + PT_COLOUR, {9, 9, 9, 9});
    put_f32(REC + LC_RAMP_START, k.ramp_start);
    life(p, k.age, 4, 1, 0.25f);
    run(LIFE, 1.0f);
    const test::Vec4 colour = get_vec4(p + PT_COLOUR);
    EXPECT_EQ(colour[3], 0.25f);  // never the ramp's 1.0
    if (!k.written) {
      EXPECT_EQ(colour[0], 9.0f);
      continue;
    }
    EXPECT_EQ(colour[0], k.red);
    EXPECT_EQ(colour[1], k.green);
  }
}

TEST_F(LifeCurves, DriftMovesThenBoundsTheNewSize) {
  const u32 p = add(0, {1, 2, 3, 4}, {2, 0, -2, 6}, 7.0f);
  life(p, 0, 1, 0.5f);
  EXPECT_EQ(run(DRIFT, 0.5f), 1u);
  EXPECT_EQ(get_vec4(p + PT_POSITION), (test::Vec4{2, 2, 2, 4}));
  EXPECT_EQ(get_vec4(p + PT_VELOCITY), (test::Vec4{2, 0, -2, 6}));
  EXPECT_EQ(get_f32(p + PT_SIZE), 0.5f);
  EXPECT_EQ(box_min(), (test::Vec4{1.5f, 1.5f, 1.5f, 7}));
  EXPECT_EQ(box_max(), (test::Vec4{2.5f, 2.5f, 2.5f, 9}));
}

TEST_F(LifeCurves, BoundsFollowTheEmitterFrameWhileParticlesStay) {
  turned_frame();
  const u32 p = add(0, {1, 0, 0, 0});
  life(p, 0, 1, 0.5f);
  run(DRIFT, 0.0f);
  expect_xyz(position(p), 1, 0, 0);
  expect_xyz(box_min(), 9.5f, 0.5f, -0.5f);
  expect_xyz(box_max(), 10.5f, 1.5f, 0.5f);
}

TEST_F(LifeCurves, WindAddsDragTurbulenceAndOneWindStepForAll) {
  const u32 p = add(0, {0, 0, 0, 0}, {4, 4, 4, 0});
  const u32 q = add(1, {0, 0, 0, 0}, {0, 0, 0, 0});
  life(p, 0, 1);
  life(q, 0, 1);
  put_floats(REC + LCW_TURB_MIN, {1, 2, 3, 2, 4, 6, -0.5f, 0.25f});
  put_vec4(PARTICLE_FORCE_VEC, {1, 0, -2, 0});
  const std::vector<f32> r = draws(7);  // q first: it is at the head
  const f32 next = r[6];
  EXPECT_EQ(run(WIND, 1.0f), 1u);
  const auto turb = [&](int first, int k) {  // drawn for z, y, x
    const f32 lo[3] = {1, 2, 3};
    return fpu_add(lo[k], fpu_mul(lo[k], r[first + 2 - k]));
  };
  const f32 wind[3] = {5, 0, -10};
  expect_xyz(position(p), 4, 4, 4);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(get_f32(p + PT_VELOCITY + 4 * k), fpu_add(fpu_add(2, turb(3, k)), wind[k])) << k;
    EXPECT_EQ(get_f32(q + PT_VELOCITY + 4 * k), fpu_add(fpu_add(0, turb(0, k)), wind[k])) << k;
  }
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), next);  // six draws, no more
  EXPECT_EQ(box_max()[0], 4.0f + 1.0f);  // size envelope of spawn size 1
}

TEST_F(LifeCurves, SpinRateChangesOverTheLife) {
  struct Case {
    f32 t1, t2, ease, decay, age, want;
  };
  // r0 = 2, r1 = 4, lifetime 1, time step 0.5, angle 1 before the call.
  const f32 eased_half = fpu_add(2, fpu_mul(2, math_sin_approx(fpu_mul(1.57079f, 0.5f))));
  const Case cases[] = {
      {0.25f, 0.75f, 0, 0, 0.125f, 2},     // before T1: r0
      {0.25f, 0.75f, 0, 0, 0.25f, 2},      // at T1: still r0
      {0.25f, 0.75f, 0, 0, 0.5f, 2.5f},    // straight line half way: 3
      {0.25f, 0.75f, 1, 0, 0.5f, fpu_add(1, fpu_mul(0.5f, eased_half))},
      {0.25f, 0.75f, 0, 0, 0.75f, 3},      // end of the change: r1
      {0.25f, 0.75f, 0, 0, 1, 3},          // no decay: r1
      {0.25f, 0.75f, 0, 1, 1, 1},          // full decay reaches 0 at the end
      {0.25f, 0.75f, 0, 1, 0.875f, 2},     // half way down: 2
      {0.25f, 1, 0, 0.5f, 1.5f, 2},        // T2 = 1: v = 1, rate (1 - k) r1
      {1, 1, 0, 0, 0.9f, 2},               // T1 = 1: r0 all life
  };
  const u32 p = add(0, {0, 0, 0, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.age);
    put_floats(REC + LCS_T1, {k.t1, k.t2, k.ease, k.decay});
    life(p, k.age, 1);
    put_floats(p + PT_SPIN_RATE1, {2, 4});
    put_f32(p + PT_ROTATION, 1);
    EXPECT_EQ(run(SPIN, 0.5f), SPIN);
    EXPECT_EQ(get_f32(p + PT_ROTATION), k.want);
  }
}

TEST_F(LifeCurves, SpinWithTheEasedCurveAtItsEndIsJustShortOfR1) {
  const u32 p = add(0, {0, 0, 0, 0});
  put_floats(REC + LCS_T1, {0.25f, 0.75f, 1, 0});
  life(p, 0.75f, 1);
  put_floats(p + PT_SPIN_RATE1, {0, 1});
  run(SPIN, 1.0f);
  EXPECT_NEAR(get_f32(p + PT_ROTATION), 0.9999976f, 2e-7f);
  EXPECT_LT(get_f32(p + PT_ROTATION), 1.0f);
}

TEST_F(LifeCurves, SpinWithNoTimeStepStillAppliesTheCurves) {
  const u32 p = add(0, {0, 0, 0, 0});
  put_floats(REC + LC_SIZE, {0, 0, 0.5f, 0});
  life(p, 0.75f, 1, 4);
  put_floats(p + PT_SPIN_RATE1, {3, 3});
  put_f32(p + PT_ROTATION, 1.5f);
  run(SPIN, 0.0f);
  EXPECT_EQ(get_f32(p + PT_ROTATION), 1.5f);
  EXPECT_EQ(get_f32(p + PT_SIZE), 2.0f);
}

TEST_F(LifeCurves, GravityMovesByTheOldVelocityAndAcceleratesZ) {
  const u32 p = add(0, {0, 0, 0, 0}, {1, 0, 2, 5}, 0);
  life(p, 0, 1, 0.25f);
  put_f32(REC + LCG_ACCEL_Z, -4);
  EXPECT_EQ(run(GRAVITY, 0.5f), 1u);
  EXPECT_EQ(get_vec4(p + PT_POSITION), (test::Vec4{0.5f, 0, 1, 0}));
  EXPECT_EQ(get_vec4(p + PT_VELOCITY), (test::Vec4{1, 0, 0, 5}));
  run(GRAVITY, 0.5f);
  expect_xyz(position(p), 1, 0, 1);
  expect_xyz(velocity(p), 1, 0, -2);
  expect_xyz(box_min(), 0.25f, -0.25f, 0.75f);
  expect_xyz(box_max(), 1.25f, 0.25f, 1.25f);
}

TEST_F(LifeCurves, GravityWithoutAccelerationIsTheDrift) {
  turned_frame();
  put_floats(REC + LC_ALPHA, {0, 0.5f, 0.75f, 0, 1, 0.25f, 0.5f, 3, 0.5f, 255, 0, 0, 0, 0, 255});
  const u32 a = particle(0), b = particle(1);
  for (u32 p : {a, b}) {
    put_vec4(p + PT_POSITION, {1, -2, 3, 1});
    put_vec4(p + PT_VELOCITY, {0.5f, 1.5f, -3, 0});
    life(p, 0.625f, 1, 2, 0.75f);
    put_u32(p + PT_NEXT, 0);
  }
  put_u32(EMITTER + EM_HEAD, a);
  run(GRAVITY, 0.25f);
  const test::Vec4 min = box_min(), max = box_max();
  empty_bounds();
  put_u32(EMITTER + EM_HEAD, b);
  run(DRIFT, 0.25f);
  for (u32 off = 0; off < 72; off += 4) EXPECT_EQ(get_u32(a + off), get_u32(b + off)) << off;
  EXPECT_EQ(box_min(), min);
  EXPECT_EQ(box_max(), max);
  EXPECT_NE(get_f32(a + PT_COLOUR + 8), 0.0f);  // the ramp ran
}

}  // namespace behaviours_life_test
}  // namespace pt_test

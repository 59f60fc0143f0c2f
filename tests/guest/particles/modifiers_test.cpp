// The movers fold their particles into the emitter's box; the faders follow the lifetime; the
// spinner turns. Each walks the whole list and reports whether the default modifier may run.
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {
namespace modifiers_test {

using namespace guest;

constexpr u32 MOVE_FORCES = 0x1fa220, MOVE_LINEAR = 0x1fa4c0, MOVE_ACCEL_Z = 0x1fa5c0,
              FADE_SIZE = 0x1fa700, FADE_ALPHA = 0x1fa810, SPIN_ANGLE = 0x1fa7d0;
constexpr f32 BIG = 3.4028235e38f;

class Modifiers : public ParticlesTest {
 public:
  void SetUp() override {
    ParticlesTest::SetUp();
    // An inverted box: the first point folded in is below the minimum and above the maximum, so it
    // sets both.
    put_vec4(EMITTER + EM_BOX_MIN, {BIG, BIG, BIG, 0});
    put_vec4(EMITTER + EM_BOX_MAX, {-BIG, -BIG, -BIG, 0});
  }
  // A particle on the emitter's list (pushed at its head).
  u32 add(u32 i, const test::Vec4& pos, const test::Vec4& vel, f32 size = 0.0f) {
    const u32 p = particle(i);
    put_vec4(p + PT_POSITION, pos);
    put_vec4(p + PT_VELOCITY, vel);
    put_f32(p + PT_SIZE, size);
    put_u32(p + PT_NEXT, get_u32(EMITTER + EM_HEAD));
    put_u32(EMITTER + EM_HEAD, p);
    return p;
  }
};

// The movers return 1, the faders 0 and the spinner its own address, even with nothing to walk.
// The seed is compared because the force mover draws for each particle.
TEST_F(Modifiers, EmptyListsReportTheirResultAndChangeNothing) {
  const std::pair<u32, u32> cases[] = {{MOVE_FORCES, 1},   {MOVE_LINEAR, 1}, {MOVE_ACCEL_Z, 1},
                                       {FADE_SIZE, 0},     {FADE_ALPHA, 0},  {SPIN_ANGLE, SPIN_ANGLE}};
  const u32 seed = get_u32(RNG_SEED);
  for (const auto& [address, result] : cases) EXPECT_EQ(run(address, 1.0f), result) << address;
  EXPECT_EQ(get_f32(EMITTER + EM_BOX_MIN), BIG);
  EXPECT_EQ(get_u32(RNG_SEED), seed);
}

TEST_F(Modifiers, LinearAndZAccelerationMoveByTheOldVelocity) {
  const u32 p = add(0, {1, 2, 3, 0}, {2, 0, -4, 0}, 0.5f);
  run(MOVE_LINEAR, 0.5f);
  expect_xyz(position(p), 2, 2, 1);
  expect_xyz(velocity(p), 2, 0, -4);
  expect_xyz(get_vec4(EMITTER + EM_BOX_MIN), 1.5f, 1.5f, 0.5f);
  expect_xyz(get_vec4(EMITTER + EM_BOX_MAX), 2.5f, 2.5f, 1.5f);

  put_f32(REC + 8, -10);
  // Continues from the first run: z goes from 1 to -1 by the old velocity of -4, which then
  // becomes -4 - 10 * 0.5 = -9.
  run(MOVE_ACCEL_Z, 0.5f);
  expect_xyz(position(p), 3, 2, -1);
  expect_xyz(velocity(p), 2, 0, -9);
  // The box was not emptied between the runs, so the minimum x of 1.5 is still the first run's;
  // only z reaches lower.
  expect_xyz(get_vec4(EMITTER + EM_BOX_MIN), 1.5f, 1.5f, -1.5f);
}

TEST_F(Modifiers, ForcesApplyGainThenRandomAccelerationThenTheForce) {
  const u32 p = add(0, {0, 0, 0, 0}, {4, 4, 4, 0});
  const u32 q = add(1, {0, 0, 0, 0}, {0, 0, 0, 0});
  put_floats(REC + 8, {1, 2, 3, 2, 4, 6, -1, 0.5f});  // gain -1 with dt 1 stops the old velocity
  put_vec4(PARTICLE_FORCE_VEC, {1, 0, -2, 0});
  // Three draws for each particle. r[0] to r[2] go to q, and r[3] to r[5] to p.
  const std::vector<f32> r = draws(6);  // q first: it is at the head
  EXPECT_EQ(run(MOVE_FORCES, 1.0f), 1u);
  const auto accel = [&](int first, int k) {  // z, y, x drawn in that order
    // The range is the maximum less the minimum, (2, 4, 6) - (1, 2, 3), which here happens to
    // equal the minimum.
    const f32 lo[3] = {1, 2, 3}, range[3] = {1, 2, 3};
    return fpu_add(lo[k], fpu_mul(range[k], r[first + 2 - k]));
  };
  const f32 force[3] = {10, 0, -20};
  expect_xyz(position(p), 4, 4, 4);
  // The gain cancels p's old velocity, 4 + 4 * -1 = 0, so p and q differ only by their draws. The
  // force step is the same for both.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(get_f32(p + PT_VELOCITY + 4 * k), fpu_add(accel(3, k), force[k])) << k;
    EXPECT_EQ(get_f32(q + PT_VELOCITY + 4 * k), fpu_add(accel(0, k), force[k])) << k;
  }
}

TEST_F(Modifiers, LocalParticlesFoldInWorldSpace) {
  put_u8(PARAMS + EP_FLAGS, EPF_LOCAL);
  test::Mat4 m = IDENTITY;
  // Sends local x to world y: the particle at (1, 0, 0) is folded in at (0, 1, 0), while its
  // stored position stays local.
  m[0] = {0, 1, 0, 0};
  put_mat4(EMITTER + EM_MATRIX, m);
  const u32 p = add(0, {1, 0, 0, 0}, {0, 0, 0, 0}, 0.5f);
  run(MOVE_LINEAR, 0.0f);
  expect_xyz(position(p), 1, 0, 0);
  expect_xyz(get_vec4(EMITTER + EM_BOX_MIN), -0.5f, 0.5f, -0.5f);
  expect_xyz(get_vec4(EMITTER + EM_BOX_MAX), 0.5f, 1.5f, 0.5f);
}

TEST_F(Modifiers, FadesFollowTheLifetime) {
  struct Case {
    f32 fade_in, fade_out, age, lifetime, want;
  };
  // Spawn size 2. At 0.875 the fade-out leaves (1 - 0.875) / (1 - 0.75) = 0.5, so the size is 1.
  // It is not clamped: 1.25 gives -2. A fade-out start of 1 gives the full size at the end of the
  // life and 0 beyond it. Where the windows overlap the fade-out wins: (1 - 0.6) / (1 - 0.5) * 2 =
  // 1.6, not the fade-in's 1.5.
  const Case cases[] = {
      {0.25f, 0.75f, 0.125f, 1, 1},  {0.25f, 0.75f, 0.5f, 1, 2},  {0.25f, 0.75f, 0.875f, 1, 1},
      {0.25f, 0.75f, 1, 1, 0},       {0.25f, 0.75f, 1.25f, 1, -2}, {0.25f, 1, 1, 1, 2},
      {0.25f, 1, 1.5f, 1, 0},        {0, 0.75f, 0, 1, 2},          {0.8f, 0.5f, 0.6f, 1, 1.6f},
      {0.25f, 0.75f, 1, 0, -BIG},  // lifetime 0: the division saturates
  };
  const u32 p = add(0, {0, 0, 0, 0}, {0, 0, 0, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.age);
    put_floats(REC + 8, {k.fade_in, k.fade_out});
    put_f32(p + PT_AGE, k.age);
    put_f32(p + PT_LIFETIME, k.lifetime);
    put_f32(p + PT_BASE_SIZE, 2);
    put_f32(p + PT_SPAWN_ALPHA, 4);
    EXPECT_EQ(run(FADE_SIZE, 1.0f), 0u);
    EXPECT_EQ(run(FADE_ALPHA, 1.0f), 0u);
    EXPECT_FLOAT_EQ(get_f32(p + PT_SIZE), k.want);
    // The spawn alpha is twice the base size, so one column serves both faders. fpu_mul is needed
    // for the last row, where a plain float product would overflow to infinity.
    EXPECT_FLOAT_EQ(get_f32(p + PT_ALPHA), fpu_mul(k.want, 2));
  }
}

TEST_F(Modifiers, SpinAddsWithoutWrapping) {
  const u32 p = add(0, {0, 0, 0, 0}, {0, 0, 0, 0});
  const u32 q = add(1, {0, 0, 0, 0}, {0, 0, 0, 0});
  put_f32(p + PT_ROTATION, 6.0f);
  put_f32(REC + 8, 3.0f);
  EXPECT_EQ(run(SPIN_ANGLE, 0.5f), SPIN_ANGLE);
  // 6 + 3 * 0.5 is past a full turn of about 6.283 and is stored as it is.
  EXPECT_EQ(get_f32(p + PT_ROTATION), 7.5f);
  EXPECT_EQ(get_f32(q + PT_ROTATION), 1.5f);
}

}  // namespace modifiers_test
}  // namespace pt_test

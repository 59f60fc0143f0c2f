// The spawning frame every spawner follows (count from rate and accumulator or a burst, the cap,
// placement along the emitter's travel through its matrix), seen through the box and point
// spawners.
#include "tests/guest/particles/particles_fixture.h"

namespace pt_test {
namespace spawn_frame_test {

using namespace guest;

constexpr u32 BOX = 0x1f43b0, POINT = 0x1f4890, POINT_VELOCITY = 0x1f4bc0;

using SpawnFrame = ParticlesTest;

TEST_F(SpawnFrame, RateCarriesTheFractionInTheAccumulator) {
  running(4, 100);
  run(POINT, 0.375f);  // 1.5 due
  EXPECT_EQ(live(), 1u);
  EXPECT_EQ(accumulator(), 0.125f);
  run(POINT, 0.375f);  // 0.5 * 4 = 2 due
  EXPECT_EQ(live(), 3u);
  EXPECT_EQ(accumulator(), 0.0f);
}

TEST_F(SpawnFrame, AFullEmitterSpawnsNothingAndClearsTheAccumulator) {
  running(10, 3);
  put_u16(EMITTER + EM_LIVE, 3);
  run(POINT, 1.0f);
  EXPECT_EQ(spawned(), 0u);
  EXPECT_EQ(accumulator(), 0.0f);
  // Room for one of the ten due: one spawned, the accumulator holds one interval.
  put_u16(EMITTER + EM_LIVE, 2);
  run(POINT, 1.0f);
  EXPECT_EQ(spawned(), 1u);
  EXPECT_EQ(accumulator(), 0.0f);  // 1 * 0.1 - 0.1
}

TEST_F(SpawnFrame, ABurstSpawnsItsSizeOnceAndStoppedEmittersNothing) {
  burst(4);
  run(POINT, 0.0f);
  EXPECT_EQ(live(), 4u);
  EXPECT_EQ(get_u8(EMITTER + EM_STATUS_HI) & EMS_HI_BURST, 0u);
  run(POINT, 1.0f);  // rate 0: nothing more
  EXPECT_EQ(live(), 4u);

  burst(4);
  put_u16(EMITTER + EM_STATUS, STATE_RUNNING | EMS_STOPPED);
  put_u8(EMITTER + EM_STATUS_HI, EMS_HI_BURST);
  put_f32(EMITTER + EM_ACCUMULATOR, 0.5f);
  run(POINT, 1.0f);
  EXPECT_EQ(spawned(), 4u);  // the first burst's only
  EXPECT_EQ(get_u8(EMITTER + EM_STATUS_HI) & EMS_HI_BURST, EMS_HI_BURST);  // still pending
  EXPECT_EQ(accumulator(), 0.5f);
}

// Two particles of one frame lie along the travel from +80 back towards +112, moved by the
// matrix's translation; the point spawner's velocity is that translation unless raw.
TEST_F(SpawnFrame, PlacementFollowsTheFlags) {
  struct Case {
    u8 flags;
    f32 x0, x1, y, vy;
  };
  const Case cases[] = {
      {0, 10, 5, 1, 1},
      {EPF_VELOCITY_RAW, 10, 5, 1, 0},
      {EPF_POSITION_RAW, 10, 5, 0, 1},
      {EPF_LOCAL, 0, 0, 1, 1},  // base 0, identity: the translation is dropped too
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.flags));
    free_particles(64);
    put_u32(EMITTER + EM_HEAD, 0);
    burst(2, k.flags);
    emitter_at({10, 0, 0, 1}, {0, 0, 0, 1});
    test::Mat4 m = IDENTITY;
    m[3] = {0, 1, 0, 1};
    put_mat4(EMITTER + EM_MATRIX, m);
    const std::vector<f32> r = draws(7);
    run(POINT, 0.0f);
    // The point spawner draws nothing beyond the three of each particle's allocation.
    EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), r[6]);
    const f32 y = k.flags == EPF_LOCAL ? 0.0f : k.y;
    const f32 vy = k.flags == EPF_LOCAL ? 0.0f : k.vy;
    expect_xyz(position(particle(0)), k.x0, y, 0);
    expect_xyz(position(particle(1)), k.x1, y, 0);
    expect_xyz(velocity(particle(1)), 0, vy, 0);
  }
}

TEST_F(SpawnFrame, TheBoxDrawsPositionThenVelocityZFirst) {
  burst(1);
  put_floats(REC + 8, {-1, -2, -3, 1, 2, 3, 0, 0, 0, 4, 8, 16});
  const std::vector<f32> r = draws(9);  // the allocation's three, then the box's six
  run(BOX, 0.0f);
  const f32 px = fpu_add(fpu_mul(4, r[5]), 0), py = fpu_add(fpu_mul(8, r[4]), 0),
            pz = fpu_add(fpu_mul(16, r[3]), 0);
  expect_xyz(position(particle(0)), px, py, pz);
  expect_xyz(velocity(particle(0)), fpu_add(fpu_mul(2, r[8]), -1),
             fpu_add(fpu_mul(4, r[7]), -2), fpu_add(fpu_mul(6, r[6]), -3));

  // The point spawner with a random velocity draws only the velocity.
  burst(1);
  const std::vector<f32> v = draws(7);
  run(POINT_VELOCITY, 0.0f);
  expect_xyz(position(particle(1)), 0, 0, 0);
  expect_xyz(velocity(particle(1)), fpu_add(fpu_mul(2, v[5]), -1),
             fpu_add(fpu_mul(4, v[4]), -2), fpu_add(fpu_mul(6, v[3]), -3));
  EXPECT_EQ(call<f32>(MATH_RANDOM_FLOAT), v[6]);
}

TEST_F(SpawnFrame, AnEmptyFreeListSkipsTheParticleButKeepsTheAccumulatorStep) {
  running(2, 10);
  free_particles(0);
  const u32 seed = get_u32(RNG_SEED);
  run(BOX, 1.5f);  // 3 due, none obtained: all three intervals taken from the accumulator
  EXPECT_EQ(spawned(), 0u);
  EXPECT_EQ(accumulator(), 0.0f);
  EXPECT_EQ(get_u32(RNG_SEED), seed);  // nothing drawn for particles not obtained
}

}  // namespace spawn_frame_test
}  // namespace pt_test

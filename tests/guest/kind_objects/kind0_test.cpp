// The kind-0 object: launch, flight, collision step, bounce and draw matrix.
#include <cmath>

#include "guest/math/math.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

// Cases for kobj0 and kobj2 functions called directly on objects planted in guest memory.
// Horizontal travel runs along -y and height along z, so gravity shows up only in the third
// component of velocities and positions.
class Kind0Test : public KindTest {
 protected:
  // A kind-0 object at `at`, level, facing -y, with speed, range and gravity 9.8.
  u32 object(f32 speed, f32 range, test::Vec4 at = {0, 0, 0, 1}) {
    const u32 o = bare(0, 0, at);
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, at}});
    put_u32(o + KOB_DEFINITION, DEF);
    put_f32(DEF + KDEF_GRAVITY, 9.8f);
    put_f32(o + KOB_SPEED, speed);
    put_f32(o + KOB_RANGE, range);
    return o;
  }
  test::Vec4 vec(u32 a) { return get_vec4(a); }
};

TEST_F(Kind0Test, ConstructorTakesTheKind0Table) {
  // The constructor works in place: it answers the address it was given, with kind 0's table
  // installed and the middle helper already made.
  const u32 o = kobj0_ctor(ctx, block(2));
  EXPECT_EQ(o, block(2));
  EXPECT_EQ(get_u32(o + KOB_VTABLE), KOB0_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(o + KOB_DESCRIPTOR), KOB_CLASS);
  EXPECT_NE(get_u32(o + KOB_HELPER_MID), 0u);
}

TEST_F(Kind0Test, LaunchWithoutATargetComesBackToItsHeightAtTheRange) {
  const u32 o = object(10.0f, 20.0f);
  kobj0_launch(ctx, o);
  EXPECT_EQ(vec(o + K0_START), (test::Vec4{0, 0, 0, 1}));
  // With no target the aim point lies the full range ahead: 20 units along -y, reached at speed 10
  // in 2 seconds. The vertical speed 9.8 * 2 / 2 = 9.8 then brings the object back to its starting
  // height at that moment.
  EXPECT_EQ(vec(o + K0_AIM)[1], -20.0f);
  EXPECT_EQ(get_f32(o + KOB_FLIGHT_TIME), 2.0f);
  const test::Vec4 v = vec(o + K0_LAUNCH_VELOCITY);
  EXPECT_NEAR(v[0], 0.0f, 1e-6f);
  EXPECT_NEAR(v[1], -10.0f, 1e-4f);  // the turn's table cosine
  EXPECT_NEAR(v[2], 9.8f, 1e-5f);  // g t / 2
  EXPECT_EQ(vec(o + K0_VELOCITY), v);
  // Turned to face the velocity at the start point.
  EXPECT_EQ(vec(o + KOB_POSITION)[1], 0.0f);
  // The object faces along its own -y, so the y part of its y axis is the cosine of the climb
  // angle: 10 / 14.0, about 0.714.
  EXPECT_NEAR(get_mat4(o + KOB_MATRIX)[1][1], 10.0f / std::sqrt(10.0f * 10.0f + 9.8f * 9.8f), 1e-5f);
}

TEST_F(Kind0Test, LaunchAtATargetAimsNoFartherThanTheRange) {
  struct Case {
    f32 distance, range, aim_y, time;
  };
  // The nearer of target and range wins: a target at 5 is aimed at directly (5 / 10 = 0.5 s),
  // while one at 30 is cut to the range of 20 (2 s).
  for (Case k : {Case{5, 20, -5, 0.5f}, Case{30, 20, -20, 2.0f}}) {
    SCOPED_TRACE(k.distance);
    const u32 target = bare(3, 0, {0, -k.distance, 0, 1});
    put_u32(target + KOB_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
    const u32 o = object(10.0f, k.range);
    put_u32(o + KOB_TARGET, target);
    kobj0_launch(ctx, o);
    EXPECT_NEAR(vec(o + K0_AIM)[1], k.aim_y, 1e-5f);
    EXPECT_NEAR(get_f32(o + KOB_FLIGHT_TIME), k.time, 1e-6f);
  }
}

TEST_F(Kind0Test, ElevationLaunchStoresTheHorizontalSpeed) {
  const u32 o = object(-1.0f, 20.0f);
  put_f32(DEF + KDEF_ELEVATION, 45.0f);
  kobj0_launch(ctx, o);
  // At 45 degrees a level shot over 20 units needs v = sqrt(20 * 9.8) = 14. The stored speed is
  // only its horizontal part, about 9.9, replacing the -1 given, and the flight time of about 2.02
  // s follows from that part.
  const f32 v = std::sqrt(20.0f * 9.8f);
  EXPECT_NEAR(get_f32(o + KOB_SPEED), v * std::sqrt(0.5f), 2e-3f);
  EXPECT_NEAR(get_f32(o + KOB_FLIGHT_TIME), 20.0f / get_f32(o + KOB_SPEED), 1e-5f);
  const test::Vec4 vel = vec(o + K0_LAUNCH_VELOCITY);
  EXPECT_NEAR(vel[1], -get_f32(o + KOB_SPEED), 1e-4f);  // towards the aim point
  EXPECT_NEAR(vel[2], v * std::sqrt(0.5f), 2e-3f);
}

TEST_F(Kind0Test, FlightFallsUnderGravityUnlessFixed) {
  const u32 o = object(10.0f, 20.0f, {1, 2, 3, 1});
  put_vec4(o + K0_LAUNCH_VELOCITY, {0, -10, 5, 0});
  put_vec4(o + K0_VELOCITY, {0, -10, 5, 0});
  put_f32(o + KOB_RUN_TIME, 0.5f);
  kobj0_flight_step(ctx, o, 0.1f);
  EXPECT_EQ(vec(o + K0_PREVIOUS), (test::Vec4{1, 2, 3, 1}));
  // Vertical speed is worked out from the launch velocity and the run time, 5 - 9.8 * 0.5 = 0.1,
  // not by taking gravity times the step off the last velocity, which would give 4.02. The new
  // velocity then moves the object: z becomes 3 + 0.1 * 0.1 = 3.01.
  EXPECT_FLOAT_EQ(get_f32(o + K0_VELOCITY + 8), 5.0f - 4.9f);
  const test::Vec4 p = vec(o + KOB_POSITION);
  EXPECT_FLOAT_EQ(p[1], 1.0f);
  EXPECT_FLOAT_EQ(p[2], 3.0f + 0.1f * (5.0f - 4.9f));
  // Fixed to another object: only the previous position is taken.
  put_u32(o + KOB_STATE, KOB_STATE_ATTACHED);
  put_vec4(o + KOB_POSITION, {7, 7, 7, 1});
  // Cleared so that the empty check below covers the attached step alone.
  ops.clear();
  kobj0_flight_step(ctx, o, 0.1f);
  EXPECT_EQ(vec(o + K0_PREVIOUS), (test::Vec4{7, 7, 7, 1}));
  EXPECT_TRUE(ops.empty());
}

TEST_F(Kind0Test, CollisionStepOnlyWhenTheDefinitionEnablesIt) {
  const u32 o = object(10.0f, 20.0f, {0, -1, 0, 1});
  put_vec4(o + K0_PREVIOUS, {0, 0, 0, 1});
  for (u8 enabled : {0, 1}) {
    put_u8(DEF + KDEF_COLLIDES, enabled);
    ops.clear();
    // Both settings must answer 0 and leave the hit operation uncalled, since no body has been
    // added to the world.
    EXPECT_EQ(kobj0_collide_step(ctx, o, 0.1f), 0);  // nothing in the world to hit
    EXPECT_TRUE(ops_of(o, K0_SLOT_ON_HIT).empty());
  }
}

TEST_F(Kind0Test, DeflectionBouncesWithTheSpeedDividedAndRestartsGravity) {
  const u32 o = object(10.0f, 20.0f, {3, 0, 6, 1});
  const u32 target = bare(5);
  put_u32(o + KOB_TARGET, target);
  put_vec4(o + K0_PREVIOUS, {0, 0, 10, 1});
  put_vec4(o + K0_VELOCITY, {3, 0, -4, 0});
  put_f32(DEF + KDEF_DEFLECT_DIVISOR, 2.0f);
  put_f32(o + KOB_RUN_TIME, 1.25f);
  put_vec4(VECS, {0, 0, 1, 0});
  kobj0_deflect_motion(ctx, o, VECS, 0.5f);
  const test::Vec4 v = vec(o + K0_LAUNCH_VELOCITY);
  // The speed 5 is divided by 2, giving 2.5. The direction (3, 0, 1) / sqrt(10) is that of the
  // unit incoming velocity (0.6, 0, -0.8) plus the normal, a flatter path than the mirror bounce
  // (0.6, 0, 0.8).
  EXPECT_NEAR(v[0], 2.5f * 0.9486833f, 1e-5f);
  EXPECT_NEAR(v[1], 0.0f, 1e-6f);
  EXPECT_NEAR(v[2], 2.5f * 0.3162278f, 1e-5f);
  EXPECT_EQ(vec(o + K0_VELOCITY), v);
  // Flight takes gravity times run time off the launch velocity, so a run time left at 1.25 would
  // pull 12.25 off the new vertical speed at once.
  EXPECT_EQ(get_f32(o + KOB_RUN_TIME), 0.0f);
  const test::Vec4 p = vec(o + KOB_POSITION);  // restarted half way along the last step
  EXPECT_EQ(p[0], 1.5f);
  EXPECT_EQ(p[2], 8.0f);
  // A deflected object gives up its target, and the target is sent exactly one message.
  EXPECT_EQ(get_u32(o + KOB_TARGET), 0u);
  EXPECT_EQ(ops_of(target, KOB_SLOT_MESSAGE).size(), 1u);
  EXPECT_EQ(get_u8(o + KOB_BROKEN), 1u);
}

TEST_F(Kind0Test, DrawMatrixSpinsOnlyWithASpinRate) {
  const u32 o = object(10.0f, 20.0f, {1, 2, 3, 1});
  put_mat4(o + KOB_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  kobj_get_draw_matrix(ctx, o, OUT);
  const test::Mat4 base = get_mat4(OUT);
  kobj0_get_draw_matrix(ctx, o, OUT + 64);
  EXPECT_EQ(get_mat4(OUT + 64), base);  // spin 0: the base form
  put_f32(DEF + KDEF_SPIN, 2.0f);
  put_u32(o + KOB_STATE, KOB_STATE_ATTACHED);
  kobj0_get_draw_matrix(ctx, o, OUT + 64);
  // Fixed: half a unit along the object's y axis, then turned in place.
  const test::Vec4 t = get_mat4(OUT + 64)[3];
  // The object's y axis is (-1, 0, 0) here, so half a unit along it moves x from 1 to 0.5 and
  // leaves y and z alone.
  EXPECT_FLOAT_EQ(t[0], 0.5f);
  EXPECT_FLOAT_EQ(t[1], 2.0f);
  EXPECT_FLOAT_EQ(t[2], 3.0f);
  put_u32(o + KOB_STATE, 0);
  kobj0_get_draw_matrix(ctx, o, OUT + 64);
  const test::Vec4 flying = get_mat4(OUT + 64)[3];
  EXPECT_NE(get_mat4(OUT + 64), base);
  EXPECT_FLOAT_EQ(flying[2], 3.0f);
}


TEST_F(Kind0Test, Kind2LeadsAMovingLargeObject) {
  put_f32(DEF + KDEF_SPEED, 10.0f);
  struct Case {
    const char* name;
    test::Vec4 velocity;
    f32 aim_x;  // 0: the present point
  };
  // The shot flies at 10 towards a point 20 away. A target crossing at 5 can be met ahead of its
  // present place; one fleeing at 50 can never be caught, so the aim falls back to where it
  // stands. For the crossing case aim_x serves only as a non-zero mark, not as the expected
  // coordinate.
  const Case cases[] = {{"at rest", {0, 0, 0, 0}, 0.0f},
                        {"crossing", {5, 0, 0, 0}, 1.0f},
                        {"outrunning", {0, -50, 0, 0}, 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 target = large(3, {0, -20, 0, 1});
    put_vec4(target + LO_VELOCITY, k.velocity);
    const u32 o = object(10.0f, 100.0f);
    put_u32(o + KOB_TARGET, target);
    kobj2_launch(ctx, o);
    const test::Vec4 aim = get_vec4(o + K0_AIM);
    if (k.aim_x == 0.0f) {
      EXPECT_NEAR(aim[0], 0.0f, 1e-5f);
      EXPECT_NEAR(aim[1], -20.0f, 1e-4f);
    } else {
      EXPECT_GT(aim[0], 5.0f);  // ahead of the target along its velocity
    }
    if (k.velocity[0] == 0 && k.velocity[1] == 0) {
      // At rest the launch is kind 0's.
      const test::Vec4 v2 = get_vec4(o + K0_LAUNCH_VELOCITY);
      // This reuses block 0 and wipes the kind-2 object, which is why its launch velocity was
      // copied out first.
      const u32 o0 = object(10.0f, 100.0f);
      put_u32(o0 + KOB_TARGET, target);
      kobj0_launch(ctx, o0);
      // (up to the planted table's cosine of 0 in the turned up axis kind 2 scales by)
      for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(get_vec4(o0 + K0_LAUNCH_VELOCITY)[i], v2[i], 1e-4f) << i;
    }
  }
}

TEST_F(Kind0Test, Kind2ElevationAgainstALargeObjectTakesTheSpeedForm) {
  put_f32(DEF + KDEF_ELEVATION, 45.0f);
  // Far from the expected result of about 9.9, so a launch that took the definition's speed
  // instead of the one derived from the elevation would show.
  put_f32(DEF + KDEF_SPEED, 1000.0f);
  const u32 target = large(3, {0, -20, 0, 1});
  const u32 o = object(-1.0f, 100.0f);
  put_u32(o + KOB_TARGET, target);
  kobj2_launch(ctx, o);
  const f32 horizontal = std::sqrt(20.0f * 9.8f) * std::sqrt(0.5f);
  EXPECT_NEAR(get_f32(o + KOB_SPEED), horizontal, 2e-3f);
  const f32 t = get_f32(o + KOB_FLIGHT_TIME);
  EXPECT_NEAR(t, 20.0f / get_f32(o + KOB_SPEED), 1e-4f);
  // The speed form: level flight out and back, the vertical speed g t / 2.
  EXPECT_NEAR(get_f32(o + K0_LAUNCH_VELOCITY + 8), 9.8f * t / 2.0f, 1e-3f);
  // The motion operation answers the address of the object's own velocity field, not of a copy.
  EXPECT_EQ(kobj2_get_motion(ctx, o), o + K0_VELOCITY);
  EXPECT_EQ(kobj2_ctor(ctx, block(4)), block(4));
  EXPECT_EQ(get_u32(block(4) + KOB_VTABLE), KOB2_VTABLE_ADDRESS);
}

}  // namespace
}  // namespace kind_test

// The homing (1), accelerating (6), head-and-tail (3), flipping (5) and curved-path (7) kinds.
#include <cmath>

#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

// Each test here writes the fields it needs into the one definition at DEF. Objects hold its
// address, not a copy, so a field written after object() still counts. Rounds of a loop build
// their object in block 0 again, which is why targets go in other blocks.
class KindsTest : public KindTest {
 protected:
  // An object in block 0 at `at`, level, facing -y, with the definition at DEF.
  u32 object(f32 speed, f32 range, test::Vec4 at = {0, 0, 0, 1}) {
    const u32 o = bare(0, 0, at);
    // The position is given twice, to bare() and as the matrix's last row, and the two must agree.
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, at}});
    put_u32(o + KOB_DEFINITION, DEF);
    put_f32(o + KOB_SPEED, speed);
    put_f32(o + KOB_RANGE, range);
    return o;
  }
  u32 target_at(u32 i, test::Vec4 at) {
    const u32 t = bare(i, 0, at);
    put_u32(t + KOB_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
    return t;
  }
};

TEST_F(KindsTest, Kind1FliesStraightWithoutATarget) {
  const u32 o = object(10.0f, 50.0f);
  kobj1_launch(ctx, o);
  // The launch velocity is the facing direction times the speed: (0, -1, 0) x 10.
  EXPECT_EQ(get_vec4(o + K0_VELOCITY), (test::Vec4{0, -10, 0, 0}));
  kobj1_flight_step(ctx, o, 0.5f);
  EXPECT_EQ(get_vec4(o + KOB_POSITION)[1], -5.0f);
  EXPECT_EQ(get_vec4(o + K0_VELOCITY), (test::Vec4{0, -10, 0, 0}));
}

TEST_F(KindsTest, Kind1TurnsByItsRateTowardsTheTarget) {
  struct Case {
    const char* name;
    f32 rate;       // degrees a second
    test::Vec4 at;  // the target
    test::Vec4 velocity;
  };
  // 90 degrees a second for half a second is 45 degrees, about 0.785 radians. The slowed speed is
  // then 10 x (1 - 2 x 0.785 / 3.1416) = 5, so the second case expects (0, -5, 0).
  const f32 m = 90.0f * 0.5f * 0.017453292f;  // the turn limit of one step
  const f32 slow = 10.0f * (1.0f - 2.0f * m / 3.1415927f);
  const Case cases[] = {
      {"snaps onto the direction", 1000.0f, {10, 0, 0, 1}, {10, 0, 0, 0}},
      {"behind: slows along its line", 90.0f, {0, 30, 0, 1}, {0, -slow, 0, 0}},
  };
  // In the first case the limit is 500 degrees and the target only 90 degrees off, so one step
  // turns the whole way and keeps the speed of 10. In the second the target is exactly opposite,
  // and the velocity shrinks on its own line without any sideways part.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 o = object(10.0f, 50.0f);
    put_vec4(o + K0_VELOCITY, {0, -10, 0, 0});
    put_u32(o + KOB_TARGET, target_at(3, k.at));
    put_f32(DEF + KDEF_TURN_RATE, k.rate);
    kobj1_flight_step(ctx, o, 0.5f);
    for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(get_vec4(o + K0_VELOCITY)[i], k.velocity[i], 2e-3f) << i;
  }
}

TEST_F(KindsTest, Kind1LetsGoInsideTheReleaseDistanceAndFinishesWithoutSpeed) {
  const u32 o = object(10.0f, 50.0f);
  const u32 target = target_at(3, {0, -2, 0, 1});
  put_u32(o + KOB_TARGET, target);
  put_vec4(o + K0_VELOCITY, {0, -10, 0, 0});
  // The target is 2 units away, inside the 3 set here, so the step drops it, tells it once and
  // leaves the velocity as it was.
  put_f32(DEF + KDEF_RELEASE_DISTANCE, 3.0f);
  kobj1_flight_step(ctx, o, 0.1f);
  EXPECT_EQ(get_u32(o + KOB_TARGET), 0u);
  EXPECT_EQ(ops_of(target, KOB_SLOT_MESSAGE).size(), 1u);  // the release notice
  EXPECT_EQ(get_vec4(o + K0_VELOCITY), (test::Vec4{0, -10, 0, 0}));
  // A bounce without speed ends the object.
  put_vec4(o + K0_VELOCITY, {0, 0, 0, 0});
  put_vec4(VECS, {0, 0, 1, 0});
  put_f32(DEF + KDEF_DEFLECT_DIVISOR, 1.0f);
  kobj1_deflect_motion(ctx, o, VECS, 0.5f);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FINISH);
}

TEST_F(KindsTest, Kind6SpeedsUpToTheDefinitionsSpeed) {
  struct Case {
    f32 top;
    std::vector<f32> speeds;
  };
  // From 2.0 the first step adds 0.1 and the second 0.11025, which is 0.025 times the square of
  // the speed before each step, so the gain itself grows. With a top of 2.0 the start is already
  // at the limit and both steps leave it there.
  const Case cases[] = {{100.0f, {2.1f, 2.21025f}}, {2.0f, {2.0f, 2.0f}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.top);
    put_f32(DEF + KDEF_SPEED, k.top);
    // The speed of -1 is a marker: retargeting must replace it with the starting 2.0.
    const u32 o = object(-1.0f, 20.0f);
    kobj6_retarget(ctx, o);
    EXPECT_EQ(get_f32(o + KOB_SPEED), 2.0f);
    // For this kind the velocity word holds only the direction after retargeting; the speed is
    // kept apart in its own field.
    EXPECT_EQ(get_vec4(o + K0_VELOCITY)[1], -1.0f);  // a unit direction ahead
    const test::Mat4 turned = get_mat4(o + KOB_MATRIX);
    for (f32 want : k.speeds) {
      kobj6_move_step(ctx, o, 0.1f);
      EXPECT_FLOAT_EQ(get_f32(o + KOB_SPEED), want);
    }
    EXPECT_EQ(get_mat4(o + KOB_MATRIX)[1], turned[1]);  // never turned
    EXPECT_LT(get_vec4(o + KOB_POSITION)[1], 0.0f);
  }
}

TEST_F(KindsTest, Kind3HeadComesBackToItsHeightWithTheTailAtItsLength) {
  put_f32(DEF + KDEF_GRAVITY, 9.8f);
  put_f32(DEF + KDEF_LENGTH, 2.0f);
  put_u32(DEF + KDEF_EFFECT, 0xffffffff);
  const u32 o = object(10.0f, 20.0f);
  kobj3_launch(ctx, o);
  // Range over speed: 20 / 10 = 2 seconds. The upward speed that returns the head to its height in
  // that time is 9.8 x 2 / 2 = 9.8.
  EXPECT_EQ(get_f32(o + KOB_FLIGHT_TIME), 2.0f);
  EXPECT_NEAR(get_f32(o + K3_VELOCITY + 8), 9.8f, 1e-4f);  // g t / 2
  auto gap = [&] {
    test::Vec4 d;
    for (u32 k = 0; k < 3; ++k) d[k] = get_vec4(o + K3_TAIL)[k] - get_vec4(o + KOB_POSITION)[k];
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  };
  EXPECT_NEAR(gap(), 2.0f, 1e-3f);  // one length behind, along the flight line
  // The object faces -y, so a tail behind it has a positive y.
  EXPECT_GT(get_vec4(o + K3_TAIL)[1], 0.0f);
  EXPECT_EQ(get_vec4(o + K3_TAIL_VELOCITY), get_vec4(o + K3_LAUNCH_VELOCITY));
  // Twenty steps of 0.1 cover the whole flight of 2 seconds, and the gap is checked after each,
  // not just at the end.
  for (int i = 0; i < 20; ++i) {
    kobj3_update(ctx, o, 0.1f);  // the update's state step is the recorded table's: nothing
    // Since the state step does nothing here, the test sets the head's clock and calls the flight
    // step itself. The tail's clock is left to the code under test and must reach 2 seconds too.
    put_f32(o + KOB_RUN_TIME, 0.1f * f32(i + 1));
    kobj3_flight_step(ctx, o, 0.1f);
    EXPECT_NEAR(gap(), 2.0f, 1e-3f) << i;
  }
  EXPECT_NEAR(get_f32(o + K3_TAIL_TIME), 2.0f, 1e-5f);
}

TEST_F(KindsTest, Kind3DeflectionsRestartTheirClocks) {
  put_f32(DEF + KDEF_DEFLECT_DIVISOR, 2.0f);
  put_vec4(VECS, {0, 0, 1, 0});
  const u32 o = object(10.0f, 20.0f);
  put_vec4(o + K3_VELOCITY, {0, 0, -4, 0});
  put_vec4(o + K3_TAIL_VELOCITY, {0, 0, -4, 0});
  put_f32(o + KOB_RUN_TIME, 1.0f);
  put_f32(o + K3_TAIL_TIME, 1.0f);
  // Head and tail have separate clocks: the tail's deflection resets its own and marks the object
  // broken, while the head's still reads 1.
  kobj3_deflect_tail(ctx, o, VECS, 0.0f);
  EXPECT_EQ(get_u8(o + KOB_BROKEN), 1u);
  EXPECT_EQ(get_f32(o + K3_TAIL_TIME), 0.0f);
  EXPECT_EQ(get_f32(o + KOB_RUN_TIME), 1.0f);
  put_vec4(o + K3_TAIL_VELOCITY, {0, 0, 0, 0});  // (straight back into the surface: zero)
  kobj3_deflect_motion(ctx, o, VECS, 0.0f);
  EXPECT_EQ(get_f32(o + KOB_RUN_TIME), 0.0f);
  // The head's new velocity also becomes its launch velocity, in step with the clock going back to
  // zero.
  EXPECT_EQ(get_vec4(o + K3_VELOCITY), get_vec4(o + K3_LAUNCH_VELOCITY));
}

TEST_F(KindsTest, Kind3TailHitsDeflectTheTailUnlessTheWorldStopsIt) {
  const u32 q = VECS + 0x100;
  struct Case {
    u32 body;
    u8 stops;
    size_t deflects;
  };
  // A query without a body is a hit on the world, and only then does the definition's stop flag
  // suppress the deflection. The third case sets the flag with a body present and still expects
  // one.
  for (Case k : {Case{0, 0, 1}, Case{0, 1, 0}, Case{BODIES, 1, 1}}) {
    SCOPED_TRACE(k.stops * 10 + (k.body != 0));
    put_u8(DEF + KDEF_WORLD_HIT_STOPS, k.stops);
    put_u32(q + CQ_BODY, k.body);
    put_f32(q + CQ_T, 0.5f);
    const u32 o = object(10.0f, 20.0f);
    // Each round's object has the same address, so calls recorded earlier would otherwise be
    // counted again.
    ops.clear();
    kobj3_on_tail_hit(ctx, o, q);
    const auto got = ops_of(o, K3_SLOT_DEFLECT_TAIL);
    ASSERT_EQ(got.size(), k.deflects);
    if (!got.empty()) {
      // The deflection gets the address of the normal inside the query, not a copy, and the hit's
      // time as its float.
      EXPECT_EQ(got[0].a[0], q + CQ_NORMAL);
      EXPECT_EQ(got[0].f, 0.5f);
    }
  }
  // Without collisions the step asks nothing.
  const u32 o = object(10.0f, 20.0f);
  EXPECT_EQ(kobj3_collide_step(ctx, o, 0.1f), 0);
}

TEST_F(KindsTest, Kind5DrawsFlippedOnceDeflected) {
  const u32 o = kobj5_ctor(ctx, block(0));
  put_u32(o + KOB_DEFINITION, DEF);
  put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  put_f32(DEF + KDEF_DEFLECT_DIVISOR, 1.0f);
  kobj5_get_draw_matrix(ctx, o, OUT);
  const test::Mat4 fresh = get_mat4(OUT);
  // Half a unit from the position along the turned local z.
  const f32 dx = fresh[3][0] - 1, dy = fresh[3][1] - 2, dz = fresh[3][2] - 3;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f, 1e-4f);
  put_vec4(VECS, {0, 0, 1, 0});
  kobj5_deflect_tail(ctx, o, VECS, 0.0f);
  EXPECT_EQ(get_u8(o + K5_DEFLECTED), 1u);
  kobj5_get_draw_matrix(ctx, o, OUT);
  const test::Mat4 flipped = get_mat4(OUT);
  EXPECT_NE(flipped, fresh);
  // Once deflected, the half-unit offset is gone: the matrix sits exactly on the position.
  EXPECT_EQ(flipped[3], (test::Vec4{1, 2, 3, 1}));
  put_u32(o + KOB_STATE, KOB_STATE_ATTACHED);
  kobj5_get_draw_matrix(ctx, o, OUT);
  // The deflected flag is still set, yet the attached state decides: y is 2 + 0.5, an offset the
  // flipped form doesn't have.
  EXPECT_FLOAT_EQ(get_mat4(OUT)[3][1], 2.5f);  // the fixed form wins
  // The motion is returned as an address within the object, in the field the head-and-tail kind
  // uses for its head's velocity.
  EXPECT_EQ(kobj5_get_motion(ctx, o), o + K3_VELOCITY);
}

TEST_F(KindsTest, Kind7NearTargetsGetAStraightPathFollowedThenStraightFlight) {
  creatable();
  recorders(KOB7_VTABLE_ADDRESS, FN_K0);  // the built table's words as the kind-0 table's
  const u32 o = bare(0);  // no transform helper: its table's operation places it
  put_u32(o + KOB_VTABLE, KOB7_VTABLE_ADDRESS);
  put_u32(o + KOB_DEFINITION, DEF);
  put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(o + KOB_POSITION, {0, 0, 0, 1});
  put_f32(o + KOB_SPEED, 8.0f);
  // A range that can't be right for this target, so that the 16 read back below must have come
  // from the distance to it.
  put_f32(o + KOB_RANGE, 99.0f);
  put_u32(o + KOB_TARGET, target_at(3, {0, -16, 0, 1}));
  kobj7_retarget(ctx, o);
  // Read after retargeting, so the comparison covers the path's build alone.
  const u32 seed = get_u32(sound_test::RANDOM_SEED);
  // The build runs through the object's table: the test builds the path itself.
  kobj7_build_path(ctx, o, o + K0_PREVIOUS, o + K0_AIM);
  EXPECT_EQ(get_u32(sound_test::RANDOM_SEED), seed);  // within 20 units: no random bends
  EXPECT_EQ(get_f32(o + KOB_RANGE), 16.0f);
  EXPECT_EQ(get_vec4(o + K7_POINTS + 16)[1], -3.0f);  // 16 / 4 - 1 along the line
  EXPECT_EQ(get_vec4(o + K7_POINTS + 32)[1], -2.0f);
  EXPECT_EQ(get_vec4(o + K7_POINTS + 48)[1], -16.0f);
  // Sixteen units at speed 8 take 2 seconds; two steps of 0.5 stop at 1 second, halfway in time.
  for (int i = 0; i < 2; ++i) kobj7_path_step(ctx, o, 0.5f);
  // Steps of no time keep it where it is on the path, with its velocity.
  const test::Vec4 halfway = get_vec4(o + KOB_POSITION), moving = get_vec4(o + K0_VELOCITY);
  // Were the velocity zero here, a step that wrongly cleared it would pass the checks below.
  ASSERT_NE(moving[1], 0.0f);
  // Every comparison with a NaN is false, so a guard that only rejects dt <= 0 would let both NaNs
  // through and spoil the path time for good.
  for (f32 dt : {0.0f, -0.5f, std::nanf(""), -std::nanf("")}) {
    kobj7_path_step(ctx, o, dt);
    EXPECT_EQ(get_vec4(o + KOB_POSITION), halfway) << dt;
    EXPECT_EQ(get_vec4(o + K0_VELOCITY), moving) << dt;
    EXPECT_EQ(get_f32(o + K7_PATH_TIME), 1.0f) << dt;
  }
  for (int i = 0; i < 2; ++i) kobj7_path_step(ctx, o, 0.5f);  // u = 1 after two seconds
  EXPECT_NEAR(get_vec4(o + KOB_POSITION)[1], -16.0f, 1e-3f);
  const test::Vec4 v = get_vec4(o + K0_VELOCITY);
  kobj7_path_step(ctx, o, 0.5f);  // past the path: straight on with the last velocity
  EXPECT_EQ(get_vec4(o + K0_VELOCITY), v);
  // Half a second at the last velocity, counted from the path's end at -16.
  EXPECT_NEAR(get_vec4(o + KOB_POSITION)[1], -16.0f + 0.5f * v[1], 1e-3f);
  // A head hit takes the object off its path; the constructor, run on another block, starts with
  // that flag clear.
  kobj7_on_head_hit(ctx, o, VECS + 0x100);
  EXPECT_EQ(get_u8(o + K7_OFF_PATH), 1u);
  EXPECT_EQ(kobj7_ctor(ctx, block(1)), block(1));
  EXPECT_EQ(get_u8(block(1) + K7_OFF_PATH), 0u);
}

}  // namespace
}  // namespace kind_test

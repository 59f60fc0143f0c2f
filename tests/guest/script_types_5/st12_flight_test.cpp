// ScriptType12's flight control: the speed step and its acceleration limits, the turn rate,
// steering with its dead zone, placing and banking, the mount matrix, the track re-based onto
// the anchor, the anchor's proximity and target point, keeping in view and the turn events.
#include <cmath>

#include "guest/system/system.h"
#include "tests/guest/script_types_5/st12_fixture.h"

namespace types5_test {
namespace st12_flight_test {

constexpr u32 UPDATE = 0x2d3f60, PLAY = 0x7ea000;
constexpr f32 FRAME = 1.0f / 60.0f;

// Most tests here call one step of the update directly on a freshly constructed object, so the
// fields a step reads are planted by hand. Without a target point the object chases the origin of
// an identity frame, which makes its distance equal to its x coordinate.
class St12Flight : public St12Test {
 protected:
  // The acceleration is set along with the speed because it carries over between steps; left
  // alone, the value from an earlier step would alter the next one.
  void speed(f32 v, f32 acceleration = 0.0f) {
    put_f32(S12 + ST12_SPEED, v);
    put_f32(S12 + ST12_ACCELERATION, acceleration);
  }
  f32 acceleration() { return get_f32(S12 + ST12_ACCELERATION); }
  // Every event starts its animation at once; the play operation records the animation ids.
  void recorded_events() {
    // Each event's id is its own number, so the recorded ids can be read directly as events. The
    // 144 bytes are all 12 rows of 12 events.
    for (u32 e = 0; e < 12; ++e) put_u32(ST12_ANIM_IDS + 4 * e, e);
    for (u32 k = 0; k < 144; ++k) put_u8(ST12_ANIM_EVENTS + k, u8(ST12_ANIM_START_NOW));
    put_u32(ST12_VTABLE + ST12_SLOT_PLAY_ANIM, PLAY);
    on_call(PLAY, [this](GuestContext& c) { events.push_back(s32(reg_u32(c, R_A1))); });
  }
  std::vector<s32> events;
};

// The target runs in a straight line from speed 100 at distance 200 to speed 700 at distance 700
// and is held at the ends. At 325 that is 100 + 125 / 500 * 600 = 250, and at 450 it is 400.
TEST_F(St12Flight, DistanceModeChoosesTheTargetSpeedBetweenNearAndFar) {
  struct Case {
    f32 distance, target;
  } cases[] = {{450, 400}, {100, 100}, {200, 100}, {700, 700}, {900, 700}, {325, 250}};
  for (const Case& k : cases) {
    place(S12, k.distance, 0, 0);  // the chased point is the identity frame's origin
    // The control step also moves the speed, so it is put back for each case.
    speed(100.0f);
    st12_speed_control(ctx, S12, FRAME);
    EXPECT_EQ(get_f32(S12 + ST12_TARGET_SPEED), k.target) << k.distance;
    EXPECT_EQ(get_f32(S12 + ST12_NEAR_SPEED_COPY), 100.0f);
  }
}

TEST_F(St12Flight, SpeedingUpRampsByTwentyAndNeverPastSixty) {
  speed(100.0f);
  st12_approach_speed(ctx, S12, 400.0f, FRAME);
  // One frame adds 20 / 60 = 0.3333 to the acceleration, and that new value already drives the
  // speed in the same step: 100 + 0.3333 / 60 = 100.0056.
  EXPECT_NEAR(acceleration(), 0.33333f, 1e-5);
  EXPECT_NEAR(get_f32(S12 + ST12_SPEED), 100.0056f, 5e-5);
  f32 top = 0;
  for (int i = 0; i < 400; ++i) {
    // The far-off target keeps the object speeding up. At a third of a unit per step the limit of
    // 60 is reached after about 180 steps, and the rest show that it holds; tracking the maximum
    // would also catch a brief overshoot.
    st12_approach_speed(ctx, S12, 1.0e6f, FRAME);
    top = std::max(top, acceleration());
  }
  EXPECT_EQ(top, 60.0f);
}

TEST_F(St12Flight, SlowingDownZeroesTheAccelerationThenFallsByOneSixtyToMinus480) {
  speed(500.0f, 30.0f);
  st12_approach_speed(ctx, S12, 100.0f, 0.1f);
  EXPECT_EQ(acceleration(), -16.0f) << "zeroed first, then one step of -160 per second";
  // Each step takes off 16, so the limit of -480 is reached after 30 steps in all, well within the
  // loop.
  for (int i = 0; i < 100; ++i) st12_approach_speed(ctx, S12, -1.0e6f, 0.1f);
  EXPECT_EQ(acceleration(), -480.0f);
  // Reversing again: zeroed, then +20 per second.
  st12_approach_speed(ctx, S12, 1.0e9f, 0.5f);
  // Without the zeroing, the step of 20 * 0.5 = 10 would have been added to -480.
  EXPECT_EQ(acceleration(), 10.0f);
}

TEST_F(St12Flight, TheDistanceModeClampsTheSpeedButChasingAPointDoesNot) {
  place(S12, 450, 0, 0);
  // The negative acceleration points away from the target speed, so each control step starts by
  // zeroing it.
  speed(20.0f, -100.0f);
  st12_speed_control(ctx, S12, FRAME);
  EXPECT_EQ(get_f32(S12 + ST12_SPEED), 100.0f) << "raised to the near speed";
  speed(20.0f, -100.0f);
  // A marker value: the distance mode would overwrite it, so finding -1 afterwards shows that
  // chasing a point leaves the target speed unwritten.
  put_f32(S12 + ST12_TARGET_SPEED, -1.0f);
  put_vec4(S12 + ST12_FIXED_POINT, {450, 0, 0, 1});
  put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_FIXED_POINT);
  st12_speed_control(ctx, S12, 0.5f);
  // The acceleration goes from zero to 20 * 0.5 = 10, and the speed to 20 + 10 * 0.5 = 25. The
  // distance mode would have raised it to 100.
  EXPECT_EQ(get_f32(S12 + ST12_SPEED), 25.0f) << "toward the near speed, unclamped";
  EXPECT_EQ(get_f32(S12 + ST12_TARGET_SPEED), -1.0f);
}

TEST_F(St12Flight, TheTurnRateRunsFromTheBaseToEight) {
  put_f32(S12 + ST12_TURN_BASE, 2.0f);
  put_f32(S12 + ST12_TURN_RATE, -1.0f);
  // With near and far speed both 700 the range to interpolate over is empty, and the planted rate
  // of -1 must stay.
  put_f32(S12 + ST12_NEAR_SPEED, 700.0f);
  st12_turn_rate_update(ctx, S12, 700.0f);
  EXPECT_EQ(get_f32(S12 + ST12_TURN_RATE), -1.0f) << "near speed equal to far speed";
  put_f32(S12 + ST12_NEAR_SPEED, 100.0f);
  // The rate is the base plus its share of the way to 8: at speed 400, halfway from 100 to 700, it
  // is 2 + 6 * 0.5 = 5.
  for (auto [v, rate] : {std::pair{100.0f, 2.0f}, {400.0f, 5.0f}, {700.0f, 8.0f}}) {
    put_f32(S12 + ST12_SPEED, v);
    st12_turn_rate_update(ctx, S12, 700.0f);
    EXPECT_EQ(get_f32(S12 + ST12_TURN_RATE), rate) << v;
  }
  // The speed is still 700 from the loop, where interpolation would give 8, so 9 shows that the
  // base is kept.
  put_f32(S12 + ST12_TURN_BASE, 9.0f);  // above eight: flat
  st12_turn_rate_update(ctx, S12, 700.0f);
  EXPECT_EQ(get_f32(S12 + ST12_TURN_RATE), 9.0f);
}

TEST_F(St12Flight, InsideTheDeadZoneOnlyTheMountMatrixIsRebuilt) {
  put_u32(S12 + LO_MODEL, S12_MODEL);
  // The bone position has to reappear as the last row of the mount matrix, while the other three
  // rows come from the object's world matrix.
  put_vec4(S12_SOCKETS + 128 + ST12_BONE_POSITION, {4, 5, 6, 1});
  put_mat4(S12 + ST12_WORLD_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0.2f, 0, 0, 1}}});
  put_vec4(S12 + ST12_HEADING, {0, 1, 0, 0});
  put_f32(S12 + ST12_TURN_RATE, 3.0f);
  // The dead zone compares the squared distance, so its edge lies at about 0.316 units.
  st12_steer(ctx, S12, FRAME);  // 0.2 from the chased origin: 0.04 <= 0.1
  EXPECT_TRUE(matrices.empty());
  EXPECT_EQ(get_vec4(S12 + ST12_HEADING), (test::Vec4{0, 1, 0, 0}));
  EXPECT_EQ(get_f32(S12 + ST12_BANK), 0.0f);
  EXPECT_EQ(get_mat4(S12 + ST12_MOUNT_MATRIX),
            (test::Mat4{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}}));
}

TEST_F(St12Flight, SteeringTurnsTheHeadingAtTheTurnRateAndFliesAlongIt) {
  place(S12, 0, 0, 0);
  // The target lies at 45 degrees to the right of a heading along +y, and the turn rate of 1 over
  // half a second gives a step that covers part of that angle.
  put_vec4(S12 + ST12_FIXED_POINT, {100, 100, 0, 1});
  put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_FIXED_POINT);
  put_vec4(S12 + ST12_HEADING, {0, 1, 0, 0});
  put_f32(S12 + ST12_TURN_RATE, 1.0f);
  put_f32(S12 + ST12_SPEED, 60.0f);
  st12_steer(ctx, S12, 0.5f);
  EXPECT_EQ(get_vec4(S12 + ST12_PREV_HEADING), (test::Vec4{0, 1, 0, 0}));
  // u = (0.7071, 0.7071); s = u - h, |s| = 0.765 < 1: k = 0.765; the unit correction turns the
  // heading by k x dt.
  const f32 e = std::hypot(std::sqrt(0.5f), std::sqrt(0.5f) - 1.0f);
  const f32 sx = std::sqrt(0.5f) / e, sy = (std::sqrt(0.5f) - 1.0f) / e;
  EXPECT_NEAR(get_f32(S12 + ST12_STEER_DIR), sx, 1e-5);
  EXPECT_NEAR(get_f32(S12 + ST12_STEER_DIR + 4), sy, 1e-5);
  // The correction moves the heading from (0, 1) to (0.3536, 0.8536), whose length is 0.9239.
  // Normalised it is (0.3827, 0.9239), a turn of 22.5 degrees, half the way to the target.
  const f32 hx = sx * e * 0.5f, hy = 1.0f + sy * e * 0.5f, n = std::hypot(hx, hy);
  EXPECT_NEAR(get_f32(S12 + ST12_HEADING), hx / n, 1e-5);
  EXPECT_NEAR(get_f32(S12 + ST12_HEADING + 4), hy / n, 1e-5);
  // Moved 30 units along the new heading and placed there, turned half round about z.
  ASSERT_EQ(matrices.size(), 1u);
  // 60 units per second over half a second is 30 units along the new heading rather than the old
  // one, ending near (11.48, 27.72).
  const test::Mat4& m = matrices[0];
  EXPECT_NEAR(m[3][0], 30 * hx / n, 1e-4);
  EXPECT_NEAR(m[3][1], 30 * hy / n, 1e-4);
  EXPECT_NEAR(m[1][0], -hx / n, 1e-5) << "forward row reversed by the half turn";
  EXPECT_NEAR(m[1][1], -hy / n, 1e-5);
  // A right turn banks toward the positive side, by dt x rate of the way.
  EXPECT_GT(get_f32(S12 + ST12_BANK), 0.0f);
  EXPECT_LE(get_f32(S12 + ST12_BANK), 0.7853982f * 0.75f);
}

// A zero vector has no direction to build a frame from, so placing falls back to +y. The half turn
// about z then negates the first two rows, which gives the -1 entries below.
TEST_F(St12Flight, PlacingWithAZeroHeadingFliesAlongY) {
  put_vec4(S12_OUT, {1, 2, 3, 1});
  put_vec4(S12_OUT + 16, {0, 0, 0, 0});
  st12_place(ctx, S12, S12_OUT, S12_OUT + 16);
  ASSERT_EQ(matrices.size(), 1u);
  const test::Mat4 want{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  for (u32 r = 0; r < 4; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(matrices[0][r][i], want[r][i], 1e-5) << r << " " << i;
  // A bank tilts the side row out of the horizontal.
  put_f32(S12 + ST12_BANK, 0.5f);
  st12_place(ctx, S12, S12_OUT, S12_OUT + 16);
  // The second placement repeats the first with a bank of 0.5, so the z part of its side row goes
  // from 0 to sin(0.5), about 0.479.
  EXPECT_NEAR(matrices[1][0][2], std::sin(0.5f), 1e-5);
}

TEST_F(St12Flight, TheTrackIsRebasedOntoTheAnchorLessTheDistanceItTravelled) {
  track();
  // The track applies its own matrix when this flag is set, and the frames read below have to show
  // the re-based position.
  put_u8(S12_TRACK + ST39_TRANSFORM_ON, 1);
  call<void>(0x2d3d70, S12, S12_TRACK);
  anchor(10, 20, 30);
  // The first re-base puts the start of the track exactly on the anchor. It adds no distance,
  // since the follower has not fired.
  st12_track_rebase(ctx, S12);
  st39_frame_transform(ctx, S12_TRACK, S12_OUT, 0.0f);
  EXPECT_NEAR(get_f32(S12_OUT + 48), 10.0f, 1e-4);
  EXPECT_NEAR(get_f32(S12_OUT + 52), 20.0f, 1e-4);
  EXPECT_NEAR(get_f32(S12_OUT + 56), 30.0f, 1e-4);
  EXPECT_EQ(get_f32(S12 + ST12_TRAVELLED), 0.0f) << "nothing fired yet";
  // Once the follower fired, the anchor's moves add up and pull the track back along its y.
  put_u8(S12 + ST12_FOLLOWER + TRKF_FIRED, 1);
  // The anchor moves by (3, 4, 0), a length of 5. The track's start follows to (13, 24, 30) and is
  // then drawn back 5 along y, to 19.
  anchor(13, 24, 30);
  st12_track_rebase(ctx, S12);
  EXPECT_EQ(get_f32(S12 + ST12_TRAVELLED), 5.0f);
  EXPECT_EQ(get_vec4(S12 + ST12_LAST_ANCHOR_POS), (test::Vec4{13, 24, 30, 1}));
  st39_frame_transform(ctx, S12_TRACK, S12_OUT, 0.0f);
  EXPECT_NEAR(get_f32(S12_OUT + 48), 13.0f, 1e-4);
  EXPECT_NEAR(get_f32(S12_OUT + 52), 19.0f, 1e-4);
}

// Follows the anchor point through its whole cycle: armed and updated, reached and frozen, armed
// again without effect, and released by stopping the chase.
TEST_F(St12Flight, TheProximityTestFreezesTheAnchorPoint) {
  anchor(0, 0, 0);
  put_mat4(S12_ANCHOR + ST06_PREV_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  put_f32(S12_ANCHOR + ST06_PAIR, 1.0f);
  put_f32(S12_ANCHOR + ST06_PAIR + 4, -2.0f);
  put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_ANCHOR_POINT);
  place(S12, 30, 0, 0);
  // Arms the test with a distance of 20. At 30 units the object is still outside, so the point is
  // computed: the planted position (1, 2, 3) plus an offset of (50, 100, -100).
  call<void>(0x2d5c70, S12, 20.0f);
  st12_anchor_point_update(ctx, S12);
  EXPECT_EQ(xyz(S12 + ST12_ANCHOR_POINT), (std::array<f32, 3>{51, 102, -97})) << "identity camera rows";
  EXPECT_EQ(get_u8(S12 + ST12_PROX_ARMED), 1);
  place(S12, 19, 0, 0);
  // The point is wiped so that an update that still wrote it would show. At 19 units the object is
  // within 20, which sets the reached byte, disarms the test and returns its distance to 10.
  put_vec4(S12 + ST12_ANCHOR_POINT, {0, 0, 0, 0});
  st12_anchor_point_update(ctx, S12);
  EXPECT_EQ(get_u8(S12 + ST12_ANCHOR_REACHED), 1);
  EXPECT_EQ(get_u8(S12 + ST12_PROX_ARMED), 0);
  EXPECT_EQ(get_f32(S12 + ST12_PROX_DISTANCE), 10.0f);
  EXPECT_EQ(xyz(S12 + ST12_ANCHOR_POINT), (std::array<f32, 3>{0, 0, 0})) << "frozen";
  // Re-arming does not unfreeze it; stopping the chase does.
  call<void>(0x2d5c70, S12, 5.0f);
  st12_anchor_point_update(ctx, S12);
  EXPECT_EQ(xyz(S12 + ST12_ANCHOR_POINT), (std::array<f32, 3>{0, 0, 0}));
  // Stops the chase, which releases the frozen point. The target pointer is planted again after
  // it, because the update is to run with the object chasing the anchor point.
  call<void>(0x2d5400, S12);
  put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_ANCHOR_POINT);
  st12_anchor_point_update(ctx, S12);
  EXPECT_EQ(xyz(S12 + ST12_ANCHOR_POINT), (std::array<f32, 3>{51, 102, -97}));
}

// Without a track, an object out of view jumps if it is farther from the chased origin than the
// camera point, 200 units, and the timer is set to 6 either way. While it chases a point with a
// track, the timer has to run out first.
TEST_F(St12Flight, OutOfViewTheObjectJumpsBeforeTheCamera) {
  // Camera at (0, 0, 0) looking along z: the point before it is (0, 0, 200).
  struct Case {
    const char* name;
    bool visible, with_track, chasing;
    f32 timer, x;  // timer before, object x (the chased track origin is (0, 0, 0))
    bool jumps;
    f32 timer_after;
  } cases[] = {
      {"visible", true, true, false, 1.0f, 900, false, 1.0f},
      {"no track, farther than the camera point", false, false, false, 1.0f, 900, true, 6.0f},
      {"no track, nearer than the camera point", false, false, false, 1.0f, 150, false, 6.0f},
      {"track, chasing, timer left", false, true, true, 1.0f, 900, false, 0.5f},
      {"track, chasing, timer runs out", false, true, true, 0.4f, 900, true, 6.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Building the object again from zeroed memory keeps the timer, track and target of one case
    // out of the next.
    made(S12);
    matrices.clear();
    s12_ops.clear();
    camera_sees(k.visible);
    // Stores whether the camera sees the object; this has to run after camera_sees and before the
    // keep-in-view step.
    st12_visibility_update(ctx, S12);
    EXPECT_EQ(get_u8(S12 + ST12_VISIBLE), k.visible ? 1 : 0);
    if (k.with_track) put_u32(S12 + ST12_FOLLOWER + TRKF_TRACK, S12_TRACK);
    if (k.chasing) {
      put_vec4(S12 + ST12_FIXED_POINT, {0, 0, 0, 1});
      put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_FIXED_POINT);
    }
    put_f32(S12 + ST12_OUT_OF_VIEW_TIMER, k.timer);
    place(S12, k.x, 0, 0);
    st12_keep_in_view(ctx, S12, 0.5f);
    // With half a second per step a timer of 1.0 falls to 0.5 and the object stays, while 0.4 runs
    // out, so the object jumps and the timer restarts at 6.
    EXPECT_EQ(get_f32(S12 + ST12_OUT_OF_VIEW_TIMER), k.timer_after);
    ASSERT_EQ(matrices.size(), k.jumps ? 1u : 0u);
    EXPECT_EQ(s12_at(S12, ST12_SLOT_MOVED).size(), k.jumps ? 1u : 0u);
    if (k.jumps) {
      EXPECT_EQ(matrices[0][3], (test::Vec4{0, 0, 200, 1}));
    }
    // Just the jump that has a track to leave raises an event; the jump without one moves the
    // object and raises nothing.
    const bool stopped = k.with_track && k.jumps;
    EXPECT_EQ(s12_at(S12, ST12_SLOT_RAISE).size(), stopped ? 1u : 0u) << "the full stop";
  }
  camera_sees(true);
}

TEST_F(St12Flight, TurnEventsFollowTheRatesAndTheIdleTimer) {
  recorded_events();
  put_u8(S12 + ST12_INITIALISED, 1);
  put_f32(S12 + ST12_IDLE_TIMER, 5.0f);
  put_vec4(S12 + ST12_PREV_HEADING, {0, 1, 0, 0});  // reversed by the half turn: both rates pi / dt
  // A half turn in 0.1 seconds is a rate of about 31.4 radians per second, enough to raise both
  // turn events, 6 before 4.
  st12_turn_events(ctx, S12, 0.1f);
  EXPECT_EQ(events, (std::vector<s32>{6, 4}));
  events.clear();
  put_vec4(S12 + ST12_PREV_HEADING, {0, -1, 0, 0});  // straight ahead: no turn
  st12_turn_events(ctx, S12, 0.1f);
  EXPECT_TRUE(events.empty());
  put_vec4(S12 + ST12_PREV_HEADING, {0, 1, 0, 0});
  // The heading is reversed again, so a rate would be large if it were computed; dividing by a
  // zero time step has to be avoided.
  st12_turn_events(ctx, S12, 0.0f);
  EXPECT_TRUE(events.empty()) << "no time step: no rates";
  put_f32(S12 + ST12_IDLE_TIMER, 0.05f);
  // A zero step does not run the idle timer down either, so 0.05 seconds remain.
  st12_turn_events(ctx, S12, 0.0f);
  EXPECT_TRUE(events.empty());
  put_vec4(S12 + ST12_PREV_HEADING, {0, -1, 0, 0});
  // Flying straight, the 0.1 second step uses up the remaining 0.05. Event 1 follows, and the
  // timer gets a new random period from 0 up to, but not including, 8 seconds.
  st12_turn_events(ctx, S12, 0.1f);
  EXPECT_EQ(events, (std::vector<s32>{1}));
  const f32 period = get_f32(S12 + ST12_IDLE_TIMER);
  EXPECT_GE(period, 0.0f);
  EXPECT_LT(period, 8.0f);
  // Not initialised: nothing at all.
  events.clear();
  put_u8(S12 + ST12_INITIALISED, 0);
  put_vec4(S12 + ST12_PREV_HEADING, {0, 1, 0, 0});
  st12_turn_events(ctx, S12, 0.1f);
  EXPECT_TRUE(events.empty());
}

TEST_F(St12Flight, TheClassArccosineMatchesAtItsEdges) {
  EXPECT_EQ(st12_acos(1.0f), 0.0f);
  EXPECT_NEAR(st12_acos(-1.0f), 3.1415927f, 1e-6);
  // The expected value is 1.5707288, about 0.00007 short of half pi. The class computes an
  // approximation, so comparing with std::acos at this tolerance would fail.
  EXPECT_NEAR(st12_acos(0.0f), 1.5707964f - (1.5707964f - 1.5707288f), 1e-6);
  EXPECT_EQ(st12_acos(2.0f), st12_acos(1.0f)) << "clamped";
  EXPECT_NEAR(st12_acos(0.5f), std::acos(0.5f), 1e-4);
}

TEST_F(St12Flight, DebugLinesOnlyWhileTheGamesSwitchIsSet) {
  constexpr u32 COUNT = CONSOLE_STATE + 16, ENTRY0 = CONSOLE_STATE + 2204;  // the console's queue
  // The format and both view words are read from guest memory, so they are planted before the
  // call.
  put_string(ST12_DEBUG_FORMAT, "%s %.1f %.1f %.1f %.1f");
  put_string(ST12_DEBUG_IN_VIEW, "in");
  put_string(ST12_DEBUG_OUT_OF_VIEW, "out");
  place(S12, 450, 0, 0);
  put_f32(S12 + ST12_SPEED, 12.5f);
  put_f32(S12 + ST12_TARGET_SPEED, 400.0f);
  put_f32(S12 + ST12_TURN_RATE, 2.0f);
  st12_debug_text(ctx, S12);
  EXPECT_EQ(get_u32(COUNT), 0u);
  put_u8(ST12_DEBUG_SWITCH, 1);
  st12_debug_text(ctx, S12);
  ASSERT_EQ(get_u32(COUNT), 1u) << "the first line has no text";
  EXPECT_EQ(get_u16(ENTRY0 + 2), 420);
  // After the view word come the speed, the target speed, the distance to the chased point and the
  // turn rate. The object reads as out of view because no visibility update has run since it was
  // constructed.
  EXPECT_EQ(get_string(get_u32(ENTRY0 + 4)), "out 12.5 400.0 450.0 2.0");
}

// The same update runs twice, without and then with a track. The first run still updates
// visibility and speed but places nothing; the second places the object once.
TEST_F(St12Flight, WithoutATrackTheUpdateNeitherSteersNorMoves) {
  place(S12, 450, 0, 0);
  put_vec4(S12 + ST12_HEADING, {1, 0, 0, 0});
  speed(100.0f);
  call<void>(UPDATE, S12, FRAME);
  EXPECT_TRUE(matrices.empty());
  EXPECT_EQ(get_f32(S12 + ST12_TARGET_SPEED), 400.0f) << "the speed step still ran";
  EXPECT_EQ(get_u8(S12 + ST12_VISIBLE), 1);
  // With a track the object flies toward the track's frame.
  put_vec4(S12 + ST12_HEADING, {-1, 0, 0, 0});
  track();
  call<void>(0x2d3d70, S12, S12_TRACK);
  call<void>(UPDATE, S12, FRAME);
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_LT(matrices[0][3][0], 450.0f);
}

}  // namespace st12_flight_test
}  // namespace types5_test

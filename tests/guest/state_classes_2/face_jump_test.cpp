// The face-target state (stream, target sources, hold band, mirroring) and the jump to a
// marked point (stream, launch velocity with its limits, flight, exact path, leave).
#include <cmath>

#include "guest/math/math.h"
#include "tests/guest/state_classes_2/stance_fixture.h"

namespace sc2_test {
namespace face_jump_test {

// Drives the face-target state and the jump to a point by calling their guest entries at fixed
// addresses, then reads the results back from guest memory. Each test plants fields in the data
// object at D and on the object o, calls an entry and compares the fields, the started clips, the
// events and the placements that the fixture recorded. For the jump, the reader fills D, entry
// launches and copies the velocity to the object, the update steers the fall and signals, and the
// motion step and leave place the object on the exact path. Several tables depend on their row
// order, because state in D carries over from one row to the next.
constexpr u32 FCE_ENTER = 0x2b2f80, FCE_UPDATE = 0x2b2ff0, FCE_MOTION = 0x2b32b0;
constexpr u32 FCE_LEAVE = 0x2b3300, FCE_READ = 0x2b3360;
constexpr u32 JTP_ENTER = 0x2b34b0, JTP_UPDATE = 0x2b35a0, JTP_MOTION = 0x2b3710;
constexpr u32 JTP_LEAVE = 0x2b3830, JTP_LAUNCH = 0x2b3880, JTP_READ = 0x2b3aa0;
constexpr u32 SCRIPT = 0x5ce400, QUERY = 0x5ce600, PARTS = 0x5ce800;
constexpr f32 GRAVITY = 20.0f;

class FaceJump : public StanceTest {
 protected:
  void SetUp() override {
    StanceTest::SetUp();
    put_u32(o.o + LOBJ_PARTS, PARTS);
    // Each word of the table points at a record of its own, 0x100 apart, so part 0 lies at PARTS +
    // 0x100. The 9 at +148 is an arbitrary nonzero mark that makes a clear to 0 visible.
    for (u32 i = 0; i < 4; ++i) {
      put_u32(PARTS + 4 * i, PARTS + 0x100 * (i + 1));
      put_u32(PARTS + 0x100 * (i + 1) + 148, 9);
    }
    put_f32(JUMP_GRAVITY, GRAVITY);
    place(o, {0, 0, 0, 1});
  }
  // Reads the mark of part 0 alone; a test that runs several cases has to put the 9 back before
  // each.
  bool parts_cleared() { return get_u32(PARTS + 0x100 + 148) == 0; }
  // Fills the first `bytes` bytes of the data object with 0xab before the stream is set, so a
  // field the reader left alone can be told from one it stored as 0 or as a default.
  void words(std::initializer_list<u32> w, u32 bytes) {
    for (u32 i = 0; i < bytes; i += 4) put_u32(D + i, 0xabababab);
    data(w);
  }
};

TEST_F(FaceJump, FaceReadFieldsStoresDefaultsOnceTheKeyWasRead) {
  const u32 U = 0xabababab;
  struct Case {
    std::initializer_list<u32> words;
    u32 result, key, arg, flag28, offset, mirror;
  };
  // The rows give 8, 4 and 3 words. With 4 the key is there, so the argument becomes -1 and the
  // rest 0, although the result is 0. With 3 the stream ends before the key, and the key and all
  // that follows keep the 0xab fill.
  const Case cases[] = {
      {{5, 1, f32_bits(1.5f), 2, f32_bits(2.9f), 1, f32_bits(90.0f), 1}, 1, 2, f32_bits(2.9f),
       1, f32_bits(90.0f), 1},
      {{5, 1, f32_bits(1.5f), 2}, 0, 2, f32_bits(-1.0f), 0, 0, 0},
      {{5, 1, f32_bits(1.5f)}, 0, U, U, 0xab, U, 0xab},
  };
  for (const Case& k : cases) {
    words(k.words, FCE_BYTES);
    EXPECT_EQ(read(FCE_READ), k.result);
    EXPECT_EQ(d32(FCE_ANIM), 5u);
    EXPECT_EQ(d8(FCE_FLAG), 1u);
    EXPECT_EQ(get_f32(D + FCE_RATE), 1.5f);
    EXPECT_EQ(d32(FCE_KEY), k.key);
    EXPECT_EQ(d32(FCE_ARG), k.arg);
    EXPECT_EQ(d8(FCE_FLAG28), k.flag28);
    EXPECT_EQ(d32(FCE_HEADING_OFFSET), k.offset);
    EXPECT_EQ(d8(FCE_MIRROR), k.mirror);
  }
  // Entry: the animation with the truncated argument; arrival cleared.
  put_u8(D + FCE_ARRIVED, 1);
  // -1.5 truncates toward zero to -1, the 0xffffffff in the clip below; rounding down would give
  // -2.
  put_f32(D + FCE_ARG, -1.5f);
  // The animation 5, the flag and the rate 1.5 in the clip are still those the last row of the
  // loop read into D.
  EXPECT_EQ(run(FCE_ENTER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{5, 0xffffffff, 1, 1.5f, 0}}));
  EXPECT_EQ(d8(FCE_ARRIVED), 0u);
}

TEST_F(FaceJump, FaceTargetSourcesByKey) {
  // Each source's target 0.5 away in the plane makes the object arrive; a key without a
  // source, or a source that gives nothing, leaves the arrival as it was.
  const Vec4 p{0.3f, 0.4f, 7, 1};
  struct Case {
    u32 key;
    std::function<void()> plant;
    bool found;
  };
  // The plants run one by one just before their update, since several of them write the same
  // target or place t. The row for key 2 also overwrites a word of the source table itself.
  const Case cases[] = {
      {0, [&] { target = t.o; place(t, p); }, true},
      {0, [&] { target = 0; }, false},
      {1, [&] { order_of(t.o, 0); place(t, p); }, true},
      {3, [&] { put_u32(o.o + LOBJ_TARGET_2316, t.o); place(t, p); }, true},
      {4, [&] { put_u32(CONTROLLER + 4, SCRIPT); put_vec4(SCRIPT + 224, p); }, true},
      {4, [&] { put_u32(CONTROLLER + 4, 0); }, false},
      {5, [&] { put_u32(CONTROLLER + 28, t.o); place(t, p); }, true},
      {6, [&] { put_u32(o.o + LOBJ_QUERY, QUERY); put_vec4(QUERY + 16, p); }, true},
      {7, [&] { registry_slot(0, t.o, 1); place(t, p); }, true},
      {8, [&] { target = t.o; place(t, p); }, false},
      // A key whose word of the table is 0 (a table the game's data left empty): nothing is
      // called, no target.
      {2, [&] { put_u32(FCE_SOURCES + 8, 0); target = t.o; place(t, p); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    // Puts t about 12.7 away (9 and 9 in the plane), so in the rows for keys 4 and 6, whose point
    // is not t, an arrival has to come from the planted point.
    place(t, {9, 9, 9, 1});
    put_u32(D + FCE_KEY, k.key);
    // An update without a target does not touch the arrival, so a 1 from the row before would
    // otherwise pass for a result of this one.
    put_u8(D + FCE_ARRIVED, 0);
    k.plant();
    EXPECT_EQ(run(FCE_UPDATE, 0.1f), -1);
    EXPECT_EQ(d8(FCE_ARRIVED), k.found ? 1u : 0u);
  }
}

TEST_F(FaceJump, FaceTurnsUntilCloseAndAgainBeyondSixteen) {
  target = t.o;
  put_u32(D + FCE_KEY, 0);
  struct Step {
    f32 distance, dt;
    u32 arrived;
    bool turns;
  };
  // The arrival carries over from row to row, which is what shows the band: 10 and 12 are both
  // between the two limits, but 10 holds because 0.5 arrived before it, and 12 turns because 16.5
  // had ended the arrival.
  const Step steps[] = {{20, 0.5f, 0, true}, {0.5f, 0.5f, 1, false}, {10, 0.5f, 1, false},
                        {16.5f, 0.5f, 0, true}, {12, 0.0f, 0, true}};
  for (const Step& s : steps) {
    forwards.clear();
    place(t, {-s.distance, 0, 0, 1});
    // Set again for each row, because a turning update clears the lock and a holding one must
    // leave it at 1.
    put_u8(o.o + STH_OBJ_LOCK, 1);
    run(FCE_UPDATE, s.dt);
    EXPECT_EQ(d8(FCE_ARRIVED), s.arrived) << s.distance;
    EXPECT_EQ(forwards.size(), s.turns ? 1u : 0u) << s.distance;
    EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), s.turns ? 0u : 1u);
  }
  // dt = 0 sets the heading it had.
  EXPECT_NEAR(heading_set(), 0.0f, 1e-6f);
  // A heading offset of 90 degrees: the straight angle plus pi/2.
  put_f32(D + FCE_HEADING_OFFSET, 90.0f);
  place(t, {-20, 0, 0, 1});
  // 360 degrees per second is 6.2831855 radians per second, which times the step of 1 / 6.2831855
  // gives the factor 1.
  put_f32(o.def + LDEF_TURN_RATE, 360.0f);
  run(FCE_UPDATE, 1.0f / 6.2831855f);  // the lerp factor k x t is 1: the whole way
  put_vec4(SCRATCH, {0, 0, 0, 1});
  put_vec4(SCRATCH + 16, {-20, 0, 0, 1});
  // The expected angle comes from the game's own function, so the test does not fix a zero
  // direction or a sense of rotation itself.
  const f32 straight = guest::vec3_xy_angle_between(ctx, SCRATCH, SCRATCH + 16);
  // The remainder folds the difference into -pi to pi, so headings a full turn apart count as
  // equal.
  EXPECT_NEAR(std::remainder(heading_set() - straight - 1.5707964f, 6.2831855f), 0.0f, 1e-4f);
}

TEST_F(FaceJump, FaceMirrorsTheCouplingWhileSetAndClearsItOnLeaving) {
  target = 0;
  struct Case {
    u8 mirror, f489;
    u32 before, after;
    bool cleared;
  };
  // While mirroring, the coupled bit follows the mark in byte 489: set in the first row, dropped
  // in the second, where bit 0 of the word stays. Without mirroring the word keeps its value
  // either way. The parts are cleared only in the row that sets the bit.
  const Case cases[] = {{1, 1, 0, F1732_COUPLED, true},
                        {1, 0, F1732_COUPLED | 1, 1, false},
                        {0, 1, 0, 0, false},
                        {0, 0, F1732_COUPLED, F1732_COUPLED, false}};
  for (const Case& k : cases) {
    put_u32(PARTS + 0x100 + 148, 9);
    put_u8(D + FCE_MIRROR, k.mirror);
    put_u8(o.o + LOBJ_FLAGS489, k.f489);
    put_u32(o.o + LOBJ_FLAGS1732, k.before);
    run(FCE_UPDATE, 0.1f);
    EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), k.after);
    EXPECT_EQ(parts_cleared(), k.cleared);
    // Leaving clears both marks only while mirroring.
    put_u8(o.o + LOBJ_FLAGS489, 0x03);
    // The extra bits show that leaving is selective: 0x03 loses only bit 0 and 0x07 loses only bit
    // 2.
    put_u32(o.o + LOBJ_FLAGS1732, 0x07);
    EXPECT_EQ(run(FCE_LEAVE), -1);
    EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), k.mirror ? 0x02u : 0x03u);
    EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), k.mirror ? 0x03u : 0x07u);
  }
}

TEST_F(FaceJump, FaceMotionStepMovesThenDamps) {
  // The vertical speed starts at 0, so the -10 afterwards is one second at 10 per second; the 20
  // planted at JUMP_GRAVITY has no part in it.
  put_vec4(o.o + LOBJ_VELOCITY, {10, -4, 0, 5});
  EXPECT_EQ(run(FCE_MOTION, 1.0f), -1);
  // A whole second damps the horizontal motion away; the vertical one is the motion body's
  // gravity (10 per second), w stays.
  const Vec4 v = get_vec4(o.o + LOBJ_VELOCITY);
  EXPECT_EQ(v, (Vec4{0, 0, -10, 5}));
}

TEST_F(FaceJump, JumpReadFieldsStoresDefaultsAfterTheFlightTime) {
  const u32 U = 0xabababab;
  struct Case {
    std::initializer_list<u32> words;
    u32 result, exact, v_limit, h_limit, arg, velocity;
  };
  const u32 all[] = {6, 1, f32_bits(1.5f), f32_bits(1.0f), 1, f32_bits(5.0f), f32_bits(6.0f),
                     f32_bits(2.9f)};
  // The fourth word, the flight time, decides: once it is read, missing fields become 0 and the
  // argument -1. With three words everything after the rate keeps the fill.
  const Case cases[] = {
      {{all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7]}, 1, 1, all[5], all[6],
       all[7], 0},
      {{all[0], all[1], all[2], all[3]}, 0, 0, 0, 0, f32_bits(-1.0f), 0},
      {{all[0], all[1], all[2]}, 0, 0xab, U, U, U, U},
  };
  for (const Case& k : cases) {
    words(k.words, JTP_BYTES);
    EXPECT_EQ(read(JTP_READ), k.result);
    EXPECT_EQ(d32(JTP_ANIM), 6u);
    EXPECT_EQ(d8(JTP_FLAG), 1u);
    EXPECT_EQ(get_f32(D + JTP_RATE), 1.5f);
    EXPECT_EQ(d8(JTP_EXACT), k.exact);
    EXPECT_EQ(d32(JTP_V_LIMIT), k.v_limit);
    EXPECT_EQ(d32(JTP_H_LIMIT), k.h_limit);
    EXPECT_EQ(d32(JTP_ARG), k.arg);
    // The velocity is not in the stream. It is zeroed together with the defaults, so it too keeps
    // the fill when the time is missing.
    for (u32 i = 0; i < 16; i += 4) EXPECT_EQ(d32(JTP_VELOCITY + i), k.velocity);
  }
}

TEST_F(FaceJump, JumpLaunchVelocityReachesThePointWithinItsLimits) {
  struct Case {
    u8 marks;
    f32 time, v_limit, h_limit;
    Vec4 velocity, target;
    f32 flight;
  };
  const Vec4 A{20, 0, 0, 1}, B{10, 0, 0, 1};
  // Start and point are level, so the upward speed is gravity x time / 2 and the horizontal one
  // distance / time: for time 0.5 that is 20 x 0.5 / 2 = 5 and 10 / 0.5 = 20. A limit of 0 means
  // none; a limit of 5 cuts its part of the velocity from 10 to 5 and leaves the flight time
  // alone. Mark 0x40 takes point B, but with 0x20 also set point A wins.
  const Case cases[] = {
      {0x40, 1.0f, 0, 0, {10, 0, 10, 0}, B, 1.0f},
      {0x40, 1.0f, 5.0f, 0, {10, 0, 5, 0}, B, 1.0f},
      {0x40, 1.0f, 0, 5.0f, {5, 0, 10, 0}, B, 1.0f},
      {0x60, 1.0f, 0, 0, {20, 0, 10, 0}, A, 1.0f},
      {0x40, 0.0f, 0, 0, {0, 0, 0, 0}, B, 0.0f},
      {0x40, 0.5f, 0, 0, {20, 0, 5, 0}, B, 0.5f},
      {0x40, -1.0f, 0, 0, {0, 0, 0, 0}, B, 0.0f},  // a time below 0 or NaN is none
      {0x40, std::nanf(""), 0, 0, {0, 0, 0, 0}, B, 0.0f},
  };
  for (const Case& k : cases) {
    put_vec4(o.o + JTP_OBJ_POINT_A, A);
    put_vec4(o.o + JTP_OBJ_POINT_B, B);
    // Bit 0 rides along to show that the launch takes the marks and keeps the other bits.
    put_u8(o.o + LOBJ_FLAGS494, u8(k.marks | 0x01));
    put_f32(D + JTP_TIME, k.time);
    put_f32(D + JTP_V_LIMIT, k.v_limit);
    put_f32(D + JTP_H_LIMIT, k.h_limit);
    put_vec4(D + JTP_VELOCITY, {0, 0, 0, 0});
    call<void>(JTP_LAUNCH, HANDLER, RUNNER);
    EXPECT_EQ(get_vec4(D + JTP_VELOCITY), k.velocity);
    EXPECT_EQ(get_vec4(D + JTP_TARGET), k.target);
    EXPECT_EQ(get_vec4(D + JTP_START), (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(get_f32(D + JTP_FLIGHT), k.flight);
    EXPECT_EQ(get_f32(D + JTP_GRAVITY), GRAVITY);
    EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), 0x01u);
  }
  // No mark: no flight, nothing taken.
  put_u8(o.o + LOBJ_FLAGS494, 0x01);
  // The 7s have to survive, since no point is taken, while the 1s have to be zeroed all the same.
  put_vec4(D + JTP_START, {7, 7, 7, 7});
  put_vec4(D + JTP_VELOCITY, {1, 1, 1, 1});
  call<void>(JTP_LAUNCH, HANDLER, RUNNER);
  EXPECT_EQ(get_vec4(D + JTP_VELOCITY), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(D + JTP_FLIGHT), 0.0f);
  EXPECT_EQ(get_vec4(D + JTP_START), (Vec4{7, 7, 7, 7}));
}

TEST_F(FaceJump, JumpEntryLaunchesAndTheFlightSignalsFallAndEnd) {
  data({6, 1, f32_bits(1.5f), f32_bits(1.0f), 0, 0, 0, f32_bits(2.9f)});
  read(JTP_READ);
  put_u32(D + PARAMS_FLAGS, 0xff);
  put_vec4(o.o + JTP_OBJ_POINT_B, {10, 0, 0, 1});
  put_u8(o.o + LOBJ_FLAGS494, 0x40);
  // 0x05 becomes 0x06: bits 0 and 2 go and bit 1 comes. In byte 494 the mark 0x40 is used up and
  // bit 1 is set.
  put_u32(o.o + LOBJ_FLAGS1732, 0x05);
  EXPECT_EQ(run(JTP_ENTER), -1);
  EXPECT_EQ(d32(PARAMS_FLAGS), 0u);
  EXPECT_EQ(clips(), (std::vector<Clip>{{6, 2, 1, 1.5f, 0}}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), get_vec4(D + JTP_VELOCITY));
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 10.0f);
  EXPECT_TRUE(parts_cleared());
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0x06u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), 0x02u);
  // The flight: vertical speed 10 - 20 t; the fall once, the end at t >= 1 every frame.
  struct Step {
    f32 t, vz;
    std::vector<u32> codes;
    bool turns;
  };
  const Step steps[] = {{0.25f, 5, {}, true},
                        {0.75f, -5, {157}, false},
                        {0.25f, 5, {}, false},  // rising again: no second fall, no turn
                        {1.0f, -10, {16}, false},
                        {1.5f, -20, {16}, false}};
  for (const Step& s : steps) {
    log.clear();
    forwards.clear();
    // The time is set directly and even runs backwards, so the expected speeds hold only if they
    // are worked out from the runner's time and not summed from the 0.1 step.
    put_f32(RUNNER + RUNNER_TIME, s.t);
    EXPECT_EQ(run(JTP_UPDATE, 0.1f), -1);
    EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), s.vz) << s.t;
    EXPECT_EQ(events(o.o), s.codes) << s.t;
    EXPECT_EQ(forwards.size(), s.turns ? 1u : 0u) << s.t;
  }
}

TEST_F(FaceJump, JumpExactPathFollowsTheParabolaAndEndsOnThePoint) {
  put_u8(D + JTP_EXACT, 1);
  put_vec4(D + JTP_START, {0, 0, 0, 1});
  put_vec4(D + JTP_TARGET, {10, 0, 0, 1});
  put_vec4(D + JTP_VELOCITY, {10, 0, 10, 0});
  put_f32(D + JTP_GRAVITY, GRAVITY);
  put_f32(D + JTP_FLIGHT, 1.0f);
  // Recognisable values: the exact path must leave the velocity alone in flight and zero it at the
  // end.
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 4});
  struct Step {
    f32 t;
    Vec4 at;
  };
  // Height is 10 t - 10 t^2: 5 - 2.5 = 2.5 at 0.5, and 2.5 - 0.625 = 1.875 at 0.25. The earlier
  // time comes second, so each position has to follow from the start point and the time, not from
  // the last position.
  for (const Step& s : {Step{0.5f, {5, 0, 2.5f, 1}}, Step{0.25f, {2.5f, 0, 1.875f, 1}}}) {
    positions.clear();
    put_f32(RUNNER + RUNNER_TIME, s.t);
    EXPECT_EQ(run(JTP_MOTION, 0.1f), -1);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], s.at);
  }
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (Vec4{1, 2, 3, 4}));
  positions.clear();
  put_f32(RUNNER + RUNNER_TIME, 1.0f);
  run(JTP_MOTION, 0.1f);
  EXPECT_EQ(positions, (std::vector<Vec4>{{10, 0, 0, 1}}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (Vec4{0, 0, 0, 0}));
  // Leaving puts it on the point again and clears the movement flags.
  positions.clear();
  put_u32(o.o + LOBJ_FLAGS1732, 7);
  EXPECT_EQ(run(JTP_LEAVE), -1);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  EXPECT_EQ(positions, (std::vector<Vec4>{{10, 0, 0, 1}}));
  // Without the exact path neither places the object.
  put_u8(D + JTP_EXACT, 0);
  positions.clear();
  run(JTP_LEAVE);
  EXPECT_TRUE(positions.empty());
}

}  // namespace face_jump_test
}  // namespace sc2_test

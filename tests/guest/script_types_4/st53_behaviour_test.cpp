// The pursuer's behaviour: the seven states on a planted target (its movement state object, its
// rate along its path and a real ScriptType39 path), the catch and its completion, and the
// drawing virtuals.
#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/st53_fixture.h"

namespace st53_test {
namespace st53_behaviour_test {

constexpr u32 OBJ = 0x600000, MODEL = 0x610000, TARGET = 0x680000, T_TABLE = 0x684000,
              COMP = 0x686000, RECORD = 0x686800, STATES = 0x686900, MOVE = 0x687000,
              PATH = 0x650000, OTHER_PATH = 0x651000, INSTANCE = 0x612000;
constexpr u32 PLAYER_NAME = 0x38a000;
constexpr u32 STEPS[7] = {ST53_STEP_FLY,   ST53_STEP_NONE,  ST53_STEP_FOLLOW, ST53_STEP_HOVER,
                          ST53_STEP_DRIFT, ST53_STEP_FALL, ST53_STEP_VEER};

class St53BehaviourTest : public St53Test {
 protected:
  void SetUp() override {
    St53Test::SetUp();
    plant_table(ST53_VTABLE);
    plant_table(T_TABLE, 512);  // up to the path rate's component question (+416)
    for (u32 i = 0; i < 7; ++i) put_u32(ST53_STATE_TABLE + 4 * i, STEPS[i]);
    st53_ctor(ctx, OBJ);
    st53_enable(ctx, OBJ);
    put_u8(OBJ + ST53_STARTED, 1);
    // The target: its movement state object S with the frame (origin (0, 0, 0), axes x, y, z).
    put_u32(TARGET + GOBJ_VTABLE, T_TABLE);
    put_u32(TARGET + LO_COMPONENT, COMP);
    put_u32(COMP + ST53_COMP_RECORD, RECORD);
    put_u32(RECORD + ST53_COMP_RECORD_INDEX, 1);
    put_words(STATES, {0, MOVE});
    put_u32(COMP + ST53_COMP_STATES, STATES);
    put_vec4(MOVE + ST53_MOVE_AXIS_X, {1, 0, 0, 0});
    put_vec4(MOVE + ST53_MOVE_AXIS_Y, {0, 1, 0, 0});
    put_vec4(MOVE + ST53_MOVE_AXIS_Z, {0, 0, 1, 0});
    put_u32(MOVE + ST53_MOVE_PATH, OTHER_PATH);
    target_at({0, 1000, 0, 1});
    put_u32(OBJ + ST53_TARGET, TARGET);
    put_u32(OBJ + ST53_PATH, PATH);
    put_u32(OBJ + ST53_TARGET_ARG, 0x99);
    // The path's point at time t is (10 t, 0, 0), its slope (10, 0, 0); the target rides it at
    // rate 1 in its path state (the component in state 22, the state's rate at +20).
    line_path(10.0f);
    put_u32(RECORD + LOSTATE_KIND, ST06_PATH_STATE_B);
    object_answer_slot = ST06_SLOT_COMPONENT_DRIVEN;  // the target's moves are component-driven
    object_answer = 1;
    rate(1.0f);
  }
  // A straight path along +x at `speed` (keys at times 0, 1 and 2, the end slopes (speed, 0, 0)).
  void line_path(f32 speed) {
    st39_ctor(ctx, PATH);
    put_u32(PATH + ST39_KEY_COUNT, 3);
    for (u32 i = 0; i < 3; ++i) {
      put_f32(PATH + ST39_KEY_TIMES + 4 * i, f32(i));
      put_f32(PATH + ST39_KEY_X + 4 * i, speed * f32(i));
      put_f32(PATH + ST39_KEY_Y + 4 * i, 0.0f);
      put_f32(PATH + ST39_KEY_Z + 4 * i, 0.0f);
      put_f32(PATH + ST39_START_SLOPES + 4 * i, i == 0 ? speed : 0.0f);
      put_f32(PATH + ST39_END_SLOPES + 4 * i, i == 0 ? speed : 0.0f);
    }
    st39_build_curves(ctx, PATH);
  }
  void rate(f32 r) { put_f32(MOVE + ST06_STATE_RATE, r); }
  // The catches the profile's current entry counts.
  u32 catches() {
    return get_u32(profile_current_entry(ctx, state_get_profile(ctx, 0)) + ST06_PROFILE_CATCHES);
  }
  void target_at(test::Vec4 p) {
    put_vec4(TARGET + GOBJ_POSITION, p);
    put_vec4(TARGET + GOBJ_MATRIX + 48, p);
  }
  void state(s32 s, bool entered = false) {
    put_u32(OBJ + ST53_STATE, u32(s));
    put_u8(OBJ + ST53_ENTERED, entered ? 1 : 0);
  }
  void at(test::Vec4 p) {
    put_vec4(OBJ + GOBJ_POSITION, p);
    put_vec4(OBJ + GOBJ_MATRIX + 48, p);
  }
  test::Vec4 position() { return get_vec4(OBJ + GOBJ_POSITION); }

};

TEST_F(St53BehaviourTest, StateZeroFliesTowardThePathStartAtItsSpeed) {
  state(0, true);
  at({0, 0, 0, 1});
  put_vec4(OBJ + ST53_PATH_START, {100, 0, 0, 0});
  st53_update(ctx, OBJ, 0.5f);
  EXPECT_EQ(position(), (test::Vec4{30, 0, 0, 1}));
  EXPECT_EQ(get_u32(OBJ + ST53_STATE), 0u);
  EXPECT_EQ(get_u8(OBJ + ST53_ENTERED), 0u);
  // Facing +x: a quarter turn, atan2(1, 0) (the game's sine and cosine are approximations).
  EXPECT_NEAR(get_f32(OBJ + GOBJ_MATRIX), 0.0f, 1e-4f);
  EXPECT_NEAR(get_f32(OBJ + GOBJ_MATRIX + 4), 1.0f, 1e-4f);
}

// A state whose word of the step table is none of the seven steps (0: the table not loaded, or
// another word) takes no step: the object stays where it is and the update's common tail (its
// volume takes the object's world item) still runs, without a call through that word.
TEST_F(St53BehaviourTest, AStepWordThatIsNoStepTakesNoStep) {
  for (u32 word : {0u, 0x2c1234u}) {
    SCOPED_TRACE(word);
    put_u32(ST53_STATE_TABLE, word);
    state(0);
    at({0, 0, 0, 1});
    put_vec4(OBJ + ST53_PATH_START, {100, 0, 0, 0});
    const u32 volume = get_u32(OBJ + ST53_VOLUME);
    ASSERT_NE(volume, 0u);
    put_u32(OBJ + GOBJ_PROPERTY, 0x1234 + word);
    st53_update(ctx, OBJ, 0.5f);
    EXPECT_EQ(position(), (test::Vec4{0, 0, 0, 1}));
    EXPECT_EQ(get_u32(OBJ + ST53_STATE), 0u);
    EXPECT_EQ(get_u32(volume + ST4P_VOLUME_OWNER_WORD), 0x1234 + word);
  }
}

// With no path (none given by a script) the follow state moves toward the point (0, 0, 0) and
// reads no path at address 0.
TEST_F(St53BehaviourTest, FollowingWithNoPathHeadsForTheOrigin) {
  put_u32(OBJ + ST53_PATH, 0);
  state(2);
  at({60, 0, 0, 1});
  st53_update(ctx, OBJ, 0.1f);
  const test::Vec4 p = position();
  EXPECT_LT(p[0], 60.0f);
  EXPECT_GT(p[0], 0.0f);
  EXPECT_EQ(p[1], 0.0f);
  EXPECT_EQ(p[2], 0.0f);
}

TEST_F(St53BehaviourTest, ArrivingBesideTheTargetOnItsPathGoesOnToHover) {
  state(0, true);
  at({95, 0, 0, 1});
  put_vec4(OBJ + ST53_PATH_START, {100, 0, 0, 0});
  put_f32(OBJ + ST53_PATH_TIME, 7.0f);
  put_u32(MOVE + ST53_MOVE_PATH, PATH);
  put_f32(MOVE + ST53_MOVE_TIME, 0.5f);
  st53_update(ctx, OBJ, 0.1f);
  EXPECT_EQ(get_u32(OBJ + ST53_STATE), 3u);
  EXPECT_EQ(get_u8(OBJ + ST53_ENTERED), 1u);
  EXPECT_EQ(get_f32(OBJ + ST53_STATE_TIME), 0.0f);
  EXPECT_EQ(get_f32(OBJ + ST53_PATH_TIME), 0.0f);
}

TEST_F(St53BehaviourTest, FollowingThePathAdvancesItsTimeByTheTargetsRate) {
  state(2, true);
  at({0, 0, 0, 1});
  rate(2.0f);
  put_f32(OBJ + ST53_PATH_TIME, 1.0f);
  put_f32(OBJ + ST53_PATH_CLOCK, 50.0f);
  st53_update(ctx, OBJ, 0.1f);
  EXPECT_FLOAT_EQ(get_f32(OBJ + ST53_PATH_TIME), 1.12f);
  EXPECT_FLOAT_EQ(get_f32(OBJ + ST53_PATH_CLOCK), 0.1f);  // joined afresh on entry
  const test::Vec4 p = position();
  EXPECT_FLOAT_EQ(p[0], 0.6f * 11.2f);  // 6 dt of the way to the path's point
  EXPECT_EQ(get_u32(OBJ + ST53_STATE), 2u);
}

TEST_F(St53BehaviourTest, AZeroSlopeLeavesTheHeadingAtZero) {
  state(2);
  at({0, 0, 0, 1});
  put_f32(OBJ + GOBJ_MATRIX, 0.0f);
  line_path(0.0f);  // a path standing still: slope 0
  st53_update(ctx, OBJ, 0.1f);
  EXPECT_NEAR(get_f32(OBJ + GOBJ_MATRIX), 1.0f, 1e-4f);
  EXPECT_NEAR(get_f32(OBJ + GOBJ_MATRIX + 4), 0.0f, 1e-4f);
}

TEST_F(St53BehaviourTest, TheTimeLimitWinsOverCatchingUpUnlessCaught) {
  struct Case {
    u8 caught;
    u32 state;
  };
  for (const Case k : {Case{0, 4}, Case{1, 3}}) {
    SCOPED_TRACE(k.caught);
    state(2, true);
    at({0, 0, 0, 1});
    put_u8(OBJ + ST53_CAUGHT, k.caught);
    put_f32(OBJ + ST53_CATCH_TIME, 1e9f);
    put_f32(OBJ + ST53_LIMIT, 0.05f);
    put_f32(OBJ + ST53_PATH_TIME, 0.0f);
    put_u32(MOVE + ST53_MOVE_PATH, PATH);
    put_f32(MOVE + ST53_MOVE_TIME, 0.2f);
    st53_update(ctx, OBJ, 0.1f);
    EXPECT_EQ(get_u32(OBJ + ST53_STATE), k.state);
  }
}

TEST_F(St53BehaviourTest, HoverTransitionsFollowTheTargetsSubModeThenTheTimeLimit) {
  struct Case {
    s32 mode;
    f32 clock;
    u32 state;
  };
  for (const Case k : {Case{3, 0.0f, 5}, Case{2, 0.0f, 6}, Case{3, 20.0f, 4}, Case{0, 0.0f, 3}}) {
    SCOPED_TRACE(k.mode * 100 + s32(k.clock));
    state(3, true);
    at({0, 0, 0, 1});
    put_u32(MOVE + ST53_MOVE_MODE, u32(k.mode));
    put_f32(OBJ + ST53_PATH_CLOCK, k.clock);
    st53_update(ctx, OBJ, 0.1f);
    EXPECT_EQ(get_u32(OBJ + ST53_STATE), k.state);
  }
}

TEST_F(St53BehaviourTest, HoverEntryPicksAWaypointAndTargetsItsOffset) {
  state(3, true);
  at({0, 0, 0, 1});
  st53_update(ctx, OBJ, 0.1f);
  const u32 k = get_u32(OBJ + ST53_WAYPOINT);
  ASSERT_LT(k, 8u);
  EXPECT_EQ(get_u32(OBJ + ST53_PREVIOUS), k);
  EXPECT_EQ(get_vec4(OBJ + ST53_OFFSET_GOAL),
            (test::Vec4{ST53_NODE_XY[k][0], ST53_NODE_XY[k][1], 9.0f, 0.0f}));
  // Within the first 1.5 s the offset is the target offset itself.
  EXPECT_EQ(get_vec4(OBJ + ST53_OFFSET), get_vec4(OBJ + ST53_OFFSET_GOAL));
  EXPECT_FLOAT_EQ(get_f32(OBJ + ST53_WAYPOINT_TIME), 0.1f);
}

TEST_F(St53BehaviourTest, TheNextWaypointIsNeverThePreviousOne) {
  // From waypoint 0 (joined to 1 and 3), having come from 1, the move is always to 3.
  for (u32 round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    state(3);
    at({0, 0, 0, 1});
    put_f32(OBJ + ST53_STATE_TIME, 5.0f);
    put_u32(OBJ + ST53_WAYPOINT, 0);
    put_u32(OBJ + ST53_PREVIOUS, 1);
    put_f32(OBJ + ST53_WAYPOINT_TIME, 1.45f);
    st53_update(ctx, OBJ, 0.1f);
    EXPECT_EQ(get_u32(OBJ + ST53_WAYPOINT), 3u);
    EXPECT_EQ(get_u32(OBJ + ST53_PREVIOUS), 0u);
    EXPECT_EQ(get_vec4(OBJ + ST53_OFFSET_GOAL), (test::Vec4{-12.0f, 0.0f, 9.0f, 0.0f}));
  }
}

TEST_F(St53BehaviourTest, LeavingStatesCallTheScriptPastTheirThresholds) {
  script();
  bind(OBJ);
  struct Case {
    s32 state;
    f32 threshold;
    u32 leave_on_entry;
    test::Vec4 drift;  // offset change over one update of 0.5 s
  };
  for (const Case k : {Case{4, 5.0f, 1, {7.5f, 4.5f, -5.0f, 0}}, Case{5, 1.5f, 0, {-2.5f, -1.0f, -25.0f, 0}},
                       Case{6, 2.5f, 0, {30.0f, -15.0f, 20.0f, 0}}}) {
    SCOPED_TRACE(k.state);
    for (u32 g : {S53_G_LEAVE, S53_G_GONE, S53_G_GONE_ARG}) put_u32(img.base + g, 0);
    state(k.state, true);
    at({0, 0, 0, 1});
    put_u8(OBJ + ST53_CAUGHT, 1);
    put_f32(OBJ + ST53_CATCH_TIME, 1e9f);
    put_f32(OBJ + ST53_STATE_TIME, 0.0f);
    put_vec4(OBJ + ST53_OFFSET_GOAL, {0, 0, 0, 0});
    st53_update(ctx, OBJ, 0.5f);
    EXPECT_EQ(global(S53_G_LEAVE), k.leave_on_entry);
    EXPECT_EQ(global(S53_G_GONE), 0u);
    EXPECT_EQ(get_vec4(OBJ + ST53_OFFSET_GOAL), k.drift);
    put_f32(OBJ + ST53_STATE_TIME, k.threshold);
    st53_update(ctx, OBJ, 0.5f);
    st53_update(ctx, OBJ, 0.5f);
    EXPECT_EQ(global(S53_G_GONE), 2u);
    EXPECT_EQ(global(S53_G_LEAVE), k.leave_on_entry != 0 ? 1u : 2u);
    EXPECT_EQ(global(S53_G_GONE_ARG), img.instances[0] - img.base);
    EXPECT_EQ(get_u32(OBJ + ST53_STATE), u32(k.state));
  }
}

TEST_F(St53BehaviourTest, ACatchNearTheTargetCompletesHalfASecondLater) {
  script();
  bind(OBJ);
  put_words(ST53_PLAYER_CLASS, {PLAYER_NAME, 0});
  put_u32(TARGET + GOBJ_DESCRIPTOR, ST53_PLAYER_CLASS);
  target_at({3, 0, 0, 1});
  state(1);  // no step: the object keeps its place 3 units from the target
  at({0, 0, 0, 1});
  put_f32(ST53_CLOCK, 10.0f);
  st53_update(ctx, OBJ, 0.1f);
  EXPECT_EQ(get_u8(OBJ + ST53_CAUGHT), 1u);
  EXPECT_EQ(get_f32(OBJ + ST53_CATCH_TIME), 10.5f);
  EXPECT_EQ(get_u32(TARGET + 256), 1u);  // the catch event waits in the target's queue
  EXPECT_TRUE(calls(ops, ST53_TARGET_SLOT_CAUGHT).empty());
  put_f32(ST53_CLOCK, 10.5f);
  st53_update(ctx, OBJ, 0.1f);
  EXPECT_TRUE(calls(ops, ST53_TARGET_SLOT_CAUGHT).empty());  // only strictly after the deadline
  put_f32(ST53_CLOCK, 10.6f);
  for (u32 round = 1; round <= 2; ++round) {
    st53_update(ctx, OBJ, 0.1f);
    const auto told = calls(ops, ST53_TARGET_SLOT_CAUGHT);
    ASSERT_EQ(told.size(), round);
    EXPECT_EQ(told.back().object, TARGET);
    EXPECT_EQ(told.back().a[0], OBJ);
    EXPECT_EQ(told.back().a[1], 0x99u);
    EXPECT_EQ(position(), (test::Vec4{3, 0, 0, 1}));
    EXPECT_EQ(global(S53_G_CAUGHT), round);
    EXPECT_EQ(get_u8(TARGET + ST06_CAUGHT), 1u);  // the target knows it is caught
    EXPECT_EQ(catches(), round);
  }
  EXPECT_EQ(get_u32(TARGET + 256), 0u);
  EXPECT_EQ(calls(ops, 220).size(), 1u);  // the queued event fired once
}

TEST_F(St53BehaviourTest, NoCatchFromTheLeavingStatesOrBeyondSixUnits) {
  struct Case {
    s32 state;
    f32 distance;
    u8 caught;
  };
  for (const Case k : {Case{1, 5.9f, 1}, Case{1, 6.0f, 0}, Case{4, 1.0f, 0}}) {
    SCOPED_TRACE(k.state * 100 + s32(k.distance * 10));
    state(k.state, false);
    put_u8(OBJ + ST53_CAUGHT, 0);
    put_f32(OBJ + ST53_STATE_TIME, 0.0f);
    at({0, 0, 0, 1});
    target_at({k.distance, 0, 0, 1});
    st53_update(ctx, OBJ, 0.0f);
    EXPECT_EQ(get_u8(OBJ + ST53_CAUGHT), k.caught);
  }
}

// The target a script gives: a scriptable object (208 bytes, the heap's unwritten bytes after
// it) is no large object and so no target: the pursuer takes none, one line; beside it, nothing
// is caught, nothing is written past its bytes, nothing is called through its table (planted far
// past its length with recorded stand-ins, to see any call). A large object given the same way
// is the target, and its catch completes.
TEST_F(St53BehaviourTest, ATargetThatIsNoLargeObjectIsNone) {
  constexpr u32 SCRIPTABLE = 0x6a0000, AFTER = SCRIPTABLE + 208, AFTER_BYTES = 0x800;
  script();
  put_words(CLASS_SCRIPTABLE, {0, 0});
  put_words(LO_CLASS, {0, CLASS_SCRIPTABLE});
  for (u32 k = 0; k < AFTER_BYTES; k += 4) put_u32(AFTER + k, 0xbbbbbbbb);
  scriptable_constructor(ctx, SCRIPTABLE);
  plant_table(SCRIPTABLE_VTABLE_ADDR, 512);
  put_vec4(SCRIPTABLE + GOBJ_POSITION, {1, 0, 0, 1});
  put_vec4(SCRIPTABLE + GOBJ_MATRIX + 48, {1, 0, 0, 1});
  at({0, 0, 0, 1});
  state(1);  // no step: the object keeps its place, a unit from the scriptable object
  put_u8(OBJ + ST53_CAUGHT, 0);
  const auto set_target = [this](u32 object) {
    put_u32(img.instances[0] + SINST_NATIVE, object);
    native_args({img.instances[0] - img.base});
    st53_native_set_target(ctx, OBJ);
    bind(OBJ);
  };
  testing::internal::CaptureStderr();
  set_target(SCRIPTABLE);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(OBJ + ST53_TARGET), 0u);
  char line[128];
  std::snprintf(line, sizeof line,
                "[st53] the pursuer at 0x%08x is given 0x%08x, no large object, to pursue: it has "
                "no target\n",
                OBJ, SCRIPTABLE);
  EXPECT_EQ(said, line);
  ops.clear();
  for (f32 clock : {10.0f, 10.6f, 11.2f}) {
    put_f32(ST53_CLOCK, clock);
    st53_update(ctx, OBJ, 0.1f);
  }
  EXPECT_EQ(get_u8(OBJ + ST53_CAUGHT), 0u);
  for (u32 k = 0; k < AFTER_BYTES; k += 4)
    ASSERT_EQ(get_u32(AFTER + k), 0xbbbbbbbbu) << "written past the object at +" << 208 + k;
  for (const S53Call& k : ops) EXPECT_NE(k.object, SCRIPTABLE) << "its slot +" << k.slot;
  EXPECT_EQ(global(S53_G_CAUGHT), 0u);
  // A large object, and no other class, is the target.
  put_u32(TARGET + GOBJ_DESCRIPTOR, LO_CLASS);
  target_at({1, 0, 0, 1});
  set_target(TARGET);
  EXPECT_EQ(get_u32(OBJ + ST53_TARGET), TARGET);
  for (f32 clock : {20.0f, 20.6f}) {
    put_f32(ST53_CLOCK, clock);
    st53_update(ctx, OBJ, 0.1f);
  }
  EXPECT_EQ(get_u8(OBJ + ST53_CAUGHT), 1u);
  EXPECT_EQ(calls(ops, ST53_TARGET_SLOT_CAUGHT).size(), 1u);
  EXPECT_EQ(global(S53_G_CAUGHT), 1u);
}

TEST_F(St53BehaviourTest, TheFirstUpdateStartsTheAnimationOnce) {
  put_u32(MODEL, MO_TABLE);
  put_u32(MODEL + MO_INSTANCE, INSTANCE);  // an instance without channels
  put_u32(OBJ + ST53_MODEL, MODEL);
  put_u8(OBJ + ST53_STARTED, 0);
  state(1);
  st53_update(ctx, OBJ, 0.25f);
  st53_update(ctx, OBJ, 0.25f);
  EXPECT_EQ(calls(model_ops, MO_SLOT_MAY_START).size(), 1u);
  const auto advance = calls(model_ops, ST4M_SLOT_ADVANCE);
  ASSERT_EQ(advance.size(), 2u);
  EXPECT_EQ(advance[0].a[0], 1u);
  EXPECT_EQ(advance[0].f[0], 0.25f);
  EXPECT_EQ(get_f32(get_u32(OBJ + ST53_VOLUME) + CV_BOX_MAX), S53_BOX_MAX[0]);
}

TEST_F(St53BehaviourTest, DrawingGoesToTheModelWithTheObjectsLightMask) {
  put_u32(MODEL, MO_TABLE);
  put_u32(OBJ + ST53_MODEL, MODEL);
  put_u32(OBJ + ST53_LIGHT_MASK, 0x44);
  reg_set_u32(ctx, R_A3, 0x33);
  EXPECT_EQ(call<u32>(0x2c25c0, OBJ, 0x11u, 0x22u), 0x5151u);
  call<void>(0x2c25e0, OBJ, 0x11u, 0x22u);
  const auto pass = calls(model_ops, ST4M_SLOT_PASS), lit = calls(model_ops, ST4M_SLOT_PASS_LIT);
  ASSERT_EQ(pass.size(), 1u);
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ((std::array<u32, 4>{pass[0].object, pass[0].a[0], pass[0].a[1], pass[0].a[2]}),
            (std::array<u32, 4>{MODEL, 0x11, 0x22, 0x33}));
  EXPECT_EQ((std::array<u32, 4>{lit[0].object, lit[0].a[0], lit[0].a[1], lit[0].a[2]}),
            (std::array<u32, 4>{MODEL, 0x11, 0x44, 0x22}));
}

}  // namespace st53_behaviour_test
}  // namespace st53_test

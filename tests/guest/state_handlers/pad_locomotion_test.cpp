// The pad-driven locomotion state: the gait choice with its latch and hysteresis, the turn gait,
// the clip blend between gaits, idleness and the other events, and the two small functions
// beside the class.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/script_natives/script_natives.h"
#include "tests/guest/state_handlers/handler_fixture.h"
#include "tests/support/low_memory.h"

namespace sh_test {
namespace pad_locomotion_test {

constexpr u32 ENTER = 0x134c90, UPDATE = 0x134d90, SET_HEADING = 0x135160;
constexpr u32 CONDITION = 0x135170, EXIT = 0x1351d0, CHOOSE = 0x135200, STEER = 0x135400;
constexpr u32 READ = 0x135630;
constexpr u32 SLOW = 1, MIDDLE = 2, FAST = 3, TURN = 13;
constexpr f32 T1 = 0.7f, T2 = 0.3f, T3 = 0.5f, T4 = 1.0f, T5 = 0.2f, T6 = 0.5f, T7 = 30.0f;

class PadLoco : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    stub(op(LOBJ_OP_GAIT_SLOW), SLOW);
    stub(op(LOBJ_OP_GAIT_MIDDLE), MIDDLE);
    stub(op(LOBJ_OP_GAIT_FAST), FAST);
    const std::pair<u32, f32> thresholds[] = {{LOCO_T1, T1}, {LOCO_T2, T2}, {LOCO_T3, T3},
                                              {LOCO_T4, T4}, {LOCO_T5, T5}, {LOCO_T6, T6},
                                              {LOCO_T7, T7}};
    for (auto [at, value] : thresholds) put_f32(at, value);
    put_f32(o.def + LDEF_TURN_RATE, 90.0f);
    put_u8(o.o + LOBJ_INPUT + guest::PIR_INPUT_ENABLED, 1);  // the object's own stick
    read_params();
  }
  void read_params() { call<void>(READ, P); }
  s32 gait() { return s32(get_u32(P + LOCO_GAIT)); }
  void update(f32 dt) { EXPECT_EQ(call<s32>(UPDATE, 0u, RUNNER, dt), -1); }
  // The tilt of the object's stick.
  void magnitude(f32 m) { put_f32(o.o + LOBJ_INPUT + guest::PIR_STICK1_MAG, m); }
};

// An object the heap gave no model object is its own model's owner: the heading and the position
// the state keeps are its own, and nothing is read or written from address 0 up.
TEST_F(PadLoco, WithoutAModelObjectTheObjectIsItsModelsOwner) {
  put_u32(o.o + LOBJ_MODEL, 0);
  put_f32(o.o + LOBJ_HEADING, 0.75f);
  put_vec4(o.o + LOBJ_POSITION, {1, 2, 3, 1});
  EXPECT_TRUE(test::low_memory_kept([&] { call<s32>(ENTER, 0u, RUNNER); }));
  EXPECT_EQ(get_f32(P + LOCO_HEADING), 0.75f);
  EXPECT_TRUE(test::low_memory_kept([&] { update(0.1f); }));
  EXPECT_EQ(get_vec4(P + LOCO_OWNER_POS), (test::Vec4{1, 2, 3, 1}));
}

TEST_F(PadLoco, TheReaderSetsTheStartValues) {
  for (u32 w = 0; w < 64; w += 4) put_u32(P + w, 0xcccccccc);
  read_params();
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  EXPECT_EQ(gait(), 0);
  EXPECT_EQ(get_f32(P + LOCO_GAIT_TIME), 0.0f);
  EXPECT_EQ(get_f32(P + LOCO_IDLE), 0.0f);
  EXPECT_EQ(get_u32(P + LOCO_LATCHED), 0xccccccccu);
}

TEST_F(PadLoco, TheGaitChoiceByCodeAndMagnitude) {
  const struct {
    s32 from;
    f32 m, time;
    s32 to;
  } cases[] = {
      {0, 0.3f, 0, SLOW},    {0, 0.5f, 0, MIDDLE}, {0, 0.7f, 0, MIDDLE}, {0, 0.8f, 0, FAST},
      {51, 0.8f, 0, FAST},   {2, 0.2f, 0, SLOW},   {8, 0.5f, 0, MIDDLE}, {7, 0.3f, 0, SLOW},
      {9, 0.9f, 0, FAST},    {TURN, 0.3f, 0.4f, TURN},                // too early in the turn
      {TURN, 0.3f, 0.5f, MIDDLE}, {TURN, 0.7f, 0.5f, FAST},           // strict there
      {TURN, 0.1f, 0.5f, SLOW},   {5, 0.9f, 0, 5}, {-1, 0.9f, 0, -1}, {52, 0.9f, 0, 52},
      {12, 0.1f, 0, 12},
  };
  for (const auto& k : cases) {
    put_u32(P + LOCO_GAIT, u32(k.from));
    put_f32(P + LOCO_GAIT_TIME, k.time);
    put_f32(P + LOCO_LATCH_TIMER, 0.0f);
    call<void>(CHOOSE, 0u, RUNNER, k.m);
    EXPECT_EQ(gait(), k.to) << k.from << " " << k.m;
    EXPECT_EQ(get_f32(P + LOCO_LATCHED), k.m);
    EXPECT_EQ(get_f32(P + LOCO_LATCH_TIMER), 0.1f);
  }
  // While the latch runs, the magnitude given is not seen.
  put_u32(P + LOCO_GAIT, 0);
  put_f32(P + LOCO_LATCH_TIMER, 0.05f);
  put_f32(P + LOCO_LATCHED, 0.1f);
  call<void>(CHOOSE, 0u, RUNNER, 0.9f);
  EXPECT_EQ(gait(), s32(SLOW));
  EXPECT_EQ(get_f32(P + LOCO_LATCH_TIMER), 0.05f);
}

TEST_F(PadLoco, EntryLatchesAtOnceAndUpdatesLatchEveryTenthOfASecond) {
  put_u32(o.o + LOBJ_FLAGS1732, 7);
  put_f32(o.o + LOBJ_HEADING, 0.25f);  // the model's owner is the object itself
  magnitude(0.2f);
  EXPECT_EQ(call<s32>(ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(gait(), s32(SLOW));
  EXPECT_EQ(clips(), (std::vector<Clip>{{SLOW, 0xffffffff, 1, 1.0f}}));
  EXPECT_EQ(get_f32(P + LOCO_HEADING), 0.25f);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  magnitude(0.9f);
  log.clear();
  update(0.05f);
  EXPECT_EQ(gait(), s32(SLOW));
  update(0.05f);  // the latch runs out: the new magnitude is seen
  EXPECT_EQ(gait(), s32(FAST));
  EXPECT_EQ(clips(), (std::vector<Clip>{{FAST, 0xffffffff, 1, 1.0f, 0}}));  // slow to fast
  EXPECT_EQ(get_f32(P + LOCO_GAIT_TIME), 0.0f);
  EXPECT_EQ(last(model_op(MODEL_OP_SET_HEADING)).a[0], o.model);
}

TEST_F(PadLoco, OnlyTheMiddleAndFastGaitsBlend) {
  const struct {
    u32 from;
    f32 z;
    u32 blend;
  } cases[] = {{FAST, 0.5f, 1}, {MIDDLE, 0.9f, 1}, {SLOW, 0.5f, 0}, {FAST, 0.1f, 0}};
  for (const auto& k : cases) {
    put_u32(P + LOCO_GAIT, k.from);
    put_f32(P + LOCO_LATCH_TIMER, 0.0f);
    magnitude(k.z);
    log.clear();
    update(0.01f);
    ASSERT_EQ(clips().size(), 1u);
    EXPECT_EQ(clips()[0].blend, k.blend) << k.from << " " << k.z;
  }
}

TEST_F(PadLoco, IdlenessCountsOnlyNoInputAtAll) {
  give_instance(o);
  put_u32(o.model + guest::MO_ANIM_SET_VALUES, 4);  // the model's slot value: busy
  magnitude(0.0001f);
  update(4.0f);
  EXPECT_EQ(get_f32(P + LOCO_IDLE), 0.0f);
  magnitude(0.0f);
  for (int i = 0; i < 3; ++i) update(4.0f);
  EXPECT_EQ(get_f32(P + LOCO_IDLE), 12.0f);
  EXPECT_TRUE(events(o.o).empty());
  put_u32(o.model + guest::MO_ANIM_SET_VALUES, 0);
  update(0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_IDLE}));
}

TEST_F(PadLoco, ABlockedInputSkipsTheSteeringAndFastMotionIsReported) {
  stub(op(LOBJ_OP_QUERY), 1);
  input_heading = 1.0f;
  magnitude(0.9f);
  put_u32(P + LOCO_GAIT, FAST);
  put_f32(P + LOCO_HEADING, 0.5f);
  update(0.01f);
  EXPECT_EQ(last(op(LOBJ_OP_QUERY)).a[1], QUERY_INPUT_BLOCK);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_BLOCKED_INPUT}));
  EXPECT_EQ(get_f32(P + LOCO_HEADING), 0.5f);
  EXPECT_EQ(last(model_op(MODEL_OP_SET_HEADING)).f[0], 0.5f);
  // Not blocked: steered towards the input's heading; moving faster than 0.2 is reported.
  stub(op(LOBJ_OP_QUERY), 0);
  log.clear();
  put_vec4(o.o + LOBJ_VELOCITY, {1, 0, 0, 0});
  update(0.01f);
  EXPECT_GT(get_f32(P + LOCO_HEADING), 0.0f);
  EXPECT_LT(get_f32(P + LOCO_HEADING), 1.0f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FAST}));
}

TEST_F(PadLoco, TheTurnGaitStartsLocksAndEnds) {
  const f32 tolerance = T7 * 0.017453292f;
  stub(model_op(MODEL_OP_CLIP_TEST), 1);
  put_vec4(o.o + LOBJ_VELOCITY, {0.6f, 0, 0, 0});
  put_u32(P + LOCO_GAIT, FAST);
  put_f32(P + LOCO_GAIT_TIME, T5);
  input_heading = 1.0f;
  call<void>(STEER, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.1f);
  EXPECT_EQ(gait(), s32(TURN));
  EXPECT_EQ(get_f32(P + LOCO_HEADING), 0.0f);  // not steered while turning
  // Running fast early in the turn: the heading is not locked yet.
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  put_f32(P + LOCO_GAIT_TIME, 0.1f);
  call<void>(STEER, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.1f);
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  put_f32(P + LOCO_GAIT_TIME, T3);
  call<void>(STEER, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.1f);
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 1u);
  EXPECT_EQ(get_f32(P + LOCO_HEADING), 1.0f);
  // Locked: it ends once the heading is within the tolerance, the boundary included.
  call<void>(STEER, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.1f);
  EXPECT_EQ(gait(), s32(TURN));
  input_heading = tolerance;
  call<void>(STEER, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.1f);
  EXPECT_EQ(gait(), s32(SLOW));
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  // Out of the turn, the same call steers: 0.1 s x 90 degrees/s of the difference.
  EXPECT_NEAR(get_f32(P + LOCO_HEADING), tolerance * 0.1f * 1.5707964f, 1e-6f);
  // Each condition of the start holds it back.
  const std::function<void()> holds[] = {
      [&] { stub(model_op(MODEL_OP_CLIP_TEST), 0); },
      [&] { put_f32(P + LOCO_GAIT_TIME, 0.1f); },
      [&] { input_heading = tolerance; },
      [&] { put_vec4(o.o + LOBJ_VELOCITY, {0.5f, 0, 0, 0}); },
  };
  for (const auto& hold : holds) {
    stub(model_op(MODEL_OP_CLIP_TEST), 1);
    put_f32(P + LOCO_GAIT_TIME, T5);
    input_heading = 1.0f;
    put_vec4(o.o + LOBJ_VELOCITY, {0.6f, 0, 0, 0});
    put_u32(P + LOCO_GAIT, FAST);
    hold();
    call<void>(STEER, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.1f);
    EXPECT_EQ(gait(), s32(FAST));
  }
}

TEST_F(PadLoco, ExitAndTheSmallFunctions) {
  put_u32(o.o + LOBJ_FLAGS1732, 0xff);
  put_u8(o.o + LOBJ_FLAGS489, 0xff);
  EXPECT_EQ(call<s32>(EXIT, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0xfeu);
  call<void>(SET_HEADING, o.model, 0.5f);
  EXPECT_EQ(last(op(52)).a[0], o.o);
  EXPECT_EQ(call<u32>(CONDITION, o.o, 5u), 0u);  // no controller
  // The controller's condition byte array of 8: byte 5.
  constexpr u32 CTL = 0x5d7000, CONDITIONS = 0x5d7100;
  put_u32(o.o + LOBJ_CONTROLLER, CTL);
  put_u32(CTL + BCTL_CONDITIONS, CONDITIONS);
  put_u32(CONDITIONS + guest::FLAGS_COUNT, 8);
  put_bytes(CONDITIONS + guest::FLAGS_BYTES, {0, 0, 0, 0, 0, 0x34, 0x12, 0});
  EXPECT_EQ(call<u32>(CONDITION, o.o, 5u), 0x34u);
  EXPECT_EQ(call<u32>(CONDITION, o.o, 8u), 0u);  // past the end
}

}  // namespace pad_locomotion_test
}  // namespace sh_test

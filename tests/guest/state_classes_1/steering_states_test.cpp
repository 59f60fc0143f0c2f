// The input-level sequence state (reader, level choice with its latch, entry, steering events
// and the per-frame update) and the two-speed steering state.
#include "tests/guest/state_classes_1/class_fixture.h"
#include "tests/support/low_memory.h"

namespace sc1_test {
namespace steering_states_test {

constexpr u32 ISEQ_ENTER = 0x293d40, ISEQ_UPDATE = 0x293e30, ISEQ_PICK = 0x294150;
constexpr u32 ISEQ_STEER = 0x2942c0, ISEQ_READ = 0x2945b0;
constexpr u32 TS_ENTER = 0x2946a0, TS_UPDATE = 0x294720, TS_READ = 0x294aa0;
constexpr u32 A = 1, B = 2, C = 3, D = 4;
constexpr f32 LO = 0.3f, HI = 0.7f, WAIT_TIME = 0.5f;

class InputSequence : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    put_f32(ISEQ_LOW_BOUND, LO);
    put_f32(ISEQ_HIGH_BOUND, HI);
    put_f32(ISEQ_MIN_TIME_13, WAIT_TIME);
    put_u32(ISEQ_TABLE + 2 * ISEQ_TABLE_STRIDE, 9);  // table entry 2: sequence 9
    data({A, B, C, D, 2});
    EXPECT_EQ(read(ISEQ_READ), 1u);
  }
  std::vector<u32> events_now() { return events(o.o); }
};

TEST_F(InputSequence, TheReaderStopsAtTheFirstShortField) {
  // (bytes of the block, result, sequence, fields read)
  const struct {
    u32 bytes, result;
    s32 seq;
    u32 read;
  } cases[] = {{0, 0, -1, 0}, {12, 0, -1, 3}, {18, 0, s32(A), 4}, {20, 1, s32(A), 5}};
  for (const auto& k : cases) {
    for (u32 w = 0; w < 72; w += 4) put_u32(P + w, 0xcccccccc);
    put_u32(STATE + STATE_DATA_BYTES, k.bytes);
    EXPECT_EQ(read(ISEQ_READ), k.result) << k.bytes;
    EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
    EXPECT_EQ(seq(), k.seq) << k.bytes;
    EXPECT_EQ(get_f32(P + ISEQ_SEQ_TIME), 0.0f);
    const u32 fields[] = {ISEQ_LOW_SEQ, ISEQ_MIDDLE_SEQ, ISEQ_HIGH_SEQ, ISEQ_PARAM_D,
                          ISEQ_TABLE_INDEX};
    const u32 want[] = {A, B, C, D, 2};
    for (u32 i = 0; i < 5; ++i)
      EXPECT_EQ(get_u32(P + fields[i]), i < k.read ? want[i] : 0xccccccccu) << k.bytes << " " << i;
  }
}

TEST_F(InputSequence, TheLevelChoosesTheSequence) {
  const struct {
    u32 from;
    f32 level, time;
    u32 to;
  } cases[] = {
      {0, 0.8f, 0, C},  {0, 0.5f, 0, B},  {0, 0.7f, 0, B}, {0, 0.3f, 0, A},
      {B, 0.8f, 0, C},  {B, 0.3f, 0, A},  {B, 0.5f, 0, B}, {C, 0.3f, 0, A},
      {C, 0.5f, 0, B},  {C, 0.9f, 0, C},  {5, 0.9f, 0, 5},
      {13, 0.7f, 0.4f, 13},                  // too early to leave the waiting sequence
      {13, 0.7f, 0.5f, C},                   // then the high bound itself is high
      {13, 0.2f, 0.5f, A}, {13, 0.5f, 0.5f, B},
  };
  for (const auto& k : cases) {
    put_u32(P + PARAMS_FIRST, k.from);
    put_f32(P + ISEQ_SEQ_TIME, k.time);
    put_f32(P + ISEQ_SAMPLE_TIMER, 0.0f);
    call<void>(ISEQ_PICK, 0u, RUNNER, k.level);
    EXPECT_EQ(u32(seq()), k.to) << k.from << " " << k.level;
    EXPECT_EQ(get_f32(P + ISEQ_LEVEL), k.level);
    EXPECT_EQ(get_f32(P + ISEQ_SAMPLE_TIMER), 0.1f);
  }
  // A low sequence 0 stays 0; while the latch runs the level given is not seen.
  put_u32(P + ISEQ_LOW_SEQ, 0);
  put_u32(P + PARAMS_FIRST, 0);
  put_f32(P + ISEQ_SAMPLE_TIMER, 0.0f);
  call<void>(ISEQ_PICK, 0u, RUNNER, 0.1f);
  EXPECT_EQ(seq(), 0);
  put_f32(P + ISEQ_SAMPLE_TIMER, 0.05f);
  call<void>(ISEQ_PICK, 0u, RUNNER, 0.9f);
  EXPECT_EQ(seq(), 0);
  EXPECT_EQ(get_f32(P + ISEQ_LEVEL), 0.1f);
}

TEST_F(InputSequence, EntryPicksByTheLevelAndStartsTheSequence) {
  put_u32(P + PARAMS_FLAGS, 0xff);
  put_f32(o.o + LOBJ_HEADING, 0.5f);
  put_f32(P + ISEQ_SAMPLE_TIMER, 3.0f);
  put_f32(P + ISEQ_SEQ_TIME, 2.0f);
  tilt(0.9f);
  put_u32(P + PARAMS_FIRST, 0);
  EXPECT_EQ(call<s32>(ISEQ_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  EXPECT_EQ(get_f32(P + ISEQ_HEADING), 0.5f);
  EXPECT_EQ(seq(), s32(C));  // the entry samples at once
  EXPECT_EQ(clips(), (std::vector<Clip>{{C, 0xffffffff, 1, 1.0f, 0}}));
  EXPECT_EQ(get_f32(P + ISEQ_SEQ_TIME), 0.0f);
}

TEST_F(InputSequence, StickDirectionEventsAndTheirBoundaries) {
  tilt(0.8f);  // above the high bound
  const struct {
    f32 deg;
    u32 event;
  } cases[] = {{-135.5f, EV_DIR_BEHIND}, {-135.0f, EV_DIR_LEFT}, {-45.0f, EV_DIR_LEFT},
               {-44.5f, EV_DIR_AHEAD},   {44.5f, EV_DIR_AHEAD},   {45.0f, EV_DIR_RIGHT},
               {135.0f, EV_DIR_RIGHT},   {135.5f, EV_DIR_BEHIND}};
  for (const auto& k : cases) {
    log.clear();
    put_f32(o.o + LOBJ_HEADING, heading_for(k.deg));  // no target: the model's heading
    call<void>(ISEQ_STEER, 0u, RUNNER, 0u, 0.1f);
    EXPECT_EQ(events_now(), (std::vector<u32>{EV_STEERING, k.event})) << k.deg;
    EXPECT_EQ(seq(), 9);  // always from the table
  }
  // At the high bound: no events.
  log.clear();
  tilt(HI);
  call<void>(ISEQ_STEER, 0u, RUNNER, 0u, 0.1f);
  EXPECT_TRUE(events_now().empty());
  // A target: the kept heading faces away from it, the events measure from that heading.
  const Obj t = large_object(1);
  put_vec4(t.o + LOBJ_POSITION, {0, 10, 0, 1});
  put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
  tilt(0.8f);
  log.clear();
  call<void>(ISEQ_STEER, 0u, RUNNER, t.o, 0.1f);
  EXPECT_NEAR(get_f32(P + ISEQ_HEADING), 3.14159f, 1e-4);
  EXPECT_EQ(events_now(), (std::vector<u32>{EV_STEERING, EV_DIR_BEHIND}));
}

// Without a director (the heap had no room for it) the stick is read against the world's own
// axes, as against a camera of heading 0; nothing is read from address 0, which holds a camera
// row of heading pi/2.
TEST_F(InputSequence, WithoutADirectorTheStickIsReadAgainstTheWorld) {
  tilt(0.8f);
  put_u32(OBJSLOT_ENTRY0, 0);
  put_vec4(guest::CAMERA_VIEW + 16, {-1, 0, 0, 0});
  const struct {
    f32 deg;
    u32 event;
  } cases[] = {{-45.0f, EV_DIR_LEFT}, {44.5f, EV_DIR_AHEAD}, {135.0f, EV_DIR_RIGHT}};
  for (const auto& k : cases) {
    log.clear();
    put_f32(o.o + LOBJ_HEADING, heading_for(k.deg));
    call<void>(ISEQ_STEER, 0u, RUNNER, 0u, 0.1f);
    EXPECT_EQ(events_now(), (std::vector<u32>{EV_STEERING, k.event})) << k.deg;
  }
}

// An object the heap gave no model object (0 at +468) is its own model's owner: the motion is
// its own position and its own heading sets the direction; no model is placed or turned, and
// nothing is read or written from address 0 up, where low memory holds a pattern.
TEST_F(InputSequence, WithoutAModelObjectTheObjectIsItsModelsOwner) {
  call<s32>(ISEQ_ENTER, 0u, RUNNER);
  put_u32(o.o + LOBJ_MODEL, 0);
  put_vec4(o.o + LOBJ_POSITION, {1, 2, 3, 1});
  log.clear();
  EXPECT_TRUE(test::low_memory_kept([&] { call<s32>(ISEQ_UPDATE, 0u, RUNNER, 0.0f); }));
  EXPECT_EQ(get_vec4(P + ISEQ_MOTION), (Vec4{1, 2, 3, 1}));
  EXPECT_TRUE(calls(model_op(guest::MO_SLOT_PLACEMENT)).empty());
  tilt(0.8f);
  log.clear();
  put_f32(o.o + LOBJ_HEADING, heading_for(44.5f));
  EXPECT_TRUE(test::low_memory_kept([&] { call<void>(ISEQ_STEER, 0u, RUNNER, 0u, 0.1f); }));
  EXPECT_EQ(events_now(), (std::vector<u32>{EV_STEERING, EV_DIR_AHEAD}));
}

TEST_F(InputSequence, UpdateRestartsTheSequenceAndReportsMotion) {
  call<s32>(ISEQ_ENTER, 0u, RUNNER);
  log.clear();
  put_u32(P + ISEQ_TABLE_INDEX, 0);
  put_u32(ISEQ_TABLE, C);
  put_u32(P + PARAMS_FIRST, B);  // middle to high blends
  put_f32(P + ISEQ_SEQ_TIME, 1.0f);
  put_vec4(o.o + LOBJ_POSITION, {1, 2, 3, 1});
  put_vec4(o.o + LOBJ_VELOCITY, {0.3f, 0.4f, 0, 0});
  const Obj t = large_object(1);
  stub(op(LOBJ_OP_CURRENT_TARGET), t.o);
  EXPECT_EQ(call<s32>(ISEQ_UPDATE, 0u, RUNNER, 0.0f), -1);
  EXPECT_EQ(get_vec4(P + ISEQ_MOTION), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(clips(), (std::vector<Clip>{{C, 0xffffffff, 1, 1.0f, 1}}));
  EXPECT_EQ(get_f32(P + ISEQ_SEQ_TIME), 0.0f);
  EXPECT_EQ(events_now(), (std::vector<u32>{EV_HAS_TARGET, EV_MOVING}));  // speed 0.5
  EXPECT_EQ(last(model_op(guest::MO_SLOT_PLACEMENT)).a[1], o.o + LOBJ_MATRIX);
  EXPECT_EQ(last(model_op(MODEL_OP_SET_HEADING)).f[0], get_f32(P + ISEQ_HEADING));
  // Low to high does not blend; a speed of exactly 0.2 is not moving; no target, no 217.
  log.clear();
  stub(op(LOBJ_OP_CURRENT_TARGET), 0);
  put_u32(P + PARAMS_FIRST, A);
  put_vec4(o.o + LOBJ_VELOCITY, {0.2f, 0, 0, 0});
  call<s32>(ISEQ_UPDATE, 0u, RUNNER, 0.0f);
  EXPECT_EQ(clips(), (std::vector<Clip>{{C, 0xffffffff, 1, 1.0f, 0}}));
  EXPECT_TRUE(events_now().empty());
  // Unchanged: no restart, the time runs on; the motion vector is damped by the step.
  log.clear();
  put_vec4(o.o + LOBJ_VELOCITY, {1, 0, 0, 0});
  call<s32>(ISEQ_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_TRUE(clips().empty());
  EXPECT_EQ(get_f32(P + ISEQ_SEQ_TIME), 0.1f);
  EXPECT_LT(get_f32(o.o + LOBJ_VELOCITY), 1.0f);
}

class TwoSpeed : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    data({5, 6});
    EXPECT_EQ(read(TS_READ), 1u);
  }
};

TEST_F(TwoSpeed, TheThresholdPicksTheSequence) {
  EXPECT_EQ(get_u32(P + TSTEER_SLOW_SEQ), 5u);
  EXPECT_EQ(get_u32(P + TSTEER_FAST_SEQ), 6u);
  EXPECT_EQ(call<s32>(TS_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{5, 0, 1, 1.0f, 0}}));
  log.clear();
  tilt(0.75f);  // at the threshold: the slow sequence, no events
  call<s32>(TS_UPDATE, 0u, RUNNER, 0.0f);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_TRUE(clips().empty());
  tilt(0.76f);
  put_f32(o.o + LOBJ_HEADING, heading_for(90.0f));  // stick ahead: 90 degrees to the right
  call<s32>(TS_UPDATE, 0u, RUNNER, 0.0f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_STEERING, EV_DIR_RIGHT}));
  EXPECT_EQ(clips(), (std::vector<Clip>{{6, 0xffffffff, 1, 1.0f, 1}}));
  EXPECT_EQ(seq(), 6);
  // Equal sequences: crossing posts events but never restarts.
  put_u32(P + TSTEER_FAST_SEQ, 5);
  put_u32(P + PARAMS_FIRST, 5);
  log.clear();
  call<s32>(TS_UPDATE, 0u, RUNNER, 0.0f);
  EXPECT_EQ(events(o.o).size(), 2u);
  EXPECT_TRUE(clips().empty());
  // A short block: the second field stays unread.
  put_u32(P + TSTEER_FAST_SEQ, 0xcccccccc);
  put_u32(STATE + STATE_DATA_BYTES, 7);
  EXPECT_EQ(read(TS_READ), 0u);
  EXPECT_EQ(get_u32(P + TSTEER_FAST_SEQ), 0xccccccccu);
}

}  // namespace steering_states_test
}  // namespace sc1_test

// The named hand-off state and the two-goal approach state.
#include <cstring>

#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace small_states_test {

constexpr u32 POST = 0x294b40, PUBLISH = 0x294ba0, HANDOFF_READ = 0x294be0;
constexpr u32 AP_ENTER = 0x2983d0, AP_UPDATE = 0x298540, AP_CLEAR = 0x2986d0, AP_READ = 0x298700;

class Handoff : public ClassTest {
 protected:
  // The block holds `text`, its NUL and padding to a multiple of 4 bytes.
  u32 read_text(const std::string& text) {
    put_string(DATA, text);
    put_u32(STATE + STATE_DATA, DATA);
    put_u32(STATE + STATE_DATA_BYTES, u32((text.size() + 4) & ~3u));
    return read(HANDOFF_READ);
  }
};

TEST_F(Handoff, ANameOfNineteenCharactersFitsTwentyDoesNot) {
  const std::string fits(19, 'n'), too_long(20, 'x');
  put_u32(o.o + LOBJ_HANDOFF_NAME, 0x1234);
  EXPECT_EQ(read_text(too_long), 0u);
  EXPECT_EQ(get_u8(P + HANDOFF_NAME), 0u);
  EXPECT_EQ(get_u32(P + PARAMS_FIRST), 0xffffffffu);
  EXPECT_EQ(call<s32>(PUBLISH, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(o.o + LOBJ_HANDOFF_NAME), 0x1234u);  // an empty name is not handed over
  EXPECT_EQ(read_text(fits), 1u);
  EXPECT_EQ(get_string(P + HANDOFF_NAME), fits);
  call<s32>(PUBLISH, 0u, RUNNER);
  EXPECT_EQ(get_u32(o.o + LOBJ_HANDOFF_NAME), P + HANDOFF_NAME);
  // An empty block reads nothing and leaves the field empty.
  put_u32(STATE + STATE_DATA_BYTES, 0);
  EXPECT_EQ(read(HANDOFF_READ), 0u);
  EXPECT_EQ(get_u8(P + HANDOFF_NAME), 0u);
  EXPECT_EQ(call<s32>(POST, 0u, RUNNER), -1);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_HANDOFF}));
}

class Approach : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    call<void>(AP_READ, P, STATE);
    set_model_position(o, {1, 2, 3, 1});
  }
  void update(f32 dt) { EXPECT_EQ(call<s32>(AP_UPDATE, 0u, RUNNER, dt), -1); }
  bool bit(u32 n) { return (get_u32(P + PARAMS_FLAGS) >> n & 1) != 0; }
};

TEST_F(Approach, EntryAimsAboveAndSetsTheObjectUp) {
  put_vec4(P + APPROACH_GOAL, {9, 9, 9, 9});
  call<void>(AP_READ, P, STATE);
  EXPECT_EQ(get_vec4(P + APPROACH_GOAL), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(s32(get_u32(P + PARAMS_FIRST)), -1);
  put_u32(P + PARAMS_FLAGS, 0xf0);
  put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1});
  put_u32(o.o + LOBJ_FLAGS1732, 5);
  put_u8(o.o + LOBJ_FLAGS488, 0xff);
  put_u8(o.o + LOBJ_FLAGS489, 0);
  put_u8(o.o + LOBJ_FLAGS494, 0xff);
  EXPECT_EQ(call<s32>(AP_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(P + PARAMS_FIRST), SEQ_APPROACH);
  EXPECT_EQ(clips(), (std::vector<Clip>{{SEQ_APPROACH, 0xffffffff, 0, 1.0f, 0}}));
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 1u);
  EXPECT_EQ(get_vec4(P + APPROACH_GOAL), (Vec4{1, 2, 3 + 7.3f, 0}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  EXPECT_EQ(get_f32(APPROACH_RATE), 0.2f);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0xdfu);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0x02u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), 0xfdu);
  call<s32>(AP_CLEAR, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0u);
}

TEST_F(Approach, TheFirstLegsArrivalSwitchesToTheSecondGoal) {
  call<s32>(AP_ENTER, 0u, RUNNER);
  // 0.2 per second: one second moves 0.2 up; the model is handed the point
  update(1.0f);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_NEAR(placed[0][2], 3.2f, 1e-5);
  EXPECT_TRUE(bit(0));
  // standing still exactly 0.25 below the goal is not there yet
  const f32 top = get_f32(P + APPROACH_GOAL + 8);
  put_f32(APPROACH_RATE, 0.0f);
  set_model_position(o, {1, 2, top - 0.25f, 1});
  update(1.0f);
  EXPECT_TRUE(bit(0));
  EXPECT_EQ(get_f32(APPROACH_RATE), 0.0f);
  put_f32(APPROACH_RATE, 0.2f);
  // closer: the second leg, 2.55 ahead of the object (heading 0: along -y), at rate 1
  set_model_position(o, {1, 2, 10.2f, 1});
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  update(1.0f);
  EXPECT_FALSE(bit(0));
  EXPECT_TRUE(bit(1));
  EXPECT_EQ(get_f32(APPROACH_RATE), 1.0f);
  const Vec4 goal = get_vec4(P + APPROACH_GOAL);
  EXPECT_NEAR(goal[0], 1.0f, 1e-5);
  EXPECT_NEAR(goal[1], 2 - 2.55f, 1e-5);
  EXPECT_EQ(goal[2], 10.2f);
  // reaching the second goal changes nothing further
  set_model_position(o, goal);
  update(1.0f);
  EXPECT_EQ(get_vec4(P + APPROACH_GOAL), goal);
  EXPECT_TRUE(bit(1));
  // a second object entering resets the shared rate
  call<s32>(AP_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_f32(APPROACH_RATE), 0.2f);
}

}  // namespace small_states_test
}  // namespace sc1_test

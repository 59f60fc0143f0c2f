/*
 * Steps the object tasks (fade, bank wait, spin, swing, anchor and turn) by hand and checks what
 * they do to their objects. The objects belong to a made-up class whose operations are hooked, so
 * each matrix, message or word a task sends is recorded in the fixture instead of reaching real
 * object code. Most tests build a task in one scratch node and call its step function until it
 * sets its remove flag; the bank wait goes through its start function and takes a node from the
 * pool. Spin and swing tasks need SPIN_START before their first step.
 */
#include <cmath>

#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/sound/sound_fixture.h"

namespace pooled_records_test {
namespace object_tasks_test {

using namespace guest;
using test::Mat4;

constexpr u32 FADE_STEP = 0x24b8a0, BANK_WAIT_STEP = 0x24ba20, BANK_WAIT_START = 0x24bab0;
constexpr u32 SPIN_START = 0x24ca40, SPIN_STEP = 0x24c830, SWING_STEP = 0x24ca70;
constexpr u32 ANCHOR_STEP = 0x24cd00, TURN_STEP = 0x24cd80, SET_ROTATION = 0x237190;
// Objects of a class whose set-matrix, message and word operations are recorded.
constexpr u32 OBJ_CLASS = 0x1f50000, SET_MATRIX = 0x1f50100, MESSAGE = 0x1f50200;
constexpr u32 TAKE_WORD = 0x1f50300, OWNER = 0x1f60000, OTHER = 0x1f60400, NODE = 0x1f61000;
constexpr u32 ANGLES = 0x1f62000;
constexpr u32 HEAP = 0x1800000, HEAP_FREE_WORD = 0x17ffff0;

struct Message {
  u32 receiver, vtable, code, size, hash, name, target;
  f32 payload;
};

class ObjectTasks : public sound_test::SoundTest {
 protected:
  void SetUp() override {
    sound_test::SoundTest::SetUp();
    put_u32(HEAP_FREE_WORD, 0x100000);
    heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    call<void>(0x24d210, 192u, 256u);
    // The table starts at offset 32, which puts the message operation at +32, the word operation
    // at +44 and the matrix operation at +52. The slots between hold 0, so a task must not call
    // them here.
    put_words(OBJ_CLASS + 32, {MESSAGE, 0, 0, TAKE_WORD, 0, SET_MATRIX});
    on_call(SET_MATRIX, [this](GuestContext& c) { matrix = get_mat4(reg_u32(c, R_A1)); });
    on_call(MESSAGE, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      // Fields are copied out during the call, since the message need not outlive it. The payload
      // at +32 belongs to the message only when its size is 36; after a 32-byte message it is
      // whatever follows in memory.
      messages.push_back({reg_u32(c, R_A0), get_u32(m), get_u16(m + 4), get_u16(m + 6),
                          get_u32(m + 8), get_u32(m + 12), get_u32(m + 20), get_f32(m + 32)});
    });
    on_call(TAKE_WORD, [this](GuestContext& c) { words.push_back(reg_u32(c, R_A1)); });
    for (u32 o : {OWNER, OTHER}) put_u32(o + OBJ_VTABLE, OBJ_CLASS);
    put_string(TASK_FADE_END_NAME, "FadeDone");
    test::plant_sincos_table();
  }
  // A task node of `vtable` owned by OWNER (not attached).
  u32 node(u32 vtable) {
    // Every call reuses the same node, so clearing it drops the settings of the previous case. The
    // tests rely on this: a field they don't set, such as the spin count or the smooth and linear
    // bytes, is 0.
    for (u32 k = 0; k < 128; k += 4) put_u32(NODE + k, 0);
    task_node_begin(NODE);
    put_u32(NODE + TASK_VTABLE, vtable);
    put_u32(NODE + TASK_OWNER, OWNER);
    return NODE;
  }
  // A finished step only marks the node for removal. It stays readable, so its final fields can
  // still be checked.
  bool removed() { return (get_u8(NODE + TASK_FLAGS) & TASK_REMOVE) != 0; }
  // The matrix obj_set_rotation gives for these angles.
  Mat4 rotation(f32 x, f32 y, f32 z) {
    put_vec4(ANGLES, {x, y, z, 0});
    call<void>(SET_ROTATION, OTHER, ANGLES);
    return matrix;
  }
  std::vector<Message> messages;
  std::vector<u32> words;
  Mat4 matrix{};
};

TEST_F(ObjectTasks, FadeWaitsForItsStartAndEndsWithItsMessage) {
  const u32 comp = OWNER + 0x100;
  put_u32(OWNER + 160, comp);
  put_words(comp, {0, OWNER});
  put_u32(comp + 20, 2);
  call<void>(0x250f80, comp + 32, comp);
  const u32 n = node(TASK_VT_FADE);
  put_f32(n + TASK_DELAY, 3.0f), put_f32(n + FADE_START, 1.0f);
  put_f32(n + FADE_FROM, 0.0f), put_f32(n + FADE_TO, 1.0f), put_u8(n + FADE_NOTIFY, 1);
  // TASK_DELAY holds the end time here, not a length. The value is (t - 1) / (3 - 1) once t passes
  // the start: 0 at 0.5 s and 1 s, 0.25 at 1.5 s, and 1 at 3 s, where the task ends.
  const f32 want[] = {0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (f32 v : want) {
    EXPECT_FALSE(removed());
    call<void>(FADE_STEP, n, 0.5f);
    EXPECT_EQ(get_f32(comp + COMP2_F56), v);
  }
  EXPECT_TRUE(removed());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].receiver, OWNER);
  EXPECT_EQ(messages[0].vtable, TASK_MSG_FADE_VT);
  EXPECT_EQ(messages[0].code, 5u);
  EXPECT_EQ(messages[0].size, 32u);
  EXPECT_EQ(messages[0].name, TASK_FADE_END_NAME);
  EXPECT_NE(messages[0].hash, 0u);
  // No component 2 and an end not after the start: straight to the end, silently.
  put_u32(OWNER + 160, 0);
  node(TASK_VT_FADE);
  // Start and end are equal, so there is no span to divide by. The task still waits for its end:
  // 0.5 s is too early, and 1.25 s finishes it.
  put_f32(NODE + TASK_DELAY, 1.0f), put_f32(NODE + FADE_START, 1.0f);
  call<void>(FADE_STEP, NODE, 0.5f);
  EXPECT_FALSE(removed());
  call<void>(FADE_STEP, NODE, 0.75f);
  EXPECT_TRUE(removed());
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ObjectTasks, BankWaitEndsWhenTheBankIsNotLoading) {
  EXPECT_EQ(call<u32>(BANK_WAIT_START, OWNER, 7u), get_u32(TASK_POOL_BASE));
  const u32 n = get_u32(TASK_ACTIVE_HEAD);
  EXPECT_EQ(get_u16(n + TASK_KIND), 3u);
  EXPECT_EQ(get_u32(n + TASK_VTABLE), TASK_VT_BANK_WAIT);
  EXPECT_EQ(get_u32(n + BANK_WAIT_ID), 7u);
  // The bank must be registered first, because the state is then written through the record that
  // sound_bank_find returns.
  ASSERT_EQ(call<u32>(0x265f70, 7u, 0u), 1u);  // registered: state 1, not loading
  mem_store32(sound_bank_find(ctx, sound_test::M, 7) + SBK_STATE, SBK_LOADING);
  call<void>(BANK_WAIT_STEP, n);
  EXPECT_TRUE(messages.empty());
  mem_store32(sound_bank_find(ctx, sound_test::M, 7) + SBK_STATE, SBK_READY);
  call<void>(BANK_WAIT_STEP, n);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].vtable, TASK_MSG_END_VT);
  EXPECT_EQ(messages[0].code, 4u);
  EXPECT_EQ(messages[0].target, 0u);
  // The flags are read from n because removed() looks at the scratch node, and this task lives in
  // the pool.
  EXPECT_NE(get_u8(n + TASK_FLAGS) & TASK_REMOVE, 0u);
}

// Spins by turn count, without end, or backwards; the end message carries the angle.
TEST_F(ObjectTasks, SpinCountsTurnsAndFinishes) {
  struct Case {
    s32 turns;
    f32 speed;
    int steps_to_end;  // 0: not within 20 steps
    f32 end_angle;
  } cases[] = {{1, 360, 5, 90}, {-1, 90, 0, 0}, {1, -360, 0, 0}, {2, 720, 5, 180}};
  for (const Case& k : cases) {
    messages.clear();
    const u32 n = node(TASK_VT_SPIN);
    put_u32(n + SPIN_COUNT, u32(k.turns)), put_f32(n + SPIN_SPEED, k.speed);
    put_f32(n + SPIN_AXIS + 8, 1.0f), put_u32(n + SPIN_RECEIVER, OTHER);
    call<void>(SPIN_START, n);
    EXPECT_EQ(get_u32(n + SPIN_RAMP), 3u);
    int steps = 0;
    while (!removed() && steps < 20) call<void>(SPIN_STEP, n, 0.25f), ++steps;
    EXPECT_EQ(removed() ? steps : 0, k.steps_to_end) << k.turns << " " << k.speed;
    if (k.steps_to_end == 0) continue;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].receiver, OTHER);
    EXPECT_EQ(messages[0].vtable, TASK_MSG_ANGLE_VT);
    EXPECT_EQ(messages[0].size, 36u);
    EXPECT_EQ(messages[0].target, OTHER);
    EXPECT_EQ(messages[0].payload, k.end_angle);
  }
  // The orientation: a quarter turn about z.
  const u32 n = node(TASK_VT_SPIN);
  // The count stays 0 and the speed is in degrees per second, so one second gives exactly 90
  // degrees.
  put_f32(n + SPIN_SPEED, 90.0f), put_f32(n + SPIN_AXIS + 8, 1.0f);
  call<void>(SPIN_START, n);
  call<void>(SPIN_STEP, n, 1.0f);
  EXPECT_EQ(get_f32(n + SPIN_ANGLE), 90.0f);
  EXPECT_NEAR(matrix[0][1], 1.0f, 1e-5f);
  EXPECT_NEAR(matrix[1][0], -1.0f, 1e-5f);
}

TEST_F(ObjectTasks, SmoothSpinRampsUpAndSlowsToItsEnd) {
  const u32 n = node(TASK_VT_SPIN);
  put_u8(n + SPIN_SMOOTH, 1), put_f32(n + SPIN_SPEED, 90.0f), put_u32(n + SPIN_RECEIVER, OTHER);
  put_f32(n + SPIN_AXIS + 8, 1.0f);
  call<void>(SPIN_START, n);
  EXPECT_EQ(get_u32(n + SPIN_RAMP), 1u);
  EXPECT_EQ(get_f32(n + SPIN_FACTOR), 0.0f);
  std::vector<std::pair<u32, f32>> ramp;
  for (int i = 0; i < 3; ++i) {
    call<void>(SPIN_STEP, n, 0.25f);
    ramp.push_back({get_u32(n + SPIN_RAMP), get_f32(n + SPIN_FACTOR)});
  }
  // The factor rises by 2 per second, reaching full speed in half a second. The state changes from
  // 1 (speeding up) to 3 (full speed) only on the step after the factor reaches 1.
  EXPECT_EQ(ramp, (std::vector<std::pair<u32, f32>>{{1, 0.5f}, {1, 1.0f}, {3, 1.0f}}));
  // Slowing mirrors the ramp: two steps take the factor from 1 to 0, and a third finds it there,
  // sets state 0 and sends the message.
  put_u32(n + SPIN_RAMP, 2);  // a stop request
  call<void>(SPIN_STEP, n, 0.25f);
  call<void>(SPIN_STEP, n, 0.25f);
  EXPECT_FALSE(removed()) << "slowing for half a second";
  EXPECT_TRUE(messages.empty());
  call<void>(SPIN_STEP, n, 0.25f);
  EXPECT_TRUE(removed());
  EXPECT_EQ(get_u32(n + SPIN_RAMP), 0u);
  EXPECT_EQ(messages.size(), 1u);
}

// Two swings of one second per sweep at quarter-second steps: the phase crosses zero falling
// at steps 9 and 27.
TEST_F(ObjectTasks, SwingEndsAtItsSecondFallingZeroCrossing) {
  // The phase runs between 1 and -1, and each turn costs an extra step held at the limit. It
  // climbs to 1 by step 4, turns at step 5 and falls to 0 at step 9. A full cycle is 16 moving
  // steps and 2 turning ones, so the next falling zero is at 9 + 18 = 27. The rising zero at step
  // 18 isn't counted.
  const u32 n = node(TASK_VT_SWING);
  put_u32(n + SPIN_COUNT, 2), put_f32(n + SPIN_SPEED, 1.0f), put_f32(n + SWING_RANGE, 40.0f);
  put_u8(n + SWING_LINEAR, 1), put_f32(n + SPIN_AXIS, 1.0f), put_u32(n + SPIN_RECEIVER, OTHER);
  call<void>(SPIN_START, n);
  int steps = 0;
  while (!removed() && steps < 60) {
    call<void>(SWING_STEP, n, 0.25f);
    ++steps;
    if (steps == 2) {
      EXPECT_EQ(get_f32(n + SPIN_ANGLE), 30.0f) << "linear: 40 x (0.5 + 1) / 2";
    }
    if (steps == 5) {
      EXPECT_EQ(get_u32(n + SWING_DIRECTION), 1u) << "turned at the top";
    }
    if (steps == 9) {
      EXPECT_EQ(get_u32(n + SPIN_COUNT), 1u);
    }
  }
  EXPECT_EQ(steps, 27);
  EXPECT_EQ(get_f32(n + SWING_PHASE), 0.0f);
  ASSERT_EQ(messages.size(), 1u);
  // At step 26 the phase was 0.25, which gives 40 x (0.25 + 1) / 2 = 25. The last step ends the
  // task before working out a new angle.
  EXPECT_EQ(messages[0].payload, 25.0f) << "the angle of the step before";
  // Eased: the angle follows smoothstep of the phase.
  node(TASK_VT_SWING);
  put_f32(NODE + SPIN_SPEED, 1.0f), put_f32(NODE + SWING_RANGE, 40.0f);
  put_f32(NODE + SPIN_AXIS, 1.0f);
  call<void>(SPIN_START, NODE);
  // Half a second brings the phase to 0.5, so the easing function gets (0.5 + 1) / 2 = 0.75, the
  // same fraction the linear swing uses directly.
  call<void>(SWING_STEP, NODE, 0.5f);
  EXPECT_EQ(get_f32(NODE + SPIN_ANGLE), 40.0f * call<f32>(0x1b71f0, 0.75f));
}

TEST_F(ObjectTasks, AnchorKeepsTheOwnerAtAnOffsetInTheTargetsFrame) {
  const u32 n = node(TASK_VT_ANCHOR);
  put_u32(n + ANCHOR_TARGET, OTHER);
  // Vectors are rows here: the first three rows are the target's axes and the fourth is its
  // position.
  const Mat4 turned{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  put_mat4(OTHER + OBJ_WORLD, turned);
  put_u32(OTHER + OBJ_WORD36, 0xabc);
  call<void>(ANCHOR_STEP, n);
  EXPECT_EQ(matrix, turned) << "a zero offset: the target's own frame";
  EXPECT_EQ(words, std::vector<u32>{0xabc});
  put_vec4(n + ANCHOR_OFFSET, {1, 0, 0, 1});
  // One unit along the target's x axis is (0, 1, 0) in the world, so (5, 6, 7) becomes (5, 7, 7).
  // Adding the offset without turning it would give (6, 6, 7).
  call<void>(ANCHOR_STEP, n);
  EXPECT_EQ(matrix[3], (test::Vec4{5, 7, 7, 1}));
}

TEST_F(ObjectTasks, TurnEasesToItsEndAngles) {
  // The fraction reached, read back as the angle of the turn about z (the end angle is 1).
  struct Case {
    s32 ease;
    f32 elapsed, f, tolerance;
  } cases[] = {{0, 0.5f, 0.25f, 1e-5f}, {1, 1.0f, 0.5f, 1e-5f}, {1, 0.5f, 0.1464f, 5e-4f}};
  for (const Case& k : cases) {
    const u32 n = node(TASK_VT_TURN);
    put_f32(n + TASK_DELAY, 2.0f), put_u32(n + TURN_EASE, u32(k.ease));
    put_vec4(n + TURN_TO, {0, 0, 1, 0});
    call<void>(TURN_STEP, n, k.elapsed);
    // The angles are in radians, unlike the spin's degrees, so with an end angle of 1 the measured
    // angle is the fraction itself. The absolute value leaves the direction of the turn unchecked.
    EXPECT_NEAR(std::atan2(std::fabs(matrix[0][1]), matrix[0][0]), k.f, k.tolerance)
        << k.ease << " " << k.elapsed;
    EXPECT_FALSE(removed());
  }
  // At the duration: exactly the end angles, the end message to the receiver.
  const u32 n = node(TASK_VT_TURN);
  // With a duration of 0 there is no fraction to form, so the task has to finish on its first step
  // even though no time has passed.
  put_f32(n + TASK_DELAY, 0.0f), put_vec4(n + TURN_TO, {0, 0, 80, 0}), put_u32(n + TURN_RECEIVER, OTHER);
  call<void>(TURN_STEP, n, 0.0f);
  EXPECT_EQ(matrix, rotation(0, 0, 80));
  EXPECT_TRUE(removed());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].receiver, OTHER);
  EXPECT_EQ(messages[0].target, OTHER);
  EXPECT_EQ(messages[0].size, 32u);
}

}  // namespace object_tasks_test
}  // namespace pooled_records_test

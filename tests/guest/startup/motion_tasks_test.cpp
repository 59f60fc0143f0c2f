// The wobble, view-timeout and proximity tasks.
#include <cmath>

#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_view.h"
#include "tests/guest/math/frustum_tables.h"
#include "tests/guest/startup/attacher_tasks_test.h"
#include "tests/support/low_memory.h"
#include "tests/support/script_asm.h"

namespace startup_test {
namespace motion_tasks_cases {

using test::FRAME;
using test::GLOBAL;
using test::Op;
using test::ScriptCode;

// Runs three kinds of guest task by entry address on records planted in guest memory, then checks
// the fields, messages and script calls they leave. MotionTasks plants a pool of two records and
// keeps the first as the node under test, and the derived fixtures add the objects a task works
// on. Wobble fills the node by hand and only steps it. ViewTimeout and Proximity first call a
// start entry, which must hand out that same node, and then step it. Expected floats are mostly
// compared exactly, so the fixtures repeat the game's order of operations.
constexpr u32 REQUEST_REMOVE = 0x19bc60, WOBBLE_STEP = 0x19bc80, VIEWTIMEOUT_INIT = 0x19c630,
              VIEWTIMEOUT_START = 0x19c860, VIEWTIMEOUT_STEP = 0x19c6d0,
              PROXIMITY_INIT = 0x19c8f0, PROXIMITY_START = 0x19cb40, PROXIMITY_STEP = 0x19c9a0;
constexpr u32 RESTART_TIME = 0x19c560;  // the shared store of 0 into +20

// SPARE is handed straight to the init entries, so they can be checked apart from the start
// entries that take a record from the pool.
constexpr u32 SPARE = 0x668000, OWNER = 0x620000, WATCHED = 0x621000, NOTIFY = 0x622000;
constexpr u32 PLAYER0 = 0x623000, PLAYER1 = 0x624000, CTRL = 0x630000, CENTRE = 0x640000;
constexpr u32 VOLUME = 0x641000, OTHER_COMPONENT = 0x641100, DESC_SCRIPTED = 0x642000;
constexpr u32 MESSAGE = 32;  // slot of the message receiver

class MotionTasks : public AttacherTasksTest {
 protected:
  // The pool has to exist before task(0) can give the node's address, and the flags byte is
  // written last, on top of what the pool setup left.
  void SetUp() override {
    AttacherTasksTest::SetUp();
    arena(0x100000);
    task_pool(2);
    node = task(0);
    controllers({CTRL});
    // 0x05 is bits 0 and 2. The start tests expect 0x06 afterwards: bit 0 cleared, bit 1 set, bit
    // 2 kept as it was.
    put_u8(node + 2, 0x05);  // free: the remove bit and another left over
  }
  bool removing() { return (get_u8(node + 2) & TASK_REMOVE) != 0; }
  // Every task record taken.
  void pool_full() {
    // Writes only the flags, so the active list stays as it was and a test can still compare it
    // after a refused start. The 2 must match the task_pool(2) of SetUp.
    for (u32 i = 0; i < 2; ++i) put_u8(task(i) + 2, guest::TASK_IN_USE);
  }
  u32 node = 0;
};

// 0x02 becomes 0x03, so the request only marks the record. The word at +20 is checked because the
// neighbouring restart entry does write there, and the empty log shows that no recorded call was
// made.
TEST_F(MotionTasks, RequestRemoveSetsOnlyTheRemoveBit) {
  put_u8(node + 2, 0x02);
  put_u32(node + 20, 0x1234);
  call<void>(REQUEST_REMOVE, node);
  EXPECT_EQ(get_u8(node + 2), 0x03);
  EXPECT_EQ(get_u32(node + 20), 0x1234u);
  EXPECT_TRUE(log.empty());
}

// ---- wobble ----

class Wobble : public MotionTasks {
 protected:
  // Channel numbers run against memory order: channel 1 has the highest direction, frequency and
  // phase offsets, channel 3 the lowest. Channels 1 and 3 both have a z part, so z also checks
  // that the waves are summed.
  void SetUp() override {
    MotionTasks::SetUp();
    scene_object(OWNER);
    put_u32(node + 12, OWNER);
    put_vec4(OWNER + 112, {1.0f, 2.0f, 3.0f, 1.0f});
    put_vec4(node + 64, {1.0f, 0.0f, 0.5f, 0.0f});  // channel 1
    put_vec4(node + 48, {0.0f, 2.0f, 0.0f, 0.0f});  // channel 2
    put_vec4(node + 32, {0.0f, 0.0f, 3.0f, 0.0f});  // channel 3
    put_f32(node + 88, 1.0f), put_f32(node + 84, 2.0f), put_f32(node + 80, 3.0f);
    put_f32(node + 100, 0.1f), put_f32(node + 96, -2.0f), put_f32(node + 92, 0.3f);
  }
  // The offset of the three channels at time t, summed (v3 + v2) + v1 with the game's sine.
  test::Vec4 offset(f32 t) {
    // Listed in memory order, channel 3 first. Float addition depends on its order, and the test
    // compares for equality, so reordering these arrays can break it.
    const u32 dirs[] = {32, 48, 64}, freqs[] = {80, 84, 88}, phases[] = {92, 96, 100};
    test::Vec4 sum{};
    for (u32 j = 0; j < 3; ++j) {
      // The phase is added to the time before the frequency multiplies both. Channel 2 at t = 0.5
      // gives (-2 + 0.5) * 2 = -3.
      const f32 s = guest::math_sin_approx(
          fpu_mul(fpu_add(get_f32(node + phases[j]), t), get_f32(node + freqs[j])));
      for (u32 k = 0; k < 3; ++k) {
        const f32 v = fpu_mul(get_f32(node + dirs[j] + 4 * k), s);
        // The first product is taken as it is, not added to zero, which keeps the sum to exactly
        // two additions.
        sum[k] = j == 0 ? v : fpu_add(sum[k], v);
      }
    }
    return sum;
  }
};

// The step moves the owner by offset(new time) - offset(old time), not to an absolute place. From
// 0.5 to 0.75 channel 1 goes from sin(0.6) to sin(0.85), channel 2 from sin(-3) to sin(-2.5) and
// channel 3 from sin(2.4) to sin(3.15).
TEST_F(Wobble, TheOwnerMovesByTheChangeOfTheThreeWaves) {
  put_f32(node + 20, 0.5f);
  const test::Vec4 before = offset(0.5f), after = offset(0.75f);
  call<void>(WOBBLE_STEP, node, 0.25f);
  EXPECT_EQ(get_f32(node + 20), 0.75f);
  const test::Vec4 p = get_vec4(OWNER + 112);
  const f32 start[] = {1.0f, 2.0f, 3.0f};
  for (u32 k = 0; k < 3; ++k) {
    // The difference is formed first and then added to the position. Rounding could make (start +
    // after) - before a different float, so the exact comparison fixes this order.
    EXPECT_EQ(p[k], fpu_add(start[k], fpu_sub(after[k], before[k]))) << k;
    // the game's sine is close to the true one
    const f32 exact = start[k] + (k == 0 ? 1.0f : 0.0f) * (std::sin(0.85f) - std::sin(0.6f)) +
                      (k == 1 ? 2.0f : 0.0f) * (std::sin(-2.5f) - std::sin(-3.0f)) +
                      (k == 2 ? 1.0f : 0.0f) *
                          (0.5f * (std::sin(0.85f) - std::sin(0.6f)) +
                           3.0f * (std::sin(3.15f) - std::sin(2.4f)));
    EXPECT_NEAR(p[k], exact, 2e-2f) << k;
  }
  // One entry for the whole step, although three channels contributed to the move.
  EXPECT_EQ(matrices[OWNER].size(), 1u);
}

// With a frequency of 0 each sine has the same argument before and after the step, so the change
// is 0 while the time still runs from 3 to 3.5.
TEST_F(Wobble, ZeroFrequenciesLeaveTheOwnerAndARestartKeepsItInPlace) {
  put_f32(node + 88, 0.0f), put_f32(node + 84, 0.0f), put_f32(node + 80, 0.0f);
  put_f32(node + 20, 3.0f);
  call<void>(WOBBLE_STEP, node, 0.5f);
  EXPECT_EQ(get_vec4(OWNER + 112), (test::Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(get_f32(node + 20), 3.5f);
  // Restarting the time does not move the owner: the next step starts from the new time.
  put_f32(node + 88, 1.0f);
  call<void>(RESTART_TIME, node);
  EXPECT_EQ(get_u32(node + 20), 0u);
  call<void>(WOBBLE_STEP, node, 0.5f);
  // Only channel 1 has its frequency back, so x moves by sin(0.1 + 0.5) - sin(0.1). A step that
  // still used the old time of 3.5 would give another value.
  const f32 moved = fpu_sub(guest::math_sin_approx(0.6f), guest::math_sin_approx(0.1f));
  EXPECT_EQ(get_f32(OWNER + 112), fpu_add(1.0f, moved));
}

// ---- view timeout ----

class ViewTimeout : public MotionTasks {
 protected:
  void SetUp() override {
    MotionTasks::SetUp();
    scene_object(WATCHED, {MESSAGE});
    scene_object(NOTIFY, {MESSAGE});
    put_string(VIEWTIMEOUT_MESSAGE_NAME, "OutOfView");
    // The watched object is scriptable (its class derives from ScriptableObject) and wants the
    // message.
    put_words(DESC_SCRIPTED, {0, DESC_SCRIPTABLE_OBJECT});
    put_u32(WATCHED + 8, DESC_SCRIPTED);
    // A marker value: it has to come back as the last word of the message sent to the watched
    // object.
    put_u32(WATCHED + 196, 0x7a7a00);
    put_u32(WATCHED + 1392, 1);
    for (u32 receiver : {WATCHED, NOTIFY})
      stub_with(object_slot(receiver, MESSAGE), [this, receiver](GuestContext& c) {
        // The words are copied during the call because the step builds its message in its own
        // stack frame, which is no longer valid once the step returns.
        std::array<u32, 10> m{};
        for (u32 i = 0; i < 10; ++i) m[i] = mem_load32(reg_u32(c, R_A1) + 4 * i);
        messages[receiver].push_back(m);
      });
  }
  // Gives the watched object a collision volume (component 2) behind another component: a box
  // of unit sizes around `at`. The controller's camera is at the origin looking along +y (its
  // view volume built from a field of view of a quarter turn, near 1, far 100).
  void with_volume(test::Vec4 at = {0.0f, 50.0f, 0.0f, 1.0f}) {
    using namespace guest;
    put_u32(OTHER_COMPONENT + 20, 6);
    put_u32(VOLUME + 20, 2);
    // The volume is added first and the other component second, which is what puts the volume
    // behind it. A search for component 2 then has to pass over the one numbered 6.
    obj_add_component(ctx, WATCHED, VOLUME);
    obj_add_component(ctx, WATCHED, OTHER_COMPONENT);
    put_f32(VOLUME + CV_SIZE_A, 1.0f), put_f32(VOLUME + CV_SIZE_B, 1.0f);
    put_u32(VOLUME + CV_KIND, 0);
    place_volume(at);
    put_f32(VOLUME_VIEW_THRESHOLD, 0.0f);  // game data: any sized volume is tested
    // The tables are planted before the view functions run, and the planes come last because they
    // are worked out from the frustum and the matrix set just above.
    test::plant_frustum_tables();
    view_set_fov(ctx, CTRL + WCAM_FRUSTUM, 1.5707964f, 1.0f, 1.0f, 1.0f, 100.0f);
    put_mat4(CTRL + 0x800, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    view_update_planes(ctx, CTRL + WCAM_FRUSTUM, CTRL + 0x800);
  }
  // Rewrites only the box, so a test can move the volume between steps without rebuilding the
  // view. A centre of (0, 50, 0) gives corners (-1, 49, -1) and (1, 51, 1).
  void place_volume(test::Vec4 at) {
    put_vec4(VOLUME + guest::CV_BOX_MIN, {at[0] - 1.0f, at[1] - 1.0f, at[2] - 1.0f, 0.0f});
    put_vec4(VOLUME + guest::CV_BOX_MAX, {at[0] + 1.0f, at[1] + 1.0f, at[2] + 1.0f, 0.0f});
  }
  // The camera looks along +y with near 1 and far 100, so y = 50 lies well inside that range and y
  // = -50 lies behind the camera.
  static constexpr test::Vec4 IN_VIEW = {0.0f, 50.0f, 0.0f, 1.0f},
                              BEHIND = {0.0f, -50.0f, 0.0f, 1.0f};
  // Needs the first record free, since the start must return it. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void start(f32 limit, u32 notify = NOTIFY) {
    ASSERT_EQ(call<u32>(VIEWTIMEOUT_START, WATCHED, notify, limit), node);
    log.clear();
  }
  // Keyed by receiver. Indexing with [] creates an empty entry, so a test must check
  // messages.empty() before it looks up any receiver.
  std::map<u32, std::vector<std::array<u32, 10>>> messages;
};

TEST_F(ViewTimeout, StartMakesAKind23NodeAttachedToTheWatchedObject) {
  // Nonzero filler, so the zeros expected at +4 and +8 can only come from the start itself.
  put_words(node + 4, {7, 7, 7});
  EXPECT_EQ(call<u32>(VIEWTIMEOUT_START, WATCHED, NOTIFY, 2.5f), node);
  EXPECT_EQ(get_u32(node + TASK_VTABLE), VT_TASK_VIEWTIMEOUT);
  EXPECT_EQ(get_u16(node), 23u);
  EXPECT_EQ(get_u8(node + 2), 0x06);
  EXPECT_EQ(get_u32(node + 4), 0u);
  EXPECT_EQ(get_u32(node + 8), 0u);
  EXPECT_EQ(get_u32(node + 12), WATCHED);
  EXPECT_EQ(get_u32(node + 20), NOTIFY);
  EXPECT_EQ(get_u32(node + 24), WATCHED);
  EXPECT_EQ(get_f32(node + 28), 2.5f);
  EXPECT_EQ(get_f32(node + 32), 0.0f);
  EXPECT_EQ(active_tasks(), (std::vector<u32>{node}));  // attached
  // The init entry works on whatever record it is given and returns it; a notify object of 0 is
  // accepted.
  EXPECT_EQ(call<u32>(VIEWTIMEOUT_INIT, SPARE, WATCHED, 0u, 1.0f), SPARE);
  EXPECT_EQ(get_u32(SPARE + 12), WATCHED);
  // With no free record the start answers 0 and leaves the active list alone.
  pool_full();
  EXPECT_EQ(call<u32>(VIEWTIMEOUT_START, WATCHED, NOTIFY, 2.5f), 0u);
  EXPECT_EQ(active_tasks(), (std::vector<u32>{node}));
}

// The time runs 0.5, 0 (in view), 0.5, 1.0 and fires on the fourth step. If being in view only
// paused the count, it would reach 1.0 and fire on the third.
TEST_F(ViewTimeout, OnlyUninterruptedTimeOutOfViewCounts) {
  with_volume(BEHIND);
  start(1.0f);
  call<void>(VIEWTIMEOUT_STEP, node, 0.5f);
  EXPECT_EQ(get_f32(node + 32), 0.5f);
  place_volume(IN_VIEW);
  call<void>(VIEWTIMEOUT_STEP, node, 0.5f);
  EXPECT_EQ(get_f32(node + 32), 0.0f);
  place_volume(BEHIND);
  call<void>(VIEWTIMEOUT_STEP, node, 0.5f);
  EXPECT_FALSE(removing());
  EXPECT_TRUE(messages.empty());
  call<void>(VIEWTIMEOUT_STEP, node, 0.5f);  // 1.0: the limit is not greater any more
  EXPECT_TRUE(removing());
  ASSERT_EQ(messages[WATCHED].size(), 1u);
  ASSERT_EQ(messages[NOTIFY].size(), 1u);
  const u32 hash = guest::name_hash_text(VIEWTIMEOUT_MESSAGE_NAME);
  // The message to the watched object ends with the object and its word at +196. The notice has
  // the same name key and text but different first two words.
  const auto& out = messages[WATCHED][0];
  EXPECT_EQ(out[0], 0x395400u);
  EXPECT_EQ(out[1], 3u | (40u << 16));
  EXPECT_EQ(out[2], hash);
  EXPECT_EQ(out[3], VIEWTIMEOUT_MESSAGE_NAME);
  EXPECT_EQ((std::array<u32, 4>{out[4], out[5], out[6], out[7]}), (std::array<u32, 4>{}));
  EXPECT_EQ(out[8], WATCHED);
  EXPECT_EQ(out[9], 0x7a7a00u);
  const auto& notice = messages[NOTIFY][0];
  EXPECT_EQ(notice[0], 0x395410u);
  EXPECT_EQ(notice[1], 1u | (32u << 16));
  EXPECT_EQ(notice[2], hash);
  EXPECT_EQ(notice[3], VIEWTIMEOUT_MESSAGE_NAME);
  EXPECT_EQ((std::array<u32, 4>{notice[4], notice[5], notice[6], notice[7]}),
            (std::array<u32, 4>{}));
}

// Without a director (the heap had no room for it) no time out of view is counted, and nothing
// is read from address 0 up, where low memory holds a pattern.
TEST_F(ViewTimeout, WithoutADirectorNoTimeOutOfViewCounts) {
  with_volume(BEHIND);
  start(0.5f);
  // Taken away after the start. With a limit of 0.5 and steps of 1.0, a single counted step would
  // already fire.
  controllers({0});
  for (u32 i = 0; i < 3; ++i)
    EXPECT_TRUE(test::low_memory_kept([&] { call<void>(VIEWTIMEOUT_STEP, node, 1.0f); }));
  EXPECT_FALSE(removing());
  EXPECT_EQ(get_f32(node + 32), 0.0f);
  EXPECT_TRUE(messages.empty());
}

// The fixture adds no volume by itself, so the time is never counted and 0 stays below the limit.
TEST_F(ViewTimeout, WithoutAVolumeAPositiveLimitNeverFires) {
  start(0.5f);
  for (u32 i = 0; i < 5; ++i) call<void>(VIEWTIMEOUT_STEP, node, 1.0f);
  EXPECT_FALSE(removing());
  EXPECT_EQ(get_f32(node + 32), 0.0f);
  EXPECT_TRUE(messages.empty());
}

// Being in view holds the time at 0, but the limit is still compared on that step: 0 and -1 are
// both not greater than 0, so the task fires.
TEST_F(ViewTimeout, ALimitOfZeroOrLessFiresOnTheFirstStepInViewOrNot) {
  with_volume(IN_VIEW);
  for (f32 limit : {0.0f, -1.0f}) {
    SCOPED_TRACE(limit);
    messages.clear();
    start(limit);
    call<void>(VIEWTIMEOUT_STEP, node, 0.1f);
    EXPECT_TRUE(removing());
    EXPECT_EQ(messages[WATCHED].size(), 1u);
    EXPECT_EQ(messages[NOTIFY].size(), 1u);
    // The next round's start expects the same record again, so this one has to be given back
    // first.
    guest::rec_task_detach(ctx, node);  // taken off as the pool's walk does
  }
}

TEST_F(ViewTimeout, MessagesGoOnlyToReceiversThatWantThem) {
  put_u32(WATCHED + 1392, 0);
  put_u32(WATCHED + 8, DESC_GAME_OBJECT);  // not scriptable
  // A limit of 0 fires on the first step even without a volume, and a notify of 0 leaves no second
  // receiver.
  start(0.0f, 0u);
  const u32 sp = reg_u32(ctx, R_SP);
  // Clears the stack below the current pointer, where the step's frame will lie, so a match found
  // later must have been written by this call and not left by an earlier one.
  for (u32 a = sp - 0x400; a < sp; a += 4) put_u32(a, 0);
  call<void>(VIEWTIMEOUT_STEP, node, 0.1f);
  EXPECT_TRUE(removing());
  EXPECT_TRUE(messages.empty());
  // The first message is built all the same, in the step's frame: its name key and text.
  const u32 hash = guest::name_hash_text(VIEWTIMEOUT_MESSAGE_NAME);
  bool built = false;
  // Looks for the key and the text pointer side by side, as in words 2 and 3 of the message. The
  // bound keeps both reads inside the cleared range.
  for (u32 a = sp - 0x400; a + 8 < sp; a += 4)
    built |= get_u32(a) == hash && get_u32(a + 4) == VIEWTIMEOUT_MESSAGE_NAME;
  EXPECT_TRUE(built);
}

// ---- proximity ----

class Proximity : public MotionTasks {
 protected:
  static constexpr u32 SCRIPT_IMAGE_AT = 0x680000, ENTER = 0x643000, LEAVE = 0x643010;
  // The script handlers and value forms are planted before the image is loaded, and the instance
  // addresses exist only once the image is written, so the objects are bound to them after that.
  void SetUp() override {
    MotionTasks::SetUp();
    put_string(ENTER, "OnEnter");
    put_string(LEAVE, "OnLeave");
    put_vec4(CENTRE, {10.0f, 0.0f, 0.0f, 1.0f});
    test::script_plant_handlers();
    test::script_plant_value_forms();
    // The owner's functions count their calls (globals 0 and 4) and keep the entering or
    // leaving object's instance (globals 8 and 12).
    auto keeps = [](s32 count, s32 kept) {
      // Saves the argument at FRAME - 4, then adds 1 to the counter. When two players enter in one
      // step, the counter grows by 2 and the kept word names the second.
      return ScriptCode()
          .op(Op::LOAD, -4, FRAME)
          .op(Op::STORE, kept, GLOBAL)
          .op(Op::LOAD, count, GLOBAL)
          .op(Op::INC)
          .op(Op::STORE, count, GLOBAL)
          .ret(2, 0);
    };
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Watcher";
    cls.native_name = "NWatcher";
    cls.states.push_back({{"OnEnter", keeps(0, 8)}, {"OnLeave", keeps(4, 12)}});
    desc.classes.push_back(cls);
    // This order fixes the index used by ref(): 0 is the owner, 1 and 2 are the players.
    for (const char* name : {"owner", "player0", "player1"}) {
      test::ScriptInstanceDesc inst;
      inst.name = name;
      inst.members = {0, 0, 0, 0};
      desc.instances.push_back(inst);
    }
    img = test::write_script_image(SCRIPT_IMAGE_AT, desc);
    EXPECT_NE(guest::script_load_image(ctx, SCRIPT_IMAGE_AT), 0u);
    put_u32(OWNER + 196, img.instances[0]);
    put_u32(PLAYER0 + 196, img.instances[1]);
    put_u32(PLAYER1 + 196, img.instances[2]);
    registry(PLAYER0, PLAYER1);
  }
  void start(f32 radius) {
    ASSERT_EQ(call<u32>(PROXIMITY_START, CENTRE, ENTER, LEAVE, OWNER, radius), node);
    log.clear();
  }
  // Only x varies and the centre is at x = 10, so the distance is |x - 10|.
  void at(u32 player, f32 x) { put_vec4(player + 112, {x, 0.0f, 0.0f, 1.0f}); }
  u32 global(u32 offset) { return get_u32(img.base + offset); }
  // An instance as the script stores it: its offset from the image base, not its address. This is
  // what globals 8 and 12 are compared with.
  u32 ref(u32 k) { return img.instances[k] - img.base; }
  test::ScriptImage img;
};

TEST_F(Proximity, StartMakesAKind28NodeWithACopyOfTheCentre) {
  put_words(node + 4, {7, 7, 7});
  // All four bytes start as 0xff. The start must clear the two inside flags, set the enable byte
  // at +62 to 1 and leave +63 alone.
  put_words(node + 60, {0xffffffff});
  EXPECT_EQ(call<u32>(PROXIMITY_START, CENTRE, ENTER, LEAVE, OWNER, 3.0f), node);
  EXPECT_EQ(get_u32(node + TASK_VTABLE), VT_TASK_PROXIMITY);
  EXPECT_EQ(get_u16(node), 28u);
  EXPECT_EQ(get_u8(node + 2), 0x06);
  EXPECT_EQ(get_u32(node + 4), 0u);
  EXPECT_EQ(get_u32(node + 8), 0u);
  EXPECT_EQ(get_u32(node + 12), OWNER);
  EXPECT_EQ(get_vec4(node + 32), (test::Vec4{10.0f, 0.0f, 0.0f, 1.0f}));
  // The radius is kept squared: 3 gives 9 here and 0.5 gives 0.25 below, so a step can compare
  // squared distances.
  EXPECT_EQ(get_f32(node + 48), 9.0f);
  EXPECT_EQ(get_u32(node + 52), ENTER);
  EXPECT_EQ(get_u32(node + 56), LEAVE);
  EXPECT_EQ(get_u8(node + 60), 0);
  EXPECT_EQ(get_u8(node + 61), 0);
  EXPECT_EQ(get_u8(node + 62), 1);
  EXPECT_EQ(get_u8(node + 63), 0xff);
  EXPECT_EQ(active_tasks(), (std::vector<u32>{node}));  // attached
  call<void>(PROXIMITY_INIT, SPARE, CENTRE, ENTER, LEAVE, PLAYER0, 0.5f);
  EXPECT_EQ(get_f32(SPARE + 48), 0.25f);
  EXPECT_EQ(get_u32(SPARE + 12), PLAYER0);
  pool_full();
  EXPECT_EQ(call<u32>(PROXIMITY_START, CENTRE, ENTER, LEAVE, OWNER, 3.0f), 0u);
}

// With radius 3 the limit is 9. At x = 12 the squared distance is 4, so player 0 enters; at x = 14
// it is 16, so it leaves. Player 1 starts at 100 and later reaches exactly 9, which still counts
// as inside.
TEST_F(Proximity, EnterAndLeaveAlternatePerPlayerAndTheSphereCountsAsInside) {
  at(PLAYER0, 12.0f);  // inside from the start: entered on the first step
  at(PLAYER1, 20.0f);
  start(3.0f);
  call<void>(PROXIMITY_STEP, node, 0.1f);
  EXPECT_EQ(global(0), 1u);
  EXPECT_EQ(global(8), ref(1));
  EXPECT_EQ(global(4), 0u);
  EXPECT_EQ(get_u8(node + 60), 1);
  EXPECT_EQ(get_u8(node + 61), 0);
  call<void>(PROXIMITY_STEP, node, 0.1f);  // nothing changed: no calls
  EXPECT_EQ(global(0), 1u);
  at(PLAYER0, 14.0f);
  at(PLAYER1, 7.0f);  // exactly on the sphere
  call<void>(PROXIMITY_STEP, node, 0.1f);
  EXPECT_EQ(global(4), 1u);
  EXPECT_EQ(global(12), ref(1));
  EXPECT_EQ(global(0), 2u);
  EXPECT_EQ(global(8), ref(2));
  EXPECT_EQ(get_u8(node + 60), 0);
  EXPECT_EQ(get_u8(node + 61), 1);
  EXPECT_FALSE(removing());
}

TEST_F(Proximity, AKeyWithoutAnObjectKeepsItsFlag) {
  at(PLAYER0, 10.0f), at(PLAYER1, 10.0f);
  start(1.0f);
  call<void>(PROXIMITY_STEP, node, 0.1f);
  EXPECT_EQ(global(0), 2u);
  registry(0, PLAYER1);
  // Set after registry() so that key 1 is still looked at although key 0 is empty. Player 1 can
  // then leave while player 0's flag stays.
  put_u32(guest::REGISTRY_COUNT, 2);
  at(PLAYER1, 30.0f);
  call<void>(PROXIMITY_STEP, node, 0.1f);
  EXPECT_EQ(get_u8(node + 60), 1);  // key 0 has no object: kept
  EXPECT_EQ(get_u8(node + 61), 0);
  EXPECT_EQ(global(4), 1u);
  // Only as many keys as the registry counts are looked at.
  registry(PLAYER0, PLAYER1);
  put_u32(guest::REGISTRY_COUNT, 1);
  // Player 0 leaves, which makes two leaves in all. Player 1 is back at the centre but lies beyond
  // the count of 1, so its flag stays 0 and the enter count stays at 2.
  at(PLAYER0, 30.0f), at(PLAYER1, 10.0f);
  call<void>(PROXIMITY_STEP, node, 0.1f);
  EXPECT_EQ(get_u8(node + 60), 0);
  EXPECT_EQ(get_u8(node + 61), 0);
  EXPECT_EQ(global(4), 2u);
  EXPECT_EQ(global(0), 2u);
}

TEST_F(Proximity, ADisabledWatchDoesNothing) {
  at(PLAYER0, 10.0f);
  start(1.0f);
  // Cleared after the start because the start sets it to 1. The player stands on the centre, so an
  // enabled watch would call OnEnter on this step.
  put_u8(node + 62, 0);
  call<void>(PROXIMITY_STEP, node, 0.1f);
  EXPECT_EQ(global(0), 0u);
  EXPECT_EQ(get_u8(node + 60), 0);
}

}  // namespace motion_tasks_cases
}  // namespace startup_test

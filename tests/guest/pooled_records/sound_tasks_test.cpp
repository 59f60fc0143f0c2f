/*
 * Runs the start, step and end routines of two kinds of sound task by guest address and checks the
 * task node, the sound instance it holds and the commands sent. A follow task keeps a sound at its
 * owner's position, while a line task keeps it at the point of a polyline nearest to the listener.
 * Start creates the sound and the node, step moves the sound, and end lets go of the sound and
 * marks a follow node for removal. The node's handle word is the link between the two, and it is 0
 * once the sound is gone.
 */
#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"
#include "tests/guest/sound/sound_fixture.h"

namespace pooled_records_test {
namespace sound_tasks_test {

using namespace guest;
using sound_test::K_SAMPLE;
using sound_test::M;

constexpr u32 SOUND_START = 0x24d950, SOUND_STEP = 0x24d820, SOUND_END = 0x24d900;
constexpr u32 LINE_START = 0x24dd40, LINE_STEP = 0x24dab0, LINE_END = 0x24dcf0;
constexpr u32 BANK = 5, OWNER = 0x1f20000, POINTS = 0x1f21000;
// The word that heap_set_arena is given lies 16 bytes below the arena, outside the memory the heap
// hands out.
constexpr u32 HEAP = 0x1800000, HEAP_FREE_WORD = 0x17ffff0;

class SoundTasks : public sound_test::SoundTest {
 protected:
  // Leaves a bank with one positional event, id 1, and one that is not, id 2, because that flag
  // decides whether a start makes a task. The free word is written before the heap is told about
  // it.
  void SetUp() override {
    sound_test::SoundTest::SetUp();
    stand_in_frame_routines();
    put_u32(HEAP_FREE_WORD, 0x100000);
    heap_set_arena(ctx, HEAP, HEAP_FREE_WORD);
    call<void>(0x24d210, 192u, 256u);
    const u32 image = ready_bank(BANK, {{.id = 1, .kind = K_SAMPLE, .flags = SEF_POSITIONAL},
                                        {.id = 2, .kind = K_SAMPLE}});
    // event_at takes the position in the bank, not the id: index 0 is event 1 and index 1 is event
    // 2.
    put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
    put_u32(event_at(image, 1) + SE_KIND_WORD, sample(22050));
    put_u8(M + SM_LISTENER_VALID, 1);
    put_vec4(OWNER + OBJ_POSITION, {1, 2, 3, 1});
  }
  // The handle is the guest address of the sound instance. This reads the follow task's field, so
  // it must not be used on a line task.
  u32 inst_flags(u32 node) { return get_u8(get_u32(node + SFT_HANDLE) + SI_FLAGS); }
  // Sets w to 0 so that positions can be compared without regard to their w.
  test::Vec4 xyz(u32 a) { return {get_f32(a), get_f32(a + 4), get_f32(a + 8), 0}; }
};

// Start returns 0 both for an unknown event and for a sound played once without a task, so the
// number of active instances is what tells the two apart.
TEST_F(SoundTasks, StartPlaysOnceOrMakesAFollowTask) {
  EXPECT_EQ(call<u32>(SOUND_START, OWNER, BANK, 9u, 0u), 0u) << "no such event";
  EXPECT_EQ(active_instances(), 0u);
  EXPECT_EQ(call<u32>(SOUND_START, OWNER, BANK, 2u, 1u), 0u) << "not positional: played once";
  ASSERT_EQ(active_instances(), 1u);
  EXPECT_NE(get_u8(sound_instance_at(M, 0) + SI_FLAGS) & SIF_KEYED_ON, 0u);
  EXPECT_EQ(get_u32(TASK_ACTIVE_HEAD), 0u);
  const u32 node = call<u32>(SOUND_START, OWNER, BANK, 1u, 1u);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(get_u16(node + TASK_KIND), TASK_KIND_SOUND_FOLLOW);
  EXPECT_EQ(get_u32(node + TASK_VTABLE), TASK_VT_SOUND_FOLLOW);
  EXPECT_EQ(get_u32(node + TASK_OWNER), OWNER);
  // Instance 0 is still held by the sound played once above, so the task gets the next one.
  EXPECT_EQ(get_u32(node + SFT_HANDLE), sound_instance_at(M, 1));
  EXPECT_EQ(get_u8(node + SFT_END_WHEN_DONE), 1u);
  EXPECT_EQ(get_vec4(node + SFT_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_u32(TASK_ACTIVE_HEAD), node);
  EXPECT_NE(inst_flags(node) & SIF_KEYED_ON, 0u) << "started";
}

TEST_F(SoundTasks, FollowTaskTracksItsOwnerAndEndsOrRestarts) {
  const u32 node = call<u32>(SOUND_START, OWNER, BANK, 1u, 1u);
  const u32 inst = get_u32(node + SFT_HANDLE);
  // Drops the commands sent by the start, so what subs() returns below comes from the steps alone.
  clear_cmds();
  call<void>(SOUND_STEP, node, 0.1f);
  // Only w changes here, and the step must still count the owner as not moved.
  put_f32(OWNER + OBJ_POSITION + 12, 9.0f);
  call<void>(SOUND_STEP, node, 0.1f);
  EXPECT_EQ(subs(), std::vector<u32>{}) << "not moved: no new position sent";
  put_f32(OWNER + OBJ_POSITION, 4.0f);
  call<void>(SOUND_STEP, node, 0.1f);
  EXPECT_EQ(xyz(inst + SI_POSITION), (test::Vec4{4, 2, 3, 0}));
  EXPECT_EQ(get_f32(node + SFT_POSITION), 4.0f);
  // Ended with end-when-done: the sound is released and the task ends.
  put_u8(inst + SI_FLAGS, get_u8(inst + SI_FLAGS) | SIF_IDLE);
  call<void>(SOUND_STEP, node, 0.1f);
  EXPECT_EQ(get_u32(node + SFT_HANDLE), 0u);
  EXPECT_EQ(get_u8(node + SFT_ENDED), 1u);
  EXPECT_EQ(get_u8(node + TASK_FLAGS) & TASK_REMOVE, TASK_REMOVE);
  EXPECT_EQ(active_instances(), 0u) << "the ended sound is freed";
  // The handle is already 0, so a second step must not try to release the sound again.
  call<void>(SOUND_STEP, node, 0.1f);
  EXPECT_EQ(active_instances(), 0u) << "an ended task only follows";
  // Without it, an ended sound is started again on the following frame.
  put_vec4(OWNER + OBJ_POSITION, {1, 2, 3, 1});
  const u32 loop = call<u32>(SOUND_START, OWNER, BANK, 1u, 0u);
  const u32 sound = get_u32(loop + SFT_HANDLE);
  // With the last start argument 0 the restart takes two steps. The first sees the idle flag,
  // clears the key-on and keeps the task; the second, with the idle flag gone, keys the same
  // instance on again.
  put_u8(sound + SI_FLAGS, get_u8(sound + SI_FLAGS) | SIF_IDLE);
  call<void>(SOUND_STEP, loop, 0.1f);
  EXPECT_EQ(get_u8(sound + SI_FLAGS) & SIF_KEYED_ON, 0u) << "the end check took the key-on";
  EXPECT_EQ(get_u8(loop + TASK_FLAGS) & TASK_REMOVE, 0u);
  put_u8(sound + SI_FLAGS, get_u8(sound + SI_FLAGS) & ~SIF_IDLE);
  call<void>(SOUND_STEP, loop, 0.1f);
  EXPECT_NE(get_u8(sound + SI_FLAGS) & SIF_KEYED_ON, 0u) << "started again";
  call<void>(SOUND_END, loop);
  EXPECT_EQ(get_u32(loop + SFT_HANDLE), 0u);
  EXPECT_EQ(get_u8(loop + TASK_FLAGS) & TASK_REMOVE, TASK_REMOVE);
}

// Takes nodes until the pool answers 0, beginning each so that it counts as in use. Start has to
// undo its sound when no node is left, otherwise the sound would have no task to end it.
TEST_F(SoundTasks, AFullPoolMakesNoTaskAndReleasesTheSound) {
  while (const u32 n = call<u32>(0x24d670, 64u)) task_node_begin(n);
  EXPECT_EQ(call<u32>(SOUND_START, OWNER, BANK, 1u, 0u), 0u);
  put_vec4(POINTS, {0, 0, 0, 1});
  EXPECT_EQ(call<u32>(LINE_START, 0u, BANK, 1u, 1u, POINTS), 0u);
  for (u32 i = 0; i < active_instances(); ++i)
    EXPECT_EQ(get_u8(sound_instance_at(M, i) + SI_FLAGS) & SIF_KEYED_ON, 0u) << "never started";
  EXPECT_EQ(active_instances(), 0u) << "released at once";
}

TEST_F(SoundTasks, LineTaskKeepsEightPoints) {
  // The x of each point equals its index, so a stored or computed x tells which point it came
  // from.
  for (u32 i = 0; i < 9; ++i) put_vec4(POINTS + 16 * i, {f32(i), 0, 0, 1});
  const u32 node = call<u32>(LINE_START, OWNER, BANK, 1u, 9u, POINTS);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(get_u16(node + TASK_KIND), TASK_KIND_SOUND_LINE);
  EXPECT_EQ(get_u32(node + TASK_VTABLE), TASK_VT_SOUND_LINE);
  EXPECT_EQ(get_u32(node + SLT_COUNT), 8u);
  EXPECT_EQ(get_f32(node + SLT_POINTS + 16 * 7), 7.0f);
  EXPECT_EQ(get_u32(node + SLT_POINTS + 16 * 8), 0u) << "the ninth point is not kept";
  EXPECT_EQ(get_vec4(node + SLT_POSITION), (test::Vec4{0, 0, 0, 1}));
  EXPECT_NE(get_u8(get_u32(node + SLT_HANDLE) + SI_FLAGS) & SIF_KEYED_ON, 0u);
  // The listener is beyond the end of the line. The nearest point is therefore the last one kept,
  // x 7; had the ninth been used it would be x 8.
  put_vec4(M + SM_LISTENER_POS, {20, 1, 0, 1});
  call<void>(LINE_STEP, node, 0.1f);
  EXPECT_EQ(xyz(node + SLT_POSITION), (test::Vec4{7, 0, 0, 0})) << "the end of the eighth";
  // Read before the end, which clears the handle in the node.
  const u32 inst = get_u32(node + SLT_HANDLE);
  call<void>(LINE_END, node);
  EXPECT_EQ(get_u32(node + SLT_HANDLE), 0u);
  EXPECT_EQ(get_u8(inst + SI_FLAGS) & SIF_RELEASED, SIF_RELEASED);
}

// An end asked for a word a script kept as a sound task's handle ends only a task of the pool of
// that kind: any other word (a number, the other sound kind's task, a heap's unwritten word)
// ends nothing and reads nothing through it.
TEST_F(SoundTasks, AnEndOfNoSuchTaskEndsNothing) {
  const u32 follow = call<u32>(SOUND_START, OWNER, BANK, 1u, 1u);
  put_vec4(POINTS, {0, 0, 0, 1});
  const u32 line = call<u32>(LINE_START, OWNER, BANK, 1u, 1u, POINTS);
  ASSERT_NE(follow, 0u);
  ASSERT_NE(line, 0u);
  const u32 follow_sound = get_u32(follow + SFT_HANDLE), line_sound = get_u32(line + SLT_HANDLE);
  // follow + 4 and line + 4 point into a real node but not at its start, and the last word in each
  // list is a live task of the other kind, so being inside pool memory is not enough to be
  // accepted.
  for (u32 word : {0xbbbbbbbbu, 0x80000000u, 0x40u, follow + 4, line}) call<void>(SOUND_END, word);
  for (u32 word : {0xbbbbbbbbu, 0x80000000u, 0x40u, line + 4, follow}) call<void>(LINE_END, word);
  EXPECT_EQ(get_u32(follow + SFT_HANDLE), follow_sound);
  EXPECT_EQ(get_u32(line + SLT_HANDLE), line_sound);
  EXPECT_EQ(get_u8(follow + TASK_FLAGS) & TASK_REMOVE, 0u);
  EXPECT_EQ(get_u8(line + TASK_FLAGS) & TASK_REMOVE, 0u);
  EXPECT_EQ(get_u8(follow_sound + SI_FLAGS) & SIF_RELEASED, 0u);
}

// The nearest point of the polyline to the listener, the earlier segment winning ties.
TEST_F(SoundTasks, LineTaskMovesItsSoundToTheNearestPoint) {
  // The expected w is 0 because xyz() sets it so.
  struct Case {
    std::vector<test::Vec4> points;
    test::Vec4 listener, nearest;
  } cases[] = {
      {{{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}}, {5, 3, 0, 1}, {5, 0, 0, 0}},
      {{{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}}, {14, 5, 0, 1}, {10, 5, 0, 0}},
      {{{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}}, {5, 5, 0, 1}, {5, 0, 0, 0}},
      {{{2, 0, 0, 1}, {10, 0, 0, 1}}, {-4, 0, 0, 1}, {2, 0, 0, 0}},
      {{{2, 0, 0, 1}, {10, 0, 0, 1}}, {2, 0, 0, 1}, {2, 0, 0, 0}},
      {{{2, 0, 0, 1}, {10, 0, 0, 1}}, {30, 2, 0, 1}, {10, 0, 0, 0}},
      {{{3, 3, 3, 1}, {3, 3, 3, 1}}, {9, 9, 9, 1}, {3, 3, 3, 0}},
      {{{6, 1, 0, 1}}, {0, 0, 0, 1}, {6, 1, 0, 0}},
  };
  // At (5, 5) the first segment offers (5, 0) and the second (10, 5), both 5 away, so a later
  // segment must be strictly nearer to win. Listeners at x -4 and x 30 are clamped to the ends of
  // the line. Two equal points make a segment of length 0, which has to give that point and not a
  // division by zero, and a single point has no segment at all.
  for (const Case& k : cases) {
    for (size_t i = 0; i < k.points.size(); ++i) put_vec4(POINTS + 16 * u32(i), k.points[i]);
    // The owner is 0: a line task takes its position from the points and the listener.
    const u32 node = call<u32>(LINE_START, 0u, BANK, 1u, u32(k.points.size()), POINTS);
    ASSERT_NE(node, 0u);
    put_vec4(M + SM_LISTENER_POS, k.listener);
    // One step brings the sound all the way to the nearest point, with no easing over time.
    call<void>(LINE_STEP, node, 0.1f);
    EXPECT_EQ(xyz(node + SLT_POSITION), k.nearest) << k.listener[0] << "," << k.listener[1];
    EXPECT_EQ(xyz(get_u32(node + SLT_HANDLE) + SI_POSITION), k.nearest);
    // Ends the sound before the node is handed on, as each case starts a sound and a node of its
    // own.
    call<void>(LINE_END, node);
    call<void>(0x24d370, node);
  }
}

}  // namespace sound_tasks_test
}  // namespace pooled_records_test

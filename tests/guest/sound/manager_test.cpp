/*
 * Tests the sound manager from its initialisation through playing, starting, stopping, releasing
 * and querying instances and groups. Requests are written to guest memory at REQ and passed to
 * routines by address; the tests then read the manager's records at M and the commands posted.
 * Handles travel in a guest word, HANDLE, which the release routines clear. A handle goes stale
 * when its record is freed or the manager is initialised again, and calls on it must then do
 * nothing.
 */
#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace manager_test {

// HANDLE is the same word as WORDS, so a test can use that memory for a handle or for other data,
// not for both at once.
constexpr u32 BANK = 5, HANDLE = WORDS, LISTENER_POS = 0x1f01000, LISTENER_MAT = 0x1f01040;

class Manager : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    stand_in_frame_routines();
    image = ready_bank(BANK, {{.id = 1, .kind = K_SAMPLE},
                              {.id = 2, .kind = K_PLAIN, .flags = SEF_POSITIONAL},
                              {.id = 3, .kind = K_GROUP},
                              {.id = 4, .kind = K_PLAIN, .delay_lo = 30, .delay_hi = 30}});
    // event_at counts from 0 while requests use ids from 1: index 0 is event 1, and index 2 is
    // event 3.
    put_u32(event_at(image, 0) + SE_KIND_WORD, sample(22050));
    // The group's data is a count of 2 and the address of its two-word list, which gives it two
    // children.
    put_u32(event_at(image, 2) + SE_KIND_WORD, data({2, data({1, 1})}));
  }
  u32 create(u32 event, const test::Vec4* at = nullptr) {
    request(BANK, event, 0, 0, at);
    return call<u32>(0x2663c0, REQ);
  }
  u32 image = 0;
};

TEST_F(Manager, InitSetsEveryRegionAndKeepsTheSettingsWords) {
  // Nonzero marks tell apart what initialisation keeps (the serial and the global flags) from what
  // it clears (the callback and the channel byte).
  put_u32(M + SM_NEXT_SERIAL, 77);
  put_u8(M + SM_GLOBAL_FLAGS, 1);
  put_u32(M + SM_END_CALLBACK, 0x1234);
  put_u8(M + SM_CHANNELS + 20, 9);
  call<void>(0x267b40, M);
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), 77u);
  EXPECT_EQ(get_u8(M + SM_GLOBAL_FLAGS), 1);
  EXPECT_EQ(get_u32(M + SM_END_CALLBACK), 0u);
  EXPECT_EQ(get_u32(M + SM_BANK_COUNT), 0u);
  EXPECT_EQ(get_u32(M + SM_DATA_FREE), 0x40000u);
  EXPECT_EQ(get_u32(M + SM_DATA_BASE), 0x57fc00u);
  EXPECT_EQ(get_u32(M + SM_INST_FREE), 74u);
  // Instances are 112 bytes apart and numbered from 0, so with 74 free the last table entry is
  // number 73, and its slot word says so.
  EXPECT_EQ(get_u32(M + SM_INST_TABLE + 4 * 73), 0x5c0a60u + 112 * 73);
  EXPECT_EQ(get_u32(0x5c0a60 + 112 * 73 + SI_SLOT), 73u);
  EXPECT_EQ(get_u32(M + SM_STREAM_FREE), 6u);
  EXPECT_EQ(get_u32(0x5c2ae0 + 124 * 5), 5u);
  // Six streams of 124 bytes take 744 (0x2e8) bytes from 0x5c2ae0, so the channels begin at
  // 0x5c2dc8; a channel is 72 bytes.
  EXPECT_EQ(get_u32(0x5c2dc8 + 72), 1u) << "channel 1's index";
  EXPECT_EQ(get_u8(M + SM_CHANNELS + 20), 0);
  EXPECT_EQ(get_u32(M + SM_GROUP_FREE), 32u);
  EXPECT_EQ(get_u32(M + SM_GROUP_TABLE + 4 * 31), 0x5c2ee0u + 44 * 31);
  EXPECT_EQ(get_mat4(M + SM_LISTENER_MATRIX),
            (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  // The front axis is the matrix's second row, not its third.
  EXPECT_EQ(get_vec4(M + SM_LISTENER_FRONT), (test::Vec4{0, 1, 0, 0}));
  EXPECT_EQ(get_f32(M + SM_CENTRE_RADIUS), 10.0f);
  EXPECT_EQ(get_f32(M + SM_AUDIBLE_RANGE), 100.0f);
  EXPECT_EQ(get_u8(M + SM_EVENTS_ENABLED), 1);
  EXPECT_EQ(get_u8(M + SM_LISTENER_VALID), 0);
}

TEST_F(Manager, PlayStartsAndForgets) {
  // 0x100 has a low byte of 0, so it disables events although the whole word is nonzero.
  call<void>(0x2662d0, 0x100u);
  request(BANK, 1);
  call<void>(0x266370, REQ);
  EXPECT_EQ(active_instances(), 0u) << "events disabled by the low byte";
  call<void>(0x2662d0, 1u);
  clear_cmds();
  call<void>(0x266370, REQ);
  ASSERT_EQ(active_instances(), 1u);
  // Playing hands back no handle, so the instance is reached as the first record.
  const u32 h = M + SM_INSTANCES;
  EXPECT_EQ(flags(h) & (SIF_RELEASED | SIF_KEYED_ON | SIF_IDLE), SIF_RELEASED | SIF_KEYED_ON);
  const auto s = subs();
  // This must stop the test when it fails: the iterator s.end() - 3 below needs three elements.
  // Only the tail is compared because creation posts commands first.
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(std::vector<u32>(s.end() - 3, s.end()), (std::vector<u32>{21, 25, 24}));
}

TEST_F(Manager, ReleaseAndStopReleaseOfAnUnstartedInstance) {
  const u32 h = create(1);
  put_u32(HANDLE, h);
  call<void>(0x2663e0, HANDLE);
  EXPECT_EQ(get_u32(HANDLE), 0u);
  EXPECT_EQ(active_instances(), 1u) << "released but still active";
  EXPECT_NE(flags(h) & SIF_RELEASED, 0u);
  put_u32(HANDLE, h);
  clear_cmds();
  // Nothing is sounding, so there is no end to wait for: the record is freed at once and one
  // command 12 is posted.
  call<void>(0x2664c0, HANDLE);
  EXPECT_EQ(get_u32(HANDLE), 0u);
  EXPECT_EQ(active_instances(), 0u) << "freed at once";
  ASSERT_EQ(cmds().size(), 1u);
  EXPECT_EQ(cmds()[0].sub, 12u);
  // A stale handle: nothing happens, the word is still cleared.
  put_u32(HANDLE, h);
  call<void>(0x2663e0, HANDLE);
  EXPECT_EQ(get_u32(HANDLE), 0u);
  EXPECT_EQ(call<u32>(0x2667d0, h), 0u);
  EXPECT_EQ(call<u32>(0x266840, h), 0u);
}

TEST_F(Manager, AKeyedOnInstanceStopsIdlesAndEnds) {
  const u32 h = create(1);
  call<void>(0x2669e0, h);
  EXPECT_EQ(call<u32>(0x2667d0, h), 1u);
  clear_cmds();
  call<void>(0x266b70, h);
  ASSERT_EQ(subs(), std::vector<u32>{22});
  EXPECT_EQ(call<u32>(0x266840, h), 0u) << "not idle yet";
  clear_cmds();
  // 0x266b70 posted 22 and left the instance not idle; this call posts 23 and marks it idle
  // straight away, which is what the end query then reports.
  call<void>(0x266c50, h);
  EXPECT_EQ(subs(), std::vector<u32>{23});
  EXPECT_NE(flags(h) & SIF_IDLE, 0u);
  EXPECT_EQ(call<u32>(0x266840, h), 1u);
  EXPECT_EQ(flags(h) & SIF_KEYED_ON, 0u) << "the end clears keyed-on";
  EXPECT_EQ(call<u32>(0x2667d0, h), 0u);
  // Stop-release of a keyed-on instance stops it and marks it released.
  const u32 g = create(1);
  call<void>(0x2669e0, g);
  put_u32(HANDLE, g);
  call<void>(0x2664c0, HANDLE);
  EXPECT_EQ(flags(g) & SIF_RELEASED, SIF_RELEASED);
  // Both stay active: the first was not released, and the second, though stopped and released,
  // still waits for the reap.
  EXPECT_EQ(active_instances(), 2u);
}

TEST_F(Manager, StartWaitsForDelayAndListener) {
  const u32 delayed = create(4);
  call<void>(0x2669e0, delayed);
  EXPECT_EQ(flags(delayed) & (SIF_DELAY_PENDING | SIF_KEYED_ON), SIF_DELAY_PENDING);
  const test::Vec4 at{1, 2, 3, 0};
  const u32 p = create(2, &at);
  call<void>(0x2669e0, p);
  EXPECT_EQ(flags(p) & SIF_KEYED_ON, 0u) << "no listener yet";
  // Byte offsets 0, 20 and 40 are the diagonal of a matrix with 16-byte rows, which makes the axes
  // an identity.
  put_f32(LISTENER_MAT, 1), put_f32(LISTENER_MAT + 20, 1), put_f32(LISTENER_MAT + 40, 1);
  call<void>(0x266d20, LISTENER_POS, LISTENER_MAT);
  call<void>(0x2669e0, p);
  EXPECT_EQ(flags(p) & SIF_KEYED_ON, 0u) << "valid only after the frame's update";
  // The listener set above takes effect only in this frame update, so a positional start before it
  // is held back.
  call<void>(0x265af0);
  call<void>(0x2669e0, p);
  EXPECT_NE(flags(p) & SIF_KEYED_ON, 0u);
  // A pause request leaves it alone.
  const u32 q = create(1);
  // The request flag alone, planted by hand, is enough to hold the start back.
  put_u8(q + SI_FLAGS, flags(q) | SIF_PAUSE_REQUEST);
  call<void>(0x2669e0, q);
  EXPECT_EQ(flags(q) & SIF_KEYED_ON, 0u);
}

TEST_F(Manager, PositionAndFade) {
  const u32 flat = create(1);
  const test::Vec4 at{1, 2, 3, 0}, to{4, 5, 6, 0};
  put_vec4(WORDS, to);
  call<void>(0x266700, flat, WORDS);
  EXPECT_EQ(get_vec4(flat + SI_POSITION), (test::Vec4{0, 0, 0, 0})) << "not positional";
  const u32 p = create(2, &at);
  call<void>(0x266700, p, WORDS);
  EXPECT_EQ(get_vec4(p + SI_POSITION), to);
  // A duration of 0 stores the whole change as the rate, -20 - -10 = -10. Levels are limited to
  // -96..0 before the rate is worked out, so -200 to 5 over 100 ms becomes 96 / 100 = 0.96 per ms.
  struct Case {
    f32 duration, start, end, from, to, rate;
  } cases[] = {{0, -10, -20, -10, -20, -10}, {100, -200, 5, -96, 0, 0.96f}, {4, -4, 0, -4, 0, 1}};
  for (const Case& k : cases) {
    call<void>(0x2665e0, flat, k.duration, k.start, k.end);
    EXPECT_EQ(get_f32(flat + SI_FADE), k.from);
    EXPECT_EQ(get_f32(flat + SI_FADE_TARGET), k.to);
    EXPECT_FLOAT_EQ(get_f32(flat + SI_FADE_RATE), k.rate);
  }
}

TEST_F(Manager, AGroupCountsItsEndedChildrenOnce) {
  const u32 g = create(3);
  ASSERT_EQ(g, M + SM_GROUPS);
  EXPECT_EQ(call<u32>(0x266840, g), 1u) << "made with done set";
  call<void>(0x2669e0, g);
  EXPECT_EQ(get_u8(g + SG_FLAGS) & (SGF_STARTED | SGF_DONE), SGF_STARTED);
  EXPECT_EQ(call<u32>(0x2667d0, g), 1u);
  const u32 c0 = get_u32(g + SG_CHILDREN), c1 = get_u32(g + SG_CHILDREN + 4);
  // The children are made idle by hand; it is the query on the group that notices this and counts
  // them.
  put_u8(c0 + SI_FLAGS, flags(c0) | SIF_IDLE);
  EXPECT_EQ(call<u32>(0x266840, g), 0u);
  EXPECT_EQ(get_u32(g + SG_ENDED), 1u);
  put_u8(c1 + SI_FLAGS, flags(c1) | SIF_IDLE);
  EXPECT_EQ(call<u32>(0x266840, g), 1u);
  EXPECT_EQ(get_u8(g + SG_FLAGS) & (SGF_STARTED | SGF_DONE), SGF_DONE);
  // Asking again must leave the count at 2, as a child already counted would otherwise push it
  // past the number of children.
  EXPECT_EQ(call<u32>(0x266840, g), 1u);
  EXPECT_EQ(get_u32(g + SG_ENDED), 2u) << "no second count";
  // Release clears the child words one by one and marks the group.
  put_u32(HANDLE, g);
  call<void>(0x2663e0, HANDLE);
  EXPECT_EQ(get_u32(g + SG_CHILDREN), 0u);
  EXPECT_EQ(get_u32(g + SG_CHILDREN + 4), 0u);
  EXPECT_EQ(get_u32(g + SG_CHILD_COUNT), 2u);
  EXPECT_NE(get_u8(g + SG_FLAGS) & SGF_RELEASED, 0u);
  EXPECT_NE(flags(c0) & SIF_RELEASED, 0u);
}

// A group freed by the frame step gives its place in the table to the last active one, and its
// record past the active count holds its children once forgotten; the active group keeps its
// record, every entry keeps its place, an entry that names no group record is left alone and a
// count past the table clears none.
TEST_F(Manager, GroupRecordsPastTheActiveCountAreForgotten) {
  const u32 freed = create(3), kept = create(3);
  ASSERT_EQ(freed, M + SM_GROUPS);
  ASSERT_EQ(kept, freed + SG_BYTES);
  put_u32(HANDLE, freed);
  call<void>(0x2663e0, HANDLE);
  // The step frees the released group; its record keeps its old contents, which the checks below
  // rely on before the forget call.
  guest::sound_instances_step(ctx, M);
  ASSERT_EQ(get_u32(M + SM_GROUP_ACTIVE), 1u);
  ASSERT_EQ(get_u32(M + SM_GROUP_TABLE + 4), freed) << "swapped with the last active";
  ASSERT_EQ(get_u32(freed + SG_CHILD_COUNT), 2u);
  // Shaped like a group with two children: 0x5c0a60 + 112 * 10 = 0x5c0ec0 is instance 10, and the
  // next word is instance 11. Its address lies outside the group records, so it must survive.
  const u32 elsewhere = data({2, 0x5c0ec0, 0x5c0f30});
  put_u32(M + SM_GROUP_TABLE + 8, elsewhere);
  guest::sound_forget_past_counts(M);
  EXPECT_EQ(get_words(freed, SG_BYTES), std::vector<u32>(SG_BYTES / 4, 0u));
  EXPECT_EQ(get_u32(kept + SG_CHILD_COUNT), 2u) << "the active group's record is kept";
  EXPECT_NE(get_u32(kept + SG_CHILDREN), 0u);
  EXPECT_EQ(get_u32(M + SM_GROUP_TABLE), kept);
  EXPECT_EQ(get_u32(M + SM_GROUP_TABLE + 4), freed);
  EXPECT_EQ(get_u32(elsewhere), 2u) << "not a group record";
  put_u32(M + SM_GROUP_ACTIVE, 0xffffffff);
  guest::sound_forget_past_counts(M);
  EXPECT_EQ(get_u32(kept + SG_CHILD_COUNT), 2u);
}

TEST_F(Manager, EventQueriesAndHandlesAfterAReset) {
  EXPECT_EQ(call<u32>(0x2662e0, BANK, 2u), 1u);
  EXPECT_EQ(call<u32>(0x2662e0, BANK, 9u), 0u);
  request(BANK, 2);
  // The mark 0x55 shows whether the byte was written: it becomes 1 for an event that exists and
  // stays untouched for an unknown one.
  put_u8(WORDS, 0x55);
  EXPECT_EQ(call<u32>(0x266310, REQ, WORDS), 1u);
  EXPECT_EQ(get_u8(WORDS), 1);
  request(BANK, 9);
  put_u8(WORDS, 0x55);
  EXPECT_EQ(call<u32>(0x266310, REQ, WORDS), 0u);
  EXPECT_EQ(get_u8(WORDS), 0x55);
  const u32 h = create(1);
  // Initialising again makes the handle stale, so start and stop post nothing and the query
  // answers 0.
  call<void>(0x267b40, M);
  clear_cmds();
  call<void>(0x2669e0, h);
  call<void>(0x266c50, h);
  EXPECT_EQ(call<u32>(0x2667d0, h), 0u);
  EXPECT_TRUE(cmds().empty());
}

}  // namespace manager_test
}  // namespace sound_test

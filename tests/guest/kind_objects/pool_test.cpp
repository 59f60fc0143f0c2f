// The kind slot pool (reset, take with eviction, release, sweep) and the queries over the live
// kind objects of one owner id.
#include <string>

#include "runtime/core/owned_memory.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

class KindPoolTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    kslot_pool_reset(ctx);
  }
  // Takes a slot and fills it as creation does: a bare object in its block, linked into the
  // global object list, and the creation time.
  u32 live(f32 time, u32 owner_id = 0, test::Vec4 position = {0, 0, 0, 0}) {
    const u32 slot = kslot_take(ctx);
    EXPECT_NE(slot, 0u);
    const u32 o = bare((slot - KSLOT_RECORDS) / KSLOT_BYTES, owner_id, position);
    put_u32(slot + KSLOT_OBJECT, o);
    kslot_set_time(ctx, slot, time);
    game_objlist_link(ctx, o);
    return slot;
  }
  std::vector<u32> list(u32 header) {
    std::vector<u32> v;
    for (u32 s = get_u32(header + KLIST_HEAD); s != 0; s = get_u32(s + KSLOT_NEXT)) v.push_back(s);
    return v;
  }
  bool linked(u32 o) {
    for (u32 p = get_u32(startup::G_OBJLIST_HEAD); p != 0; p = get_u32(p)) if (p == o) return true;
    return false;
  }
  void counts_are(u32 in_use) {
    EXPECT_EQ(get_u32(KSLOT_IN_USE), in_use);
    EXPECT_EQ(get_u32(KSLOT_FREE_COUNT), KSLOT_COUNT - in_use);
    EXPECT_EQ(get_u32(KSLOT_USED + KLIST_COUNT), in_use);
    EXPECT_EQ(get_u32(KSLOT_FREE + KLIST_COUNT), KSLOT_COUNT - in_use);
  }
};

// The last level's times are not left in the free records (a fresh machine's are 0).
TEST_F(KindPoolTest, ResetPutsTheRecordsOnTheFreeListInOrderWithTheirBlocksAndNoTime) {
  live(1.0f);
  live(2.0f);
  kslot_pool_reset(ctx);
  const auto free = list(KSLOT_FREE);
  ASSERT_EQ(free.size(), KSLOT_COUNT);
  for (u32 i = 0; i < KSLOT_COUNT; ++i) {
    EXPECT_EQ(free[i], slot_record(i));
    EXPECT_EQ(kslot_get_block(ctx, free[i]), block(i));
    EXPECT_EQ(get_u32(free[i] + KSLOT_OBJECT), 0u);
    EXPECT_EQ(get_u32(free[i] + KSLOT_TIME), 0u) << "slot " << i;
  }
  EXPECT_TRUE(list(KSLOT_USED).empty());
  counts_are(0);
  EXPECT_EQ(kslot_take(ctx), slot_record(0));
  counts_are(1);
}

// The counts and the blocks lie in the run-time's memory: a pool filled, swept and reset again
// leaves the words after the game's lists and records (where no document places anything of
// the pool) as they were.
TEST_F(KindPoolTest, ThePoolKeepsItsCountsAndBlocksInItsOwnMemory) {
  constexpr u32 AFTER_USED = 0x3acb94, AFTER_FREE = 0x3acba4, AFTER_RECORDS = 0x3acec0;
  constexpr u32 AFTER_BYTES = KSLOT_COUNT * KSLOT_BLOCK_BYTES;
  const u32 marks[] = {AFTER_USED, AFTER_FREE};
  for (u32 a : marks) put_u32(a, 0x5a5a5a5a);
  for (u32 k = 0; k < AFTER_BYTES; k += 4) put_u32(AFTER_RECORDS + k, 0xa5a5a5a5);
  kslot_pool_reset(ctx);
  for (u32 i = 0; i < KSLOT_COUNT + 2; ++i) live(f32(i));  // two evictions
  counts_are(KSLOT_COUNT);
  for (u32 i = 0; i < KSLOT_COUNT; ++i) {
    EXPECT_EQ(kslot_get_block(ctx, slot_record(i)), KSLOT_BLOCKS + KSLOT_BLOCK_BYTES * i);
    EXPECT_TRUE(owned::holds(kslot_get_block(ctx, slot_record(i)), KSLOT_BLOCK_BYTES)) << i;
    put_u8(block(i) + KOB_FINISHED, 1);
  }
  kslot_pool_sweep(ctx);
  counts_are(0);
  kslot_pool_reset(ctx);
  for (u32 a : marks) EXPECT_EQ(get_u32(a), 0x5a5a5a5au) << std::hex << a;
  u32 changed = 0;
  for (u32 k = 0; k < AFTER_BYTES; k += 4) changed += get_u32(AFTER_RECORDS + k) != 0xa5a5a5a5u;
  EXPECT_EQ(changed, 0u);
}

TEST_F(KindPoolTest, FullPoolEvictsTheOldestNearestTheHead) {
  // Times 5, 4, 3, then 1 twice (slots 3 and 4), then 2 onwards: slot 3 is taken earlier.
  for (u32 i = 0; i < KSLOT_COUNT; ++i) {
    const f32 times[] = {5, 4, 3, 1, 1};
    live(i < 5 ? times[i] : 2.0f + f32(i));
  }
  counts_are(KSLOT_COUNT);
  const u32 evicted = block(3);
  ops.clear();
  const u32 slot = kslot_take(ctx);
  EXPECT_EQ(slot, slot_record(3));
  counts_are(KSLOT_COUNT);
  // The evicted object was ended, then unlinked (its +40 and +20 with 0), in that order.
  std::vector<u32> slots;
  for (const Op& op : ops) if (op.object == evicted) slots.push_back(op.slot);
  EXPECT_EQ(slots, (std::vector<u32>{KOB_SLOT_END, KOB_SLOT_UNLINKED, KOB_SLOT_DETACH}));
  EXPECT_FALSE(linked(evicted));
  EXPECT_EQ(list(KSLOT_USED).back(), slot);
  // The next take evicts the other slot of time 1.
  put_f32(slot + KSLOT_TIME, 100.0f);
  EXPECT_EQ(kslot_take(ctx), slot_record(4));
}

TEST_F(KindPoolTest, FullPoolWithNoTimeBelowTheLimitTakesNothing) {
  for (u32 i = 0; i < KSLOT_COUNT; ++i) live(i == 7 ? 999998.9f : KSLOT_NO_TIME + f32(i));
  EXPECT_EQ(kslot_take(ctx), slot_record(7));  // the one below the limit goes
  put_f32(slot_record(7) + KSLOT_TIME, KSLOT_NO_TIME);
  ops.clear();
  EXPECT_EQ(kslot_take(ctx), 0u);
  EXPECT_TRUE(ops.empty());
  counts_are(KSLOT_COUNT);
}

TEST_F(KindPoolTest, SweepReleasesFinishedObjectsOnly) {
  std::vector<u32> slots;
  for (u32 i = 0; i < 5; ++i) slots.push_back(live(f32(i)));
  for (u32 i : {1u, 2u, 4u}) put_u8(block(i) + KOB_FINISHED, 1);
  // Setting the byte releases nothing by itself.
  EXPECT_TRUE(linked(block(1)));
  counts_are(5);
  kslot_pool_sweep(ctx);
  counts_are(2);
  EXPECT_EQ(list(KSLOT_USED), (std::vector<u32>{slots[0], slots[3]}));
  for (u32 i : {1u, 2u, 4u}) {
    EXPECT_FALSE(linked(block(i)));
    EXPECT_EQ(ops_of(block(i), KOB_SLOT_END).size(), 1u);
  }
  EXPECT_TRUE(linked(block(0)));
  EXPECT_TRUE(ops_of(block(3), KOB_SLOT_END).empty());
  // Released slots go to the free list's end and keep their object pointers.
  EXPECT_EQ(list(KSLOT_FREE).back(), slots[4]);
  EXPECT_EQ(get_u32(slots[4] + KSLOT_OBJECT), block(4));
}

TEST_F(KindPoolTest, ReleaseOfNothingChangesNothing) {
  kslot_release(ctx, slot_record(0));  // the used list is empty
  counts_are(0);
  const u32 slot = live(1.0f);
  kslot_release(ctx, 0);
  counts_are(1);
  kslot_release(ctx, slot);
  counts_are(0);
  EXPECT_EQ(ops_of(block(0), KOB_SLOT_END).size(), 1u);
}

TEST_F(KindPoolTest, OwnerIdQueriesSelectTheLiveObjectsOfOneId) {
  const u32 A = 0x1234, B = 0x5678;
  live(1, A, {0, 0, 0, 1});
  live(2, B, {9, 9, 9, 1});
  live(3, A, {3, 0, 0, 1});
  live(4, 0, {5, 5, 5, 1});
  live(5, A, {0, 3, 3, 1});
  struct Case {
    u32 id;
    s32 count;
    test::Vec4 average;
  };
  for (Case k : {Case{A, 3, {1, 1, 1, 0}}, Case{B, 1, {9, 9, 9, 0}}, Case{0, 1, {5, 5, 5, 0}},
                 Case{0x9999, 0, {0, 0, 0, 0}}}) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(kobj_count_by_owner_id(ctx, k.id), k.count);
    put_vec4(OUT, {7, 7, 7, 7});
    kobj_average_position_by_owner_id(ctx, OUT, k.id);
    EXPECT_EQ(get_vec4(OUT), k.average);
  }
}

TEST_F(KindPoolTest, OwnerIdQueriesOnAnEmptyPool) {
  EXPECT_EQ(kobj_count_by_owner_id(ctx, 0), 0);
  put_vec4(OUT, {7, 7, 7, 7});
  kobj_average_position_by_owner_id(ctx, OUT, 0);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 0}));
  kobj_reverse_by_owner_id(ctx, 0, 1.0f);
  EXPECT_TRUE(ops.empty());
}

TEST_F(KindPoolTest, ReverseDeflectsEachMatchAtASurfaceFacingItsMotion) {
  const u32 A = 0x1234;
  live(1, A);
  live(2, 77);
  live(3, A);
  put_vec4(VECS, {1, -2, 3, 4});
  put_vec4(VECS + 16, {0, 0, -5, 0});
  answers[{block(0), KOB_SLOT_MOTION}] = VECS;
  answers[{block(2), KOB_SLOT_MOTION}] = VECS + 16;
  ops.clear();
  kobj_reverse_by_owner_id(ctx, A, 0.75f);
  std::vector<std::pair<u32, u32>> seen;
  for (const Op& op : ops) seen.push_back({op.object, op.slot});
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{{block(0), KOB_SLOT_MOTION},
                                                    {block(0), KOB_SLOT_DEFLECT},
                                                    {block(2), KOB_SLOT_MOTION},
                                                    {block(2), KOB_SLOT_DEFLECT}}));
  ASSERT_EQ(normals.size(), 2u);
  EXPECT_EQ(normals[0][0], -1.0f);
  EXPECT_EQ(normals[0][1], 2.0f);
  EXPECT_EQ(normals[0][2], -3.0f);
  EXPECT_EQ(normals[1][2], 5.0f);
  for (const Op& op : ops_of(block(0), KOB_SLOT_DEFLECT)) EXPECT_EQ(op.f, 0.75f);
  ops.clear();
  kobj_reverse_by_owner_id(ctx, 0x9999, 1.0f);
  EXPECT_TRUE(ops.empty());
}

TEST_F(KindPoolTest, RecordDestructorFreesOnlyWithPositiveLowFlags) {
  // Freeing reaches the run-time's delete, which reports each block it is handed.
  for (auto [flags, frees] : {std::pair{-1, false}, {0, false}, {0x10000, false}, {1, true}}) {
    SCOPED_TRACE(flags);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(KSLOT_RECORD_DTOR, slot_record(2), flags), slot_record(2));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("operator delete of 003acbf0") != std::string::npos, frees) << err;
  }
  EXPECT_EQ(call<u32>(KSLOT_RECORD_DTOR, 0u, 1), 0u);
}

}  // namespace
}  // namespace kind_test

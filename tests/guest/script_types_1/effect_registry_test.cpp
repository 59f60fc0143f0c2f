/*
 * Drives a pool of effect records that sit on a free, an evictable or a persistent list, with ids
 * handed out from a counter. A test runs handle_registry_startup before it creates anything, then
 * works through the handle_ calls and reads list counts, record fields and object fields back from
 * guest memory. Operations called through an object's table are recorded, which lets a test tell a
 * call that was made from one that was skipped. Creation and update share the clock at HREG_CLOCK:
 * a create stamps its record with it, and an update advances it.
 */
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"
#include "tests/support/low_memory.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace effect_registry_test {

using Registry = TypesTest;

TEST_F(Registry, StartUpMakesAllObjectsFreeAndNamed) {
  // A nonzero clock is planted first, so the 0.0 read back below shows that start-up clears it.
  put_f32(HREG_CLOCK, 3.0f);
  handle_registry_startup(ctx);
  const std::vector<u32> free = list_records(HREG_FREE);
  ASSERT_EQ(free.size(), HREG_POOL);
  EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), HREG_POOL);
  EXPECT_EQ(get_u32(HREG_EVICTABLE + PLIST_COUNT), 0u);
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 0u);
  EXPECT_EQ(get_f32(HREG_CLOCK), 0.0f);
  for (u32 i : {0u, 7u, 143u}) {
    const u32 object = get_u32(free[i] + HREC_OBJECT);
    EXPECT_EQ(get_u32(object + GOBJ_VTABLE), EOBJ_VTABLE);
    EXPECT_EQ(get_u32(object + GOBJ_DESCRIPTOR), EOBJ_CLASS);
    EXPECT_EQ(s32(get_u32(object + EOBJ_TYPE)), -1);
    char name[8];
    // The width is a minimum, so 7 gives fx07 and 143 gives fx143, which with its terminator takes
    // 6 of the 8 bytes. The names match only if the free list keeps index order.
    std::snprintf(name, sizeof name, "fx%02u", i);
    EXPECT_EQ(get_string(get_u32(object + GOBJ_NAME)), name);
    EXPECT_EQ(get_u32(object + GOBJ_NAME_HASH), name_hash(ctx, get_u32(object + GOBJ_NAME)));
  }
}

TEST_F(Registry, CreateStartsLinksAndNumbers) {
  handle_registry_startup(ctx);
  put_f32(HREG_CLOCK, 2.5f);
  put_vec4(0x7e0000, {1.0f, 2.0f, 3.0f, 1.0f});
  put_vec4(0x7e0010, {0.5f, 0.0f, 0.0f, 0.0f});
  // The 1 before the lifetime asks for a persistent effect, which is why the record turns up on
  // that list; 0x77 is the link handed to the set-link operation.
  const s32 id = handle_create(ctx, 6, 0x7e0000, 0x7e0010, 0x77, 1, 4.0f);
  EXPECT_EQ(id, 1);
  // The counter holds the next id to give: the first create returns 1 and leaves 2. Ids start at 1
  // because 0 is the answer of a refused create.
  EXPECT_EQ(s32(get_u32(HREG_NEXT_ID)), 2);
  const u32 record = handle_find(ctx, id), object = handle_get_object(ctx, id);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(handle_find_by_object(ctx, object), record);
  EXPECT_EQ(list_records(HREG_PERSISTENT), std::vector<u32>{record});
  EXPECT_EQ(get_f32(record + HREC_STAMP), 2.5f);
  EXPECT_EQ(get_f32(record + HREC_LIFETIME), 4.0f);
  EXPECT_EQ(s32(get_u32(object + EOBJ_TYPE)), 6);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), object);
  EXPECT_EQ(get_f32(object + GOBJ_POSITION + 8), 3.0f);  // placed by the set-matrix operation
  EXPECT_EQ(get_f32(object + EOBJ_GROUP + FI_POSITION + 4), 2.0f);  // the group starts there
  EXPECT_EQ(op_count(object, EOBJ_SLOT_SET_LINK), 1u);
  EXPECT_EQ(ops_at(EOBJ_SLOT_SET_LINK).back().a[0], 0x77u);
  EXPECT_EQ(op_count(object, 36), 1u);  // entered the object list
}

TEST_F(Registry, RefusedCreatesChangeNothing) {
  handle_registry_startup(ctx);
  // Type 7 is refused although 5, 6 and 9 make effects in other tests, so the accepted types are
  // not one unbroken range.
  for (s32 type : {0, -3, 7}) {
    EXPECT_EQ(create(type), 0) << type;
    EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), HREG_POOL) << type;
    EXPECT_EQ(get_u32(HREG_EVICTABLE + PLIST_COUNT), 0u) << type;
  }
  // A refused create uses up no id.
  EXPECT_EQ(get_u32(HREG_NEXT_ID), 1u);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
}

// An effect object whose table lacks the refresh or link operation (0 where the game's table
// has its operation; 0 in a level that holds no such table) makes no effect: the record goes
// back, nothing is called through 0, one line. Without the set-matrix operation the object is
// not moved, one line, and the effect is made.
TEST_F(Registry, AnEffectObjectWithoutItsOperationsIsNotCalledThrough) {
  handle_registry_startup(ctx);
  for (u32 slot : {EOBJ_SLOT_REFRESH, EOBJ_SLOT_SET_LINK}) {
    SCOPED_TRACE(slot);
    put_u32(EOBJ_VTABLE + slot, 0);
    ops.clear();
    // Resets the diagnostic limits, so that a line already reported in an earlier pass can be
    // printed and captured again.
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    // Starts at a value that is neither a refusal nor an id, so the 0 expected below must come
    // from the create itself.
    s32 id = -1;
    EXPECT_TRUE(test::low_memory_kept([&] { id = create(6); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lacks its refresh or link operation: effect 6 not made"),
              std::string::npos) << err;
    EXPECT_EQ(id, 0);
    EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), HREG_POOL);
    EXPECT_EQ(get_u32(HREG_EVICTABLE + PLIST_COUNT), 0u);
    EXPECT_EQ(get_u32(HREG_NEXT_ID), 1u);
    EXPECT_TRUE(ops.empty());
    // Puts this slot's operation back, so that the next pass lacks just the one it is about.
    put_u32(EOBJ_VTABLE + slot, natives_test::FN_OPS + slot);
  }
  put_u32(EOBJ_VTABLE + SLOT_SET_MATRIX, 0);
  ops.clear();
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  s32 id = -1;
  EXPECT_TRUE(test::low_memory_kept([&] { id = create(6); }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("has no set-matrix operation: not moved"), std::string::npos) << err;
  // The id is 1 because the two failed creates above took none.
  EXPECT_EQ(id, 1);
  const u32 object = handle_get_object(ctx, id);
  EXPECT_EQ(op_count(object, SLOT_SET_MATRIX), 0u);
  EXPECT_EQ(op_count(object, EOBJ_SLOT_SET_LINK), 1u);
}

TEST_F(Registry, StopKeepsTheHandleDestroyInvalidatesIt) {
  handle_registry_startup(ctx);
  const s32 id = create(5);
  const u32 object = handle_get_object(ctx, id);
  keep_running(object);
  // A last argument of 1 asks for a stop: the stop flag is set and the handle still finds its
  // object, even after a second stop. An argument of 0 destroys: the type goes back to -1 and the
  // record returns to the free list.
  handle_release(ctx, id, 1);
  handle_release(ctx, id, 1);
  EXPECT_EQ(handle_get_object(ctx, id), object);
  EXPECT_EQ(get_u8(object + EOBJ_GROUP + FI_STOP), 1u);
  handle_release(ctx, id, 0);
  EXPECT_EQ(handle_get_object(ctx, id), 0u);
  EXPECT_EQ(s32(get_u32(object + EOBJ_TYPE)), -1);
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
  EXPECT_EQ(op_count(object, EOBJ_SLOT_RESET), 1u);
  EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), HREG_POOL);
  handle_release(ctx, id, 0);  // nothing left to release
  EXPECT_EQ(op_count(object, EOBJ_SLOT_RESET), 1u);
  // ids keep growing across a release of everything and a reset
  create(5);
  handle_release_all(ctx);
  EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), HREG_POOL);
  handle_registry_reset(ctx);
  handle_registry_startup(ctx);
  // The two effects above took ids 1 and 2. Neither the reset nor a second start-up rewinds the
  // counter, so an old handle cannot come to name a new effect.
  EXPECT_EQ(create(5), 3);
}

TEST_F(Registry, FullPoolEvictsTheOldestEvictable) {
  handle_registry_startup(ctx);
  std::vector<s32> ids;
  for (u32 i = 0; i < HREG_POOL; ++i) {
    // Stamps are 10 + i except for effect 3, which gets 0.5 and is the oldest of all. The first
    // 100 are persistent, so effect 3 must be passed over and effect 100 chosen.
    put_f32(HREG_CLOCK, i == 3 ? 0.5f : 10.0f + f32(i));
    ids.push_back(create(5, i < 100 ? 1 : 0));
  }
  // the oldest evictable one is the first on the evictable list (stamp 110.0)
  EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), 0u);
  const s32 fresh = create(9);
  // The fill used ids 1 to HREG_POOL. The new effect takes the evicted one's place but not its id.
  EXPECT_EQ(fresh, s32(HREG_POOL) + 1);
  EXPECT_EQ(handle_find(ctx, ids[100]), 0u);
  EXPECT_NE(handle_find(ctx, ids[3]), 0u);  // persistent: never evicted
  EXPECT_NE(handle_find(ctx, ids[101]), 0u);
}

TEST_F(Registry, FullOfPersistentEffectsRefusesACreate) {
  handle_registry_startup(ctx);
  for (u32 i = 0; i < HREG_POOL; ++i) ASSERT_NE(create(5, 1), 0);
  EXPECT_EQ(create(5), 0);
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), HREG_POOL);
  EXPECT_EQ(get_u32(HREG_NEXT_ID), HREG_POOL + 1);
}

TEST_F(Registry, UpdateDestroysFinishedAndStopsExpired) {
  handle_registry_startup(ctx);
  const s32 done = create(5, 0, -1.0f);  // no emitters: finished at once
  // A lifetime of 0 has run out once the update moves the clock to 0.25, while -1 sets no limit.
  const s32 zero = create(5, 0, 0.0f), forever = create(6, 1, -1.0f);
  keep_running(handle_get_object(ctx, zero));
  keep_running(handle_get_object(ctx, forever));
  handle_registry_update(ctx, 0.25f);
  EXPECT_EQ(get_f32(HREG_CLOCK), 0.25f);
  EXPECT_EQ(handle_find(ctx, done), 0u);
  // Running out of time sets the stop flag and keeps the handle valid; a finished effect is
  // destroyed instead and its id finds nothing.
  EXPECT_EQ(get_u8(handle_get_object(ctx, zero) + EOBJ_GROUP + FI_STOP), 1u);
  EXPECT_EQ(get_u8(handle_get_object(ctx, forever) + EOBJ_GROUP + FI_STOP), 0u);
}

}  // namespace effect_registry_test
}  // namespace types1_test

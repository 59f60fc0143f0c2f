// The spawn pool over the engine heap, the real global object list and the real pickup class
// (construction, launch and trail release), its table of operations planted.
#include <algorithm>
#include <cstdio>

#include "guest/script/script.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/startup/startup.h"
#include "tests/guest/small_systems/spawn_pool_fixture.h"

namespace spawn_pool_test {

TEST_F(SpawnPoolTest, StartBuildsThirtyTwoNamedPickupsOnTheFreeList) {
  // a stale pool of a previous level is forgotten
  put_words(SPOOL_ACTIVE, {5, 0x123450, 0x123460});
  put_u32(SPOOL_ACTIVE_COUNT, 5);
  spawnpool_start(ctx);
  EXPECT_EQ(get_u32(SPOOL_ACTIVE), 0u);
  EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 0u);
  built = pickups();
  ASSERT_EQ(built.size(), 32u);
  const std::vector<u32> free = wrappers(SPOOL_FREE);
  ASSERT_EQ(free.size(), 32u);
  for (u32 i = 0; i < 32; ++i) {
    const u32 o = get_u32(SPOOL_OBJECTS + 4 * i);
    EXPECT_EQ(o, built[i]) << i;
    EXPECT_EQ(get_u32(free[i] + SPW_OBJECT), o) << i;  // in creation order
    char name[16];
    std::snprintf(name, sizeof name, "pickup%02u", i);
    EXPECT_EQ(get_string(get_u32(o + NAME_TEXT)), name);
    EXPECT_EQ(get_u32(o + NAME_HASH), name_hash(name));
    // Constructed as pickups: their class and table, no trail, element or finish yet.
    EXPECT_EQ(get_u32(o + 8), state_classes_2::HPK_CLASS) << i;
    EXPECT_EQ(get_u32(o + startup::OBJ_VTABLE), PICKUP_VT) << i;
    EXPECT_EQ(get_u32(o + state_classes_2::HPK_TRAIL), 0u) << i;
    EXPECT_EQ(get_u32(o + state_classes_2::HPK_ELEMENT), 0u) << i;
  }
  EXPECT_GE(built[1] - built[0], SPOOL_OBJECT_BYTES);
}

TEST_F(SpawnPoolTest, WithoutHeapNoPickupIsBuilt) {
  put_u8(HEAP_LOCK_AT, 1);
  spawnpool_start(ctx);
  EXPECT_TRUE(pickups().empty());
  EXPECT_TRUE(wrappers(SPOOL_FREE).empty());
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(get_u32(SPOOL_OBJECTS + 4 * i), 0u) << i;
}

struct EmitCase {
  const char* what;
  bool controlled;
  s32 count;
  u32 emitted;
};

// Each pickup hears the whole count and the value shared over it; the pool running dry leaves
// the later indices out.
TEST_F(SpawnPoolTest, EmissionsTakeFreePickupsForAControlledTarget) {
  const EmitCase cases[] = {{"not controlled", false, 3, 0}, {"no count", true, 0, 0},
                            {"negative count", true, -2, 0}, {"three", true, 3, 3},
                            {"more than the pool", true, 40, 32}};
  for (const EmitCase& k : cases) {
    start();
    put_u32(TARGET + 8, k.controlled ? CONTROLLED_CHILD : OTHER_CLASS);
    call<void>(0x2c8560, SOURCE, TARGET, k.count, 7u, 8u, 9u, 20.0f);
    EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), k.emitted) << k.what;
    const std::vector<u32> active = wrappers(SPOOL_ACTIVE);
    ASSERT_EQ(active.size(), k.emitted) << k.what;
    EXPECT_EQ(wrappers(SPOOL_FREE).size(), 32 - k.emitted) << k.what;
    for (u32 i = 0; i < k.emitted; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(get_u32(active[i] + SPW_OBJECT), built[i]) << k.what;
      expect_launched(built[i], i, u32(k.count), 20.0f / f32(k.count), 9);
    }
    for (u32 i = k.emitted; i < 32; ++i) EXPECT_EQ(get_u32(built[i] + state_classes_2::HPK_TARGET), 0u);
    // in the global object list, last emitted first, each told it entered
    EXPECT_EQ(objects_listed(), std::vector<u32>(built.rbegin() + (32 - k.emitted), built.rend()))
        << k.what;
    EXPECT_EQ(count_ops(OP_ENTERED), k.emitted) << k.what;
  }
}

// The frame pass gives back the finished pickups: out of the object list (told it is leaving
// and notified), trail released, wrapper to the end of the free list in active-list order.
TEST_F(SpawnPoolTest, FinishedPickupsReturnToTheEndOfTheFreeList) {
  start();
  put_u32(TARGET + 8, CONTROLLED_CHILD);
  call<void>(0x2c8560, SOURCE, TARGET, 30, 0u, 0u, 0u, 1.0f);
  const std::vector<u32> active = wrappers(SPOOL_ACTIVE);
  const u32 late = get_u32(active[4] + SPW_OBJECT), early = get_u32(active[1] + SPW_OBJECT);
  put_u8(late + SPOOL_DONE, 1);
  put_u8(early + SPOOL_DONE, 1);
  give_trails(built);
  ops.clear();
  spawnpool_frame(ctx);
  EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 28u);
  // Only the two taken back had their trails released.
  EXPECT_EQ(trailing({early, late}), std::vector<u32>{});
  EXPECT_EQ(trailing(built).size(), 30u);
  EXPECT_EQ(ops, (std::vector<std::pair<u32, u32>>{{OP_LEAVING, early}, {OP_NOTIFY, early},
                                                   {OP_LEAVING, late}, {OP_NOTIFY, late}}));
  const std::vector<u32> listed = objects_listed();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), late), 0);
  EXPECT_EQ(listed.size(), 28u);
  const std::vector<u32> free = wrappers(SPOOL_FREE);
  ASSERT_EQ(free.size(), 4u);
  EXPECT_EQ(get_u32(free[2] + SPW_OBJECT), early);
  EXPECT_EQ(get_u32(free[3] + SPW_OBJECT), late);
  // the next emission takes the free list from its head
  call<void>(0x2c8560, SOURCE, TARGET, 4, 0u, 0u, 5u, 1.0f);
  for (u32 o : {built[30], built[31], early, late}) EXPECT_EQ(get_u32(o + state_classes_2::HPK_COLLECT_EFFECT), 5u);
  expect_launched(built[30], 0, 4, 0.25f, 5);
  expect_launched(early, 2, 4, 0.25f, 5);
  expect_launched(late, 3, 4, 0.25f, 5);
  EXPECT_EQ(spawnpool_take(ctx), 0u);  // all taken
}

}  // namespace spawn_pool_test

// The spawn pool over the engine heap, the real global object list and stand-ins for the
// pickup class (its construction, launch and trail release are not translated here).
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
  }
  EXPECT_GE(built[1] - built[0], SPOOL_OBJECT_BYTES);
}

TEST_F(SpawnPoolTest, WithoutHeapNoPickupIsBuilt) {
  put_u8(HEAP_LOCK_AT, 1);
  spawnpool_start(ctx);
  EXPECT_TRUE(built.empty());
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
    ASSERT_EQ(launches.size(), k.emitted) << k.what;
    EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), k.emitted) << k.what;
    EXPECT_EQ(wrappers(SPOOL_ACTIVE).size(), k.emitted) << k.what;
    EXPECT_EQ(wrappers(SPOOL_FREE).size(), 32 - k.emitted) << k.what;
    for (u32 i = 0; i < k.emitted; ++i) {
      const Launch& l = launches[i];
      EXPECT_EQ(l.object, built[i]) << k.what;
      EXPECT_EQ(l.words, (std::array<u32, 7>{SOURCE, TARGET, i, u32(k.count), 7, 8, 9})) << k.what;
      EXPECT_EQ(l.value, 20.0f / f32(k.count)) << k.what;
    }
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
  ops.clear();
  spawnpool_frame(ctx);
  EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 28u);
  EXPECT_EQ(released, (std::vector<u32>{early, late}));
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
  launches.clear();
  call<void>(0x2c8560, SOURCE, TARGET, 4, 0u, 0u, 0u, 1.0f);
  ASSERT_EQ(launches.size(), 4u);
  EXPECT_EQ(launches[0].object, built[30]);
  EXPECT_EQ(launches[2].object, early);
  EXPECT_EQ(launches[3].object, late);
  EXPECT_EQ(spawnpool_take(ctx), 0u);  // all taken
}

}  // namespace spawn_pool_test

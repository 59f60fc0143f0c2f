// Every guest entry of the small systems, reached through the function table, with its own
// effect: the spawn pool's operations and the entry list's start handler.
#include <functional>

#include "guest/small_systems/small_systems.h"
#include "tests/guest/small_systems/spawn_pool_fixture.h"

namespace spawn_pool_test {

// Pairs a guest address with a check that calls it and looks at its effect. The checks run in
// table order over one fixture and build on each other: the pool is filled, emptied and given the
// single object LONE, which is then taken, released, launched and swept. Moving or dropping a pool
// row therefore upsets later ones, while the entry list row at the end plants its own record.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

TEST_F(SpawnPoolTest, EveryEntryIsRegisteredWithItsEffect) {
  constexpr u32 LONE = 0x720000, RECORD = 0x730000, ENTRY = 0x730100, OWNER = 0x731000;
  const EntryCase cases[] = {
      {0x2c8440, [&] {
         call<void>(0x2c8440);
         EXPECT_EQ(get_u32(SPOOL_FREE), 32u);
         EXPECT_EQ(get_u32(get_u32(SPOOL_OBJECTS) + startup::OBJ_VTABLE), PICKUP_VT);
       }},
      {0x2c84d0, [&] {
         call<void>(0x2c84d0);
         EXPECT_EQ(get_u32(SPOOL_FREE + 4), 0u);
         EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 0u);
       }},
      {0x2c8660, [&] {
         call<void>(0x2c8660, LONE);
         ASSERT_EQ(wrappers(SPOOL_FREE).size(), 1u);
         EXPECT_EQ(get_u32(get_u32(SPOOL_FREE + 4) + SPW_OBJECT), LONE);
       }},
      {0x2c8710, [&] {
         const u32 w = call<u32>(0x2c8710);
         EXPECT_EQ(get_u32(w + SPW_OBJECT), LONE);
         EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 1u);
         // LONE's wrapper was the only free one, so a second take returns 0.
         EXPECT_EQ(call<u32>(0x2c8710), 0u);
       }},
      {0x2c86b0, [&] {
         put_u32(LONE + startup::OBJ_VTABLE, PICKUP_VT);
         // Linked first so that the release has something to unlink: the list head must be 0
         // afterwards.
         game_objlist_link(ctx, LONE);
         give_trails({LONE});
         call<void>(0x2c86b0, get_u32(SPOOL_ACTIVE + 4));
         EXPECT_TRUE(trailing({LONE}).empty()) << "its trail released";
         EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 0u);
         EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), 0u);
       }},
      {0x2c8560, [&] {
         call<void>(0x2c8560, SOURCE, TARGET, 1, 1u, 2u, 3u, 4.0f);
         // A burst of one: index 0 of 1 gives angle 0, with collect effect 3 and value 4.0.
         expect_launched(LONE, 0, 1, 4.0f, 3);
       }},
      {0x2c8510, [&] {
         put_u8(LONE + SPOOL_DONE, 1);
         give_trails({LONE});
         call<void>(0x2c8510);
         EXPECT_TRUE(trailing({LONE}).empty());
         EXPECT_EQ(get_u32(SPOOL_ACTIVE_COUNT), 0u);
       }},
      {0x2bc1b0, [&] {
         put_words(RECORD, {0, 0, RECORD + 0x80});  // state block: index 0
         put_u32(RECORD + ELR_ENTRIES, RECORD + 0x90);
         // State index 0 picks the first word of this entry table, which leads to ENTRY.
         put_u32(RECORD + 0x90, ENTRY);
         put_u32(RECORD + ELR_OWNER, OWNER);
         put_u32(OWNER + GOBJ_VTABLE, PICKUP_VT);
         // Reuses an operation the fixture records, so the start handler's call on OWNER appears
         // in ops.
         put_u32(PICKUP_VT + ELR_OWNER_OP_START, OP_ENTERED);
         put_f32(ENTRY + ELE_TIMER, 2.0f);
         ops.clear();
         EXPECT_EQ(call<s32>(0x2bc1b0, 0u, RECORD), -1);
         EXPECT_EQ(ops, (std::vector<std::pair<u32, u32>>{{OP_ENTERED, OWNER}}));
         EXPECT_EQ(get_f32(ENTRY + ELE_TIMER), 0.0f);
       }},
  };
  for (const EntryCase& k : cases) {
    // The trace prints the address in decimal: 0x2c8440 appears as 2917440.
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace spawn_pool_test

/*
 * Checks the table that spawns script objects into preallocated blocks, from start-up through
 * spawn, despawn and the periodic update to the reset. Start-up allocates entries, object blocks
 * and arenas; a spawn searches from a cursor for an empty entry and builds the instance's class in
 * the matching block. A despawn only marks the entry free, and the next update empties it and
 * returns it to the free count. The same update ages the living objects and asks the oldest to
 * leave when free slots fall below the reserve.
 */
#include <set>

#include "guest/large_object/large_object.h"
#include "guest/startup/startup.h"
#include "tests/guest/script_types_2/st2_fixture.h"

namespace st2_test {
namespace spawn_table_test {

// SpawnRemove only marks the entry for removal, which the update then carries out in steps;
// Despawn frees the entry at once.
const std::vector<natives_test::NativeRow> SPAWN_NATIVES = {
    {SPAWNT_NAME_SPAWN, SPAWNT_NATIVE_SPAWN, "Spawn", 1, 0},
    {SPAWNT_NAME_REQUEST, SPAWNT_NATIVE_REQUEST, "SpawnRemove", 1, 0},
    {SPAWNT_NAME_DESPAWN, SPAWNT_NATIVE_DESPAWN, "Despawn", 1, 0},
};
using startup::CCE_HASH;
using startup::CLASS_CREATE_JUMP_TABLE;
using startup::CLASS_CREATE_TABLE;
constexpr u32 WEAPON_CASE = 0x1a16d4;  // the class-create case of the 608-byte weapon piece

class SpawnTable : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    setup(SPAWN_NATIVES, 0x168860);
    // the scripts' native class builds weapon pieces
    put_words(CLASS_CREATE_TABLE, {0, get_u32(img.classes[0] + SCLASS_NATIVE_HASH), 0});
    // The class table matches the hash of the first script class, and the first jump table word
    // leads to the weapon case, so a spawn here runs a real constructor.
    put_u32(CLASS_CREATE_JUMP_TABLE, WEAPON_CASE);
    // The tests supply the message texts themselves, so that logged() can count each report by its
    // opening words.
    put_string(SPAWNT_FMT_NONE, "spawn: no slot\n");
    put_string(SPAWNT_FMT_NULL, "despawn: null\n");
    put_string(SPAWNT_FMT_UNKNOWN, "despawn: unknown %s\n");
    put_string(SPAWNT_FMT_BOUND, "spawn: %s is bound\n");
  }
  // Repeated calls to spawntab_spawn with this one instance still fill a new slot each time; it is
  // the Spawn native that returns the existing object of a bound instance.
  u32 instance() const { return img.instances[natives_test::INSTANCE_COUNT]; }
  // The base is read anew on each call because another start-up replaces the entries pointer.
  u32 entry(u32 i) { return get_u32(SPAWNT_ENTRIES) + STE_BYTES * i; }
  // A spawned object with the health of a living large object and no state runner.
  u32 spawn() {
    const u32 o = spawntab_spawn(ctx, instance());
    if (o != 0) {
      // The block is built as a weapon piece, but the update reads it as a large object, so these
      // fields are set by hand. Health 0 would make the update count it as dead and already
      // leaving.
      put_u32(o + LO_VITALITY + VITAL_HEALTH, 1);
      put_u32(o + LO_RUNNER, 0);
    }
    return o;
  }
  // These of `objects` are dead (health 0), the others alive.
  void dead(const std::vector<u32>& objects, std::set<u32> which) {
    // Writes the health of every listed object, so each call replaces the previous choice of dead
    // ones.
    for (u32 o : objects) put_u32(o + LO_VITALITY + VITAL_HEALTH, which.count(o) ? 0 : 1);
  }
  std::vector<OpCall> ops_on(u32 object, u32 slot) const {
    std::vector<OpCall> out;
    for (const OpCall& k : ops)
      if (k.object == object && k.slot == slot) out.push_back(k);
    return out;
  }
};

TEST_F(SpawnTable, InitSetsUpTheEntriesAndTheValueTables) {
  // a kind-0 record with a float grid, and a kind-1 record that is not walked
  const u32 g = 0x7e0000, h = 0x7e0020, cells = 0x7e0040;
  // The smallest grid, one by one, is enough to make start-up file a node for its record.
  put_u32(g + VTG_HEADER, h);
  put_u32(g + VTG_CELLS, cells);
  put_words(h + VTG_ROWS, {1, 1});
  keyed3({keyrec(RECORDS, 0, 3, {{403, g}}), keyrec(RECORDS + 0x100, 1, 3, {{403, g}})});
  // A stale list head, to show that start-up clears the heads before it files new nodes.
  put_u32(VALTAB_HEADS, 0x1234);
  // The slot count is 48 + 5 = 53, the last argument being the reserve, and the arena size is
  // given in units of 1024 bytes: 40 * 1024 = 40960.
  EXPECT_EQ(call<u32>(0x1686f0, 2880, 40, 48, 5), 1u);
  EXPECT_EQ(get_u32(SPAWNT_COUNT), 53u);
  EXPECT_EQ(get_u32(SPAWNT_FREE), 53u);
  EXPECT_EQ(get_u32(SPAWNT_RESERVE), 5u);
  EXPECT_EQ(get_u32(SPAWNT_ARENA_SIZE), 40960u);
  EXPECT_EQ(get_u32(SPAWNT_BLOCK_SIZE), 2880u);
  for (u32 i = 0; i < 53; ++i) {
    EXPECT_EQ(get_u32(entry(i) + STE_OBJECT), 0u);
    EXPECT_EQ(get_u8(entry(i) + STE_FREE), 1u);
  }
  EXPECT_EQ(s32(get_u32(SPAWNT_INDEX)), -1);
  EXPECT_EQ(get_u32(SPAWNT_IDLE), 1u);
  EXPECT_EQ(get_u32(VALTAB_HEADS), 0u);
  // The record's id is 3, and its node hangs from the head at offset 12, the fourth word.
  const u32 node = get_u32(VALTAB_HEADS + 12);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(get_u32(node + VTN_ID), 3u);
  EXPECT_EQ(get_u32(node + VTN_NEXT), 0u) << "one kind-0 record";
  // a heap without room: result 0, sizes kept, nothing further
  put_u32(SPAWNT_IDLE, 7);
  heap_full();
  EXPECT_EQ(spawntab_init(ctx, 2880, 48, 3, 1), 0u);
  EXPECT_EQ(get_u32(SPAWNT_COUNT), 4u);
  EXPECT_EQ(get_u32(SPAWNT_ENTRIES), 0u);
  EXPECT_EQ(get_u32(SPAWNT_IDLE), 7u);
  // counts whose product cannot be a request
  EXPECT_EQ(spawntab_init(ctx, 0x7fffffff, 1, 0x7fffff, 0), 0u);
}

TEST_F(SpawnTable, SpawnBuildsTheClassInAFilledSlot) {
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 3, 1), 1u);
  const u32 objects = get_u32(SPAWNT_OBJECTS), arenas = get_u32(SPAWNT_ARENAS);
  const u32 o = call<u32>(0x168e30, instance());
  EXPECT_EQ(o, objects);
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), ST14_VTABLE);
  EXPECT_EQ(get_u8(o + ST2_LOBJ_FLAGS494) & SPAWNT_SPAWNED_BIT, SPAWNT_SPAWNED_BIT);
  EXPECT_EQ(get_u16(o + ST2_LOBJ_SERIAL16), 1u);
  // The last word of the 2880-byte block, and below it the last word of the 1024-byte arena, still
  // hold the fill pattern, so both were filled over their whole length before the constructor ran.
  EXPECT_EQ(get_u32(o + 2876), 0xbbbbbbbbu) << "past the constructed object";
  EXPECT_EQ(get_u32(arenas + 1020), 0xbbbbbbbbu);
  EXPECT_EQ(get_u32(instance() + SINST_NATIVE), o);
  EXPECT_EQ(get_u32(o + SCRIPTABLE_INSTANCE), instance());
  EXPECT_EQ(get_u32(entry(0) + STE_OBJECT), o);
  EXPECT_EQ(get_u8(entry(0) + STE_FREE), 0u);
  EXPECT_EQ(get_u32(entry(0) + STE_SERIAL), 1u);
  EXPECT_EQ(get_u32(SPAWNT_LIVE), 1u);
  EXPECT_EQ(get_u32(SPAWNT_LIVE_MAX), 1u);
  EXPECT_EQ(get_u32(SPAWNT_FREE), 3u);
  EXPECT_EQ(get_u32(SPAWNT_CURSOR), 1u);
  // The building word and the index have a meaning only during a spawn; afterwards they are back
  // at 0 and -1, the index start-up leaves.
  EXPECT_EQ(get_u32(SPAWNT_BUILDING), 0u);
  EXPECT_EQ(s32(get_u32(SPAWNT_INDEX)), -1);
  EXPECT_EQ(get_u32(0x399a88), 0u) << "heap tag restored";
  EXPECT_EQ(spawntab_contains(ctx, o), 1u);
  // a class the table does not know builds nothing and is reported
  put_u32(CLASS_CREATE_TABLE + CCE_HASH, 0);
  // The failed build takes no slot: the free count stays at 3 and the table is idle again.
  EXPECT_EQ(spawn(), 0u);
  EXPECT_EQ(logged("spawn: no slot"), 1u);
  EXPECT_EQ(get_u32(SPAWNT_FREE), 3u);
  EXPECT_EQ(get_u32(SPAWNT_IDLE), 1u);
}

// Room for the entries but not for the objects they hold: the table spawns nothing, and
// nothing is written from address 0 up.
TEST_F(SpawnTable, WithoutItsObjectBlockNothingSpawns) {
  // Low memory is zeroed first, so that a write through a null block pointer would be found by the
  // loop at the end.
  for (u32 a = 0; a < 4096; a += 4) put_u32(a, 0);
  // Enough for four entries of STE_BYTES plus 64 bytes, but far less than the 4 * 2880 = 11520
  // bytes of the object blocks.
  put_u32(script_test::HEAP_FREE_WORD, 4 * STE_BYTES + 64);
  EXPECT_EQ(spawntab_init(ctx, 2880, 1, 3, 1), 0u);
  ASSERT_NE(get_u32(SPAWNT_ENTRIES), 0u);
  EXPECT_EQ(get_u32(SPAWNT_OBJECTS), 0u);
  for (u32 i = 0; i < 4; ++i) {  // free entries (the failed start-up left them as they were)
    put_u32(entry(i) + STE_OBJECT, 0);
    put_u8(entry(i) + STE_FREE, 1);
  }
  // With free entries and a matching count, the spawn cannot stop for want of a slot and has to
  // deal with the missing block itself.
  put_u32(SPAWNT_FREE, 4);
  EXPECT_EQ(spawn(), 0u);
  spawntab_update(ctx, 0.5f);
  for (u32 a = 0; a < 4096; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
}

TEST_F(SpawnTable, CursorDespawnAndReclaim) {
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 5, 0), 1u);
  const u32 a = spawn(), b = spawn(), c = spawn();
  EXPECT_EQ(b, a + 2880);
  EXPECT_EQ(c, a + 2 * 2880);
  put_u32(a + GOBJ_NAME, 0);
  call<void>(0x168e60, a);
  EXPECT_EQ(ops_on(a, ST2_LOBJ_SLOT_DESTROY).size(), 1u);
  EXPECT_EQ(get_u8(instance() + SINST_FLAGS2) & SINST_BOUND, 0);
  EXPECT_EQ(get_u8(entry(0) + STE_FREE), 1u);
  EXPECT_EQ(get_u32(entry(0) + STE_OBJECT), a) << "kept until the update";
  EXPECT_EQ(get_u32(SPAWNT_LIVE), 2u);
  EXPECT_EQ(spawntab_contains(ctx, a), 0u);
  spawntab_despawn(ctx, a);  // despawned already: left alone
  EXPECT_EQ(ops_on(a, ST2_LOBJ_SLOT_DESTROY).size(), 1u);
  EXPECT_EQ(get_u32(SPAWNT_LIVE), 2u);
  // Five slots less three spawns: the despawn has set the entry's free byte but not yet raised
  // this count, which the update does below.
  EXPECT_EQ(get_u32(SPAWNT_FREE), 2u);
  call<void>(0x168910, 0.5f);
  EXPECT_EQ(get_u32(entry(0) + STE_OBJECT), 0u);
  EXPECT_EQ(get_u32(SPAWNT_FREE), 3u);
  EXPECT_EQ(get_f32(entry(1) + STE_AGE), 0.5f);
  // Slot 0 is empty again, but the cursor stands at 3 after three spawns, so the fourth block is
  // used.
  EXPECT_EQ(spawn(), a + 3 * 2880) << "the search starts at the cursor";
  spawntab_despawn(ctx, 0);
  EXPECT_EQ(logged("despawn: null"), 1u);
  spawntab_despawn(ctx, obj(2));
  EXPECT_EQ(logged("despawn: unknown"), 1u);
}

TEST_F(SpawnTable, ContainsChecksTheSerial) {
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 2, 0), 1u);
  const u32 a = spawn();
  EXPECT_EQ(spawntab_contains(ctx, a), 1u);
  // The entry recorded serial 1, so a matching address alone is not enough once the object carries
  // another serial.
  put_u16(a + ST2_LOBJ_SERIAL16, 7);  // a newer spawn's pointer
  EXPECT_EQ(call<u32>(0x168f50, a), 0u);
  EXPECT_EQ(spawntab_contains(ctx, obj(1)), 0u);
  // The next serial is 32768. The entry keeps it in 32 bits, but the object's signed 16-bit copy
  // reads as -32768, so the two differ.
  put_u32(SPAWNT_SERIAL, 32767);
  const u32 b = spawn();
  EXPECT_EQ(get_u32(entry(1) + STE_SERIAL), 32768u);
  EXPECT_EQ(spawntab_contains(ctx, b), 0u) << "the 16-bit copy reads as negative";
}

TEST_F(SpawnTable, UpdateAsksTheOldestToLeaveWhenSlotsRunShort) {
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 3, 2), 1u);
  std::vector<u32> o;
  for (u32 i = 0; i < 4; ++i) o.push_back(spawn());
  for (u32 x : o) put_u8(x + ST2_LOBJ_FLAGS488, 0);  // the weapon piece leaves it 0xbb
  EXPECT_EQ(get_u32(SPAWNT_FREE), 1u);  // one short of the reserve
  // Entries 1 and 2 tie for the oldest, which shows that the lower index wins.
  const f32 ages[] = {1.0f, 3.0f, 3.0f, 2.0f};
  for (u32 i = 0; i < 4; ++i) put_f32(entry(i) + STE_AGE, ages[i]);
  spawntab_update(ctx, 0.25f);
  EXPECT_EQ(ops_on(o[1], ST2_LOBJ_SLOT_REMOVAL_REQUEST).size(), 1u) << "oldest, lowest index";
  EXPECT_EQ(get_u8(entry(1) + STE_REMOVE), 1u);
  EXPECT_EQ(ops_on(o[1], ST2_LOBJ_SLOT_REMOVAL_STEP).size(), 1u) << "and its first step";
  EXPECT_EQ(get_f32(entry(1) + STE_AGE), 3.25f);
  size_t requests = 0;
  for (u32 x : o) requests += ops_on(x, ST2_LOBJ_SLOT_REMOVAL_REQUEST).size();
  EXPECT_EQ(requests, 1u);
  // an object on its way out already covers the need
  ops.clear();
  put_u8(entry(1) + STE_REMOVE, 0);
  // The need is 2 - 1 = 1, and the one dead object covers it, so no living object is asked.
  dead(o, {o[3]});
  spawntab_update(ctx, 0.25f);
  requests = 0;
  for (u32 x : o) requests += ops_on(x, ST2_LOBJ_SLOT_REMOVAL_REQUEST).size();
  EXPECT_EQ(requests, 0u);
  // leaving objects (bit 1 of +488) take no step; the request stays a selection of its own
  ops.clear();
  dead(o, {});
  put_u8(o[1] + ST2_LOBJ_FLAGS488, SPAWNT_LEAVING_BIT);
  // With one slot free the need is 3 - 1 = 2. The leaving object covers one, and as it cannot be
  // chosen again, the request goes to entry 2, which is equally old.
  put_u32(SPAWNT_RESERVE, 3);  // need 2, one of them covered by the leaving object
  spawntab_update(ctx, 0.25f);
  EXPECT_EQ(ops_on(o[1], ST2_LOBJ_SLOT_REMOVAL_STEP).size(), 0u);
  EXPECT_EQ(ops_on(o[2], ST2_LOBJ_SLOT_REMOVAL_REQUEST).size(), 1u);
  // need 3 with two eligible: the same oldest object can be chosen twice
  ops.clear();
  put_u8(o[1] + ST2_LOBJ_FLAGS488, 0);
  put_u32(SPAWNT_RESERVE, 4);
  dead(o, {o[0], o[3]});
  spawntab_update(ctx, 0.0f);
  // The sum is checked because entries 1 and 2 are both alive and the same age; what matters is
  // that just one request is made.
  EXPECT_EQ(ops_on(o[1], ST2_LOBJ_SLOT_REMOVAL_REQUEST).size() +
                ops_on(o[2], ST2_LOBJ_SLOT_REMOVAL_REQUEST).size(),
            1u)
      << "need 3 - 2 dead = 1";
}

TEST_F(SpawnTable, NativesSpawnRequestRemovalAndDespawn) {
  expect_bound();
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 3, 0), 1u);
  const u32 bound = img.instances[1];
  // A bound instance gets its existing object back with one report, and no slot is used, so the
  // next spawn still takes the first block.
  EXPECT_EQ(call<u32>(SPAWNT_NATIVE_SPAWN, bound), obj(1)) << "bound already: its own object";
  EXPECT_EQ(logged("spawn: "), 1u);
  const u32 o = call<u32>(SPAWNT_NATIVE_SPAWN, instance());
  EXPECT_EQ(o, get_u32(SPAWNT_OBJECTS));
  run("SpawnRemove", {none_ref()});
  EXPECT_EQ(get_u8(entry(0) + STE_REMOVE), 1u);
  run("Despawn", {none_ref()});
  EXPECT_EQ(get_u8(entry(0) + STE_FREE), 1u);
  run("Despawn", {0});
  EXPECT_EQ(logged("despawn: null"), 1u);
}

TEST_F(SpawnTable, ResetClearsCountersAndListHeads) {
  ASSERT_EQ(spawntab_init(ctx, 2880, 1, 3, 0), 1u);
  const u32 a = spawn();
  // Stale values in three list heads, one of them in the middle of the value tables, show that the
  // reset clears more than the table's own counters.
  for (u32 w : {LOBJL_ENABLED_HEAD, LOBJL_NEAR_HEAD, VALTAB_HEADS + 8}) put_u32(w, 0x1234);
  call<void>(0x1688b0);
  for (u32 w : {SPAWNT_LIVE, SPAWNT_LIVE_MAX, SPAWNT_SERIAL, SPAWNT_ARENA_MAX, SPAWNT_CURSOR,
                LOBJL_ENABLED_HEAD, LOBJL_NEAR_HEAD, VALTAB_HEADS + 8})
    EXPECT_EQ(get_u32(w), 0u) << std::hex << w;
  EXPECT_EQ(get_u32(entry(0) + STE_OBJECT), a) << "entries stay";
  // Three slots less the one spawned: the free count has to stay in step with the entries, which
  // the reset does not empty.
  EXPECT_EQ(get_u32(SPAWNT_FREE), 2u);
}

}  // namespace spawn_table_test
}  // namespace st2_test

// Soft-body constraint pools, keyed list tables and point links; the point pool, the Verlet step
// and the force-record pools.
#include <cstdio>
#include <string>

#include "runtime/core/heap_refusal.h"
#include "runtime/host/diag.h"
#include "tests/guest/pooled_records/softbody_fixture.h"

namespace pooled_records_test {
namespace constraint_pools_test {

using namespace softbody_test;

// The create call writes the new record's index within its pool to OUT, and leaves that word alone
// when it makes nothing.
constexpr u32 OUT = 0x1e20000, KEY = 0x10002;

class ConstraintPools : public SoftBodyTest {
 protected:
  // The pointer array has no word for kind 3, so later kinds sit one place lower: kind 4 reads
  // word 3 and kind 6 reads word 5. The free heads, by contrast, are indexed by the plain kind.
  u32 pool(u32 kind) { return get_u32(SOFT_POOL_PTRS + 4 * (kind < 3 ? kind : kind - 1)); }
  u32 table(u32 k) { return SOFT_TABLES + STAB_BYTES * k; }
  u32 create(u32 key, u32 kind) { return call<u32>(0x242330, key, kind, OUT); }
  // Collects a list's records from the first onwards. The limit of 600 is above the largest pool,
  // 512, so a list linked into a ring ends in a failed comparison instead of an endless loop.
  std::vector<u32> items(u32 list) {
    std::vector<u32> out;
    for (u32 r = get_u32(list + SKL_FIRST); r != 0 && out.size() < 600; r = get_u32(r + SCON_NEXT)) out.push_back(r);
    return out;
  }
};

TEST_F(ConstraintPools, PoolsHandlesAndResolution) {
  // Each kind's records are constructed in a 64-byte aligned heap block after the array header.
  const struct { u32 kind, vtable, size, count; } kinds[] = {
      {0, SCON_VT_DIST, 36, 512}, {1, SCON_VT_COLLIDE, 92, 160}, {2, SCON_VT_PIN, 48, 64},
      {4, SCON_VT_ATTACH, 224, 64}, {5, SCON_VT_WELD, 28, 64},    {6, SCON_VT_RUNG, 32, 32}};
  for (const auto& k : kinds) {
    const u32 first = pool(k.kind);
    EXPECT_EQ((first - 16) % 64, 0u) << k.kind;
    EXPECT_EQ(get_u32(first - 16 + 4), k.count) << "array header count, kind " << k.kind;
    const u32 last = first + k.size * (k.count - 1);
    EXPECT_EQ(get_u32(last + SCON_VTABLE), k.vtable);
    // A handle packs the kind above bit 16 and the index below it, so the last of the 160 records
    // of kind 1 has handle 0x1009f.
    EXPECT_EQ(get_u32(last + SCON_HANDLE), k.kind << 16 | (k.count - 1));
    EXPECT_EQ(get_u32(last + SCON_KEY), 0xffffffffu);
    EXPECT_EQ(get_u32(last + SCON_NEXT), 0u);
    EXPECT_EQ(get_u32(last + SCON_PREV), last - k.size);
    EXPECT_EQ(get_u32(SOFT_FREE_HEADS + 4 * k.kind), first);
  }
  // An attachment starts out pointing at the object embedded in its own record, so the pointer
  // differs for each record.
  EXPECT_EQ(get_u32(pool(4) + SCON_ATT_OBJECT), pool(4) + SCON_ATT_EMBEDDED);
  EXPECT_EQ(get_u32(SOFT_FREE_HEADS + 12), 0u);
  // Handle 0x10005 is kind 1, index 5, and 5 x 92 bytes = 460. Kinds 3 and 7 have no pool, so
  // their handles resolve to 0.
  EXPECT_EQ(call<u32>(0x241f80, 0x10005u), pool(1) + 460);
  EXPECT_EQ(call<u32>(0x241f80, 0x30000u), 0u);
  EXPECT_EQ(call<u32>(0x241f80, 0x70000u), 0u);
  // A marker value in OUT shows that a refused kind returns 0 without writing an index.
  put_u32(OUT, 0x1234);
  EXPECT_EQ(create(KEY, 3), 0u);
  EXPECT_EQ(create(KEY, 7), 0u);
  EXPECT_EQ(get_u32(OUT), 0x1234u);
  for (u32 k = 0; k < SOFT_KINDS; ++k) EXPECT_EQ(get_u32(table(k) + STAB_ID), k);
  EXPECT_EQ(get_u32(SLINK_FREE), SLINK_NODES);
  // There are 928 link nodes of 8 bytes; the last one's next word ends the free chain.
  EXPECT_EQ(get_u32(SLINK_NODES + 8 * 927 + 4), 0u);
}

// The pools made again, the heap without room for each kind's pool in turn: that pool is left
// out with one line (the run was stopped), no constraint of its kind is made or resolved, and
// every other kind's pool is made as before.
TEST_F(ConstraintPools, APoolTheHeapHasNoRoomForIsLeftOut) {
  // The order matters: the pools are requested from the heap in this sequence, so the position n
  // selects which kind is refused.
  const u32 kinds[] = {0, 1, 2, 4, 5, 6};
  for (u32 n = 0; n < 6; ++n) {
    const u32 kind = kinds[n];
    SCOPED_TRACE(kind);
    // Each round gives the heap the same fresh range, so the pools made in earlier rounds do not
    // use up the room.
    put_u32(HEAP_BOTTOM_WORD, 0x1700000);
    put_u32(HEAP_FREE_WORD, 0x100000);
    // The refused request is counted from those already given: n = 2 lets two more through and
    // refuses the third, the pool of kind 2.
    heap_refuse(GuestHeap::BOTTOM, heap_refusal.given[size_t(GuestHeap::BOTTOM)] + 1 + n);
    // The same message is expected in every round, so the diagnostic limits are cleared before
    // each one.
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(0x240600);
    const std::string err = testing::internal::GetCapturedStderr();
    heap_refuse(GuestHeap::BOTTOM, 0);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[softbody] no heap for the constraint pool of kind %u: no constraint of that "
                  "kind is made\n",
                  kind);
    EXPECT_EQ(err, line);
    EXPECT_EQ(pool(kind), 0u);
    EXPECT_EQ(get_u32(SOFT_FREE_HEADS + 4 * kind), 0u);
    put_u32(OUT, 0x1234);
    EXPECT_EQ(create(KEY, kind), 0u);
    EXPECT_EQ(get_u32(OUT), 0x1234u);
    // Index 5 would give a small non-zero address if it were added to a pool base of 0, so the
    // missing pool has to be checked first.
    EXPECT_EQ(call<u32>(0x241f80, kind << 16 | 5), 0u) << "no constraint resolved";
    for (const u32 other : kinds) {
      if (other == kind) continue;
      EXPECT_NE(pool(other), 0u) << other;
      EXPECT_EQ(create(KEY, other), pool(other)) << other;
    }
  }
}

TEST_F(ConstraintPools, ExhaustionReuseAndSharedLists) {
  std::vector<u32> made;
  for (u32 i = 0; i < 512; ++i) made.push_back(create(KEY, 0));
  EXPECT_EQ(made[0], pool(0));
  EXPECT_EQ(create(KEY, 0), 0u) << "the 513th";
  EXPECT_EQ(list_count(0, KEY), 512u);
  call<void>(0x2420f0, get_u32(made[100] + SCON_HANDLE));
  EXPECT_EQ(list_count(0, KEY), 511u);
  EXPECT_EQ(create(KEY, 0), made[100]) << "last freed, first reused";
  EXPECT_EQ(get_u32(OUT), 100u);
  // Two keys of kind 2: one list each, newest first; freeing both returns the list.
  const u32 a = create(7, 2), b = create(7, 2), c2 = create(8, 2);
  // The lookup takes the kind and the key, and gives 0 when no list holds that key.
  const u32 list7 = soft_table_find(ctx, 2, 7);
  EXPECT_EQ(items(list7), (std::vector<u32>{b, a}));
  EXPECT_EQ(get_u32(list7 + SKL_LAST), a);
  EXPECT_EQ(get_u32(table(2) + STAB_USED), 2u);
  call<void>(0x2420f0, get_u32(a + SCON_HANDLE));
  call<void>(0x2420f0, get_u32(b + SCON_HANDLE));
  EXPECT_EQ(get_u32(table(2) + STAB_USED), 1u);
  EXPECT_EQ(soft_table_find(ctx, 2, 7), 0u);
  EXPECT_EQ(get_u32(table(2) + STAB_USED_LISTS), soft_table_find(ctx, 2, 8)) << "moved into the hole";
  // The returned list goes into free slot 1, which equals the number of lists still in use.
  EXPECT_EQ(get_u32(table(2) + STAB_FREE_LISTS + 4), list7);
  EXPECT_EQ(items(soft_table_find(ctx, 2, 8)), std::vector<u32>{c2});
  EXPECT_EQ(soft_table_find(ctx, -1, 8), 0u);
  EXPECT_EQ(soft_table_find(ctx, 7, 8), 0u);
}

TEST_F(ConstraintPools, FullTableFilesANewKeyOnTheLastList) {
  const u32 t = table(0);
  // Sixty different keys take all the lists of this kind's table, while most of its 512 records
  // are still free.
  for (u32 k = 0; k < 60; ++k) create(100 + k, 0);
  const u32 last = get_u32(t + STAB_USED_LISTS + 4 * 59);
  const u32 x = create(500, 0);
  // The record is made although its key gets no list: it goes to the front of the last list, which
  // keeps its own key, 100 + 59 = 159.
  EXPECT_EQ(soft_table_find(ctx, 0, 500), 0u);
  EXPECT_EQ(items(last).front(), x);
  EXPECT_EQ(get_u32(last + SKL_KEY), 159u);
  // Releasing the list in used[2] of five moves used[4] there.
  for (u32 k = 0; k < 61; ++k) call<void>(0x240520, t, items(get_u32(t + STAB_USED_LISTS)).front());
  EXPECT_EQ(get_u32(t + STAB_USED), 0u);
  std::vector<u32> five;
  for (u32 k = 0; k < 5; ++k) five.push_back(create(200 + k, 0));
  const u32 fifth = get_u32(t + STAB_USED_LISTS + 16);
  call<void>(0x240520, t, five[2]);
  EXPECT_EQ(get_u32(t + STAB_USED), 4u);
  EXPECT_EQ(get_u32(t + STAB_USED_LISTS + 8), fifth);
  // The slot the moved list came from is cleared, so no list appears twice in the used array.
  EXPECT_EQ(get_u32(t + STAB_USED_LISTS + 16), 0u);
  EXPECT_EQ(call<u32>(0x240310, fifth, five[2]), 0u) << "not on that list";
}

TEST_F(ConstraintPools, PointLinksAndConnection) {
  const u32 p = point({0, 0, 0, 0});
  const u32 pin = create(KEY, 2), att = create(KEY, 4), d = create(KEY, 0);
  call<void>(0x2456c0, pin, p);
  call<void>(0x2456c0, att, p);
  EXPECT_EQ(call<u32>(0x242630, p), 0u) << "kinds 2 and 4 do not connect";
  call<void>(0x2456c0, d, p);
  EXPECT_EQ(call<u32>(0x242630, p), 1u);
  // The link holds the constraint's handle, not its address, and is put in front of the older
  // links.
  EXPECT_EQ(get_u32(get_u32(p + SPT_LINKS) + SLINK_HANDLE), get_u32(d + SCON_HANDLE)) << "newest first";
  const u32 node = get_u32(p + SPT_LINKS);
  call<void>(0x2425c0, p, get_u32(d + SCON_HANDLE));
  EXPECT_EQ(call<u32>(0x242630, p), 0u);
  EXPECT_EQ(get_u32(SLINK_FREE), node);
  EXPECT_EQ(get_u32(node + SLINK_HANDLE), 0u);
  call<void>(0x2425c0, p, 0x12345u);  // not there: nothing
  EXPECT_EQ(get_u32(get_u32(p + SPT_LINKS) + SLINK_HANDLE), get_u32(att + SCON_HANDLE));
  // Freeing a distance constraint takes its links off both points.
  const u32 q = point({1, 0, 0, 0});
  // The link to p was removed by hand above, so d is bound again before it gets its second point.
  call<void>(0x2456c0, d, p);
  call<void>(0x245c40, d, q, 3u, 1.0f);
  call<void>(0x2420f0, get_u32(d + SCON_HANDLE));
  EXPECT_EQ(get_u32(q + SPT_LINKS), 0u);
  // The links of the pin and the attachment are still on p, and neither counts as a connection.
  EXPECT_EQ(call<u32>(0x242630, p), 0u);
  // With every link node taken the handle is not recorded.
  put_u32(SLINK_FREE, 0);
  // An emptied free chain stands in for all nodes being in use; the point's list must stay empty.
  call<void>(0x242580, q, 0x5u);
  EXPECT_EQ(get_u32(q + SPT_LINKS), 0u);
}

TEST_F(ConstraintPools, RelaxationCallsEverySolveTwiceInOrder) {
  std::vector<u32> order;
  constexpr u32 SOLVE = 0x1f70100, VT = 0x1f70200;
  on_call(SOLVE, [&](GuestContext& c) { order.push_back(reg_u32(c, R_A0)); });
  put_u32(VT + SCON_SLOT_SOLVE, SOLVE);
  const u32 d1 = create(1, 0), d2 = create(1, 0), p1 = create(2, 2), d3 = create(3, 0);
  // The records have no points bound, so their own solve is replaced by the recording stub.
  for (u32 r : {d1, d2, p1, d3}) put_u32(r + SCON_VTABLE, VT);
  call<void>(0x241e20);
  // Kinds run in rising order, lists in table order and records newest first: key 1 gives d2, d1,
  // key 3 gives d3, then kind 2 gives p1. The whole pass is repeated, rather than each record
  // being solved twice in a row.
  const std::vector<u32> pass = {d2, d1, d3, p1};
  std::vector<u32> both = pass;
  both.insert(both.end(), pass.begin(), pass.end());
  EXPECT_EQ(order, both);
  // The attachment moves of one key.
  std::vector<u32> moved;
  constexpr u32 MOVE = 0x1f70110;
  on_call(MOVE, [&](GuestContext& c) { moved.push_back(reg_u32(c, R_A1)); });
  const u32 a = create(9, 4);
  put_u32(VT + SCON_SLOT_MOVE, MOVE);
  put_u32(a + SCON_VTABLE, VT);
  call<void>(0x2422b0, 9u, 0x1e30000u);
  // No attachment has key 10, so this call adds nothing to the recorded moves.
  call<void>(0x2422b0, 10u, 0x1e30000u);
  EXPECT_EQ(moved, std::vector<u32>{0x1e30000});
}

// ---- Points and force records ----

TEST_F(ConstraintPools, PointPoolHandsOutInOrderAndRefusesWhenEmpty) {
  std::vector<u32> got;
  for (u32 i = 0; i < 64; ++i) got.push_back(call<u32>(0x2428f0));
  EXPECT_EQ(got[0], SPT_POOL);
  EXPECT_EQ(got[63], SPT_POOL + 63 * SPT_BYTES);
  EXPECT_EQ(get_u32(got[5] + SPT_INDEX), 5u);
  EXPECT_EQ(call<u32>(0x2428f0), 0u) << "the tail sentinel is not a point";
  EXPECT_EQ(get_u32(SPT_FREE_HEAD + SPT_NEXT), SPT_FREE_TAIL);
  // Freed point 5 goes to the front of the free list and is the next one handed out.
  call<void>(0x242920, got[5]);
  EXPECT_EQ(call<u32>(0x2428f0), got[5]);
}

TEST_F(ConstraintPools, VerletStep) {
  put_f32(0x3999d8, 2.0f / 59.94f);
  const u32 p = point({1, 2, 3, 0});
  put_vec4(p + SPT_FORCE, {0, -1024, 0, 0});
  // The step is 1/32, below the frame period of about 0.0334, so it is not cut. With mass 1 the
  // force adds -1024 / 1024 = -1, taking y from 2 to 1.
  call<void>(0x2424d0, p, 0.03125f);
  EXPECT_EQ(pos(p), (Vec4{1, 1, 3, 0}));
  EXPECT_EQ(get_vec4(p + SPT_PREVIOUS), (Vec4{1, 2, 3, 0}));
  call<void>(0x2424d0, p, 0.03125f);
  // The second step adds the carried movement of -1 to another -1 from the force: 1 - 2 = -1.
  EXPECT_EQ(pos(p), (Vec4{1, -1, 3, 0}));
  // A step of zero or less must leave both the position and the previous position unchanged.
  for (f32 dt : {0.0f, -1.0f}) {
    call<void>(0x2424d0, p, dt);
    EXPECT_EQ(pos(p), (Vec4{1, -1, 3, 0}));
    EXPECT_EQ(get_vec4(p + SPT_PREVIOUS), (Vec4{1, 1, 3, 0}));
  }
  // A long step is cut to the frame period; response 0 drops the velocity.
  const u32 q = point({0, 0, 0, 7}, 2.0f, 0, 0, 0.0f);
  put_vec4(q + SPT_PREVIOUS, {5, 5, 5, 7});
  put_vec4(q + SPT_FORCE, {0, 0, 2, 0});
  call<void>(0x2424d0, q, 1.0f);
  const f32 t = 2.0f / 59.94f;
  // Force 2 over mass 2 is an acceleration of 1. The product is written in this order because the
  // comparison is exact, and w stays 7.
  EXPECT_EQ(pos(q), (Vec4{0, 0, (1.0f * t) * t, 7}));
}

TEST_F(ConstraintPools, ForceRecordsAndForgetting) {
  const u32 a = point({0, 0, 0, 0}), b = point({1, 0, 0, 0}), q = point({2, 0, 0, 0}), d = point({3, 0, 0, 0});
  put_vec4(SCRATCH + 0x100, {0, 0, 1, 0});
  call<void>(0x242e30, a, b, SCRATCH + 0x100);
  const u32 anchor = get_u32(b + SPT_ANCHOR);
  EXPECT_EQ(get_u32(anchor + SANC_BASE), a);
  EXPECT_EQ(get_vec4(anchor + SANC_DIR), (Vec4{0, 0, 1, 0}));
  call<void>(0x242e80, a, b, q);
  call<void>(0x242e80, a, q, d);
  call<void>(0x242e80, b, d, a);
  // A bend record hangs on the third point of its call, so the second is found through d and the
  // third through a.
  const u32 bend2 = get_u32(d + SPT_BEND), bend3 = get_u32(a + SPT_BEND);
  // Forgetting q: the bends naming it (one as middle point) go, the other keeps its place.
  call<void>(0x242f20, q);
  EXPECT_EQ(get_u32(SBEND_USED_HEAD), bend3);
  EXPECT_EQ(get_u32(SBEND_USED_TAIL), bend3);
  // The two bends naming q are released oldest first, which leaves the second at the head of the
  // free list.
  EXPECT_EQ(get_u32(SBEND_FREE), bend2);
  EXPECT_EQ(get_u32(SANC_USED_HEAD), anchor);
  // Pushes: 128 a frame, then the frame's reset frees them all.
  for (u32 i = 0; i < 128; ++i) call<void>(0x242ed0, a, SCRATCH + 0x100);
  // Cleared so that the zero read after the refused push can only mean that no record was
  // attached.
  put_u32(d + SPT_PUSH, 0);
  call<void>(0x242ed0, d, SCRATCH + 0x100);
  EXPECT_EQ(get_u32(d + SPT_PUSH), 0u) << "the 129th does nothing";
  call<void>(0x242cd0);
  EXPECT_EQ(get_u32(SPUSH_USED_HEAD), 0u);
  EXPECT_EQ(get_u32(SPUSH_FREE), SPUSH_POOL);
  call<void>(0x242ed0, d, SCRATCH + 0x100);
  EXPECT_EQ(get_u32(d + SPT_PUSH), SPUSH_POOL);
  // Freeing a point forgets its records and frees its constraints.
  const u32 con = create(KEY, 0);
  call<void>(0x2456c0, con, a);
  call<void>(0x242920, a);
  // The anchor belongs to b but has a as its base, so freeing a releases it too.
  EXPECT_EQ(get_u32(SANC_USED_HEAD), 0u);
  EXPECT_EQ(get_u32(SOFT_FREE_HEADS), con);
  EXPECT_EQ(get_u32(a + SPT_LINKS), 0u);
}

}  // namespace constraint_pools_test
}  // namespace pooled_records_test

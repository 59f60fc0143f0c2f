// Soft-body constraint pools: one fixed pool per constraint kind, handed out by handle and filed
// in the kind's table under the owning record's handle; the link nodes that list on each point
// the constraints using it; and the relaxation passes over everything in use.
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace constraint_pools_detail {

// Hands out constraint records from fixed arrays and keeps each one on exactly one doubly linked
// list: its kind's free list, or a keyed list in its kind's table. Initialisation builds the
// arrays, tables and free lists and must come before any other call. Creation moves a record from
// the free list to the list for its key, and freeing unhooks it from its points and moves it back.
// Relaxation and bone moves walk the keyed lists and call each record through its vtable. A
// separate pool of singly linked nodes lets each point list the handles of the constraints that
// use it.
struct KindPool {
  u32 count, size, ctor, pool_ptr;
};
// Indexed by kind; kind 3 has no pool.
constexpr KindPool KIND_POOLS[SOFT_KINDS] = {
    {512, 36, 0x241de0, SOFT_POOL_PTRS},      {160, 92, 0x245330, SOFT_POOL_PTRS + 4},
    {64, 48, 0x241da0, SOFT_POOL_PTRS + 8},   {0, 0, 0, 0},
    {64, 224, 0x245190, SOFT_POOL_PTRS + 12}, {64, 28, 0x241d60, SOFT_POOL_PTRS + 16},
    {32, 32, 0x241d20, SOFT_POOL_PTRS + 20}};

// The tables lie side by side in kind order, kind 3 included, although no pool backs that one.
inline u32 table_of(u32 kind) { return SOFT_TABLES + STAB_BYTES * kind; }
inline u32 free_head(u32 kind) { return SOFT_FREE_HEADS + 4 * kind; }
// Slots below the table's used count hold list addresses; slots from that count on hold 0.
inline u32 used_list(u32 table, u32 i) { return mem_load32(table + STAB_USED_LISTS + 4 * i); }

}  // namespace constraint_pools_detail

using namespace constraint_pools_detail;

// Works in three stages: allocate and construct the arrays, empty the tables, then number and
// chain the records. Handles are written after construction, so they do not depend on what the
// constructors leave in those fields.
void soft_pools_init(GuestContext& c) {
  for (u32 kind : {0u, 1u, 2u, 4u, 5u, 6u}) {
    const KindPool& k = KIND_POOLS[kind];
    // The block is larger than the records by an array header. The address kept for the pool is
    // the one cxx_array_new returns, and record i is found from it at i times the record size.
    const u32 block = heap_alloc_aligned(c, ARRAY_HDR_SIZE + k.count * k.size, 64);
    // A pool the heap has no room for is left out (nothing is constructed at address 0): no
    // constraint of its kind is made, as when the pool is used up.
    if (block == 0) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[softbody] no heap for the constraint pool of kind %u: no constraint of that "
                   "kind is made\n",
                   kind);
      // A zero pool address makes soft_resolve return 0 for this kind, and the loop below turns it
      // into an empty free list, so soft_create returns 0 as well.
      mem_store32(k.pool_ptr, 0);
      continue;
    }
    mem_store32(k.pool_ptr, cxx_array_new(c, block, k.ctor, 0, k.size, s32(k.count)));
  }
  for (u32 t = 0; t < SOFT_KINDS; ++t) soft_table_init(c, table_of(t), t);
  for (u32 kind : {0u, 1u, 2u, 4u, 5u, 6u}) {
    const KindPool& k = KIND_POOLS[kind];
    const u32 first = mem_load32(k.pool_ptr);
    if (first == 0) {
      mem_store32(free_head(kind), 0);
      continue;
    }
    for (u32 i = 0; i < k.count; ++i, guest_back_edge(c, 0x240600)) {
      const u32 r = first + k.size * i;
      // The kind goes in the high 16 bits and the index in the low 16: record 5 of kind 2 has
      // handle 0x20005. Pool sizes must therefore stay within 65536 records.
      mem_store32(r + SCON_HANDLE, kind << 16 | i);
      mem_store32(r + SCON_NEXT, i + 1 < k.count ? r + k.size : 0);
      mem_store32(r + SCON_PREV, i == 0 ? 0 : r - k.size);
    }
    mem_store32(free_head(kind), first);
  }
  mem_store32(free_head(3), 0);
  for (u32 i = 0; i < SLINK_COUNT; ++i) {
    const u32 n = SLINK_NODES + SLINK_BYTES * i;
    // Link nodes are chained forwards only, since they are taken and returned at the head; the
    // last one ends the chain with 0.
    mem_store32(n + SLINK_NEXT, i + 1 < SLINK_COUNT ? n + SLINK_BYTES : 0);
  }
  mem_store32(SLINK_FREE, SLINK_NODES);
}
GUEST_FUNCTION(soft_pools_init, 0x240600)

u32 soft_create(GuestContext& c, u32 key, u32 kind, u32 out) {
  if (kind >= SOFT_KINDS || kind == 3) return 0;
  // Takes the head of the free list. On any failure the function returns 0 and leaves the out word
  // unwritten, so callers must test the result before using the handle.
  const u32 r = mem_load32(free_head(kind));
  if (r == 0) return 0;
  const u32 next = mem_load32(r + SCON_NEXT);
  mem_store32(free_head(kind), next);
  if (next != 0) mem_store32(next + SCON_PREV, 0);
  mem_store32(out, mem_load32(r + SCON_HANDLE));
  // Free list and keyed lists share the same next and previous fields, so the record must be off
  // the free list before soft_table_insert links it again.
  mem_store32(r + SCON_NEXT, 0);
  mem_store32(r + SCON_PREV, 0);
  soft_table_insert(c, table_of(kind), key, r);
  return r;
}
GUEST_FUNCTION(soft_create, 0x242330)

u32 soft_create_distance(GuestContext& c, u32 key, u32 out) { return soft_create(c, key, 0, out); }
GUEST_FUNCTION(soft_create_distance, 0x2420b0)
u32 soft_create_collide(GuestContext& c, u32 key, u32 out) { return soft_create(c, key, 1, out); }
GUEST_FUNCTION(soft_create_collide, 0x2420c0)
u32 soft_create_pin(GuestContext& c, u32 key, u32 out) { return soft_create(c, key, 2, out); }
GUEST_FUNCTION(soft_create_pin, 0x2420d0)
u32 soft_create_attach(GuestContext& c, u32 key, u32 out) { return soft_create(c, key, 4, out); }
GUEST_FUNCTION(soft_create_attach, 0x2420e0)

// A handle already free is not detected: callers free each constraint once.
void soft_free(GuestContext& c, u32 handle) {
  const u32 kind = handle >> 16;
  if (kind >= SOFT_KINDS) return;
  const u32 r = soft_resolve(c, handle);
  if (r == 0) return;
  // Link nodes are matched by the handle stored in the record, the same value that soft_create
  // gave out.
  const u32 own = mem_load32(r + SCON_HANDLE);
  // Only the distance kind has a second point to unhook here. Both point addresses are read before
  // the release call, while the record still holds them.
  if (kind == SOFT_KIND_DIST && mem_load32(r + SCON_DIST_POINT_B) != 0)
    softpt_link_remove(c, mem_load32(r + SCON_DIST_POINT_B), own);
  if (mem_load32(r + SCON_POINT) != 0) softpt_link_remove(c, mem_load32(r + SCON_POINT), own);
  cxx_vcall<void>(c, r, SCON_SLOT_RELEASE);
  // This must precede the push onto the free list below: removal follows the record's next and
  // previous fields, which the push overwrites.
  soft_table_remove(c, table_of(kind), r);
  const u32 head = mem_load32(free_head(kind));
  if (head != 0) mem_store32(head + SCON_PREV, r);
  mem_store32(r + SCON_NEXT, head);
  mem_store32(r + SCON_PREV, 0);
  mem_store32(free_head(kind), r);
}
GUEST_FUNCTION(soft_free, 0x2420f0)

// The index is not compared with the pool size: only handles the pools issued come here.
u32 soft_resolve(GuestContext&, u32 handle) {
  const u32 kind = handle >> 16, index = handle & 0xffff;
  if (kind >= SOFT_KINDS || kind == 3) return 0;
  // For example, handle 0x10003 is kind 1, index 3, which gives the pool address plus 3 x 92 = 276
  // bytes.
  const KindPool& k = KIND_POOLS[kind];
  const u32 pool = mem_load32(k.pool_ptr);
  return pool != 0 ? pool + index * k.size : 0;  // a pool left out holds no constraint
}
GUEST_FUNCTION(soft_resolve, 0x241f80)

u32 soft_table_find(GuestContext& c, s32 kind, u32 key) {
  // Returns the address of the keyed list, not of a record; 0 means that no record is filed under
  // the key.
  if (kind < 0 || kind >= s32(SOFT_KINDS)) return 0;
  const u32 table = table_of(u32(kind));
  for (u32 i = 0; s32(i) < s32(mem_load32(table + STAB_USED)); ++i, guest_back_edge(c, 0x241f00)) {
    const u32 list = used_list(table, i);
    if (mem_load32(list + SKL_KEY) == key) return list;
  }
  return 0;
}
GUEST_FUNCTION(soft_table_find, 0x241f00)

void soft_bone_move_all(GuestContext& c, u32 key, u32 m) {
  const u32 list = soft_table_find(c, SOFT_KIND_ATTACH, key);
  if (list == 0) return;
  // The next pointer is read after the move call, so that call must leave the record on its list.
  for (u32 r = mem_load32(list + SKL_FIRST); r != 0; r = mem_load32(r + SCON_NEXT), guest_back_edge(c, 0x2422b0))
    cxx_vcall<void>(c, r, SCON_SLOT_MOVE, m);
}
GUEST_FUNCTION(soft_bone_move_all, 0x2422b0)

// Bounds and links are read afresh after each solve.
void soft_relax_all(GuestContext& c) {
  // Two full passes run over all kinds in ascending order, so the second pass starts from the
  // positions the first one left. Within a list, the record filed last is solved first, because
  // soft_list_push adds at the front.
  for (int pass = 0; pass < 2; ++pass)
    for (u32 k = 0; k < SOFT_KINDS; ++k) {
      const u32 table = table_of(k);
      for (u32 i = 0; s32(i) < s32(mem_load32(table + STAB_USED)); ++i)
        for (u32 r = mem_load32(used_list(table, i) + SKL_FIRST); r != 0;
             r = mem_load32(r + SCON_NEXT), guest_back_edge(c, 0x241e20))
          cxx_vcall<void>(c, r, SCON_SLOT_SOLVE);
    }
}
GUEST_FUNCTION(soft_relax_all, 0x241e20)

u32 soft_table_ctor(GuestContext& c, u32 table) {
  // The id of -1 marks a table with no kind yet; soft_pools_init later sets the real one.
  soft_table_init(c, table, u32(-1));
  return table;
}
GUEST_FUNCTION(soft_table_ctor, 0x240390)

void soft_table_init(GuestContext& c, u32 table, u32 id) {
  mem_store32(table + STAB_USED, 0);
  mem_store32(table + STAB_ID, id);
  for (u32 j = 0; j < STAB_MAX_LISTS; ++j) {
    const u32 list = table + STAB_LISTS + SKL_BYTES * j;
    mem_store32(table + STAB_USED_LISTS + 4 * j, 0);
    // Free lists are parked by position: with n lists in use, free slots n and up hold the unused
    // lists and the slots below n hold 0. Insert and remove both rely on this split at the used
    // count.
    mem_store32(table + STAB_FREE_LISTS + 4 * j, list);
    soft_list_init(c, list, u32(-1));
  }
}
GUEST_FUNCTION(soft_table_init, 0x2403c0)

// With all 60 lists in use a new key's item joins the last list searched, whatever its key.
void soft_table_insert(GuestContext& c, u32 table, u32 key, u32 item) {
  const u32 used = mem_load32(table + STAB_USED);
  u32 list = 0;
  for (u32 i = 0; s32(i) < s32(used); ++i, guest_back_edge(c, 0x240430)) {
    list = used_list(table, i);
    if (mem_load32(list + SKL_KEY) == key) {
      soft_list_push(c, list, item);
      return;
    }
  }
  if (s32(used) < s32(STAB_MAX_LISTS)) {
    // With 3 lists in use, free slot 3 supplies the list, used slot 3 receives it and the count
    // becomes 4. The list is initialised again because it may still carry the key of an earlier
    // owner.
    list = mem_load32(table + STAB_FREE_LISTS + 4 * used);
    mem_store32(table + STAB_USED_LISTS + 4 * used, list);
    mem_store32(table + STAB_FREE_LISTS + 4 * used, 0);
    mem_store32(table + STAB_USED, used + 1);
    soft_list_init(c, list, key);
  }
  soft_list_push(c, list, item);
}
GUEST_FUNCTION(soft_table_insert, 0x240430)

void soft_table_remove(GuestContext& c, u32 table, u32 item) {
  for (u32 i = 0; s32(i) < s32(mem_load32(table + STAB_USED)); ++i, guest_back_edge(c, 0x240520)) {
    const u32 list = used_list(table, i);
    if (soft_list_remove(c, list, item) == 0) continue;
    // An emptied list is retired at once, so a later search for its key finds nothing and its slot
    // can serve another key.
    if (mem_load32(list + SKL_COUNT) == 0) {
      const u32 used = mem_load32(table + STAB_USED) - 1;
      mem_store32(table + STAB_USED, used);
      // The last used list fills the gap, keeping the used slots contiguous but not in order. With
      // 3 in use and slot 0 emptied, slot 2 moves to slot 0, slot 2 is cleared and free slot 2
      // takes the retired list. The copy must come before the clear; if the emptied list is itself
      // the last, it is copied onto itself and then cleared.
      mem_store32(table + STAB_USED_LISTS + 4 * i, used_list(table, used));
      mem_store32(table + STAB_USED_LISTS + 4 * used, 0);
      mem_store32(table + STAB_FREE_LISTS + 4 * used, list);
    }
    return;
  }
}
GUEST_FUNCTION(soft_table_remove, 0x240520)

void soft_list_init(GuestContext&, u32 list, u32 key) {
  mem_store32(list + SKL_KEY, key);
  mem_store32(list + SKL_COUNT, 0);
  mem_store32(list + SKL_FIRST, 0);
  mem_store32(list + SKL_LAST, 0);
}
GUEST_FUNCTION(soft_list_init, 0x2402a0)

void soft_list_push(GuestContext&, u32 list, u32 item) {
  const u32 first = mem_load32(list + SKL_FIRST);
  mem_store32(item + SCON_PREV, 0);
  if (first == 0) {
    mem_store32(list + SKL_FIRST, item);
    // The last pointer changes here only when the list was empty; later pushes go in front and
    // leave it alone.
    mem_store32(list + SKL_LAST, item);
    mem_store32(item + SCON_NEXT, 0);
  } else {
    mem_store32(first + SCON_PREV, item);
    mem_store32(item + SCON_NEXT, first);
    mem_store32(list + SKL_FIRST, item);
  }
  mem_store32(list + SKL_COUNT, mem_load32(list + SKL_COUNT) + 1);
}
GUEST_FUNCTION(soft_list_push, 0x2402c0)

u32 soft_list_remove(GuestContext& c, u32 list, u32 item) {
  u32 r = mem_load32(list + SKL_FIRST);
  while (r != 0 && r != item) r = mem_load32(r + SCON_NEXT), guest_back_edge(c, 0x240310);
  // The walk proves that the item is on this list before any link is touched. soft_table_remove
  // depends on the 0 result to go on to the next list.
  if (r == 0) return 0;
  const u32 prev = mem_load32(item + SCON_PREV), next = mem_load32(item + SCON_NEXT);
  // A missing neighbour means that the list's own first or last field is patched instead. For a
  // sole item both neighbours are 0, so first and last both become 0.
  mem_store32(prev == 0 ? list + SKL_FIRST : prev + SCON_NEXT, next);
  mem_store32(next == 0 ? list + SKL_LAST : next + SCON_PREV, prev);
  mem_store32(item + SCON_NEXT, 0);
  mem_store32(item + SCON_PREV, 0);
  mem_store32(list + SKL_COUNT, mem_load32(list + SKL_COUNT) - 1);
  return 1;
}
GUEST_FUNCTION(soft_list_remove, 0x240310)

u32 soft_link_pop(GuestContext&) {
  const u32 n = mem_load32(SLINK_FREE);
  if (n == 0) return 0;
  mem_store32(SLINK_FREE, mem_load32(n + SLINK_NEXT));
  mem_store32(n + SLINK_NEXT, 0);
  return n;
}
GUEST_FUNCTION(soft_link_pop, 0x242070)

void soft_link_push(GuestContext&, u32 node) {
  // The node's next field is overwritten here, so it must already be off its point's chain.
  mem_store32(node + SLINK_NEXT, mem_load32(SLINK_FREE));
  mem_store32(SLINK_FREE, node);
}
GUEST_FUNCTION(soft_link_push, 0x2420a0)

// With every link node taken the handle is not recorded (the game would write through node 0).
void softpt_link_add(GuestContext& c, u32 point, u32 handle) {
  const u32 n = soft_link_pop(c);
  if (n == 0) {
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[softbody] no free link node for constraint 0x%x\n", handle);
    return;
  }
  mem_store32(n + SLINK_HANDLE, handle);
  // The node goes to the front of the point's chain, so the newest constraint is met first.
  mem_store32(n + SLINK_NEXT, mem_load32(point + SPT_LINKS));
  mem_store32(point + SPT_LINKS, n);
}
GUEST_FUNCTION(softpt_link_add, 0x242580)

void softpt_link_remove(GuestContext& c, u32 point, u32 handle) {
  // The previous node is tracked during the walk because nodes have no back link. Only the first
  // node with this handle is removed; if none matches, the chain stays as it is.
  u32 prev = 0;
  for (u32 n = mem_load32(point + SPT_LINKS); n != 0; prev = n, n = mem_load32(n + SLINK_NEXT), guest_back_edge(c, 0x2425c0)) {
    if (mem_load32(n + SLINK_HANDLE) != handle) continue;
    // The chain is joined around the node before its next field is cleared; in the other order the
    // rest of the chain would be lost.
    mem_store32(prev == 0 ? point + SPT_LINKS : prev + SLINK_NEXT, mem_load32(n + SLINK_NEXT));
    mem_store32(n + SLINK_NEXT, 0);
    mem_store32(n + SLINK_HANDLE, 0);
    soft_link_push(c, n);
    return;
  }
}
GUEST_FUNCTION(softpt_link_remove, 0x2425c0)

u32 softpt_is_connected(GuestContext& c, u32 point) {
  for (u32 n = mem_load32(point + SPT_LINKS); n != 0; n = mem_load32(n + SLINK_NEXT), guest_back_edge(c, 0x242630)) {
    // The kind is read from the handle itself, so the constraint record need not be resolved. Only
    // distance, weld and rung links count: a point held by just a pin or an attachment gives 0.
    const u32 kind = mem_load32(n + SLINK_HANDLE) >> 16;
    if (kind == SOFT_KIND_DIST || kind == SOFT_KIND_WELD || kind == SOFT_KIND_RUNG) return 1;
  }
  return 0;
}
GUEST_FUNCTION(softpt_is_connected, 0x242630)

namespace constraint_pools_detail {
u32 construct_kind(GuestContext& c, u32 r, u32 vtable) {
  // The shared constructor runs first and the vtable is stored after it, so the kind's own table
  // is the one that remains.
  soft_construct(c, r);
  mem_store32(r + SCON_VTABLE, vtable);
  return r;
}
}  // namespace constraint_pools_detail

u32 soft_dist_construct(GuestContext& c, u32 r) { return construct_kind(c, r, SCON_VT_DIST); }
GUEST_FUNCTION(soft_dist_construct, 0x241de0)
u32 soft_pin_construct(GuestContext& c, u32 r) { return construct_kind(c, r, SCON_VT_PIN); }
GUEST_FUNCTION(soft_pin_construct, 0x241da0)
u32 soft_weld_construct(GuestContext& c, u32 r) { return construct_kind(c, r, SCON_VT_WELD); }
GUEST_FUNCTION(soft_weld_construct, 0x241d60)
u32 soft_rung_construct(GuestContext& c, u32 r) { return construct_kind(c, r, SCON_VT_RUNG); }
GUEST_FUNCTION(soft_rung_construct, 0x241d20)

}  // namespace guest

// The small store of distinct camera records that the world code files per world item: a pool
// of 16 slots at fixed guest addresses, chained per bucket, equal cameras stored once.
#include <algorithm>

#include "guest/model_draw/model_draw.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {

static_assert(owned::DEDUP_SLOT_START + DEDUP_SLOT_BYTES <= owned::DEDUP_SLOT_START_END);

namespace dedup_detail {

u32 dd_head(u32 b) { return mem_load32(DEDUP_HEADS) + 4 * b; }

// The buckets are the world's items as the table was made for them: a bucket past them (a level
// without a world has none) is no bucket of the table, whose heads end there.
bool dd_bucket(u32 b) {
  return mem_load32(DEDUP_HEADS) != 0 && b < u32(std::max<s32>(s32(mem_load32(DEDUP_BUCKETS)), 0));
}

}  // namespace dedup_detail

void dedup_reset(GuestContext& c) {
  mem_store32(DEDUP_POOL_USED, 0);
  // n is read again at every step, as the game's loop does.
  for (s32 i = 0; i < s32(mem_load32(DEDUP_BUCKETS)); ++i) {
    mem_store32(mem_load32(DEDUP_SECOND) + 4 * u32(i), 0);
    mem_store32(mem_load32(DEDUP_HEADS) + 4 * u32(i), 0);
    guest_back_edge(c, 0x21ba90);
  }
}
GUEST_FUNCTION(dedup_reset, 0x21ba90)

void dedup_init(GuestContext& c) {
  const s32 n = world_item_count(c);
  mem_store32(DEDUP_BUCKETS, u32(n));
  mem_store32(DEDUP_POOL_USED, 0);
  const u32 second = heap_alloc(c, 4 * u32(n)), heads = heap_alloc(c, 4 * u32(n));
  mem_store32(DEDUP_SECOND, second);
  mem_store32(DEDUP_HEADS, heads);
  // Tables the heap had no room for hold no bucket: no camera is stored (one line).
  if (second == 0 || heads == 0) {
    mem_store32(DEDUP_BUCKETS, 0);
    static host::DiagLimit limit(4);
    if (n > 0 && limit.take())
      host::diag("[model] no room on the heap for the camera table's %d buckets\n", n);
  }
  dedup_reset(c);
}
GUEST_FUNCTION(dedup_init, 0x21ba30)

u32 dedup_find_or_insert(GuestContext& c, u32 record, u32 bucket) {
  using namespace dedup_detail;
  if (!dd_bucket(bucket)) return 0;  // no table, or no bucket of it: not stored
  for (u32 s = mem_load32(dd_head(bucket)); s != 0; s = mem_load32(s + DEDUP_SLOT_NEXT)) {
    if (memcmp(c, s, record, DEDUP_CAMERA_BYTES) == 0) return s;
    guest_back_edge(c, 0x21baf0);
  }
  const u32 k = mem_load32(DEDUP_POOL_USED);
  if (k >= DEDUP_POOL_SLOTS) {
    // The pool is full: the slot after the last would lie on the header and the data behind it.
    static host::DiagLimit limit(10);
    if (limit.take()) host::diag("[model] camera table full (%u slots); record not stored\n", k);
    return 0;
  }
  mem_store32(DEDUP_POOL_USED, k + 1);
  const u32 slot = DEDUP_POOL + DEDUP_SLOT_BYTES * k;
  const u32 head = dd_head(bucket);
  if (mem_load32(head) == 0) {
    mem_store32(head, slot);
  } else {
    u32 s = mem_load32(head);
    while (mem_load32(s + DEDUP_SLOT_NEXT) != 0) {
      s = mem_load32(s + DEDUP_SLOT_NEXT);
      guest_back_edge(c, 0x21baf0);
    }
    mem_store32(s + DEDUP_SLOT_NEXT, slot);
  }
  mem_store32(slot + DEDUP_SLOT_NEXT, 0);
  camera_copy(c, slot, record);
  return slot;
}
GUEST_FUNCTION(dedup_find_or_insert, 0x21baf0)

u32 dedup_get_entry(GuestContext&, u32 bucket) {
  return dedup_detail::dd_bucket(bucket) ? mem_load32(dedup_detail::dd_head(bucket)) : 0;
}
GUEST_FUNCTION(dedup_get_entry, 0x21bbf0)

u32 dedup_used_mask(GuestContext& c) {
  u32 mask = 0;
  for (s32 i = 0; i < s32(mem_load32(DEDUP_BUCKETS)); ++i) {
    if (mem_load32(dedup_detail::dd_head(u32(i))) != 0) mask |= 1u << (u32(i) & 31);
    guest_back_edge(c, 0x21bc10);
  }
  return mask;
}
GUEST_FUNCTION(dedup_used_mask, 0x21bc10)

void dedup_mark_all(GuestContext& c) {
  for (s32 i = 0; i < s32(mem_load32(DEDUP_BUCKETS)); ++i) {
    for (u32 s = mem_load32(dedup_detail::dd_head(u32(i))); s != 0;
         s = mem_load32(s + DEDUP_SLOT_NEXT)) {
      mem_store8(s + DEDUP_SLOT_PENDING, 1);
      mem_store8(s + DEDUP_SLOT_RESULT, 0);
      guest_back_edge(c, 0x21bc60);
    }
  }
}
GUEST_FUNCTION(dedup_mark_all, 0x21bc60)

u32 dedup_pool_count(GuestContext&) { return mem_load32(DEDUP_POOL_USED); }
GUEST_FUNCTION(dedup_pool_count, 0x21bce0)

u32 dedup_slot_dtor(GuestContext& c, u32 slot, s16 flags) {
  if (slot == 0) return 0;
  mem_store16(slot + DEDUP_SLOT_VIEWPORT_FLAG, 0);
  if (flags > 0) operator_delete(c, slot);
  return slot;
}
GUEST_FUNCTION(dedup_slot_dtor, 0x21bd50)

u32 dedup_pool_destroy(GuestContext& c, u32 pool, s16 flags) {
  if (pool != 0) {
    cxx_array_destroy(c, pool, DEDUP_SLOT_DTOR, DEDUP_SLOT_BYTES, s32(DEDUP_POOL_SLOTS));
    if (flags > 0) operator_delete(c, pool);
  }
  return pool;
}
GUEST_FUNCTION(dedup_pool_destroy, 0x21bcf0)

u32 dedup_slot_ctor(GuestContext& c, u32 slot) {
  camera_init(c, slot);
  return slot;
}
GUEST_FUNCTION(dedup_slot_ctor, 0x21bdb0)

void dedup_pool_keep_start() {
  for (u32 k = 0; k < DEDUP_SLOT_BYTES; k += 4)
    mem_store32(owned::DEDUP_SLOT_START + k, mem_load32(DEDUP_POOL + k));
}

// A frame's reset sets only the count and the buckets: the slots keep the cameras the level's
// frames stored, those of a level that showed more views past the next one's, and the bucket
// tables lie in the level's memory. The next level (or the menus) finds no table and every slot
// as the machine's start made it.
void dedup_forget_level() {
  for (u32 word : {DEDUP_BUCKETS, DEDUP_SECOND, DEDUP_HEADS, DEDUP_POOL_USED}) mem_store32(word, 0);
  for (u32 s = 0; s < DEDUP_POOL_SLOTS; ++s)
    for (u32 k = 0; k < DEDUP_SLOT_BYTES; k += 4)
      mem_store32(DEDUP_POOL + DEDUP_SLOT_BYTES * s + k, mem_load32(owned::DEDUP_SLOT_START + k));
}

}  // namespace guest

// The kind slot pool: 32 records, each owning one 1552-byte block, on a used or a free list; the
// oldest live kind object is evicted when all are taken and finished ones are released once a
// frame. Also the queries over the live kind objects of one owner id.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace kslot_detail {

u32 used_head() { return mem_load32(KSLOT_USED + KLIST_HEAD); }
void add_count(u32 word, s32 delta) { mem_store32(word, u32(s32(mem_load32(word)) + delta)); }

// Calls `fn` with each object on the used list whose owner id is `id`, in list order.
template <typename F>
void for_each_owned(GuestContext& c, u32 id, F fn) {
  for (u32 slot = used_head(); slot != 0; slot = mem_load32(slot + KSLOT_NEXT)) {
    // A slot whose creation stopped before an object was made holds none to match.
    const u32 object = mem_load32(slot + KSLOT_OBJECT);
    if (object != 0 && mem_load32(object + KOB_OWNER_ID) == id) fn(object);
    guest_back_edge(c, 0);
  }
}

}  // namespace kslot_detail

using namespace kslot_detail;

void kslot_pool_start(GuestContext& c) { kslot_pool_reset(c); }
GUEST_FUNCTION(kslot_pool_start, 0x188950)

// A slot's time is its kind object's, read only while it is used: a level's start leaves none of
// the last level's times in the free slots, as a fresh machine has none.
void kslot_pool_reset(GuestContext& c) {
  while (const u32 head = mem_load32(KSLOT_FREE + KLIST_HEAD)) dlist_remove(c, KSLOT_FREE, head);
  while (const u32 head = used_head()) dlist_remove(c, KSLOT_USED, head);
  for (u32 i = 0; i < KSLOT_COUNT; ++i) {
    const u32 slot = KSLOT_RECORDS + KSLOT_BYTES * i;
    mem_store32(slot + KSLOT_BLOCK, KSLOT_BLOCKS + KSLOT_BLOCK_BYTES * i);
    mem_store32(slot + KSLOT_TIME, 0);
    kslot_make_free(c, slot);
  }
  mem_store32(KSLOT_IN_USE, 0);
  mem_store32(KSLOT_FREE_COUNT, KSLOT_COUNT);
}

void kslot_make_free(GuestContext& c, u32 slot) {
  mem_store32(slot + KSLOT_OBJECT, 0);
  dlist_push_back(c, KSLOT_FREE, slot);
}

u32 kslot_take(GuestContext& c) {
  if (s32(mem_load32(KSLOT_IN_USE)) >= s32(KSLOT_COUNT)) {
    // Evict the oldest: strictly smaller times win, so among equals the one nearer the head.
    f32 best = KSLOT_NO_TIME;
    u32 oldest = 0;
    for (u32 slot = used_head(); slot != 0; slot = mem_load32(slot + KSLOT_NEXT)) {
      const f32 t = mem_loadf(slot + KSLOT_TIME);
      if (t < best) {
        best = t;
        oldest = slot;
      }
      guest_back_edge(c, 0);
    }
    if (oldest == 0) return 0;
    kslot_release(c, oldest);
  }
  const u32 slot = dlist_pop_front(c, KSLOT_FREE);
  // Counts and lists agree, so a free slot is there; the guard keeps a damaged pool harmless.
  if (slot == 0) return 0;
  dlist_push_back(c, KSLOT_USED, slot);
  add_count(KSLOT_IN_USE, 1);
  add_count(KSLOT_FREE_COUNT, -1);
  return slot;
}

void kslot_release(GuestContext& c, u32 slot) {
  if (s32(mem_load32(KSLOT_USED + KLIST_COUNT)) <= 0 || slot == 0) return;
  const u32 object = mem_load32(slot + KSLOT_OBJECT);
  // A slot whose creation stopped before an object was made holds none.
  if (object != 0) {
    ps2_invoke<void>(c, cxx_vslot(object, KOB_SLOT_END, KOB_VTABLE), object);
    game_objlist_unlink(c, object);
  }
  dlist_remove(c, KSLOT_USED, slot);
  dlist_push_back(c, KSLOT_FREE, slot);
  add_count(KSLOT_IN_USE, -1);
  add_count(KSLOT_FREE_COUNT, 1);
}

void kslot_pool_sweep(GuestContext& c) {
  for (u32 slot = used_head(); slot != 0;) {
    const u32 next = mem_load32(slot + KSLOT_NEXT);
    const u32 object = mem_load32(slot + KSLOT_OBJECT);
    if (object != 0 && mem_load8(object + KOB_FINISHED) != 0) kslot_release(c, slot);
    slot = next;
    guest_back_edge(c, 0x188ab0);
  }
}
GUEST_FUNCTION(kslot_pool_sweep, 0x188ab0)  // the module step's frame time is not read

u32 kslot_get_block(GuestContext&, u32 slot) { return mem_load32(slot + KSLOT_BLOCK); }
f32 kslot_get_time(GuestContext&, u32 slot) { return mem_loadf(slot + KSLOT_TIME); }
void kslot_set_time(GuestContext&, u32 slot, f32 time) { mem_storef(slot + KSLOT_TIME, time); }

// ---- Queries by owner id ----

s32 kobj_count_by_owner_id(GuestContext& c, u32 id) {
  s32 n = 0;
  for_each_owned(c, id, [&](u32) { ++n; });
  return n;
}

void kobj_average_position_by_owner_id(GuestContext& c, u32 out, u32 id) {
  f32 sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  s32 n = 0;
  for_each_owned(c, id, [&](u32 object) {
    for (u32 i = 0; i < 3; ++i) sum[i] = fpu_add(sum[i], mem_loadf(object + KOB_POSITION + 4 * i));
    ++n;
  });
  const f32 q = fpu_div(1.0f, fpu_cvt_s(n));
  for (u32 i = 0; i < 3; ++i) mem_storef(out + 4 * i, fpu_mul(sum[i], q));
  mem_storef(out + 12, sum[3]);
}

void kobj_reverse_by_owner_id(GuestContext& c, u32 id, f32 value) {
  GuestFrame frame(c, 32);
  const u32 normal = frame.at(0);
  for_each_owned(c, id, [&](u32 object) {
    const u32 v = kobj_motion(c, object, frame.at(16));
    for (u32 i = 0; i < 3; ++i) mem_storef(normal + 4 * i, -mem_loadf(v + 4 * i));
    ps2_invoke<void>(c, cxx_vslot(object, KOB_SLOT_DEFLECT, KOB_VTABLE), object, normal, value);
  });
}

void kslot_records_destroy(GuestContext& c) {
  cxx_array_destroy(c, KSLOT_RECORDS, KSLOT_RECORD_DTOR, KSLOT_BYTES, s32(KSLOT_COUNT));
}
GUEST_FUNCTION(kslot_records_destroy, 0x1891a0)

}  // namespace guest

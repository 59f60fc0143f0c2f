// The effect handle registry: 144 pooled effect objects lent out under growing handle ids, on
// an evictable or a persistent list; the oldest evictable effect makes room when all are live.
// Every frame it destroys the finished effects and stops the ones whose lifetime has run out.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

// Pairs each effect object with a record that moves between a free list and the two live lists.
// Startup fills the free list; handle_create takes a record from it, places and starts the object
// and gives the record a new id. Lookups by id or object search the live lists, and a full release
// kills the effect and puts the record back on the free list. Ages are measured against the shared
// HREG_CLOCK, which the update advances.
void handle_registry_startup(GuestContext& c) {
  handle_registry_reset(c);
  for (u32 i = 0; i < HREG_POOL; ++i) {
    const u32 object = heap_alloc(c, EOBJ_BYTES);
    if (object != 0) {
      effectobj_ctor(c, object);
      GuestFrame frame(c, HREG_NAME_BYTES);
      // The buffer is 32 bytes: the name is cut there rather than written past it.
      snprintf_args(c, frame.at(0), HREG_NAME_BYTES, HREG_NAME_FORMAT, {i});
      str_dup_alloc(c, object, frame.at(0));
      handle_record_add(c, object);
    }
    guest_back_edge(c, 0x15c4d0);
  }
}
GUEST_FUNCTION(handle_registry_startup, 0x15c4d0)

void handle_registry_reset(GuestContext&) {
  // Zeroes the list headers and the clock but frees no record and leaves HREG_NEXT_ID alone, so id
  // numbering carries on across a reset.
  for (u32 list : {HREG_EVICTABLE, HREG_FREE, HREG_PERSISTENT})
    for (u32 w : {PLIST_COUNT, PLIST_HEAD, PLIST_TAIL}) mem_store32(list + w, 0);
  mem_storef(HREG_CLOCK, 0.0f);
}
GUEST_FUNCTION(handle_registry_reset, 0x15c570)

void handle_record_add(GuestContext& c, u32 object) {
  if (object == 0) return;
  const u32 record = heap_alloc(c, HREC_BYTES);
  if (record == 0) return;
  for (u32 w : {0u, 4u, 8u}) mem_store32(record + w, 0);
  // The object stays with this record from here on. Stamp, id and lifetime are written by
  // handle_create when the record is lent out.
  mem_store32(record + HREC_OBJECT, object);
  dlist_push_back(c, HREG_FREE, record);
}
GUEST_FUNCTION(handle_record_add, 0x15c5d0)

void handle_registry_update(GuestContext& c, f32 step) {
  mem_storef(HREG_CLOCK, fpu_add(mem_loadf(HREG_CLOCK), step));
  for (u32 list : {HREG_EVICTABLE, HREG_PERSISTENT}) {
    for (u32 record = mem_load32(list + PLIST_HEAD); record != 0;) {
      // Read before any release, since a full release moves the record to the free list and
      // changes its links.
      const u32 next = mem_load32(record + PNODE_NEXT);
      const s32 id = s32(mem_load32(record + HREC_ID));
      // A negative lifetime means no time limit. With stamp 10.0 and lifetime 2.0, a clock of 12.0
      // gives 2.0, which is not above the limit; 12.5 gives 2.5 and the effect is stopped.
      const f32 lifetime = mem_loadf(record + HREC_LIFETIME);
      if (effectobj_is_finished(c, mem_load32(record + HREC_OBJECT)) != 0) {
        handle_release(c, id, 0);
      } else if (lifetime >= 0.0f &&
                 fpu_sub(mem_loadf(HREG_CLOCK), mem_loadf(record + HREC_STAMP)) > lifetime) {
        // Mode 1 asks the effect to stop but keeps the record live; a later frame that finds it
        // finished takes the branch above.
        handle_release(c, id, 1);
      }
      record = next;
      guest_back_edge(c, 0x15c630);
    }
  }
}
GUEST_FUNCTION(handle_registry_update, 0x15c630)

s32 handle_create(GuestContext& c, s32 type, u32 position, u32 angles, u32 link, u32 list,
                  f32 lifetime) {
  if (type <= 0) return 0;
  // True when no record is left: with 100 persistent effects, the 44th evictable one fills the
  // pool of 144.
  if (s32(mem_load32(HREG_EVICTABLE + PLIST_COUNT)) >=
      s32(HREG_POOL) - s32(mem_load32(HREG_PERSISTENT + PLIST_COUNT))) {
    // Searches for the smallest stamp below HREG_EVICT_BOUND; on a tie the record nearer the head
    // wins. With only persistent effects live there is no candidate and the call returns 0.
    u32 candidate = 0;
    f32 bound = HREG_EVICT_BOUND;
    for (u32 r = mem_load32(HREG_EVICTABLE + PLIST_HEAD); r != 0; r = mem_load32(r + PNODE_NEXT)) {
      const f32 stamp = mem_loadf(r + HREC_STAMP);
      if (stamp < bound) {
        candidate = r;
        bound = stamp;
      }
      guest_back_edge(c, 0x15c770);
    }
    if (candidate == 0) return 0;
    handle_release(c, s32(mem_load32(candidate + HREC_ID)), 0);
  }
  const u32 record = handle_take_record(c, list);
  if (record == 0) return 0;
  mem_store32(record + HREC_STAMP, mem_load32(HREG_CLOCK));
  const u32 object = mem_load32(record + HREC_OBJECT);
  // An effect object without its refresh or link operation cannot be placed: no effect, one line.
  const u32 table = mem_load32(object + GOBJ_VTABLE);
  if (table == 0 || mem_load32(table + EOBJ_SLOT_REFRESH) == 0 ||
      mem_load32(table + EOBJ_SLOT_SET_LINK) == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[effect] effect object %08x (table %08x) lacks its refresh or link operation: "
                 "effect %d not made\n", object, table, type);
    // The record is already on a live list, so a failed creation has to hand it back or the pool
    // would shrink.
    handle_free_record(c, record);
    return 0;
  }
  // Position and angles come before effectobj_start, which places the effect from the object's
  // stored values.
  obj_set_position(c, object, position);
  obj_set_rotation(c, object, angles);
  obj_vcall<void>(c, object, EOBJ_SLOT_REFRESH);
  obj_vcall<void>(c, object, EOBJ_SLOT_SET_LINK, link);
  if (effectobj_start(c, object, type) == 0) {
    handle_free_record(c, record);
    return 0;
  }
  game_objlist_link(c, object);
  // The id is used up only after a successful start. Because ids count upward, a released handle
  // does not name the next effect that reuses the record.
  const s32 id = s32(mem_load32(HREG_NEXT_ID));
  mem_store32(record + HREC_ID, u32(id));
  mem_storef(record + HREC_LIFETIME, lifetime);
  mem_store32(HREG_NEXT_ID, u32(id + 1));
  return id;
}
GUEST_FUNCTION(handle_create, 0x15c770)

namespace {

void release_record(GuestContext& c, u32 record, u32 mode) {
  if (record == 0) return;
  const u32 object = mem_load32(record + HREC_OBJECT);
  // A nonzero mode leaves the object linked and its record live, so its id still resolves while
  // the effect winds down. Mode 0 tears everything down at once and frees the record last.
  if (mode != 0) {
    effectobj_stop(c, object);
    return;
  }
  effectobj_kill(c, object);
  effectobj_clear(c, object);
  game_objlist_unlink(c, object);
  obj_vcall<void>(c, object, EOBJ_SLOT_RESET);
  handle_free_record(c, record);
}

// The record on the evictable list, then the persistent list, whose word at `field` is `value`.
u32 find_live(GuestContext& c, u32 field, u32 value, u32 loop) {
  // The free list is not searched, so an old id still stored in a freed record finds nothing.
  for (u32 list : {HREG_EVICTABLE, HREG_PERSISTENT}) {
    for (u32 r = mem_load32(list + PLIST_HEAD); r != 0; r = mem_load32(r + PNODE_NEXT)) {
      if (mem_load32(r + field) == value) return r;
      guest_back_edge(c, loop);
    }
  }
  return 0;
}

}  // namespace

void handle_release(GuestContext& c, s32 id, u32 mode) {
  release_record(c, handle_find(c, id), mode);
}
GUEST_FUNCTION(handle_release, 0x15c920)

void handle_release_by_object(GuestContext& c, u32 object, u32 mode) {
  release_record(c, handle_find_by_object(c, object), mode);
}
GUEST_FUNCTION(handle_release_by_object, 0x15c9b0)

void handle_release_all(GuestContext& c) {
  for (u32 list : {HREG_EVICTABLE, HREG_PERSISTENT}) {
    for (u32 r = mem_load32(list + PLIST_HEAD); r != 0;) {
      const u32 next = mem_load32(r + PNODE_NEXT);
      handle_release(c, s32(mem_load32(r + HREC_ID)), 0);
      r = next;
      guest_back_edge(c, 0x15ca40);
    }
  }
}
GUEST_FUNCTION(handle_release_all, 0x15ca40)

u32 handle_take_record(GuestContext& c, u32 list) {
  // This cap counts the evictable list alone; when persistent effects use up the rest, the empty
  // free list makes the call return 0.
  if (s32(mem_load32(HREG_EVICTABLE + PLIST_COUNT)) >= s32(HREG_POOL)) return 0;
  const u32 record = dlist_pop_front(c, HREG_FREE);
  if (record == 0) return 0;
  dlist_push_back(c, list != 0 ? HREG_PERSISTENT : HREG_EVICTABLE, record);
  return record;
}
GUEST_FUNCTION(handle_take_record, 0x15cac0)

void handle_free_record(GuestContext& c, u32 record) {
  if (record == 0) return;
  if (mem_load32(HREG_EVICTABLE + PLIST_COUNT) == 0 && mem_load32(HREG_PERSISTENT + PLIST_COUNT) == 0)
    return;
  // A record found on neither live list is left alone, so freeing it twice does not put it on the
  // free list twice.
  for (u32 list : {HREG_EVICTABLE, HREG_PERSISTENT}) {
    if (dlist_find(c, list, record) != 0) {
      dlist_remove(c, list, record);
      dlist_push_back(c, HREG_FREE, record);
      return;
    }
  }
}
GUEST_FUNCTION(handle_free_record, 0x15cb50)

u32 handle_get_object(GuestContext& c, s32 id) {
  const u32 record = handle_find(c, id);
  return record != 0 ? mem_load32(record + HREC_OBJECT) : 0;
}
GUEST_FUNCTION(handle_get_object, 0x15cc10)

u32 handle_find(GuestContext& c, s32 id) { return find_live(c, HREC_ID, u32(id), 0x15cc40); }
GUEST_FUNCTION(handle_find, 0x15cc40)

u32 handle_find_by_object(GuestContext& c, u32 object) {
  return find_live(c, HREC_OBJECT, object, 0x15ccb0);
}
GUEST_FUNCTION(handle_find_by_object, 0x15ccb0)

}  // namespace guest

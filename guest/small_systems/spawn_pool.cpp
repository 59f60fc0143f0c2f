// The spawn pool. Nothing is allocated after the level start: emissions and releases only move
// wrappers between the two lists.
#include "guest/small_systems/spawn_pool.h"

#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/system/system.h"

namespace guest {

// A failed allocation leaves that object slot 0 and the pool one short.
void spawnpool_start(GuestContext& c) {
  spawnpool_reset_lists(c);
  GuestFrame frame(c, 64);
  const u32 name = frame.at(0);
  for (u32 i = 0; i < SPOOL_COUNT; ++i) {
    sprintf_args(c, name, SPOOL_NAME_FORMAT, {i});
    u32 o = heap_alloc(c, SPOOL_OBJECT_BYTES);
    if (o != 0) o = hpk_construct(c, o);
    mem_store32(SPOOL_OBJECTS + 4 * i, o);
    if (o == 0) continue;
    str_dup_alloc(c, o, name);
    spawnpool_add(c, o);
  }
}
GUEST_FUNCTION(spawnpool_start, 0x2c8440)

void spawnpool_reset_lists(GuestContext&) {
  for (u32 list : {SPOOL_ACTIVE, SPOOL_FREE})
    for (u32 w = 0; w < 12; w += 4) mem_store32(list + w, 0);
  mem_store32(SPOOL_ACTIVE_COUNT, 0);
}
GUEST_FUNCTION(spawnpool_reset_lists, 0x2c84d0)

void spawnpool_frame(GuestContext& c) {
  for (u32 w = mem_load32(SPOOL_ACTIVE + 4); w != 0;) {
    const u32 next = mem_load32(w + SPW_NEXT);
    if (mem_load8(mem_load32(w + SPW_OBJECT) + SPOOL_DONE) != 0) spawnpool_release(c, w);
    w = next;
    guest_back_edge(c, SPOOL_ACTIVE);
  }
}
GUEST_FUNCTION(spawnpool_frame, 0x2c8510)

// Each pickup of the burst hears the whole count and its share of the value; indices past the
// free ones emit nothing.
void spawnpool_emit(GuestContext& c, u32 first, u32 source, s32 count, u32 third, u32 fourth,
                    u32 fifth, f32 value) {
  if (registry_is_kind_of_36f088(c, source) == 0) return;
  for (s32 i = 0; i < count; ++i) {
    const u32 w = spawnpool_take(c);
    if (w == 0) continue;
    const u32 o = mem_load32(w + SPW_OBJECT);
    hpk_launch(c, o, first, source, u32(i), u32(count), s32(third), s32(fourth), s32(fifth),
               fpu_div(value, fpu_cvt_s(count)));
    game_objlist_link(c, o);
  }
}
GUEST_FUNCTION(spawnpool_emit, 0x2c8560)

// A failed wrapper allocation leaves the object out of the pool.
void spawnpool_add(GuestContext& c, u32 object) {
  const u32 w = heap_alloc(c, SPW_BYTES);
  if (w == 0) return;
  for (u32 k = 0; k < 12; k += 4) mem_store32(w + k, 0);
  mem_store32(w + SPW_OBJECT, object);
  dlist_push_back(c, SPOOL_FREE, w);
}
GUEST_FUNCTION(spawnpool_add, 0x2c8660)

void spawnpool_release(GuestContext& c, u32 wrapper) {
  const u32 o = mem_load32(wrapper + SPW_OBJECT);
  game_objlist_unlink(c, o);
  hpk_release_trail(c, o);
  dlist_remove(c, SPOOL_ACTIVE, wrapper);
  dlist_push_back(c, SPOOL_FREE, wrapper);
  mem_store32(SPOOL_ACTIVE_COUNT, mem_load32(SPOOL_ACTIVE_COUNT) - 1);
}
GUEST_FUNCTION(spawnpool_release, 0x2c86b0)

u32 spawnpool_take(GuestContext& c) {
  const u32 w = dlist_pop_front(c, SPOOL_FREE);
  if (w == 0) return 0;
  dlist_push_back(c, SPOOL_ACTIVE, w);
  mem_store32(SPOOL_ACTIVE_COUNT, mem_load32(SPOOL_ACTIVE_COUNT) + 1);
  return w;
}
GUEST_FUNCTION(spawnpool_take, 0x2c8710)

}  // namespace guest

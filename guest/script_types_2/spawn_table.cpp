// The spawn table: native objects for script instances created while the game runs, built in
// pre-allocated slots (an object block and an arena for what the bind allocates), each with an
// entry recording the object, its age and its spawn serial. The update asks the oldest live
// objects to leave when free slots run short and reclaims the slots of despawned objects.
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

namespace {

u32 entry_at(u32 i) { return mem_load32(SPAWNT_ENTRIES) + STE_BYTES * i; }
// The entries there are: none while the table has no entry block (the heap had no room), so
// none is read or written from address 0 up.
u32 entry_count() {
  const s32 n = s32(mem_load32(SPAWNT_COUNT));
  if (mem_load32(SPAWNT_ENTRIES) == 0) return 0;
  return n < 0 ? 0 : u32(n);
}

// A heap block of count x size bytes; 0 when the product does not fit a request or the heap
// has no room (a size or count from the settings cannot wrap the request around).
u32 alloc_array(GuestContext& c, s32 count, s32 size) {
  const u64 bytes = u64(s64(count) * s64(size));
  if (count < 0 || size < 0 || bytes > 0xffffffffu) return 0;
  return heap_alloc(c, u32(bytes));
}

bool leaving(u32 object) { return (mem_load8(object + ST2_LOBJ_FLAGS488) & SPAWNT_LEAVING_BIT) != 0; }
bool live_entry(u32 e) { return mem_load8(e + STE_FREE) == 0 && mem_load32(e + STE_OBJECT) != 0; }

}  // namespace

u32 spawntab_init(GuestContext& c, s32 size, s32 kib, s32 main, s32 reserve) {
  const s32 count = main + reserve;
  mem_store32(SPAWNT_BLOCK_SIZE, u32(size));
  mem_store32(SPAWNT_RESERVE, u32(reserve));
  mem_store32(SPAWNT_ARENA_SIZE, u32(kib) * 1024);
  mem_store32(SPAWNT_ENTRIES, 0);
  mem_store32(SPAWNT_FREE, u32(count));
  mem_store32(SPAWNT_COUNT, u32(count));
  // A block the heap cannot give leaves the table without slots: nothing spawns.
  const auto no_slots = [count]() {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[spawn] no room on the heap for a spawn table of %d slots: nothing spawns\n",
                 count);
    return 0u;
  };
  const u32 entries = alloc_array(c, count, s32(STE_BYTES));
  mem_store32(SPAWNT_ENTRIES, entries);
  if (entries == 0) return no_slots();
  const u32 objects = alloc_array(c, count, size);
  mem_store32(SPAWNT_OBJECTS, objects);
  if (objects == 0) return no_slots();
  const u32 arenas = alloc_array(c, count, s32(u32(kib) * 1024));
  mem_store32(SPAWNT_ARENAS, arenas);
  if (arenas == 0) return no_slots();
  spawntab_reset(c);
  for (u32 i = 0; i < u32(count); ++i) {
    const u32 e = entry_at(i);
    mem_store32(e + STE_OBJECT, 0);
    mem_store8(e + STE_FREE, 1);
    mem_store8(e + STE_REMOVE, 0);
    mem_storef(e + STE_AGE, 0.0f);
    mem_store32(e + STE_SERIAL, 0);
  }
  mem_store32(SPAWNT_INDEX, u32(-1));
  mem_store32(SPAWNT_BUILDING, 0);
  mem_store32(SPAWNT_ARENA_FREE, 0);
  mem_store32(SPAWNT_IDLE, 1);
  for (u32 k = 0; k < VALTAB_LISTS; ++k) mem_store32(VALTAB_HEADS + 4 * k, 0);
  game_keytable_foreach_group(c, ST14_KEYTABLE_SLOT, 0, VALTAB_BUILD_ENTRY);
  return 1;
}
GUEST_FUNCTION(spawntab_init, 0x1686f0)

void spawntab_register_natives(GuestContext& c) {
  script_register_native_alt(c, SPAWNT_NAME_SPAWN, SPAWNT_NATIVE_SPAWN);
  script_register_native(c, SPAWNT_NAME_REQUEST, SPAWNT_NATIVE_REQUEST);
  script_register_native(c, SPAWNT_NAME_DESPAWN, SPAWNT_NATIVE_DESPAWN);
}
GUEST_FUNCTION(spawntab_register_natives, 0x168860)

void spawntab_reset(GuestContext&) {
  for (u32 w : {SPAWNT_LIVE, SPAWNT_LIVE_MAX, SPAWNT_SERIAL, SPAWNT_ARENA_MAX, SPAWNT_CURSOR,
                SPAWNT_BUILDING, SPAWNT_ARENA_FREE, LOBJL_ENABLED_HEAD, LOBJL_NEAR_HEAD})
    mem_store32(w, 0);
  mem_store32(SPAWNT_IDLE, 1);
  mem_store32(SPAWNT_INDEX, u32(-1));
  for (u32 k = 0; k < VALTAB_LISTS; ++k) mem_store32(VALTAB_HEADS + 4 * k, 0);
}
GUEST_FUNCTION(spawntab_reset, 0x1688b0)

void spawntab_update(GuestContext& c, f32 dt) {
  const u32 count = entry_count();
  const s32 reserve = s32(mem_load32(SPAWNT_RESERVE));
  const s32 free = s32(mem_load32(SPAWNT_FREE));
  if (free < reserve) {
    s32 need = reserve - free;
    for (u32 i = 0; i < count; ++i) {
      const u32 e = entry_at(i);
      if (!live_entry(e)) continue;
      const u32 o = mem_load32(e + STE_OBJECT);
      if (!lobj_is_alive(c, o) || leaving(o)) --need;
    }
    for (s32 n = 0; n < need; ++n) {
      s32 choice = -1;
      f32 best = -1.0f;
      for (u32 i = 0; i < count; ++i) {
        const u32 e = entry_at(i);
        if (!live_entry(e)) continue;
        const u32 o = mem_load32(e + STE_OBJECT);
        if (!lobj_is_alive(c, o) || leaving(o)) continue;
        if (mem_loadf(e + STE_AGE) > best) {
          best = mem_loadf(e + STE_AGE);
          choice = s32(i);
        }
      }
      if (choice < 0) continue;
      const u32 e = entry_at(u32(choice));
      const u32 o = mem_load32(e + STE_OBJECT);
      obj_vcall<void>(c, o, ST2_LOBJ_SLOT_REMOVAL_REQUEST);
      mem_store8(e + STE_REMOVE, 1);
    }
  }
  for (u32 i = 0; i < count; ++i) {
    const u32 e = entry_at(i);
    if (live_entry(e)) {
      const u32 o = mem_load32(e + STE_OBJECT);
      mem_storef(e + STE_AGE, fpu_add(mem_loadf(e + STE_AGE), dt));
      if (mem_load8(e + STE_REMOVE) != 0 && !leaving(o))
        obj_vcall<void>(c, o, ST2_LOBJ_SLOT_REMOVAL_STEP);
    }
    if (mem_load8(e + STE_FREE) != 0 && mem_load32(e + STE_OBJECT) != 0) {
      mem_store32(e + STE_OBJECT, 0);
      mem_store32(SPAWNT_FREE, mem_load32(SPAWNT_FREE) + 1);
    }
  }
}
GUEST_FUNCTION(spawntab_update, 0x168910)

// A class hash the create table does not know builds no object: the spawn then stops before the
// slot's arena is selected, and the end half reports it as a failed spawn.
void spawntab_spawn_begin(GuestContext& c, u32 instance) {
  const u32 count = entry_count();
  if (s32(mem_load32(SPAWNT_FREE)) <= 0 || count == 0) return;
  // Without the object or arena block (no room on the heap) there is no slot to build in.
  if (mem_load32(SPAWNT_OBJECTS) == 0 || mem_load32(SPAWNT_ARENAS) == 0) return;
  const u32 cursor = mem_load32(SPAWNT_CURSOR);
  u32 i = count;
  for (u32 k = 0; k < count; ++k) {
    const u32 at = (cursor + k) % count;
    const u32 e = entry_at(at);
    if (mem_load8(e + STE_FREE) != 0 && mem_load32(e + STE_OBJECT) == 0) {
      i = at;
      break;
    }
  }
  if (i == count) return;
  const u32 size = mem_load32(SPAWNT_BLOCK_SIZE), arena_size = mem_load32(SPAWNT_ARENA_SIZE);
  const u32 slot = mem_load32(SPAWNT_OBJECTS) + i * size;
  const u32 arena = mem_load32(SPAWNT_ARENAS) + i * arena_size;
  memset(c, slot, SPAWNT_FILL, size);
  memset(c, arena, SPAWNT_FILL, arena_size);
  const u32 object = game_class_create(c, script_instance_native_class(c, instance), slot);
  if (object == 0) return;
  mem_store8(object + ST2_LOBJ_FLAGS494,
             u8(mem_load8(object + ST2_LOBJ_FLAGS494) | SPAWNT_SPAWNED_BIT));
  mem_store32(SPAWNT_ARENA_FREE, arena_size);
  heap_set_arena(c, arena, SPAWNT_ARENA_FREE);
  heap_set_tag(c, SPAWNT_TAG);
  script_bind_instance(c, instance, object);
  mem_store32(SPAWNT_INDEX, i);
  mem_store32(SPAWNT_BUILDING, object);
  mem_store32(SPAWNT_IDLE, 0);
}
GUEST_FUNCTION(spawntab_spawn_begin, 0x168b60)

u32 spawntab_spawn_end(GuestContext& c) {
  const u32 object = mem_load32(SPAWNT_BUILDING);
  if (object == 0) {
    log_printf(c, SPAWNT_FMT_NONE);
    mem_store32(SPAWNT_BUILDING, 0);
    mem_store32(SPAWNT_IDLE, 1);
    mem_store32(SPAWNT_ARENA_FREE, 0);
    mem_store32(SPAWNT_INDEX, u32(-1));
    return 0;
  }
  const s32 used = s32(mem_load32(SPAWNT_ARENA_SIZE) - mem_load32(SPAWNT_ARENA_FREE));
  if (used > s32(mem_load32(SPAWNT_ARENA_MAX))) mem_store32(SPAWNT_ARENA_MAX, u32(used));
  heap_set_arena(c, 0, 0);
  heap_set_tag(c, 0);
  const u32 serial = mem_load32(SPAWNT_SERIAL) + 1;
  mem_store32(SPAWNT_SERIAL, serial);
  mem_store32(SPAWNT_ARENA_FREE, 0);
  const u32 e = entry_at(mem_load32(SPAWNT_INDEX));
  mem_store32(e + STE_OBJECT, object);
  mem_store8(e + STE_FREE, 0);
  mem_store8(e + STE_REMOVE, 0);
  mem_storef(e + STE_AGE, 0.0f);
  mem_store32(e + STE_SERIAL, serial);
  mem_store16(object + ST2_LOBJ_SERIAL16, u16(serial));
  const u32 live = mem_load32(SPAWNT_LIVE) + 1;
  mem_store32(SPAWNT_LIVE, live);
  if (s32(live) > s32(mem_load32(SPAWNT_LIVE_MAX))) mem_store32(SPAWNT_LIVE_MAX, live);
  mem_store32(SPAWNT_IDLE, 1);
  mem_store32(SPAWNT_INDEX, u32(-1));
  mem_store32(SPAWNT_FREE, mem_load32(SPAWNT_FREE) - 1);
  mem_store32(SPAWNT_CURSOR, mem_load32(SPAWNT_CURSOR) + 1);
  mem_store32(SPAWNT_BUILDING, 0);
  return object;
}
GUEST_FUNCTION(spawntab_spawn_end, 0x168cd0)

u32 spawntab_spawn(GuestContext& c, u32 instance) {
  spawntab_spawn_begin(c, instance);
  return spawntab_spawn_end(c);
}
GUEST_FUNCTION(spawntab_spawn, 0x168e30)

// An entry despawned already (its object destroyed, the slot not yet reclaimed) is left alone:
// a second despawn would unlink and destroy the object twice.
void spawntab_despawn(GuestContext& c, u32 object) {
  if (object == 0) {
    log_printf(c, SPAWNT_FMT_NULL);
    return;
  }
  const u32 count = entry_count();
  u32 i = 0;
  while (i < count && mem_load32(entry_at(i) + STE_OBJECT) != object) ++i;
  if (i == count) {
    log_printf(c, SPAWNT_FMT_UNKNOWN, mem_load32(object + GOBJ_NAME));
    return;
  }
  const u32 e = entry_at(i);
  if (mem_load8(e + STE_FREE) != 0) return;
  game_objlist_unlink(c, object);
  obj_vcall<void>(c, object, ST2_LOBJ_SLOT_DESTROY);
  const u32 instance = mem_load32(object + SOBJ_INSTANCE);
  mem_store8(instance + SINST_FLAGS2, u8(mem_load8(instance + SINST_FLAGS2) & ~SINST_BOUND));
  mem_store8(e + STE_FREE, 1);
  mem_store8(e + STE_REMOVE, 0);
  mem_storef(e + STE_AGE, 0.0f);
  mem_store32(SPAWNT_LIVE, mem_load32(SPAWNT_LIVE) - 1);
}
GUEST_FUNCTION(spawntab_despawn, 0x168e60)

u32 spawntab_contains(GuestContext&, u32 object) {
  const u32 count = entry_count();
  for (u32 i = 0; i < count; ++i) {
    const u32 e = entry_at(i);
    if (mem_load32(e + STE_OBJECT) == object && mem_load8(e + STE_FREE) == 0 &&
        s32(mem_load32(e + STE_SERIAL)) == s32(s16(mem_load16(object + ST2_LOBJ_SERIAL16))))
      return 1;
  }
  return 0;
}
GUEST_FUNCTION(spawntab_contains, 0x168f50)

u32 spawntab_native_spawn(GuestContext& c, u32 instance) {
  if ((mem_load8(instance + SINST_FLAGS2) & SINST_BOUND) != 0) {
    log_printf(c, SPAWNT_FMT_BOUND, mem_load32(instance + SINST_NAME_TEXT));
    return mem_load32(instance + SINST_NATIVE);
  }
  return spawntab_spawn(c, instance);
}
GUEST_FUNCTION(spawntab_native_spawn, 0x168fb0)

void spawntab_native_request_removal(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  const u32 object = mem_load32(frame.at(0));
  if (object == 0) return;
  const u32 count = entry_count();
  for (u32 i = 0; i < count; ++i)
    if (mem_load32(entry_at(i) + STE_OBJECT) == object) mem_store8(entry_at(i) + STE_REMOVE, 1);
}
GUEST_FUNCTION(spawntab_native_request_removal, 0x169000)

void spawntab_native_despawn(GuestContext& c) {
  GuestFrame frame(c, 16);
  script_pop_native_object(c, frame.at(0));
  spawntab_despawn(c, mem_load32(frame.at(0)));
}
GUEST_FUNCTION(spawntab_native_despawn, 0x169070)

}  // namespace guest

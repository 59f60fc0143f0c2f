// The large object's queue of pending events: up to sixteen (kind, id) entries in posting order,
// raised through the object's own operation, fired by their owners, kind 0 by the next tick, and
// kind-4 timers that run out on their own.
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "guest/system/system.h"

namespace guest {
namespace {

u32 count(u32 o) { return mem_load32(o + LO_EVENT_COUNT); }
u32 entry_at(u32 o, u32 i) { return o + LO_EVENTS + 4 * i; }
u32 kind_of(u32 o, u32 i) { return mem_load16(entry_at(o, i)) & LO_EVENT_KIND_MASK; }
u32 id_of(u32 o, u32 i) { return (mem_load16(entry_at(o, i)) >> LO_EVENT_ID_SHIFT) & LO_EVENT_ID_MASK; }
bool matches(u32 o, u32 i, u32 kind, u32 id) { return kind_of(o, i) == kind && id_of(o, i) == id; }

// Takes entry i out; the later entries move down one place, both halves each. The list never
// holds more than its sixteen slots, whatever the count word says.
void remove_at(u32 o, u32 i) {
  for (u32 j = i + 1; j < count(o) && j < LO_EVENT_SLOTS; ++j)
    mem_store32(entry_at(o, j - 1), mem_load32(entry_at(o, j)));
  mem_store32(o + LO_EVENT_COUNT, count(o) - 1);
}

void fired(GuestContext& c, u32 o, u32 i) { obj_vcall<void>(c, o, LO_SLOT_FIRED, id_of(o, i)); }

// Fires and removes every entry `chosen` picks, in list order; a removal leaves i where it is, so
// the entry moved into its place (and entries a handler appends) are looked at in the same pass.
template <typename Chosen>
void fire_all(GuestContext& c, u32 o, u32 loop_head, Chosen chosen) {
  u32 i = 0;
  while (i < count(o) && i < LO_EVENT_SLOTS) {
    guest_back_edge(c, loop_head);
    if (!chosen(i)) {
      ++i;
      continue;
    }
    fired(c, o, i);
    remove_at(o, i);
  }
}

// Milliseconds of a time in seconds, as the game truncates them into 16 bits.
u32 milliseconds(f32 seconds) { return u32(fpu_cvt_w(fpu_mul(seconds, 1000.0f))) & 0xffff; }

}  // namespace

void lobj_event_post(GuestContext& c, u32 o, u32 kind, u32 id) {
  if (kind == LO_EVENT_TIMER) return;
  for (u32 i = 0; i < count(o) && i < LO_EVENT_SLOTS; ++i)
    if (matches(o, i, kind, id)) return;
  const u32 n = count(o);
  if (n >= LO_EVENT_SLOTS) {
    log_printf(c, LO_EVENTS_FULL_FORMAT, kind, id);
    return;
  }
  mem_store16(entry_at(o, n), u16((kind & LO_EVENT_KIND_MASK) | ((id & LO_EVENT_ID_MASK) << LO_EVENT_ID_SHIFT)));
  mem_store32(o + LO_EVENT_COUNT, n + 1);
  obj_vcall<void>(c, o, LO_SLOT_RAISE, id);
}
GUEST_FUNCTION(lobj_event_post, 0x174160)

void lobj_event_post_delayed(GuestContext& c, u32 o, u32 id, f32 seconds) {
  if (!(seconds > 0.0f) || !(seconds < 65.0f)) return;
  const u32 ms = milliseconds(seconds);
  for (u32 i = 0; i < count(o) && i < LO_EVENT_SLOTS; ++i) {
    if (!matches(o, i, LO_EVENT_TIMER, id)) continue;
    const u32 delay = mem_load16(entry_at(o, i) + 2);
    if (ms > delay) mem_store16(entry_at(o, i) + 2, u16(ms));
    return;
  }
  const u32 n = count(o);
  if (n >= LO_EVENT_SLOTS) {
    log_printf(c, LO_EVENTS_FULL_FORMAT, id, 0);
    return;
  }
  mem_store16(entry_at(o, n), u16(LO_EVENT_TIMER | ((id & LO_EVENT_ID_MASK) << LO_EVENT_ID_SHIFT)));
  mem_store16(entry_at(o, n) + 2, u16(ms));
  mem_store32(o + LO_EVENT_COUNT, n + 1);
  obj_vcall<void>(c, o, LO_SLOT_RAISE, id);
}
GUEST_FUNCTION(lobj_event_post_delayed, 0x174250)

void lobj_event_fire(GuestContext& c, u32 o, u32 kind, u32 id) {
  for (u32 i = 0; i < count(o) && i < LO_EVENT_SLOTS; ++i) {
    guest_back_edge(c, 0x174410);
    if (!matches(o, i, kind, id)) continue;
    fired(c, o, i);
    remove_at(o, i);
  }
}
GUEST_FUNCTION(lobj_event_fire, 0x174410)

void lobj_event_fire_kind(GuestContext& c, u32 o, u32 kind) {
  fire_all(c, o, 0x174510, [&](u32 i) { return kind_of(o, i) == kind; });
}
GUEST_FUNCTION(lobj_event_fire_kind, 0x174510)

void lobj_event_tick(GuestContext& c, u32 o, f32 seconds) {
  lobj_event_fire_kind(c, o, 0);
  const u32 step = milliseconds(seconds);
  u32 i = 0;
  while (i < count(o) && i < LO_EVENT_SLOTS) {
    guest_back_edge(c, 0x1746f0);
    if (kind_of(o, i) != LO_EVENT_TIMER) {
      ++i;
      continue;
    }
    const u32 delay = mem_load16(entry_at(o, i) + 2);
    if (step < delay) {
      mem_store16(entry_at(o, i) + 2, u16(delay - step));
      ++i;
    } else {
      remove_at(o, i);
    }
  }
}
GUEST_FUNCTION(lobj_event_tick, 0x1746f0)

// Fires and removes every entry but those of kind 5, which stay queued in their order.
void lobj_events_flush(GuestContext& c, u32 o) {
  fire_all(c, o, 0x174610, [&](u32 i) { return kind_of(o, i) != LO_EVENT_KEPT; });
}
GUEST_FUNCTION(lobj_events_flush, 0x174610)

u32 lobj_event_is_queued(GuestContext&, u32 o, u32 kind, u32 id) {
  const u32 n = count(o);
  for (u32 i = 0; i < n && i < LO_EVENT_SLOTS; ++i)
    if (matches(o, i, kind, id)) return 1;
  return 0;
}
GUEST_FUNCTION(lobj_event_is_queued, 0x174830)

}  // namespace guest

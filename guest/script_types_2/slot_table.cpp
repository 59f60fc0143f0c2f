// The slot table of recent contacts: the last eight sources that touched an owner, each with the
// owner's clock at its latest contact, so that one blow or touch is acted on only once a second.
// A source is keyed by its address plus the state-change count of the object that drives it (and
// a weapon piece's activation count), so a new state or activation counts as a new source.
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"

namespace guest {

namespace {

u32 slot_at(u32 table, u32 k) { return table + SLOT8_STRIDE * k; }

// The object that drives a contact source: a large object itself, a weapon piece's owner, else 0.
u32 driving_object(GuestContext& c, u32 object, u32* key) {
  if (object == 0) return 0;  // a contact with no source object: key 0, nothing drives it
  if (obj_is_kind_of(c, object, ST2_CLASS_LOBJ)) return object;
  if (obj_is_kind_of(c, object, ST2_CLASS_ST14)) {
    *key += mem_load32(object + ST14_ACTIVATIONS);
    return mem_load32(object + ST14_OWNER);
  }
  return 0;
}

s32 tag_of(GuestContext& c, u32 object) {
  u32 unused = 0;
  const u32 driver = driving_object(c, object, &unused);
  if (driver == 0 || registry_is_kind_of_36f088(c, driver) == 0) return -1;
  return s32(mem_load32(driver + ST2_COBJ_INDEX));
}

}  // namespace

u32 slot8_init(GuestContext& c, u32 table) {
  slot8_reset(c, table);
  return table;
}
GUEST_FUNCTION(slot8_init, 0x1650c0)

void slot8_reset(GuestContext&, u32 table) {
  mem_storef(table + SLOT8_CLOCK, 0.0f);
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {
    mem_store32(slot_at(table, k) + SLOT8_KEY, 0);
    mem_store32(slot_at(table, k) + SLOT8_TAG, u32(-1));
    mem_storef(slot_at(table, k) + SLOT8_TIME, 0.0f);
  }
}
GUEST_FUNCTION(slot8_reset, 0x1650f0)

// A large object without a state runner adds nothing for its state: its key stays its address
// (plus the activation count of a weapon piece it drives).
u32 slot8_key_of(GuestContext& c, u32, u32 object) {
  u32 key = object;
  const u32 driver = driving_object(c, object, &key);
  if (driver != 0) {
    const u32 runner = mem_load32(driver + ST2_LOBJ_RUNNER);
    if (runner != 0) key += mem_load32(runner + ST2_RUNNER_CHANGES);
  }
  return key;
}
GUEST_FUNCTION(slot8_key_of, 0x1654c0)

u32 slot8_none_close(GuestContext& c, u32 table, u32 object) {
  const u32 key = slot8_key_of(c, table, object);
  const f32 clock = mem_loadf(table + SLOT8_CLOCK);
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {
    const u32 s = slot_at(table, k);
    if (mem_load32(s + SLOT8_KEY) == key &&
        fpu_sub(clock, mem_loadf(s + SLOT8_TIME)) <= SLOT8_SAME_WINDOW)
      return 0;
  }
  return 1;
}
GUEST_FUNCTION(slot8_none_close, 0x165180)

void slot8_acquire(GuestContext& c, u32 table, u32 object) {
  const u32 key = slot8_key_of(c, table, object);
  const f32 clock = mem_loadf(table + SLOT8_CLOCK);
  u32 candidate = 0;
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {
    const u32 s = slot_at(table, k);
    if (mem_load32(s + SLOT8_KEY) == key) {
      mem_storef(s + SLOT8_TIME, clock);
      return;
    }
    if (mem_loadf(s + SLOT8_TIME) < mem_loadf(slot_at(table, candidate) + SLOT8_TIME))
      candidate = k;
  }
  const u32 s = slot_at(table, candidate);
  mem_store32(s + SLOT8_KEY, key);
  mem_storef(s + SLOT8_TIME, clock);
  mem_store32(s + SLOT8_TAG, u32(tag_of(c, object)));
}
GUEST_FUNCTION(slot8_acquire, 0x165200)

u32 slot8_other_tag_recent(GuestContext& c, u32 table, u32 object) {
  const s32 own = tag_of(c, object);
  if (own == -1) return 0;
  const f32 clock = mem_loadf(table + SLOT8_CLOCK);
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {
    const u32 s = slot_at(table, k);
    const s32 tag = s32(mem_load32(s + SLOT8_TAG));
    if (tag > 0 && tag != own &&
        fpu_sub(clock, mem_loadf(s + SLOT8_TIME)) < SLOT8_OTHER_WINDOW)
      return 1;
  }
  return 0;
}
GUEST_FUNCTION(slot8_other_tag_recent, 0x165380)

s32 slot8_oldest_tag(GuestContext&, u32 table) {
  f32 best = SLOT8_OLDEST_START;
  s32 result = -1;
  for (u32 k = 0; k < SLOT8_COUNT; ++k) {
    const u32 s = slot_at(table, k);
    const s32 tag = s32(mem_load32(s + SLOT8_TAG));
    if (tag != -1 && mem_loadf(s + SLOT8_TIME) < best) {
      result = tag;
      best = mem_loadf(s + SLOT8_TIME);
    }
  }
  return result;
}
GUEST_FUNCTION(slot8_oldest_tag, 0x165570)

}  // namespace guest

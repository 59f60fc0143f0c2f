// The key level ring: for up to 20 key records a level from 0 to 3, set through one of three
// names; marking a key, clearing the ring, and taking over another controlled object's levels,
// which tells each listening key's owner of the change by the key's event. The key records are
// trigger volumes and the names their events' (co_items.h).
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "runtime/core/bindings.h"

namespace guest {
namespace {

u32 ckr_entry(u32 obj, s32 i) { return obj + CO_KEY_RING + COI_RING_BYTES * u32(i); }

// The level a name stands for, A first, then B, then C; -1 for a name that is none of the three.
s32 ckr_level(GuestContext& c, u32 name) {
  for (u8 level : {COI_LEVEL_A, COI_LEVEL_B, COI_LEVEL_C})
    if (strcmp(c, name, cobj_key_name(level)) == 0) return level;
  return -1;
}

// This object's entry for the key (entries without a key skipped), or -1.
s32 ckr_find(u32 obj, u32 key, bool skip_empty) {
  for (s32 i = 0; i < COI_RING_SIZE; ++i) {
    const u32 k = mem_load32(ckr_entry(obj, i) + COI_RING_KEY);
    if (skip_empty && k == 0) continue;
    if (k == key) return i;
  }
  return -1;
}

}  // namespace

u32 cobj_key_name(u8 level) {
  switch (level) {
    case COI_LEVEL_B: return COI_KEY_NAME_B;
    case COI_LEVEL_C: return COI_KEY_NAME_C;
    default: return COI_KEY_NAME_A;
  }
}

void cobj_key_ring_clear(GuestContext&, u32 obj) {
  for (s32 i = 0; i < COI_RING_SIZE; ++i) {
    mem_store32(ckr_entry(obj, i) + COI_RING_KEY, 0);
    mem_store8(ckr_entry(obj, i) + COI_RING_LEVEL, COI_LEVEL_CLEARED);
  }
  mem_store32(obj + CO_KEY_RING_NEWEST, u32(-1));
}
GUEST_FUNCTION(cobj_key_ring_clear, 0x183220)

void cobj_key_level_mark(GuestContext& c, u32 obj, u32 key, u32 name) {
  const s32 level = ckr_level(c, name);
  if (level < 0) co_refuse(COM_KEY_NAME);
  if (level < 0 || level == COI_LEVEL_C) return;
  const s32 found = ckr_find(obj, key, false);
  if (found >= 0) {
    const u32 at = ckr_entry(obj, found) + COI_RING_LEVEL;
    const u8 stored = mem_load8(at);
    if (stored == COI_LEVEL_CLEARED)
      mem_store8(at, u8(level));
    else if ((stored == COI_LEVEL_B && level == COI_LEVEL_A) || (stored == COI_LEVEL_A && level == COI_LEVEL_B))
      mem_store8(at, COI_LEVEL_CLEARED);
    return;
  }
  s32 newest = s32(mem_load32(obj + CO_KEY_RING_NEWEST));
  if (mem_load32(key + COI_KEY_ADVANCES) != 0) {
    newest = newest + 1 >= COI_RING_SIZE ? 0 : newest + 1;
    mem_store32(obj + CO_KEY_RING_NEWEST, u32(newest));
  }
  // A key that does not advance the ring takes the newest entry; a cleared ring has none.
  if (newest < 0 || newest >= COI_RING_SIZE) return;
  mem_store32(ckr_entry(obj, newest) + COI_RING_KEY, key);
  mem_store8(ckr_entry(obj, newest) + COI_RING_LEVEL, u8(level));
}
GUEST_SLOT(cobj_key_level_mark, COB_VTABLE_ADDRESS, COI_SLOT_KEY_MARK);

// The regroup's partner operation (+440): a character brought to its partner takes over what the
// partner knows of the key records.
void cobj_key_level_merge(GuestContext& c, u32 obj, u32 other) {
  if (registry_is_kind_of_36f088(c, other) == 0) return;
  s32 i = s32(mem_load32(other + CO_KEY_RING_NEWEST));
  if (i < 0 || i >= COI_RING_SIZE) return;
  const u32 bits = trig_object_class_mask(c, obj);
  // At most the ring's 20 entries, newest first.
  for (s32 visited = 0; visited < COI_RING_SIZE; ++visited) {
    const u32 key = mem_load32(ckr_entry(other, i) + COI_RING_KEY);
    if (key == 0) return;
    const u8 theirs = mem_load8(ckr_entry(other, i) + COI_RING_LEVEL);
    const s32 mine_at = ckr_find(obj, key, true);
    const s32 mine = mine_at < 0 ? -1 : mem_load8(ckr_entry(obj, mine_at) + COI_RING_LEVEL);
    s32 level = -1;  // the name's level, -1 for no action
    bool notify = true;
    switch (theirs) {
      case COI_LEVEL_A:
        if (mine < 0 || mine == COI_LEVEL_B || mine == COI_LEVEL_CLEARED) level = COI_LEVEL_A;
        break;
      case COI_LEVEL_C:
        if (mine < 0) level = COI_LEVEL_C, notify = false;
        break;
      case COI_LEVEL_B:
        if (mine < 0 || mine == COI_LEVEL_A || mine == COI_LEVEL_CLEARED) level = COI_LEVEL_B;
        break;
      case COI_LEVEL_CLEARED:
        if (mine == COI_LEVEL_A) level = COI_LEVEL_B;
        if (mine == COI_LEVEL_B) level = COI_LEVEL_A;
        break;
      default: break;
    }
    if (level >= 0) {
      const u32 name = cobj_key_name(u8(level));
      if (notify && trig_volume_test_flags(c, key, bits) != 0) trig_volume_post_event(c, key, name, obj);
      obj_vcall<void>(c, obj, COI_SLOT_KEY_MARK, key, name);
    }
    i = i - 1 < 0 ? COI_RING_SIZE - 1 : i - 1;
    if (i == s32(mem_load32(other + CO_KEY_RING_NEWEST))) return;
  }
}
GUEST_SLOT(cobj_key_level_merge, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_REGROUP_JOIN));

}  // namespace guest

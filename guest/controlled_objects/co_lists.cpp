// The controlled object's three candidate lists: entering and removing keys in lists of 16 or 4
// entries, the object-level operations that act on lists chosen by a selector (with the target
// notice a newly taken candidate receives), and the read side: suppression stamps, membership,
// the pick of the first eligible entry and the choice by lock-on mode.
// A count read from a list is held to the list's capacity before entries are walked, so a
// damaged count cannot send a walk past the record.
#include "guest/controlled_objects/co_targeting.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace co_lists_detail {

u32 entry_at(u32 list, s32 i) { return list + CAND_ENTRIES + CAND_ENTRY_BYTES * u32(i); }

// The list's count, held to [0, capacity].
s32 count_of(u32 list, s32 capacity) {
  const s32 n = s32(mem_load32(list + CAND_COUNT));
  return n < 0 ? 0 : (n > capacity ? capacity : n);
}

void copy_entry(u32 to, u32 from) {
  mem_store32(to + CANDE_KEY, mem_load32(from + CANDE_KEY));
  mem_store32(to + CANDE_SUPPRESS_UNTIL, mem_load32(from + CANDE_SUPPRESS_UNTIL));
  mem_store8(to + CANDE_NO_SIDE, mem_load8(from + CANDE_NO_SIDE));
  mem_store8(to + CANDE_MARK, mem_load8(from + CANDE_MARK));
}

void remove_key(u32 list, u32 key, s32 capacity) {
  const s32 n = count_of(list, capacity);
  s32 w = 0;
  for (s32 r = 0; r < n; ++r) {
    const u32 from = entry_at(list, r);
    if (mem_load32(from + CANDE_KEY) == key) continue;
    if (w != r) copy_entry(entry_at(list, w), from);
    ++w;
  }
  mem_store32(list + CAND_COUNT, u32(w));
}

s32 push_key(GuestContext& c, u32 list, u32 key, s32 at_front, s32 capacity) {
  if (s32(mem_load32(list + CAND_COUNT)) >= capacity) return 0;
  remove_key(list, key, capacity);
  const s32 n = count_of(list, capacity);
  s32 at = n;
  if (at_front != 0) {
    for (s32 i = n - 1; i >= 0; --i) copy_entry(entry_at(list, i + 1), entry_at(list, i));
    at = 0;
  }
  const u32 e = entry_at(list, at);
  mem_store32(e + CANDE_KEY, key);
  mem_store8(e + CANDE_NO_SIDE, obj_find_component(c, key, COB_COMPONENT_SIDE) == 0 ? 1 : 0);
  mem_store8(e + CANDE_MARK, 0);
  mem_storef(e + CANDE_SUPPRESS_UNTIL, 0.0f);
  mem_store32(list + CAND_COUNT, u32(n + 1));
  return 1;
}

void set_value(u32 list, u32 key, f32 time, s32 capacity) {
  for (s32 i = 0; i < count_of(list, capacity); ++i)
    if (mem_load32(entry_at(list, i) + CANDE_KEY) == key)
      mem_storef(entry_at(list, i) + CANDE_SUPPRESS_UNTIL, time);
}

s32 index_of(u32 list, u32 key, s32 capacity) {
  for (s32 i = 0; i < count_of(list, capacity); ++i)
    if (mem_load32(entry_at(list, i) + CANDE_KEY) == key) return i;
  return -1;
}

u32 pick(GuestContext& c, u32 list, u32 owner, u32 index_out, s32 filter, s32 capacity) {
  const f32 now = mem_loadf(COB_FRAME_TIME_B);
  for (s32 i = 0; i < count_of(list, capacity); ++i) {
    const u32 e = entry_at(list, i), key = mem_load32(e + CANDE_KEY);
    if (mem_loadf(e + CANDE_SUPPRESS_UNTIL) >= now) continue;
    // Each capacity has its own copy of the candidate test.
    const u32 ok = capacity == CAND4_CAPACITY ? cand_list4_candidate_ok(c, list, owner, key)
                                              : cand_list_candidate_ok(c, list, owner, key);
    if (ok == 0) continue;
    const u8 no_side = mem_load8(e + CANDE_NO_SIDE);
    if ((filter == 1 && no_side != 0) || (filter == 2 && no_side == 0)) continue;
    if (index_out != 0) mem_store32(index_out, u32(i));
    return key;
  }
  if (index_out != 0) mem_store32(index_out, u32(-1));
  return 0;
}

u32 list0(u32 o) { return o + CO_CAND_LIST0; }
u32 list1(u32 o) { return o + CO_CAND_LIST1; }
u32 list2(u32 o) { return o + CO_CAND_LIST2; }

// Drops the object's target link when it holds the key (no notices, lock cleared).
void drop_link_to(GuestContext& c, u32 o, u32 key) {
  const u32 link = mem_load32(o + COB_TARGET_LINK);
  if (link != 0 && mem_load32(link + OKQ_TARGET) == key) objkind_force_target(c, link, 0, 0, 0);
}

}  // namespace co_lists_detail

using namespace co_lists_detail;

s32 cand_list_push(GuestContext& c, u32 list, u32 key, s32 at_front) {
  return push_key(c, list, key, at_front, CAND_CAPACITY);
}
GUEST_FUNCTION(cand_list_push, 0x183bc0)

s32 cand_list4_push(GuestContext& c, u32 list, u32 key, s32 at_front) {
  return push_key(c, list, key, at_front, CAND4_CAPACITY);
}

void cand_list_remove(GuestContext&, u32 list, u32 key) { remove_key(list, key, CAND_CAPACITY); }
GUEST_FUNCTION(cand_list_remove, 0x183b50)

void cand_list4_remove(GuestContext&, u32 list, u32 key) { remove_key(list, key, CAND4_CAPACITY); }
GUEST_FUNCTION(cand_list4_remove, 0x183e10)

u32 cobj_lists_push(GuestContext& c, u32 o, u32 key, s32 selector, s32 at_front) {
  s32 changed = 0;
  switch (selector) {
    case CAND_SELECT_ALL:
      changed |= cand_list_push(c, list0(o), key, at_front);
      changed |= cand_list_push(c, list1(o), key, at_front);
      changed |= cand_list4_push(c, list2(o), key, at_front);
      break;
    case CAND_SELECT_0: changed = cand_list_push(c, list0(o), key, at_front); break;
    case CAND_SELECT_1: changed = cand_list_push(c, list1(o), key, at_front); break;
    default:
      changed |= cand_list4_push(c, list2(o), key, at_front);
      changed |= cand_list_push(c, list1(o), key, at_front);
      break;
  }
  if (changed != 0) okq_notify(c, key, o, CAND_NOTICE_TAKEN);
  return changed != 0 ? 1 : 0;
}
GUEST_FUNCTION(cobj_lists_push, 0x180de0)

void cobj_lists_remove(GuestContext& c, u32 o, u32 key, s32 selector) {
  drop_link_to(c, o, key);
  switch (selector) {
    case CAND_SELECT_ALL:
      cand_list_remove(c, list0(o), key);
      cand_list_remove(c, list1(o), key);
      cand_list4_remove(c, list2(o), key);
      break;
    case CAND_SELECT_0: cand_list_remove(c, list0(o), key); break;
    case CAND_SELECT_1: cand_list_remove(c, list1(o), key); break;
    default:
      cand_list_remove(c, list1(o), key);
      cand_list4_remove(c, list2(o), key);
      break;
  }
}
GUEST_FUNCTION(cobj_lists_remove, 0x180f60)

void cobj_lists_clear(GuestContext& c, u32 o, s32 selector) {
  switch (selector) {
    case CAND_SELECT_ALL:
      for (const u32 list : {list0(o), list1(o), list2(o)}) mem_store32(list + CAND_COUNT, 0);
      break;
    case CAND_SELECT_0: mem_store32(list0(o) + CAND_COUNT, 0); break;
    case CAND_SELECT_1:
      mem_store32(list1(o) + CAND_COUNT, 0);
      for (s32 i = 0; i < count_of(list2(o), CAND4_CAPACITY); ++i)
        cand_list_push(c, list1(o), mem_load32(entry_at(list2(o), i) + CANDE_KEY), 0);
      break;
    default:
      for (s32 i = 0; i < count_of(list2(o), CAND4_CAPACITY); ++i)
        cand_list_remove(c, list1(o), mem_load32(entry_at(list2(o), i) + CANDE_KEY));
      mem_store32(list2(o) + CAND_COUNT, 0);
      break;
  }
}
GUEST_FUNCTION(cobj_lists_clear, 0x180b70)

void cobj_lists_forget(GuestContext& c, u32 o, u32 key) {
  drop_link_to(c, o, key);
  cand_list_remove(c, list0(o), key);
  cand_list_remove(c, list1(o), key);
  cand_list4_remove(c, list2(o), key);
}

void cobj_lists_suppress(GuestContext& c, u32 o, u32 key, f32 seconds) {
  const f32 t = fpu_add(mem_loadf(COB_FRAME_TIME_B), seconds);
  drop_link_to(c, o, key);
  cand_list_set_value(c, list0(o), key, t);
  cand_list_set_value(c, list1(o), key, t);
  cand_list4_set_value(c, list2(o), key, t);
}
GUEST_FUNCTION(cobj_lists_suppress, 0x180d50)

// The extra candidate list's own removal (with its let-go notices) belongs to that list's
// module and follows the three lists here once it is built.
void cobj_forget_object(GuestContext& c, u32 o, u32 key) {
  cobj_lists_forget(c, o, key);
  cobj_extra_remove(c, o, key);
}
GUEST_FUNCTION(cobj_forget_object, 0x180ce0)

u32 cobj_list2_contains(GuestContext& c, u32 o, u32 key) { return cand_list4_contains(c, list2(o), key); }
GUEST_FUNCTION(cobj_list2_contains, 0x180f50)

// ---- read side ----

void cand_list_set_value(GuestContext&, u32 list, u32 key, f32 time) {
  set_value(list, key, time, CAND_CAPACITY);
}
GUEST_FUNCTION(cand_list_set_value, 0x1838a0)

void cand_list4_set_value(GuestContext&, u32 list, u32 key, f32 time) {
  set_value(list, key, time, CAND4_CAPACITY);
}
GUEST_FUNCTION(cand_list4_set_value, 0x183630)

u32 cand_list_contains(GuestContext&, u32 list, u32 key) {
  return index_of(list, key, CAND_CAPACITY) >= 0 ? 1 : 0;
}

u32 cand_list4_contains(GuestContext&, u32 list, u32 key) {
  return index_of(list, key, CAND4_CAPACITY) >= 0 ? 1 : 0;
}

s32 cand_list_index_of(GuestContext&, u32 list, u32 key) { return index_of(list, key, CAND_CAPACITY); }

u32 cand_list_pick(GuestContext& c, u32 list, u32 owner, u32 index_out, s32 filter) {
  return pick(c, list, owner, index_out, filter, CAND_CAPACITY);
}

u32 cand_list4_pick(GuestContext& c, u32 list, u32 owner, u32 index_out, s32 filter) {
  return pick(c, list, owner, index_out, filter, CAND4_CAPACITY);
}

u32 cand_list_candidate_ok(GuestContext& c, u32, u32 owner, u32 candidate) {
  if (owner == 0) return 1;
  if (obj_vcall<u32>(c, owner, COB_SLOT_ACCEPT, candidate) == 0) return 0;
  const u32 def = mem_load32(owner + COB_DEFINITION);
  if (def == 0) return 1;
  const u32 body = obj_find_component(c, candidate, COB_COMPONENT_BODY);
  if (body == 0) return 1;
  const f32 size = mem_loadf(owner + COB_SECTOR_SIZE);
  const f32 angle = fpu_mul(mem_loadf(def + COB_DEF_SECTOR_ANGLE), COB_DEG_TO_RAD);
  return coll_body_cylinder_sector_test(c, body, owner + COB_POSITION, 1, mem_loadf(owner + COB_HEADING),
                                        size, size, angle) != 0
             ? 1
             : 0;
}

u32 cand_list4_candidate_ok(GuestContext& c, u32 list, u32 owner, u32 candidate) {
  return cand_list_candidate_ok(c, list, owner, candidate);
}

u32 cobj_pick_from_lists(GuestContext& c, u32 o, s32 mode) {
  const u32 index = o + CO_LOCKON_INDEX;
  u32 r;
  bool fall_back;
  switch (mode) {
    case 2: return cand_list4_pick(c, list2(o), o, index, 0);
    case 1: {
      const bool plain = mem_load8(o + CO_PICK_PLAIN_OK) != 0, comp12 = mem_load8(o + CO_PICK_COMP12_OK) != 0;
      const s32 filter = !plain ? 1 : (!comp12 ? 2 : 0);
      r = cand_list_pick(c, list1(o), o, index, filter);
      fall_back = r == 0 && comp12;
      break;
    }
    case 0:
      r = cand_list_pick(c, list0(o), o, index, 0);
      fall_back = r == 0;
      break;
    default: return 0;
  }
  if (!fall_back) return r;
  return s32(mem_load32(o + CO_EXTRA_COUNT)) > 0 ? mem_load32(o + CO_EXTRA_TARGETS) : 0;
}

}  // namespace guest

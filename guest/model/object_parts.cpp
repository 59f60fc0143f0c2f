// Parts of the model object: pooled part records created from the descriptor blocks of the
// animation resource, matched so none is made twice, found by key and released together; and
// the one-word event a direct animation start sends to the owner.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"

namespace guest {

namespace object_parts_detail {

// The part table entries below the count (read again for every step), null entries skipped.
template <typename Fn>
bool for_each_part(GuestContext& c, u32 obj, u32 loop_head, Fn fn) {
  for (u32 i = 0; s32(i) < s32(mem_load32(obj + MO_PART_COUNT)); ++i, guest_back_edge(c, loop_head)) {
    const u32 part = mem_load32(obj + MO_PARTS + 4 * i);
    if (part != 0 && fn(part)) return true;
  }
  return false;
}

}  // namespace object_parts_detail

u32 model_obj_part_missing(GuestContext& c, u32 obj, u32 d) {
  const bool found = object_parts_detail::for_each_part(c, obj, 0x233ce0, [&](u32 part) {
    return collider_matches(c, part, mem_load32(d + PDESC_KEY), d + PDESC_POS, mem_load32(d + PDESC_KIND),
                            mem_loadf(d + PDESC_VALUE)) != 0;
  });
  return found ? 0 : 1;
}

void model_obj_create_parts(GuestContext& c, u32 obj, u32 block) {
  const s32 n = s32(mem_load32(block + PBLOCK_COUNT));
  if (n <= 0) return;
  const u32 first = block + mem_load32(block + PBLOCK_FIRST);
  const u32 owner = mem_load32(obj + MO_OWNER);
  for (s32 k = 0; k < n; ++k, guest_back_edge(c, 0x233ce0)) {
    const u32 d = first + PDESC_BYTES * u32(k);
    if (model_obj_part_missing(c, obj, d) == 0) continue;
    const u32 kind = mem_load32(d + PDESC_KIND);
    const u32 part = collider_alloc(c, mem_load32(d + PDESC_KEY), d + PDESC_POS, kind,
                                    mem_load32(owner + GOBJ_NAME), mem_loadf(d + PDESC_VALUE));
    if (part == 0) continue;  // the pool is empty: nothing to store or tell
    const u32 count = mem_load32(obj + MO_PART_COUNT);
    if (s32(count) >= s32(MO_MAX_PARTS)) {
      // No room in the table: the part goes back to the pool instead of staying taken.
      collider_free(c, part);
      continue;
    }
    mem_store32(obj + MO_PARTS + 4 * count, part);
    mem_store32(obj + MO_PART_COUNT, count + 1);
    obj_vcall<void>(c, part, PART_SLOT_CREATED, owner, kind);
  }
}

u32 model_obj_has_part(GuestContext& c, u32 obj, u32 key) {
  return object_parts_detail::for_each_part(
             c, obj, 0x235510, [&](u32 part) { return mem_load32(part + PART_KEY) == key; })
             ? 1
             : 0;
}
GUEST_FUNCTION(model_obj_has_part, 0x235510)

void model_obj_collect_parts(GuestContext& c, u32 obj, u32 list, u32 key, u32 word) {
  object_parts_detail::for_each_part(c, obj, 0x235460, [&](u32 part) {
    if (mem_load32(part + PART_KEY) == key) soft_collide_add(c, list, part, word);
    return false;
  });
}
GUEST_FUNCTION(model_obj_collect_parts, 0x235460)

void model_obj_release_parts(GuestContext& c, u32 obj) {
  object_parts_detail::for_each_part(c, obj, 0x2351c0, [&](u32 part) {
    obj_vcall<void>(c, part, PART_SLOT_RELEASE);
    collider_free(c, part);
    return false;
  });
  mem_store32(obj + MO_PART_COUNT, 0);
}
GUEST_FUNCTION(model_obj_release_parts, 0x2351c0)

void model_obj_signal_owner(GuestContext& c, u32 obj) {
  GuestFrame frame(c, 16);
  const u32 rec = frame.at(0);
  mem_store32(rec, MO_SIGNAL_TABLE);
  const u32 owner = mem_load32(obj + MO_OWNER);
  obj_ensure_helpers(c, owner);
  // An owner the helper pool had no helper left for has nobody to tell.
  const u32 link = mem_load32(owner + GOBJ_LINK_HELPER);
  if (link == 0) return;
  cxx_vcall<void>(c, mem_load32(link + 4), RECEIVER_SLOT_EVENT, rec);
}

void model_obj_for_each_anim_entry(GuestContext& c, u32 obj) {
  // No animation holder, or none the directory made of its class, has no entries; nor has a
  // resource that fails its checks (the model's instance took none of it either).
  const u32 r = model_sound_anim_resource(mem_load32(obj + MO_ANIM_HOLDER));
  if (r == 0) return;
  for (u32 i = 0; i < anim_res_list84_count(c, r); ++i, guest_back_edge(c, 0x233ce0)) {
    const u32 entry = anim_res_list84_entry(c, r, s32(i));
    if (entry != 0) model_obj_create_parts(c, obj, entry);
  }
}
GUEST_FUNCTION(model_obj_for_each_anim_entry, 0x233ce0)

}  // namespace guest

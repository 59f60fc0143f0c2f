// The questions asked before a large object attacks, aims at or follows another object: may it
// act against the other (hostility by filter, group, class, side and liveness), may it take the
// other as a target, does a point lie in its view cone and range; its aim point and the object
// it is linked to.
#include "guest/large_object/lobj_actions.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"

namespace guest {
namespace {

bool flag_set(u32 o, u32 byte, u8 bit) { return (mem_load8(o + byte) & bit) != 0; }

// The tests made of every other class: same side, or self barred from the others.
bool barred(GuestContext& c, u32 other, u32 self) {
  return obj_same_side(c, other, self) != 0 || lobj_flag489_bit4_if_inactive(c, self) != 0;
}

}  // namespace

u32 lobj_target_test(GuestContext& c, u32 s, u32 o) {
  const u32 component = mem_load32(s + LO_COMPONENT);
  if (component != 0 && registry_active_by_object(c, s) == 0 && bctl_accepts_object(c, component, o) == 0)
    return 0;
  const u32 group = mem_load32(s + LO_TARGET_GROUP);
  if (group != 0 && !(obj_is_kind_of(c, o, LO_CLASS) && mem_load32(o + LO_GROUP) == group)) return 0;
  if (obj_is_kind_of(c, o, LO_CLASS)) {
    if (lobj_is_alive(c, o) == 0) return 0;
    const u32 same = obj_same_side(c, o, s);
    const u32 controlled = registry_is_kind_of_36f088(c, o);
    const bool sided = objclass_side_of(c, o) != 0 && objclass_side_of(c, s) != 0;
    if (same != 0) return 0;
    if (controlled == 0 ? lobj_flag489_bit4_if_inactive(c, s) != 0 : lobj_flag489_bit3_if_inactive(c, s) != 0)
      return 0;
    if (obj_vcall<u32>(c, o, LOACT_SLOT_OTHER_ALLOWS, s) == 0) return 0;
    if (sided && mem_load8(state_handlers::SIDE_OPTION) == 0) return 0;
    return obj_vcall<u32>(c, o, LOACT_SLOT_OTHER_REFUSES) == 0 ? 1 : 0;
  }
  if (obj_is_kind_of(c, o, LOACT_CLASS_PROP)) return barred(c, o, s) ? 0 : mem_load8(o + LOACT_PROP_ANSWER);
  if (obj_is_kind_of(c, o, LOACT_CLASS_PUSH)) {
    if (barred(c, obj_helper_subobject(c, o), s)) return 0;
    return registry_active_by_object(c, s) != 0
               ? obj_vcall<u32>(c, o, LOACT_SLOT_OTHER_ACCEPT, s)
               : 0;
  }
  if (obj_is_kind_of(c, o, LOACT_CLASS_DRIVER)) return barred(c, o, s) ? 0 : 1;
  if (obj_is_kind_of(c, o, LOACT_CLASS_ST51)) return registry_active_by_object(c, s);
  return 0;
}
GUEST_FUNCTION(lobj_target_test, 0x1739a0)

// A controlled object is looked up in the registry, and taken whatever the lookup gives.
u32 lobj_targetable_test(GuestContext& c, u32 s, u32 o) {
  if (flag_set(s, LO_F488, LO_F488_SUSPENDED)) return 0;
  if (!flag_set(s, LO_F490, LOACT_F490_MAY_TARGET)) return 0;
  if (!obj_is_kind_of(c, o, CONTROLLED_OBJECT_CLASS)) return 1;
  if (!flag_set(s, LO_F492, LOACT_F492_TAKE_CONTROLLED)) return 0;
  registry_active_by_object(c, o);
  return 1;
}
GUEST_FUNCTION(lobj_targetable_test, 0x173800)

// The bearing is wrapped into [-pi, pi); a difference too large for a turn to change it is
// taken as it is.
u32 lobj_point_in_cone(GuestContext& c, u32 o, u32 point, f32 facing, f32 range, f32 height, f32 width) {
  const f32 dx = fpu_sub(mem_loadf(o + LO_POSITION), mem_loadf(point));
  const f32 dy = fpu_sub(mem_loadf(o + LO_POSITION + 4), mem_loadf(point + 4));
  const f32 dz = fpu_sub(mem_loadf(o + LO_POSITION + 8), mem_loadf(point + 8));
  if (!(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)) < fpu_mul(range, range))) return 0;
  if (!(std::fabs(dz) < height)) return 0;
  if (width >= MATH_TWO_PI) return 1;
  const f32 half = fpu_mul(width, 0.5f);
  const f32 a = fpu_sub(mem_loadf(point), mem_loadf(o + LO_POSITION));
  const f32 b = fpu_sub(mem_loadf(point + 4), mem_loadf(o + LO_POSITION + 4));
  f32 d = fpu_sub(math_atan2_approx(fpu_neg(a), b), facing);
  while (d < MATH_PI) {
    const f32 next = fpu_add(d, MATH_TWO_PI);
    if (next == d) break;
    d = next;
    guest_back_edge(c, 0x1734f0);
  }
  while (!(d < MATH_PI)) {
    const f32 next = fpu_sub(d, MATH_TWO_PI);
    if (next == d) break;
    d = next;
    guest_back_edge(c, 0x1734f0);
  }
  return half > std::fabs(d) ? 1 : 0;
}
GUEST_FUNCTION(lobj_point_in_cone, 0x1734f0)

void lobj_set_aim_point(GuestContext&, u32 o, u32 point) {
  if (point == 0) {
    lobj_clear_bits(o, LO_F493, LOACT_F493_AIM_POINT);
    return;
  }
  lobj_set_bits(o, LO_F493, LOACT_F493_AIM_POINT);
  for (u32 k = 0; k < 16; k += 4) mem_store32(o + LOACT_AIM_POINT + k, mem_load32(point + k));
}
GUEST_FUNCTION(lobj_set_aim_point, 0x171370)

u32 lobj_get_aim_point(GuestContext& c, u32 o, u32 out) {
  if (flag_set(o, LO_F493, LOACT_F493_AIM_POINT)) {
    for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(o + LOACT_AIM_POINT + k));
    return 1;
  }
  const u32 link = mem_load32(o + LO_TARGET_LINK);
  if (link == 0) return 0;
  return objkind_target_reach_point(c, link, out) != 0 ? 1 : 0;
}
GUEST_FUNCTION(lobj_get_aim_point, 0x1713c0)

void lobj_set_linked_object(GuestContext& c, u32 s, u32 l) {
  lobj_clear_bits(s, LO_F492, LOACT_F492_TRACKED_LINK);
  if (l != 0 && obj_is_kind_of(c, l, LO_CLASS) && flag_set(l, LO_F494, LOACT_F494_TRACKED_SPAWN))
    lobj_set_bits(s, LO_F492, LOACT_F492_TRACKED_LINK);
  mem_store32(s + LO_LINKED, l);
}
GUEST_FUNCTION(lobj_set_linked_object, 0x172200)

u32 lobj_get_linked_object(GuestContext& c, u32 s) {
  const u32 l = mem_load32(s + LO_LINKED);
  if (l != 0 && flag_set(s, LO_F492, LOACT_F492_TRACKED_LINK) && spawntab_contains(c, l) == 0) return 0;
  const u32 def = mem_load32(s + LO_DEFINITION);
  if (def != 0 && l != 0 && mem_load32(def + LOACT_DEF_LINK_CHECK) != 0 &&
      flag_set(l, LO_F488, LOACT_F488_LINKED_GONE))
    return 0;
  return l;
}
GUEST_FUNCTION(lobj_get_linked_object, 0x172160)

}  // namespace guest

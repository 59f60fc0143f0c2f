// Module C, third part: natives that make one object hold, carry, target or place another:
// holders and carried frames, the component's target and links, the nearest member of a chain,
// a notice to every object in a sphere, an object's plane, and placement relative to an object.
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_natives/lobj_natives.h"

namespace guest {

// ScriptType12's operations (guest/script_types_5; its header's class constants meet this
// library's by name in the unity batches).
void st12_get_frame_turned(GuestContext& c, u32 object, u32 out);
void st12_set_anchor_object(GuestContext& c, u32 object, u32 anchor);
void st12_arm_proximity(GuestContext& c, u32 object, f32 distance);
void st12_push_speed_profile(GuestContext& c, u32 object, f32 near_speed, f32 turn_base);
void st12_set_track_offset_matrix(GuestContext& c, u32 object, u32 m);
void st12_set_offset_matrix_b(GuestContext& c, u32 object, u32 m);
void st12_set_notify_instance(GuestContext& c, u32 object, u32 instance);
void st12_set_param_1(GuestContext& c, u32 object, f32 value);
void st12_set_param_2(GuestContext& c, u32 object, f32 value);
void st12_set_param_3(GuestContext& c, u32 object, f32 value);
// ScriptType39's (guest/script_types_4, whose header's names meet this library's in the same way).
void st39_anchor(GuestContext& c, u32 path, u32 m);
void st39_set_end_listener(GuestContext& c, u32 object, u32 listener);
void st39_frame_transform(GuestContext& c, u32 path, u32 m, f32 t);

namespace lobj_carry_natives_detail {

using namespace natives;

// BodyScan (188 bytes): point, radius, mask, count and the owners found.
constexpr u32 SPHERE_MASK = 7, SPHERE_NOTICE = 157;
constexpr s32 HOLD_EVENT = 222, TAKE_EVENT = 223;
constexpr u32 EVENT_KIND_HOLD = 5, MATRIX_BYTES = 64;

// Plane +2048 = (n, -(position . n) + the definition's plane offset). Without a definition the
// plane is left as it was.
void set_plane(u32 object, u32 n) {
  const u32 def = native_definition(object, "a plane native");
  if (def == 0) return;
  const f32 d = dot3(object + GOBJ_POSITION, n);
  const f32 w = fpu_add(fpu_neg(d), mem_loadf(def + LDEF_PLANE_OFFSET));
  for (u32 k = 0; k < 12; k += 4) mem_store32(object + LOBJ_PLANE + k, mem_load32(n + k));
  mem_storef(object + LOBJ_PLANE + 12, w);
}

// The large object's component, or 0 (also for another class).
u32 component_of(GuestContext& c, u32 object) {
  return native_is_kind(c, object, LOBJ_CLASS) ? mem_load32(object + LOBJ_AWARENESS) : 0;
}

// The script instance of the object that one of the component's links names, or 0.
void push_component_link(GuestContext& c, u32 field) {
  NativeArgs a(c);
  const u32 comp = component_of(c, a.object());
  const u32 linked = comp != 0 ? mem_load32(comp + field) : 0;
  script_push_instance(c, linked != 0 ? mem_load32(linked + SCRIPTABLE_INSTANCE) : 0);
}

void copy_matrix(u32 dst, u32 src) {
  for (u32 k = 0; k < MATRIX_BYTES; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

}  // namespace lobj_carry_natives_detail

using namespace lobj_carry_natives_detail;

void nat_lobj_set_plane(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), n = a.vector();
  if (native_is_kind(c, object, LOBJ_CLASS)) set_plane(object, n);
}
GUEST_FUNCTION(nat_lobj_set_plane, 0x1a5030)

void nat_lobj_set_plane_euler(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), angles = a.vector();
  if (!native_is_kind(c, object, LOBJ_CLASS)) return;
  const u32 r = a.space(64), p = a.space(16), n = a.space(16);
  mat4_identity(c, r);
  mat4_prerotate_euler(c, r, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  mem_storef(p, 0.0f);
  mem_storef(p + 4, -1.0f);
  mem_storef(p + 8, 0.0f);
  mem_storef(p + 12, 1.0f);
  mat4_transform_point_persp(c, n, r, p);
  set_plane(object, n);
}
GUEST_FUNCTION(nat_lobj_set_plane_euler, 0x1a50f0)

// While no member is held each one is taken; among equal distances the earlier one stays.
void nat_st16_nearest_in_chain(GuestContext& c) {
  NativeArgs a(c);
  const u32 first = a.object(), b = a.object();
  u32 best = 0;
  if (first != 0 && b != 0 && obj_is_kind_of(c, first, ST16_CLASS)) {
    f32 best_d = f32_from_bits(0x7f7fffff);
    u32 m = first;
    do {
      f32 d = 0.0f;
      for (u32 k = 0; k < 12; k += 4) {
        const f32 x = fpu_sub(mem_loadf(b + GOBJ_POSITION + k), mem_loadf(m + GOBJ_POSITION + k));
        d = fpu_add(d, fpu_mul(x, x));
      }
      if (best == 0 || d < best_d) {
        best = mem_load32(m + SCRIPTABLE_INSTANCE);
        best_d = d;
      }
      m = mem_load32(m + ST16_NEXT);
      guest_back_edge(c, 0x1a5580);
    } while (m != 0 && m != first);
  }
  script_push_instance(c, best);
}
GUEST_FUNCTION(nat_st16_nearest_in_chain, 0x1a5580)

void nat_lobj_comp_set_target(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const f32 fx = a.real(), fy = a.real();
  const u8 flag = a.flag();
  if (x == 0 || y == 0) return;
  const u32 comp = component_of(c, x);
  if (comp != 0) bctl_set_area(c, comp, y, u32(flag), fx, fy);
}
GUEST_FUNCTION(nat_lobj_comp_set_target, 0x1a5680)

void nat_lobj_comp_clear_target(GuestContext& c) {
  NativeArgs a(c);
  const u32 comp = component_of(c, a.object());
  if (comp != 0) bctl_set_area(c, comp, 0u, 0u, 0.0f, 0.0f);
}
GUEST_FUNCTION(nat_lobj_comp_clear_target, 0x1a5730)

// The held object's events and the holder's operation go through their tables: without either
// nothing is held or let go. The held object's holder words and body, and the holder's held word
// and hold operation, are a large object's: an object of another class is held by nothing and
// holds nothing.
void nat_lobj_attach_to_holder(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const u8 attach = a.flag();
  const s32 slot = a.integer();
  a.flag();
  constexpr const char* NAME = "nat_lobj_attach_to_holder";
  if (!native_is_kind(c, x, LOBJ_CLASS, NAME) || !native_is_kind(c, y, LOBJ_CLASS, NAME) ||
      !native_has_table(x, NAME) || !native_has_table(y, NAME))
    return;
  if (attach == 0) {
    lobj_event_fire(c, x, EVENT_KIND_HOLD, HOLD_EVENT);
    lobj_body_switch(c, x, 0u, 0u);
    if (mem_load32(y + LOBJ_HELD) == x) mem_store32(y + LOBJ_HELD, 0);
  } else {
    lobj_event_post(c, x, EVENT_KIND_HOLD, HOLD_EVENT);
    lobj_body_switch(c, x, y, u32(slot));
    obj_vcall<void>(c, y, LOP_HOLD, x);
  }
}
GUEST_FUNCTION(nat_lobj_attach_to_holder, 0x1a5bb0)

void nat_lobj_grab_or_release(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const u8 take = a.flag();
  // The events and the take and release are a large object's, through its table: an object of
  // another class, or a table without them, is called nothing.
  constexpr const char* NAME = "nat_lobj_grab_or_release";
  if (!native_is_kind(c, x, LOBJ_CLASS, NAME) ||
      !native_has_operation(x, take == 0 ? LO_SLOT_FIRED : LO_SLOT_RAISE, NAME, LO_VTABLE) ||
      !native_has_operation(x, take == 0 ? LOP_RELEASE : LOP_TAKE, NAME) ||
      !native_has_table(y, NAME))
    return;
  if (take == 0) {
    lobj_event_fire(c, x, EVENT_KIND_HOLD, TAKE_EVENT);
    obj_vcall<void>(c, x, LOP_RELEASE, 0u, 1u, 0.0f);
  } else {
    lobj_event_post(c, x, EVENT_KIND_HOLD, TAKE_EVENT);
    obj_vcall<void>(c, x, LOP_TAKE, y, 0.0f);
  }
}
GUEST_FUNCTION(nat_lobj_grab_or_release, 0x1a5cc0, 0x1a5dc0)

void nat_lobj_release(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  // The release is a large object's operation: another class's table holds its own there.
  if (native_is_kind(c, x, LOBJ_CLASS, "nat_lobj_release") &&
      native_has_operation(x, LOP_RELEASE, "nat_lobj_release") &&
      native_has_table(y, "nat_lobj_release"))
    obj_vcall<void>(c, x, LOP_RELEASE, y, 0u, 0.0f);
}
GUEST_FUNCTION(nat_lobj_release, 0x1a5d70)

void nat_sphere_notify(GuestContext& c) {
  NativeArgs a(c);
  const u32 centre = a.vector();
  const f32 radius = a.real();
  const u32 scan = a.space(BSCAN_BYTES);
  for (u32 k = 0; k < 12; k += 4) mem_store32(scan + BSCAN_POINT + k, mem_load32(centre + k));
  mem_storef(scan + BSCAN_RADIUS, radius);
  mem_store32(scan + BSCAN_MASK, SPHERE_MASK);
  mem_store32(scan + BSCAN_COUNT, 0);
  pool384_collect_sphere(c, BODY_POOL, scan);
  // A body without an owner, or an owner without its table, is no hit to tell; the notice is a
  // large object's event (its raise operation), which no other class's table holds there.
  for (u32 i = 0; i < mem_load32(scan + BSCAN_COUNT) && i < BSCAN_MAX; ++i) {
    const u32 hit = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    if (native_found_object(hit, "nat_sphere_notify", "hit's owner") &&
        native_is_kind(c, hit, LOBJ_CLASS, "nat_sphere_notify"))
      obj_vcall<void>(c, hit, LOP_216, SPHERE_NOTICE);
  }
}
GUEST_FUNCTION(nat_sphere_notify, 0x1a5e00)

void nat_lobj_comp_set_link12(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object();
  const u32 comp = component_of(c, x);
  if (comp != 0) mem_store32(comp + LCOMP_LINK12, y);
}
GUEST_FUNCTION(nat_lobj_comp_set_link12, 0x1a5f10)

void nat_lobj_comp_get_link12(GuestContext& c) { push_component_link(c, LCOMP_LINK12); }
GUEST_FUNCTION(nat_lobj_comp_get_link12, 0x1a5f90)

void nat_lobj_comp_get_link4(GuestContext& c) { push_component_link(c, LCOMP_LINK4); }
GUEST_FUNCTION(nat_lobj_comp_get_link4, 0x1a6270)

// The first two objects are tested for 0 and for their tables (which the hand-over calls
// through); the first, whose take and release operations are called, must be a large object, the
// second, whose frame and end listener are set, a timed path.
void nat_lobj_hand_over(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object(), z = a.object();
  constexpr const char* NAME = "nat_lobj_hand_over";
  if (!native_is_kind(c, x, LOBJ_CLASS, NAME) || !native_is_kind(c, y, TIMED_PATH_CLASS, NAME) ||
      !native_has_table(x, NAME) || !native_has_table(y, NAME))
    return;
  const u32 m = a.space(64);
  copy_matrix(m, x + GOBJ_MATRIX);
  if (obj_is_kind_of(c, x, ST12_CLASS)) st12_get_frame_turned(c, x, m);
  mat4_prerotate_z(c, m, MATH_PI);
  st39_anchor(c, y, m);
  st39_set_end_listener(c, y, z);
  lobj_event_post(c, x, EVENT_KIND_HOLD, TAKE_EVENT);
  if (obj_vcall<u32>(c, x, LOP_CARRIED) == 0)
    obj_vcall<void>(c, x, LOP_TAKE, y, 0.0f);
  else
    obj_vcall<void>(c, x, LOP_RELEASE, y, 0u, 0.0f);
}
GUEST_FUNCTION(nat_lobj_hand_over, 0x1a64d0)

void nat_st12_set_floats2880(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 p = a.real(), q = a.real(), r = a.real();
  if (!native_is_kind(c, object, ST12_CLASS)) return;
  st12_set_param_1(c, object, p);
  st12_set_param_2(c, object, q);
  st12_set_param_3(c, object, r);
}
GUEST_FUNCTION(nat_st12_set_floats2880, 0x1a6a80)

void nat_st12_start_blend(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 p = a.real(), q = a.real();
  if (native_is_kind(c, object, ST12_CLASS)) st12_push_speed_profile(c, object, p, q);
}
GUEST_FUNCTION(nat_st12_start_blend, 0x1a6b20)

void nat_st12_set_float2712(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const f32 p = a.real();
  if (native_is_kind(c, object, ST12_CLASS)) st12_arm_proximity(c, object, p);
}
GUEST_FUNCTION(nat_st12_set_float2712, 0x1a6ba0)

// A null first object has no matrix to take the placement: nothing is done for it.
void nat_obj_place_relative(GuestContext& c) {
  NativeArgs a(c);
  const u32 x = a.object(), y = a.object(), offset = a.vector(), angles = a.vector();
  // Neither object may lack its table, which the placement calls through.
  if (!native_has_table(x, "nat_obj_place_relative") ||
      (y != 0 && !native_has_table(y, "nat_obj_place_relative")))
    return;
  const u32 f = a.space(64), l = a.space(64), p = a.space(64);
  const bool y_large = native_is_kind(c, y, LOBJ_CLASS);
  if (y_large && obj_vcall<u32>(c, y, LOP_HAS_FRAME) != 0) {
    mat4_identity(c, f);
    const f32 t = obj_vcall<f32>(c, y, LOP_FRAME_PARAM);
    const u32 h = obj_vcall<u32>(c, y, LOP_CARRIED);
    if (h != 0) st39_frame_transform(c, h, f, t);
  } else if (y != 0) {
    copy_matrix(f, y + GOBJ_MATRIX);
  } else {
    mat4_identity(c, f);
  }
  mat4_identity(c, l);
  mat4_rotate_euler(c, l, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  for (u32 k = 0; k < 12; k += 4) mem_store32(l + 48 + k, mem_load32(offset + k));
  copy_matrix(p, f);
  mat4_premul_inplace(c, p, l);
  if (obj_is_kind_of(c, x, ST12_CLASS) && y_large) {
    obj_vcall<void>(c, x, ST12_OP_SET_PLACEMENT, p);
    st12_set_offset_matrix_b(c, x, p);
    st12_set_track_offset_matrix(c, x, l);
    st12_set_anchor_object(c, x, y);
  } else {
    obj_set_matrix(c, x, p);
  }
}
GUEST_FUNCTION(nat_obj_place_relative, 0x1a6610)

void nat_st12_set_instance2556(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object(), instance = a.instance();
  if (native_is_kind(c, object, ST12_CLASS)) st12_set_notify_instance(c, object, instance);
}
GUEST_FUNCTION(nat_st12_set_instance2556, 0x1a6980)

}  // namespace guest

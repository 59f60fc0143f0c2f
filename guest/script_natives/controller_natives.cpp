// Module B: natives over the path-controller set (the one object of the object-slot table):
// controller nodes, switching the active controller, the table of tracked targets, a flag and a
// mode; and the two host callbacks the script system calls while it binds static instances.
#include "guest/script_natives/natives_private.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {

// The camera director's operations (guest/paths; its header's names meet the state handlers'
// in this library's sources).
void ctrl_add_zoom_node(GuestContext& c, u32 set, f32 goal, f32 duration, f32 rate, f32 start);
void ctrl_add_shake_node(GuestContext& c, u32 set, u32 source, f32 ax, f32 ay, f32 az,
                         f32 duration, f32 frequency, f32 radius);
void ctrl_add_dolly_node(GuestContext& c, u32 set, f32 distance_in, f32 speed_in, f32 hold,
                         f32 speed_out);
void ctrl_list_clear(GuestContext& c, u32 set);
void ctrl_view_pop_switch(GuestContext& c, u32 set, s32 kind, s32 int2, s32 int3, s32 world_item,
                          f32 duration, f32 float2, f32 float3);
void ctrl_switch_blended(GuestContext& c, u32 set, u32 ctrl, s32 kind, s32 int2, s32 int3,
                         s32 world_item, f32 duration, f32 float2, f32 float3);
void ctrl_view_push_active(GuestContext& c, u32 set);
void ctrl_switch_to(GuestContext& c, u32 set, u32 ctrl);
void ctrl_request_view_distance(GuestContext& c, f32 distance);
void ctrl_target_add(GuestContext& c, u32 set, u32 object, u32 offset, u32 kind, f32 radius_h,
                     f32 radius_v);
void ctrl_target_set_primary(GuestContext& c, u32 set, u32 object);
void ctrl_target_release(GuestContext& c, u32 set, u32 object);
void ctrl_start_slowmo_focus(GuestContext& c, u32 set, u32 object);
u32 objslot_get(GuestContext& c, s32 index);
namespace controller_natives_detail {

using namespace natives;

// PathControllerSet fields.
constexpr u32 CSET_ITEM = 3744, CSET_NODE_PARAM = 3748, CSET_FLAG = 3804;
// Definition record of a large object: the target box and the focus height.
constexpr u32 LDEF_TARGET_H = 164, LDEF_TARGET_W = 168, LDEF_FOCUS_Z = 172;

// The camera director; 0 when the heap had no room for it (its operations then do nothing).
u32 controller_set(GuestContext& c) { return objslot_get(c, 0); }

// The controller an object holds: only a controller selector keeps one (+208, 0 until it has
// made one). Any other object has none, whatever its own word there holds (another class's
// field, or the bytes past a smaller object), so nothing is switched to it: the director turns
// down a switch to no controller itself.
u32 controller_of(GuestContext& c, u32 object) {
  return native_is_kind(c, object, ST22_CLASS) ? mem_load32(object + ST22_CONTROLLER) : 0;
}

// w and h from a large object's definition (each halved) unless the script keeps its own.
void target_size(GuestContext& c, u32 object, u8 keep_size, f32& w, f32& h) {
  if (keep_size != 0 || !native_is_kind(c, object, LOBJ_CLASS)) return;
  const u32 def = native_definition(object, "a target native");
  if (def == 0) return;  // the script's sizes stand
  w = fpu_div(mem_loadf(def + LDEF_TARGET_W), 2.0f);
  h = fpu_div(mem_loadf(def + LDEF_TARGET_H), 2.0f);
}

}  // namespace controller_natives_detail

using namespace controller_natives_detail;

void nat_ctrl_add_node_a(GuestContext& c) {
  NativeArgs a(c);
  a.object();
  const f32 fa = a.real(), fb = a.real(), fc = a.real();
  const u32 set = controller_set(c);
  if (set != 0) ctrl_add_zoom_node(c, set, fa, fb, fc, mem_loadf(set + CSET_NODE_PARAM));
}
GUEST_FUNCTION(nat_ctrl_add_node_a, 0x1a3350)

void nat_ctrl_add_node_b(GuestContext& c) {
  NativeArgs a(c);
  a.object();
  f32 f[6];
  for (u32 i = 0; i < 5; ++i) f[i] = a.real();
  const u32 v = a.vector();
  f[5] = a.real();
  ctrl_add_shake_node(c, controller_set(c), v, f[0], f[1], f[2], f[3], f[4], f[5]);
}
GUEST_FUNCTION(nat_ctrl_add_node_b, 0x1a33c0)

void nat_ctrl_add_node_c(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  f32 f[4];
  for (f32& x : f) x = a.real();
  const u32 set = controller_set(c);
  if (native_is_kind(c, object, LOBJ_CLASS) && set != 0)
    ctrl_add_dolly_node(c, set, f[0], f[1], f[2], f[3]);
}
GUEST_FUNCTION(nat_ctrl_add_node_c, 0x1a3440)

void nat_ctrl_clear(GuestContext& c) {
  NativeArgs a(c);
  if (a.object() != 0) ctrl_list_clear(c, controller_set(c));
}
GUEST_FUNCTION(nat_ctrl_clear, 0x1a34f0)

void nat_ctrl_switch_blend(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  s32 i[3];
  f32 g[3];
  for (u32 k = 0; k < 3; ++k) {
    i[k] = a.integer();
    g[k] = a.real();
  }
  const s32 last = a.integer();
  const u32 set = controller_set(c);
  if (object == 0)
    ctrl_view_pop_switch(c, set, i[0], i[1], i[2], last, g[0], g[1], g[2]);
  else
    ctrl_switch_blended(c, set, controller_of(c, object), i[0], i[1], i[2], last, g[0], g[1],
                        g[2]);
  // Without the director (the heap had no room for it) there is no item to keep.
  if (last != -1 && set != 0) mem_store32(set + CSET_ITEM, u32(last));
}
GUEST_FUNCTION(nat_ctrl_switch_blend, 0x1a3530)

void nat_ctrl_history_push(GuestContext& c) {
  const u32 set = controller_set(c);
  if (set != 0) ctrl_view_push_active(c, set);
}
GUEST_FUNCTION(nat_ctrl_history_push, 0x1a3610)

void nat_ctrl_switch_to_object(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (object == 0) return;
  world_item_log_and_select(c, s32(mem_load32(object + GOBJ_WORLD_ITEM)));
  const u32 set = controller_set(c);
  if (set == 0) return;
  ctrl_switch_to(c, set, controller_of(c, object));
  mem_store32(set + CSET_ITEM, mem_load32(object + GOBJ_WORLD_ITEM));
}
GUEST_FUNCTION(nat_ctrl_switch_to_object, 0x1a3640)

void nat_ctrl_global_float_set(GuestContext& c) {
  NativeArgs a(c);
  ctrl_request_view_distance(c, a.real());
}
GUEST_FUNCTION(nat_ctrl_global_float_set, 0x1a36c0)

void ctrl_target_add_sized(GuestContext& c, u32 object, u8 keep_size, u32 offset, s32 param, f32 w,
                           f32 h) {
  if (object == 0) return;
  target_size(c, object, keep_size, w, h);
  ctrl_target_add(c, controller_set(c), object, offset, u32(param), w, h);
}
GUEST_FUNCTION(ctrl_target_add_sized, 0x1a36f0)

void nat_target_add(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 keep = a.flag();
  const f32 w = a.real(), h = a.real();
  const u32 offset = a.vector();
  ctrl_target_add_sized(c, object, keep, offset, 1, w, h);
}
GUEST_FUNCTION(nat_target_add, 0x1a37f0)

void nat_target_add_param(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 keep = a.flag();
  const f32 w = a.real(), h = a.real();
  const u32 offset = a.vector();
  const s32 param = a.integer();
  ctrl_target_add_sized(c, object, keep, offset, param, w, h);
}
GUEST_FUNCTION(nat_target_add_param, 0x1a3850)

void nat_target_release(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  if (object != 0) ctrl_target_release(c, controller_set(c), object);
}
GUEST_FUNCTION(nat_target_release, 0x1a38b0)

// Unlike the other target natives, a large object's own height replaces the script's offset.
void nat_target_add_focus(GuestContext& c) {
  NativeArgs a(c);
  const u32 object = a.object();
  const u8 keep = a.flag();
  f32 w = a.real(), h = a.real();
  const u32 offset = a.vector();
  if (object == 0) return;
  if (keep == 0 && native_is_kind(c, object, LOBJ_CLASS)) {
    target_size(c, object, keep, w, h);
    mem_storef(offset, 0.0f);
    mem_storef(offset + 4, 0.0f);
    const u32 def = native_definition(object, "nat_target_add_focus");
    mem_storef(offset + 8, def != 0 ? mem_loadf(def + LDEF_FOCUS_Z) : 0.0f);
    mem_storef(offset + 12, 0.0f);
  }
  const u32 set = controller_set(c);
  ctrl_target_add(c, set, object, offset, 1u, w, h);
  ctrl_target_set_primary(c, set, object);
}
GUEST_FUNCTION(nat_target_add_focus, 0x1a38f0)

void nat_ctrl_set_flag3804(GuestContext& c) {
  NativeArgs a(c);
  const u8 value = a.flag();
  if (const u32 set = controller_set(c); set != 0) mem_store8(set + CSET_FLAG, value);
}
GUEST_FUNCTION(nat_ctrl_set_flag3804, 0x1a3a10)

void nat_ctrl_toggle_flag3804(GuestContext& c) {
  const u32 set = controller_set(c);
  if (set != 0) mem_store8(set + CSET_FLAG, mem_load8(set + CSET_FLAG) == 0 ? 1 : 0);
}
GUEST_FUNCTION(nat_ctrl_toggle_flag3804, 0x1a3a40)

void nat_ctrl_set_mode(GuestContext& c) {
  input_reset_ports(c);
  NativeArgs a(c);
  const u32 object = a.object();
  if (object != 0) ctrl_start_slowmo_focus(c, controller_set(c), object);
}
GUEST_FUNCTION(nat_ctrl_set_mode, 0x1a3a70)

u32 script_host_resolve_object(GuestContext& c, u32 key) { return game_class_create(c, key, 0); }
GUEST_FUNCTION(script_host_resolve_object, 0x1a3330)

void script_host_bind_notice(GuestContext& c, u32 object) { game_objlist_link(c, object); }
GUEST_FUNCTION(script_host_bind_notice, 0x1a3340)

void native_register_module_b(GuestContext& c) {
  static constexpr NativeEntry ROWS[] = {
      {0x3710c0, 0x1a3350}, {0x3710e0, 0x1a33c0}, {0x371100, 0x1a3440}, {0x371120, 0x1a34f0},
      {0x371138, 0x1a3530}, {0x371148, 0x1a3610}, {0x371160, 0x1a3640}, {0x371180, 0x1a36c0},
      {0x3711a0, 0x1a37f0}, {0x3711c0, 0x1a3850}, {0x3711e0, 0x1a38b0}, {0x371200, 0x1a38f0},
      {0x371220, 0x1a3a10}, {0x371240, 0x1a3a40}, {0x371260, 0x1a3a70}};
  native_register_rows(c, ROWS);
}
GUEST_FUNCTION(native_register_module_b, 0x1a3ac0)

}  // namespace guest

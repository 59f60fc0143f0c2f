// ScriptType12's small operations that global natives and state handlers call: the chased
// point and the anchor, the speed override and pushed speed profile, the 0..1 gauge, the offset
// matrices and the handlers' parameters.
#include "guest/math/math_approx.h"
#include "guest/script_types_5/st12.h"

namespace guest {
namespace st12_ops_detail {

// Plain reads and writes of the record at o, which the flight code picks up when it next runs.
// Choosing what to chase means copying a point into the record and storing that copy's address as
// the target; an address of 0 hands the chase back to the track. The copies are made word by word
// through one helper, whose byte count must be a multiple of 4, so a caller's point or matrix need
// not outlive the call.
void st12_copy_quads(u32 to, u32 from, u32 bytes) {
  for (u32 w = 0; w < bytes; w += 4) mem_store32(to + w, mem_load32(from + w));
}

}  // namespace st12_ops_detail

using namespace st12_ops_detail;

void st12_set_anchor_object(GuestContext&, u32 o, u32 anchor) { mem_store32(o + ST12_ANCHOR, anchor); }
GUEST_FUNCTION(st12_set_anchor_object, 0x2d4ea0)

u32 st12_anchor_object(GuestContext&, u32 o) { return mem_load32(o + ST12_ANCHOR); }
GUEST_FUNCTION(st12_anchor_object, 0x2d4eb0)

void st12_follow_anchor(GuestContext&, u32 o) {
  // The copy is just a starting value: st12_anchor_point_update moves the point each frame until
  // the anchor counts as reached. With no anchor the previous target stays in force.
  const u32 anchor = mem_load32(o + ST12_ANCHOR);
  if (anchor == 0) return;
  st12_copy_quads(o + ST12_ANCHOR_POINT, anchor + ST12_WORLD_POSITION, 16);
  mem_store32(o + ST12_TARGET_POINT, o + ST12_ANCHOR_POINT);
}
GUEST_FUNCTION(st12_follow_anchor, 0x2d5410)

void st12_follow_fixed_point(GuestContext&, u32 o, u32 point) {
  // The point is filled before its address is published as the target. The flight code does not
  // move this one.
  st12_copy_quads(o + ST12_FIXED_POINT, point, 16);
  mem_store32(o + ST12_TARGET_POINT, o + ST12_FIXED_POINT);
}
GUEST_FUNCTION(st12_follow_fixed_point, 0x2d53e0)

void st12_stop_following(GuestContext&, u32 o) {
  // Clearing the reached byte lets a later st12_follow_anchor track the anchor again. An armed
  // proximity test and its distance are left as they are.
  mem_store32(o + ST12_TARGET_POINT, 0);
  mem_store8(o + ST12_ANCHOR_REACHED, 0);
}
GUEST_FUNCTION(st12_stop_following, 0x2d5400, 0x2d5440, 0x2d55d0)

void st12_arm_proximity(GuestContext&, u32 o, f32 distance) {
  // The test runs while both a target point and an anchor are set, and disarms itself when it
  // succeeds.
  mem_storef(o + ST12_PROX_DISTANCE, distance);
  mem_store8(o + ST12_PROX_ARMED, 1);
}
GUEST_FUNCTION(st12_arm_proximity, 0x2d5c70)

void st12_set_speed_override(GuestContext&, u32 o, f32 speed) {
  mem_storef(o + ST12_OVERRIDE_SPEED, speed);
  mem_store8(o + ST12_SPEED_OVERRIDE, 1);
}
GUEST_FUNCTION(st12_set_speed_override, 0x2d5180)

void st12_clear_speed_override(GuestContext&, u32 o) { mem_store8(o + ST12_SPEED_OVERRIDE, 0); }
GUEST_FUNCTION(st12_clear_speed_override, 0x2d5190)

// The stop with flag 0 restores the saved pair; a second push overwrites it.
void st12_push_speed_profile(GuestContext&, u32 o, f32 near_speed, f32 turn_base) {
  // Saving comes before the new values are stored: pushing 50 and 2 over 100 and 0 keeps 100 and 0
  // for the restore.
  mem_store32(o + ST12_SAVED_NEAR_SPEED, mem_load32(o + ST12_NEAR_SPEED));
  mem_store32(o + ST12_SAVED_TURN_BASE, mem_load32(o + ST12_TURN_BASE));
  mem_store8(o + ST12_PROFILE_PUSHED, 1);
  mem_storef(o + ST12_NEAR_SPEED, near_speed);
  mem_storef(o + ST12_TURN_BASE, turn_base);
}
GUEST_FUNCTION(st12_push_speed_profile, 0x2d5c40)

void st12_gauge_add(GuestContext&, u32 o, f32 amount) {
  // Caps the top end alone: 0.9 plus 0.3 gives 1. A negative amount is not held at 0 here.
  mem_storef(o + ST12_GAUGE, fpu_min(fpu_add(mem_loadf(o + ST12_GAUGE), amount), 1.0f));
}
GUEST_FUNCTION(st12_gauge_add, 0x2d52d0)

// Drains at half the rate it fills.
void st12_gauge_drain(GuestContext&, u32 o, f32 amount) {
  // A gauge of 0.5 drained by 0.4 falls to 0.3; the result stops at 0.
  const f32 g = fpu_sub(mem_loadf(o + ST12_GAUGE), fpu_div(amount, 2.0f));
  mem_storef(o + ST12_GAUGE, fpu_max(g, 0.0f));
}
GUEST_FUNCTION(st12_gauge_drain, 0x2d5300)

f32 st12_gauge(GuestContext&, u32 o) { return mem_loadf(o + ST12_GAUGE); }
GUEST_FUNCTION(st12_gauge, 0x2d5340)

void st12_gauge_clear(GuestContext&, u32 o) { mem_storef(o + ST12_GAUGE, 0.0f); }
GUEST_FUNCTION(st12_gauge_clear, 0x2d5350)

void st12_set_track_offset_matrix(GuestContext&, u32 o, u32 m) { st12_copy_quads(o + ST12_TRACK_OFFSET, m, 64); }
GUEST_FUNCTION(st12_set_track_offset_matrix, 0x2d56b0)

void st12_set_offset_matrix_b(GuestContext&, u32 o, u32 m) { st12_copy_quads(o + ST12_OFFSET_B, m, 64); }
GUEST_FUNCTION(st12_set_offset_matrix_b, 0x2d4f10)

void st12_get_mount_matrix(GuestContext&, u32 o, u32 out) { st12_copy_quads(out, o + ST12_MOUNT_MATRIX, 64); }
GUEST_FUNCTION(st12_get_mount_matrix, 0x2d5360)

void st12_set_notify_instance(GuestContext&, u32 o, u32 instance) { mem_store32(o + ST12_NOTIFY, instance); }
GUEST_FUNCTION(st12_set_notify_instance, 0x2d5710)

f32 st12_get_param_1(GuestContext&, u32 o) { return mem_loadf(o + ST12_HANDLER_PARAM1); }
GUEST_FUNCTION(st12_get_param_1, 0x2d5be0)
f32 st12_get_param_2(GuestContext&, u32 o) { return mem_loadf(o + ST12_HANDLER_PARAM2); }
GUEST_FUNCTION(st12_get_param_2, 0x2d5bf0)
f32 st12_get_param_3(GuestContext&, u32 o) { return mem_loadf(o + ST12_HANDLER_PARAM3); }
GUEST_FUNCTION(st12_get_param_3, 0x2d5c00)

void st12_set_param_1(GuestContext&, u32 o, f32 value) { mem_storef(o + ST12_HANDLER_PARAM1, value); }
GUEST_FUNCTION(st12_set_param_1, 0x2d5c10)
void st12_set_param_2(GuestContext&, u32 o, f32 value) { mem_storef(o + ST12_HANDLER_PARAM2, value); }
GUEST_FUNCTION(st12_set_param_2, 0x2d5c20)
void st12_set_param_3(GuestContext&, u32 o, f32 value) { mem_storef(o + ST12_HANDLER_PARAM3, value); }
GUEST_FUNCTION(st12_set_param_3, 0x2d5c30)

}  // namespace guest

// ScriptType12: construction, the large-object operations it extends (initialisation, enable,
// damage, stop, death, placement reset, companion), its two own natives and its binder.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/st12.h"
#include "guest/small_systems/cue_module.h"
#include "guest/tables/tables.h"

namespace guest {

// Defaults in record order. Heap memory is not cleared: the fields the class reads before it
// writes them (mount matrix, previous heading, turn base, out-of-view timer) get defined values.
u32 st12_ctor(GuestContext& c, u32 o) {
  // The base constructor runs first; the vtable and the class descriptor are stored after it, so
  // this class's values are the ones that remain.
  lobj_ctor(c, o);
  mem_store32(o + GOBJ_VTABLE, ST12_VTABLE);
  mat4_identity(c, o + ST12_MOUNT_MATRIX);
  mem_storef(o + ST12_QUERY_VALUE, 0.0f);
  mem_store32(o + ST12_RESERVED_2436, 0);
  for (u32 w = 0; w < 16; w += 4) {
    mem_store32(o + ST12_HEADING + w, 0);
    mem_store32(o + ST12_PREV_HEADING + w, 0);
    mem_store32(o + ST12_STEER_DIR + w, 0);
  }
  mem_storef(o + ST12_BANK, 0.0f);
  mem_store32(o + ST12_MAX_BANK, 0x3f490fdb);  // pi / 4
  mem_storef(o + ST12_BANK_RATE, 1.5f);
  // Speed and turn rate both start at 0: the first st12_speed_control that chases the track lifts
  // the speed to at least the near speed and works out a turn rate.
  mem_storef(o + ST12_SPEED, 0.0f);
  mem_storef(o + ST12_NEAR_SPEED, 100.0f);
  mem_storef(o + ST12_FAR_SPEED, 700.0f);
  mem_storef(o + ST12_TURN_RATE, 0.0f);
  mem_storef(o + ST12_TURN_BASE, 0.0f);
  mem_storef(o + ST12_RESERVED_2540, 30.0f);
  mem_store8(o + ST12_PROFILE_PUSHED, 0);
  mem_store8(o + ST12_SPEED_OVERRIDE, 0);
  mem_storef(o + ST12_GAUGE, 0.0f);
  mem_store32(o + ST12_ANCHOR, 0);
  mem_store32(o + ST12_NOTIFY, 0);
  mem_store32(o + ST12_TARGET_POINT, 0);
  trackf_init(c, o + ST12_FOLLOWER);
  mem_storef(o + ST12_RESERVED_2704, 90.0f);
  mem_store8(o + ST12_ANCHOR_REACHED, 0);
  mem_store8(o + ST12_PROX_ARMED, 0);
  mem_storef(o + ST12_PROX_DISTANCE, 10.0f);
  for (u32 w = 0; w < 16; w += 4) mem_store32(o + ST12_LAST_ANCHOR_POS + w, 0);
  mem_storef(o + ST12_TRAVELLED, 0.0f);
  mem_store8(o + ST12_ANIM_STATE, 0);
  mem_store8(o + ST12_PENDING_EVENT, 0);
  mem_storef(o + ST12_IDLE_TIMER, 0.0f);
  mem_store8(o + ST12_ANIM_STARTING, 0);
  mem_store8(o + ST12_ANIM_BUSY, 0);
  mem_storef(o + ST12_HANDLER_PARAM1, 4.0f);
  mem_storef(o + ST12_HANDLER_PARAM2, 60.0f);
  mem_storef(o + ST12_HANDLER_PARAM3, 60.0f);
  mem_store8(o + ST12_RESERVED_2912, 0);
  // The same value as ST12_VIEW_PERIOD, which refills this timer in the flight code; change both
  // together.
  mem_storef(o + ST12_OUT_OF_VIEW_TIMER, 6.0f);
  mem_storef(o + ST12_NEAR_DISTANCE, 200.0f);
  mem_storef(o + ST12_FAR_DISTANCE, 700.0f);
  mem_store8(o + ST12_INITIALISED, 0);
  mem_storef(o + ST12_ACCELERATION, 0.0f);
  mem_store32(o + GOBJ_DESCRIPTOR, ST12_CLASS);
  mat4_identity(c, o + ST12_TRACK_OFFSET);
  // Set after trackf_init, so the initialisation cannot overwrite the link back to this object.
  mem_store32(o + ST12_FOLLOWER + TRKF_OWNER, o);
  lobj_set_bits(o, LO_F488, ST12_F488_BIT3);
  return o;
}
GUEST_FUNCTION(st12_ctor, 0x2d3b80)

void st12_init(GuestContext& c, u32 o, u32 kind, s32 key1, s32 key2, u32 name) {
  // Opens the gate in st12_turn_events, which raises no animation events before this byte is set.
  mem_store8(o + ST12_INITIALISED, 1);
  lobj_init(c, o, kind, key1, key2, name);
}
GUEST_FUNCTION(st12_init, 0x2d3e60)

void st12_enable(GuestContext& c, u32 o) {
  // The body is looked up after the base enable. The flag is OR-ed in, so the body's other flags
  // stay, and an object without a body is skipped.
  lobj_enable(c, o);
  if (const u32 body = mem_load32(o + LO_BODY))
    mem_store32(body + ST12_BODY_FLAGS, mem_load32(body + ST12_BODY_FLAGS) | ST12_BODY_FLAG_BIT);
}
GUEST_FUNCTION(st12_enable, 0x2d4ec0)

f32 st12_query_value(GuestContext&, u32 o) { return mem_loadf(o + ST12_QUERY_VALUE); }
GUEST_FUNCTION(st12_query_value, 0x2d3d10)

// A hit by the named damage kind makes the companion call out first; every amount is scaled by
// the selected category-21 record and saturates on the way back to an integer.
s32 st12_apply_damage(GuestContext& c, u32 o, u32 source, u32 record, s32 amount, u32 extra) {
  if (record != 0 && strcmp(c, record + 4, ST12_DAMAGE_NAME) == 0)
    if (const u32 companion = mem_load32(o + LO_OWNER))
      cue_request(c, companion, ST12_DAMAGE_CUE);
  // Before a record is selected the amount passes unscaled.
  const u32 selected = table_get_selected_21(c);
  const f32 scale = selected != 0 ? mem_loadf(selected + ST12_DAMAGE_SCALE) : 1.0f;
  // An amount of 10 with a scale of 0.5 passes on 5. Amounts beyond 2^24 can lose their low bits
  // on the way through f32.
  const s32 scaled = fpu_cvt_w(fpu_mul(fpu_cvt_s(amount), scale));
  return lobj_apply_damage(c, o, source, record, scaled, extra);
}
GUEST_FUNCTION(st12_apply_damage, 0x2d3e70)

void st12_stop(GuestContext& c, u32 o, u32 flag) {
  // Following is cancelled for either kind of stop. A flag of 0 is the full stop; any other value
  // ends once the component and the companion have been told, leaving a pushed profile in place.
  st12_stop_following(c, o);
  lobj_component_set_value(c, o, flag);
  if (const u32 companion = mem_load32(o + LO_OWNER))
    obj_vcall<void>(c, companion, ST12_SLOT_STOP, flag);
  if (flag != 0) return;
  // Clearing the byte makes a second stop leave the profile alone, so speeds set in between are
  // not overwritten by the saved ones.
  if (mem_load8(o + ST12_PROFILE_PUSHED) != 0) {
    mem_store32(o + ST12_NEAR_SPEED, mem_load32(o + ST12_SAVED_NEAR_SPEED));
    mem_store32(o + ST12_TURN_BASE, mem_load32(o + ST12_SAVED_TURN_BASE));
    mem_store8(o + ST12_PROFILE_PUSHED, 0);
  }
  // Raised after the profile is back, so a handler that reads the near speed or the turn base
  // finds the restored values.
  obj_vcall<void>(c, o, ST12_SLOT_RAISE, ST12_EVENT_STOPPED);
  st12_notify_deactivated(c, o);
}
GUEST_FUNCTION(st12_stop, 0x2d5530)

void st12_notify_deactivated(GuestContext& c, u32 o) {
  // The script instance is called with a single integer argument of 0; without an instance just
  // the virtual call below is made.
  if (const u32 instance = mem_load32(o + ST12_NOTIFY)) {
    GuestFrame frame(c, SVALUE_BYTES);
    script_value_int(c, frame.at(0), 0);
    script_call_values(c, instance, ST12_DEACTIVATE_FN_NAME, {frame.at(0)});
  }
  obj_vcall<void>(c, o, ST12_SLOT_DEACTIVATED, 0u);
}

// A companion of 0 clears the link; there is no flag byte to mark then.
void st12_set_companion(GuestContext&, u32 o, u32 companion) {
  mem_store32(o + LO_OWNER, companion);
  // The same bit that the constructor sets on this object itself.
  if (companion != 0) lobj_set_bits(companion, LO_F488, ST12_F488_BIT3);
}
GUEST_FUNCTION(st12_set_companion, 0x2d5690)

void st12_reset_placement(GuestContext& c, u32 o) {
  lobj_sync_model_transform(c, o);
  // The object restarts at its near speed. The saved near speed is overwritten too, so a later
  // restore brings back the near speed in force now, while the saved turn base stays as pushed.
  mem_store32(o + ST12_SPEED, mem_load32(o + ST12_NEAR_SPEED));
  mem_store32(o + ST12_SAVED_NEAR_SPEED, mem_load32(o + ST12_NEAR_SPEED));
}
GUEST_FUNCTION(st12_reset_placement, 0x2d56e0)

void st12_die(GuestContext& c, u32 o) {
  lobj_die(c, o);
  // The anchor is told after the base death handling; an object with no anchor skips this.
  if (const u32 anchor = mem_load32(o + ST12_ANCHOR)) st06_set_b4831(c, anchor);
}
GUEST_FUNCTION(st12_die, 0x2d5eb0)

void st12_set_speed_profile(GuestContext& c, u32 o) {
  NativeArgs args(c);
  // Each args.real() takes the next script argument, so the list order is the argument order: near
  // speed, far speed, turn base, near distance, far distance. Reordering the list would put the
  // values into other fields.
  for (u32 field : {ST12_NEAR_SPEED, ST12_FAR_SPEED, ST12_TURN_BASE, ST12_NEAR_DISTANCE,
                    ST12_FAR_DISTANCE})
    mem_storef(o + field, args.real());
}
GUEST_FUNCTION(st12_set_speed_profile, 0x2d5b60)

// The member record's adjustment picks the field the popped instance lands in.
void st12_pop_instance(GuestContext& c, u32 destination) { script_pop_instance(c, destination); }
GUEST_FUNCTION(st12_pop_instance, 0x2d5bd0)

void st12_bind_natives(GuestContext& c) {
  bind_class_methods(c, ST12_INVOKERS, ST12_MEMBERS, ST12_CLASS_NAME, ST12_METHOD_NAMES, 12);
}
GUEST_FUNCTION(st12_bind_natives, 0x2d5f00)

}  // namespace guest

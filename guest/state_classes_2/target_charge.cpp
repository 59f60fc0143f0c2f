// The aiming kind's charge and stream-fire states. The target charge raises the object's level
// with a held sound and points its aim at the target's position of the moment it began; the
// target stream fire drains the level while it spawns a kind object every 0.04 s at the
// object's spawn matrix, moves its effect there and tests where the target lies.
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_5/st12.h"
#include "guest/state_classes_2/fire_support.h"
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

constexpr f32 TSF_SPAWN_PERIOD = 0.04f;    // 0x3d23d70a
constexpr u32 TSF_F60_VALUE = 0x3fe66666;  // 1.8
constexpr s32 TSF_MODE_FIRING = 7;

// The effect's link operation (+44) with the object's word, then its matrix.
void tsf_place_effect(GuestContext& c, u32 o, u32 eff, u32 m) {
  obj_vcall<void>(c, eff, FH_EFF_OP_LINK, mem_load32(o + FH_OBJ_EFFECT_LINK));
  obj_set_matrix(c, eff, m);
}

// The target lies on the positive side of the object's second axis, or the two second axes
// point into the same half-space.
bool tsf_target_ahead(GuestContext& c, u32 o, u32 t) {
  using namespace state_classes_2;
  const PrhVec n = prh_unit(c, prh_sub(prh_load(t + LOBJ_MATRIX + 48), prh_load(o + LOBJ_MATRIX + 48)));
  const PrhVec axis = prh_load(o + LOBJ_ROW1);
  prh_to_vf(c, PRH_VF_A, n);
  prh_to_vf(c, PRH_VF_B, prh_scale(axis, -1.0f));
  const bool behind = vu0::dot(c, PRH_VF_T, PRH_VF_A, PRH_VF_B) < 0.0f;
  prh_to_vf(c, PRH_VF_A, axis);
  prh_to_vf(c, PRH_VF_B, prh_load(t + LOBJ_ROW1));
  const bool aligned = vu0::dot(c, PRH_VF_T, PRH_VF_A, PRH_VF_B) > 0.0f;
  return behind || aligned;
}

}  // namespace

// ---- target charge ----

s32 tch_enter(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  mem_store32(d + TCH_SOUND, fh_held_sound(c, FH_EVENT_CHARGE, 1, o + LOBJ_POSITION));
  mem_store32(d + TCH_WORD28, 0);
  mem_store32(d + TCH_WORD32, 0);
  st12_follow_anchor(c, o);
  return -1;
}
GUEST_FUNCTION(tch_enter, 0x2d28c0)

s32 tch_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  st12_gauge_add(c, o, dt);
  if (const u32 h = mem_load32(d + TCH_SOUND)) sound_set_position(c, h, o + LOBJ_POSITION);
  return -1;
}
GUEST_FUNCTION(tch_update, 0x2d2950)

// Its leave (0x2d2a00) and read-fields (0x2d2a60) are the charge-and-aim state's bodies.

u32 tch_get_descriptor(GuestContext&, u32) { return TCH_DESCRIPTOR; }
GUEST_FUNCTION(tch_get_descriptor, 0x2d2b20)

// ---- target stream fire ----

s32 tsf_enter(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  mem_store32(d + TSF_VISIT_DEF, fh_visit_def(c, o, mem_load32(d + TSF_SPAWN_DEF)));
  st12_anim_event(c, o, TSF_MODE_FIRING);
  mem_store32(d + TSF_EFFECT, fh_bone_effect(c, o, mem_load32(d + TSF_BONE)));
  if (const u32 handle = mem_load32(d + TSF_EFFECT)) {
    if (const u32 eff = fh_effect_object(c, handle)) {
      const u32 bone = model_obj_bone_state(c, mem_load32(o + LOBJ_MODEL), mem_load32(d + TSF_BONE));
      GuestFrame frame(c, 64);
      for (u32 k = 0; k < 64; k += 4) mem_store32(frame.at(k), mem_load32(bone + k));
      tsf_place_effect(c, o, eff, frame.at(0));
    }
  }
  mem_store32(d + TSF_SOUND, fh_held_sound(c, FH_EVENT_STREAM, 0, o + LOBJ_POSITION));
  mem_store32(d + TSF_WORD48, 0);
  mem_store32(d + TSF_WORD52, 0);
  mem_store8(d + TSF_NO_TARGET_TEST, 0);
  mem_store32(d + TSF_F60, TSF_F60_VALUE);
  mem_store8(d + TSF_LEAVE_SWITCH, 0);
  return -1;
}
GUEST_FUNCTION(tsf_enter, 0x2d2b30)

// Without a target (the link is not set) the target test has nothing to compare and is passed
// over.
s32 tsf_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  st12_gauge_drain(c, o, dt);
  mem_storef(d + TSF_SPAWN_TIMER, fpu_sub(mem_loadf(d + TSF_SPAWN_TIMER), dt));
  const f32 level = st12_gauge(c, o);
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  st12_get_mount_matrix(c, o, m);
  if (mem_loadf(d + TSF_SPAWN_TIMER) <= 0.0f && level >= 0.0f) {
    mem_storef(d + TSF_SPAWN_TIMER, fpu_add(mem_loadf(d + TSF_SPAWN_TIMER), TSF_SPAWN_PERIOD));
    fh_spawn(c, o, m, mem_load32(d + TSF_VISIT_DEF), fh_spawn_aux(c, o));
  }
  if (const u32 handle = mem_load32(d + TSF_EFFECT))
    if (const u32 eff = fh_effect_object(c, handle)) tsf_place_effect(c, o, eff, m);
  if (mem_load8(d + TSF_NO_TARGET_TEST) == 0) {
    const u32 t = st12_anchor_object(c, o);
    if (t != 0 && tsf_target_ahead(c, o, t)) lobj_op(c, o, FH_OBJ_OP_140, 0u);
  }
  return -1;
}
GUEST_FUNCTION(tsf_update, 0x2d2cc0)

s32 tsf_leave(GuestContext& c, u32, u32 runner) {
  const u32 d = state_data(runner), o = object_of(runner);
  if (d == 0 || !fh_aiming_kind(c, o)) return -1;
  if (const u32 def = mem_load32(o + LOBJ_DEF))
    mem_store32(o + FH_OBJ_RESTORED, mem_load32(def + FH_LDEF_RESTORE));
  if (const u32 handle = mem_load32(d + TSF_EFFECT))
    if (const u32 eff = fh_effect_object(c, handle)) effectobj_stop(c, eff);
  fh_sound_stop(c, d + TSF_SOUND);
  st12_gauge_clear(c, o);
  if (mem_load8(d + TSF_LEAVE_SWITCH) != 0) {
    lobj_op(c, o, FH_OBJ_OP_140, 0u);
    st12_stop_following(c, o);
  }
  return -1;
}
GUEST_FUNCTION(tsf_leave, 0x2d2f90)

u32 tsf_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  mem_store32(d + TSF_SPAWN_TIMER, 0);
  mem_store32(d + TSF_VISIT_DEF, 0);
  ParamStream in(c, state);
  if (!fh_read_anim(in, d)) return in.result();
  mem_storef(d + FH_ANIM_ARG, -1.0f);
  mem_store32(d + TSF_SPAWN_DEF, 0);
  mem_store32(d + TSF_BONE, 2);
  mem_store8(d + TSF_NO_TARGET_TEST, 0);
  mem_store32(d + TSF_F60, TSF_F60_VALUE);
  mem_store8(d + TSF_LEAVE_SWITCH, 0);
  if (!in.real(d + FH_ANIM_ARG)) return in.result();
  GuestFrame frame(c, 16);
  const u32 id = frame.at(0);
  mem_store32(id, 0);
  mem_store32(d + TSF_SPAWN_DEF, 0);
  if (!in.word(id)) return in.result();
  mem_store32(d + TSF_SPAWN_DEF, fh_spawn_record(c, id));
  in.word(d + TSF_BONE);
  return in.result();
}
GUEST_FUNCTION(tsf_read_fields, 0x2d3060)

u32 tsf_get_descriptor(GuestContext&, u32) { return TSF_DESCRIPTOR; }
GUEST_FUNCTION(tsf_get_descriptor, 0x2d31b0)

}  // namespace guest

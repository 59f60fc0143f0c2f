// The face-target state: one animation, and each frame a turn toward the target a key selects
// (with a heading offset) until the object stands within 1.0 of it; it turns again once the
// target is more than 16.0 away. Optionally bit 0 of +489 is mirrored into bit 2 of the
// movement flags while the state lasts.
#include "runtime/core/jump_cases.h"
#include "guest/state_classes_2/stance_kit.h"

namespace guest {

using namespace stance_kit;

namespace face_target_detail {

constexpr u32 FCE_UPDATE_ENTRY = 0x2b2ff0, FCE_UPDATE_END = 0x2b32b0;
enum FceSource : s32 { FCE_CURRENT_TARGET, FCE_ORDER_TARGET, FCE_NEAREST_TAGGED, FCE_WORD_2316,
                       FCE_SCRIPT_POINT, FCE_AREA_CENTRE, FCE_QUERY_POINT, FCE_FIRST_PLAYER };

// The target point of source `rank` into p; false when the source gives none. The sources that
// go through the object's controller or query record give none without it (the heap gave the
// object none).
bool fce_target(GuestContext& c, u32 o, s32 rank, u32 p) {
  const u32 ctl = mem_load32(o + LOBJ_CONTROLLER);
  auto controller_word = [ctl](u32 field) { return ctl != 0 ? mem_load32(ctl + field) : 0; };
  u32 obj = 0;
  switch (rank) {
    case FCE_CURRENT_TARGET:
      obj = lobj_op<u32>(c, o, STH_OBJ_OP_TARGET);
      break;
    case FCE_ORDER_TARGET:
      if (const u32 order = bctl_order(c, ctl); order != 0) obj = objkind_target_or_self(c, order);
      break;
    case FCE_NEAREST_TAGGED:
      if (const u32 def = def_of(o); def != 0)
        obj = tagpool_find_nearest(c, o, 0,
                                   fpu_mul(2.0f, mem_loadf(def + FCE_SOURCE_TAG_LIMIT)));
      break;
    case FCE_WORD_2316:
      obj = mem_load32(o + LOBJ_TARGET_2316);
      break;
    case FCE_SCRIPT_POINT:
      if (const u32 s = controller_word(FCE_COMPONENT_SCRIPT); s != 0) {
        vec_copy(p, s + FCE_COMPONENT_POINT);
        return true;
      }
      break;
    case FCE_AREA_CENTRE:
      obj = controller_word(FCE_COMPONENT_CENTRE);
      break;
    case FCE_QUERY_POINT:
      if (const u32 query = mem_load32(o + LOBJ_QUERY); query != 0) {
        vec_copy(p, query + FCE_QUERY_POINT);
        return true;
      }
      break;
    case FCE_FIRST_PLAYER:
      obj = registry_first_active_object(c);
      break;
    default:
      break;
  }
  if (obj == 0) return false;
  vec_copy(p, obj + LOBJ_POSITION);
  return true;
}

}  // namespace face_target_detail

using namespace face_target_detail;

u32 fce_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream s(c, state);
  if (!(s.word(d + FCE_ANIM) && s.flag(d + FCE_FLAG) && s.real(d + FCE_RATE))) return 0;
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  if (!s.word(frame.at(0))) return 0;
  mem_store32(d + FCE_KEY, mem_load32(frame.at(0)));
  mem_storef(d + FCE_ARG, -1.0f);
  mem_store8(d + FCE_FLAG28, 0);
  mem_storef(d + FCE_HEADING_OFFSET, 0.0f);
  mem_store8(d + FCE_MIRROR, 0);
  s.real(d + FCE_ARG) && s.flag(d + FCE_FLAG28) && s.real(d + FCE_HEADING_OFFSET) &&
      s.flag(d + FCE_MIRROR);
  return s.result();
}
GUEST_FUNCTION(fce_read_fields, 0x2b3360)

s32 fce_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  start_anim(c, o, mem_load32(d + FCE_ANIM), d, FCE_ARG, mem_load8(d + FCE_FLAG),
             mem_loadf(d + FCE_RATE), 0);
  mem_store8(d + FCE_ARRIVED, 0);
  return -1;
}
GUEST_FUNCTION(fce_enter, 0x2b2f80)

s32 fce_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  const u32 key = mem_load32(d + FCE_KEY);
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  bool have = false;
  if (key < FCE_SOURCE_COUNT) {
    const s32 rank =
        jump_case_rank(FCE_SOURCES, FCE_SOURCE_COUNT, key, FCE_UPDATE_ENTRY, FCE_UPDATE_END);
    const u32 entry = mem_load32(FCE_SOURCES + 4 * key);
    if (rank < 0 && guest_function_exists(entry)) {
      reg_set_u32(c, R_A0, o);
      ps2_call_tail(c, entry);
      return -1;
    }
    // A word of the game's table that names neither a source nor a function (0 where the table
    // was given none) gives no target, as a key past the table (one line).
    static host::DiagLimit limit(4);
    if (rank < 0 && limit.take())
      host::diag("[fsm] facing source %u: its table word %08x names no source: no target\n", key,
                 entry);
    have = rank >= 0 && fce_target(c, o, rank, p);
  }
  if (have) {
    const f32 h = mem_loadf(o + LOBJ_HEADING);
    const f32 t = fpu_add(vec3_xy_angle_between(c, o + LOBJ_POSITION, p),
                          fpu_mul(mem_loadf(d + FCE_HEADING_OFFSET), DEGREES));
    hold_band(d + FCE_ARRIVED, planar_distance(c, p, o + LOBJ_POSITION));
    if (mem_load8(d + FCE_ARRIVED) == 0) {
      const f32 rate = fpu_mul(fpu_mul(1.0f, lobj_def_f32(o, LDEF_TURN_RATE)), DEGREES);
      const f32 k = math_angle_lerp_wrapped(c, h, t, dt, rate);
      mem_store8(o + STH_OBJ_LOCK, 0);
      obj_reset_rotation(c, o, k);
    }
  }
  if (mem_load8(d + FCE_MIRROR) != 0) couple_parts(c, o);
  return -1;
}
GUEST_FUNCTION(fce_update, 0x2b2ff0)

s32 fce_motion_step(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(fce_motion_step, 0x2b32b0)

s32 fce_leave(GuestContext&, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  if (mem_load8(d + FCE_MIRROR) != 0) {
    clear_word(o + LOBJ_FLAGS1732, F1732_COUPLED);
    clear_byte(o + LOBJ_FLAGS489, F489_COUPLED);
  }
  return -1;
}
GUEST_FUNCTION(fce_leave, 0x2b3300)

u32 fce_get_descriptor(GuestContext&, u32) { return FCE_DESCRIPTOR; }
GUEST_FUNCTION(fce_get_descriptor, 0x2b34a0)

}  // namespace guest

// TargetTrack: a ControlledObject with a target plays the clip its class picks for a near or a
// far target; while the far clip plays it turns towards the heading the loaded evaluation
// resource gives, worked out again after a random 0.25 to 0.5 s or once the target has moved.
// An effect object may follow a bone of the model towards the target.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/mover_private.h"
#include "guest/tables/nav_mesh.h"

namespace guest {
namespace target_track_detail {

using namespace handlers;
using namespace mover;

constexpr f32 NEAR_RANGE_SQ = 225.0f;  // 0x43610000
constexpr f32 REAIM_BASE = 0.25f, REAIM_SPREAD = 0.25f, REAIM_MOVE_SQ = 1.0f;
constexpr u32 EFFECT_BONE_LIST = 1, AIM_BONE_LIST = 8;


// The world position of the first bone of list `list` of the object's model into `out`; false
// when the resource names none.
bool bone_position(GuestContext& c, u32 o, u32 list, u32 out) {
  const u32 m = mem_load32(o + LOBJ_MODEL);
  const s32 bone = model_obj_res_list_entry(c, m, list, 0);
  if (bone == -1) return false;
  GuestFrame frame(c, 64);
  const u32 matrix = frame.at(0);
  const u32 source = model_obj_bone_matrix(c, m, u32(bone));
  for (u32 i = 0; i < 64; i += 4) mem_store32(matrix + i, mem_load32(source + i));
  mat4_mul_inplace(c, matrix, o + LOBJ_MATRIX);
  vec_copy(out, matrix + 48);
  return true;
}

f32 distance_sq(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZ, 1, 1, 2);
  return dot(c, 3, 1, 1);
}

// The effect follows the bone of list 1 and aims at the target (or the aiming bone of the model
// when the target has a model, or the target's top). A target of another class than LargeObject
// has neither model nor definition words: it is aimed at where it stands.
void place_effect(GuestContext& c, u32 o, u32 p) {
  if (mem_load32(o + LOBJ_MODEL) == 0) return;
  GuestFrame frame(c, 32);
  const u32 b = frame.at(0), aim = frame.at(16);
  if (!bone_position(c, o, EFFECT_BONE_LIST, b)) return;
  const u32 effect = handle_get_object(c, s32(mem_load32(p + TRACK_EFFECT)));
  if (effect == 0) return;
  const u32 t = mem_load32(o + LOBJ_TARGET_3544);
  vec_copy(aim, t + LOBJ_POSITION);
  if (obj_is_kind_of(c, t, CLASS_LARGE_OBJECT)) {
    if (mem_load32(t + LOBJ_MODEL) != 0)
      bone_position(c, o, AIM_BONE_LIST, aim);
    else if (const u32 def = mem_load32(t + LOBJ_DEF); def != 0)
      mem_storef(aim + 8, fpu_add(mem_loadf(aim + 8), mem_loadf(def + LDEF_HEIGHT)));
  }
  obj_set_position(c, effect, b);
  effectobj_set_vector(c, effect, aim);
}

}  // namespace target_track_detail

using namespace target_track_detail;

// The effect argument is 0: the handle registry makes nothing and the effect stays absent.
s32 targettrack_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  mem_store32(p + TRACK_EFFECT, 0);
  clip_start(c, o, mem_load32(p + TRACK_ANIM), u32(-1), mem_load8(p + TRACK_FLAG),
             mem_loadf(p + TRACK_RATE));
  mem_storef(p + TRACK_TIMER, 0.0f);
  if (mem_load32(o + LOBJ_MODEL) == 0) return -1;
  GuestFrame frame(c, 32);
  const u32 b = frame.at(0), angles = frame.at(16);
  if (!bone_position(c, o, EFFECT_BONE_LIST, b)) return -1;
  vec_zero(angles);
  const s32 handle = handle_create(c, 0, b, angles, mem_load32(o + LOBJ_WORLD_LINK), 0u, NO_EFFECT_FLOAT);
  const u32 effect = handle_get_object(c, handle);
  if (effect != 0) {
    effectobj_set_flag4(c, effect, 1u);
    effectobj_set_vector(c, effect, b);
    mem_store32(p + TRACK_EFFECT, u32(handle));
  }
  return -1;
}
GUEST_FUNCTION(targettrack_enter, 0x131190)

s32 targettrack_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  if (!obj_is_kind_of(c, o, CLASS_CONTROLLED_OBJECT)) return -1;
  const u32 t = mem_load32(o + LOBJ_TARGET_3544);
  if (t == 0) return -1;
  GuestFrame frame(c, 80);
  const u32 tp = frame.at(0), from = frame.at(16), to = frame.at(32), spot = frame.at(48);
  const u32 heading = frame.at(64), result = frame.at(68);
  vec_copy(tp, t + LOBJ_POSITION);
  const u32 old = mem_load32(p + TRACK_ANIM);
  const bool near = distance_sq(c, o + LOBJ_POSITION, tp) < NEAR_RANGE_SQ;
  mem_store32(p + TRACK_ANIM, lobj_op<u32>(c, o, near ? LOBJ_OP_GAIT_SLOW : LOBJ_OP_GAIT_MIDDLE));
  if (mem_load32(p + TRACK_ANIM) != old)
    clip_start(c, o, mem_load32(p + TRACK_ANIM), u32(-1), 1, 1.0f);
  if (mem_load32(p + TRACK_ANIM) != lobj_op<u32>(c, o, LOBJ_OP_GAIT_SLOW)) {
    mem_storef(heading, mem_loadf(p + TRACK_HEADING));
    const bool reaim = mem_loadf(p + TRACK_TIMER) <= 0.0f ||
                       distance_sq(c, tp, p + TRACK_LAST) >= REAIM_MOVE_SQ;
    mem_storef(p + TRACK_TIMER, fpu_sub(mem_loadf(p + TRACK_TIMER), dt));
    if (reaim) {
      const f32 a = vec3_xy_angle_between(c, o + LOBJ_POSITION, tp);
      vec_copy(from, o + LOBJ_POSITION);
      vec_copy(to, tp);
      mem_store32(result, 0);
      mem_store32(p + TRACK_RESULT, u32(res_evaluate(c, from, to, heading, spot, result, a)));
      mem_storef(p + TRACK_HEADING, mem_loadf(heading));
      vec_copy(p + TRACK_LAST, tp);
      mem_storef(p + TRACK_TIMER, fpu_add(REAIM_BASE, fpu_mul(REAIM_SPREAD, math_random_float(c))));
    }
    const f32 rate = fpu_mul(lobj_def_f32(o, LDEF_TURN_RATE), DEGREES);
    obj_reset_rotation(c, o, math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING),
                                                     mem_loadf(heading), dt, rate));
  }
  place_effect(c, o, p);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(targettrack_update, 0x131330)

s32 targettrack_exit(GuestContext& c, u32, u32 runner) {
  if (const u32 p = state_data(runner)) handle_release(c, s32(mem_load32(p + TRACK_EFFECT)), 1u);
  return -1;
}
GUEST_FUNCTION(targettrack_exit, 0x131780)

u32 targettrack_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  s.word(p + TRACK_ANIM);
  s.flag(p + TRACK_FLAG);
  s.real(p + TRACK_RATE);
  return s.result();
}
GUEST_FUNCTION(targettrack_read_fields, 0x1317c0)

}  // namespace guest

// What the pad-controlled state classes share: angles wrapped through the game's wrap, the
// direction events of the stick relative to the camera's heading, and the push away from
// neighbours.
#pragma once
#include "guest/math/math_approx.h"
#include "guest/state_classes_1/state_classes_1.h"
#include "guest/state_handlers/mover_private.h"

namespace guest::state_classes_1 {

using namespace handlers;
using namespace mover;

constexpr f32 RADIANS_TO_DEGREES = 57.29578f;  // 0x42652ee0

// `a` wrapped into (-pi, pi] in a stack slot, as the game wraps.
inline f32 wrap(GuestContext& c, f32 a) {
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), a);
  math_wrap_angle_pi(c, 0, frame.at(0));
  return mem_loadf(frame.at(0));
}

// The model animation's heading and its position point (its owner's: the object's own when the
// heap gave it no model object).
inline f32 model_heading(u32 o) { return mem_loadf(model_owner(o) + LOBJ_HEADING); }
inline u32 model_point(u32 o) { return model_owner(o) + LOBJ_POSITION; }

// (0, y, 0) turned about z by `angle` (a rotation matrix through the point), into out.
inline void turned(GuestContext& c, u32 out, f32 angle, f32 y) {
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), v = frame.at(64);
  mat4_identity(c, m);
  mat4_rotate_z(c, m, angle);
  for (u32 k = 0; k < 16; k += 4) mem_storef(v + k, 0.0f);
  mem_storef(v + 4, y);
  mat4_transform_point_persp(c, out, m, v);
}

// The event of the stick direction `deg` degrees off the camera.
inline u32 direction_event(f32 deg) {
  if (deg <= -45.0f) return deg < -135.0f ? EV_DIR_BEHIND : EV_DIR_LEFT;
  if (deg < 45.0f) return EV_DIR_AHEAD;
  return deg <= 135.0f ? EV_DIR_RIGHT : EV_DIR_BEHIND;
}

// The stick direction relative to the camera, from heading h and stick angle s, in degrees.
inline f32 stick_degrees(GuestContext& c, f32 h, f32 s, f32 camera) {
  return fpu_mul(wrap(c, fpu_sub(wrap(c, fpu_sub(h, s)), camera)), RADIANS_TO_DEGREES);
}

// The model's motion into the object's motion vector.
inline void feed_motion(GuestContext& c, u32 o) {
  GuestFrame frame(c, 16);
  objkind_rotate_by_heading(c, frame.at(0), o);
  vec_add_xyz(c, o + LOBJ_VELOCITY, o + LOBJ_VELOCITY, frame.at(0));
}

// The push away from neighbours into the motion vector, then the damping.
inline void push_and_damp(GuestContext& c, u32 o, f32 dt) {
  GuestFrame frame(c, 16);
  const u32 push = frame.at(0);
  vec_zero(push);
  objkind_contact_push(c, o, 0, push, dt);
  vec_add_xyz(c, o + LOBJ_VELOCITY, o + LOBJ_VELOCITY, push);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
}

// Sequence start through the object's operation +124 with every argument given.
inline void sequence_start(GuestContext& c, u32 o, u32 seq, u32 count, u32 a3, u32 flag, u32 t2) {
  obj_vcall<void>(c, o, LOBJ_OP_CLIP_START, seq, count, a3, flag, u32(-1), t2, 1.0f);
}

// The state's sequence started from its per-state object: +8 the sequence, +20 the count
// (a float, truncated), +16 the flag byte, +12 the float.
constexpr u32 START_RATE = 12, START_FLAG = 16, START_COUNT = 20;
inline void start_from_data(GuestContext& c, u32 o, u32 data) {
  clip_start(c, o, mem_load32(data + PARAMS_FIRST), clip_arg(data + START_COUNT),
             mem_load8(data + START_FLAG), mem_loadf(data + START_RATE));
}

}  // namespace guest::state_classes_1

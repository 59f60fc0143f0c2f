// What the parameter-reading state kinds of this group share: their state data object, the
// animation start from its fields, the VU0 distances they measure and the turn toward a heading
// at the definition's rate.
#pragma once
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/state_classes_2/stance_handlers.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
// Routines of libraries whose headers share constant names with the state handlers'.
u32 objslot_get(GuestContext& c, s32 index);
u32 handle_get_object(GuestContext& c, s32 id);
void tagpool_obj_add_tag(GuestContext& c, u32 object, u32 tag);
u32 lobj_amount_full(GuestContext& c, u32 object);
void lobj_parts_clear148(GuestContext& c, u32 set);
void lobj_set_flag494_bit6(GuestContext& c, u32 object, u32 v);
u32 tagpool_find_nearest(GuestContext& c, u32 seeker, u32 unused, f32 tolerance);
}  // namespace guest

namespace guest::stance_kit {

using namespace state_classes_2;
using namespace handlers;
using mover::def_of;
using mover::model_of;
using mover::planar_length;
using mover::vec_copy;
using mover::vec_zero;

// The animation start through the object's operation +124, its integer argument a float field
// of D truncated toward zero.
inline void start_anim(GuestContext& c, u32 o, u32 anim, u32 d, u32 arg_field, u32 flag,
                       f32 rate, u32 a3) {
  clip_start(c, o, anim, clip_arg(d + arg_field), flag, rate, a3);
}

inline void or_word(u32 at, u32 bits) { mem_store32(at, mem_load32(at) | bits); }
inline void clear_word(u32 at, u32 bits) { mem_store32(at, mem_load32(at) & ~bits); }
inline void or_byte(u32 at, u8 bits) { mem_store8(at, u8(mem_load8(at) | bits)); }
inline void clear_byte(u32 at, u8 bits) { mem_store8(at, u8(mem_load8(at) & ~bits)); }

// Squared length of a - b over x, y and z ((x*x + y*y) + z*z, VU0).
inline f32 distance_sq(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZ, 1, 1, 2);
  return dot(c, 3, 1, 1);
}
// Length of a - b over x, y and z, VU0 square root.
inline f32 distance3(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  distance_sq(c, a, b);
  vsqrt(c, 3, BX);
  vwaitq(c);
  return q(c);
}
// Length of a - b over x and y, VU0 square root.
inline f32 planar_distance(GuestContext& c, u32 a, u32 b) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, X | Y, 1, 1, 2);
  vmul(c, X | Y, 1, 1, 1);
  vaddbc(c, X, 1, 1, 1, BY);
  vsqrt(c, 1, BX);
  vwaitq(c);
  return q(c);
}
// Squared length of a - b over x and y (FPU, x then y).
inline f32 planar_distance_sq(u32 a, u32 b) {
  const f32 dx = fpu_sub(mem_loadf(a), mem_loadf(b));
  const f32 dy = fpu_sub(mem_loadf(a + 4), mem_loadf(b + 4));
  return fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
}

// Turns o toward `heading` at the definition's turn rate over dt (lock cleared first).
inline void turn_toward(GuestContext& c, u32 o, f32 heading, f32 dt) {
  const f32 rate = fpu_mul(lobj_def_f32(o, LDEF_TURN_RATE), DEGREES);
  const f32 k = math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), heading, dt, rate);
  mem_store8(o + STH_OBJ_LOCK, 0);
  obj_reset_rotation(c, o, k);
}

// Bit 0 of +489 mirrored into bit 2 of the movement flags; while set, the parts' words cleared.
inline void couple_parts(GuestContext& c, u32 o) {
  if ((mem_load8(o + LOBJ_FLAGS489) & F489_COUPLED) != 0) {
    lobj_parts_clear148(c, o + LOBJ_PARTS);
    or_word(o + LOBJ_FLAGS1732, F1732_COUPLED);
  } else {
    clear_word(o + LOBJ_FLAGS1732, F1732_COUPLED);
  }
}

// The hold band around a target: on below 1.0, off beyond 16.0, kept between.
inline void hold_band(u32 at, f32 distance) {
  if (distance < STH_HOLD_ON)
    mem_store8(at, 1);
  else if (distance > STH_HOLD_OFF)
    mem_store8(at, 0);
}

}  // namespace guest::stance_kit

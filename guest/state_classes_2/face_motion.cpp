// The face-motion state: at entry it starts its animation; every frame it runs the common
// motion step and then turns the object's heading part of the way toward the direction of its
// motion, at pi per second of the remaining difference.
#include "guest/math/math_approx.h"
#include "guest/state_classes_2/fire_support.h"

namespace guest {

using namespace fire_handlers;

namespace {

constexpr f32 FMH_TURN_RATE = 3.14159274f;  // 0x40490fdb

}  // namespace

s32 fmh_enter(GuestContext& c, u32, u32 runner) {
  if (const u32 d = state_data(runner)) fh_start_anim(c, object_of(runner), d);
  return -1;
}
GUEST_FUNCTION(fmh_enter, 0x2daae0)

s32 fmh_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), v = o + LOBJ_VELOCITY;
  fsm_state_update_common(c, o, v, dt);
  const f32 target = math_atan2_poly_2(c, fpu_neg(mem_loadf(v)), fpu_neg(mem_loadf(v + 4)));
  const f32 heading = math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), target, dt, FMH_TURN_RATE);
  obj_reset_rotation(c, o, heading);
  return -1;
}
GUEST_FUNCTION(fmh_update, 0x2dab60)

u32 fmh_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  mem_store8(d + FH_ANIM_FLAG, 0);
  mem_storef(d + FH_ANIM_RATE, 1.0f);
  mem_storef(d + FH_ANIM_ARG, -1.0f);
  ParamStream in(c, state);
  if (fh_read_anim(in, d)) in.real(d + FH_ANIM_ARG);
  return in.result();
}
GUEST_FUNCTION(fmh_read_fields, 0x2dac00)

u32 fmh_get_descriptor(GuestContext&, u32) { return FMH_DESCRIPTOR; }
GUEST_FUNCTION(fmh_get_descriptor, 0x2dacd0)

}  // namespace guest

// The jump to the point marked on the object before the state began (+1952 with bit 5 of +494,
// else +1968 with bit 6): a launch velocity that reaches it after the flight time under
// gravity, limited in its vertical and horizontal speed; each frame gravity lowers the vertical
// speed, the fall and the end of the flight are signalled and the object turns toward the point
// while it rises. With the exact path the object is put on the parabola instead.
#include "guest/state_classes_2/stance_kit.h"
#include "guest/system/system.h"

namespace guest {

using namespace stance_kit;

u32 jtp_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream s(c, state);
  // These four fields are required, and the first one that cannot be read ends the call with 0.
  if (!(s.word(d + JTP_ANIM) && s.flag(d + JTP_FLAG) && s.real(d + JTP_RATE) &&
        s.real(d + JTP_TIME)))
    return 0;
  // Defaults for the optional tail. The chain below stops at the first read that fails, so the
  // fields after it keep these values; a limit of 0 means no limit.
  mem_store8(d + JTP_EXACT, 0);
  mem_storef(d + JTP_V_LIMIT, 0.0f);
  mem_storef(d + JTP_H_LIMIT, 0.0f);
  mem_storef(d + JTP_ARG, -1.0f);
  vec_zero(d + JTP_VELOCITY);
  s.flag(d + JTP_EXACT) && s.real(d + JTP_V_LIMIT) && s.real(d + JTP_H_LIMIT) &&
      s.real(d + JTP_ARG);
  return s.result();
}
GUEST_FUNCTION(jtp_read_fields, 0x2b3aa0)

void jtp_launch_velocity(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return;
  const f32 g = mem_loadf(JUMP_GRAVITY);
  mem_storef(d + JTP_GRAVITY, g);
  const u8 marks = mem_load8(o + LOBJ_FLAGS494);
  // Without a marked point there is no launch, but gravity is already stored, so jtp_update still
  // makes the vertical speed fall from zero, and the zero flight time makes it signal the end at
  // once.
  if ((marks & (JTP_F494_POINT_A | JTP_F494_POINT_B)) == 0) {
    mem_storef(d + JTP_FLIGHT, 0.0f);
    vec_zero(d + JTP_VELOCITY);
    return;
  }
  // A jump time of its data below 0 or NaN is none: no flight, rather than the largest launch.
  const f32 t = sys_time_step(mem_loadf(d + JTP_TIME));
  mem_storef(d + JTP_FLIGHT, t);
  // Point A wins when both marks are set.
  vec_copy(d + JTP_TARGET, o + ((marks & JTP_F494_POINT_A) != 0 ? JTP_OBJ_POINT_A
                                                                  : JTP_OBJ_POINT_B));
  vec_copy(d + JTP_START, o + LOBJ_POSITION);
  const u32 v = d + JTP_VELOCITY;
  if (t <= 0.0f) {
    vec_zero(v);
  } else {
    const f32 inv = fpu_div(1.0f, t);
    f32 delta[3];
    for (u32 i = 0; i < 3; ++i) {
      delta[i] = fpu_sub(mem_loadf(d + JTP_TARGET + 4 * i), mem_loadf(d + JTP_START + 4 * i));
      mem_storef(v + 4 * i, fpu_mul(delta[i], inv));
    }
    // Solves rise = vz * t - g * t * t / 2 for vz. A rise of 2 in 1 second under gravity 10 needs
    // 2 + 5 = 7.
    f32 vz = fpu_add(fpu_div(delta[2], t), fpu_div(fpu_mul(t, g), 2.0f));
    const f32 v_limit = mem_loadf(d + JTP_V_LIMIT);
    // Only the upward side is capped. The flight time stays as it was, so a capped launch falls
    // short of the point: with 6 instead of 7 the rise after 1 second is 1, not 2.
    if (v_limit > 0.0f) vz = fpu_min(vz, v_limit);
    mem_storef(d + JTP_VELOCITY_Z, vz);
    const f32 h_limit = mem_loadf(d + JTP_H_LIMIT);
    if (h_limit > 0.0f) {
      const f32 hs = planar_length(c, v);
      if (hs > h_limit) {
        // One factor for both axes keeps the direction: (6, 8) has speed 10, and a limit of 5
        // turns it into (3, 4).
        const f32 k = fpu_div(h_limit, hs);
        mem_storef(v, fpu_mul(mem_loadf(v), k));
        mem_storef(v + 4, fpu_mul(mem_loadf(v + 4), k));
      }
    }
  }
  // The marks are used up here, both of them, so a later jump needs a newly marked point.
  clear_byte(o + LOBJ_FLAGS494, JTP_F494_POINT_A | JTP_F494_POINT_B);
}
GUEST_FUNCTION(jtp_launch_velocity, 0x2b3880)

s32 jtp_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  // Clears the falling flag of an earlier visit; otherwise jtp_update would neither signal the
  // fall nor turn the object.
  fsm_state_flags_reset(c, handler, runner);
  start_anim(c, o, mem_load32(d + JTP_ANIM), d, JTP_ARG, mem_load8(d + JTP_FLAG),
             mem_loadf(d + JTP_RATE), 0);
  // Must come before the copy below, which hands the computed velocity to the object.
  jtp_launch_velocity(c, handler, runner);
  vec_copy(o + LOBJ_VELOCITY, d + JTP_VELOCITY);
  lobj_parts_clear148(c, o + LOBJ_PARTS);
  clear_word(o + LOBJ_FLAGS1732, F1732_MARK);
  or_word(o + LOBJ_FLAGS1732, F1732_JUMP);
  or_byte(o + LOBJ_FLAGS494, JTP_F494_JUMPING);
  return -1;
}
GUEST_FUNCTION(jtp_enter, 0x2b34b0)

s32 jtp_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  const f32 t = mem_loadf(runner + RUNNER_TIME);
  vec_copy(o + LOBJ_VELOCITY, d + JTP_VELOCITY);
  // Computed from the launch speed and the state's time, so no error builds up over frames.
  // Launched at 7 under gravity 10, the speed is 2 at 0.5 seconds and -1 at 0.8. It has to follow
  // the copy above, which brings in the launch value.
  mem_storef(o + LOBJ_VELOCITY_Z, fpu_sub(fpu_add(mem_loadf(d + JTP_VELOCITY_Z), 0.0f),
                                          fpu_mul(mem_loadf(d + JTP_GRAVITY), t)));
  // The flag limits the signal to once per visit, at the first frame with a speed below zero.
  if (fsm_state_flag_test(c, handler, runner, JTP_FLAG_FALLING) == 0 &&
      mem_loadf(o + LOBJ_VELOCITY_Z) < 0.0f) {
    fsm_state_flag_set(c, handler, runner, JTP_FLAG_FALLING);
    lobj_event(c, o, JTP_SIGNAL_FALLING);
  }
  // Unlike the fall, this has no flag: the signal is repeated in each update once the flight time
  // is reached.
  if (!(mem_loadf(d + JTP_FLIGHT) > t)) lobj_event(c, o, JTP_SIGNAL_TIME_UP);
  // Tested again after the block above may have set it, so turning already stops in the frame in
  // which the fall begins.
  if (fsm_state_flag_test(c, handler, runner, JTP_FLAG_FALLING) == 0) {
    // Rising: turn toward the point (a heading lock set by others holds).
    const f32 a = vec3_xy_angle_between(c, o + LOBJ_POSITION, d + JTP_TARGET);
    const f32 rate = fpu_mul(DEGREES, lobj_def_f32(o, LDEF_TURN_RATE));
    obj_reset_rotation(c, o, math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), a, dt, rate));
  }
  return -1;
}
GUEST_FUNCTION(jtp_update, 0x2b35a0)

s32 jtp_motion_step(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  if (mem_load8(d + JTP_EXACT) == 0) {
    // The ordinary path: the common update works from the velocity that jtp_update stored on the
    // object.
    fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
    return -1;
  }
  const f32 t = mem_loadf(runner + RUNNER_TIME);
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  // From the end of the flight on, the object is pinned to the point. If a speed limit cut the
  // launch, the parabola ends elsewhere and the object jumps the remaining distance here.
  if (t >= mem_loadf(d + JTP_FLIGHT)) {
    vec_copy(p, d + JTP_TARGET);
    vec_zero(o + LOBJ_VELOCITY);
  } else {
    const f32 fall[3] = {0.0f, 0.0f, fpu_neg(mem_loadf(d + JTP_GRAVITY))};
    for (u32 i = 0; i < 3; ++i) {
      // Position is start + v * t - g * t * t / 2, independent of the frame length: from height 0
      // at speed 7 under gravity 10, half a second gives 3.5 - 1.25 = 2.25.
      const f32 gravity_term = fpu_mul(fpu_mul(fpu_mul(fall[i], 0.5f), t), t);
      const f32 moved = fpu_add(mem_loadf(d + JTP_START + 4 * i),
                                fpu_mul(mem_loadf(d + JTP_VELOCITY + 4 * i), t));
      mem_storef(p + 4 * i, fpu_add(moved, gravity_term));
    }
    mem_storef(p + 12, 0.0f);
  }
  obj_set_position(c, o, p);
  return -1;
}
GUEST_FUNCTION(jtp_motion_step, 0x2b3710)

s32 jtp_leave(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  // Clears the whole word, not just the jump bit set on entry, so other bits set there during the
  // jump are lost too.
  mem_store32(o + LOBJ_FLAGS1732, 0);
  // With the exact path, leaving early also puts the object on the point.
  if (mem_load8(d + JTP_EXACT) != 0) obj_set_position(c, o, d + JTP_TARGET);
  return -1;
}
GUEST_FUNCTION(jtp_leave, 0x2b3830)

u32 jtp_get_descriptor(GuestContext&, u32) { return JTP_DESCRIPTOR; }
GUEST_FUNCTION(jtp_get_descriptor, 0x2b3c00)

}  // namespace guest

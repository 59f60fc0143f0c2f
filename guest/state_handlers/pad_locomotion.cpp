// PadLoco: a controlled object walks by its pad input. The input's magnitude picks the slow,
// middle or fast gait (latched every 0.1 s, with hysteresis); the heading turns towards the
// direction asked for at the definition's rate, through a turn gait when the object runs and
// the direction differs too much; root motion and lift pushes join the motion vector; long
// idleness, a blocked input and fast motion raise events. Two small functions of other classes
// lie beside it.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace pad_locomotion_detail {

using namespace mover;
using namespace handlers;

constexpr f32 LATCH_TIME = 0.1f;   // 0x3dcccccd
constexpr f32 IDLE_LIMIT = 10.0f;
constexpr f32 FAST_SPEED = 0.2f;   // 0x3e4ccccd

// Heading and position are read from this owner, while velocity and flags are kept on o itself.
u32 owner_of(u32 o) { return model_owner(o); }

// The gait for a latched magnitude m from the three codes: fast above T1, slow at or below T2.
u32 gait_of(f32 m, u32 slow, u32 middle, u32 fast) {
  // A magnitude equal to a threshold takes the slower gait. If T1 were 0.6 and T2 0.3, 0.3 would
  // give slow, 0.6 middle and 0.61 fast.
  const f32 t1 = mem_loadf(LOCO_T1), t2 = mem_loadf(LOCO_T2);
  return t1 >= m ? (t2 >= m ? slow : middle) : fast;
}


}  // namespace pad_locomotion_detail

using namespace pad_locomotion_detail;

s32 padloco_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  fsm_state_flags_reset(c, handler, runner);
  mem_storef(p + LOCO_HEADING, mem_loadf(owner_of(o) + LOBJ_HEADING));
  // A timer of zero makes the padloco_choose_gait call below latch the current input at once
  // instead of using a magnitude left from an earlier run.
  mem_storef(p + LOCO_LATCH_TIMER, 0.0f);
  GuestFrame frame(c, 16);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8);
  read_input(c, o, x, y, z);
  padloco_choose_gait(c, handler, runner, mem_loadf(z));
  // The clip must start after the gait is chosen, because it plays the code just stored.
  clip_start(c, o, mem_load32(p + LOCO_GAIT), u32(-1), 1, 1.0f);
  mem_storef(p + LOCO_GAIT_TIME, 0.0f);
  mem_storef(p + LOCO_IDLE, 0.0f);
  mem_store32(o + LOBJ_FLAGS1732, 0);
  return -1;
}
GUEST_FUNCTION(padloco_enter, 0x134c90)

s32 padloco_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  mem_storef(p + LOCO_GAIT_TIME, fpu_add(mem_loadf(p + LOCO_GAIT_TIME), dt));
  // Counts down to the next latch. With dt 0.04 a fresh 0.1 runs 0.06, 0.02, -0.02, so the third
  // update latches again; the overshoot is dropped, not carried over.
  mem_storef(p + LOCO_LATCH_TIMER, fpu_sub(mem_loadf(p + LOCO_LATCH_TIMER), dt));
  GuestFrame frame(c, 64);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8), root = frame.at(16);
  const u32 push = frame.at(32), pos = frame.at(48);
  read_input(c, o, x, y, z);
  const f32 in_z = mem_loadf(z);
  if (in_z == 0.0f) {
    mem_storef(p + LOCO_IDLE, fpu_add(mem_loadf(p + LOCO_IDLE), dt));
    // The event is raised again on each zero-input update that still meets both conditions.
    if (mem_loadf(p + LOCO_IDLE) > IDLE_LIMIT && model_obj_slot_value(c, model_of(o)) == 0)
      lobj_event(c, o, EV_IDLE);
  }
  // Taken before padloco_choose_gait and padloco_steer, either of which may store a new gait; the
  // comparison further down needs the value from before both.
  const u32 old = mem_load32(p + LOCO_GAIT);
  vec_copy(p + LOCO_OWNER_POS, owner_of(o) + LOBJ_POSITION);
  objkind_rotate_by_heading(c, root, o);
  vec_add_xyz(c, o + LOBJ_VELOCITY, o + LOBJ_VELOCITY, root);
  if (o == 0) return -1;
  couple_flags(c, o);
  padloco_choose_gait(c, handler, runner, in_z);
  // Strong input against a block raises the event and skips steering, so the wanted heading and
  // any turn in progress stay as they are. Input at or below T1 still steers.
  if (lobj_op<u32>(c, o, LOBJ_OP_QUERY, QUERY_INPUT_BLOCK) != 0 && in_z > mem_loadf(LOCO_T1))
    lobj_event(c, o, EV_BLOCKED_INPUT);
  else
    padloco_steer(c, handler, runner, mem_loadf(x), mem_loadf(y), in_z, dt);
  mo_vcall(c, model_of(o), MODEL_OP_SET_HEADING, mem_loadf(p + LOCO_HEADING));
  const u32 gait = mem_load32(p + LOCO_GAIT);
  if (gait != old) {
    // A change between the middle and the fast gait, either way, blends (a3 = 1).
    u32 blend = 0;
    if (lobj_op<u32>(c, o, LOBJ_OP_GAIT_MIDDLE) == old)
      blend = lobj_op<u32>(c, o, LOBJ_OP_GAIT_FAST) == gait ? 1 : 0;
    else if (lobj_op<u32>(c, o, LOBJ_OP_GAIT_FAST) == old)
      blend = lobj_op<u32>(c, o, LOBJ_OP_GAIT_MIDDLE) == gait ? 1 : 0;
    // The one place in an update that starts a clip; the choosing and steering functions only
    // store the code.
    clip_start(c, o, gait, u32(-1), 1, 1.0f, blend);
    // The gait time counts from the clip change, and the T3 and T5 tests depend on that.
    mem_storef(p + LOCO_GAIT_TIME, 0.0f);
  }
  // Cleared first so that the addition below changes nothing if the contact call leaves the push
  // unwritten.
  vec_zero(push);
  vec_copy(pos, owner_of(o) + LOBJ_POSITION);
  objkind_contact_push(c, o, pos, push, dt);
  vec_add_xyz(c, o + LOBJ_VELOCITY, o + LOBJ_VELOCITY, push);
  // Damping follows both additions, so root motion and push are damped too, and the speed test
  // sees the damped velocity.
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  if (planar_length(c, o + LOBJ_VELOCITY) > FAST_SPEED) lobj_event(c, o, EV_FAST);
  return -1;
}
GUEST_FUNCTION(padloco_update, 0x134d90)

void model_owner_set_heading(GuestContext& c, u32 model, f32 angle) {
  obj_reset_rotation(c, mem_load32(model + MODEL_OWNER), angle);
}
GUEST_FUNCTION(model_owner_set_heading, 0x135160)

u32 lobj_condition_flag(GuestContext& c, u32 o, s32 index) {
  // An object without a controller has no conditions and reads as 0.
  const u32 ctl = mem_load32(o + LOBJ_CONTROLLER);
  if (ctl == 0) return 0;
  return native_bytearray_get(c, mem_load32(ctl + BCTL_CONDITIONS), s32(index)) & 0xff;
}
GUEST_FUNCTION(lobj_condition_flag, 0x135170)

s32 padloco_exit(GuestContext&, u32, u32 runner) {
  const u32 o = object_of(runner);
  // The state data is left alone, so the next entry begins its gait choice from the last gait
  // stored.
  mem_store32(o + LOBJ_FLAGS1732, 0);
  clear_flag(o, LOBJ_FLAGS489, F489_COUPLED);
  return -1;
}
GUEST_FUNCTION(padloco_exit, 0x1351d0, 0x2b2db0)

void padloco_choose_gait(GuestContext& c, u32, u32 runner, f32 magnitude) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return;
  // Between latches the gait is judged by the held magnitude, so a brief dip of the stick does not
  // change it.
  if (mem_loadf(p + LOCO_LATCH_TIMER) <= 0.0f) {
    mem_storef(p + LOCO_LATCHED, magnitude);
    mem_storef(p + LOCO_LATCH_TIMER, LATCH_TIME);
  }
  const u32 slow = lobj_op<u32>(c, o, LOBJ_OP_GAIT_SLOW);
  const u32 middle = lobj_op<u32>(c, o, LOBJ_OP_GAIT_MIDDLE);
  const u32 fast = lobj_op<u32>(c, o, LOBJ_OP_GAIT_FAST);
  const s32 v = s32(mem_load32(p + LOCO_GAIT));
  const f32 m = mem_loadf(p + LOCO_LATCHED);
  const f32 t1 = mem_loadf(LOCO_T1), t2 = mem_loadf(LOCO_T2);
  u32 next = u32(v);
  // The current gait decides which rule applies. A code in none of these groups is kept whatever
  // the input; 0 is what padloco_read_fields stores, so a fresh state picks its gait here.
  if (v == 0 || v == 51 || (v >= 1 && v <= 3)) {
    next = gait_of(m, slow, middle, fast);
  } else if (v >= 7 && v <= 9) {
    next = t2 >= m ? slow : t1 >= m ? middle : fast;
  } else if (v == GAIT_TURN) {
    // A turn is held until T3 and then gives way to a gait by magnitude. Here a magnitude equal to
    // a threshold takes the faster gait, the reverse of gait_of.
    if (mem_loadf(p + LOCO_GAIT_TIME) >= mem_loadf(LOCO_T3))
      next = t1 > m ? (t2 > m ? slow : middle) : fast;
  }
  if (next != u32(v)) mem_store32(p + LOCO_GAIT, next);
}
GUEST_FUNCTION(padloco_choose_gait, 0x135200)

void padloco_steer(GuestContext& c, u32 handler, u32 runner, f32 x, f32 y, f32 z, f32 dt) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return;
  const f32 rate = fpu_mul(lobj_def_f32(o, LDEF_TURN_RATE), DEGREES);
  const f32 h = mem_loadf(owner_of(o) + LOBJ_HEADING);
  const f32 g = obj_heading_sync(c, o, x, y, z);
  GuestFrame frame(c, 16);
  // The difference is wrapped before its size is taken, so the short way round counts: a goal of
  // 3.0 from a heading of -3.0 gives 6.0, which wraps to about -0.283, a difference of 0.283.
  mem_storef(frame.at(0), fpu_sub(g, h));
  math_wrap_angle_pi(c, o, frame.at(0));
  const f32 diff = std::fabs(mem_loadf(frame.at(0)));
  const f32 speed = planar_length(c, o + LOBJ_VELOCITY);
  const f32 tolerance = fpu_mul(mem_loadf(LOCO_T7), DEGREES);
  if (s32(mem_load32(p + LOCO_GAIT)) == GAIT_TURN) {
    if (fsm_state_flag_test(c, handler, runner, 0) == 0) {
      // First stage of the turn: the old heading is held while the object is still faster than T4.
      // State flag 0 then marks the second stage, and the goal becomes the wanted heading in one
      // step.
      if (!(speed > mem_loadf(LOCO_T4) && mem_loadf(p + LOCO_GAIT_TIME) < mem_loadf(LOCO_T3))) {
        fsm_state_flag_set(c, handler, runner, 0);
        mem_storef(p + LOCO_HEADING, g);
      }
    } else if (diff <= tolerance) {
      // Second stage: once the heading is within tolerance of the goal, the turn ends in the slow
      // gait whatever the input's magnitude.
      mem_store32(p + LOCO_GAIT, lobj_op<u32>(c, o, LOBJ_OP_GAIT_SLOW));
      fsm_state_flag_clear(c, handler, runner, 0);
      mem_storef(p + LOCO_HEADING, g);
    }
  } else if (mo_vcall<u32>(c, model_of(o), MODEL_OP_CLIP_TEST) != 0 &&
             mem_loadf(p + LOCO_GAIT_TIME) >= mem_loadf(LOCO_T5) && diff > tolerance &&
             speed > mem_loadf(LOCO_T6)) {
    // Only the code is stored; padloco_update sees that it differs from the old gait and starts
    // the clip.
    mem_store32(p + LOCO_GAIT, u32(GAIT_TURN));
  }
  // Tests the gait as it stands now: the update that begins a turn already holds the heading, and
  // the one that ends it already turns at the limited rate again.
  if (s32(mem_load32(p + LOCO_GAIT)) != GAIT_TURN)
    mem_storef(p + LOCO_HEADING, math_angle_lerp_wrapped(c, h, g, dt, rate));
}
GUEST_FUNCTION(padloco_steer, 0x135400)

void padloco_read_fields(GuestContext&, u32 p) {
  // The general reset runs first, then this state's own fields. Heading and latch timer are set by
  // padloco_enter.
  params_reset(p);
  mem_storef(p + LOCO_GAIT_TIME, 0.0f);
  mem_storef(p + LOCO_IDLE, 0.0f);
  mem_store32(p + LOCO_GAIT, 0);
}
GUEST_FUNCTION(padloco_read_fields, 0x135630)

}  // namespace guest

// The jumps: Leap carries the object with a vertical speed that falls linearly with the time
// in the state, aimed at a target when its mode finds one; AimedJump picks a target point by one
// of eight modes, launches the object to land at the target's height (its horizontal speed
// limited) and steers the flight by the pad input of an active player. jump_aim_velocity, in
// two copies, turns the object to its target and chooses the speed that lands it there.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace jump_handlers_detail {

using namespace handlers;
using namespace mover;

// The two weights add up to 1: each call of aimed_jump_steer gives 0.9 of the current velocity
// plus 0.1 of the wanted one, without regard to the frame time.
constexpr f32 STEER_KEEP = 0.9f, STEER_TAKE = 0.1f;  // 0x3f666666, 0x3dcccccd
constexpr u32 SCRIPT_LINK = 4, CENTRE_OBJECT = 28;
constexpr u32 QUERY_POINT = 16;

// A word of the object's controller; 0 for an object without one.
u32 controller_word(u32 o, u32 field) {
  const u32 ctl = mem_load32(o + LOBJ_CONTROLLER);
  return ctl != 0 ? mem_load32(ctl + field) : 0;
}

// The target of target modes 0 and 1 (the object's target query, its controller's candidate);
// 0 for no target or another mode. No candidate is no target.
u32 mode_target(GuestContext& c, u32 o, u32 mode) {
  if (mode == 0) return lobj_op<u32>(c, o, LOBJ_OP_CURRENT_TARGET);
  if (mode == 1) {
    const u32 candidate = bctl_order(c, mem_load32(o + LOBJ_CONTROLLER));
    return candidate != 0 ? objkind_target_or_self(c, candidate) : 0;
  }
  return 0;
}

// The landing time of a body leaving with vertical speed vz under gravity g to the height
// difference dz: the later root, when there is a positive one.
bool landing_time(f32 vz, f32 g, f32 dz, f32& t) {
  // The height after time t is vz*t - g*t*t/2, and disc is what stands under the root when that is
  // solved for dz. With vz 10, g 20 and dz 1.875, disc is 100 - 75 = 25 and the body passes the
  // height at 0.25 and 0.75; the later, falling pass is the landing. A dz of 3.2 gives -28: it
  // lies above the top of the jump, so there is no landing.
  const f32 disc = fpu_sub(fpu_mul(vz, vz), fpu_mul(fpu_mul(g, 2.0f), dz));
  if (!(disc > 0.0f)) return false;
  t = fpu_div(fpu_sub(fpu_neg(vz), fpu_sqrt(disc)), fpu_neg(g));
  // A negative root means the height was passed before the launch, as for a body already falling
  // away from a point above it.
  return t > 0.0f;
}

// sqrt(x*x + y*y) of a register, through vf t and Q.
f32 xy_length(GuestContext& c, u32 t, u32 v) {
  using namespace vu0;
  // z and w take no part. Register t is overwritten, so it must not hold a value the caller still
  // needs; the wait makes Q hold this root before it is read.
  vmul(c, X | Y, t, v, v);
  vaddbc(c, X, t, t, t, BY);
  vsqrt(c, t, BX);
  vwaitq(c);
  return q(c);
}

// Without the state's data there is no mode: the velocity is kept.
void jump_aim_body(GuestContext& c, u32 out, u32 runner, u32 mode_field) {
  using namespace vu0;
  const u32 o = object_of(runner), p = state_data(runner);
  GuestFrame frame(c, 64);
  const u32 v = frame.at(0), tp = frame.at(16), op = frame.at(32), d = frame.at(48);
  vec_copy(v, o + LOBJ_VELOCITY);
  const f32 vz = mem_loadf(v + 8);
  // Mode -1 stands for a missing record here and is also the default the field readers store. The
  // compare below is unsigned, so -1 counts as above 1 and finds no target.
  const u32 mode = p != 0 ? mem_load32(p + mode_field) : u32(-1);
  const u32 t = vz == 0.0f || mode > 1 ? 0 : mode_target(c, o, mode);
  if (t == 0) {  // no vertical speed, a mode without a target, or no target found
    vec_copy(out, v);
    return;
  }
  vec_copy(tp, t + LOBJ_POSITION);
  vec_copy(op, o + LOBJ_POSITION);
  lqc2(c, 1, tp);
  lqc2(c, 2, op);
  vsub(c, XYZ, 3, 1, 2);
  sqc2(c, 3, d);  // the calls below may use the VU0 registers
  const f32 dz = mem_loadf(d + 8);
  const f32 a = vec3_xy_angle_between(c, op, tp);
  // The turn comes before the landing test, so the object faces the target even when the jump
  // cannot reach its height.
  obj_reset_rotation(c, o, a);
  lqc2(c, 3, d);
  lqc2(c, 4, v);
  // Without a landing time the present horizontal speed is kept and just its direction changes, to
  // that of the target.
  f32 s = xy_length(c, 5, 4);
  f32 time = 0.0f;
  if (landing_time(vz, mem_loadf(JUMP_GRAVITY), dz, time)) {
    // The speed that covers the distance, less the stop distance, in the flight time: 6 away with
    // a stop distance of 1 and 0.5 to land gives 10. Inside the stop distance it would be
    // negative, so it is held at 0 and the object does not fly backwards.
    s = fpu_div(fpu_sub(xy_length(c, 5, 3), lobj_def_f32(o, LDEF_STOP_DISTANCE)), time);
    if (s < 0.0f) s = 0.0f;
  }
  // sin(a + pi/2) is cos(a), so the direction is (sin a, -cos a): angle 0 points along -y.
  mem_storef(out, fpu_mul(math_sin_approx(a), s));
  mem_storef(out + 4, fpu_mul(s, fpu_neg(math_sin_approx(fpu_add(a, MATH_HALF_PI)))));
  mem_storef(out + 8, vz);
  mem_store32(out + 12, 0);
}

// The case bodies of the aimed jump's target modes, in the order of their code.
enum class AimMode : u8 { QUERY, CANDIDATE, NEAREST_TAGGED, WORD_2316, LINK_POINT, CENTRE,
                          QUERY_POINT, FIRST_PLAYER };
// Ties the address of a case body to its meaning. aimed_jump_launch reads an address from the
// game's table in memory and searches for it here, so that table, not the order of this list,
// decides what a mode number does.
struct AimCase {
  u32 entry;
  AimMode what;
};
constexpr AimCase AIM_CASES[AJ_MODE_COUNT] = {
    {0x132bac, AimMode::QUERY},      {0x132bc8, AimMode::CANDIDATE},
    {0x132bec, AimMode::NEAREST_TAGGED}, {0x132c1c, AimMode::WORD_2316},
    {0x132c28, AimMode::LINK_POINT}, {0x132c4c, AimMode::CENTRE},
    {0x132c5c, AimMode::QUERY_POINT}, {0x132c74, AimMode::FIRST_PLAYER},
};

}  // namespace jump_handlers_detail

using namespace jump_handlers_detail;

// ---- Leap ----

s32 leap_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + LEAP_ANIM), clip_arg(p + LEAP_CLIP_ARG),
             mem_load8(p + LEAP_FLAG), mem_loadf(p + LEAP_RATE));
  mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) & ~F1732_MARK);
  mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) | F1732_JUMP);
  // Must be read before the scaled value is set below: leap_update falls by the unscaled one and
  // leap_exit hands it back.
  mem_storef(p + LEAP_SAVED, lobj_op<f32>(c, o, LOBJ_OP_GRAVITY));
  lobj_op(c, o, LOBJ_OP_SET_FLOAT, fpu_mul(mem_loadf(p + LEAP_FACTOR), mem_loadf(p + LEAP_SAVED)));
  // The horizontal velocity for updates without a target and the start speed of the fall are both
  // kept here, because leap_update writes over the object's velocity.
  vec_copy(p + LEAP_VECTOR, o + LOBJ_VECTOR2000);
  mem_store32(p + LEAP_VZ, mem_load32(o + LOBJ_VELOCITY_Z));
  model_obj_set_flag20(c, mem_load32(o + LOBJ_MODEL), 1);
  return -1;
}
GUEST_FUNCTION(leap_enter, 0x131bd0)

void lobj_store_f2208(GuestContext&, u32 o, f32 value) { mem_storef(o + LOBJ_F2208, value); }
GUEST_FUNCTION(lobj_store_f2208, 0x131cd0)

s32 leap_update(GuestContext& c, u32 handler, u32 runner, f32) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  if (mode_target(c, o, mem_load32(p + LEAP_MODE)) != 0)
    jump_aim_velocity(c, v, handler, runner);
  else
    vec_copy(v, p + LEAP_VECTOR);
  // Replaces the z of either branch. It comes from the start speed and the time in the state, not
  // from a sum over frames: start speed 10 and gravity 20 give 5 after 0.25.
  mem_storef(v + 8, fpu_acc_msub(mem_loadf(p + LEAP_VZ), mem_loadf(p + LEAP_SAVED),
                                 mem_loadf(runner + RUNNER_TIME)));
  vec_copy(o + LOBJ_VELOCITY, v);
  return -1;
}
GUEST_FUNCTION(leap_update, 0x131ce0)

s32 leap_exit(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  lobj_op(c, o, LOBJ_OP_SET_FLOAT, mem_loadf(p + LEAP_SAVED));
  model_obj_set_flag20(c, mem_load32(o + LOBJ_MODEL), 0);
  return -1;
}
GUEST_FUNCTION(leap_exit, 0x131e10)

void jump_aim_velocity(GuestContext& c, u32 out, u32, u32 runner) {
  jump_aim_body(c, out, runner, LEAP_MODE);
}
GUEST_FUNCTION(jump_aim_velocity, 0x131e70)

void jump_aim_velocity_2(GuestContext& c, u32 out, u32, u32 runner) {
  jump_aim_body(c, out, runner, AJ_MODE);
}
GUEST_FUNCTION(jump_aim_velocity_2, 0x1331a0)

u32 leap_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  if (!(s.word(p + LEAP_ANIM) && s.flag(p + LEAP_FLAG) && s.real(p + LEAP_RATE))) return 0;
  // The defaults must stand before the optional reads, since a failed read leaves its destination
  // alone and stops the reads after it.
  mem_storef(p + LEAP_CLIP_ARG, -1.0f);
  mem_storef(p + LEAP_FACTOR, 1.0f);
  mem_store8(p + LEAP_BYTE32, 0);
  mem_store32(p + LEAP_MODE, u32(-1));
  s.real(p + LEAP_CLIP_ARG);
  s.real(p + LEAP_FACTOR);
  s.flag(p + LEAP_BYTE32);
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  // The mode goes through a scratch word and stays -1, no target, unless this read succeeds.
  if (s.word(frame.at(0))) mem_store32(p + LEAP_MODE, mem_load32(frame.at(0)));
  // This is 0 when an optional read failed, although the record then holds usable defaults.
  return s.result();
}
GUEST_FUNCTION(leap_read_fields, 0x1322b0)

// ---- AimedJump ----

s32 aimedjump_enter(GuestContext& c, u32 handler, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  // Starts the state's flags afresh; aimedjump_update uses flag 0 to send the falling event once
  // per entry.
  fsm_state_flags_reset(c, handler, runner);
  clip_start(c, o, mem_load32(p + AJ_ANIM), clip_arg(p + AJ_CLIP_ARG), mem_load8(p + AJ_FLAG),
             mem_loadf(p + AJ_RATE));
  // Must come before the copy below: it fills AJ_LAUNCH, and it turns the object when it has a
  // point to aim at.
  aimed_jump_launch(c, handler, runner);
  vec_copy(o + LOBJ_VELOCITY, p + AJ_LAUNCH);
  lobj_parts_clear148(c, o + LOBJ_PARTS);
  mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) & ~F1732_MARK);
  mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) | F1732_JUMP);
  mem_store8(o + LOBJ_FLAGS494, mem_load8(o + LOBJ_FLAGS494) | F494_AIRBORNE);
  model_obj_set_flag20(c, mem_load32(o + LOBJ_MODEL), 1);
  return -1;
}
GUEST_FUNCTION(aimedjump_enter, 0x132800)

s32 aimedjump_update(GuestContext& c, u32 handler, u32 runner, f32) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  if (o == 0 || registry_active_by_object(c, o) == 0) {
    // Modes 0 and 1 follow a moving target during the flight. For the other modes mode_target
    // gives 0, so the velocity chosen at launch stands.
    if (mode_target(c, o, mem_load32(p + AJ_MODE)) != 0)
      jump_aim_velocity_2(c, v, handler, runner);
    else
      vec_copy(v, p + AJ_LAUNCH);
  } else {
    aimed_jump_steer(c, v, handler, runner);
  }
  // Overwrites the z of whichever branch ran: 12 at launch with gravity 24 gives -6 after 0.75,
  // which the falling test below then sees.
  mem_storef(v + 8, fpu_acc_msub(mem_loadf(p + AJ_LAUNCH_Z), mem_loadf(p + AJ_GRAVITY),
                                 mem_loadf(runner + RUNNER_TIME)));
  vec_copy(o + LOBJ_VELOCITY, v);
  if (fsm_state_flag_test(c, handler, runner, 0) == 0 && mem_loadf(o + LOBJ_VELOCITY_Z) < 0.0f) {
    fsm_state_flag_set(c, handler, runner, 0);
    lobj_event(c, o, EV_FALLING);
  }
  return -1;
}
GUEST_FUNCTION(aimedjump_update, 0x132900)

s32 aimedjump_exit(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  // The whole word is cleared, not just the bits that aimedjump_enter changed, and this needs no
  // parameter record.
  mem_store32(o + LOBJ_FLAGS1732, 0);
  model_obj_set_flag20(c, mem_load32(o + LOBJ_MODEL), 0);
  return -1;
}
GUEST_FUNCTION(aimedjump_exit, 0x132ac0)

void aimed_jump_launch(GuestContext& c, u32 handler, u32 runner) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return;
  const f32 vz0 = mem_loadf(p + AJ_VZ0);
  mem_storef(p + AJ_GRAVITY, mem_loadf(JUMP_GRAVITY));
  // This is the launch velocity when no point is found below; it still goes through the speed
  // limit.
  vec_copy(p + AJ_LAUNCH, o + LOBJ_VECTOR2000);
  GuestFrame frame(c, 32);
  const u32 point = frame.at(0), op = frame.at(16);
  bool have = false;
  auto take_point = [&](u32 from) {
    vec_copy(point, from);
    have = true;
  };
  // A candidate of the point kind gives a point whatever the mode is; a point found by the mode
  // below replaces it.
  const u32 candidate = bctl_order(c, mem_load32(o + LOBJ_CONTROLLER));
  if (candidate != 0 && mem_load32(candidate + CANDIDATE_KIND) == CANDIDATE_POINT_KIND)
    take_point(candidate + LOBJ_POSITION);
  const s32 mode = s32(mem_load32(p + AJ_MODE));
  const bool in_table = mode >= 0 && mode < s32(AJ_MODE_COUNT);
  const u32 entry = in_table ? mem_load32(AJ_MODE_CASES + 4 * u32(mode)) : 0;
  const AimCase* k = nullptr;
  for (const AimCase& ac : AIM_CASES)
    if (ac.entry == entry) k = &ac;
  // A mode whose word of the game's table names neither a case nor a function (0 where the
  // table was given none) aims at no point, as one outside the table (one line).
  const bool known = in_table && (k != nullptr || guest_function_exists(entry));
  if (in_table && !known) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[fsm] aimed jump mode %d: its table word %08x names no case: no point is aimed "
                 "at\n", mode, entry);
  }
  if (known) {
    // The table word is a function of its own: it gets the handler and the runner, and the rest of
    // this body is skipped, including the speed limit and the writing of AJ_LAUNCH_Z and
    // AJ_FLIGHT.
    if (k == nullptr) {
      reg_set_u32(c, R_A0, handler);
      reg_set_u32(c, R_A1, runner);
      ps2_call_tail(c, entry);
      return;
    }
    // Modes that find an object put it in t, and its position is taken after the switch;
    // LINK_POINT and QUERY_POINT call take_point themselves. A mode that finds nothing leaves an
    // earlier point in place.
    u32 t = 0;
    switch (k->what) {
      case AimMode::QUERY:
        t = lobj_op<u32>(c, o, LOBJ_OP_CURRENT_TARGET);
        break;
      case AimMode::CANDIDATE:
        if (const u32 x = bctl_order(c, mem_load32(o + LOBJ_CONTROLLER)); x != 0)
          t = objkind_target_or_self(c, x);
        break;
      case AimMode::NEAREST_TAGGED:
        if (const u32 def = mem_load32(o + LOBJ_DEF); def != 0)
          t = tagpool_find_nearest(c, o, 0u, fpu_mul(mem_loadf(def + LDEF_HEIGHT), 2.0f));
        break;
      case AimMode::WORD_2316:
        t = mem_load32(o + LOBJ_TARGET_2316);
        break;
      case AimMode::LINK_POINT:
        if (const u32 x = controller_word(o, SCRIPT_LINK); x != 0) take_point(x + LINK_POINT);
        break;
      case AimMode::CENTRE:
        t = controller_word(o, CENTRE_OBJECT);
        break;
      case AimMode::QUERY_POINT:
        if (const u32 x = mem_load32(o + LOBJ_QUERY); x != 0) take_point(x + QUERY_POINT);
        break;
      case AimMode::FIRST_PLAYER:
        t = registry_first_active_object(c);
        break;
    }
    if (t != 0) take_point(t + LOBJ_POSITION);
  }
  if (have) {
    // The zero stays when the point's height cannot be reached: the object then jumps straight up,
    // though turned to the point.
    vec_zero(p + AJ_LAUNCH);
    vec_copy(op, o + LOBJ_POSITION);
    lqc2(c, 1, point);
    lqc2(c, 2, op);
    vsub(c, XYZ, 3, 1, 2);  // d
    const f32 dx = lane(c, 3, 0), dy = lane(c, 3, 1), dz = lane(c, 3, 2);
    obj_reset_rotation(c, o, vec3_xy_angle_between(c, op, point));
    f32 t = 0.0f;
    if (landing_time(vz0, mem_loadf(JUMP_GRAVITY), dz, t)) {
      mem_storef(p + AJ_LAUNCH, dx);
      mem_storef(p + AJ_LAUNCH + 4, dy);
      mem_storef(p + AJ_LAUNCH + 8, 0.0f);
      mem_store32(p + AJ_LAUNCH + 12, 0);
      lqc2(c, 1, p + AJ_LAUNCH);
      // Distance over flight time: (6, 8) with a time of 0.5 gives (12, 16), a speed of 20.
      set_x(c, 2, fpu_div(1.0f, t));
      vmulbc(c, XYZ, 1, 1, 2, BX);
      sqc2(c, 1, p + AJ_LAUNCH);
    }
  }
  lqc2(c, 1, p + AJ_LAUNCH);
  const f32 s = xy_length(c, 2, 1);
  const f32 limit = mem_loadf(JUMP_HSPEED_MAX);
  if (s > limit) {
    // x and y shrink alike, so the direction stays. With a limit of 10, (12, 16) becomes (6, 8);
    // the flight time is unchanged, so the object comes down short of the point.
    set_x(c, 2, fpu_div(limit, s));
    vmulbc(c, XYZ, 1, 1, 2, BX);
    sqc2(c, 1, p + AJ_LAUNCH);
  }
  // Written after the limit, because the scaling there covers z as well.
  mem_storef(p + AJ_LAUNCH_Z, vz0);
  // The time until the object is back at its launch height: 10 upwards with gravity 20 gives 1.
  mem_storef(p + AJ_FLIGHT, fpu_div(fpu_mul(vz0, 2.0f), mem_loadf(p + AJ_GRAVITY)));
}
GUEST_FUNCTION(aimed_jump_launch, 0x132af0)

void aimed_jump_steer(GuestContext& c, u32 out, u32, u32 runner) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) {  // no launch to steer from: the velocity is kept
    vec_copy(out, o + LOBJ_VELOCITY);
    return;
  }
  GuestFrame frame(c, 16);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8);
  read_input(c, o, x, y, z);
  const f32 in_z = mem_loadf(z);
  const f32 a = lobj_op<f32>(c, o, LOBJ_OP_HEADING_FROM_INPUT, mem_loadf(x), mem_loadf(y), in_z);
  c.vf[1].f[0] = math_sin_approx(a);
  c.vf[1].f[1] = fpu_neg(math_sin_approx(fpu_add(a, MATH_HALF_PI)));
  c.vf[1].f[2] = 0.0f;
  c.vf[1].f[3] = 0.0f;
  // The input's z scales the wanted speed: 0 asks for none, 1 for the full limit.
  set_x(c, 2, fpu_mul(mem_loadf(JUMP_HSPEED_MAX), in_z));
  vmulbc(c, XYZ, 1, 1, 2, BX);  // w
  lqc2(c, 5, p + AJ_LAUNCH);
  vadd(c, XYZ, 1, 1, 5);
  // Averages the wanted velocity with the launch velocity. Without input that is half the launch
  // speed, towards which the flight drifts: a launch and current x of 10 give 5 here and 0.1 * 5 +
  // 0.9 * 10 = 9.5 as the result.
  set_x(c, 2, 0.5f);
  vmulbc(c, XYZ, 1, 1, 2, BX);  // m
  lqc2(c, 3, o + LOBJ_VELOCITY);
  set_x(c, 2, STEER_TAKE);
  set_x(c, 4, STEER_KEEP);
  vmulabc(c, XYZ, 1, 2, BX);
  vmaddbc(c, XYZ, 5, 3, 4, BX);
  // The caller overwrites z, and w is still that of AJ_LAUNCH.
  sqc2(c, 5, out);
}
GUEST_FUNCTION(aimed_jump_steer, 0x132e30)

u32 aimedjump_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  if (!(s.word(p + AJ_ANIM) && s.flag(p + AJ_FLAG) && s.real(p + AJ_RATE) && s.real(p + AJ_VZ0)))
    return 0;
  mem_storef(p + AJ_CLIP_ARG, -1.0f);
  // Unlike in leap_read_fields, the clip argument is required: a failure returns before the mode
  // gets its default.
  if (!s.real(p + AJ_CLIP_ARG)) return 0;
  mem_store32(p + AJ_MODE, u32(-1));
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  if (s.word(frame.at(0))) mem_store32(p + AJ_MODE, mem_load32(frame.at(0)));
  return s.result();
}
GUEST_FUNCTION(aimedjump_read_fields, 0x1335e0)

}  // namespace guest

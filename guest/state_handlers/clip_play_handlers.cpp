// Clip-playing states. ClipHalt starts a clip and stops the object's horizontal motion; Clip may
// lock the rotation and mirrors a flag of the object while the state lasts; ClipLaunch throws
// the object along its heading when the object, its state and the selected named record say so.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/libc.h"
#include "guest/small_systems/named_records.h"
#include "guest/state_handlers/handler_support.h"

namespace guest {
namespace clip_play_detail {

using namespace handlers;

// Lift is a ratio, not a speed: cliplaunch_enter multiplies it by the launch speed together with
// the horizontal direction.
constexpr f32 LAUNCH_LIFT_BASE = 0.4f;  // 0x3ecccccd
constexpr f32 LAUNCH_SPEED_BASE = 60.0f, LAUNCH_SPEED_SPREAD = 20.0f;

// The launch condition: the selected named record, the object's kind and flag, the record's
// name and the name of the object's own current state. An object in no sub-state (its state has
// no sub-machine, or the sub-machine no current state) or without a definition is not thrown.
bool launch_allowed(GuestContext& c, u32 o) {
  // The state wanted here is that of the object's current sub-machine, not of its main machine.
  const u32 sub = mem_load32(o + LOBJ_SUB_RUNNER);
  const u32 state = sub != 0 ? mem_load32(sub + RUNNER_CURRENT) : 0;
  const u32 d = mem_load32(o + LOBJ_DEF);
  if (state == 0 || d == 0) return false;
  const u32 name = mem_load32(state + STATE_NAME);
  const u32 record = namedrec_table_get(c);
  // The record is tested for 0 before its name is read, so this order must stay. Each condition
  // has to hold, but either of the two state names will do.
  return record != 0 && mem_load32(d + LDEF_KIND) == LAUNCH_KIND &&
         (mem_load32(o + LOBJ_FLAGS2352) & F2352_NO_LAUNCH) == 0 &&
         strcmp(c, mem_load32(record + NAMEDREC_NAME), LAUNCH_RECORD_NAME) == 0 &&
         (strcmp(c, name, LAUNCH_STATE_A) == 0 || strcmp(c, name, LAUNCH_STATE_B) == 0);
}

}  // namespace clip_play_detail

using namespace clip_play_detail;

// ---- ClipHalt ----

s32 cliphalt_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + HALT_ANIM), clip_arg(p + HALT_CLIP_ARG), mem_load8(p + HALT_FLAG),
             mem_loadf(p + HALT_RATE));
  // The vertical speed is kept across the clearing, so a falling or rising object goes on doing
  // so; the loop zeroes x, y and the fourth word.
  const u32 z = mem_load32(o + LOBJ_VELOCITY_Z);
  for (u32 w : {0u, 4u, 12u}) mem_store32(o + LOBJ_VELOCITY + w, 0);
  mem_store32(o + LOBJ_VELOCITY_Z, z);
  return -1;
}
GUEST_FUNCTION(cliphalt_enter, 0x134180)

u32 cliphalt_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  // These three fields are required: the first one that fails ends the read with 0, and the
  // optional field below is not touched.
  if (!(s.word(p + HALT_ANIM) && s.flag(p + HALT_FLAG) && s.real(p + HALT_RATE))) return 0;
  // The default goes in before the read, since storing it afterwards would overwrite the value
  // that was read.
  mem_storef(p + HALT_CLIP_ARG, -1.0f);
  s.real(p + HALT_CLIP_ARG);
  return s.result();
}
GUEST_FUNCTION(cliphalt_read_fields, 0x134270)

// ---- Clip ----

s32 clip_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + CLIP_ANIM), clip_arg(p + CLIP_CLIP_ARG), mem_load8(p + CLIP_FLAG),
             mem_loadf(p + CLIP_RATE));
  // The lock is only ever set here; clip_exit leaves it alone.
  if (mem_load8(p + CLIP_LOCK) != 0) mem_store8(o + GOBJ_ROTATION_LOCK, 1);
  return -1;
}
GUEST_FUNCTION(clip_enter, 0x134340)

s32 clip_move(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 p = state_data(runner);
  // The coupling is renewed on each move, ahead of the common movement, which runs even when the
  // state has no data.
  if (p != 0 && mem_load8(p + CLIP_COUPLE) != 0) couple_flags(c, object_of(runner));
  return handler_common_move(c, handler, runner, dt);
}
GUEST_FUNCTION(clip_move, 0x134400)

s32 clip_exit(GuestContext&, u32, u32 runner) {
  const u32 p = state_data(runner);
  // The same field that made clip_move couple the flags decides whether they are cleared, so a
  // state that never coupled leaves both bits as it found them.
  if (p != 0 && mem_load8(p + CLIP_COUPLE) != 0) {
    const u32 o = object_of(runner);
    // The two bits live in fields of different width, a 32-bit word and a single byte, and the
    // other bits of both are preserved.
    mem_store32(o + LOBJ_FLAGS1732, mem_load32(o + LOBJ_FLAGS1732) & ~F1732_COUPLED);
    mem_store8(o + LOBJ_FLAGS489, mem_load8(o + LOBJ_FLAGS489) & u8(~F489_COUPLED));
  }
  return -1;
}
GUEST_FUNCTION(clip_exit, 0x1344a0)

u32 clip_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  // Unlike ClipHalt, this state gives defaults to everything but the clip itself and has no early
  // return: no lock, no coupling, rate 1.
  mem_store8(p + CLIP_FLAG, 0);
  mem_storef(p + CLIP_RATE, 1.0f);
  mem_storef(p + CLIP_CLIP_ARG, -1.0f);
  mem_store8(p + CLIP_LOCK, 0);
  mem_store8(p + CLIP_COUPLE, 0);
  ParamStream s(c, state);
  s.word(p + CLIP_ANIM);
  s.flag(p + CLIP_FLAG);
  s.real(p + CLIP_RATE);
  s.real(p + CLIP_CLIP_ARG);
  s.flag(p + CLIP_LOCK);
  s.flag(p + CLIP_COUPLE);
  return s.result();
}
GUEST_FUNCTION(clip_read_fields, 0x134500)

// ---- ClipLaunch ----

s32 cliplaunch_enter(GuestContext& c, u32, u32 runner) {
  using namespace vu0;
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  clip_start(c, o, mem_load32(p + LAUNCH_ANIM), u32(-1), mem_load8(p + LAUNCH_FLAG),
             mem_loadf(p + LAUNCH_RATE));
  if (mem_load8(p + LAUNCH_LOCK) != 0) mem_store8(o + GOBJ_ROTATION_LOCK, 1);
  // A negative key, such as the default -1.0, means no script call; 0 is a valid key.
  if (!(mem_loadf(p + LAUNCH_F2340) < 0.0f))
    lobj_script_call_by_key(c, o, mem_loadf(p + LAUNCH_F2340));
  mem_store8(p + LAUNCH_DONE, 0);
  // The outcome is kept in the state's data because cliplaunch_update reads it on later frames.
  mem_store8(p + LAUNCH_DONE, launch_allowed(c, o) ? 1 : 0);
  if (mem_load8(p + LAUNCH_DONE) != 1) return -1;
  const f32 h = mem_loadf(o + LOBJ_HEADING);
  // The lift takes the first random number and the speed the second; swapping these two lines
  // would change the result for the same random sequence.
  const f32 k = fpu_add(LAUNCH_LIFT_BASE, fpu_div(math_random_float(c), 2.0f));
  const f32 s = fpu_add(LAUNCH_SPEED_BASE, fpu_mul(LAUNCH_SPEED_SPREAD, math_random_float(c)));
  const f32 n = math_sin_approx(h);
  // The cosine is taken as the sine a quarter turn further on.
  const f32 cs = math_sin_approx(fpu_add(h, MATH_HALF_PI));
  // The old velocity is loaded first because the multiplication writes only x, y and z: the fourth
  // word must survive the full 16-byte store below.
  lqc2(c, 3, o + LOBJ_VELOCITY);
  c.vf[1].f[0] = cs, c.vf[1].f[1] = n, c.vf[1].f[2] = k;
  set_x(c, 2, s);
  // The speed scales the lift too. With heading 0 and both random numbers 0.5, the lift is 0.65
  // and the speed 70, which gives a velocity of about (70, 0, 45.5).
  vmulbc(c, XYZ, 3, 1, 2, BX);
  sqc2(c, 3, o + LOBJ_VELOCITY);
  lobj_set_byte2344(c, o, 0u);
  return -1;
}
GUEST_FUNCTION(cliplaunch_enter, 0x134620)

s32 cliplaunch_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 p = state_data(runner);
  // Damping runs only for an object that was not thrown; a thrown one keeps its launch velocity as
  // far as this handler is concerned.
  if (p != 0 && mem_load8(p + LAUNCH_DONE) == 0) handler_damp_update(c, handler, runner, dt);
  return -1;
}
GUEST_FUNCTION(cliplaunch_update, 0x134af0)

u32 cliplaunch_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  if (!(s.word(p + LAUNCH_ANIM) && s.flag(p + LAUNCH_FLAG) && s.real(p + LAUNCH_RATE))) return 0;
  // The rotation lock is on unless the data says otherwise, the opposite of Clip's default. These
  // defaults are set only after the three required fields have been read.
  mem_store8(p + LAUNCH_LOCK, 1);
  mem_store32(p + LAUNCH_WORD20, u32(-1));
  mem_storef(p + LAUNCH_F2340, -1.0f);
  mem_store8(p + LAUNCH_DONE, 0);
  s.flag(p + LAUNCH_LOCK);
  s.word(p + LAUNCH_WORD20);
  s.real(p + LAUNCH_F2340);
  return s.result();
}
GUEST_FUNCTION(cliplaunch_read_fields, 0x134b80)

}  // namespace guest

// The steering states. SteerTurn: the object stays in place while it turns. Entry chooses the
// profile record in use and starts a clip; every frame the heading turns towards the direction
// the object's input asks for, then towards its target when the target is near and ahead; exit
// clears the record. SteerDrift does the same without stopping or damping the object's motion;
// its turn is the same routine.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/state_handlers/handler_support.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace steer_turn_detail {

using namespace handlers;

constexpr f32 NO_CLIP_ARG = -1.0f;
constexpr u32 QUERY_TARGET = 8;

bool takes_input(GuestContext& c, u32 o) {
  return registry_active_by_object(c, o) != 0 || mem_load32(o + LOBJ_CONTROLLING) != 0;
}

// The profile in use: the one the object's operation +304 gives for the state's profile id,
// else the state's own; it is kept at `chosen`. A state whose profile lookup found no record
// names no id to ask for: none is chosen.
u32 choose_profile(GuestContext& c, u32 o, u32 state_profile, u32 chosen) {
  if (state_profile == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[fsm] object at %08x: its state names no profile record: none is chosen\n", o);
    mem_store32(chosen, 0);
    return 0;
  }
  const u32 own = lobj_op<u32>(c, o, LOBJ_OP_PROFILE, mem_load32(state_profile + PROFILE_ID));
  mem_store32(chosen, own != 0 ? own : state_profile);
  return mem_load32(chosen);
}

void use_profile(u32 o, u32 profile) {
  if (profile != 0 && mem_load32(profile + PROFILE_ROTATION_LOCK) != 0)
    mem_store8(o + GOBJ_ROTATION_LOCK, 1);
  mem_store32(o + LOBJ_PROFILE, profile);
}

// Exit: the object's operation +212, and no profile in use any more.
void drop_profile(GuestContext& c, u32 runner, u32 chosen_field) {
  const u32 o = object_of(runner);
  lobj_op(c, o, LOBJ_OP_212);
  mem_store32(o + LOBJ_PROFILE, 0);
  if (const u32 p = state_data(runner)) mem_store32(p + chosen_field, 0);
}

// The frame's turn by the input of an object that takes input (no input otherwise).
void turn_by_input(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  GuestFrame frame(c, 16);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8);
  for (u32 a : {x, y, z}) mem_storef(a, 0.0f);
  if (o != 0 && takes_input(c, o)) read_input(c, o, x, y, z);
  steerturn_turn(c, handler, runner, mem_loadf(x), mem_loadf(y), mem_loadf(z), dt);
}

}  // namespace steer_turn_detail

using namespace steer_turn_detail;

s32 steerturn_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  choose_profile(c, o, mem_load32(p + STEER_PROFILE), p + STEER_CHOSEN);
  const s32 anim = s32(mem_load32(p + STEER_ANIM));
  if (anim >= 0)
    clip_start(c, o, u32(anim), clip_arg(p + STEER_CLIP_ARG),
               mem_load8(p + STEER_FLAG), mem_loadf(p + STEER_RATE));
  use_profile(o, mem_load32(p + STEER_CHOSEN));
  const u32 z = mem_load32(o + LOBJ_VELOCITY_Z);
  for (u32 w : {0u, 4u, 12u}) mem_store32(o + LOBJ_VELOCITY + w, 0);
  mem_store32(o + LOBJ_VELOCITY_Z, z);
  return -1;
}
GUEST_FUNCTION(steerturn_enter, 0x12fec0)

s32 steerturn_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  turn_by_input(c, handler, runner, dt);
  vec3_damp_dt(c, object_of(runner) + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(steerturn_update, 0x12ffd0)

s32 steerturn_exit(GuestContext& c, u32, u32 runner) {
  drop_profile(c, runner, STEER_CHOSEN);
  return -1;
}
GUEST_FUNCTION(steerturn_exit, 0x1301c0)

void steerturn_turn(GuestContext& c, u32, u32 runner, f32 x, f32 y, f32 z, f32 dt) {
  using namespace vu0;
  const u32 o = object_of(runner);
  if (o == 0) return;
  const f32 rate = fpu_mul(lobj_def_f32(o, LDEF_TURN_RATE), DEGREES);
  if (takes_input(c, o) && z != 0.0f) {
    const f32 wanted = lobj_op<f32>(c, o, LOBJ_OP_HEADING_FROM_INPUT, x, y, z);
    obj_reset_rotation(c, o, math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), wanted, dt, rate));
  }
  f32 t = mem_loadf(o + LOBJ_HEADING);
  const u32 rel = mem_load32(o + LOBJ_QUERY);
  const u32 target = rel != 0 ? mem_load32(rel + QUERY_TARGET) : 0;
  if (target != 0) {
    lqc2(c, 1, target + LOBJ_POSITION);
    lqc2(c, 2, o + LOBJ_POSITION);
    vsub(c, XYZ, 1, 1, 2);
    const f32 dist = length(c, 3, 1);
    if (lobj_def_f32(o, LDEF_TARGET_RANGE) > dist && objkind_target_ahead(c, rel) != 0)
      t = vec3_xy_angle_between(c, o + LOBJ_POSITION, target + LOBJ_POSITION);
  }
  obj_reset_rotation(c, o, math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), t, dt, rate));
}
GUEST_FUNCTION(steerturn_turn, 0x130220, 0x133910)

u32 steerturn_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  mem_store32(p + STEER_CHOSEN, 0);
  ParamStream s(c, state);
  if (!(s.word(p + STEER_ANIM) && s.flag(p + STEER_FLAG) && s.real(p + STEER_RATE))) return 0;
  mem_store32(p + STEER_PROFILE, table_find(c, PROFILE_CATEGORY, 0));
  mem_storef(p + STEER_CLIP_ARG, NO_CLIP_ARG);
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  if (!s.word(frame.at(0))) return 0;
  const s32 id = s32(mem_load32(frame.at(0)));
  if (id > 0) mem_store32(p + STEER_PROFILE, table_find(c, PROFILE_CATEGORY, id));
  s.real(p + STEER_CLIP_ARG);
  return s.result();
}
GUEST_FUNCTION(steerturn_read_fields, 0x1303c0)

// ---- SteerDrift ----

s32 steerdrift_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = state_data(runner), o = object_of(runner);
  if (p == 0) return -1;
  choose_profile(c, o, mem_load32(p + DRIFT_PROFILE), p + DRIFT_CHOSEN);
  clip_start(c, o, mem_load32(p + DRIFT_ANIM), u32(-1), mem_load8(p + DRIFT_FLAG),
             mem_loadf(p + DRIFT_RATE));
  use_profile(o, mem_load32(p + DRIFT_CHOSEN));
  return -1;
}
GUEST_FUNCTION(steerdrift_enter, 0x133700)

s32 steerdrift_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  turn_by_input(c, handler, runner, dt);
  return -1;
}
GUEST_FUNCTION(steerdrift_update, 0x1337c0)

s32 steerdrift_exit(GuestContext& c, u32, u32 runner) {
  drop_profile(c, runner, DRIFT_CHOSEN);
  return -1;
}
GUEST_FUNCTION(steerdrift_exit, 0x1338b0)

// The profile id is read without testing the read: with no data left it stays 0.
u32 steerdrift_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  ParamStream s(c, state);
  if (!(s.word(p + DRIFT_ANIM) && s.flag(p + DRIFT_FLAG) && s.real(p + DRIFT_RATE))) return 0;
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  mem_store32(p + DRIFT_PROFILE, 0);
  s.word(frame.at(0));
  const s32 id = s32(mem_load32(frame.at(0)));
  mem_store32(p + DRIFT_PROFILE, table_find(c, PROFILE_CATEGORY, id > 0 ? id : 0));
  return mem_load32(p + DRIFT_PROFILE);
}
GUEST_FUNCTION(steerdrift_read_fields, 0x133ab0)

}  // namespace guest

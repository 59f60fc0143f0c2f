// SteerTurn: the object stays in place while it turns. Entry chooses the profile record in use
// and starts a clip; every frame the heading turns towards the direction the object's input
// asks for, then towards its target when the target is near and ahead; exit clears the record.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/state_handlers/handler_support.h"
#include "guest/tables/tables.h"

namespace guest {
namespace steer_turn_detail {

using namespace handlers;

// Turns field values read from a script state into a per-frame heading change for one object.
// steerturn_read_fields fills the runner's parameter block, and steerturn_enter settles which
// profile applies and shares it through both the block's STEER_CHOSEN and the object's
// LOBJ_PROFILE. Each steerturn_update gathers three input values in guest stack memory and hands
// them to steerturn_turn, which does the heading work; the velocity is damped afterwards. Enter
// relies on the fields having been read first, and exit zeroes both copies of the profile.
constexpr u32 CALL_COBJ_GET_INPUT = 0x1857f0, CALL_TARGET_AHEAD = 0x13a610;
constexpr f32 DEGREES = 0.0174532924f;  // 0x3c8efa35
constexpr f32 NO_CLIP_ARG = -1.0f;
constexpr u32 QUERY_TARGET = 8;

// Asked twice a frame: by the update before it reads input, and by the turn before it uses it.
// Either an active registry entry or a controlling link is enough.
bool takes_input(GuestContext& c, u32 o) {
  return registry_active_by_object(c, o) != 0 || mem_load32(o + LOBJ_CONTROLLING) != 0;
}

}  // namespace steer_turn_detail

using namespace steer_turn_detail;

s32 steerturn_enter(GuestContext& c, u32, u32 runner) {
  const u32 p = params_of(runner), o = object_of(runner);
  const u32 state_profile = mem_load32(p + STEER_PROFILE);
  const u32 chosen = lobj_op<u32>(c, o, LOBJ_OP_PROFILE, mem_load32(state_profile + PROFILE_ID));
  // A zero answer from the object means it has no profile of its own for this id, so the state's
  // record is used.
  mem_store32(p + STEER_CHOSEN, chosen != 0 ? chosen : state_profile);
  const s32 anim = s32(mem_load32(p + STEER_ANIM));
  // The index is compared as signed, so a negative one starts no clip. The clip argument is stored
  // as a float and converted here: the default -1.0 arrives as -1.
  if (anim >= 0)
    clip_start(c, o, u32(anim), u32(fpu_cvt_w(mem_loadf(p + STEER_CLIP_ARG))),
               mem_load8(p + STEER_FLAG), mem_loadf(p + STEER_RATE));
  const u32 profile = mem_load32(p + STEER_CHOSEN);
  if (mem_load32(profile + PROFILE_ROTATION_LOCK) != 0) mem_store8(o + GOBJ_ROTATION_LOCK, 1);
  mem_store32(o + LOBJ_PROFILE, profile);
  const u32 z = mem_load32(o + LOBJ_VELOCITY_Z);
  // Offset 8 is skipped and the Z word is written back as it was, so vertical motion survives the
  // stop.
  for (u32 w : {0u, 4u, 12u}) mem_store32(o + LOBJ_VELOCITY + w, 0);
  mem_store32(o + LOBJ_VELOCITY_Z, z);
  return -1;
}
GUEST_FUNCTION(steerturn_enter, 0x12fec0)

s32 steerturn_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner);
  GuestFrame frame(c, 16);
  const u32 x = frame.at(0), y = frame.at(4), z = frame.at(8);
  // The zeros stand when no input is read; z == 0 then makes steerturn_turn skip the input turn.
  for (u32 a : {x, y, z}) mem_storef(a, 0.0f);
  if (o != 0 && takes_input(c, o)) {
    const u32 link = mem_load32(o + LOBJ_CONTROLLING);
    // A controlled object takes its input from the last link of the controlling chain, otherwise
    // from its own input block.
    const u32 source = link == 0 ? o + LOBJ_INPUT : objkind_chain_last(c, link);
    ps2_invoke<void>(c, CALL_COBJ_GET_INPUT, source, x, y, z);
  }
  steerturn_turn(c, handler, runner, mem_loadf(x), mem_loadf(y), mem_loadf(z), dt);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  return -1;
}
GUEST_FUNCTION(steerturn_update, 0x12ffd0)

s32 steerturn_exit(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner);
  lobj_op(c, o, LOBJ_OP_212);
  mem_store32(o + LOBJ_PROFILE, 0);
  mem_store32(params_of(runner) + STEER_CHOSEN, 0);
  return -1;
}
GUEST_FUNCTION(steerturn_exit, 0x1301c0)

void steerturn_turn(GuestContext& c, u32, u32 runner, f32 x, f32 y, f32 z, f32 dt) {
  using namespace vu0;
  const u32 o = object_of(runner);
  if (o == 0) return;
  const u32 def = mem_load32(o + LOBJ_DEF);
  const f32 rate = fpu_mul(mem_loadf(def + LDEF_TURN_RATE), DEGREES);
  if (takes_input(c, o) && z != 0.0f) {
    const f32 wanted = lobj_op<f32>(c, o, LOBJ_OP_HEADING_FROM_INPUT, x, y, z);
    obj_reset_rotation(c, o, math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), wanted, dt, rate));
  }
  // The heading is read again after the input turn. Without a suitable target it stays the goal,
  // so the last turn aims at the heading already held.
  f32 t = mem_loadf(o + LOBJ_HEADING);
  const u32 rel = mem_load32(o + LOBJ_QUERY);
  const u32 target = rel != 0 ? mem_load32(rel + QUERY_TARGET) : 0;
  if (target != 0) {
    lqc2(c, 1, target + LOBJ_POSITION);
    lqc2(c, 2, o + LOBJ_POSITION);
    vsub(c, XYZ, 1, 1, 2);
    const f32 dist = length(c, 3, 1);
    // The range test is strict and comes first, so the ahead test is made only for a target within
    // range.
    if (mem_loadf(def + LDEF_TARGET_RANGE) > dist && ps2_invoke<u32>(c, CALL_TARGET_AHEAD, rel) != 0)
      t = vec3_xy_angle_between(c, o + LOBJ_POSITION, target + LOBJ_POSITION);
  }
  obj_reset_rotation(c, o, math_angle_lerp_wrapped(c, mem_loadf(o + LOBJ_HEADING), t, dt, rate));
}
GUEST_FUNCTION(steerturn_turn, 0x130220)

u32 steerturn_read_fields(GuestContext& c, u32 p, u32 state) {
  params_reset(p);
  mem_store32(p + STEER_CHOSEN, 0);
  ParamStream s(c, state);
  if (!(s.word(p + STEER_ANIM) && s.flag(p + STEER_FLAG) && s.real(p + STEER_RATE))) return 0;
  // Record 0 is the default, stored before the optional id is read; an id of 0 or less keeps it.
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

}  // namespace guest

// ScriptType53's behaviour: fly to the path's start, follow the path until the target catches up
// on it, hover among eight waypoints in front of the target, then drift away, fall back or veer
// away; while in the first four states it catches the target near a joint of its model, and half
// a second later sits on that joint and tells the target and its own script. Also its drawing
// operations, which hand drawing to its model with the lights it picked.
//
// The update needs its target, the target's movement state and the path: without a target or a
// state the caught-up test fails and the states that steer by the target's frame make no step
// (the object keeps its place and heading, as in the state without a step); without a joint on the
// target's model the joint is taken at the target's position; without a model nothing is played,
// advanced or fitted.
#include <cmath>

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st53.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {
namespace st53_behaviour_detail {

struct St53V {
  f32 x, y, z;
};

St53V st53_load(u32 at) { return {mem_loadf(at), mem_loadf(at + 4), mem_loadf(at + 8)}; }
void st53_store(u32 at, St53V v) {
  mem_storef(at, v.x);
  mem_storef(at + 4, v.y);
  mem_storef(at + 8, v.z);
}
St53V st53_add(St53V a, St53V b) { return {fpu_add(a.x, b.x), fpu_add(a.y, b.y), fpu_add(a.z, b.z)}; }
St53V st53_sub(St53V a, St53V b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)}; }
St53V st53_scale(St53V a, f32 s) { return {fpu_mul(a.x, s), fpu_mul(a.y, s), fpu_mul(a.z, s)}; }
// a + (b - a) * s: the step toward a goal.
St53V st53_toward(St53V a, St53V b, f32 s) { return st53_add(a, st53_scale(st53_sub(b, a), s)); }
f32 st53_dist_sq(St53V a, St53V b) {
  const St53V d = st53_sub(a, b);
  return fpu_add(fpu_add(fpu_mul(d.x, d.x), fpu_mul(d.y, d.y)), fpu_mul(d.z, d.z));
}

// Length and unit vector on VU0 (a zero vector stays zero).
f32 st53_length(GuestContext& c, St53V v) {
  GuestFrame frame(c, 16);
  st53_store(frame.at(0), v);
  mem_storef(frame.at(12), 0.0f);
  vu0::lqc2(c, 5, frame.at(0));
  return vu0::length(c, 6, 5);
}
St53V st53_unit(GuestContext& c, St53V v) {
  GuestFrame frame(c, 16);
  st53_store(frame.at(0), v);
  mem_storef(frame.at(12), 0.0f);
  vu0::lqc2(c, 5, frame.at(0));
  vu0::normalize_xyz(c, 5, 6);
  vu0::sqc2(c, 5, frame.at(0));
  return st53_load(frame.at(0));
}

// The target's current movement state object, 0 when it has none.
u32 st53_move_state(u32 target) {
  if (target == 0) return 0;
  const u32 comp = mem_load32(target + LO_COMPONENT);
  if (comp == 0) return 0;
  const u32 record = mem_load32(comp + ST53_COMP_RECORD);
  if (record == 0) return 0;
  const u32 index = mem_load32(record + ST53_COMP_RECORD_INDEX);
  return mem_load32(mem_load32(comp + ST53_COMP_STATES) + 4 * index);
}

// The world position of the target's joint: entry 0 of list 10 of its model, the joint matrix's
// fourth row carried through the target's world matrix.
St53V st53_joint(GuestContext& c, u32 target) {
  const u32 model = mem_load32(target + LO_MODEL);
  const s32 j = model != 0 ? model_obj_res_list_entry(c, model, ST53_JOINT_LIST, 0) : -1;
  if (j < 0) return st53_load(target + GOBJ_POSITION);
  const u32 m = model_obj_bone_matrix(c, model, u32(j));
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 4; ++i) vu0::lqc2(c, 1 + i, target + GOBJ_MATRIX + 16 * i);
  vu0::lqc2(c, 5, m + 48);
  vu0::mat_row(c, 6, 1, 2, 3, 4, 5);
  vu0::sqc2(c, 6, frame.at(0));
  return st53_load(frame.at(0));
}

f32 st53_path_rate(GuestContext& c, u32 target) {
  return target != 0 ? st06_path_rate(c, target) : 1.0f;
}

// The path's point (and slope) at `time`.
// An object with no path (+448 is 0 until a script gives one) follows the point (0, 0, 0) with a
// zero slope rather than reading a path at address 0.
void st53_path_at(GuestContext& c, u32 path, f32 time, St53V& point, St53V* slope) {
  if (path == 0) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[st53] a pursuer with no path follows the point (0, 0, 0)\n");
    point = St53V{};
    if (slope != nullptr) *slope = St53V{};
    return;
  }
  GuestFrame frame(c, 32);
  st39_eval_pos_tangent(c, path, frame.at(0), frame.at(16), time);
  point = st53_load(frame.at(0));
  if (slope != nullptr) *slope = st53_load(frame.at(16));
}

void st53_enter(u32 o, s32 state) {
  mem_store32(o + ST53_STATE, u32(state));
  mem_store8(o + ST53_ENTERED, 1);
  mem_storef(o + ST53_STATE_TIME, 0.0f);
}

// The counted adjacency byte; a node outside the eight is joined to nothing.
bool st53_joined(u32 o, s32 a, s32 b) {
  if (a < 0 || a >= s32(ST53_NODES) || b < 0 || b >= s32(ST53_NODES)) return false;
  return mem_load8(o + ST53_ADJACENCY + ST53_NODES * u32(a) + u32(b)) != 0;
}

void st53_offset_goal_at(u32 o, s32 k) {
  const u32 at = o + ST53_WAYPOINTS + 8 * u32(k);
  mem_store32(o + ST53_OFFSET_GOAL, mem_load32(at));
  mem_store32(o + ST53_OFFSET_GOAL + 4, mem_load32(at + 4));
  mem_storef(o + ST53_OFFSET_GOAL + 8, 9.0f);
  mem_storef(o + ST53_OFFSET_GOAL + 12, 0.0f);
}

// A neighbour of the current waypoint other than the previous one, at random.
void st53_next_waypoint(GuestContext& c, u32 o) {
  mem_storef(o + ST53_WAYPOINT_TIME, 0.0f);
  const s32 cur = s32(mem_load32(o + ST53_WAYPOINT)), prev = s32(mem_load32(o + ST53_PREVIOUS));
  s32 count = 0;
  for (s32 b = 0; b < s32(ST53_NODES); ++b) count += st53_joined(o, cur, b) ? 1 : 0;
  if (prev != cur) --count;
  const s32 r = rand(c);
  if (count > 0) {
    s32 n = r % count;
    for (s32 b = 0; b < s32(ST53_NODES); ++b) {
      if (b == cur || b == prev || !st53_joined(o, cur, b)) continue;
      if (n-- == 0) {
        mem_store32(o + ST53_PREVIOUS, u32(cur));
        mem_store32(o + ST53_WAYPOINT, u32(b));
        break;
      }
    }
  }
  st53_offset_goal_at(o, s32(mem_load32(o + ST53_WAYPOINT)));
}

// O + Y (|J - O| + off.z) + X off.x + Z off.y: a point in the target's frame.
St53V st53_frame_point(GuestContext& c, u32 state, St53V joint, St53V off) {
  const St53V origin = st53_load(state + ST53_MOVE_ORIGIN);
  const f32 d = st53_length(c, st53_sub(joint, origin));
  St53V h = st53_add(origin, st53_scale(st53_load(state + ST53_MOVE_AXIS_Y), fpu_add(d, off.z)));
  h = st53_add(h, st53_scale(st53_load(state + ST53_MOVE_AXIS_X), off.x));
  return st53_add(h, st53_scale(st53_load(state + ST53_MOVE_AXIS_Z), off.y));
}

void st53_caught_up_test(u32 o, u32 state) {
  if (state == 0 || mem_load32(state + ST53_MOVE_PATH) != mem_load32(o + ST53_PATH)) return;
  const f32 gap = fpu_sub(mem_loadf(o + ST53_PATH_TIME), mem_loadf(state + ST53_MOVE_TIME));
  if (std::fabs(gap) < 1.0f) st53_enter(o, 3);
}

void st53_time_limit_test(u32 o) {
  if (mem_load8(o + ST53_CAUGHT) != 0) return;
  if (mem_loadf(o + ST53_PATH_CLOCK) > mem_loadf(o + ST53_LIMIT)) st53_enter(o, 4);
}

void st53_add_time(u32 o, u32 field, f32 dt) { mem_storef(o + field, fpu_add(mem_loadf(o + field), dt)); }

void st53_call_gone(GuestContext& c, u32 instance) {
  GuestFrame frame(c, 32);
  script_value_object(c, frame.at(0), instance);
  script_call_values(c, instance, ST53_FN_GONE, {frame.at(0)});
}

struct St53Leave {
  St53V velocity;
  f32 threshold;
  bool calls_on_entry;
};

// States 4 to 6: the offset drifts, the object follows the point it names in the target's
// frame, and past the threshold the script hears of it on every update.
void st53_leave_step(GuestContext& c, u32 o, u32 state, St53V joint, f32 dt, const St53Leave& k,
                     St53V p, St53V& n, St53V& d) {
  const u32 instance = mem_load32(o + SCRIPTABLE_INSTANCE);
  if (mem_load8(o + ST53_ENTERED) != 0) {
    mem_store8(o + ST53_ENTERED, 0);
    if (k.calls_on_entry) script_call(c, instance, ST53_FN_LEAVE);
  }
  st53_add_time(o, ST53_STATE_TIME, dt);
  const St53V off = st53_add(st53_load(o + ST53_OFFSET_GOAL), st53_scale(k.velocity, dt));
  st53_store(o + ST53_OFFSET_GOAL, off);
  n = st53_toward(p, st53_frame_point(c, state, joint, off), fpu_mul(6.0f, dt));
  d = st53_load(state + ST53_MOVE_AXIS_Y);
  if (mem_loadf(o + ST53_STATE_TIME) > k.threshold) {
    if (!k.calls_on_entry) script_call(c, instance, ST53_FN_LEAVE);
    st53_call_gone(c, instance);
  }
}

void st53_hover_step(GuestContext& c, u32 o, u32 state, St53V joint, f32 dt, St53V p, St53V& n,
                     St53V& d) {
  const u32 target = mem_load32(o + ST53_TARGET);
  if (mem_load8(o + ST53_ENTERED) != 0) {
    mem_store8(o + ST53_ENTERED, 0);
    const s32 k = rand(c) % s32(ST53_NODES);
    mem_store32(o + ST53_WAYPOINT, u32(k));
    mem_store32(o + ST53_PREVIOUS, u32(k));
    mem_storef(o + ST53_WAYPOINT_TIME, 0.0f);
    for (u32 i = 0; i < 16; i += 4) mem_store32(o + ST53_OFFSET + i, 0);
    st53_offset_goal_at(o, k);
  }
  st53_add_time(o, ST53_STATE_TIME, dt);
  st53_add_time(o, ST53_PATH_CLOCK, dt);
  st53_add_time(o, ST53_WAYPOINT_TIME, dt);
  if (mem_loadf(o + ST53_WAYPOINT_TIME) >= 1.5f) st53_next_waypoint(c, o);
  const bool blending = mem_loadf(o + ST53_STATE_TIME) <= 1.5f;
  if (blending) {
    for (u32 i = 0; i < 16; i += 4) mem_store32(o + ST53_OFFSET + i, mem_load32(o + ST53_OFFSET_GOAL + i));
  } else {
    const f32 s = math_smoothstep(c, fpu_div(mem_loadf(o + ST53_WAYPOINT_TIME), 1.5f));
    f32 f = fpu_mul(fpu_mul(10.0f, dt), s);
    if (f > 1.0f) f = 1.0f;
    st53_store(o + ST53_OFFSET, st53_toward(st53_load(o + ST53_OFFSET), st53_load(o + ST53_OFFSET_GOAL), f));
  }
  St53V h = st53_frame_point(c, state, joint, st53_load(o + ST53_OFFSET));
  if (blending) {
    const f32 time = fpu_add(mem_loadf(o + ST53_PATH_TIME), fpu_mul(dt, st53_path_rate(c, target)));
    mem_storef(o + ST53_PATH_TIME, time);
    St53V q{};
    st53_path_at(c, mem_load32(o + ST53_PATH), time, q, nullptr);
    const f32 s = math_smoothstep(c, fpu_div(mem_loadf(o + ST53_STATE_TIME), 1.5f));
    h = st53_toward(q, h, s);
  }
  n = st53_toward(p, h, fpu_mul(10.0f, dt));
  d = st53_load(state + ST53_MOVE_AXIS_Y);
  const bool loose = mem_load8(o + ST53_CAUGHT) == 0;
  const s32 mode = s32(mem_load32(state + ST53_MOVE_MODE));
  if (loose && mode == 3) st53_enter(o, 5);
  if (loose && mode == 2) st53_enter(o, 6);
  st53_time_limit_test(o);
}

void st53_follow_step(GuestContext& c, u32 o, u32 state, f32 dt, St53V p, St53V& n, St53V& d) {
  if (mem_load8(o + ST53_ENTERED) != 0) {
    mem_store8(o + ST53_ENTERED, 0);
    mem_storef(o + ST53_PATH_CLOCK, 0.0f);
  }
  st53_add_time(o, ST53_STATE_TIME, dt);
  st53_add_time(o, ST53_PATH_CLOCK, dt);
  const f32 r = st53_path_rate(c, mem_load32(o + ST53_TARGET));
  const f32 time =
      fpu_add(mem_loadf(o + ST53_PATH_TIME), fpu_mul(dt, fpu_mul(mem_loadf(o + ST53_RATE), r)));
  mem_storef(o + ST53_PATH_TIME, time);
  St53V q{}, slope{};
  st53_path_at(c, mem_load32(o + ST53_PATH), time, q, &slope);
  n = st53_toward(p, q, fpu_mul(6.0f, dt));
  d = st53_length(c, slope) > 0.0f ? st53_unit(c, slope) : slope;
  st53_caught_up_test(o, state);
  st53_time_limit_test(o);
}

void st53_fly_step(GuestContext& c, u32 o, u32 state, f32 dt, St53V p, St53V& n, St53V& d) {
  if (mem_load8(o + ST53_ENTERED) != 0) mem_store8(o + ST53_ENTERED, 0);
  const St53V goal = st53_load(o + ST53_PATH_START);
  d = st53_unit(c, st53_sub(goal, p));
  n = st53_add(p, st53_scale(d, fpu_mul(dt, mem_loadf(o + ST53_SPEED))));
  if (st53_dist_sq(goal, n) < 64.0f) {
    st53_enter(o, 2);
    mem_storef(o + ST53_PATH_TIME, 0.0f);
  }
  st53_caught_up_test(o, state);
}

}  // namespace st53_behaviour_detail

using namespace st53_behaviour_detail;

void st53_update(GuestContext& c, u32 o, f32 dt) {
  const u32 model = mem_load32(o + ST53_MODEL), target = mem_load32(o + ST53_TARGET);
  if (mem_load8(o + ST53_STARTED) == 0) {
    mem_store8(o + ST53_STARTED, 1);
    if (model != 0) model_obj_play_anim(c, model, s32(ST53_ANIM), 0, 0, 1, -1, 0, 1.0f);
  }
  const s32 state = s32(mem_load32(o + ST53_STATE));
  const St53V p = st53_load(o + GOBJ_POSITION);
  const u32 move = st53_move_state(target);
  St53V n = p, d{};
  bool stepped = false;
  if (state >= 0 && state <= 6) {
    const u32 step = mem_load32(ST53_STATE_TABLE + 4 * u32(state));
    const bool framed = move != 0;
    switch (step) {
      case ST53_STEP_FLY: st53_fly_step(c, o, move, dt, p, n, d); stepped = true; break;
      case ST53_STEP_NONE: break;
      case ST53_STEP_FOLLOW: st53_follow_step(c, o, move, dt, p, n, d); stepped = true; break;
      case ST53_STEP_HOVER:
        if (framed) st53_hover_step(c, o, move, st53_joint(c, target), dt, p, n, d);
        stepped = framed;
        break;
      case ST53_STEP_DRIFT:
      case ST53_STEP_FALL:
      case ST53_STEP_VEER: {
        const St53Leave kinds[3] = {{{15.0f, 9.0f, -10.0f}, 5.0f, true},
                                    {{-5.0f, -2.0f, -50.0f}, 1.5f, false},
                                    {{60.0f, -30.0f, 40.0f}, 2.5f, false}};
        const u32 which = step == ST53_STEP_DRIFT ? 0 : step == ST53_STEP_FALL ? 1 : 2;
        if (framed) st53_leave_step(c, o, move, st53_joint(c, target), dt, kinds[which], p, n, d);
        stepped = framed;
        break;
      }
      default: {
        // The table's word is none of the seven steps (a table not loaded, or another word):
        // no step; the common tail follows.
        static host::DiagLimit limit(8);
        if (limit.take())
          host::diag("[st53] state %d's step word 0x%08x is no step of the update: no step\n",
                     state, step);
        break;
      }
    }
  }
  if (stepped) {
    GuestFrame frame(c, 16);
    st53_store(frame.at(0), n);
    mem_storef(frame.at(12), 1.0f);
    obj_set_position(c, o, frame.at(0));
    obj_reset_rotation(c, o, math_atan2_poly_2(c, -d.x, -d.y));
  }
  if (model != 0) {
    model_obj_reapply(c, model, dt);
    mo_vcall<void>(c, model, ST4M_SLOT_ADVANCE, 1u, dt);
  }
  if (const u32 volume = mem_load32(o + ST53_VOLUME); volume != 0) {
    mem_store32(volume + ST4P_VOLUME_OWNER_WORD, mem_load32(o + GOBJ_PROPERTY));
    if (model != 0) st4m_fit_volume(c, model, o + GOBJ_MATRIX, volume);
  }
  if (target == 0) return;
  const f32 clock = mem_loadf(ST53_CLOCK);
  if (s32(mem_load32(o + ST53_STATE)) < 4 && mem_load8(o + ST53_CAUGHT) == 0 &&
      st53_dist_sq(n, st53_joint(c, target)) < 36.0f) {
    mem_storef(o + ST53_CATCH_TIME, fpu_add(clock, 0.5f));
    mem_store8(o + ST53_CAUGHT, 1);
    lobj_event_post(c, target, 0, ST53_CATCH_EVENT);
  }
  if (mem_load8(o + ST53_CAUGHT) == 0 || !(clock > mem_loadf(o + ST53_CATCH_TIME))) return;
  obj_vcall<void>(c, target, ST53_TARGET_SLOT_CAUGHT, o, mem_load32(o + ST53_TARGET_ARG));
  lobj_event_fire(c, target, 0, ST53_CATCH_EVENT);
  {
    GuestFrame frame(c, 16);
    st53_store(frame.at(0), st53_joint(c, target));
    mem_storef(frame.at(12), 1.0f);
    obj_set_position(c, o, frame.at(0));
  }
  script_call(c, mem_load32(o + SCRIPTABLE_INSTANCE), ST53_FN_CAUGHT);
  if (obj_is_kind_of(c, target, ST53_PLAYER_CLASS))
    st06_set_caught(c, target, 1);
}
GUEST_FUNCTION(st53_update, 0x2c11b0)

// The object's place in a0 becomes its model's: the model's drawing operation sees every other
// argument as the caller gave it, and its result is this call's.
void st53_pass_to_model(GuestContext& c, u32 object) {
  const u32 model = mem_load32(object + ST53_MODEL);
  if (model == 0) return;
  reg_set_u32(c, R_A0, model);
  ps2_call_tail(c, mo_vslot(model, ST4M_SLOT_PASS));
}
GUEST_FUNCTION(st53_pass_to_model, 0x2c25c0)

void st53_pass_to_model_lit(GuestContext& c, u32 object, u32 a1, u32 a2) {
  const u32 model = mem_load32(object + ST53_MODEL);
  if (model == 0) return;
  reg_set_u32(c, R_A0, model);
  reg_set_u32(c, R_A1, a1);
  reg_set_u32(c, R_A2, mem_load32(object + ST53_LIGHT_MASK));
  reg_set_u32(c, R_A3, a2);
  ps2_call_tail(c, mo_vslot(model, ST4M_SLOT_PASS_LIT));
}
GUEST_FUNCTION(st53_pass_to_model_lit, 0x2c25e0)

void st53_select_lights(GuestContext& c, u32 object, u32 list) {
  mem_store32(object + ST53_LIGHT_MASK,
              lightset_mask_near(c, object + GOBJ_POSITION, list, 0x2c2600));
}
GUEST_FUNCTION(st53_select_lights, 0x2c2600)

}  // namespace guest

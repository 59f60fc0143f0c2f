// The follow-target state: the object plans its way to a target point through the navigation
// resource (or goes straight when the target says so), plays one of three animations by its
// distance to the target, turns toward its travel heading while it moves, raises codes on path
// events, and marks the next waypoint as its jump point. The player's partner (registry key 1,
// inactive) is brought back near the first player once it is left behind out of view.
#include "guest/math/geometry.h"
#include "guest/model/model.h"
#include "guest/small_systems/cue_module.h"
#include "guest/state_classes_2/stance_kit.h"
#include "guest/tables/nav_mesh.h"

namespace guest {

using namespace stance_kit;

namespace follow_target_detail {

constexpr u32 FTG_REGISTRY_PARTNER_KEY = 1, FTG_REGISTRY_LEADER_KEY = 0;
constexpr u32 FTG_VIEW_FRUSTUM = 32;

// The animation for a target at T from the object at P by their distance in the xy plane.
u32 ftg_anim_by_distance(u32 d, u32 t, u32 p) {
  const f32 d2 = planar_distance_sq(p, t);
  const f32 near_r = mem_loadf(d + FTG_NEAR), far_r = mem_loadf(d + FTG_FAR);
  if (d2 <= fpu_mul(near_r, near_r)) return mem_load32(d + FTG_ANIM_NEAR);
  if (d2 <= fpu_mul(far_r, far_r)) return mem_load32(d + FTG_ANIM_MIDDLE);
  return mem_load32(d + FTG_ANIM_FAR);
}

void ftg_start(GuestContext& c, u32 o, u32 d, u32 a3) {
  start_anim(c, o, mem_load32(d + FTG_ANIM), d, FTG_ARG, 1, mem_loadf(d + FTG_RATE), a3);
}

void ftg_place(GuestContext& c, u32 o, u32 point) {
  lobj_op(c, o, FTG_OBJ_OP_PLACE, point, registry_first_active_object(c));
}

// The working values of one update on the stack.
struct FtgFrame {
  explicit FtgFrame(GuestContext& c) : frame(c, 256) {}
  GuestFrame frame;
  u32 target() const { return frame.at(0); }
  u32 start() const { return frame.at(16); }
  u32 waypoint() const { return frame.at(32); }
  u32 goal() const { return frame.at(48); }  // the copy of T the planner may change
  u32 push() const { return frame.at(64); }
  u32 matrix() const { return frame.at(80); }
  u32 probe() const { return frame.at(144); }
  u32 found_point() const { return frame.at(160); }
  u32 lifted() const { return frame.at(176); }
  u32 target_object() const { return frame.at(192); }
  u32 plan_flag() const { return frame.at(196); }
  u32 heading() const { return frame.at(200); }
  u32 third() const { return frame.at(204); }
  u32 scratch() const { return frame.at(208); }
};

// Planning and steering toward T (the target finder found a point); the result code kept.
u32 ftg_steer(GuestContext& c, u32 o, u32 d, const FtgFrame& f, f32 dt) {
  const u32 t = f.target(), tobj = mem_load32(f.target_object());
  if (tobj != 0 && obj_is_kind_of(c, tobj, CLASS_LARGE_OBJECT) &&
      (mem_load8(tobj + LOBJ_FLAGS489) & F489_HORIZONTAL) != 0)
    mem_storef(t + 8, fpu_add(mem_loadf(t + 8), FTG_LIFT));
  u32 mode = mem_load32(d + FTG_MODE);
  mem_store32(f.heading(), mem_load32(d + FTG_HEADING));
  clear_word(o + LOBJ_FLAGS1732, F1732_MARK);
  couple_parts(c, o);
  if (mem_load8(f.plan_flag()) == 0) {
    mem_storef(f.heading(), vec3_xy_angle_between(c, o + LOBJ_POSITION, t));
    mode = 0;
    mem_store32(d + FTG_MODE, 0);
    mem_store32(d + FTG_HEADING, mem_load32(f.heading()));
    vec_copy(d + FTG_WAYPOINT, t);
  } else {
    const bool due = mem_loadf(d + FTG_REPLAN) <= 0.0f ||
                     distance_sq(c, t, d + FTG_PLAN_TARGET) >= FTG_REPLAN_DISTANCE;
    mem_storef(d + FTG_REPLAN, fpu_sub(mem_loadf(d + FTG_REPLAN), dt));
    if (due) {
      const u32 s = f.start(), w = f.waypoint();
      vec_copy(s, o + LOBJ_POSITION);
      // A moving object plans from one unit behind it.
      if ((mem_load8(o + LOBJ_FLAGS489) & F489_HORIZONTAL) == 0 &&
          planar_length(c, o + FTG_OBJ_VELOCITY) > FTG_SPEED_GATE &&
          model_obj_slot_value(c, model_of(o)) != FTG_MODEL_SLOT_SKIP) {
        mat4_identity(c, f.matrix());
        mat4_rotate_z(c, f.matrix(), mem_loadf(o + LOBJ_HEADING));
        mem_storef(f.probe(), 0.0f);
        mem_storef(f.probe() + 4, -1.0f);
        mem_storef(f.probe() + 8, 0.0f);
        mem_storef(f.probe() + 12, 1.0f);
        mat4_transform_point_persp(c, f.probe(), f.matrix(), f.probe());
        mover::vec_add_xyz(c, s, s, f.probe());
      }
      const f32 a = vec3_xy_angle_between(c, o + LOBJ_POSITION, t);
      mem_storef(f.third(), 0.0f);
      vec_copy(f.goal(), t);
      mode = u32(res_evaluate(c, s, f.goal(), f.heading(), w, f.third(), a));
      if (!(lobj_def_f32(o, FTG_LDEF_THRESHOLD) > mem_loadf(f.third())))
        lobj_event(c, o, FTG_SIGNAL_THRESHOLD);
      if (fpu_sub(mem_loadf(w + 8), mem_loadf(s + 8)) > FTG_CLIMB) {
        lobj_parts_clear148(c, o + LOBJ_PARTS);
        or_word(o + LOBJ_FLAGS1732, F1732_MARK);
      }
      if (mem_load32(d + FTG_MODE) == FTG_MODE_ROUTE && mode == FTG_MODE_OFF_START) {
        mode = FTG_MODE_ROUTE;  // a failed start keeps the last good plan
        mem_store32(f.heading(), mem_load32(d + FTG_HEADING));
      }
      mem_store32(d + FTG_MODE, mode);
      mem_store32(d + FTG_HEADING, mem_load32(f.heading()));
      vec_copy(d + FTG_PLAN_TARGET, t);
      vec_copy(d + FTG_WAYPOINT, w);
      f32 wait = 0.0f;
      if (registry_is_kind_of_36f088(c, o) == 0)
        wait = fpu_add(FTG_REPLAN_BASE, fpu_mul(FTG_REPLAN_BASE, math_random_float(c)));
      mem_storef(d + FTG_REPLAN, wait);
    }
  }
  const f32 h = fpu_add(mem_loadf(f.heading()),
                        fpu_mul(mem_loadf(d + FTG_HEADING_OFFSET), DEGREES));
  objkind_rotate_by_heading(c, f.push(), o);
  mover::vec_add_xyz(c, o + LOBJ_VELOCITY, o + LOBJ_VELOCITY, f.push());
  const f32 s = planar_length(c, o + LOBJ_VELOCITY);
  if (dt > 0.0f && fpu_div(s, dt) > FTG_TURN_GATE) {
    turn_toward(c, o, h, dt);
    lobj_event(c, o, FTG_SIGNAL_TURNING);
  }
  if (mode >= FTG_MODE_EVENT_FIRST && mode <= FTG_MODE_EVENT_LAST) {
    lobj_event(c, o, FTG_SIGNAL_PATH_EVENT);
    if (tobj != 0 && obj_is_kind_of(c, tobj, FTG_CLASS_TAGGED)) tagpool_obj_add_tag(c, tobj, o);
    if (mode == FTG_MODE_EVENT_LAST) lobj_event(c, o, FTG_SIGNAL_PATH_END);
  }
  return mode;
}

// The partner left behind out of view is placed where the first player will not see it arrive:
// at the target, a recent point out of view, the next waypoint or a cell point out of view.
void ftg_catch_up(GuestContext& c, u32 o, const FtgFrame& f, bool have_target) {
  if (registry_get_global_byte(c) == 0) return;
  if (registry_object_by_key(c, FTG_REGISTRY_PARTNER_KEY) != o) return;
  if (registry_active_by_key(c, FTG_REGISTRY_PARTNER_KEY) != 0) return;
  const u32 leader = registry_object_by_key(c, FTG_REGISTRY_LEADER_KEY);
  if (leader == 0 || mem_load32(leader + FTG_OBJ_HOLDER) != 0) return;
  const u32 first = registry_first_active_object(c);
  if (first == 0) return;  // no active player to keep up with
  const f32 dx = fpu_sub(mem_loadf(first + LOBJ_POSITION), mem_loadf(o + LOBJ_POSITION));
  const f32 dy = fpu_sub(mem_loadf(first + LOBJ_POSITION + 4), mem_loadf(o + LOBJ_POSITION + 4));
  const f32 dz = fpu_sub(mem_loadf(first + LOBJ_POSITION + 8), mem_loadf(o + LOBJ_POSITION + 8));
  const f32 d2 = fpu_add(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)), fpu_mul(dz, dz));
  const s32 k = fpu_cvt_w(dz);
  const f32 kz = fpu_cvt_s(k < 0 ? s32(0u - u32(k)) : k);
  f32 radius = 1.0f, lift = 0.0f;
  if (const u32 def = def_of(o); def != 0) {
    radius = fpu_mul(0.5f, mem_loadf(def + FTG_LDEF_SIZE));
    lift = mem_loadf(def + FTG_LDEF_HEIGHT);
  }
  const f32 range = mem_loadf(FTG_CATCH_UP_RANGE);
  if (fpu_mul(fpu_mul(range, range), range) >= d2 && mem_loadf(FTG_CATCH_UP_HEIGHT) >= kz)
    return;
  cue_request(c, first, s32(FTG_CUE_CATCH_UP));
  const u32 q = f.lifted();
  vec_copy(q, o + LOBJ_POSITION);
  mem_storef(q + 8, fpu_add(mem_loadf(q + 8), lift));
  // The catch-up goes by what the camera sees: without a director it is left out.
  const u32 director = objslot_get(c, 0);
  if (director == 0) return;
  const u32 view = director + FTG_VIEW_FRUSTUM;
  if (view_test_sphere(c, view, q, radius) != 0) return;
  // Without a target point this frame there is nowhere to go.
  if (!have_target) return;
  const u32 t = f.target();
  if (view_test_sphere(c, view, t, radius) == 0) return ftg_place(c, o, t);
  if (res_find_hidden_recent(c, f.found_point()) != 0) return ftg_place(c, o, f.found_point());
  vec_copy(f.goal(), t);
  const s32 r = res_evaluate(c, o + LOBJ_POSITION, f.goal(), f.scratch(), f.waypoint(),
                             f.scratch() + 4, 0.0f);
  if (r == 0 || r == 1) {
    const f32 rise = fpu_sub(mem_loadf(f.waypoint() + 8), mem_loadf(o + LOBJ_POSITION + 8));
    if (view_test_sphere(c, view, f.waypoint(), radius) == 0 && -FTG_PLACE_WINDOW < rise &&
        rise < FTG_PLACE_WINDOW)
      ftg_place(c, o, f.waypoint());
    return;
  }
  if (r == s32(FTG_MODE_GOAL_OFF) || r == s32(FTG_MODE_EVENT_LAST)) return;
  if (res_find_hidden_near(c, t, f.found_point(), director) != 0)
    return ftg_place(c, o, f.found_point());
  if (registry_is_kind_of_36f088(c, o) == 0)
    lobj_op(c, o, FTG_OBJ_OP_PLACE, first + LOBJ_POSITION, first);
  else
    lobj_op(c, o, FTG_OBJ_OP_500, first);
}

}  // namespace follow_target_detail

using namespace follow_target_detail;

u32 ftg_read_fields(GuestContext& c, u32 d, u32 state) {
  params_reset(d);
  ParamStream s(c, state);
  if (!(s.word(d + FTG_ANIM_NEAR) && s.word(d + FTG_ANIM_MIDDLE) && s.word(d + FTG_ANIM_FAR) &&
        s.real(d + FTG_RATE)))
    return 0;
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  if (!s.word(frame.at(0))) return 0;
  mem_store32(d + FTG_KEY, mem_load32(frame.at(0)));
  mem_storef(d + FTG_NEAR, FTG_NEAR_DEFAULT);
  mem_storef(d + FTG_FAR, FTG_FAR_DEFAULT);
  mem_storef(d + FTG_ARG, -1.0f);
  mem_store8(d + FTG_FLAG, 0);
  mem_storef(d + FTG_HEADING_OFFSET, 0.0f);
  s.real(d + FTG_ARG) && s.real(d + FTG_ARG) && s.real(d + FTG_ARG) && s.flag(d + FTG_FLAG) &&
      s.real(d + FTG_HEADING_OFFSET);
  return s.result();
}
GUEST_FUNCTION(ftg_read_fields, 0x2b2de0)

s32 ftg_enter(GuestContext& c, u32, u32 runner) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  mem_store32(d + FTG_ANIM, mem_load32(d + FTG_ANIM_NEAR));
  GuestFrame frame(c, 16);
  if (objkind_point_of_interest(c, o, mem_load32(d + FTG_KEY), frame.at(0), 0, 0) != 0)
    mem_store32(d + FTG_ANIM, ftg_anim_by_distance(d, frame.at(0), o + LOBJ_POSITION));
  ftg_start(c, o, d, 1);
  mem_storef(d + FTG_REPLAN, 0.0f);
  mem_store32(d + FTG_MODE, 0);
  mem_store32(o + LOBJ_FLAGS1732, 0);
  return -1;
}
GUEST_FUNCTION(ftg_enter, 0x2b2060)

s32 ftg_update(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  const FtgFrame f(c);
  mem_store32(f.target_object(), 0);
  mem_store8(f.plan_flag(), 1);
  const bool found = (objkind_point_of_interest(c, o, mem_load32(d + FTG_KEY), f.target(),
                                                f.target_object(), f.plan_flag()) &
                      0xff) != 0;
  if (found) ftg_steer(c, o, d, f, dt);
  u32 id = mem_load32(d + FTG_ANIM_NEAR);
  if (found && mem_load32(d + FTG_MODE) < FTG_MODE_EVENT_FIRST)
    id = ftg_anim_by_distance(d, f.target(), o + LOBJ_POSITION);
  if (id != mem_load32(d + FTG_ANIM)) {
    mem_store32(d + FTG_ANIM, id);
    ftg_start(c, o, d, 0);
  }
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
  ftg_catch_up(c, o, f, found);
  return -1;
}
GUEST_FUNCTION(ftg_update, 0x2b2170)

// The waypoint of the last plan becomes the jump point while the object asks for one, unless
// the followed LargeObject is in the air, or rides and its planned point lies within reach.
s32 ftg_motion_step(GuestContext& c, u32, u32 runner, f32 dt) {
  const u32 o = object_of(runner), d = state_data(runner);
  if (d == 0) return -1;
  GuestFrame frame(c, 32);
  const u32 point = frame.at(0), tobj_at = frame.at(16), flag_at = frame.at(20);
  mem_store32(tobj_at, 0);
  mem_store8(flag_at, 1);
  objkind_point_of_interest(c, o, mem_load32(d + FTG_KEY), point, tobj_at, flag_at);
  const u32 tobj = mem_load32(tobj_at);
  fsm_state_update_common(c, o, o + LOBJ_VELOCITY, dt);
  clear_byte(o + LOBJ_FLAGS494, FTG_F494_JUMP_POINT);
  if (lobj_op<u32>(c, o, LOBJ_OP_QUERY, FTG_QUERY_JUMP_A) == 0 &&
      lobj_op<u32>(c, o, LOBJ_OP_QUERY, FTG_QUERY_JUMP_B) == 0)
    return -1;
  bool set = true;
  if (tobj != 0 && obj_is_kind_of(c, tobj, CLASS_LARGE_OBJECT)) {
    if ((mem_load8(tobj + LOBJ_FLAGS489) & F489_HORIZONTAL) == 0) {
      set = (mem_load8(tobj + LOBJ_FLAGS494) & F494_AIRBORNE) == 0;
    } else {
      const f32 reach = mem_loadf(o + FTG_OBJ_REACH);
      set = fpu_mul(reach, reach) < planar_distance_sq(d + FTG_PLAN_TARGET, o + LOBJ_POSITION);
    }
  }
  if (set) lobj_set_flag494_bit6(c, o, d + FTG_WAYPOINT);
  return -1;
}
GUEST_FUNCTION(ftg_motion_step, 0x2b2b30)

u32 ftg_get_descriptor(GuestContext&, u32) { return FTG_DESCRIPTOR; }
GUEST_FUNCTION(ftg_get_descriptor, 0x2b2f70)

}  // namespace guest

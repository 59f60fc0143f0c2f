// The edge-hang state's per-frame update: the approach to the hang point (a ballistic jump, or a
// straight move and a drop), then, hanging, the choice of the move (pad input, a queued event or
// a target with the path resource's heading) and the travel along the chain of segments: corner
// turns, hand-over to the linked segment, stops at unlinked ends.
#include <cmath>

#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/class_support.h"
#include "guest/state_classes_1/edge_hang_private.h"

namespace guest {

using namespace state_classes_1;
using namespace ehang;

namespace {

// Angles in the object and segment fields are radians, while the sector tests and the stored
// heading offset are in degrees. EHU_DEG bridges the two.
constexpr f32 EHU_DEG = 0.0174532924f;       // 0x3c8efa35
constexpr f32 EHU_PI = 3.14159274f;          // 0x40490fdb
constexpr f32 EHU_TWO_PI = 6.28318548f;      // 0x40c90fdb
constexpr f32 EHU_QUARTER = 0.785398185f;    // 0x3f490fdb
// One tolerance serves two units in approach: radians for the remaining turn and world units for
// the remaining distance. Both must be under it at once.
constexpr f32 EHU_DONE = 0.01f;
constexpr f32 EHU_DROP_SPEED = 2.5f;
// These are clip frames of the sequence in the state data, not update counts, so a change of
// sequence changes what they are measured against.
constexpr s32 EHU_DROP_FRAME = 101, EHU_TURN_FRAME = 351, EHU_GRAB_END = 930, EHU_LOOK_FRAME = 201;
constexpr f32 EHU_PAD_SPEED = 4.6f;          // 0x40933333
constexpr f32 EHU_TURN_SPEED = 4.0f;
constexpr f32 EHU_EVAL_INTERVAL = 0.25f;     // 0x3e800000
constexpr f32 EHU_NEAR = 4.0f, EHU_FAR = 5.0f;
constexpr f32 EHU_SEARCH_SLACK = 0.1f;
// Sits between the EHANG_NO_ANGLE marker (-100000) and real angles, so "below this" reads as "next
// facing not worked out yet" without an exact float comparison.
constexpr f32 EHU_NO_CORNER = -10000.0f;

s32 seq_of(u32 data) { return s32(mem_load32(data + PARAMS_FIRST)); }
void set_seq(u32 data, s32 seq) { mem_store32(data + PARAMS_FIRST, u32(seq)); }

// The sideways velocity (s, 0, 0) turned by the object's heading, or a stop.
void sideways(GuestContext& c, u32 o, u32 data, s32 seq, f32 s) {
  // Only the choice is recorded here. The clip starts at the end of travel, and only if the
  // sequence then differs from the one held before the rules ran. A positive s goes with the left
  // sequence and a negative one with the right.
  set_seq(data, seq);
  rotate_into(c, data + EHANG_VELOCITY, mem_loadf(o + LOBJ_HEADING), {s, 0.0f, 0.0f, 0.0f});
}
void stop(u32 data) {
  // Unlike sideways this needs no heading, so travel can call it last to override whatever a rule
  // chose.
  set_seq(data, EHANG_SEQ_STILL);
  v4_store(data + EHANG_VELOCITY, zero4());
}

// ---- approach ----

void approach(GuestContext& c, u32 handler, u32 runner, u32 o, u32 data, s32 frame, f32 dt) {
  // Both vectors live in guest memory because the vector helpers take guest addresses. p is the
  // proposed position; at is the position the arrival test below measures from.
  GuestFrame fr(c, 32);
  const u32 p = fr.at(0), at = fr.at(16);
  // A straight step towards the target, taken for both kinds of approach. The climb uses all of
  // it, the jump only its x and y.
  vec3_step_toward(c, p, o + LOBJ_POSITION, data + EHANG_TARGET, dt, mem_loadf(data + EHANG_SPEED));
  const s32 seq = seq_of(data);
  if (seq == EHANG_SEQ_CLIMB) {
    obj_set_position(c, o, p);
    // The clip must reach frame 101 before the object may go down. Swapping the two flags makes
    // this block run once, so the target is not rebuilt and the speed not reset on later updates.
    if (fsm_state_flag_test(c, handler, runner, EHANG_BIT_WAIT_DROP) == 1 && frame >= EHU_DROP_FRAME) {
      fsm_state_flag_clear(c, handler, runner, EHANG_BIT_WAIT_DROP);
      fsm_state_flag_set(c, handler, runner, EHANG_BIT_DROP);
      // The offset lies wholly along z, so the rotation about z leaves it as it is: the new target
      // is the grab point lowered by 7.3. A grab point at height 20 gives a target at 12.7.
      const V4 drop = rotated(c, mem_loadf(data + EHANG_FACING), {0.0f, 0.0f, fpu_neg(EHANG_DROP), 0.0f});
      v4_store(data + EHANG_TARGET, add3(v4_load(data + EHANG_GRAB), drop));
      mem_storef(data + EHANG_SPEED, EHU_DROP_SPEED);
    }
    vec_copy(at, p);
  } else {
    // The first jump update only marks the launch and leaves the object where it is.
    // edgehang_update has just written the launch velocity and start time, and it does so only
    // while this byte is 0, so setting the byte also freezes the start time.
    if (mem_load8(data + EHANG_LAUNCHED) == 0) {
      mem_store8(data + EHANG_LAUNCHED, 1);
    } else {
      const f32 e = fpu_sub(mem_loadf(runner + RUNNER_TIME), mem_loadf(data + EHANG_LAUNCH_START));
      const V4 v = v4_load(data + EHANG_VELOCITY);
      // Vertical speed comes from the launch speed and the elapsed time, not from the last value,
      // so errors do not build up. The step uses the mean of old and new speed: launch speed 10,
      // deceleration 20 and e = 0.1 give 8; with an old speed of 10 and dt = 0.1 the rise is 0.9.
      V4 v2 = v;
      v2.z = fpu_sub(mem_loadf(data + EHANG_LAUNCH_VZ), fpu_mul(mem_loadf(data + EHANG_DECEL), e));
      const V4 step = scale3(scale3(add3(v, v2), 0.5f), dt);
      const V4 rem = sub3(v4_load(data + EHANG_TARGET), v4_load(o + LOBJ_POSITION));
      // Landing is decided by overshoot or by the clock. Without the first test a long frame would
      // carry the object past the target; the second ends the jump even if the arc has not brought
      // it close.
      if (len3(step) > len3(rem) ||
          mem_loadf(data + EHANG_LAUNCH_TIME) <= mem_loadf(runner + RUNNER_TIME)) {
        obj_set_position(c, o, data + EHANG_TARGET);
        v4_store(data + EHANG_VELOCITY, zero4());
      } else {
        // Replaces the height of the straight step with the ballistic one and keeps its x and y.
        mem_storef(p + 8, fpu_add(mem_loadf(o + LOBJ_POSITION + 8), step.z));
        obj_set_position(c, o, p);
        v4_store(data + EHANG_VELOCITY, v2);
      }
    }
    vec_copy(at, o + LOBJ_POSITION);
  }
  // Measured after a possible change of target above, so the update that starts the drop compares
  // with the lowered point and does not take the upper one for arrival.
  const f32 r = len3(sub3(v4_load(at), v4_load(data + EHANG_TARGET)));
  const f32 facing = mem_loadf(data + EHANG_FACING);
  f32 h = model_heading_of(o);
  if (seq != EHANG_SEQ_CLIMB) {
    // The jump converts the turn rate from degrees, while the climb below adds it to the heading
    // unconverted. Code that fills EHANG_TURN_RATE has to choose the unit by sequence.
    h = math_angle_lerp_wrapped(c, h, facing, dt, fpu_mul(mem_loadf(data + EHANG_TURN_RATE), EHU_DEG));
  } else {
    // From frame 351 the heading is forced onto the facing, so the climb can no longer be held up
    // by its turn and only the distance remains to be closed.
    if (frame >= EHU_TURN_FRAME) {
      mem_storef(data + EHANG_TURN_RATE, 0.0f);
      h = facing;
    }
    h = wrapped(c, fpu_add(h, fpu_mul(dt, mem_loadf(data + EHANG_TURN_RATE))));
  }
  mo_vcall(c, model_of(o), MODEL_OP_SET_HEADING, h);
  obj_reset_rotation(c, o, h);
  // Differences across the wrap are folded back: h = 3.1 and facing = -3.1 give 6.2, then |6.2 -
  // 6.283| = 0.083. Without the fold an almost finished turn would look like a full circle.
  f32 d = std::fabs(fpu_sub(h, facing));
  if (d >= EHU_PI) d = std::fabs(fpu_sub(d, EHU_TWO_PI));
  // Exact values replace the nearly reached ones before the flag is cleared, so hanging starts
  // without leftover offset or speed. The hanging part of edgehang_update first runs on the next
  // update.
  if (d < EHU_DONE && r < EHU_DONE) {
    mo_vcall(c, model_of(o), MODEL_OP_SET_HEADING, facing);
    obj_reset_rotation(c, o, facing);
    obj_set_position(c, o, data + EHANG_TARGET);
    v4_store(o + LOBJ_VELOCITY, zero4());
    v4_store(data + EHANG_VELOCITY, zero4());
    fsm_state_flag_clear(c, handler, runner, EHANG_BIT_APPROACH);
  }
}

// ---- choosing the move ----

f32 degrees_off(GuestContext& c, f32 h, f32 a) {
  // Signed result, heading minus wanted angle: heading 0 and wanted 90 degrees give -90, which
  // input_rule and target_rule treat as left.
  return fpu_mul(wrapped(c, fpu_sub(h, a)), RADIANS_TO_DEGREES);
}

void input_rule(GuestContext& c, u32 o, u32 data) {
  GuestFrame fr(c, 16);
  const u32 x = fr.at(0), y = fr.at(4), z = fr.at(8);
  read_input(c, o, x, y, z);
  // A z of zero or less counts as no input, and the heading is then not computed at all.
  if (mem_loadf(z) <= 0.0f) {
    stop(data);
    return;
  }
  const f32 a = lobj_op<f32>(c, o, LOBJ_OP_HEADING_FROM_INPUT, mem_loadf(x), mem_loadf(y), mem_loadf(z));
  const f32 deg = degrees_off(c, model_heading_of(o), a);
  const u32 instance = mem_load32(o + LOBJ_SCRIPT_INSTANCE);
  // Input within 15 degrees of the heading or of its reverse falls through to the stop, so pushing
  // at the wall or straight away from it causes no sideways move. The edges are uneven: -165 still
  // goes left, but 165 stops.
  if (deg >= -165.0f && deg < -15.0f) {
    sideways(c, o, data, EHANG_SEQ_LEFT, EHU_PAD_SPEED);
    script_call(c, instance, EHANG_MOVE_FUNCTION);
  } else if (deg > 15.0f && deg < 165.0f) {
    sideways(c, o, data, EHANG_SEQ_RIGHT, fpu_neg(EHU_PAD_SPEED));
    script_call(c, instance, EHANG_MOVE_FUNCTION);
  } else {
    stop(data);
  }
}

void queued_rule(GuestContext& c, u32 o, u32 data, s32 frame) {
  // At most one end event goes out, with A ahead of B when both ends are free. It is sent before
  // the frame test, so it also goes out in the early part of the clip.
  if (mem_load8(data + EHANG_FREE_A) != 0) lobj_event(c, o, EHANG_EV_END_A);
  else if (mem_load8(data + EHANG_FREE_B) != 0) lobj_event(c, o, EHANG_EV_END_B);
  if (frame < EHU_LOOK_FRAME) return;
  const u32 p = registry_first_active_object(c);
  if (p == 0) return;  // no active object to move towards: the move is kept
  // A difference of zero or less goes right and a positive one left, the opposite sign rule to the
  // one input_rule and target_rule use.
  const f32 a = vec3_xy_angle_between(c, o + LOBJ_POSITION, p + LOBJ_POSITION);
  const f32 diff = wrapped(c, fpu_sub(model_heading_of(o), a));
  if (diff <= 0.0f) sideways(c, o, data, EHANG_SEQ_RIGHT, fpu_neg(EHU_TURN_SPEED));
  else sideways(c, o, data, EHANG_SEQ_LEFT, EHU_TURN_SPEED);
}

// The target the selector names: an object (whose position is the point) or a point. Returns
// false when the case table names a body the update does not know (handed on, the update ends).
bool select_target(GuestContext& c, u32 o, u32 data, u32& object, u32& point) {
  // Both outputs start at zero, and zero means "no target". A selector of 8 or more leaves them so
  // and still returns true, so the update goes on with its present move.
  object = point = 0;
  const u32 k = mem_load32(data + EHANG_SELECTOR);
  if (k >= EHANG_TARGET_CASE_COUNT) return true;
  // The table holds addresses of case bodies, so game data decides which selector number means
  // which target. The switch compares addresses, not selector numbers.
  const u32 entry = mem_load32(EHANG_TARGET_CASES + 4 * k);
  // The controller's words; none for an object the heap gave no controller.
  const u32 component = mem_load32(o + LOBJ_CONTROLLER);
  auto component_word = [&](u32 field) { return component != 0 ? mem_load32(component + field) : 0; };
  switch (entry) {
    case EHANG_CASE_CURRENT_TARGET:
      object = lobj_op<u32>(c, o, LOBJ_OP_CURRENT_TARGET);
      break;
    case EHANG_CASE_ATTACHED:
      if (const u32 x = bctl_order(c, component); x != 0) object = objkind_target_or_self(c, x);
      break;
    case EHANG_CASE_NEAREST_TAG:
      if (const u32 d = def_of(o); d != 0)
        object = tagpool_find_nearest(c, o, 0, fpu_mul(2.0f, mem_loadf(d + LDEF_HEIGHT)));
      break;
    case EHANG_CASE_OBJECT_2316:
      object = mem_load32(o + LOBJ_TARGET_2316);
      break;
    case EHANG_CASE_COMPONENT_POINT:
      // point is an address inside the record, not a copy, and target_rule loads the vector from
      // it afterwards.
      if (const u32 t = component_word(EHANG_COMPONENT_RECORD); t != 0) point = t + EHANG_RECORD_POINT;
      break;
    case EHANG_CASE_LINKED:
      object = component_word(COMPONENT_LINKED);
      break;
    case EHANG_CASE_QUERY_POINT:
      if (const u32 q = mem_load32(o + LOBJ_QUERY); q != 0) point = q + EHANG_QUERY_POINT;
      break;
    case EHANG_CASE_FIRST_ACTIVE:
      object = registry_first_active_object(c);
      break;
    default:
      // The unknown body runs in place of the rest of the update. edgehang_update then returns
      // what it left in the result register and skips travel.
      ps2_call_tail(c, entry);
      return false;
  }
  // A case that found an object sets the point here; the two point cases leave object at 0, which
  // also keeps them out of the height correction in target_rule.
  if (object != 0) point = object + LOBJ_POSITION;
  return true;
}

// Returns false when the update ends in a case body it handed on.
bool target_rule(GuestContext& c, u32 o, u32 data, f32 dt) {
  u32 object = 0, point = 0;
  if (!select_target(c, o, data, object, point)) return false;
  if (point == 0) return true;
  GuestFrame fr(c, 96);
  const u32 own = fr.at(0), target = fr.at(16), goal = fr.at(32), heading = fr.at(48);
  const u32 route = fr.at(64), climb = fr.at(80);
  // Adds back the 7.3 by which the object hangs below the edge, so angles and distances are taken
  // from edge height.
  v4_store(own, add3(v4_load(o + LOBJ_POSITION), {0.0f, 0.0f, EHANG_DROP, 0.0f}));
  V4 t = v4_load(point);
  // A large object with this flag, which the edge-hang update sets on its own object, gets the
  // same lift. Two objects hanging from one edge then compare at equal height instead of 7.3
  // apart.
  if (object != 0 && obj_is_kind_of(c, object, CLASS_LARGE_OBJECT) &&
      (mem_load8(object + LOBJ_FLAGS489) & F489_HORIZONTAL) != 0)
    t = add3(t, {0.0f, 0.0f, EHANG_DROP, 0.0f});
  v4_store(target, t);
  // The path resource's heading: again every 0.25 s, or at once when the target moved 1.0.
  mem_storef(heading, mem_loadf(data + EHANG_EVAL_HEADING));
  // Compared with the target point of the last evaluation, not with last update's, so a slow drift
  // also adds up to a new evaluation. The squared length is enough because the limit is 1.0.
  const V4 moved = sub3(t, v4_load(data + EHANG_EVAL_POINT));
  const bool evaluate = mem_loadf(data + EHANG_EVAL_TIMER) <= 0.0f || dot3(moved, moved) >= 1.0f;
  // The test above comes before this subtraction. With dt = 0.1 the timer runs 0.25, 0.15, 0.05,
  // -0.05, so the fourth update after an evaluation evaluates again.
  mem_storef(data + EHANG_EVAL_TIMER, fpu_sub(mem_loadf(data + EHANG_EVAL_TIMER), dt));
  if (evaluate) {
    const f32 a = vec3_xy_angle_between(c, own, target);
    vec_copy(goal, target);
    const s32 r = res_evaluate(c, own, goal, heading, route, climb, a);
    mem_store32(data + EHANG_EVAL_RESULT, u32(r));
    // Kept because the updates between evaluations start from this stored heading.
    mem_storef(data + EHANG_EVAL_HEADING, mem_loadf(heading));
    v4_store(data + EHANG_EVAL_POINT, t);
    mem_storef(data + EHANG_EVAL_TIMER, EHU_EVAL_INTERVAL);
  }
  const f32 h = fpu_add(mem_loadf(heading), fpu_mul(mem_loadf(data + EHANG_HEADING_OFFSET), EHU_DEG));
  const f32 deg = degrees_off(c, model_heading_of(o), h);
  const bool free_a = mem_load8(data + EHANG_FREE_A) != 0, free_b = mem_load8(data + EHANG_FREE_B) != 0;
  // The four sectors leave no gap: -45 and 45 count as ahead, -135 as left, and exactly 135 falls
  // to the last branch with everything behind.
  const bool left = deg >= -135.0f && deg < -45.0f, right = deg > 45.0f && deg < 135.0f;
  if (deg >= -45.0f && deg <= 45.0f) {
    if (free_a) lobj_event(c, o, EHANG_EV_END_A);
  } else if (left || right) {
    // The stopped bytes come from travel, which sets them at an unlinked end. There a free end
    // event replaces the move, A before B on either side. If neither is free the sideways move is
    // chosen again, and travel stops it again.
    const bool stopped = mem_load8(data + (left ? EHANG_STOPPED_A : EHANG_STOPPED_B)) != 0;
    if (stopped && free_a) lobj_event(c, o, EHANG_EV_END_A);
    else if (stopped && free_b) lobj_event(c, o, EHANG_EV_END_B);
    else if (left) sideways(c, o, data, EHANG_SEQ_LEFT, EHU_PAD_SPEED);
    else sideways(c, o, data, EHANG_SEQ_RIGHT, fpu_neg(EHU_PAD_SPEED));
  } else if (free_b) {
    lobj_event(c, o, EHANG_EV_END_B);
  }
  // Close to the target the object moves the other way; a little further it stops.
  const f32 dist = len3(sub3(t, v4_load(own)));
  // Runs after the sector choice and overrides it: at distance 3 a left move becomes a right one,
  // at 4.5 it becomes a stop. Events already sent stay sent, and below 4.0 a target ahead or
  // behind leaves the sequence alone.
  if (dist < EHU_NEAR) {
    if (left) sideways(c, o, data, EHANG_SEQ_RIGHT, fpu_neg(EHU_PAD_SPEED));
    else if (right) sideways(c, o, data, EHANG_SEQ_LEFT, EHU_PAD_SPEED);
  } else if (dist < EHU_FAR) {
    stop(data);
  }
  return true;
}

// ---- travel along the segment chain ----

void travel(GuestContext& c, u32 handler, u32 runner, u32 o, u32 data, s32 prev, f32 dt) {
  const u32 seg = held_segment(c, o);
  bool stopped = false;
  V4 a = zero4(), b = zero4(), n = zero4();
  if (seg != 0) {
    a = v4_load(seg + ESEG_A);
    b = v4_load(seg + ESEG_B);
    n = v4_load(model_point(o));
  }
  const f32 to_a = len3(sub3(n, a)), to_b = len3(sub3(n, b));
  // The nearer end decides the side, and a tie goes to A. dir and rel both start at the far end,
  // so t grows towards the near end. With A at x = 10, B at 0 and the object at 8: side A, length
  // 10, t = 8.
  const s32 side = to_b >= to_a ? EHANG_SIDE_A : EHANG_SIDE_B;
  const V4 dir = side == EHANG_SIDE_A ? sub3(a, b) : sub3(b, a);
  const V4 rel = side == EHANG_SIDE_A ? sub3(n, b) : sub3(n, a);
  // Crossing the middle of a segment turns attention to its other end, so the corner data of the
  // old end is dropped and a new neighbour search is allowed.
  if (s32(mem_load32(data + EHANG_SIDE)) != side) {
    mem_store32(data + EHANG_SIDE, u32(side));
    mem_storef(data + EHANG_NEXT_FACING, EHANG_NO_ANGLE);
    mem_store8(data + EHANG_SEARCH, 1);
  }
  const f32 len = len2(dir);
  const f32 t = fpu_div(dot2(dir, rel), len);
  const f32 margin = mem_loadf(data + EHANG_MARGIN);
  // Uses the length stored by an earlier update, which in a corner is the projected one. With
  // length 10 and margin 1.4 the search starts past 8.5, and the corner zone past 8.6.
  const f32 zone = fpu_sub(mem_loadf(data + EHANG_SEG_LENGTH), fpu_add(margin, EHU_SEARCH_SLACK));
  if (t <= zone) {
    mem_store8(data + EHANG_SEARCH, 1);
  } else if (mem_load8(data + EHANG_SEARCH) != 0) {
    // Runs before the corner code reads the link words, so even a step that enters both zones at
    // once finds them filled in. The byte limits it to one search per visit to the zone.
    edgehang_link_neighbours(c, handler, runner, to_a, to_b, mem_loadf(data + EHANG_SEG_FACING));
    mem_store8(data + EHANG_SEARCH, 0);
  }
  const u32 linked_word = side == EHANG_SIDE_A ? ESEG_LINKED_A : ESEG_LINKED_B;
  const u32 next_word = side == EHANG_SIDE_A ? ESEG_NEXT_A : ESEG_NEXT_B;
  // Away from the corners the true length and the segment's own facing are restored each update,
  // which undoes the projected length and blended yaw of a corner.
  if (t <= fpu_sub(len, margin)) {
    mem_storef(data + EHANG_SEG_LENGTH, len);
    obj_reset_rotation(c, o, mem_loadf(data + EHANG_SEG_FACING));
  } else {
    // The corner zone: the next segment's facing and the corner direction, once per corner.
    if (seg == 0 || mem_load32(seg + linked_word) == 0) {
      mem_storef(data + EHANG_SEG_LENGTH, len);
    } else if (mem_loadf(data + EHANG_NEXT_FACING) < EHU_NO_CORNER) {
      const u32 next = mem_load32(seg + next_word);
      const V4 na = v4_load(next + ESEG_A), nb = v4_load(next + ESEG_B);
      // The neighbour's direction uses the same end order as this segment's, which relies on
      // linked segments running the same way from A to B along the chain.
      V4 nd = side == EHANG_SIDE_A ? sub3(na, nb) : sub3(nb, na);
      nd.z = 0.0f;
      mem_storef(data + EHANG_NEXT_FACING, segment_facing(c, next));
      V4 corner = add3(dir, nd);
      // Only x and y are scaled to unit length. The two directions are added at full length, so
      // the longer segment pulls the corner direction towards itself.
      const f32 k = rsqrt(dot2(corner, corner));
      corner = {fpu_mul(corner.x, k), fpu_mul(corner.y, k), corner.z, 0.0f};
      v4_store(data + EHANG_CORNER_DIR, corner);
      mem_storef(data + EHANG_SEG_LENGTH, dot2(corner, dir));
      f32 next_facing = mem_loadf(data + EHANG_NEXT_FACING);
      const f32 facing = mem_loadf(data + EHANG_SEG_FACING);
      // Moves the next facing by a full turn so that the blend crosses the wrap: facing 3.0 and
      // next -3.0 become 3.0 and 3.283, whose middle is 3.14 instead of 0.
      if (next_facing < -EHU_QUARTER && facing > EHU_QUARTER) next_facing = fpu_add(next_facing, EHU_TWO_PI);
      if (next_facing > EHU_QUARTER && facing < -EHU_QUARTER) next_facing = fpu_sub(next_facing, EHU_TWO_PI);
      mem_storef(data + EHANG_NEXT_FACING, next_facing);
    }
    if (mem_loadf(data + EHANG_NEXT_FACING) > EHANG_NO_ANGLE) {
      // Turn between the two facings and keep the contact point on the segment.
      const V4 contact = add3(v4_load(o + LOBJ_POSITION), {0.0f, 0.0f, EHANG_DROP, 0.0f});
      const f32 p = dot2(v4_load(data + EHANG_CORNER_DIR), rel);
      // f weighs the current facing: 1 at a margin before the corner, 0.5 at the corner, 0 a
      // margin beyond. With margin 1.4 and 0.7 still to go it is 0.7 / 2.8 + 0.5 = 0.75, so
      // facings 0 and 1 blend to a yaw of 0.25.
      f32 f = fpu_add(fpu_div(fpu_sub(mem_loadf(data + EHANG_SEG_LENGTH), p), fpu_mul(2.0f, margin)), 0.5f);
      f = fpu_min(fpu_max(f, 0.0f), 1.0f);
      const f32 yaw = fpu_add(fpu_mul(fpu_sub(1.0f, f), mem_loadf(data + EHANG_NEXT_FACING)),
                              fpu_mul(f, mem_loadf(data + EHANG_SEG_FACING)));
      obj_reset_rotation(c, o, yaw);
      const f32 x = fpu_div(margin, 2.0f);
      // A point half a margin from the contact point towards the near end, in the object's own
      // sideways axis. It needs the rotation set just above, so the order matters.
      const V4 h1 = add3(contact, rotated(c, mem_loadf(o + LOBJ_HEADING),
                                          {side == EHANG_SIDE_A ? fpu_neg(x) : x, 0.0f, 0.0f, 0.0f}));
      GuestFrame fr(c, 16);
      v4_store(fr.at(0), h1);
      vec3_project_onto_segment(c, seg, fr.at(0));
      const V4 h2 = v4_load(fr.at(0));
      // The object moves by the gap between the point and its projection, not onto the projection
      // itself, which keeps its offset from the edge while the leading side stays on the segment.
      v4_store(fr.at(0), add3(v4_load(o + LOBJ_POSITION), sub3(h2, h1)));
      obj_set_position(c, o, fr.at(0));
      mo_vcall(c, model_of(o), MO_SLOT_POINT, o + LOBJ_POSITION);
    }
  }
  const f32 end = mem_loadf(data + EHANG_SEG_LENGTH);
  if (seg != 0 && (t < 0.0f || t > end)) {
    const u32 next = mem_load32(seg + next_word);
    if (s32(mem_load32(seg + linked_word)) > 0 && next != 0) {
      // The old segment is counted down while seg still names it and before the object takes hold
      // of the next one.
      coll_rec_countdown_tick(c, seg);
      hold_segment(c, o, next);
      // The held segment is read back through the accessor, and hold_taken runs on that answer
      // rather than on the segment that was asked for.
      if (const u32 now = held_segment(c, o); now != 0) hold_taken(c, data, now);
      // The value may lie beyond pi, as in the 3.283 case above, because it is taken over after
      // the wrap shift. The marker written next makes the coming corner compute its own facing.
      mem_storef(data + EHANG_SEG_FACING, mem_loadf(data + EHANG_NEXT_FACING));
      mem_storef(data + EHANG_NEXT_FACING, EHANG_NO_ANGLE);
    } else {
      stopped = true;
    }
  } else if (t > fpu_sub(end, fpu_add(margin, EHU_SEARCH_SLACK))) {
    const s32 seq = seq_of(data);
    const bool unlinked = mem_load32(seg + linked_word) == 0 || mem_load32(seg + next_word) == 0;
    // Both the side and the sequence must point at the unlinked end, so an object standing there
    // can still move away from it.
    if (side == EHANG_SIDE_A && seq == EHANG_SEQ_LEFT && unlinked) {
      mem_store8(data + EHANG_STOPPED_A, 1);
      stopped = true;
    } else if (side == EHANG_SIDE_B && seq == EHANG_SEQ_RIGHT && unlinked) {
      mem_store8(data + EHANG_STOPPED_B, 1);
      stopped = true;
    }
  }
  if (stopped) stop(data);
  // Compared after a possible stop, so an object pressed against an end, still before and still
  // after, does not restart its clip on each update.
  if (seq_of(data) != prev) clip_start(c, o, u32(seq_of(data)), u32(-1), 1, 1.0f);
  vec3_damp_dt(c, o + LOBJ_VELOCITY, dt);
}

}  // namespace

s32 edgehang_update(GuestContext& c, u32 handler, u32 runner, f32 dt) {
  const u32 o = object_of(runner), data = state_data(runner);
  if (data == 0) return -1;
  // Read before any rule can change the sequence, so the frame limits below refer to the clip that
  // was chosen before this update.
  const s32 frame = model_obj_current_frame(c, model_of(o), seq_of(data));
  mem_store8(o + LOBJ_FLAGS494, u8(mem_load8(o + LOBJ_FLAGS494) | F494_AIRBORNE));
  if (seq_of(data) == EHANG_SEQ_JUMP && mem_load8(data + EHANG_LAUNCHED) == 0) {
    vec_copy(o + LOBJ_VELOCITY, data + EHANG_LAUNCH);
    mem_storef(data + EHANG_LAUNCH_START, mem_loadf(runner + RUNNER_TIME));
  }
  if (mem_load8(data + EHANG_FREE_B) != 0) lobj_event(c, o, EHANG_EV_FREE_B);
  if (mem_load8(data + EHANG_FREE_A) != 0) lobj_event(c, o, EHANG_EV_FREE_A);
  // The free-end events above are sent even when no segment is held; everything after this line
  // needs one.
  if (held_segment(c, o) == 0) return -1;
  if (fsm_state_flag_test(c, handler, runner, EHANG_BIT_APPROACH) == 1) {
    approach(c, handler, runner, o, data, frame, dt);
    return -1;
  }
  // Hanging: the grab sequence first plays out at the hang point.
  const s32 seq = seq_of(data);
  // Pins the object to the hang point while the grab clip plays. Frame 0 or less passes as well as
  // 930 and up, so only frames 1 to 929 wait.
  if (seq == EHANG_SEQ_JUMP || seq == EHANG_SEQ_CLIMB) {
    obj_set_position(c, o, data + EHANG_TARGET);
    if (frame > 0 && frame < EHU_GRAB_END) return -1;
  }
  lobj_event(c, o, EHANG_EV_HANGING);
  mem_store8(o + LOBJ_FLAGS489, u8(mem_load8(o + LOBJ_FLAGS489) | F489_HORIZONTAL));
  // Taken before the three rules so that travel can tell whether they changed the sequence.
  const s32 prev = seq_of(data);
  // The rules exclude one another: an actively registered object obeys input, otherwise a queued
  // event decides, and only then is a target looked for.
  if (registry_active_by_object(c, o) != 0) {
    input_rule(c, o, data);
  } else if (lobj_event_is_queued(c, o, EHANG_QUEUED_KIND, EHANG_QUEUED_ID) == 1) {
    queued_rule(c, o, data, frame);
  } else if (!target_rule(c, o, data, dt)) {
    return s32(reg_u32(c, R_V0));
  }
  travel(c, handler, runner, o, data, prev, dt);
  return -1;
}
GUEST_FUNCTION(edgehang_update, 0x2955b0)

}  // namespace guest

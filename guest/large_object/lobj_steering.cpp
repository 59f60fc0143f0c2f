// The steering record of a large object: set-up and reset, the per-frame update with its tick
// of 0.4 s on which the force is recomputed, the heading and placement steps, the integration
// under the force and speed limits, the pitch and bank angles of placement mode, and the
// separation and avoidance terms over the registered large objects. Vector steps run on the
// FPU (sums of three products as (x + y) + z); a unit vector is its vector times the reciprocal
// of its length, so a zero vector stays zero.
#include "guest/large_object/lobj_steering.h"

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace lobj_steering_detail {

using namespace coll_vec;

// lobj_steer_init ties a record to its owner and model, and lobj_steer_update then drives it. The
// update turns the model's displacement into velocities and a lookahead point, runs the step of
// the current mode and damps the velocity last. Both mode steps rebuild the force only on a tick,
// then integrate it; the heading step turns the owner, while the placement step hands the model a
// whole matrix. The avoidance term also writes the speed factor and the object to yield to, and
// reads the neighbours' lookahead and yield words, so the order of visits matters.
constexpr f32 STEER_WORLD_WEIGHT_HEADING = 20.0f, STEER_NEIGHBOUR_WEIGHT = 2.0f;
constexpr f32 STEER_TARGET_WEIGHT = 50.0f, STEER_WORLD_WEIGHT_PLACE = 11.0f;
constexpr f32 STEER_LOOKAHEAD_FACTOR = 8.0f, STEER_TURN_SPEED = 3.5f;
constexpr f32 STEER_PITCH_SCALE = -0.7853982f, STEER_PITCH_RANDOM_DIVISOR = 10.0f;
constexpr f32 STEER_BANK_DIVISOR = 3.0f;
constexpr f32 STEER_SEPARATION_RANGE = 10.0f, STEER_AVOID_RANGE = 12.0f;
constexpr f32 STEER_CROWDING_THRESHOLD = 0.25f, STEER_FACTOR_MIN = 0.75f;
constexpr f32 STEER_FACTOR_YIELDED_MAX = 1.25f, STEER_FACTOR_MAX = 1.0f;
// The neighbour walk stops after this many objects, so a damaged chain cannot hold the frame.
constexpr u32 STEER_NEIGHBOUR_LIMIT = 4096;

constexpr V3 ZERO{0.0f, 0.0f, 0.0f};

u32 owner_of(u32 r) { return mem_load32(r + SREC_OWNER); }
u32 model_of(u32 r) { return mem_load32(r + SREC_MODEL); }
f32 planar_distance(V3 a, V3 b) {
  const f32 dx = fpu_sub(a.x, b.x), dy = fpu_sub(a.y, b.y);
  return fpu_sqrt(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)));
}
// v scaled to `limit` when its length exceeds it (a length equal to the limit is kept).
void limit_length(u32 a, f32 limit) {
  const V3 v = load(a);
  if (length(v) > limit) store(a, scale(unit(v), limit));
}
void copy16(u32 to, u32 from) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(to + k, mem_load32(from + k));
}
// The mode's limits: both modes set their own and the same mass and damping; others keep theirs.
void set_mode_limits(u32 r) {
  const s32 mode = s32(mem_load32(r + SREC_MODE));
  if (mode != SREC_MODE_HEADING && mode != SREC_MODE_PLACE) return;
  const bool place = mode == SREC_MODE_PLACE;
  mem_storef(r + SREC_MAX_SPEED, place ? SREC_MAX_SPEED_PLACE : SREC_MAX_SPEED_HEADING);
  mem_storef(r + SREC_MAX_FORCE, place ? SREC_MAX_FORCE_PLACE : SREC_MAX_FORCE_HEADING);
  mem_storef(r + SREC_MASS, SREC_MASS_VALUE);
  mem_storef(r + SREC_DAMPING, SREC_DAMPING_MODES);
}
void model_speed(GuestContext& c, u32 r) {
  const u32 model = model_of(r);
  mo_vcall<void>(c, model, SREC_MODEL_SPEED, mem_loadf(r + SREC_SPEED_FACTOR));
}
// The polynomial arccosine of the bank angle: sqrt(1 - |x|) times a cubic in |x|, mirrored for
// negative x.
f32 bank_acos(f32 x) {
  // The square root needs |x| no greater than 1, so the caller clamps first. x = 0.5 gives 1.4809
  // x 0.7071, about 1.047, which is pi / 3.
  const f32 a = std::fabs(x), a2 = fpu_mul(a, a), a3 = fpu_mul(a2, a);
  f32 p = fpu_sub(1.5707288f, fpu_mul(0.2121144f, a));
  p = fpu_add(p, fpu_mul(0.074261f, a2));
  p = fpu_sub(p, fpu_mul(0.0187293f, a3));
  const f32 r = fpu_mul(fpu_sqrt(fpu_sub(1.0f, a)), p);
  return x < 0.0f ? fpu_sub(MATH_PI, r) : r;
}
// Visits the registered large objects other than the owner that are not controlled objects.
template <typename F>
void each_neighbour(GuestContext& c, u32 owner, F&& f) {
  u32 n = mem_load32(SREC_LIST_HEAD);
  // The next link is read after f has run, so a visitor must leave the current object's link
  // intact.
  for (u32 seen = 0; n != 0 && seen < STEER_NEIGHBOUR_LIMIT; ++seen, n = mem_load32(n + SREC_LIST_NEXT))
    if (n != owner && registry_is_kind_of_36f088(c, n) == 0) f(n);
}

}  // namespace lobj_steering_detail

using namespace lobj_steering_detail;

void lobj_steer_init(GuestContext& c, u32 r, u32 owner, s32 mode) {
  // Set before the owner and model tests, so a failed init leaves -1 instead of a stale mode.
  mem_store32(r + SREC_MODE, u32(-1));
  if (owner == 0) return;
  mem_store32(r + SREC_OWNER, owner);
  const u32 model = mem_load32(owner + SREC_OWNER_MODEL);
  mem_store32(r + SREC_MODEL, model);
  if (model == 0) return;
  mem_store32(r + SREC_MODE, u32(mode));
  mem_storef(r + SREC_DAMPING, SREC_DAMPING_OTHER);
  mem_storef(r + SREC_MASS, SREC_MASS_VALUE);
  mem_storef(r + SREC_MAX_FORCE, SREC_MAX_FORCE_HEADING);
  mem_storef(r + SREC_MAX_SPEED, SREC_MAX_SPEED_HEADING);
  mem_store32(r + SREC_YIELD_TO, 0);
  mem_storef(r + SREC_SPEED_FACTOR, 1.0f);
  set_mode_limits(r);
  for (const u32 f : {SREC_POSITION, SREC_PREV_POSITION, SREC_LOOKAHEAD}) copy16(r + f, owner + LO_POSITION);
  math_random_float2(c);
  mem_storef(r + SREC_TICK_TIMER, SREC_TICK_PERIOD);
  mem_store8(r + SREC_TICK, 1);
  mem_storef(r + SREC_MASS_FACTOR, 1.0f);
  mem_store8(r + SREC_ACTIVE, 1);
}
GUEST_FUNCTION(lobj_steer_init, 0x1840d0)

void lobj_steer_reset(GuestContext&, u32 r) {
  if (const u32 owner = owner_of(r); owner != 0)
    for (const u32 f : {SREC_POSITION, SREC_PREV_POSITION, SREC_LOOKAHEAD}) copy16(r + f, owner + LO_POSITION);
  for (const u32 f : {SREC_LOCAL_VELOCITY, SREC_ACCELERATION, SREC_WORLD_VELOCITY, SREC_VELOCITY,
                      SREC_PREV_VELOCITY, SREC_FORCE})
    for (u32 k = 0; k < 16; k += 4) mem_store32(r + f + k, 0);
  mem_storef(r + SREC_MASS_FACTOR, 1.0f);
}
GUEST_FUNCTION(lobj_steer_reset, 0x1841e0)

// A step of no time (0, below 0 or NaN) runs no timer, gives the displacement no rate and damps
// nothing: the record keeps its velocity for the next step of time.
void lobj_steer_update(GuestContext& c, u32 r, f32 dt) {
  if (mem_load8(r + SREC_ACTIVE) == 0) return;
  dt = sys_time_step(dt);
  set_mode_limits(r);
  const f32 timer = fpu_sub(mem_loadf(r + SREC_TICK_TIMER), dt);
  mem_storef(r + SREC_TICK_TIMER, timer);
  mem_store8(r + SREC_TICK, 0);
  // With steps of 0.15 the timer goes 0.25, 0.1, -0.05, so the third step ticks. The timer then
  // restarts at the full period and the excess 0.05 is dropped.
  if (timer < 0.0f) {
    mem_store8(r + SREC_TICK, 1);
    math_random_float2(c);
    mem_storef(r + SREC_TICK_TIMER, SREC_TICK_PERIOD);
  }
  const u32 rot = r + SREC_ROTATION;
  for (u32 k = 0; k < 64; k += 4) mem_store32(rot + k, mem_load32(owner_of(r) + LO_MATRIX + k));
  store(rot + 48, ZERO);
  const f32 rate = dt > 0.0f ? fpu_div(1.0f, dt) : 0.0f;
  const V3 lv = scale(load(model_of(r) + SREC_MODEL_DISPLACEMENT), rate);
  store(r + SREC_LOCAL_VELOCITY, lv);
  const V3 wv = rotate(lv, rot);
  store(r + SREC_WORLD_VELOCITY, wv);
  // Eight steps ahead at the present velocity: 2 per second at dt 0.05 gives 0.8. It must be
  // stored before the mode step, whose neighbour terms read it.
  store(r + SREC_LOOKAHEAD, add(load(r + SREC_POSITION), scale(scale(wv, dt), STEER_LOOKAHEAD_FACTOR)));
  const s32 mode = s32(mem_load32(r + SREC_MODE));
  if (mode == SREC_MODE_HEADING) lobj_steer_heading_step(c, r, dt);
  if (mode == SREC_MODE_PLACE) lobj_steer_place_step(c, r, dt);
  // Damping is applied per update and not scaled by dt, after the step has used the velocity: a
  // factor of 0.9 leaves 0.81 after two updates.
  if (dt > 0.0f)
    store(r + SREC_VELOCITY, scale(load(r + SREC_VELOCITY), mem_loadf(r + SREC_DAMPING)));
}
GUEST_FUNCTION(lobj_steer_update, 0x184dd0)

void lobj_steer_heading_step(GuestContext& c, u32 r, f32 dt) {
  const u32 owner = owner_of(r);
  if (mem_load8(r + SREC_TICK) != 0) {
    GuestFrame frame(c, 16);
    const u32 term = frame.at(0);
    // A tick starts the force afresh; between ticks the last, already limited force is used again.
    store(r + SREC_FORCE, scale(load(r + SREC_WORLD_VELOCITY), STEER_WORLD_WEIGHT_HEADING));
    lobj_steer_separation(c, term, r);
    // lobj_steer_separation has applied the same weight once inside, so the push away from a
    // neighbour counts fourfold and the lookahead part twofold.
    store(r + SREC_FORCE, add(load(r + SREC_FORCE), scale(load(term), STEER_NEIGHBOUR_WEIGHT)));
    lobj_steer_avoid(c, term, r, dt);
    store(r + SREC_FORCE, add(load(r + SREC_FORCE), scale(load(term), STEER_NEIGHBOUR_WEIGHT)));
  }
  // Starts from the owner's present place. Integration then saves this as the previous position,
  // so the angle below runs from the owner to the predicted position.
  copy16(r + SREC_POSITION, owner + LO_POSITION);
  lobj_steer_integrate(c, r, dt);
  const f32 current = mem_loadf(owner + SREC_OWNER_HEADING);
  f32 target = current;
  const V3 v = load(r + SREC_VELOCITY);
  if (fpu_sqrt(fpu_add(fpu_mul(v.x, v.x), fpu_mul(v.y, v.y))) > 0.0f)
    target = vec3_xy_angle_between(c, r + SREC_PREV_POSITION, r + SREC_POSITION);
  // The record has been integrated by now; only the turn and the model speed are held back for
  // such an owner.
  if (registry_active_by_object(c, owner) != 0) return;
  const u32 def = mem_load32(owner + LO_DEFINITION);
  const f32 rate = fpu_mul(mem_loadf(def + SREC_DEF_TURN_RATE), 0.017453292f);
  const f32 h = math_wrap_angle_pi_f12(c, math_angle_lerp_wrapped(c, current, target, dt, rate));
  obj_reset_rotation(c, owner, h);
  model_speed(c, r);
}

void lobj_steer_place_step(GuestContext& c, u32 r, f32 dt) {
  const u32 owner = owner_of(r), link = mem_load32(owner + LO_TARGET_LINK);
  // No target means no integration either, so only the damping in the update still changes the
  // velocity.
  if (link == 0 || mem_load32(link + OKQ_TARGET) == 0) return;
  GuestFrame frame(c, 160);
  const u32 target = frame.at(0), q = frame.at(16), qt = frame.at(32), euler = frame.at(48);
  const u32 ahead = frame.at(64), m = frame.at(80), turned = frame.at(144);
  objkind_target_position(c, target, link);
  const V3 p = load(owner + LO_POSITION);
  // Taken now because `target` is reused below, first for the avoidance term and later for the
  // start point of the heading angle.
  const V3 dir = unit(sub(load(target), p));
  mat4_to_quat(c, q, r + SREC_ROTATION);
  if (mem_load8(r + SREC_TICK) != 0) {
    const f32 speed = length(load(r + SREC_LOCAL_VELOCITY));
    // The pull grows with the present speed: speed 2 gives 100 towards the target before the force
    // limit, speed 0 gives none.
    store(r + SREC_FORCE, add(scale(scale(dir, speed), STEER_TARGET_WEIGHT),
                              scale(load(r + SREC_WORLD_VELOCITY), STEER_WORLD_WEIGHT_PLACE)));
    lobj_steer_avoid(c, target, r, dt);
    store(r + SREC_FORCE, add(load(r + SREC_FORCE), load(target)));
  }
  // Unlike in the heading step, the position is not refreshed from the owner, so the model is
  // placed on the record's own integrated path. Pitch and bank compare old with new state and must
  // follow this call.
  lobj_steer_integrate(c, r, dt);
  const f32 e1 = lobj_steer_pitch(c, r), e2 = lobj_steer_bank(c, r);
  store(ahead, add(p, load(r + SREC_VELOCITY)));
  store(target, p);
  const f32 e3 = math_wrap_angle_pi_f12(c, vec3_xy_angle_between(c, target, ahead));
  store4(euler, {e1, e2, e3}, 0.0f);
  quat_from_euler(c, qt, euler);
  quat_interp_vu0_be8(c, q, qt, turned, fpu_mul(STEER_TURN_SPEED, dt));
  quat_to_mat4(c, turned, m);
  mat4_translate_v(c, m, r + SREC_POSITION);
  mo_vcall<void>(c, model_of(r), MO_SLOT_PLACEMENT, m);
  // lobj_steer_pitch has set the speed factor since the avoidance ran, so its value is the one
  // sent.
  model_speed(c, r);
}

void lobj_steer_integrate(GuestContext&, u32 r, f32 dt) {
  // The order matters: the limited velocity moves the position, and the old velocity and position
  // are saved just before they change. Mass 2, mass factor 1, force 4 and dt 0.5 give acceleration
  // 2, a velocity gain of 1 and, from rest, a move of 0.5.
  limit_length(r + SREC_FORCE, mem_loadf(r + SREC_MAX_FORCE));
  const f32 inv_mass = fpu_div(1.0f, fpu_mul(mem_loadf(r + SREC_MASS), mem_loadf(r + SREC_MASS_FACTOR)));
  const V3 acc = scale(load(r + SREC_FORCE), inv_mass);
  store(r + SREC_ACCELERATION, acc);
  copy16(r + SREC_PREV_VELOCITY, r + SREC_VELOCITY);
  store(r + SREC_VELOCITY, add(load(r + SREC_VELOCITY), scale(acc, dt)));
  limit_length(r + SREC_VELOCITY, mem_loadf(r + SREC_MAX_SPEED));
  copy16(r + SREC_PREV_POSITION, r + SREC_POSITION);
  store(r + SREC_POSITION, add(load(r + SREC_POSITION), scale(load(r + SREC_VELOCITY), dt)));
}

f32 lobj_steer_pitch(GuestContext& c, u32 r) {
  const V3 d = unit(sub(load(r + SREC_POSITION), load(r + SREC_PREV_POSITION)));
  const f32 rnd = fpu_div(math_random_float2(c), STEER_PITCH_RANDOM_DIVISOR);
  mem_storef(r + SREC_SPEED_FACTOR, d.z < 0.0f ? fpu_sub(1.0f, rnd) : fpu_add(1.0f, rnd));
  return math_wrap_angle_pi_f12(c, fpu_mul(d.z, STEER_PITCH_SCALE));
}

f32 lobj_steer_bank(GuestContext& c, u32 r) {
  const V3 d_new = unit(load(r + SREC_VELOCITY)), d_old = unit(load(r + SREC_PREV_VELOCITY));
  const u32 owner = owner_of(r);
  const V3 up = unit(add(row(owner + LO_MATRIX, 3), row(owner + LO_MATRIX, 2)));
  const f32 t = dot(d_new, cross(up, d_old));
  // Rounding can push t just past 1 in size, and bank_acos would then take the root of a negative
  // number.
  const f32 x = fpu_min(fpu_max(t, -1.0f), 1.0f);
  f32 b = fpu_div(bank_acos(x), STEER_BANK_DIVISOR);
  if (t < 0.0f) b = fpu_neg(b);
  return math_wrap_angle_pi_f12(c, b);
}

// ---- neighbour terms ----

void lobj_steer_separation(GuestContext& c, u32 out, u32 r) {
  const u32 owner = owner_of(r);
  const V3 o = load(owner + LO_POSITION), ahead = sub(load(r + SREC_LOOKAHEAD), o);
  V3 sum = ZERO;
  each_neighbour(c, owner, [&](u32 n) {
    const V3 np = load(n + LO_POSITION);
    // Each near neighbour adds the lookahead offset again. One at 4 units along x, with an offset
    // of 1 pointing away from it, adds 2 x 4 + 1 = 9.
    if (planar_distance(np, o) < STEER_SEPARATION_RANGE)
      sum = add(sum, add(scale(sub(o, np), STEER_NEIGHBOUR_WEIGHT), ahead));
  });
  store(out, sum);
}

void lobj_steer_avoid(GuestContext& c, u32 out, u32 r, f32 dt) {
  const u32 owner = owner_of(r);
  GuestFrame frame(c, 16);
  const u32 term = frame.at(0);
  V3 sum = ZERO;
  each_neighbour(c, owner, [&](u32 n) {
    if (!vec3_in_heading_cone(c, owner + LO_POSITION, n + LO_POSITION, mem_loadf(owner + SREC_OWNER_HEADING),
                              MATH_PI))
      return;
    // `term` needs no clearing, since lobj_steer_avoid_one zeroes its output first. Each call
    // starts from the speed factor and yield target the previous one left.
    lobj_steer_avoid_one(c, term, r, n, dt);
    sum = add(sum, load(term));
  });
  store(out, sum);
}

void lobj_steer_avoid_one(GuestContext& c, u32 out, u32 r, u32 n, f32 dt) {
  const u32 owner = owner_of(r);
  store(out, ZERO);
  const f32 factor = mem_loadf(r + SREC_SPEED_FACTOR);
  // The neighbour already yields to this owner, so the owner speeds up, from 1.0 to 1.05 at dt
  // 0.05, and gives up its own yielding; otherwise both could hold back for each other.
  if (mem_load32(n + SREC_OWNER_YIELD_TO) == owner) {
    mem_storef(r + SREC_SPEED_FACTOR, fpu_min(fpu_add(factor, dt), STEER_FACTOR_YIELDED_MAX));
    mem_store32(r + SREC_YIELD_TO, 0);
    return;
  }
  const V3 own = load(r + SREC_LOOKAHEAD), theirs = load(n + SREC_OWNER_LOOKAHEAD);
  const f32 d = planar_distance(theirs, own);
  // Far enough apart, the factor recovers towards 1; a value above 1 drops to 1 at once.
  if (!(d < STEER_AVOID_RANGE)) {
    mem_storef(r + SREC_SPEED_FACTOR, fpu_min(fpu_add(factor, dt), STEER_FACTOR_MAX));
    mem_store32(r + SREC_YIELD_TO, 0);
    return;
  }
  const u32 model = model_of(r);
  if (mo_vcall<f32>(c, model, SREC_MODEL_CROWDING) > STEER_CROWDING_THRESHOLD)
    store(out, add(scale(sub(own, theirs), STEER_NEIGHBOUR_WEIGHT), sub(own, load(owner + LO_POSITION))));
  // Slows in proportion to distance, with a floor: from factor 1, 10.8 units give 0.9, while 6
  // units give 0.5, raised to 0.75.
  mem_storef(r + SREC_SPEED_FACTOR,
             fpu_max(STEER_FACTOR_MIN, fpu_mul(fpu_div(d, STEER_AVOID_RANGE), factor)));
  // The first close neighbour is kept over later ones until one of the returns above clears it.
  if (mem_load32(r + SREC_YIELD_TO) == 0) mem_store32(r + SREC_YIELD_TO, n);
}

}  // namespace guest

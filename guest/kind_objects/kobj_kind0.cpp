// The kind-0 object: fired along a ballistic arc at its target or straight ahead. Its launch,
// flight and collision steps, the bounce off a surface and its spinning draw matrix; kinds 1, 2,
// 6, 7 and 8 build on it.
#include <cmath>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace kobj_kind0_detail {

// Solves a ballistic arc at launch, then replays it from the run time. kobj_ballistic_launch picks
// the aim point and writes two velocities: the launch one stays fixed as the base for gravity, the
// other is the present one. Each flight step saves the previous position, and the collision step
// sweeps from there to the new one. A hit goes through the table to kobj_head_hit, which chooses
// between impact and bounce. A bounce rewrites both velocities and restarts the run time, so a new
// arc begins.
constexpr f32 K0_PI = 3.1415927f, K0_HALF_PI = 1.5707964f;

void copy_vec(u32 dst, u32 src) { kobj_copy_vec(dst, src); }
f32 vec_length(GuestContext& c, u32 v) { return kobj_vec_length(c, v); }
void scale_to_unit(GuestContext& c, u32 out, u32 v) { kobj_vec_unit(c, out, v); }

// The elevation form's speeds for distance d: the launch speed v and the angle's cosine.
struct ElevationSpeed {
  f32 v, cs, sn;
};
// Uses the level-ground range formula, v = sqrt(d g / sin 2a). At 45 degrees with d = 40 and g =
// 10 that is sqrt(400) = 20, of which about 14.14 is horizontal. The absolute value keeps the
// root's argument from going negative.
ElevationSpeed elevation_speed(GuestContext& c, u32 def, f32 d) {
  const f32 theta = fpu_mul(mem_loadf(def + KDEF_ELEVATION), 0.017453292f);
  const f32 sn = kobj_fast_sin(c, theta), cs = kobj_fast_sin(c, fpu_add(theta, K0_HALF_PI));
  const f32 sn2 = kobj_fast_sin(c, fpu_mul(theta, 2.0f));
  return {fpu_sqrt(std::fabs(fpu_div(fpu_mul(d, mem_loadf(def + KDEF_GRAVITY)), sn2))), cs, sn};
}

// A large object's target: its present point, the elevation form turned into the speed form for
// that distance, then the lead point where the intercept has a solution.
void lead_aim(GuestContext& c, u32 o, u32 def, u32 target, u32 aim, u32 scratch) {
  lobj_get_world_matrix(c, scratch, target);
  copy_vec(aim, scratch + 48);
  if (mem_loadf(o + KOB_SPEED) < 0.0f) {
    // The matrix in scratch is no longer needed once its translation is copied out, so its space
    // is reused for the distance vector.
    for (u32 i = 0; i < 3; ++i)
      mem_storef(scratch + 4 * i, fpu_sub(mem_loadf(aim + 4 * i), mem_loadf(o + K0_START + 4 * i)));
    const ElevationSpeed e = elevation_speed(c, def, vec_length(c, scratch));
    // With the speed now positive, kobj_ballistic_launch takes its speed form instead of the
    // elevation form.
    mem_storef(o + KOB_SPEED, std::fabs(fpu_mul(e.v, e.cs)));
  }
  // When there is no solution, the aim stays at the target's present point.
  if (kobj_intercept_point(c, o, aim, o + K0_START, target + LO_VELOCITY, scratch,
                           mem_loadf(def + KDEF_SPEED)) != 0)
    copy_vec(aim, scratch);
}

}  // namespace kobj_kind0_detail

using namespace kobj_kind0_detail;

// Needs the matrix, target, speed and range set by kobj_init. It first fixes the aim point, then
// turns the object to face it, then builds the velocity from the turned matrix; the form supplies
// the variations and the offsets of the two velocity vectors.
void kobj_ballistic_launch(GuestContext& c, u32 o, const KobjLaunchForm& form) {
  const bool leads = form.leads;
  const u32 def = mem_load32(o + KOB_DEFINITION);
  copy_vec(o + K0_START, o + KOB_POSITION);
  copy_vec(o + K0_PREVIOUS, o + KOB_POSITION);
  GuestFrame frame(c, 48);
  const u32 offsets = frame.at(0), tmp = frame.at(16), dir = frame.at(32);
  // One offset shifts the aim in height, the other along the line of fire, so shots at the same
  // target can land apart.
  kobj_random_offsets(c, o, offsets, offsets + 4);
  const f32 h = mem_loadf(offsets), e = mem_loadf(offsets + 4);
  const u32 start = o + K0_START, aim = o + K0_AIM;
  const u32 target = kobj_get_target(c, o);
  f32 d = mem_loadf(o + KOB_RANGE);
  if (target == 0) {
    mem_storef(tmp, 0.0f);
    // Ahead is the local -y axis, here and in the velocities below.
    mem_storef(tmp + 4, -fpu_add(d, e));
    mem_storef(tmp + 8, h);
    mem_storef(tmp + 12, 1.0f);
    mat4_transform_point_persp(c, aim, o + KOB_MATRIX, tmp);
  } else {
    GuestFrame scratch(c, 64);
    if (leads && obj_is_kind_of(c, target, LO_CLASS))
      lead_aim(c, o, def, target, aim, scratch.at(0));
    else
      kobj_target_point(c, aim, target);
    for (u32 i = 0; i < 3; ++i)
      mem_storef(dir + 4 * i, fpu_sub(mem_loadf(aim + 4 * i), mem_loadf(start + 4 * i)));
    if (form.horizontal) {
      const f32 x = mem_loadf(dir), y = mem_loadf(dir + 4);
      d = fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y)));
    } else {
      d = vec_length(c, dir);
    }
    vu0::lqc2(c, 4, dir);
    vu0::normalize_xyz(c, 4, 7);
    vu0::sqc2(c, 4, dir);
    // A target beyond range is aimed at only as far as the range goes: at range 30 and distance
    // 50, the aim point lies 30 plus the offset along the line.
    if (mem_loadf(o + KOB_RANGE) < d) d = mem_loadf(o + KOB_RANGE);
    const f32 reach = fpu_add(d, e);
    for (u32 i = 0; i < 3; ++i)
      mem_storef(aim + 4 * i, fpu_add(mem_loadf(start + 4 * i), fpu_mul(mem_loadf(dir + 4 * i), reach)));
    mem_storef(aim + 8, fpu_add(mem_loadf(aim + 8), h));
  }
  // Heading towards the aim point.
  for (u32 i = 0; i < 3; ++i)
    mem_storef(dir + 4 * i, fpu_sub(mem_loadf(aim + 4 * i), mem_loadf(start + 4 * i)));
  vu0::lqc2(c, 4, dir);
  vu0::normalize_xyz(c, 4, 7);
  vu0::sqc2(c, 4, dir);
  // Has to come before the velocity, which is composed from the matrix rows that this turn sets.
  obj_reset_rotation(c, o, kobj_wrap_angle(kobj_heading_angle(c, mem_loadf(dir), mem_loadf(dir + 4))));

  const f32 g = mem_loadf(def + KDEF_GRAVITY);
  const u32 r0 = o + KOB_MATRIX, r1 = o + KOB_MATRIX + 16, r2 = o + KOB_MATRIX + 32;
  f32 v[3];
  if (mem_loadf(o + KOB_SPEED) < 0.0f) {
    const ElevationSpeed e = elevation_speed(c, def, d);
    const f32 speed = e.v, cs = e.cs;
    // Forward is negative y in the object's frame and up is positive z.
    const f32 ly = -fpu_mul(speed, cs), lz = fpu_mul(speed, e.sn);
    mem_storef(o + KOB_SPEED, std::fabs(fpu_mul(speed, cs)));
    // Only the horizontal part of the speed covers the distance, so that part gives the flight
    // time.
    mem_storef(o + KOB_FLIGHT_TIME, fpu_div(d, mem_loadf(o + KOB_SPEED)));
    for (u32 i = 0; i < 3; ++i)
      v[i] = fpu_add(fpu_add(fpu_mul(0.0f, mem_loadf(r0 + 4 * i)), fpu_mul(ly, mem_loadf(r1 + 4 * i))),
                     fpu_mul(lz, mem_loadf(r2 + 4 * i)));
  } else {
    const f32 speed = mem_loadf(o + KOB_SPEED);
    const f32 t = fpu_div(d, speed);
    mem_storef(o + KOB_FLIGHT_TIME, t);
    const f32 dz = fpu_sub(mem_loadf(aim + 8), mem_loadf(start + 8));
    // Solves dz = vz t - g t t / 2 for vz. With d = 40 and speed 20, t is 2; for g = 10 and dz = 4
    // this gives (4 + 20) / 2 = 12, and 12 * 2 - 20 is again 4.
    const f32 vz = fpu_div(fpu_add(dz, fpu_mul(fpu_mul(t, fpu_mul(g, 0.5f)), t)), t);
    for (u32 i = 0; i < 3; ++i) v[i] = fpu_mul(-speed, mem_loadf(r1 + 4 * i));
    // The turned form adds the climb along the object's own up row, the other along the world's z.
    if (form.turned) {
      for (u32 i = 0; i < 3; ++i) v[i] = fpu_add(v[i], fpu_mul(vz, mem_loadf(r2 + 4 * i)));
    } else {
      v[2] = fpu_add(v[2], vz);
    }
  }
  for (u32 i = 0; i < 3; ++i) {
    mem_storef(o + form.launch_velocity + 4 * i, v[i]);
    mem_storef(o + form.velocity + 4 * i, v[i]);
  }
  mem_storef(o + form.launch_velocity + 12, 0.0f);
  mem_storef(o + form.velocity + 12, 0.0f);
  scale_to_unit(c, dir, o + form.launch_velocity);
  kobj_orient_along(c, o, start, dir);
}

u32 kobj0_ctor(GuestContext& c, u32 o) {
  kobj_ctor(c, o);
  mem_store32(o + KOB_VTABLE, KOB0_VTABLE_ADDRESS);
  return o;
}
GUEST_TABLE_PARENT(KOB0_VTABLE_ADDRESS, KOB_VTABLE_ADDRESS);

void kobj0_launch(GuestContext& c, u32 o) { kobj_ballistic_launch(c, o, {false, false, false, K0_LAUNCH_VELOCITY, K0_VELOCITY}); }
GUEST_SLOT(kobj0_launch, KOB0_VTABLE_ADDRESS, KOB_SLOT_START);

// Kind 2: the kind-0 table with its own launch and motion vector.
GUEST_TABLE(KOB2_VTABLE_ADDRESS, KOB0_VTABLE_ADDRESS, KOB_TABLE_BYTES);
u32 kobj2_ctor(GuestContext& c, u32 o) {
  kobj0_ctor(c, o);
  // Must follow kobj0_ctor, which stores the kind-0 table in the same field.
  mem_store32(o + KOB_VTABLE, KOB2_VTABLE_ADDRESS);
  return o;
}

void kobj2_launch(GuestContext& c, u32 o) { kobj_ballistic_launch(c, o, {true, false, true, K0_LAUNCH_VELOCITY, K0_VELOCITY}); }
GUEST_SLOT(kobj2_launch, KOB2_VTABLE_ADDRESS, KOB_SLOT_START);

// Gives the address of the live velocity, not a copy, so a later change to the velocity shows
// through it.
u32 kobj2_get_motion(GuestContext&, u32 o) { return o + K0_VELOCITY; }
GUEST_SLOT(kobj2_get_motion, KOB2_VTABLE_ADDRESS, KOB_SLOT_MOTION);

void kobj0_on_impact(GuestContext& c, u32 o, u32 other) { kobj_on_impact(c, o, other); }
GUEST_SLOT(kobj0_on_impact, KOB0_VTABLE_ADDRESS, KOB_SLOT_IMPACT);

// Passes on the raw bits of the query's radius. The step time that kobj0_collide_step also
// supplies is not taken.
void kobj0_on_hit(GuestContext& c, u32 o, u32 q) { kobj_head_hit(c, o, q, mem_load32(q + CQ_RADIUS)); }
GUEST_SLOT(kobj0_on_hit, KOB0_VTABLE_ADDRESS, K0_SLOT_ON_HIT);

void kobj_head_hit(GuestContext& c, u32 o, u32 q, u32 word116) {
  // The notice goes out first, whether the object then bounces or not.
  kobj_notify_hit(c, o, q);
  const u32 def = mem_load32(o + KOB_DEFINITION), body = mem_load32(q + CQ_BODY);
  if (body == 0) {
    if (mem_load8(def + KDEF_WORLD_HIT_STOPS) == 0) {
      ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_DEFLECT, KOB_VTABLE), o, q + CQ_NORMAL, mem_loadf(q + CQ_T));
      return;
    }
    // The 0 tells the impact slot that the world was hit. The marked-surface test comes afterwards
    // and so acts on the state the impact left.
    ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_IMPACT, KOB_VTABLE), o, 0u);
    kobj_stop_on_marked_surface(c, o, q);
    return;
  }
  // The receiver decides: an answer of 0 deflects the object, and any other answer leads to
  // nothing further here.
  if (kobj_send_hit_message(c, o, mem_load32(body + CB_OWNER), q, word116) == 0)
    ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_DEFLECT, KOB_VTABLE), o, q + CQ_NORMAL, mem_loadf(q + CQ_T));
}

void kobj0_flight_step(GuestContext& c, u32 o, f32 dt) {
  // Done even for an attached object, so its next sweep starts at its present position and not at
  // an old one.
  copy_vec(o + K0_PREVIOUS, o + KOB_POSITION);
  if (mem_load32(o + KOB_STATE) == KOB_STATE_ATTACHED) return;
  const u32 def = mem_load32(o + KOB_DEFINITION);
  // Worked out from the launch value each time, so rounding does not build up over steps: launch
  // speed 12, gravity 10 and run time 0.5 give 7.
  mem_storef(o + K0_VELOCITY + 8, fpu_sub(mem_loadf(o + K0_LAUNCH_VELOCITY + 8),
                                          fpu_mul(mem_loadf(def + KDEF_GRAVITY), mem_loadf(o + KOB_RUN_TIME))));
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), n = frame.at(16);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(p + 4 * i, fpu_add(mem_loadf(o + K0_PREVIOUS + 4 * i), fpu_mul(mem_loadf(o + K0_VELOCITY + 4 * i), dt)));
  mem_storef(p + 12, 1.0f);
  scale_to_unit(c, n, o + K0_VELOCITY);
  kobj_orient_along(c, o, p, n);
}
GUEST_SLOT(kobj0_flight_step, KOB0_VTABLE_ADDRESS, KOB_SLOT_FLY);

s32 kobj0_collide_step(GuestContext& c, u32 o, f32 dt) {
  if (mem_load8(mem_load32(o + KOB_DEFINITION) + KDEF_COLLIDES) == 0) return 0;
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  // Sweeps the whole way since the last step, so a fast object does not skip a thin surface
  // between two positions.
  kobj_segment_query(c, o, q, o + K0_PREVIOUS, o + KOB_POSITION, mem_load32(o + KOB_COLL_FLAGS));
  if (mem_load32(q + CQ_HIT) == 0) return 0;
  const f32 t = mem_loadf(q + CQ_T);
  // The direction is the full segment, not a unit vector, so t is the fraction of the step. The
  // point is stored before the handler runs because kobj_on_impact places its effect there.
  for (u32 i = 0; i < 3; ++i)
    mem_storef(o + KOB_HIT_POINT + 4 * i,
               fpu_add(mem_loadf(q + CQ_START + 4 * i), fpu_mul(mem_loadf(q + CQ_DIR + 4 * i), t)));
  ps2_invoke<void>(c, cxx_vslot(o, K0_SLOT_ON_HIT, KOB_VTABLE), o, q, dt);
  // Read again after the handler, so a handler that clears the hit word makes the step report no
  // hit.
  return mem_load32(q + CQ_HIT) != 0 ? 1 : 0;
}
GUEST_SLOT(kobj0_collide_step, KOB0_VTABLE_ADDRESS, KOB_SLOT_COLLIDE);

void kobj_segment_query(GuestContext& c, u32 o, u32 q, u32 from, u32 to, u32 flags) {
  copy_vec(q + CQ_START, from);
  copy_vec(q + CQ_END, to);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(q + CQ_DIR + 4 * i, fpu_sub(mem_loadf(q + CQ_END + 4 * i), mem_loadf(q + CQ_START + 4 * i)));
  // No thickness: the query runs along a line.
  mem_storef(q + CQ_RADIUS, 0.0f);
  // The filters from take_owner_values keep the object from hitting the body that launched it.
  mem_store32(q + CQ_EXCLUDE_A, mem_load32(o + KOB_FILTER_A));
  mem_store32(q + CQ_EXCLUDE_B, mem_load32(o + KOB_FILTER_B));
  mem_store32(q + CQ_BODY_INCLUDE, flags);
  mem_store32(q + CQ_BODY_EXCLUDE, K0_QUERY_BODY_EXCLUDE);
  mem_store32(q + CQ_TRI_EXCLUDE, K0_QUERY_TRI_EXCLUDE);
  mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
  mem_store32(q + CQ_RADIUS_SQ, 0);
  coll_query_segment_ex(c, 0, q);
}

void kobj0_deflect_motion(GuestContext& c, u32 o, u32 normal, f32 fraction) {
  // Breaking apart and measuring the speed both need the incoming velocity, so they come before it
  // is overwritten.
  kobj_break_apart(c, o, normal);
  const f32 len = vec_length(c, o + K0_VELOCITY);
  GuestFrame frame(c, 16);
  const u32 r = frame.at(0);
  for (u32 i = 0; i < 3; ++i) {
    const f32 from = mem_loadf(o + K0_PREVIOUS + 4 * i);
    // The contact point on the last step: from x = 10 to 14 with fraction 0.25 it is 11.
    mem_storef(r + 4 * i, fpu_add(from, fpu_mul(fpu_sub(mem_loadf(o + KOB_POSITION + 4 * i), from), fraction)));
  }
  mem_storef(r + 12, 1.0f);
  kobj_deflect_dir(c, o, o + K0_VELOCITY, normal, o + K0_LAUNCH_VELOCITY);
  kobj_orient_along(c, o, r, o + K0_LAUNCH_VELOCITY);
  // The bounce keeps a share of the old speed: length 20 with divisor 4 scales the new direction
  // by 5.
  const f32 k = fpu_div(len, mem_loadf(mem_load32(o + KOB_DEFINITION) + KDEF_DEFLECT_DIVISOR));
  for (u32 i = 0; i < 3; ++i)
    mem_storef(o + K0_LAUNCH_VELOCITY + 4 * i, fpu_mul(mem_loadf(o + K0_LAUNCH_VELOCITY + 4 * i), k));
  copy_vec(o + K0_VELOCITY, o + K0_LAUNCH_VELOCITY);
  // Gravity counts from the bounce, matching the new launch velocity.
  mem_storef(o + KOB_RUN_TIME, 0.0f);
  kobj_release_target(c, o);
}
GUEST_SLOT(kobj0_deflect_motion, KOB0_VTABLE_ADDRESS, KOB_SLOT_DEFLECT);

void kobj0_get_draw_matrix(GuestContext& c, u32 o, u32 m) {
  const u32 def = mem_load32(o + KOB_DEFINITION);
  const f32 spin = def != 0 ? mem_loadf(def + KDEF_SPIN) : 0.0f;
  // No definition or no spin falls back to the plain draw matrix.
  if (spin == 0.0f) {
    kobj_get_draw_matrix(c, o, m);
    return;
  }
  kobj_draw_spin(c, o, m, spin, mem_load8(o + KOB_BROKEN) != 0);
}
GUEST_SLOT(kobj0_get_draw_matrix, KOB0_VTABLE_ADDRESS, KOB_SLOT_DRAW_MATRIX);

void kobj_draw_spin(GuestContext& c, u32 o, u32 m, f32 spin, bool flipped) {
  // Works on a copy, so the spin affects drawing only and not the matrix used for flight.
  for (u32 k = 0; k < 64; k += 4) mem_store32(m + k, mem_load32(o + KOB_MATRIX + k));
  if (mem_load32(o + KOB_STATE) == KOB_STATE_ATTACHED) {
    mat4_pretranslate(c, m, 0.0f, 0.5f, 0.0f);
    // An attached object is drawn at a fixed tilt of -135 degrees, with no spin.
    mat4_prerotate_euler(c, m, -2.3561945f, 0.0f, 0.0f);
  } else if (!flipped) {
    // Starts a quarter turn up and runs backwards with time: spin 2 at run time 0.5 gives about
    // 1.57 - 1 = 0.57 radians.
    const f32 a = kobj_wrap_angle(fpu_sub(K0_HALF_PI, fpu_mul(spin, mem_loadf(o + KOB_RUN_TIME))));
    mat4_prerotate_euler(c, m, a, 0.0f, K0_PI);
    mat4_pretranslate(c, m, 0.0f, 0.0f, 0.5f);
  } else {
    // Once broken, the object keeps a fixed orientation of two half turns.
    mat4_prerotate_euler(c, m, K0_PI, K0_PI, 0.0f);
  }
}

}  // namespace guest

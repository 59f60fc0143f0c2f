// The kind-3 object: a head on a ballistic arc with a tail trailing it at the definition's
// length, each with its own velocity and deflection, and a draw matrix that can spin about the
// long axis; and the kind-5 object, kind 3 drawn flipped end over end once it is deflected.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"

namespace guest {
namespace kobj_kind3_detail {

// The point one length behind the head along the object's y axis.
void tail_point(GuestContext& c, u32 o, u32 out) { kobj_point_ahead(c, o, -kobj_get_length(c, o), out); }

// The deflected direction's vector scaled to `speed` over the definition's divisor.
void scale_to_speed(u32 o, u32 v, f32 speed) {
  // The factor is applied to whatever length the vector already has: with speed 30 and divisor 3
  // it is 10, so a vector of length 1 comes out with length 10.
  const f32 k = fpu_div(speed, mem_loadf(mem_load32(o + KOB_DEFINITION) + KDEF_DEFLECT_DIVISOR));
  for (u32 i = 0; i < 3; ++i) mem_storef(v + 4 * i, fpu_mul(mem_loadf(v + 4 * i), k));
}

}  // namespace kobj_kind3_detail

using namespace kobj_kind3_detail;

// The table word goes in after the base constructor has run, so the kind-3 table is the one that
// stays.
u32 kobj3_ctor(GuestContext& c, u32 o) {
  kobj_ctor(c, o);
  mem_store32(o + KOB_VTABLE, KOB3_VTABLE_ADDRESS);
  return o;
}
GUEST_FUNCTION(kobj3_ctor, 0x18bc00)
GUEST_TABLE_PARENT(KOB3_VTABLE_ADDRESS, KOB_VTABLE_ADDRESS);

// The ballistic launch comes first because the tail is placed from the object as launched and
// copies the launch velocity it wrote. Head and tail start with equal velocities, and the tail's
// previous point equals its current one, so there is no tail movement to sweep yet.
void kobj3_launch(GuestContext& c, u32 o) {
  kobj_ballistic_launch(c, o, {false, true, true, K3_LAUNCH_VELOCITY, K3_VELOCITY});
  tail_point(c, o, o + K3_TAIL);
  kobj_copy_vec(o + K3_TAIL_PREVIOUS, o + K3_TAIL);
  kobj_copy_vec(o + K3_TAIL_LAUNCH_VELOCITY, o + K3_LAUNCH_VELOCITY);
  kobj_copy_vec(o + K3_TAIL_VELOCITY, o + K3_LAUNCH_VELOCITY);
  mem_storef(o + K3_TAIL_TIME, 0.0f);
  kobj_start_effect(c, o);
}
GUEST_FUNCTION(kobj3_launch, 0x18bfa0)

void kobj3_flight_step(GuestContext& c, u32 o, f32 dt) {
  GuestFrame frame(c, 48);
  const u32 p = frame.at(0), d = frame.at(16);
  kobj_copy_vec(p, o + KOB_POSITION);
  // Both previous points are saved before anything moves, since the collision step sweeps from
  // them to the new points.
  kobj_copy_vec(o + K3_PREVIOUS, p);
  kobj_copy_vec(o + K3_TAIL_PREVIOUS, o + K3_TAIL);
  // While attached there is no flight to integrate; the tail is just set again one length behind.
  if (mem_load32(o + KOB_STATE) == KOB_STATE_ATTACHED) {
    tail_point(c, o, o + K3_TAIL);
    return;
  }
  const u32 def = mem_load32(o + KOB_DEFINITION);
  const f32 g = mem_loadf(def + KDEF_GRAVITY), length = mem_loadf(def + KDEF_LENGTH);
  // Height speed is worked out afresh from the launch velocity and the run time, not accumulated:
  // launch 20, gravity 10 and 0.5 seconds give 15. Whoever replaces the launch velocity must
  // therefore restart the clock too.
  mem_storef(o + K3_VELOCITY + 8, fpu_sub(mem_loadf(o + K3_LAUNCH_VELOCITY + 8),
                                          fpu_mul(g, mem_loadf(o + KOB_RUN_TIME))));
  // The tail runs at 0.9 of its launch speed sideways and feels 0.95 of gravity, on its own clock.
  // Scaling the stored launch velocity keeps the 0.9 from compounding from step to step.
  mem_storef(o + K3_TAIL_VELOCITY, fpu_mul(0.9f, mem_loadf(o + K3_TAIL_LAUNCH_VELOCITY)));
  mem_storef(o + K3_TAIL_VELOCITY + 4, fpu_mul(0.9f, mem_loadf(o + K3_TAIL_LAUNCH_VELOCITY + 4)));
  mem_storef(o + K3_TAIL_VELOCITY + 8,
             fpu_sub(mem_loadf(o + K3_TAIL_LAUNCH_VELOCITY + 8),
                     fpu_mul(fpu_mul(g, mem_loadf(o + K3_TAIL_TIME)), 0.95f)));
  f32 head[3], tail[3];
  for (u32 i = 0; i < 3; ++i) {
    head[i] = fpu_add(mem_loadf(p + 4 * i), fpu_mul(mem_loadf(o + K3_VELOCITY + 4 * i), dt));
    tail[i] = fpu_add(mem_loadf(o + K3_TAIL + 4 * i), fpu_mul(mem_loadf(o + K3_TAIL_VELOCITY + 4 * i), dt));
    mem_storef(d + 4 * i, fpu_sub(tail[i], head[i]));
  }
  mem_storef(d + 12, 0.0f);
  // Head and tail each take half of the excess over the length.
  const f32 l = kobj_vec_length(c, d);
  // With the points 12 apart and a length of 10, f is 1/6 and half is 1/12, so each point moves 1
  // and they end 10 apart. A gap that is too short makes f negative and pushes them outward.
  // Coinciding points give no direction, so they are left alone.
  const f32 f = l > 0.0f ? fpu_div(fpu_sub(l, length), l) : 0.0f;
  const f32 half = fpu_mul(0.5f, f);
  for (u32 i = 0; i < 3; ++i) {
    const f32 move = fpu_mul(mem_loadf(d + 4 * i), half);
    mem_storef(p + 4 * i, fpu_add(head[i], move));
    mem_storef(o + K3_TAIL + 4 * i, fpu_sub(tail[i], move));
  }
  kobj_orient_along(c, o, p, kobj_motion(c, o, frame.at(32)));
}
GUEST_FUNCTION(kobj3_flight_step, 0x18cb10)

void kobj3_update(GuestContext& c, u32 o, f32 dt) {
  // The tail clock moves before the base update because that update runs the flight step, which
  // reads it; the base advances the head's clock before flying in the same way.
  mem_storef(o + K3_TAIL_TIME, fpu_add(mem_loadf(o + K3_TAIL_TIME), dt));
  kobj_update(c, o, dt);
}
GUEST_FUNCTION(kobj3_update, 0x18bdb0)

void kobj3_get_draw_matrix(GuestContext& c, u32 o, u32 m) {
  // No definition counts as no spin. Without spin the base matrix is used, and an attached object
  // is shifted back half its length along its local z: a length of 10 shifts it by -5.
  const u32 def = mem_load32(o + KOB_DEFINITION);
  const f32 spin = def != 0 ? mem_loadf(def + KDEF_SPIN) : 0.0f;
  if (spin == 0.0f) {
    kobj_get_draw_matrix(c, o, m);
    if (mem_load32(o + KOB_STATE) == KOB_STATE_ATTACHED)
      mat4_pretranslate(c, m, 0.0f, 0.0f, fpu_mul(-kobj_get_length(c, o), 0.5f));
    return;
  }
  kobj_draw_spin(c, o, m, spin, mem_load8(o + KOB_BROKEN) != 0);
}
GUEST_SLOT(kobj3_get_draw_matrix, KOB3_VTABLE_ADDRESS, KOB_SLOT_DRAW_MATRIX);

// The speed is taken before the velocity is overwritten, and the object is turned along the new
// direction before that vector is scaled. Resetting the run time starts a new arc; otherwise the
// gravity of the old flight would be subtracted from the new launch velocity at once. The tail
// keeps its own velocity and clock.
void kobj3_deflect_motion(GuestContext& c, u32 o, u32 surface, f32) {
  kobj_break_apart(c, o, surface);
  const f32 speed = kobj_vec_length(c, o + K3_VELOCITY);
  GuestFrame frame(c, 16);
  kobj_copy_vec(frame.at(0), o + KOB_POSITION);
  kobj_deflect_dir(c, o, o + K3_VELOCITY, surface, o + K3_LAUNCH_VELOCITY);
  kobj_orient_along(c, o, frame.at(0), o + K3_LAUNCH_VELOCITY);
  scale_to_speed(o, o + K3_LAUNCH_VELOCITY, speed);
  kobj_copy_vec(o + K3_VELOCITY, o + K3_LAUNCH_VELOCITY);
  mem_storef(o + KOB_RUN_TIME, 0.0f);
  kobj_release_target(c, o);
}
GUEST_SLOT(kobj3_deflect_motion, KOB3_VTABLE_ADDRESS, KOB_SLOT_DEFLECT);

// Only the tail's velocities and clock restart here; the head stays on its arc, and the length
// correction in the flight step then turns the object between them.
void kobj3_deflect_tail(GuestContext& c, u32 o, u32 surface, f32) {
  const f32 speed = kobj_vec_length(c, o + K3_TAIL_VELOCITY);
  mem_store8(o + KOB_BROKEN, 1);
  kobj_deflect_dir(c, o, o + K3_TAIL_VELOCITY, surface, o + K3_TAIL_LAUNCH_VELOCITY);
  scale_to_speed(o, o + K3_TAIL_LAUNCH_VELOCITY, speed);
  kobj_copy_vec(o + K3_TAIL_VELOCITY, o + K3_TAIL_LAUNCH_VELOCITY);
  mem_storef(o + K3_TAIL_TIME, 0.0f);
  kobj_release_target(c, o);
}
GUEST_SLOT(kobj3_deflect_tail, KOB3_VTABLE_ADDRESS, K3_SLOT_DEFLECT_TAIL);

// Kind 5: the kind-3 table with its own deflections, draw matrix and motion vector.
GUEST_TABLE(KOB5_VTABLE_ADDRESS, KOB3_VTABLE_ADDRESS, KOB_TABLE_BYTES);
u32 kobj5_ctor(GuestContext& c, u32 o) {
  kobj3_ctor(c, o);
  mem_store32(o + KOB_VTABLE, KOB5_VTABLE_ADDRESS);
  mem_store8(o + K5_DEFLECTED, 0);
  return o;
}

// The flag is raised by either deflection, head or tail, and switches the draw matrix to its
// flipped form.
void kobj5_deflect_motion(GuestContext& c, u32 o, u32 surface, f32 value) {
  kobj3_deflect_motion(c, o, surface, value);
  mem_store8(o + K5_DEFLECTED, 1);
}
GUEST_SLOT(kobj5_deflect_motion, KOB5_VTABLE_ADDRESS, KOB_SLOT_DEFLECT);

void kobj5_deflect_tail(GuestContext& c, u32 o, u32 surface, f32 value) {
  kobj3_deflect_tail(c, o, surface, value);
  mem_store8(o + K5_DEFLECTED, 1);
}
GUEST_SLOT(kobj5_deflect_tail, KOB5_VTABLE_ADDRESS, K3_SLOT_DEFLECT_TAIL);

// Unlike kind 3, this takes the spin path even when the spin is 0, so the flip still applies and
// the attached half-length shift does not.
void kobj5_get_draw_matrix(GuestContext& c, u32 o, u32 m) {
  kobj_draw_spin(c, o, m, mem_loadf(mem_load32(o + KOB_DEFINITION) + KDEF_SPIN), mem_load8(o + K5_DEFLECTED) != 0);
}
GUEST_SLOT(kobj5_get_draw_matrix, KOB5_VTABLE_ADDRESS, KOB_SLOT_DRAW_MATRIX);

// Hands back the address of the live head velocity inside the object, not a copy, so a write
// through it changes the flight.
u32 kobj5_get_motion(GuestContext&, u32 o) { return o + K3_VELOCITY; }
GUEST_SLOT(kobj5_get_motion, KOB5_VTABLE_ADDRESS, KOB_SLOT_MOTION);

}  // namespace guest

// The kind-1 object, homing: it leaves straight for its target and turns towards the target's
// present point by at most its turn rate, until it comes within the release distance; and the
// kind-6 object, which flies straight at an aim point and speeds up on the way.
#include <cmath>

#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"

namespace guest {
namespace kobj_kind1_detail {

constexpr f32 K1_HALF_PI = 1.5707964f, K1_DEG = 0.017453292f;

// The arc cosine of the unit vectors' dot product (0 to pi) by the game's polynomial.
f32 angle_between(u32 w, u32 u) {
  f32 c = 0.0f;
  for (u32 i = 0; i < 3; ++i) c = fpu_add(c, fpu_mul(mem_loadf(w + 4 * i), mem_loadf(u + 4 * i)));
  c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
  const f32 s = c < 0.0f ? -1.0f : 1.0f;
  const f32 x = fpu_mul(s, c);
  const f32 r = fpu_sqrt(fpu_sub(1.0f, x));
  f32 p = fpu_add(fpu_mul(-0.0187293f, x), 0.074261f);
  p = fpu_sub(fpu_mul(p, x), 0.2121144f);
  p = fpu_add(fpu_mul(p, x), 1.5707288f);
  return kobj_wrap_angle(fpu_sub(K1_HALF_PI, fpu_mul(s, fpu_sub(K1_HALF_PI, fpu_mul(r, p)))));
}

void scale_into(u32 out, u32 v, f32 k) {
  for (u32 i = 0; i < 3; ++i) mem_storef(out + 4 * i, fpu_mul(mem_loadf(v + 4 * i), k));
}

// The point a step of dt along the velocity from `from`.
void step_along(GuestContext& c, u32 o, u32 from, u32 velocity, f32 dt) {
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  kobj_copy_vec(p, from);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(p + 4 * i, fpu_add(mem_loadf(from + 4 * i), fpu_mul(mem_loadf(velocity + 4 * i), dt)));
  obj_set_position(c, o, p);
}

// The point to fly at: the target's, else straight ahead at the range.
void goal_point(GuestContext& c, u32 o, u32 out) {
  if (const u32 target = kobj_get_target(c, o))
    kobj_target_point(c, out, target);
  else
    kobj_point_ahead(c, o, mem_loadf(o + KOB_RANGE), out);
}

}  // namespace kobj_kind1_detail

using namespace kobj_kind1_detail;

void kobj_point_ahead(GuestContext& c, u32 o, f32 range, u32 out) {
  GuestFrame frame(c, 16);
  const u32 local = frame.at(0);
  mem_storef(local, 0.0f);
  mem_storef(local + 4, -range);
  mem_storef(local + 8, 0.0f);
  mem_storef(local + 12, 1.0f);
  mat4_transform_point_persp(c, out, o + KOB_MATRIX, local);
}

// Kind 1: the kind-0 table with its own launch, flight step and deflection.
GUEST_TABLE(KOB1_VTABLE_ADDRESS, KOB0_VTABLE_ADDRESS, KOB_TABLE_BYTES);
u32 kobj1_ctor(GuestContext& c, u32 o) {
  kobj0_ctor(c, o);
  mem_store32(o + KOB_VTABLE, KOB1_VTABLE_ADDRESS);
  return o;
}

void kobj1_launch(GuestContext& c, u32 o) {
  kobj_copy_vec(o + K0_PREVIOUS, o + KOB_POSITION);
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  goal_point(c, o, p);
  for (u32 i = 0; i < 3; ++i) mem_storef(p + 4 * i, fpu_sub(mem_loadf(p + 4 * i), mem_loadf(o + K0_PREVIOUS + 4 * i)));
  kobj_vec_unit(c, p, p);
  scale_into(o + K0_VELOCITY, p, mem_loadf(o + KOB_SPEED));
}
GUEST_SLOT(kobj1_launch, KOB1_VTABLE_ADDRESS, KOB_SLOT_START);

void kobj1_flight_step(GuestContext& c, u32 o, f32 dt) {
  const u32 s = o + K0_PREVIOUS;
  kobj_copy_vec(s, o + KOB_POSITION);
  if (const u32 target = kobj_get_target(c, o)) {
    GuestFrame frame(c, 64);
    const u32 p = frame.at(0), w = frame.at(16), u = frame.at(32), n = frame.at(48);
    kobj_target_point(c, p, target);
    kobj_vec_unit(c, w, o + K0_VELOCITY);
    for (u32 i = 0; i < 4; ++i) mem_storef(u + 4 * i, i < 3 ? fpu_sub(mem_loadf(p + 4 * i), mem_loadf(s + 4 * i)) : 0.0f);
    const f32 dist = kobj_vec_length(c, u);
    kobj_vec_unit(c, u, u);
    const u32 def = mem_load32(o + KOB_DEFINITION);
    if (mem_loadf(def + KDEF_RELEASE_DISTANCE) > dist) {
      kobj_release_target(c, o);
    } else {
      const f32 angle = std::fabs(angle_between(w, u));
      const f32 m = fpu_mul(fpu_mul(mem_loadf(def + KDEF_TURN_RATE), dt), K1_DEG);
      if (m >= angle) {
        kobj_copy_vec(n, u);
      } else {
        const f32 k = angle <= 0.0f ? 0.0f : fpu_div(m, angle);
        for (u32 i = 0; i < 3; ++i) {
          const f32 wi = mem_loadf(w + 4 * i);
          mem_storef(n + 4 * i, fpu_add(wi, fpu_mul(fpu_sub(mem_loadf(u + 4 * i), wi), k)));
        }
        mem_storef(n + 12, 0.0f);
      }
      scale_into(o + K0_VELOCITY, n, mem_loadf(o + KOB_SPEED));
      kobj_orient_along(c, o, s, n);
    }
  }
  step_along(c, o, s, o + K0_VELOCITY, dt);
}
GUEST_SLOT(kobj1_flight_step, KOB1_VTABLE_ADDRESS, KOB_SLOT_FLY);

void kobj1_deflect_motion(GuestContext& c, u32 o, u32 normal, f32 fraction) {
  kobj0_deflect_motion(c, o, normal, fraction);
  if (kobj_vec_length(c, o + K0_VELOCITY) == 0.0f) kobj_finish(c, o);
}
GUEST_SLOT(kobj1_deflect_motion, KOB1_VTABLE_ADDRESS, KOB_SLOT_DEFLECT);

// Kind 6: the kind-0 table with its own start and move steps.
GUEST_TABLE(KOB6_VTABLE_ADDRESS, KOB0_VTABLE_ADDRESS, KOB_TABLE_BYTES);
u32 kobj6_ctor(GuestContext& c, u32 o) {
  kobj0_ctor(c, o);
  mem_store32(o + KOB_VTABLE, KOB6_VTABLE_ADDRESS);
  return o;
}

void kobj6_retarget(GuestContext& c, u32 o) {
  kobj_copy_vec(o + K0_PREVIOUS, o + KOB_POSITION);
  GuestFrame frame(c, 32);
  const u32 t = frame.at(0), a = frame.at(16);
  goal_point(c, o, t);
  kobj_aim_point(c, o, o + K0_PREVIOUS, t, a);
  mem_storef(o + KOB_SPEED, K6_START_SPEED);
  for (u32 i = 0; i < 3; ++i) mem_storef(a + 4 * i, fpu_sub(mem_loadf(a + 4 * i), mem_loadf(o + K0_PREVIOUS + 4 * i)));
  kobj_vec_unit(c, o + K0_VELOCITY, a);
}
GUEST_SLOT(kobj6_retarget, KOB6_VTABLE_ADDRESS, KOB_SLOT_START);

void kobj6_move_step(GuestContext& c, u32 o, f32 dt) {
  const u32 s = o + K0_PREVIOUS;
  kobj_copy_vec(s, o + KOB_POSITION);
  GuestFrame frame(c, 16);
  const u32 d = frame.at(0);
  kobj_vec_unit(c, d, o + K0_VELOCITY);
  const f32 v = mem_loadf(o + KOB_SPEED);
  if (mem_loadf(mem_load32(o + KOB_DEFINITION) + KDEF_SPEED) > v)
    mem_storef(o + KOB_SPEED, fpu_add(fpu_div(fpu_mul(fpu_mul(v, v), dt), 4.0f), v));
  scale_into(o + K0_VELOCITY, d, mem_loadf(o + KOB_SPEED));
  step_along(c, o, s, o + K0_VELOCITY, dt);
}
GUEST_SLOT(kobj6_move_step, KOB6_VTABLE_ADDRESS, KOB_SLOT_FLY);

}  // namespace guest

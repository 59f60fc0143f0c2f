// Rigid body: one record per simulated object; forces accumulate between steps, a step
// integrates position, velocity, orientation and angular momentum, impulses resolve contacts
// with friction and a fixed restitution, runaway values are limited and a body that rests on
// something for long enough falls asleep.
#include <algorithm>

#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

namespace body_detail {

using namespace vu0;

// Byte offsets into the guest's body record. The fields from POS up to AT_REST form one run of 224
// bytes (96 to 320), which body_step copies as STATE_SIZE; a field moved out of that run would be
// lost to the snapshot.
constexpr u32 MASS = 0, INV_INERTIA = 16, LIN_DAMP = 80, ANG_DAMP = 84, POS = 96, ORIENT = 112;
constexpr u32 VEL = 176, MOMENTUM = 192, FORCE = 208, TORQUE = 224, WORLD_INV_INERTIA = 240;
constexpr u32 ANG_VEL = 304, AT_REST = 320, ASLEEP = 321, REST_TIMER = 324, CONTACTS = 328;
// Sixteen normals of 16 bytes from offset 336 end exactly at 592, so raising MAX_CONTACTS needs a
// larger record.
constexpr u32 NORMALS = 336, BODY_SIZE = 592, STATE_SIZE = 224, MAX_CONTACTS = 16;
// TORQUE_LIMIT also serves as the top spin speed in body_clamp_velocity, so it must stay the root
// of SPIN_LIMIT_SQ.
constexpr f32 FORCE_LIMIT = 300.0f, TORQUE_LIMIT = 12.566371f;  // 4 pi, 0x41490fdb
constexpr f32 SPEED_LIMIT_SQ = 90000.0f, SPEED_LIMIT = 300.0f;
inline const f32 SPIN_LIMIT_SQ = f32_from_bits(0x431de9e7);      // (4 pi)^2
constexpr f32 APPLIED_FORCE_LIMIT = 1000.0f;
// This is -(1 + 0.1): an approach speed of 2 along the normal is turned into a departure at 0.2.
inline const f32 RESTITUTION = f32_from_bits(0xbf8ccccd);        // -1.1
inline const f32 SEPARATING_BIAS = f32_from_bits(0x3e99999a);    // 0.3
inline const f32 ANG_DAMPING = f32_from_bits(0x3d4ccccd);        // 0.05
inline const f32 REST_FORCE_SQ = f32_from_bits(0x38d1b717);      // 0.0001
// A contact supports the body when its normal lies within about 28 degrees of straight against the
// force.
inline const f32 SUPPORT_COSINE = f32_from_bits(0xbf62d0e5);     // -0.886

// Square root through the VU0 divider; vf[t] is overwritten as scratch, so it must not hold a live
// value. The same goes for t in scale.
inline f32 root(GuestContext& c, u32 t, f32 v) {
  set_x(c, t, v);
  vsqrt(c, t, BX);
  vwaitq(c);
  return q(c);
}
// vf[v].xyz *= s
inline void scale(GuestContext& c, u32 v, f32 s, u32 t) {
  set_x(c, t, s);
  vmulbc(c, XYZ, v, v, t, BX);
}
// out = a.x * m.r0 + a.y * m.r1 + a.z * m.r2 (rows in vf m..m+2)
inline void through_rows(GuestContext& c, u32 out, u32 a, u32 m) {
  vmulabc(c, XYZW, m, a, BX);
  vmaddabc(c, XYZW, m + 1, a, BY);
  vmaddbc(c, XYZW, out, m + 2, a, BZ);
}
inline void load_rows(GuestContext& c, u32 vf, u32 m, u32 n) {
  for (u32 r = 0; r < n; ++r) lqc2(c, vf + r, m + 16 * r);
}
inline void zero(GuestContext& c, u32 a) {
  // Besides clearing the quadword, this overwrites vf1.
  vsub(c, XYZW, 1, 0, 0);
  sqc2(c, 1, a);
}
inline void copy_quads(u32 dst, u32 src, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    Reg128 q;
    mem_load128(&q, (src + 16 * i) & ~15u);
    mem_store128((dst + 16 * i) & ~15u, &q);
  }
}
// Cross-product matrix of vf[w]: u . W = w x u for a row vector u.
inline void cross_matrix(GuestContext& c, u32 out, u32 stack, u32 w) {
  // Rows become (0, z, -y), (-z, 0, x), (y, -x, 0) and a zero row. As the last row and column are
  // 0, adding a product with this matrix to an orientation leaves its fourth row alone.
  f32 x = lane(c, w, 0), y = lane(c, w, 1), z = lane(c, w, 2);
  const f32 rest[8] = {y, fpu_neg(x), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // mat4_set_16f reads these eight values from the guest stack pointer, so stack must be the
  // bottom of the caller's current frame.
  for (u32 i = 0; i < 8; ++i) mem_storef(stack + 8 * i, rest[i]);
  mat4_set_16f(c, out, 0.0f, z, fpu_neg(y), 0.0f, fpu_neg(z), 0.0f, x, 0.0f);
}
// n . (((r x n) . Iw) x r) with r = p - x of the body: the body's share of the contact mass.
inline f32 contact_term(GuestContext& c, u32 b, u32 p, u32 n) {
  lqc2(c, 1, p);
  lqc2(c, 2, b + POS);
  vsub(c, XYZ, 3, 1, 2);  // r
  lqc2(c, 4, n);
  // When r is parallel to n this product is 0 and so is the result: a hit in line with the centre
  // causes no spin, and only the inverse mass counts. The callers add that 1 / mass.
  cross(c, 5, 3, 4);
  load_rows(c, 6, b + WORLD_INV_INERTIA, 3);
  through_rows(c, 9, 5, 6);
  cross(c, 10, 9, 3);
  return dot(c, 11, 4, 10);
}

}  // namespace body_detail

// Recomputes what depends on orientation and momentum, and must run after either changes, unless
// the caller updates the spin itself as body_apply_impulse does.
void body_update_derived(GuestContext& c, u32 b) {
  using namespace body_detail;
  copy_quads(b + WORLD_INV_INERTIA, b + ORIENT, 4);
  mat4_transpose(c, b + WORLD_INV_INERTIA);
  mat4_mul_inplace(c, b + WORLD_INV_INERTIA, b + INV_INERTIA);
  mat4_mul_inplace(c, b + WORLD_INV_INERTIA, b + ORIENT);
  load_rows(c, 1, b + WORLD_INV_INERTIA, 3);
  lqc2(c, 4, b + MOMENTUM);
  // Angular momentum is the stored state, and angular velocity is derived from it here.
  through_rows(c, 5, 4, 1);
  sqc2(c, 5, b + ANG_VEL);
}
GUEST_FUNCTION(body_update_derived, 0x23e1d0)

void body_set_transform(GuestContext& c, u32 b, u32 m) {
  using namespace body_detail;
  // Row 3 of m is the position. Its xyz axes go into a fresh identity, so stray w values in m
  // don't reach the orientation. m must not overlap the record, since the identity is written
  // before the axes are read.
  copy_quads(b + POS, m + 48, 1);
  mat4_identity(c, b + ORIENT);
  mat4_set_axes(c, b + ORIENT, m, m + 16, m + 32);
  body_update_derived(c, b);
}
GUEST_FUNCTION(body_set_transform, 0x23e770)

void body_init(GuestContext& c, u32 b, u32 unit_inertia, u32 xform, u32 vel, f32 mass) {
  using namespace body_detail;
  GuestFrame frame(c, 0x80);
  // The record is cleared before the inputs are read, so unit_inertia, xform and vel must lie
  // outside it.
  for (u32 i = 0; i < BODY_SIZE; i += 4) mem_store32(b + i, 0);
  mem_storef(b + MASS, mass);
  // The inertia is given for unit mass and scaled up. The mass must not be 0: the matrix would
  // have no inverse, and later steps divide by the mass.
  mat4_mul_scalar(c, frame.at(0), unit_inertia, mass);
  copy_quads(b + INV_INERTIA, frame.at(0), 4);
  // Scaling put the mass into the corner; it must be 1 again before the 4x4 inversion.
  mem_storef(b + INV_INERTIA + 60, 1.0f);
  mat4_invert(c, b + INV_INERTIA);
  mem_storef(b + LIN_DAMP, 0.0f);
  mem_storef(b + ANG_DAMP, ANG_DAMPING);
  copy_quads(frame.at(0x40), xform, 4);
  body_set_transform(c, b, frame.at(0x40));
  copy_quads(b + VEL, vel, 1);
  // A new body starts asleep with its timer exactly at the threshold, so one step at rest keeps it
  // asleep, while a step that finds it moving sets the timer to 0 and wakes it.
  mem_storef(b + REST_TIMER, 0.5f);
  mem_store8(b + ASLEEP, 1);
  body_update_derived(c, b);
}
GUEST_FUNCTION(body_init, 0x23dcc0)

void body_clamp_forces(GuestContext& c, u32 b, f32 dt) {
  using namespace body_detail;
  // Without this test a zero dt would divide by zero below.
  if (0.0f >= dt) return;
  const f32 m = mem_loadf(b + MASS);
  // A force at the limit changes the speed by 300 in one step: with mass 2 and dt 0.02 it is
  // 30000, an acceleration of 15000, times 0.02. The torque limit uses the mass as well, not the
  // inertia.
  const f32 limits[2] = {fpu_div(fpu_mul(FORCE_LIMIT, m), dt),
                         fpu_div(fpu_mul(TORQUE_LIMIT, m), dt)};
  const u32 fields[2] = {FORCE, TORQUE};
  for (u32 i = 0; i < 2; ++i) {
    lqc2(c, 1, b + fields[i]);
    f32 len2 = dot(c, 2, 1, 1);
    // Comparing squares saves the root for the vectors that need shortening, whose length can't be
    // 0.
    if (len2 > fpu_mul(limits[i], limits[i])) {
      scale(c, 1, fpu_div(limits[i], root(c, 3, len2)), 3);
      sqc2(c, 1, b + fields[i]);
    }
  }
}
GUEST_FUNCTION(body_clamp_forces, 0x23e360)

void body_clamp_velocity(GuestContext& c, u32 b) {
  using namespace body_detail;
  lqc2(c, 1, b + VEL);
  f32 v2 = dot(c, 2, 1, 1);
  if (v2 > SPEED_LIMIT_SQ) {
    scale(c, 1, fpu_div(SPEED_LIMIT, root(c, 3, v2)), 3);
    sqc2(c, 1, b + VEL);
  }
  lqc2(c, 1, b + ANG_VEL);
  f32 w2 = dot(c, 2, 1, 1);
  if (w2 > SPIN_LIMIT_SQ) {
    // Spin and momentum shrink by one factor because the spin is a linear function of the
    // momentum. If the momentum kept its size, the next body_update_derived would bring the excess
    // spin back.
    f32 k = fpu_div(TORQUE_LIMIT, root(c, 3, w2));
    scale(c, 1, k, 3);
    sqc2(c, 1, b + ANG_VEL);
    lqc2(c, 1, b + MOMENTUM);
    scale(c, 1, k, 3);
    sqc2(c, 1, b + MOMENTUM);
  }
}
GUEST_FUNCTION(body_clamp_velocity, 0x23e490)

void body_add_force_at(GuestContext& c, u32 b, u32 force, u32 point) {
  using namespace body_detail;
  const f32 limit = fpu_mul(APPLIED_FORCE_LIMIT, mem_loadf(b + MASS));
  lqc2(c, 3, force);
  // The force is capped at 1000 times the mass, and the shortened vector is written back to the
  // caller's own memory.
  if (!(fpu_mul(limit, limit) > dot(c, 4, 3, 3))) {
    normalize_xyz(c, 3, 4);
    scale(c, 3, limit, 4);
    sqc2(c, 3, force);
  }
  lqc2(c, 5, b + FORCE);
  vadd(c, XYZ, 5, 5, 3);
  sqc2(c, 5, b + FORCE);
  lqc2(c, 6, point);
  lqc2(c, 7, b + POS);
  vsub(c, XYZ, 6, 6, 7);
  // Torque is (point - position) x force, taken with the capped force.
  cross(c, 8, 6, 3);
  lqc2(c, 9, b + TORQUE);
  vadd(c, XYZ, 9, 9, 8);
  sqc2(c, 9, b + TORQUE);
}
GUEST_FUNCTION(body_add_force_at, 0x23e5b0)

void body_clear_forces(GuestContext& c, u32 b) {
  // body_step leaves FORCE and TORQUE standing unless the body falls asleep, so forces meant for
  // one step must be cleared before the next ones are added.
  body_detail::zero(c, b + body_detail::FORCE);
  body_detail::zero(c, b + body_detail::TORQUE);
}
GUEST_FUNCTION(body_clear_forces, 0x23e660)

void body_apply_impulse(GuestContext& c, u32 b, u32 impulse, u32 point) {
  using namespace body_detail;
  lqc2(c, 1, impulse);
  lqc2(c, 2, point);
  lqc2(c, 3, b + POS);
  vsub(c, XYZ, 2, 2, 3);  // r
  lqc2(c, 4, b + VEL);
  set_x(c, 5, fpu_div(1.0f, mem_loadf(b + MASS)));
  // Velocity changes by J / mass and momentum by r x J. The position stays as it is.
  vmulbc(c, XYZ, 6, 1, 5, BX);
  vadd(c, XYZ, 4, 4, 6);
  sqc2(c, 4, b + VEL);
  cross(c, 7, 2, 1);
  lqc2(c, 8, b + MOMENTUM);
  vadd(c, XYZ, 8, 8, 7);
  sqc2(c, 8, b + MOMENTUM);
  load_rows(c, 9, b + WORLD_INV_INERTIA, 3);
  // The orientation hasn't changed, so the stored world inverse inertia is still valid and a full
  // body_update_derived isn't needed.
  through_rows(c, 12, 8, 9);
  sqc2(c, 12, b + ANG_VEL);
  body_clamp_velocity(c, b);
}
GUEST_FUNCTION(body_apply_impulse, 0x23e6a0)

void body_get_matrix(GuestContext& c, u32 out, u32 b) {
  using namespace body_detail;
  load_rows(c, 1, b + ORIENT, 4);
  lqc2(c, 5, b + POS);
  // Only xyz is replaced, so row 3 keeps the w of the orientation, 1 from mat4_identity, whatever
  // the w of the position holds.
  vmove(c, XYZ, 4, 5);
  for (u32 r = 0; r < 4; ++r) sqc2(c, 1 + r, out + 16 * r);
}
GUEST_FUNCTION(body_get_matrix, 0x23e720)

void body_get_position(GuestContext&, u32 out, u32 b) {
  body_detail::copy_quads(out, b + body_detail::POS, 1);
}
GUEST_FUNCTION(body_get_position, 0x23e7f0)

void body_point_velocity(GuestContext& c, u32 out, u32 b, u32 point) {
  using namespace body_detail;
  lqc2(c, 1, point);
  lqc2(c, 2, b + POS);
  vsub(c, XYZ, 1, 1, 2);
  lqc2(c, 3, b + ANG_VEL);
  // The velocity of a point is v + w x r, with r running from the body's position to the point.
  cross(c, 4, 3, 1);
  lqc2(c, 5, b + VEL);
  vadd(c, XYZ, 4, 5, 4);
  sqc2(c, 4, out);
}
GUEST_FUNCTION(body_point_velocity, 0x23e800)

void body_contact_record(GuestContext&, u32 b, u32, u32 normal) {
  using namespace body_detail;
  s32 count = s32(mem_load32(b + CONTACTS));
  // A count below 0 (no body record's) would record in front of the normals.
  if (count < 0 || count >= s32(MAX_CONTACTS)) return;
  copy_quads(b + NORMALS + 16 * u32(count), normal, 1);
  mem_store32(b + CONTACTS, u32(count + 1));
}
GUEST_FUNCTION(body_contact_record, 0x23ee90)

namespace body_detail {
// J = Jn + t * (mu * -|Jn|) with Jn = jn * n and t = unit u - (n . unit u) * n, into out.
inline void friction_impulse(GuestContext& c, u32 out, u32 n, f32 jn, f32 mu) {
  // The relative velocity u is a hidden input: the caller must have it in vf14.
  lqc2(c, 12, n);
  vmove(c, XYZW, 13, 12);
  scale(c, 13, jn, 1);  // Jn
  f32 jlen = root(c, 1, dot(c, 1, 13, 13));
  // vf14 holds u
  normalize_xyz(c, 14, 1);
  vmove(c, XYZW, 15, 12);
  scale(c, 15, dot(c, 1, 12, 14), 1);
  // t isn't normalised again, so friction fades as the hit gets more head-on. With unit u (0.6,
  // -0.8, 0), n (0, 1, 0), jn 2 and mu 0.5, t is (0.6, 0, 0) and J is (-0.6, 2, 0).
  vsub(c, XYZ, 14, 14, 15);  // t
  scale(c, 14, fpu_mul(mu, fpu_neg(jlen)), 1);
  vadd(c, XYZ, 13, 13, 14);
  vmove(c, W, 13, 0);
  vsub(c, W, 13, 13, 13);  // w = 0
  sqc2(c, 13, out);
}
}  // namespace body_detail

// Computes the impulse for rb only and changes neither body. The normal has to point from ob
// towards rb, because a negative speed along it counts as approaching.
void body_pair_impulse(GuestContext& c, u32 out, u32 rb, u32 ob, u32 point, u32 normal, f32 mu) {
  using namespace body_detail;
  GuestFrame frame(c, 0x20);
  body_point_velocity(c, frame.at(0), rb, point);
  body_point_velocity(c, frame.at(16), ob, point);
  lqc2(c, 14, frame.at(0));
  lqc2(c, 15, frame.at(16));
  vsub(c, XYZ, 14, 14, 15);  // u
  sqc2(c, 14, frame.at(0));
  lqc2(c, 12, normal);
  f32 nu = dot(c, 1, 12, 14);
  // Bodies that separate or only slide get a zero impulse, which body_contact_pair reads as no
  // hit.
  if (!(nu < 0.0f)) {
    zero(c, out);
    return;
  }
  f32 kr = contact_term(c, rb, point, normal), ko = contact_term(c, ob, point, normal);
  // With both masses 2 and a hit in line with both centres, k is 0.5 + 0.5 = 1, and nu = -4 gives
  // jn = 4.4.
  f32 k = fpu_add(fpu_add(kr, fpu_div(1.0f, mem_loadf(rb + MASS))),
                  fpu_add(ko, fpu_div(1.0f, mem_loadf(ob + MASS))));
  f32 jn = fpu_div(fpu_mul(RESTITUTION, nu), k);
  lqc2(c, 14, frame.at(0));
  friction_impulse(c, out, normal, jn, mu);
}
GUEST_FUNCTION(body_pair_impulse, 0x23ea20)

void body_static_impulse(GuestContext& c, u32 out, u32 b, u32 point, u32 normal, f32 mu) {
  using namespace body_detail;
  GuestFrame frame(c, 0x10);
  body_point_velocity(c, frame.at(0), b, point);
  lqc2(c, 14, frame.at(0));
  lqc2(c, 12, normal);
  // A moving body is treated as 0.3 closer in speed to the surface, so one that slides or leaves
  // slowly is still pushed out. With u (0, 0.1, 0) and n (0, 1, 0), nu becomes -0.2. A point
  // exactly at rest skips this and gets no impulse.
  if (dot(c, 1, 14, 14) > 0.0f) {
    vmove(c, XYZW, 15, 12);
    scale(c, 15, SEPARATING_BIAS, 1);
    vsub(c, XYZ, 14, 14, 15);
  }
  sqc2(c, 14, frame.at(0));
  f32 nu = dot(c, 1, 12, 14);
  if (!(nu < 0.0f)) {
    zero(c, out);
    return;
  }
  f32 k = contact_term(c, b, point, normal);
  // The static side has no record, so only this body's mass and contact term enter k.
  f32 jn = fpu_div(fpu_mul(RESTITUTION, nu), fpu_add(k, fpu_div(1.0f, mem_loadf(b + MASS))));
  lqc2(c, 14, frame.at(0));
  friction_impulse(c, out, normal, jn, mu);
}
GUEST_FUNCTION(body_static_impulse, 0x23ec70)

s32 body_contact_static(GuestContext& c, u32 b, u32 point, u32 normal, f32 mu) {
  using namespace body_detail;
  GuestFrame frame(c, 0x10);
  // The normal is recorded even if no impulse follows, since a body lying still also needs its
  // support counted.
  body_contact_record(c, b, point, normal);
  body_static_impulse(c, frame.at(0), b, point, normal, mu);
  lqc2(c, 1, frame.at(0));
  if (root(c, 2, dot(c, 2, 1, 1)) == 0.0f) return 0;
  body_apply_impulse(c, b, frame.at(0), point);
  return 1;
}
GUEST_FUNCTION(body_contact_static, 0x23e930)

s32 body_contact_pair(GuestContext& c, u32 rb, u32 ob, u32 point, u32 normal, f32 mu) {
  using namespace body_detail;
  GuestFrame frame(c, 0x10);
  // Only a sleeping partner counts as support, so a pile falls asleep from the bottom up.
  if (mem_load8(ob + ASLEEP) != 0) body_contact_record(c, rb, point, normal);
  body_pair_impulse(c, frame.at(0), rb, ob, point, normal, mu);
  lqc2(c, 1, frame.at(0));
  if (dot(c, 2, 1, 1) == 0.0f) return 0;
  // Only rb is pushed; ob keeps its velocity.
  body_apply_impulse(c, rb, frame.at(0), point);
  return 1;
}
GUEST_FUNCTION(body_contact_pair, 0x23e830)

void body_rest_update(GuestContext& c, u32 b, f32 dt) {
  using namespace body_detail;
  u8 rest = 1;
  mem_store8(b + AT_REST, 1);
  lqc2(c, 3, b + VEL);
  // The limits are squares: a speed of 1.5 here and a spin of 0.5 below.
  if (dot(c, 4, 3, 3) > 2.25f) rest = 0;
  lqc2(c, 3, b + ANG_VEL);
  if (dot(c, 4, 3, 3) > 0.25f) rest = 0;
  lqc2(c, 3, b + FORCE);
  // A body under force rests only if some contact opposes it. For a force straight down, a level
  // floor gives -1 and passes, while a 30 degree slope gives -0.866 and fails. Forces of 0.01 or
  // less need no support.
  if (dot(c, 4, 3, 3) > REST_FORCE_SQ) {
    normalize_xyz(c, 3, 4);
    bool supported = false;
    // The record holds 16 normals: a count past them reads no more.
    const s32 count = std::min(s32(mem_load32(b + CONTACTS)), s32(MAX_CONTACTS));
    for (s32 i = 0; i < count && !supported; ++i) {
      lqc2(c, 5, b + NORMALS + 16 * u32(i));
      supported = dot(c, 6, 3, 5) < SUPPORT_COSINE;
      guest_back_edge(c, 0x23eed0);
    }
    if (!supported) rest = 0;
  }
  mem_store8(b + AT_REST, rest);
  // Any step not at rest starts the count again. From 0 with dt 0.125, four steps reach 0.5, which
  // isn't yet past the limit, and the fifth puts the body to sleep.
  f32 timer = rest ? fpu_add(mem_loadf(b + REST_TIMER), dt) : 0.0f;
  mem_storef(b + REST_TIMER, timer);
  u8 asleep = timer > 0.5f ? 1 : 0;
  mem_store8(b + ASLEEP, asleep);
  if (asleep) {
    // Force and torque are cleared along with the motion, so the step that follows leaves a
    // sleeping body in place.
    for (u32 f : {FORCE, TORQUE, VEL, MOMENTUM, ANG_VEL}) zero(c, b + f);
  }
  // Contacts count for one step only and have to be recorded again before the next.
  mem_store32(b + CONTACTS, 0);
}
GUEST_FUNCTION(body_rest_update, 0x23eed0)

void body_step(GuestContext& c, u32 b, f32 dt) {
  using namespace body_detail;
  // Both calls change fields that the snapshot below copies, so they must come first.
  body_rest_update(c, b, dt);
  body_clamp_forces(c, b, dt);
  // Outgoing arguments at +0, the snapshot, then three matrices.
  GuestFrame frame(c, 0x40 + STATE_SIZE + 3 * 64);
  const u32 args = frame.at(0), s = frame.at(0x40);
  const u32 w = s + STATE_SIZE, d = w + 64, e = d + 64;
  // Turns a record offset into its place in the snapshot: snap(VEL) is s + 80. It holds only for
  // the copied run, so mass and damping are read from the record.
  auto snap = [&](u32 field) { return s + field - POS; };
  copy_quads(s, b + POS, STATE_SIZE / 16);

  const f32 m = mem_loadf(b + MASS);
  lqc2(c, 1, snap(FORCE));
  lqc2(c, 2, snap(VEL));
  vmove(c, XYZW, 3, 2);
  // Damping is multiplied by the mass and the sum divided by it later, so the slowing doesn't
  // depend on the mass.
  scale(c, 3, fpu_mul(m, mem_loadf(b + LIN_DAMP)), 9);
  vsub(c, XYZ, 1, 1, 3);  // Fn
  lqc2(c, 4, snap(TORQUE));
  lqc2(c, 5, snap(ANG_VEL));
  scale(c, 5, fpu_mul(m, mem_loadf(b + ANG_DAMP)), 9);
  vsub(c, XYZ, 4, 4, 5);  // Tn
  scale(c, 1, fpu_div(1.0f, m), 9);  // a
  load_rows(c, 10, snap(WORLD_INV_INERTIA), 3);
  through_rows(c, 6, 4, 10);  // alpha

  lqc2(c, 7, snap(POS));
  vmove(c, XYZW, 8, 2);
  // Position moves by v * dt + a * dt * dt / 2 with the old velocity: v = 10, a = -10 and dt = 0.1
  // give 1 - 0.05 = 0.95.
  scale(c, 8, dt, 9);
  vadd(c, XYZ, 7, 7, 8);
  sqc2(c, 7, b + POS);
  vmove(c, XYZW, 8, 1);
  scale(c, 8, 0.5f, 9);
  scale(c, 8, dt, 9);
  scale(c, 8, dt, 9);
  vadd(c, XYZ, 7, 7, 8);
  sqc2(c, 7, b + POS);

  lqc2(c, 7, b + VEL);
  vmove(c, XYZW, 8, 1);
  scale(c, 8, dt, 9);
  // The sum starts from the snapshot's velocity in vf2; vf7 was loaded only so that the stored w
  // stays as it was.
  vadd(c, XYZ, 7, 2, 8);
  sqc2(c, 7, b + VEL);

  lqc2(c, 13, snap(ANG_VEL));
  lqc2(c, 14, snap(MOMENTUM));
  lqc2(c, 15, b + MOMENTUM);
  vmove(c, XYZW, 16, 4);
  scale(c, 16, dt, 9);
  vadd(c, XYZ, 15, 14, 16);  // L, applied after the orientation
  // The matrix routines below overwrite the VU registers, so momentum and alpha wait in memory.
  sqc2(c, 15, e);            // held in the third matrix slot for now
  sqc2(c, 6, e + 16);        // alpha

  cross_matrix(c, w, args, 13);
  copy_quads(d, snap(ORIENT), 4);
  // Each row r of the orientation becomes w x r, its rate of change, which is then scaled by dt
  // and added.
  mat4_mul_inplace(c, d, w);
  mat4_mul_scalar(c, d, d, dt);
  mat4_add(c, b + ORIENT, snap(ORIENT), d);

  // Both values must be fetched back before the third matrix is built, because it is written over
  // them.
  lqc2(c, 6, e + 16);
  lqc2(c, 15, e);
  sqc2(c, 15, b + MOMENTUM);
  cross_matrix(c, w, args, 6);
  // The second-order part, half of alpha times dt squared, starts from the snapshot's orientation,
  // not from the one just advanced.
  mat4_mul_scalar(c, e, snap(ORIENT), 0.5f);
  mat4_mul_inplace(c, e, w);
  mat4_mul_scalar(c, e, e, dt);
  mat4_mul_scalar(c, e, e, dt);
  mat4_add(c, b + ORIENT, b + ORIENT, e);

  // Adding rates stretches the rows: (1, 0, 0) with spin (0, 0, 1) and dt 0.1 becomes (1, 0.1, 0),
  // of length 1.005. This has to be put right before body_update_derived, which relies on the
  // transpose.
  mat4_orthonormalize(c, b + ORIENT);
  body_update_derived(c, b);
  // Runs last because the spin it limits has only now been recomputed.
  body_clamp_velocity(c, b);
}
GUEST_FUNCTION(body_step, 0x23ddc0)

}  // namespace guest

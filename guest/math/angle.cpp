// Headings in the horizontal x-y plane (heading h points along (-sin h, cos h)), angle
// interpolation the short way, a heading cone test, bounded steps, the closest point on a
// segment and spherical coordinates. Scalar FPU work with the inline approximations; VU0 for
// differences, dot products and lengths.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

using namespace vu0;

namespace angle_detail {

// One correction of 2 pi at most; pi and -pi stay.
inline f32 math_angle_wrap_once(f32 x) {
  // Input must lie within three pi of zero for the result to land in range: 5.0 becomes about
  // -1.28, but 10.0 becomes 3.72, still above pi.
  if (x > MATH_PI) return fpu_sub(x, MATH_TWO_PI);
  if (x < -MATH_PI) return fpu_add(x, MATH_TWO_PI);
  return x;
}

// atan2(-d.x, d.y) of d = a - b, d passing through a stack slot as the game does.
inline f32 xy_heading(GuestContext& c, u32 a, u32 b) {
  GuestFrame frame(c, 0x10);
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZ, 1, 1, 2);
  sqc2(c, 1, frame.at(0));
  f32 dx = mem_loadf(frame.at(0)), dy = mem_loadf(frame.at(4));
  // Height is ignored. A difference of (0, 1) gives heading 0 and (-1, 0) gives pi / 2.
  return math_atan2_approx(fpu_neg(dx), dy);
}

// Rounding can push a cosine slightly past 1, outside the domain of the arc cosine.
inline f32 clamp_unit(f32 v) { return fpu_min(fpu_max(v, -1.0f), 1.0f); }

}  // namespace angle_detail

using namespace angle_detail;

f32 math_angle_lerp(GuestContext&, f32 from, f32 to, f32 t) {
  // From 3.0 to -3.0 the raw difference of -6.0 wraps to about 0.28, so the turn crosses pi. The
  // result itself is not wrapped: t = 1 gives about 3.28.
  f32 d = math_angle_wrap_once(fpu_sub(to, from));
  return fpu_acc_madd(from, t, d);
}
GUEST_FUNCTION(math_angle_lerp, 0x1b1fe0)

f32 math_angle_lerp_wrapped(GuestContext&, f32 from, f32 to, f32 f1, f32 f2) {
  f32 factor = fpu_mul(f1, f2);
  // Wrapping both ends first keeps their difference within two pi, where the single correction
  // below is enough.
  f32 a = math_angle_wrap_once(from);
  f32 b = math_angle_wrap_once(to);
  f32 d = math_angle_wrap_once(fpu_sub(b, a));
  return fpu_acc_madd(a, factor, d);
}
GUEST_FUNCTION(math_angle_lerp_wrapped, 0x1b0e30)

f32 vec3_xy_angle_to(GuestContext& c, u32 origin, u32 target) {
  return xy_heading(c, target, origin);
}
GUEST_FUNCTION(vec3_xy_angle_to, 0x1b0ff0)

f32 vec3_xy_angle_between(GuestContext& c, u32 target, u32 origin) {
  f32 a = xy_heading(c, target, origin);
  // Moves the heading from -pi..pi to 0..2 pi: -pi / 2 becomes 3 pi / 2.
  if (a < 0.0f) a = fpu_add(a, MATH_TWO_PI);
  if (a > MATH_TWO_PI) a = fpu_sub(a, MATH_TWO_PI);
  return a;
}
GUEST_FUNCTION(vec3_xy_angle_between, 0x1b1700)

bool vec3_in_heading_cone(GuestContext& c, u32 origin, u32 target, f32 heading, f32 half_angle) {
  f32 co = math_cos_approx(heading);
  f32 s = math_sin_approx(heading);
  // This is the reverse of the heading direction, and the difference below is origin minus target,
  // also reversed. The two signs cancel, so the dot product is the cosine of the angle to the
  // target.
  c.vf[3].f[0] = s, c.vf[3].f[1] = fpu_neg(co), c.vf[3].f[2] = 0.0f, c.vf[3].f[3] = 0.0f;
  lqc2(c, 1, origin);
  lqc2(c, 4, target);
  vsub(c, XYZ, 1, 1, 4);
  // The length includes z, so height widens the angle: a target one unit ahead and one unit up is
  // 45 degrees off.
  normalize_xyz(c, 1, 4);
  vmul(c, XYZ, 4, 3, 1);
  sum_xyz(c, 4, 4);
  f32 dot = clamp_unit(lane(c, 4, 0));
  return half_angle > math_acos_approx(dot);
}
GUEST_FUNCTION(vec3_in_heading_cone, 0x1b11d0)

void vec3_step_toward(GuestContext& c, u32 out, u32 from, u32 to, f32 f1, f32 f2) {
  f32 limit = fpu_mul(f2, f1);
  lqc2(c, 1, from);
  lqc2(c, 2, to);
  vsub(c, XYZ, 3, 2, 1);
  vmul(c, XYZ, 4, 3, 3);
  sum_xyz(c, 4, 4);
  vsqrt(c, 4, BX);
  vwaitq(c);
  f32 len = q(c);
  // Within reach the target is copied exactly, so the step cannot overshoot, and a zero distance
  // with a non-negative limit does not get to the division.
  if (len <= limit) {
    sqc2(c, 2, out);
    return;
  }
  set_x(c, 4, fpu_div(limit, len));
  vmulbc(c, XYZ, 3, 3, 4, BX);
  vadd(c, XYZ, 1, 1, 3);
  sqc2(c, 1, out);
}
GUEST_FUNCTION(vec3_step_toward, 0x1b0f70)

void vec3_closest_on_segment(GuestContext& c, u32 p, u32 a, u32 b, u32 len_out, u32,
                             u32 closest_out, u32 along_out) {
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  lqc2(c, 3, p);
  vsub(c, XYZ, 4, 2, 1);  // e
  vmul(c, XYZ, 5, 4, 4);
  sum_xyz(c, 5, 5);
  f32 len = fpu_sqrt(lane(c, 5, 0));
  mem_storef(len_out, len);
  // vf0 holds 1 in w, so Q becomes 1 / length, which turns the edge into a unit vector.
  vrsqrt(c, 0, BW, 5, BX);
  vwaitq(c);
  vmulq(c, XYZ, 4, 4);    // u
  vsub(c, XYZ, 3, 3, 1);  // P - A
  vmul(c, XYZ, 3, 3, 4);
  sum_xyz(c, 3, 3);
  mem_storef(along_out, lane(c, 3, 0));
  f32 t = mem_loadf(along_out);
  // On a segment of length 10, a projection of -3 gives a and 0, 4 gives the point four units from
  // a, and 12 gives b and 10.
  if (t <= 0.0f) {
    sqc2(c, 1, closest_out);
    mem_storef(along_out, 0.0f);
  } else if (len > t) {
    set_x(c, 3, t);
    vmulbc(c, XYZ, 4, 4, 3, BX);
    vadd(c, XYZ, 1, 1, 4);
    sqc2(c, 1, closest_out);
  } else {
    sqc2(c, 2, closest_out);
    mem_storef(along_out, len);
  }
}
GUEST_FUNCTION(vec3_closest_on_segment, 0x1b1550)

void vec3_xy_move_heading(GuestContext& c, u32 out, u32 start, f32 distance, f32 heading) {
  GuestFrame frame(c, 0x40);
  u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_prerotate_euler(c, m, 0.0f, 0.0f, heading);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  // Unit y turned by the heading gives the direction (-sin h, cos h).
  c.vf[5].f[0] = 0.0f, c.vf[5].f[1] = 1.0f, c.vf[5].f[2] = 0.0f, c.vf[5].f[3] = 1.0f;
  vmulabc(c, XYZW, 4, 5, BW);
  vmaddabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddbc(c, XYZW, 5, 3, 5, BZ);
  f32 dx = lane(c, 5, 0), dy = lane(c, 5, 1);
  // The start is read in full before the output is written, so both may be the same quadword. Its
  // z is carried over bit for bit.
  Reg128 s;
  mem_load128(&s, start & ~15u);
  Reg128 r;
  r.f[0] = fpu_acc_madd(s.f[0], distance, dx);
  r.f[1] = fpu_acc_madd(s.f[1], distance, dy);
  r.w[2] = s.w[2];
  r.f[3] = 0.0f;
  mem_store128(out & ~15u, &r);
}
GUEST_FUNCTION(vec3_xy_move_heading, 0x1b0d30)

void vec3_to_spherical(GuestContext& c, u32 v, u32 radius_out, u32 azimuth_out, u32 polar_out) {
  lqc2(c, 1, v);
  f32 x = mem_loadf(v), y = mem_loadf(v + 4), z = mem_loadf(v + 8);
  vmul(c, XYZ, 2, 1, 1);
  sum_xyz(c, 2, 2);
  vsqrt(c, 2, BX);
  vwaitq(c);
  f32 r = q(c);
  mem_storef(radius_out, r);
  // The arc cosine covers 0 to pi, so the sign of y selects the half: (0, -2, 0) gives -pi / 2.
  f32 sy = y < 0.0f ? -1.0f : 1.0f;
  f32 h = fpu_sqrt(fpu_add(fpu_mul(y, y), fpu_mul(x, x)));
  f32 cx = clamp_unit(fpu_div(x, h));
  mem_storef(azimuth_out, fpu_mul(math_acos_approx(cx), sy));
  f32 e = clamp_unit(fpu_div(z, r));
  mem_storef(polar_out, math_acos_approx(e));
}
GUEST_FUNCTION(vec3_to_spherical, 0x1b1930)

void vec3_from_spherical(GuestContext&, u32 out, f32 radius, f32 azimuth, f32 polar) {
  f32 sp = math_sin_approx(polar);
  f32 ca = math_cos_approx(azimuth);
  f32 sa = math_sin_approx(azimuth);
  f32 cp = math_cos_approx(polar);
  // The horizontal part of the radius: radius 2, azimuth 0 and polar pi / 2 give about (2, 0, 0).
  // The fourth word of out is not written.
  f32 rs = fpu_mul(radius, sp);
  mem_storef(out, fpu_mul(ca, rs));
  mem_storef(out + 4, fpu_mul(sa, rs));
  mem_storef(out + 8, fpu_mul(cp, radius));
}
GUEST_FUNCTION(vec3_from_spherical, 0x1b1b20)

}  // namespace guest

// Swept ellipsoid against one triangle: space is scaled per axis so that the ellipsoid becomes
// the unit sphere, which is swept against the triangle's plane and, where the plane contact lies
// outside the triangle, against its edges and corners. The best parameter only ever decreases.
#include <utility>

#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

namespace ellipsoid_detail {

using namespace vu0;

// vec3_ellipsoid_sweep_triangle drives the rest: it scales its inputs, finds the plane contact,
// and then accepts it or tries the three edges, which pass contacts beyond their ends on to the
// corner test. All of them share one parameter through `best`: from 0 up it is the fraction of v
// travelled before contact, and below 0 it is a penetration depth with the sign turned. A smaller
// value therefore wins, and an overlap beats any later contact. The normal travels through out_n,
// which also serves as working storage on the way.
inline const f32 APPROACH_LIMIT = f32_from_bits(0xb3d6bf95);  // -1e-7

// vf[out].xyz = vf[a] + vf[b] * s
inline void add_scaled(GuestContext& c, u32 out, u32 a, u32 b, f32 s, u32 tmp) {
  set_x(c, tmp, s);
  vmulbc(c, XYZ, tmp, b, tmp, BX);
  vadd(c, XYZ, out, a, tmp);
}
inline void load_corner(GuestContext& c, u32 vf, u32 address) {
  for (u32 i = 0; i < 3; ++i) c.vf[vf].f[i] = mem_loadf(address + 4 * i);
  c.vf[vf].f[3] = 0.0f;
}

}  // namespace ellipsoid_detail

s32 math_quadratic_lowest_root(GuestContext&, f32 a, f32 b, f32 cc, u32 out) {
  // Solves a * t^2 + b * t + cc = 0 for the smallest root that is not negative. For 1, -1, -2 the
  // discriminant is 1 + 8 = 9 and the roots are -1 and 2, so 2 is stored. Without such a root, out
  // is left untouched. No upper limit is applied here; the callers compare the root with their
  // best value.
  f32 f = fpu_mul(4.0f, a);
  f32 disc = fpu_sub(fpu_mul(b, b), fpu_mul(cc, f));
  if (disc < 0.0f) return 0;
  f32 h = fpu_mul(2.0f, a);
  f32 s = fpu_sqrt(disc);
  f32 lo = fpu_div(fpu_sub(fpu_neg(b), s), h);
  f32 hi = fpu_div(fpu_add(fpu_neg(b), s), h);
  // A negative a makes the divisor negative and reverses the order of the roots.
  if (lo > hi) std::swap(lo, hi);
  if (hi < 0.0f) return 0;
  mem_storef(out, lo >= 0.0f ? lo : hi);
  return 1;
}
GUEST_FUNCTION(math_quadratic_lowest_root, 0x21f350)

s32 vec3_sphere_sweep_plane(GuestContext& c, u32 p, u32 v, u32 qp, u32 n, u32 out_point,
                            u32 out_t, f32 r) {
  using namespace ellipsoid_detail;
  lqc2(c, 1, p);
  lqc2(c, 2, v);
  lqc2(c, 3, qp);
  lqc2(c, 4, n);
  vsub(c, XYZ, 5, 3, 1);
  // k is the radius minus the centre's signed distance from the plane: negative with a gap,
  // positive when the sphere reaches through.
  f32 k = fpu_add(r, dot(c, 6, 5, 4));
  f32 vn = dot(c, 6, 2, 4);
  // The limit keeps the division away from a vn of zero or nearly zero. For r = 1 and a centre 3
  // in front, k is -2; with vn = -4 contact comes at t = 0.5.
  if (k <= 0.0f && vn <= APPROACH_LIMIT) {
    f32 t = fpu_div(k, vn);
    mem_storef(out_t, t);
    if (t < 0.0f || t > 1.0f) return 0;
    add_scaled(c, 7, 1, 2, t, 8);
    set_x(c, 8, r);
    vmulbc(c, XYZ, 8, 4, 8, BX);
    vsub(c, XYZ, 7, 7, 8);
    sqc2(c, 7, out_point);
    return 1;
  }
  // k <= r means that the centre is not behind the plane. For a positive k the stored parameter is
  // minus the depth. The point is the centre shifted along n, which is enough for
  // vec3_point_in_triangle, as that test ignores any offset along the normal.
  if (vn <= 0.0f && k <= r) {
    mem_storef(out_t, fpu_neg(k));
    add_scaled(c, 7, 1, 4, k, 8);
    sqc2(c, 7, out_point);
    return 1;
  }
  return 0;
}
GUEST_FUNCTION(vec3_sphere_sweep_plane, 0x21eba0)

s32 vec3_point_in_triangle(GuestContext& c, u32 a, u32 b, u32 cc, u32 n, u32 p) {
  using namespace ellipsoid_detail;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  lqc2(c, 3, cc);
  lqc2(c, 4, n);
  lqc2(c, 5, p);
  const u32 from[3] = {1, 2, 3}, to[3] = {2, 3, 1};
  for (u32 k = 0; k < 3; ++k) {
    vsub(c, XYZ, 6, to[k], from[k]);
    vsub(c, XYZ, 7, 5, from[k]);
    cross(c, 8, 6, 7);
    // Points on an edge count as inside. Only the sign matters, so n may have any length, but it
    // must agree with the winding a, b, cc.
    if (dot(c, 9, 8, 4) < 0.0f) return 0;
  }
  return 1;
}
GUEST_FUNCTION(vec3_point_in_triangle, 0x21ecf0)

s32 vec3_sphere_sweep_point(GuestContext& c, u32 p, u32 v, u32 corner, u32 out_n, u32 best,
                            f32 r) {
  using namespace ellipsoid_detail;
  lqc2(c, 1, p);
  lqc2(c, 2, v);
  lqc2(c, 3, corner);
  vsub(c, XYZ, 4, 1, 3);  // m
  f32 c2 = dot(c, 5, 4, 4);
  f32 vv = dot(c, 5, 2, 2);
  f32 b = fpu_mul(2.0f, dot(c, 5, 2, 4));
  f32 k = fpu_sub(fpu_add(c2, 0.0f), fpu_mul(r, r));
  f32 kept = mem_loadf(best);
  // The corner is already inside the sphere. At a distance of 0.6 with r = 1, g is -0.4, which
  // replaces a kept 0.3 or -0.2 but not -0.5.
  if (k < 0.0f) {
    f32 d = fpu_sqrt(c2);
    f32 g = fpu_sub(d, r);
    if (g > kept) return 0;
    set_x(c, 5, fpu_div(1.0f, d));
    vmulbc(c, XYZ, 4, 4, 5, BX);
    sqc2(c, 4, out_n);
    mem_storef(best, g);
    return 1;
  }
  // A kept overlap is below 0, and a root is at least 0, so no later contact can replace it.
  if (kept < 0.0f) return 0;
  GuestFrame frame(c, 0x10);
  if (!math_quadratic_lowest_root(c, vv, b, k, frame.at(0))) return 0;
  f32 t = mem_loadf(frame.at(0));
  if (!(kept >= t)) return 0;
  lqc2(c, 1, p);
  lqc2(c, 2, v);
  lqc2(c, 3, corner);
  add_scaled(c, 4, 1, 2, t, 5);
  vsub(c, XYZ, 4, 4, 3);
  normalize_xyz(c, 4, 5);
  sqc2(c, 4, out_n);
  mem_storef(best, t);
  return 1;
}
GUEST_FUNCTION(vec3_sphere_sweep_point, 0x21f190)

s32 vec3_sphere_sweep_edge(GuestContext& c, u32 p, u32 v, u32 e0, u32 e1, u32 out_n, u32 best,
                           f32 r) {
  using namespace ellipsoid_detail;
  lqc2(c, 1, p);
  lqc2(c, 2, v);
  lqc2(c, 3, e0);
  lqc2(c, 4, e1);
  vsub(c, XYZ, 5, 4, 3);  // e, then u
  f32 len = length(c, 6, 5);
  if (len > 0.0f) {
    set_x(c, 6, fpu_div(1.0f, len));
    vmulbc(c, XYZ, 5, 5, 6, BX);
  }
  vsub(c, XYZ, 6, 1, 3);  // p - E0
  // Crossing with the unit direction removes the part along the edge, so |w + z * t| is the
  // centre's distance from the endless line. Setting it equal to r gives the quadratic.
  cross(c, 7, 6, 5);      // w
  cross(c, 8, 2, 5);      // z
  f32 a = dot(c, 9, 8, 8);
  f32 b = fpu_mul(2.0f, dot(c, 9, 7, 8));
  f32 k = fpu_sub(fpu_add(0.0f, dot(c, 9, 7, 7)), fpu_mul(r, r));
  if (k < 0.0f) {
    f32 d = dot(c, 9, 6, 5);
    // The line is endless but the edge is not: d is the position along it, from 0 at e0 to len at
    // e1, and beyond either end the nearest point is that corner.
    if (d < 0.0f) return vec3_sphere_sweep_point(c, p, v, e0, out_n, best, r);
    if (d > len) return vec3_sphere_sweep_point(c, p, v, e1, out_n, best, r);
    add_scaled(c, 10, 3, 5, d, 9);  // K
    vsub(c, XYZW, 11, 1, 10);       // m
    sqc2(c, 11, out_n);
    f32 dist = length(c, 9, 11);
    if (dist > 0.0f) {
      set_x(c, 9, fpu_div(1.0f, dist));
      vmulbc(c, XYZ, 11, 11, 9, BX);
      sqc2(c, 11, out_n);
    }
    f32 g = fpu_sub(dist, r);
    if (g > mem_loadf(best)) return 0;
    mem_storef(best, g);
    return 1;
  }
  if (mem_loadf(best) < 0.0f) return 0;
  f32 t;
  {
    GuestFrame frame(c, 0x10);
    if (!math_quadratic_lowest_root(c, a, b, k, frame.at(0))) return 0;
    t = mem_loadf(frame.at(0));
  }
  // Stopping before the corner tests loses nothing: a corner lies on the line, so the sphere
  // cannot touch it earlier than the line.
  if (t > mem_loadf(best)) return 0;
  add_scaled(c, 10, 1, 2, t, 9);  // centre at contact
  vsub(c, XYZ, 11, 10, 3);
  f32 d = dot(c, 9, 11, 5);
  if (d < 0.0f) return vec3_sphere_sweep_point(c, p, v, e0, out_n, best, r);
  if (d > len) return vec3_sphere_sweep_point(c, p, v, e1, out_n, best, r);
  add_scaled(c, 11, 3, 5, d, 9);
  vsub(c, XYZ, 10, 10, 11);
  normalize_xyz(c, 10, 9);
  sqc2(c, 10, out_n);
  mem_storef(best, t);
  return 1;
}
GUEST_FUNCTION(vec3_sphere_sweep_edge, 0x21edd0)

s32 vec3_ellipsoid_sweep_triangle(GuestContext& c, u32 tri, u32 scale, u32 p, u32 v, u32 best,
                                  u32 out_n) {
  using namespace ellipsoid_detail;
  // The optional matrix address is a stack argument, read before the frame is made because the
  // offset counts from the stack pointer at entry. 0 means that the corners need no transform.
  const u32 m = mem_load32(reg_u32(c, R_SP) + 8);
  GuestFrame frame(c, 0x60);
  const u32 fa = frame.at(0), fb = frame.at(16), fc = frame.at(32), point = frame.at(48);
  const u32 tp = frame.at(64);
  load_corner(c, 3, tri);
  load_corner(c, 4, tri + 16);
  load_corner(c, 5, tri + 32);
  lqc2(c, 1, scale);
  lqc2(c, 6, v);
  vmul(c, XYZ, 6, 6, 1);
  // v and p are overwritten with their scaled values, so a second call with the same buffers would
  // scale them again.
  sqc2(c, 6, v);
  lqc2(c, 7, p);
  vmul(c, XYZ, 7, 7, 1);
  sqc2(c, 7, p);
  if (m != 0) {
    for (u32 r = 0; r < 4; ++r) lqc2(c, 8 + r, m + 16 * r);
    for (u32 k = 3; k <= 5; ++k) {
      vmulabc(c, XYZW, 11, 0, BW);
      vmaddabc(c, XYZW, 8, k, BX);
      vmaddabc(c, XYZW, 9, k, BY);
      vmaddbc(c, XYZ, k, 10, k, BZ);
    }
  }
  // The corners are scaled after the matrix, because scale belongs to the space of p and v. The
  // sweeps use radius 1, so it holds the reciprocals of the ellipsoid's radii.
  for (u32 k = 3; k <= 5; ++k) vmul(c, XYZ, k, k, 1);
  sqc2(c, 3, fa);
  sqc2(c, 4, fb);
  sqc2(c, 5, fc);
  vsub(c, XYZ, 8, 4, 5);
  vsub(c, XYZ, 9, 4, 3);
  cross(c, 10, 8, 9);
  sqc2(c, 10, out_n);
  // Rejects motion along or away from the front face. A triangle without area has a zero normal
  // and also ends here, before the normalisation.
  if (!(dot(c, 11, 10, 6) < 0.0f)) return 0;
  normalize_xyz(c, 10, 11);
  sqc2(c, 10, out_n);
  if (!vec3_sphere_sweep_plane(c, p, v, fa, out_n, point, tp, 1.0f)) return 0;
  // The plane is touched no later than anything lying in it, so a plane contact past best rules
  // out the edges too.
  if (!(mem_loadf(best) >= mem_loadf(tp))) return 0;
  s32 hit;
  if (vec3_point_in_triangle(c, fa, fb, fc, out_n, point)) {
    mem_storef(best, mem_loadf(tp));
    hit = 1;
  } else {
    hit = vec3_sphere_sweep_edge(c, p, v, fa, fb, out_n, best, 1.0f);
    hit |= vec3_sphere_sweep_edge(c, p, v, fb, fc, out_n, best, 1.0f);
    hit |= vec3_sphere_sweep_edge(c, p, v, fc, fa, out_n, best, 1.0f);
  }
  if (!hit) return 0;
  lqc2(c, 1, scale);
  lqc2(c, 10, out_n);
  // Points return by dividing by scale, but normals by multiplying. With scale (0.5, 1, 1), the
  // normal (0.6, 0.8, 0) becomes (0.3, 0.8, 0), about (0.35, 0.94, 0) once normalised.
  vmul(c, XYZ, 10, 10, 1);
  normalize_xyz(c, 10, 11);
  sqc2(c, 10, out_n);
  return 1;
}
GUEST_FUNCTION(vec3_ellipsoid_sweep_triangle, 0x21c080)

}  // namespace guest

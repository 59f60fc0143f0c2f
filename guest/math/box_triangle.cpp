// Oriented box against a triangle: a separating-axis overlap test over the 13 axes, and the
// contact of the part of the triangle inside the box (its area-weighted centroid and the
// triangle's own normal).
#include <cmath>
#include <utility>

#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

namespace box_detail {

using namespace vu0;

// Both routines take a triangle as three corners 16 bytes apart and a box as four rows, its three
// axes and then its centre, with the half extents in a separate vector. The overlap test works in
// world space and stops at the first separating axis. The contact routine does not call it: it
// maps the triangle into the space where the box is the cube from -1 to 1, runs clip_pass once per
// face between two stack buffers, averages the polygon that is left and maps that point back.
// Values live in VU0 registers that later steps reuse, so the order of the loads matters.
constexpr u32 POLY_MAX = 9;

inline void load_corner(GuestContext& c, u32 vf, u32 address) {
  for (u32 i = 0; i < 3; ++i) c.vf[vf].f[i] = mem_loadf(address + 4 * i);
  c.vf[vf].f[3] = 0.0f;
}
inline f32 abs_f(f32 x) { return std::fabs(x); }
// Separated along an axis when the triangle's projections all lie beyond the radius.
inline bool separated(f32 p0, f32 lo_max, f32 hi_min, f32 r) {
  // Touching counts as overlap. A triangle edge parallel to a box axis gives a zero axis with p0
  // and r both 0, which ends here without a separation. For p0 = -3, p1 = -1 and r = 2, the larger
  // projection -1 is not below -2, so the triangle still reaches into the box's range.
  if (p0 >= fpu_neg(r) && p0 <= r) return false;
  return lo_max < fpu_neg(r) || hi_min > r;
}

// One clipping pass of the polygon at `in` (n quadwords) on coordinate k against bound b,
// keeping the side toward the box; returns the output count.
inline u32 clip_pass(GuestContext& c, u32 in, u32 n, u32 out, u32 k, f32 b) {
  u32 m = 0;
  auto emit = [&](u32 vf) {
    // Cutting a convex polygon with one plane adds at most one vertex, so three corners and six
    // planes give the limit of 9. Anything beyond it is dropped to stay inside the buffer.
    if (m < POLY_MAX) sqc2(c, vf, out + 16 * m++);
  };
  for (u32 i = 0; i < n; ++i) {
    u32 cur = in + 16 * i, nxt = in + 16 * ((i + 1) % n);
    lqc2(c, 1, cur);
    lqc2(c, 2, nxt);
    f32 ck = lane(c, 1, int(k)), nk = lane(c, 2, int(k));
    f32 dc = fpu_sub(ck, b), dn = fpu_sub(nk, b);
    // Only strictly opposite signs are cut; an end lying on the plane gives 0 and is not emitted
    // twice. For ck = 0, nk = 3 and b = 1 the distances are -1 and 2, and t is 1/3.
    if (fpu_mul(dc, dn) < 0.0f) {
      f32 t = fpu_div(fpu_sub(b, ck), fpu_sub(nk, ck));
      vsub(c, XYZ, 3, 2, 1);
      set_x(c, 4, t);
      vmulbc(c, XYZ, 3, 3, 4, BX);
      vadd(c, XYZ, 3, 1, 3);
      emit(3);
    }
    // Each edge emits only its end, since its start is the end of the edge before. The crossing
    // goes first to keep the vertices in order.
    if (b < 0.0f ? dn >= 0.0f : dn <= 0.0f) emit(2);
    guest_back_edge(c, 0x21d590);
  }
  return m;
}

}  // namespace box_detail

s32 vec3_box_triangle_overlap(GuestContext& c, u32 tri, u32 box, u32 half) {
  using namespace box_detail;
  load_corner(c, 1, tri);
  load_corner(c, 2, tri + 16);
  load_corner(c, 3, tri + 32);
  vsub(c, XYZ, 4, 2, 1);  // E0
  vsub(c, XYZ, 5, 3, 1);  // E1
  cross(c, 6, 4, 5);      // N
  for (u32 r = 0; r < 4; ++r) lqc2(c, 7 + r, box + 16 * r);  // u0, u1, u2, centre
  vsub(c, XYZ, 11, 1, 10);  // D
  const f32 h[3] = {mem_loadf(half), mem_loadf(half + 4), mem_loadf(half + 8)};

  f32 un[3], ue0[3], ue1[3], ue2[3];
  for (u32 i = 0; i < 3; ++i) un[i] = dot(c, 12, 7 + i, 6);
  // N is not normalised: the radius and d both carry its length as a factor, so they compare
  // correctly without a square root.
  f32 r = fpu_add(fpu_add(abs_f(fpu_mul(un[0], h[0])), abs_f(fpu_mul(un[1], h[1]))),
                  abs_f(fpu_mul(un[2], h[2])));
  f32 d = dot(c, 12, 6, 11);
  if (!(d <= r) || d < fpu_neg(r)) return 0;

  for (u32 i = 0; i < 3; ++i) {
    f32 p0 = dot(c, 12, 7 + i, 11);
    ue0[i] = dot(c, 12, 7 + i, 4);
    ue1[i] = dot(c, 12, 7 + i, 5);
    ue2[i] = fpu_sub(ue1[i], ue0[i]);
    f32 a = fpu_add(p0, ue0[i]), b = fpu_add(p0, ue1[i]);
    f32 hi = fpu_max(fpu_max(p0, a), b), lo = fpu_min(fpu_min(p0, a), b);
    if (p0 < fpu_neg(h[i]) && hi < fpu_neg(h[i])) return 0;
    if (p0 > h[i] && lo > h[i]) return 0;
  }

  const f32* ue[3] = {ue0, ue1, ue2};
  for (u32 i = 0; i < 3; ++i) {
    f32 p0e[2];
    for (u32 e = 0; e < 3; ++e) {
      f32 p0;
      if (e < 2) {
        cross(c, 12, 7 + i, 4 + e);
        p0 = p0e[e] = dot(c, 13, 12, 11);
      } else {
        // The third edge is E1 - E0 and the cross product is linear, so this value is the
        // difference of the two computed before it.
        p0 = fpu_sub(p0e[1], p0e[0]);
      }
      // Two corners lie on the edge and share the projection p0; only the third differs. Its
      // offset is un[i] because (u x E0) . E1 = u . N, and the sign turns for the other two edges.
      f32 p1 = e == 0 ? fpu_add(p0, un[i]) : fpu_sub(p0, un[i]);
      const f32* s = ue[e];
      f32 rr;
      // The tested axis is perpendicular to box axis i, so only the other two half extents count,
      // each paired with the edge's component along the other of those two axes.
      if (i == 0)
        rr = fpu_add(abs_f(fpu_mul(s[1], h[2])), abs_f(fpu_mul(s[2], h[1])));
      else if (i == 1)
        rr = fpu_add(abs_f(fpu_mul(s[0], h[2])), abs_f(fpu_mul(s[2], h[0])));
      else
        rr = fpu_add(abs_f(fpu_mul(s[0], h[1])), abs_f(fpu_mul(s[1], h[0])));
      if (separated(p0, fpu_max(p0, p1), fpu_min(p0, p1), rr)) return 0;
    }
  }
  return 1;
}
GUEST_FUNCTION(vec3_box_triangle_overlap, 0x21c8a0)

s32 vec3_box_triangle_contact(GuestContext& c, u32 tri, u32 box, u32 half, u32 out_point,
                              u32 out_n) {
  using namespace box_detail;
  GuestFrame frame(c, 0x40 + 2 * 16 * POLY_MAX + 0x40);
  const u32 m = frame.at(0), buf0 = frame.at(0x40), buf1 = buf0 + 16 * POLY_MAX;
  const u32 w = buf1 + 16 * POLY_MAX;
  const f32 h0 = mem_loadf(half), h1 = mem_loadf(half + 4), h2 = mem_loadf(half + 8);
  for (u32 r = 0; r < 4; ++r) {
    Reg128 q;
    mem_load128(&q, (box + 16 * r) & ~15u);
    mem_store128(m + 16 * r, &q);
  }
  mat4_invert_rigid(c, m);
  // With a half extent of 4, a point 2 along that axis lands at 0.5.
  mat4_scale(c, m, fpu_div(1.0f, h0), fpu_div(1.0f, h1), fpu_div(1.0f, h2));

  for (u32 r = 0; r < 4; ++r) lqc2(c, 10 + r, m + 16 * r);
  for (u32 k = 0; k < 3; ++k) {
    load_corner(c, 5, tri + 16 * k);
    // load_corner leaves w at 0, so the translation row enters through the constant 1 in vf0.w.
    vmulabc(c, XYZW, 13, 0, BW);
    vmaddabc(c, XYZW, 10, 5, BX);
    vmaddabc(c, XYZW, 11, 5, BY);
    vmaddbc(c, XYZ, 5, 12, 5, BZ);
    sqc2(c, 5, buf0 + 16 * k);
  }
  u32 n = 3, in = buf0, out = buf1;
  for (u32 k = 0; k < 3; ++k) {
    for (f32 b : {-1.0f, 1.0f}) {
      if (n != 0) n = clip_pass(c, in, n, out, k, b);
      // Swapping even after a skipped pass keeps the buffers in step: after six passes `in` is
      // buf0 again.
      std::swap(in, out);
    }
  }
  if (n < 3) return 0;

  // Area-weighted centroid over the fan from the first vertex.
  lqc2(c, 1, in);
  vsub(c, XYZW, 8, 0, 0);  // sum
  f32 total = 0.0f;
  for (u32 j = 1; j + 1 < n; ++j) {
    lqc2(c, 2, in + 16 * j);
    lqc2(c, 3, in + 16 * (j + 1));
    vsub(c, XYZ, 4, 3, 1);
    vsub(c, XYZ, 5, 2, 1);
    cross(c, 6, 4, 5);
    dot(c, 7, 6, 6);
    // The length of the cross product is twice the area, and the factor 2 cancels in the division
    // by total. The scaled space changes the areas of coplanar pieces by one common factor, so the
    // centroid still maps back correctly.
    vsqrt(c, 7, BX);
    vwaitq(c);
    f32 wt = q(c);
    vadd(c, XYZ, 7, 1, 2);
    vadd(c, XYZ, 7, 7, 3);
    set_x(c, 9, fpu_div(wt, 3.0f));
    vmulbc(c, XYZ, 7, 7, 9, BX);
    vadd(c, XYZ, 8, 8, 7);
    total = fpu_add(total, wt);
    guest_back_edge(c, 0x21d590);
  }
  set_x(c, 9, fpu_div(1.0f, total));
  vmulbc(c, XYZ, 8, 8, 9, BX);  // g
  sqc2(c, 8, buf0);              // the matrix routines below use vf1..vf8

  mat4_identity(c, w);
  mat4_scale(c, w, h0, h1, h2);
  mat4_mul_inplace(c, w, box);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 10 + r, w + 16 * r);
  lqc2(c, 8, buf0);
  vmulabc(c, XYZW, 13, 0, BW);
  vmaddabc(c, XYZW, 10, 8, BX);
  vmaddabc(c, XYZW, 11, 8, BY);
  vmaddbc(c, XYZ, 14, 12, 8, BZ);
  sqc2(c, 14, out_point);

  load_corner(c, 1, tri);
  load_corner(c, 2, tri + 16);
  load_corner(c, 3, tri + 32);
  vsub(c, XYZ, 4, 3, 1);
  vsub(c, XYZ, 5, 2, 1);
  cross(c, 6, 4, 5);
  // The edges are crossed in the opposite order from the overlap test, which gives -N. Negating
  // the factor at tri + 48 turns it back, so the result is N times that stored value and is not
  // normalised here.
  set_x(c, 7, fpu_neg(mem_loadf(tri + 48)));
  vmulbc(c, XYZ, 6, 6, 7, BX);
  vsub(c, W, 6, 0, 0);
  sqc2(c, 6, out_n);
  return 1;
}
GUEST_FUNCTION(vec3_box_triangle_contact, 0x21d590)

}  // namespace guest

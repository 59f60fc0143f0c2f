// Vector geometry for the collision code: the triangle record and its set-up, a segment against
// the front face of a triangle, the closest point of a triangle, interpolation parameters over a
// triangle, point distances, projection onto a segment and the nearest-wall query step.
#include <cmath>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

namespace intersect_detail {

using namespace vu0;

// A crossing within a thousandth of the segment's length past either end still counts as a hit.
constexpr f32 SEGMENT_T_MIN = -0.001f;  // 0xba83126f
constexpr f32 SEGMENT_T_MAX = 1.001f;   // 0x3f8020c5
constexpr f32 WALL_FACING = 0.03f;      // 0x3cf5c28f
constexpr f32 WALL_APPROACH = 0.5f;

// (a.x*b.x + a.y*b.y) + a.z*b.z into lane x of t.
inline void load3(GuestContext& c, u32 vf, u32 address) {
  c.vf[vf].f[0] = mem_loadf(address);
  c.vf[vf].f[1] = mem_loadf(address + 4);
  c.vf[vf].f[2] = mem_loadf(address + 8);
  c.vf[vf].f[3] = 0.0f;
}

// Shared start of the segment routines: vf3 = S0, vf4 = S1, vf5 = X, vf6 = d, vf7 = unit d,
// c0 = unit d . unit (X - S0); c1 = end . unit (X - S1) with end = -d or -unit d.
struct SegmentSides {
  f32 c0, c1;
};
// Callers use just the signs: both values are non-negative when X lies between the planes through
// S0 and S1 square to the segment, so the length of end does not matter. For S0 = (0,0,0), S1 =
// (10,0,0), X = (4,3,0), c0 is 0.8 and c1 about 0.89, or 8.9 with the full -d.
inline SegmentSides segment_sides(GuestContext& c, u32 seg, u32 x, bool unit_back) {
  lqc2(c, 3, seg);
  lqc2(c, 4, seg + 16);
  lqc2(c, 5, x);
  vsub(c, XYZW, 6, 4, 3);
  vmove(c, XYZW, 7, 6);
  normalize_xyz(c, 7, 1);
  vsub(c, XYZ, 8, 5, 3);
  normalize_xyz(c, 8, 1);
  vsub(c, XYZ, 9, 5, 4);
  normalize_xyz(c, 9, 1);
  SegmentSides s;
  s.c0 = dot(c, 10, 7, 8);
  vsub(c, XYZ, 11, 0, unit_back ? 7 : 6);
  s.c1 = dot(c, 10, 11, 9);
  return s;
}

// Foot of the perpendicular from X on the segment into vf12 (vf3..vf6 as above); returns h.
inline f32 segment_foot(GuestContext& c, u32 seg, u32 x, bool h_first) {
  // The foot comes from Pythagoras: h = 3 and l = 5 put it 4 along the line, and a segment of
  // length 10 makes that t = 0.4. m is never negative, so an X behind S0 would land on the wrong
  // side; callers rule that out with segment_sides first.
  f32 h = vec3_point_line_distance(c, seg, seg + 16, x);
  lqc2(c, 3, seg);
  lqc2(c, 4, seg + 16);
  lqc2(c, 5, x);
  vsub(c, XYZW, 6, 4, 3);
  vsub(c, XYZ, 8, 5, 3);
  f32 l = length(c, 10, 8);
  f32 hh = fpu_mul(h, h), ll = fpu_mul(l, l);
  f32 m = fpu_sqrt(h_first ? fpu_sub(hh, ll) : fpu_sub(ll, hh));
  f32 t = fpu_div(m, length(c, 10, 6));
  set_x(c, 10, t);
  // Starting from a copy of X keeps its w in vf12, because the steps below write xyz alone.
  vmove(c, XYZW, 12, 5);
  vmulbc(c, XYZ, 11, 6, 10, BX);
  vadd(c, XYZ, 12, 3, 11);
  return h;
}

}  // namespace intersect_detail

// Uses edges B - A and C - B, whose cross product equals (B - A) x (C - A). Corners (0,0,0),
// (4,0,0), (0,3,0) give length 12, so 1/12 is stored. The words at +12, +28 and +44 are left as
// they were.
void vec3_triangle_init(GuestContext& c, u32 t, u32 a, u32 b, u32 cc) {
  using namespace intersect_detail;
  const u32 src[3] = {a, b, cc};
  for (u32 k = 0; k < 3; ++k)
    for (u32 i = 0; i < 12; i += 4) mem_store32(t + 16 * k + i, mem_load32(src[k] + i));
  lqc2(c, 3, a);
  lqc2(c, 4, b);
  lqc2(c, 5, cc);
  vsub(c, XYZ, 6, 4, 3);
  vsub(c, XYZ, 7, 5, 4);
  cross(c, 8, 6, 7);
  mem_storef(t + 48, fpu_div(1.0f, length(c, 9, 8)));
}
GUEST_FUNCTION(vec3_triangle_init, 0x21bdf0)

s32 vec3_segment_triangle(GuestContext& c, u32 tri, u32 o, u32 d, u32 out_t, u32 out_n) {
  using namespace intersect_detail;
  lqc2(c, 3, tri);
  lqc2(c, 4, tri + 16);
  lqc2(c, 5, tri + 32);
  lqc2(c, 6, tri + 48);
  vsub(c, XYZ, 7, 4, 5);  // B - C
  vsub(c, XYZ, 8, 4, 3);  // B - A
  cross(c, 9, 7, 8);
  vmulbc(c, XYZ, 9, 9, 6, BX);
  lqc2(c, 10, o);
  lqc2(c, 11, d);
  // A zero or positive n.d is a segment parallel to the plane or coming from behind. Leaving here
  // also keeps the divisor below non-zero.
  if (!(dot(c, 12, 9, 11) < 0.0f)) return 0;
  // Q = 1 / n.d, which vwaitq must complete before vmulq reads it. With n = (0,0,1), A at the
  // origin, O = (1,1,2) and d = (0,0,-4), Q is -0.25 and t = -2 * -0.25 = 0.5.
  vdiv(c, 0, BW, 12, BX);
  dot(c, 13, 9, 3);
  vsub(c, X, 13, 0, 13);  // e = 0 - n.A
  dot(c, 14, 9, 10);
  vadd(c, X, 14, 14, 13);
  vsub(c, X, 14, 0, 14);
  vwaitq(c);
  vmulq(c, X, 14, 14);
  f32 t = lane(c, 14, 0);
  if (t < SEGMENT_T_MIN || t > SEGMENT_T_MAX) return 0;
  // Just the upper end is clamped, so the t handed back can be as low as -0.001 but not above 1.
  vminibc(c, X, 14, 14, 0, BW);
  vmulbc(c, XYZ, 15, 11, 14, BX);
  vadd(c, XYZ, 15, 15, 10);  // P
  // Inside each edge: (P - corner) . (n x edge) >= 0.
  const u32 from[3] = {3, 4, 5}, to[3] = {4, 5, 3};
  // A zero product passes, so a hit exactly on an edge counts. The outputs are written after the
  // last test and keep their old values on a miss.
  for (u32 k = 0; k < 3; ++k) {
    vsub(c, XYZ, 16, to[k], from[k]);
    cross(c, 17, 9, 16);
    vsub(c, XYZ, 16, 15, from[k]);
    if (dot(c, 16, 16, 17) < 0.0f) return 0;
  }
  sqc2(c, 9, out_n);
  mem_storef(out_t, lane(c, 14, 0));
  return 1;
}
GUEST_FUNCTION(vec3_segment_triangle, 0x21bef0)

void vec3_triangle_closest_point(GuestContext& c, u32, u32 t0, u32 t1, u32 t2, u32 p, u32 out,
                                 u32 out_s, u32 out_t) {
  using namespace intersect_detail;
  // Minimises the squared distance from P to T0 + s*E0 + t*E1 with s, t >= 0 and s + t <= 1. At
  // first s and t are scaled by det, so signs and the comparison of s + t with det pick the region
  // before any division.
  lqc2(c, 3, t0);
  lqc2(c, 4, t1);
  lqc2(c, 5, t2);
  lqc2(c, 6, p);
  vsub(c, XYZ, 7, 4, 3);  // E0
  vsub(c, XYZ, 8, 5, 3);  // E1
  vsub(c, XYZ, 9, 3, 6);  // D
  const f32 a00 = dot(c, 10, 7, 7), a01 = dot(c, 10, 7, 8), a11 = dot(c, 10, 8, 8);
  const f32 b0 = dot(c, 10, 7, 9), b1 = dot(c, 10, 8, 9);
  const f32 det = std::fabs(fpu_sub(fpu_mul(a00, a11), fpu_mul(a01, a01)));
  f32 s = fpu_sub(fpu_mul(a01, b1), fpu_mul(a11, b0));
  f32 t = fpu_sub(fpu_mul(a01, b0), fpu_mul(a00, b1));
  mem_storef(out_s, s);
  mem_storef(out_t, t);
  const f32 q2 = fpu_add(fpu_sub(fpu_add(a00, 0.0f), fpu_mul(a01, 2.0f)), a11);
  // -x / a when -x < a, else 1
  auto edge = [](f32 x, f32 a) { return fpu_neg(x) < a ? fpu_div(fpu_neg(x), a) : 1.0f; };
  auto toward = [&](f32 m) { return q2 > m ? fpu_div(m, q2) : 1.0f; };
  if (!(fpu_add(s, t) > det)) {
    if (s < 0.0f) {
      if (t < 0.0f && b0 < 0.0f) {
        s = edge(b0, a00);
        t = 0.0f;
      } else {
        s = 0.0f;
        t = b1 < 0.0f ? edge(b1, a11) : 0.0f;
      }
    } else if (t < 0.0f) {
      t = 0.0f;
      s = b0 < 0.0f ? edge(b0, a00) : 0.0f;
    } else if (det != 0.0f) {
      // Inside the triangle. For T0 at the origin, T1 = (4,0,0), T2 = (0,3,0) and P = (1,1,5), det
      // is 144, s is 36 and t is 48; they become 0.25 and 1/3, the point (1,1,0).
      f32 inv = fpu_div(1.0f, det);
      s = fpu_mul(s, inv);
      t = fpu_mul(t, inv);
    }
  } else if (s < 0.0f) {
    // Half the slopes of the squared distance in s and t at T2. When g1 > g0, moving from T2
    // toward T1 gets closer, so that edge is searched; otherwise E1 is. The t < 0 case below
    // mirrors this from T1.
    f32 g0 = fpu_add(a01, b0), g1 = fpu_add(a11, b1);
    if (g1 > g0) {
      s = toward(fpu_sub(g1, g0));
      t = fpu_sub(1.0f, s);
    } else {
      s = 0.0f;
      t = g1 <= 0.0f ? 1.0f : b1 < 0.0f ? fpu_div(fpu_neg(b1), a11) : 0.0f;
    }
  } else if (t < 0.0f) {
    f32 g0 = fpu_add(a01, b1), g1 = fpu_add(a00, b0);
    if (g1 > g0) {
      t = toward(fpu_sub(g1, g0));
      s = fpu_sub(1.0f, t);
    } else {
      t = 0.0f;
      s = g1 <= 0.0f ? 1.0f : b0 < 0.0f ? fpu_div(fpu_neg(b0), a00) : 0.0f;
    }
  } else {
    // Beyond edge T1-T2. On the triangle (0,0,0), (4,0,0), (0,3,0), P = (4,3,0) gives m = 16 and
    // q2 = 25, so s = 0.64, t = 0.36 and the point (2.56, 1.08, 0).
    f32 m = fpu_sub(fpu_sub(fpu_add(a11, b1), a01), b0);
    s = m <= 0.0f ? 0.0f : toward(m);
    t = fpu_sub(1.0f, s);
  }
  mem_storef(out_s, s);
  mem_storef(out_t, t);
  set_x(c, 10, mem_loadf(out_s));
  c.vf[10].f[1] = mem_loadf(out_t);
  vmulbc(c, XYZ, 11, 7, 10, BX);
  vadd(c, XYZ, 11, 3, 11);
  vmulbc(c, XYZ, 12, 8, 10, BY);
  vadd(c, XYZ, 3, 11, 12);
  sqc2(c, 3, out);
}
GUEST_FUNCTION(vec3_triangle_closest_point, 0x21c3e0)

void vec3_triangle_lerp_params(GuestContext& c, u32 tri, u32 p, u32 out_v, u32 out_u) {
  using namespace intersect_detail;
  // Describes p as a step u from A toward C, reaching Q, then a step v from Q toward B. With A at
  // the origin, B = (4,1.5,0), C = (0,3,0) and p = (1,1.5,0), u = 4.5 / 9 = 0.5 and v = 4 / 16 =
  // 0.25.
  load3(c, 3, tri);
  load3(c, 4, tri + 16);
  load3(c, 5, tri + 32);
  lqc2(c, 6, p);
  vsub(c, XYZ, 7, 5, 3);  // e
  f32 len = length(c, 10, 7);
  // A zero-length edge yields u = 0 instead of a division by zero; k2 does the same for v.
  f32 k = len != 0.0f ? fpu_div(1.0f, len) : 0.0f;
  vsub(c, XYZ, 8, 6, 3);
  f32 u = fpu_mul(fpu_mul(k, dot(c, 10, 7, 8)), k);
  u = fpu_min(fpu_max(u, 0.0f), 1.0f);
  mem_storef(out_u, u);
  set_x(c, 10, u);
  vmulbc(c, XYZ, 11, 7, 10, BX);  // e*u
  vadd(c, XYZ, 12, 3, 11);        // Q
  vsub(c, XYZ, 13, 4, 3);
  vsub(c, XYZ, 13, 13, 11);       // w
  f32 len2 = length(c, 10, 13);
  f32 k2 = len2 != 0.0f ? fpu_div(1.0f, len2) : 0.0f;
  vsub(c, XYZ, 14, 6, 12);
  f32 v = fpu_mul(fpu_mul(k2, dot(c, 10, 13, 14)), k2);
  mem_storef(out_v, fpu_min(fpu_max(v, 0.0f), 1.0f));
}
GUEST_FUNCTION(vec3_triangle_lerp_params, 0x21e940)

f32 math_dist3_sq(GuestContext&, f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2) {
  f32 dy = fpu_sub(y2, y1), dx = fpu_sub(x2, x1), dz = fpu_sub(z2, z1);
  f32 acc = fpu_mul(dy, dy);
  acc = fpu_add(fpu_mul(dx, dx), acc);
  return fpu_add(fpu_mul(dz, dz), acc);
}
GUEST_FUNCTION(math_dist3_sq, 0x220970)

f32 math_dist3(GuestContext& c, f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2) {
  return fpu_sqrt(math_dist3_sq(c, x1, y1, z1, x2, y2, z2));
}
GUEST_FUNCTION(math_dist3, 0x220990)

f32 vec3_point_line_distance(GuestContext& c, u32 a, u32 b, u32 p) {
  f32 A[3], B[3], P[3], F[3];
  for (u32 i = 0; i < 3; ++i)
    A[i] = mem_loadf(a + 4 * i), B[i] = mem_loadf(b + 4 * i), P[i] = mem_loadf(p + 4 * i);
  // t is not clamped, so this measures to the infinite line: for A at the origin, B = (10,0,0) and
  // P = (12,3,0), t is 1.2 and the result 3. Coinciding ends give the distance to A.
  f32 l2 = math_dist3_sq(c, A[0], A[1], A[2], B[0], B[1], B[2]);
  if (l2 == 0.0f) {
    for (u32 i = 0; i < 3; ++i) F[i] = A[i];
  } else {
    f32 e[3], g[3];
    for (u32 i = 0; i < 3; ++i) e[i] = fpu_sub(B[i], A[i]), g[i] = fpu_sub(P[i], A[i]);
    f32 d = fpu_add(0.0f, fpu_mul(g[1], e[1]));
    d = fpu_add(d, fpu_mul(g[0], e[0]));
    d = fpu_add(d, fpu_mul(g[2], e[2]));
    f32 t = fpu_div(d, l2);
    for (u32 i = 0; i < 3; ++i) F[i] = fpu_acc_madd(A[i], e[i], t);
  }
  return math_dist3(c, P[0], P[1], P[2], F[0], F[1], F[2]);
}
GUEST_FUNCTION(vec3_point_line_distance, 0x220850)

void vec3_project_onto_segment(GuestContext& c, u32 seg, u32 x) {
  using namespace intersect_detail;
  if (seg == 0) return;
  SegmentSides sides = segment_sides(c, seg, x, false);
  // X is overwritten in place, and only if its foot falls between the ends.
  if (sides.c0 < 0.0f || sides.c1 < 0.0f) return;
  segment_foot(c, seg, x, false);
  sqc2(c, 12, x);
}
GUEST_FUNCTION(vec3_project_onto_segment, 0x2206a0)

void vec3_query_near_segment(GuestContext& c, u32 seg, u32 query) {
  using namespace intersect_detail;
  // One step of a nearest-wall search: +16 is the point, +48 the reach, +148 the found flag and
  // +128 the best distance. Calls for successive walls keep the nearest, the earlier one on a tie.
  // The flag must start at 0, or a stale +128 takes part.
  const u32 x = query + 16;
  SegmentSides sides = segment_sides(c, seg, x, true);
  if (sides.c0 < 0.0f || sides.c1 < 0.0f) return;
  f32 h = segment_foot(c, seg, x, true);
  if (!(mem_loadf(query + 48) >= h)) return;
  if (mem_load32(query + 148) != 0 && !(mem_loadf(query + 128) > h)) return;
  if (mem_loadf(query + 56) != 1.0f) {
    lqc2(c, 3, seg);
    lqc2(c, 4, seg + 16);
    vsub(c, XYZ, 7, 4, 3);
    normalize_xyz(c, 7, 1);       // dn
    vmr32(c, XYZW, 13, 0);        // (0, 0, 1, 0)
    // For a segment along +x this is (0,-1,0). A point at y = -3 sees its foot along (0,1,0), dot
    // -1, and passes; one at y = 3 gets dot 1 and is rejected.
    cross(c, 14, 7, 13);          // wall normal
    vsub(c, XYZ, 15, 12, 5);
    normalize_xyz(c, 15, 1);      // m1
    if (dot(c, 10, 15, 14) > WALL_FACING) return;
    // +120 is the z of the vector at +112, so a vector with zero z skips this test. A unit vector
    // must point within 60 degrees of the foot's direction.
    if (mem_loadf(query + 120) != 0.0f) {
      lqc2(c, 16, query + 112);
      if (dot(c, 10, 16, 15) < WALL_APPROACH) return;
    }
  }
  mem_store32(query + 148, 1);
  mem_storef(query + 128, h);
  sqc2(c, 12, query + 32);
  mem_store32(query + 144, seg);
}
GUEST_FUNCTION(vec3_query_near_segment, 0x2202e0)

void world_rec_fixup_ref(GuestContext& c, u32 rec) {
  // Zero means there is no reference to fix up. The field's address is passed, not its value.
  if (mem_load32(rec + 8) != 0) pagemap_fixup_ref(c, rec + 8);
}
GUEST_FUNCTION(world_rec_fixup_ref, 0x2202a0)

s32 world_rec_item_index(GuestContext&, u32 rec) { return s32(mem_load32(rec)) >> 16; }
GUEST_FUNCTION(world_rec_item_index, 0x2202d0)

}  // namespace guest

// Primitive shape tests of the collision bodies: a segment against a sphere, an oriented box
// (the slab test, also in the touching form that keeps a start inside) and an upright cylinder,
// with the quadratic solver and half-space clip they share; and the overlap of a moving spheroid
// with an oriented box and of two oriented boxes.
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace coll_shapes_detail {

using namespace coll_vec;

// On a segment 200 units long, contacts nearer than 2 units to the start are passed over.
constexpr f32 SPHERE_MIN_T = 0.01f;         // 0x3c23d70a: a fraction of the segment
constexpr f32 SLAB_PARALLEL = 0.005f;       // 0x3ba3d70a
// Only a starting value for the latest entry. A unit direction has some component of at least
// 0.57, so a segment that gets through all six faces has entered one of them and replaced it.
constexpr f32 SLAB_NO_ENTRY = -100000.0f;   // 0xc7c35000
constexpr f32 OBB_PARALLEL = 0.999999f;     // 0x3f7fffef

inline f32 axis(V3 v, u32 i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline V3 unit_axis(u32 i, f32 sign) {
  return {i == 0 ? sign : 0.0f, i == 1 ? sign : 0.0f, i == 2 ? sign : 0.0f};
}

// Roots of a t^2 + b t + c, the first the larger for a > 0; false for none.
bool solve(f32 a, f32 b, f32 cc, f32& r1, f32& r2) {
  // Without a squared term the equation is linear and both roots are the same. With b also zero
  // there is no root to give, even if c is zero.
  if (a == 0.0f) {
    if (b == 0.0f) return false;
    r1 = r2 = fpu_div(fpu_neg(cc), b);
    return true;
  }
  const f32 disc = fpu_sub(fpu_mul(b, b), fpu_mul(cc, fpu_mul(4.0f, a)));
  if (disc < 0.0f) return false;
  // For a = 1, b = -6, c = 8 the discriminant is 4 and the roots are 4 and 2. A negative a makes q
  // negative and swaps their order.
  const f32 q = fpu_div(1.0f, fpu_mul(2.0f, a)), root = fpu_sqrt(disc);
  r1 = fpu_mul(fpu_add(fpu_neg(b), root), q);
  r2 = fpu_mul(fpu_sub(fpu_neg(b), root), q);
  return true;
}

// The fractions at which a point moving along d - v is at distance r from p (relative to the
// segment's start), in the products `dot` takes (all three axes, or x and y).
template <typename Dot>
bool sweep_roots(u32 s, u32 d, u32 p_at, u32 motion, f32 r, Dot dot3, f32& r1, f32& r2) {
  // Seen from the moving point, p starts at p - s and drifts by v - d. With d = 10 along x, p 5
  // ahead, no motion and r = 1, the equation is 100 t^2 - 100 t + 24 and the roots are 0.6 and
  // 0.4. Equal movements leave no roots, even when the point is already within r.
  const V3 w = sub(load(motion), load(d)), p = sub(load(p_at), load(s));
  return solve(dot3(w, w), fpu_mul(2.0f, dot3(p, w)), fpu_sub(dot3(p, p), fpu_mul(r, r)), r1, r2);
}

struct Slab {
  bool hit = false;
  f32 fraction = 0.0f;
  V3 normal = {0.0f, 0.0f, 0.0f};
};

// The slab test in the box frame. `touch` drops the final comparison of the exit and entry
// distances, so a start inside the grown box counts. The segment in the box frame is left in
// `s_l` and `d_l`.
Slab slab(GuestContext& c, V3 s, V3 d, u32 m, V3 half, f32 grow, bool touch, V3& s_l, V3& d_l) {
  Slab out;
  // A zero length could not be normalised below. This exit leaves s_l and d_l unwritten, so a
  // caller that uses them after a miss must set them first.
  if (dot(d, d) == 0.0f) return out;
  GuestFrame frame(c, 64);
  const u32 inverse = frame.at(0);
  // The inversion works in place, so it is done on a copy to keep the caller's matrix.
  for (u32 i = 0; i < 64; i += 4) mem_store32(inverse + i, mem_load32(m + i));
  mat4_invert_rigid(c, inverse);
  s_l = transform(s, inverse);
  d_l = rotate(d, inverse);
  const f32 l = length(d_l);
  const V3 u = scale(d_l, fpu_div(1.0f, l));
  // Both limits are distances along the segment, not fractions. Starting t_out at the full length
  // rejects a box that begins beyond the segment's end.
  f32 t_in = SLAB_NO_ENTRY, t_out = l;
  V3 normal = {0.0f, 0.0f, 0.0f};
  for (u32 face = 0; face < 6; ++face) {
    const u32 i = face / 2;
    const f32 sign = (face & 1) != 0 ? -1.0f : 1.0f;
    // Signed distance of the start outside the grown face: with half extent 2, grow 1 and the
    // start at x = 5, the +x face gives 2 and the -x face gives -8.
    const f32 dist = fpu_sub(fpu_sub(fpu_mul(sign, axis(s_l, i)), axis(half, i)), grow);
    const f32 cosine = fpu_mul(sign, axis(u, i));
    if (std::fabs(cosine) <= SLAB_PARALLEL) {
      if (dist > 0.0f) return out;
    } else if (cosine < 0.0f) {
      const f32 t_f = fpu_div(fpu_neg(dist), cosine);
      // The latest entry is the point where the segment is inside all the slabs it enters; the
      // strict comparison keeps the earlier face when two tie, as on an edge.
      if (t_f > t_in) t_in = t_f, normal = unit_axis(i, sign);
    } else {
      const f32 t_f = fpu_div(fpu_neg(dist), cosine);
      // A leaving face behind the start means the segment is already past that slab and moving
      // away.
      if (t_f < 0.0f) return out;
      t_out = fpu_min(t_out, t_f);
    }
    if (t_out < t_in) return out;
  }
  // The loop has already ensured t_out >= t_in, so this decides only for a start inside, where
  // t_in is negative. Entry at -2 and exit at 4 passes with a negative fraction; entry at -4 and
  // exit at 2 does not.
  if (!touch && !(std::fabs(t_out) >= std::fabs(t_in))) return out;
  out.hit = true;
  out.fraction = fpu_div(t_in, l);
  out.normal = normal;
  return out;
}

}  // namespace coll_shapes_detail

using namespace coll_shapes_detail;

u32 coll_solve_quadratic(GuestContext&, u32 out1, u32 out2, f32 a, f32 b, f32 cc) {
  f32 r1, r2;
  if (!solve(a, b, cc, r1, r2)) return 0;
  mem_storef(out1, r1);
  mem_storef(out2, r2);
  return 1;
}
GUEST_FUNCTION(coll_solve_quadratic, 0x239fd0)

u32 coll_seg_sphere(GuestContext&, u32 s, u32 d, u32 centre, u32 motion, u32 t, f32 grow,
                    f32 radius) {
  f32 r1, r2;
  if (!sweep_roots(s, d, centre, motion, fpu_add(radius, grow), coll_vec::dot, r1, r2)) return 0;
  const f32 lo = fpu_min(r1, r2), hi = fpu_max(r1, r2);
  // The nearer contact is taken unless it lies before the minimum, as it does for a start inside
  // the sphere, where the exit is stored instead. There is no upper limit here, so a fraction
  // above 1 is also reported as a hit.
  if (lo >= SPHERE_MIN_T) mem_storef(t, lo);
  else if (hi >= SPHERE_MIN_T) mem_storef(t, hi);
  else return 0;
  return 1;
}
GUEST_FUNCTION(coll_seg_sphere, 0x23b080)

u32 coll_seg_box(GuestContext& c, u32 s, u32 d, u32 m, u32 half, u32 normal, u32 t, f32 grow) {
  V3 s_l, d_l;
  const Slab r = slab(c, load(s), load(d), m, load(half), grow, false, s_l, d_l);
  if (!r.hit) return 0;
  // The normal is in the box's own axes, so it has to be turned by the box matrix before use in
  // the world.
  store4(normal, r.normal, 0.0f);
  mem_storef(t, r.fraction);
  return 1;
}
GUEST_FUNCTION(coll_seg_box, 0x23a080)

u32 coll_seg_box_touch(GuestContext& c, u32 s, u32 d, u32 m, u32 half, u32 normal, u32 t,
                       f32 grow) {
  // These starting values matter for a zero-length segment, which slab leaves unconverted: the
  // stores below then put the inputs back unchanged. In every other case s and d are overwritten
  // with the box-frame segment, even on a miss.
  V3 s_l = load(s), d_l = load(d);
  const Slab r = slab(c, s_l, d_l, m, load(half), grow, true, s_l, d_l);
  store(s, s_l);
  store(d, d_l);
  if (!r.hit) return 0;
  store4(normal, r.normal, 0.0f);
  mem_storef(t, r.fraction);
  return 1;
}
GUEST_FUNCTION(coll_seg_box_touch, 0x23a710)

u32 coll_seg_clip_halfspace(GuestContext&, u32 n_at, u32 seg, u32 out, f32 offset) {
  const V3 n = load(n_at), p0 = load(seg), p1 = load(seg + 16);
  u32 k = 0;
  auto put = [&](V3 p) {
    store4(out + 16 * k, p, mem_loadf(seg + 12));
    ++k;
  };
  // The side kept is where n . p + offset is not negative. With n = +z and offset -2, a segment
  // from z = 0 to 8 has d0 = -2, crosses at t = 0.25 and yields the points at z = 2 and z = 8.
  const f32 d0 = fpu_add(dot(n, p0), offset);
  if (d0 >= 0.0f) put(p0);
  const V3 e = sub(p1, p0);
  const f32 cosine = dot(n, e);
  if (cosine != 0.0f) {
    const f32 t = fpu_div(fpu_neg(d0), cosine);
    if (t >= 0.0f && t <= 1.0f) {
      put(add(p0, scale(e, t)));
      if (k == 2) return 2;
    }
  }
  if (fpu_add(dot(n, p1), offset) >= 0.0f) put(p1);
  return k;
}
GUEST_FUNCTION(coll_seg_clip_halfspace, 0x23b270)

u32 coll_seg_cylinder_side(GuestContext&, u32 s, u32 d, u32 axis_at, u32 motion, u32 t, f32 grow,
                           f32 radius) {
  f32 r1, r2;
  if (!sweep_roots(s, d, axis_at, motion, fpu_add(radius, grow), coll_vec::dot_xy, r1, r2))
    return 0;
  // The squared term is a sum of squares, so r1 is the larger root; if it is negative, both
  // contacts lie behind the start. A start inside the circle passes and stores a negative
  // fraction.
  if (r1 < 0.0f) return 0;
  mem_storef(t, fpu_min(r1, r2));
  return 1;
}
GUEST_FUNCTION(coll_seg_cylinder_side, 0x23b190)

u32 coll_seg_cylinder(GuestContext& c, u32 s, u32 d, u32 foot, u32 params, u32, u32 t, f32 grow) {
  // Bottom and top are compared directly with the segment's z and are not relative to the foot, of
  // which only x and y count.
  const f32 bottom = mem_loadf(params), top = mem_loadf(params + 4), radius = mem_loadf(params + 8);
  GuestFrame frame(c, 160);
  const u32 seg = frame.at(0), piece = frame.at(32), clipped = frame.at(64), plane = frame.at(96);
  const u32 dir = frame.at(112), zero = frame.at(128);
  for (u32 i = 0; i < 16; i += 4) mem_store32(seg + i, mem_load32(s + i));
  store4(seg + 16, add(load(s), load(d)), mem_loadf(s + 12));
  store4(plane, {0.0f, 0.0f, -1.0f}, 0.0f);
  const u32 n = coll_seg_clip_halfspace(c, plane, seg, piece, fpu_add(top, grow));
  if (n == 0) return 0;
  // The second clip reads two end points, so a lone point is doubled into a segment of zero
  // length.
  if (n == 1)
    for (u32 i = 0; i < 16; i += 4) mem_store32(piece + 16 + i, mem_load32(piece + i));
  store4(plane, {0.0f, 0.0f, 1.0f}, 0.0f);
  const u32 m = coll_seg_clip_halfspace(c, plane, piece, clipped, fpu_neg(fpu_sub(bottom, grow)));
  if (m == 0) return 0;
  const V3 k0 = load(clipped), k1 = load(clipped + 16);
  // A single point or a vertical piece has no movement in x and y, for which the side test finds
  // no roots, so the flat distance to the axis decides. A hit is reported at fraction 0.
  if (m < 2 || (k0.x == k1.x && k0.y == k1.y)) {
    const V3 b = sub(load(foot), k0);
    if (!(fpu_sqrt(dot_xy(b, b)) <= fpu_add(radius, grow))) return 0;
    mem_storef(t, 0.0f);
    return 1;
  }
  store4(dir, sub(k1, k0), 0.0f);
  store4(zero, {0.0f, 0.0f, 0.0f}, 0.0f);
  // The fraction is measured along the clipped piece from k0 to k1, not along the segment passed
  // in. It is written before the range check below, so t can change on a miss.
  if (coll_seg_cylinder_side(c, clipped, dir, foot, zero, t, grow, radius) == 0) return 0;
  return mem_loadf(t) <= 1.0f ? 1 : 0;
}
GUEST_FUNCTION(coll_seg_cylinder, 0x23b3d0)

u32 coll_ellipsoid_box(GuestContext& c, u32 p_at, u32 motion, u32 radii, u32 m, u32 half_at,
                       u32 normal) {
  using namespace vu0;
  // Cleared first, so every miss leaves a zero normal.
  store4(normal, {0.0f, 0.0f, 0.0f}, 0.0f);
  const V3 radius = load(radii), half = load(half_at);
  // The reciprocal radii on VU0's divider.
  lqc2(c, 1, radii);
  f32 k3[3];
  for (u32 i = 0; i < 3; ++i) {
    vdiv(c, 0, BW, 1, i);
    vwaitq(c);
    k3[i] = q(c);
  }
  const V3 k = {k3[0], k3[1], k3[2]};
  const V3 p = load(p_at);
  // Dividing by the radii turns the spheroid into a unit sphere, so later distances compare with
  // 1: radii 2, 2, 4 take the point (6, 0, 8) to (3, 0, 2). The position passed in is the one
  // after the motion.
  const V3 moved = mul(p, k), before = mul(sub(p, load(motion)), k);
  V3 sum_n = {0.0f, 0.0f, 0.0f};
  f32 sum = 0.0f;
  bool inside = true;
  const V3 centre = row(m, 3);
  for (u32 face = 0; face < 6; ++face) {
    const V3 n = (face & 1) != 0 ? neg(row(m, face / 2)) : row(m, face / 2);
    // Points are scaled by the reciprocal radii, so normals need the radii themselves to stay
    // perpendicular to their faces.
    const V3 n_u = unit(mul(n, radius));
    const V3 f_u = mul(add(centre, scale(n, axis(half, face / 2))), k);
    const f32 plane = dot(n_u, f_u);
    const f32 d_moved = fpu_sub(dot(n_u, moved), plane);
    if (d_moved > 1.0f) return 0;
    if (d_moved > 0.0f) {
      // Near an edge or corner the outside distances combine: 0.8 past each of two faces sums to
      // 1.28 and misses, although neither face alone separates them.
      sum_n = add(sum_n, scale(n_u, d_moved));
      sum = fpu_add(sum, fpu_mul(d_moved, d_moved));
    }
    if (inside && fpu_sub(dot(n_u, before), plane) > 0.0f) inside = false;
  }
  // The centre ended in the box, so no face gives a direction. If it was also inside before the
  // move, no hit is reported; if it came in during the move, the normal opposes the motion, which
  // cannot be zero in that case.
  if (sum == 0.0f) {
    if (inside) return 0;
    store4(normal, unit(neg(load(motion))), 0.0f);
    return 1;
  }
  if (sum >= 1.0f) return 0;
  store4(normal, unit(mul(sum_n, k)), 0.0f);
  return 1;
}
GUEST_FUNCTION(coll_ellipsoid_box, 0x23ad90)

u32 coll_obb_overlap(GuestContext&, u32 ma, u32 ha, u32 mb, u32 hb) {
  const V3 a_half = load(ha), b_half = load(hb);
  const V3 dist = sub(row(mb, 3), row(ma, 3));
  f32 r[3][3], ar[3][3];
  bool parallel = false;
  // The strict comparison makes touching boxes overlap: reaches of 1 and 2 with centres 3 apart
  // are not separated.
  auto separated = [](f32 s, f32 ra, f32 rb) { return s > fpu_add(ra, rb); };
  for (u32 i = 0; i < 3; ++i) {
    for (u32 j = 0; j < 3; ++j) {
      r[i][j] = dot(row(ma, i), row(mb, j));
      ar[i][j] = std::fabs(r[i][j]);
      if (ar[i][j] > OBB_PARALLEL) parallel = true;
    }
    const f32 rb = fpu_add(fpu_add(fpu_mul(axis(b_half, 0), ar[i][0]), fpu_mul(axis(b_half, 1), ar[i][1])),
                           fpu_mul(axis(b_half, 2), ar[i][2]));
    if (separated(std::fabs(dot(row(ma, i), dist)), axis(a_half, i), rb)) return 0;
  }
  for (u32 j = 0; j < 3; ++j) {
    const f32 ra = fpu_add(fpu_add(fpu_mul(axis(a_half, 0), ar[0][j]), fpu_mul(axis(a_half, 1), ar[1][j])),
                           fpu_mul(axis(a_half, 2), ar[2][j]));
    if (separated(std::fabs(dot(row(mb, j), dist)), ra, axis(b_half, j))) return 0;
  }
  // The cross product of nearly parallel edges is close to zero and gives no dependable axis, so
  // the six face axes alone decide.
  if (parallel) return 1;
  f32 cc[3];
  for (u32 k = 0; k < 3; ++k) cc[k] = dot(row(ma, k), dist);
  for (u32 i = 0; i < 3; ++i) {
    const u32 i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (u32 j = 0; j < 3; ++j) {
      const u32 j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Distance between the centres along the cross product of axis i of a and axis j of b, built
      // from terms already computed. The axis is not normalised, but s, ra and rb share the same
      // scale, so the comparison holds.
      const f32 s = std::fabs(fpu_sub(fpu_mul(cc[i2], r[i1][j]), fpu_mul(cc[i1], r[i2][j])));
      const f32 ra = fpu_add(fpu_mul(axis(a_half, i1), ar[i2][j]), fpu_mul(axis(a_half, i2), ar[i1][j]));
      const f32 rb = fpu_add(fpu_mul(axis(b_half, j1), ar[i][j2]), fpu_mul(axis(b_half, j2), ar[i][j1]));
      if (separated(s, ra, rb)) return 0;
    }
  }
  return 1;
}
GUEST_FUNCTION(coll_obb_overlap, 0x23bec0)

}  // namespace guest

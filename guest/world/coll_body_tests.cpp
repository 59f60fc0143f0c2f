// The per-body steps of the collision queries: each corrects the query for the body's motion
// over its last move, rejects cheaply on the body's bounding sphere and then tests the body's
// shape (segment, ellipsoid, first hit, box and touching-bodies queries).
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace coll_bodies_detail {

using namespace coll_vec;
using namespace world_fields;

constexpr u32 BOX_TRI_FLAGS = 1;  // the surface flags the faces of a box body carry

// The twelve faces of a box body, two triangles per face, outward-facing, as corners of
// (+-1, +-1, +-1): bit 0 x, bit 1 y, bit 2 z set for +1.
constexpr u8 BOX_FACES[12][3] = {{1, 3, 7}, {1, 7, 5}, {0, 4, 6}, {0, 6, 2}, {2, 6, 7}, {2, 7, 3},
                                 {0, 1, 5}, {0, 5, 4}, {4, 5, 7}, {4, 7, 6}, {0, 2, 3}, {0, 3, 1}};

// The item is not stored in the body: it is read through the body's owner, so it follows the owner
// from item to item.
inline u32 owner_item(u32 body) { return word(word(body, CB_OWNER), GOBJ_ITEM); }
inline u32 kind_of(u32 body) { return word(body, CB_KIND); }

// The motion-corrected segment: it keeps the query's end, its start follows the body.
struct Corrected {
  V3 m, s, d;
};
// The motion is sampled once, at the query's end. Adding it to the start and taking it from the
// direction leaves their sum unchanged: with start x 0, direction 10 and motion 2, the segment
// becomes start 2, direction 8 and still ends at 10.
Corrected correct(GuestContext& c, u32 body, u32 q, u32 motion_at) {
  coll_body_point_motion(c, motion_at, body, q + CQ_END);
  const V3 m = load(motion_at);
  return {m, add(load(q + CQ_START), m), sub(load(q + CQ_DIR), m)};
}

// The body's rows r0 to r2 applied to a body-frame vector.
inline V3 to_world(u32 body, V3 v) { return rotate(v, body + CB_MATRIX); }

// A one-sided flat passed over: the segment does not move against its local z axis.
inline bool flat_from_behind(u32 body, V3 d) {
  // Zero counts as from behind, so a segment parallel to a one-sided flat, or one without length,
  // passes it over as well.
  return mem_load8(body + CB_FLAT_ONE_SIDED) != 0 && dot(d, load(body + CB_ROW_Z)) >= 0.0f;
}

// Runs a batch test with the query's direction replaced by `d` (the start stays as it is), then
// puts the direction back.
template <typename Test>
u32 with_direction(u32 q, V3 d, u32 saved, Test test) {
  // `saved` must name 16 bytes of guest memory. The direction's four words are copied as raw bits,
  // so the fourth comes back exactly along with x, y and z.
  for (u32 i = 0; i < 16; i += 4) mem_store32(saved + i, word(q, CQ_DIR + i));
  store(q + CQ_DIR, d);
  const u32 hit = test();
  // The direction is put back on a miss as well as on a hit, because the next body corrects the
  // same query from its original direction.
  for (u32 i = 0; i < 16; i += 4) mem_store32(q + CQ_DIR + i, mem_load32(saved + i));
  return hit;
}

// The owner's item, the body and its motion into the result of an accepted body hit.
void take_body(u32 q, u32 body, V3 m) {
  mem_store32(q + CQ_ITEM, owner_item(body));
  mem_store32(q + CQ_BODY, body);
  store4(q + CQ_MOTION, m, 0.0f);
}

}  // namespace coll_bodies_detail

using namespace coll_bodies_detail;

// Finds how far the body carried the world point `p` during its last move. The point is taken into
// the body's frame with the current matrix and back out with the previous one; the difference is
// the motion, turning included. For a body that slid from x 3 to x 5, a point at x 7 is local 2,
// was at 5, and so moved by 2.
void coll_body_point_motion(GuestContext& c, u32 out, u32 body, u32 p) {
  if (mem_load8(body + CB_STATIC) != 0) {
    store4(out, {0.0f, 0.0f, 0.0f}, 0.0f);
    return;
  }
  GuestFrame frame(c, 64);
  const u32 inverse = frame.at(0);
  // The inversion works in place, so it is given a copy and the body's own matrix stays intact.
  for (u32 i = 0; i < 64; i += 4) mem_store32(inverse + i, word(body, CB_MATRIX + i));
  mat4_invert_rigid(c, inverse);
  const V3 point = load(p);
  const V3 before = transform(transform(point, inverse), body + CB_PREVIOUS);
  store4(out, sub(point, before), 0.0f);
}
GUEST_FUNCTION(coll_body_point_motion, 0x23b690)

u32 coll_seg_bound_miss(GuestContext&, u32 body, u32 s_at, u32 d_at, f32 grow) {
  // Returns 1 for a miss and 0 when the segment comes within the bounding radius plus `grow`. `v`
  // runs from the segment's nearest point to the centre: the start if the centre lies behind it,
  // the end if it lies beyond, otherwise the foot of the perpendicular.
  const V3 centre = load(body + CB_CENTRE), s = load(s_at), d = load(d_at);
  const f32 r = fpu_add(mem_loadf(body + CB_BOUND), grow);
  V3 v;
  // A segment of zero length gives a dot product of 0 and is handled here as a point, so `unit`
  // below is not given a zero vector.
  if (dot(sub(centre, s), d) <= 0.0f) {
    v = sub(centre, s);
  } else if (dot(sub(centre, add(s, d)), d) >= 0.0f) {
    v = sub(centre, add(s, d));
  } else {
    const V3 u = unit(d);
    v = sub(centre, add(s, scale(u, dot(sub(centre, s), u))));
  }
  // Squares are compared, which saves a root, and equality is a touch. For a segment from 0 to x
  // 10, centre (4, 3, 0) and radius 3, `v` is (0, 3, 0) and 9 >= 9 returns 0.
  return fpu_mul(r, r) >= dot(v, v) ? 0 : 1;
}
GUEST_FUNCTION(coll_seg_bound_miss, 0x23b7c0)

u32 coll_point_bound_miss(GuestContext&, u32 body, u32 p, f32 grow) {
  // The same convention as the segment version, 1 for a miss, but for a single point: the sum of
  // the radii is measured from `p`.
  const f32 r = fpu_add(mem_loadf(body + CB_BOUND), grow);
  const V3 v = sub(load(body + CB_CENTRE), load(p));
  return fpu_mul(r, r) >= dot(v, v) ? 0 : 1;
}
GUEST_FUNCTION(coll_point_bound_miss, 0x23b770)

void coll_body_test_segment(GuestContext& c, u32 body, u32 q) {
  GuestFrame frame(c, 96 + CQ_BYTES);
  const u32 m_at = frame.at(0), s_at = frame.at(16), d_at = frame.at(32), t_at = frame.at(48);
  const u32 n_at = frame.at(64), params = frame.at(80);
  const Corrected k = correct(c, body, q, m_at);
  store4(s_at, k.s, 0.0f);
  store4(d_at, k.d, 0.0f);
  // The corrected segment has to be in guest memory before this call, which takes addresses. The
  // shape tests below reuse the same two vectors.
  if (coll_seg_bound_miss(c, body, s_at, d_at, 0.0f) != 0) return;
  const V3 centre = load(body + CB_CENTRE);
  V3 n;
  // The cases other than the mesh leave the fraction at `t_at` and a world-space normal in `n`,
  // then share the acceptance at the end. The mesh keeps its own record of the hit and returns by
  // itself.
  switch (kind_of(body)) {
    case SHAPE_SPHERE:
      store4(n_at, {0.0f, 0.0f, 0.0f}, 0.0f);
      if (coll_seg_sphere(c, s_at, d_at, body + CB_CENTRE, n_at, t_at, 0.0f,
                          mem_loadf(body + CB_SPHERE_RADIUS)) == 0)
        return;
      // The normal is rebuilt from the point at the fraction, pointing from the sphere's centre to
      // the surface.
      n = unit(sub(add(k.s, scale(k.d, mem_loadf(t_at))), centre));
      break;
    case SHAPE_CYLINDER: {
      const f32 bottom = mem_loadf(body + CB_FOOT + 8);
      // The cylinder is upright in the world: its parameters are bottom z, top z and radius. A
      // foot at z 2 with height 3 gives 2 and 5.
      store4(params, {bottom, fpu_add(bottom, mem_loadf(body + CB_CYL_HEIGHT)),
                      mem_loadf(body + CB_CYL_RADIUS)}, 0.0f);
      if (coll_seg_cylinder(c, s_at, d_at, body + CB_FOOT, params, 0, t_at, 0.0f) == 0) return;
      // The normal points away from the axis at the point the fraction names, level.
      const V3 out = sub(add(k.s, scale(k.d, mem_loadf(t_at))), load(body + CB_FOOT));
      n = unit({out.x, out.y, 0.0f});
      break;
    }
    case SHAPE_SPHEROID: {
      // Multiplying by the reciprocal radii turns the spheroid into a unit sphere, and the
      // fraction along the segment is the same in both spaces. The body's matrix is not used, so
      // the spheroid's axes are the world's axes.
      const V3 recip = load(body + CB_SPHEROID_RECIP);
      const V3 ks = mul(recip, k.s), kd = mul(recip, k.d), kc = mul(recip, centre);
      store4(s_at, ks, 0.0f), store4(d_at, kd, 0.0f), store4(params, kc, 0.0f);
      store4(n_at, {0.0f, 0.0f, 0.0f}, 0.0f);
      if (coll_seg_sphere(c, s_at, d_at, params, n_at, t_at, 0.0f, 1.0f) == 0) return;
      // A normal goes back to world space by multiplying with the reciprocals once more, not with
      // the radii. With radii (2, 2, 1), the scaled offset (0.6, 0, 0.8) gives the direction (0.3,
      // 0, 0.8) before it is normalised.
      n = unit(mul(sub(add(ks, scale(kd, mem_loadf(t_at))), kc), recip));
      break;
    }
    case SHAPE_BOX:
    case SHAPE_FLAT: {
      u32 half = body + CB_BOX_HALF;
      if (kind_of(body) == SHAPE_FLAT) {
        if (flat_from_behind(body, k.d)) return;
        // A flat is tested as a box whose half extent along local z is 0.
        store4(params, {mem_loadf(body + CB_FLAT_HX), mem_loadf(body + CB_FLAT_HY), 0.0f}, 0.0f);
        half = params;
      }
      if (coll_seg_box(c, s_at, d_at, body + CB_MATRIX, half, n_at, t_at, 0.0f) == 0) return;
      // The segment test returns its normal in the box's frame, so it is rotated out by the body's
      // matrix.
      n = to_world(body, load(n_at));
      break;
    }
    case SHAPE_MESH: {
      // The query in the body's frame, preceded by the body's inverse matrix.
      const u32 inverse = frame.at(96), local = inverse + 64;
      for (u32 i = 0; i < 64; i += 4) mem_store32(inverse + i, word(body, CB_MATRIX + i));
      mat4_invert_rigid(c, inverse);
      store4(local + CQ_START, transform(load(q + CQ_START), inverse), 1.0f);
      // The direction is rotated but not translated, unlike the start, which is a position.
      store4(local + CQ_DIR, rotate(load(q + CQ_DIR), inverse), 0.0f);
      for (u32 f : {CQ_EXCLUDE_A, CQ_EXCLUDE_B, CQ_BODY_EXCLUDE, CQ_HIT}) mem_store32(local + f, 0);
      mem_store32(local + CQ_TRI_EXCLUDE, word(q, CQ_TRI_EXCLUDE));
      mem_store32(local + CQ_TRI_INCLUDE, word(q, CQ_TRI_INCLUDE));
      // The query's fraction so far goes along with the triangle masks, because a hit reported by
      // the batch is copied back below without another comparison against the query's own
      // fraction.
      mem_store32(local + CQ_T, word(q, CQ_T));
      coll_tris_segment(c, word(body, CB_MESH), local, owner_item(body));
      // The local hit word was cleared above, so it tells whether this mesh was hit, whatever
      // earlier bodies left in the query.
      if (word(local, CQ_HIT) == 0) return;
      mem_store32(q + CQ_HIT, 1);
      mem_store32(q + CQ_T, word(local, CQ_T));
      store4(q + CQ_NORMAL, to_world(body, load(local + CQ_NORMAL)), 0.0f);
      mem_store32(q + CQ_TRI, word(local, CQ_TRI));
      take_body(q, body, k.m);
      return;
    }
    default: return;
  }
  const f32 t = mem_loadf(t_at);
  // A fraction above 1 lies beyond the segment's end.
  if (!(t <= 1.0f)) return;
  // A later body must be strictly nearer to replace an earlier hit. With 0.4 stored, another 0.4
  // leaves the query as it is and 0.3 takes over, so ties go to the body tested first.
  if (word(q, CQ_HIT) != 0 && !(mem_loadf(q + CQ_T) > t)) return;
  mem_store32(q + CQ_HIT, 1);
  mem_storef(q + CQ_T, t);
  store4(q + CQ_NORMAL, n, 0.0f);
  take_body(q, body, k.m);
}
GUEST_FUNCTION(coll_body_test_segment, 0x2388f0)

u32 coll_body_test_ellipsoid(GuestContext& c, u32 body, u32 q) {
  GuestFrame frame(c, 64);
  const u32 m_at = frame.at(0), s_at = frame.at(16), d_at = frame.at(32), saved = frame.at(48);
  const Corrected k = correct(c, body, q, m_at);
  store4(s_at, k.s, 0.0f);
  store4(d_at, k.d, 0.0f);
  // The bound is grown by the query's radius, so a body that the segment itself misses but the
  // swept volume may reach is still tested.
  if (coll_seg_bound_miss(c, body, s_at, d_at, mem_loadf(q + CQ_RADIUS)) != 0) return 0;
  // Meshes are the one shape this query tests; the other kinds report no hit here.
  if (kind_of(body) != SHAPE_MESH) return 0;
  if (with_direction(q, k.d, saved,
                     [&] { return coll_tris_ellipsoid(c, word(body, CB_MESH), q, body + CB_MATRIX); }) == 0)
    return 0;
  // The batch works on the query itself, so what remains to be added is which body, item and
  // motion the hit belongs to.
  take_body(q, body, k.m);
  return 1;
}
GUEST_FUNCTION(coll_body_test_ellipsoid, 0x239520)

u32 coll_body_test_first_hit(GuestContext& c, u32 body, u32 q) {
  GuestFrame frame(c, 96);
  const u32 m_at = frame.at(0), d_at = frame.at(16), rq_at = frame.at(32), n_at = frame.at(48);
  const u32 half = frame.at(64), saved = frame.at(80);
  const Corrected k = correct(c, body, q, m_at);
  const f32 rh = mem_loadf(q + CQ_RADIUS_H), rv = mem_loadf(q + CQ_RADIUS_V);
  // The larger of the two query radii makes a sphere around the ellipsoid, so the cheap rejection
  // cannot drop a body that the ellipsoid at the query's end would reach.
  if (coll_point_bound_miss(c, body, q + CQ_END, fpu_max(rh, rv)) != 0) return 0;
  const V3 e = load(q + CQ_END), rq = {rh, rh, rv};
  V3 n;
  switch (kind_of(body)) {
    case SHAPE_SPHEROID:
      // A spheroid is handled here as a sphere of its larger radius: 0.5 across and 1.0 upright
      // gives 1.0. The value is written into the body's sphere radius field and stays there after
      // the call.
      mem_storef(body + CB_SPHERE_RADIUS,
                 fpu_max(mem_loadf(body + CB_SPHEROID_H), mem_loadf(body + CB_SPHEROID_V)));
      [[fallthrough]];
    case SHAPE_SPHERE: {
      const V3 centre = load(body + CB_CENTRE);
      const V3 kq = {fpu_div(1.0f, rh), fpu_div(1.0f, rh), fpu_div(1.0f, rv)};
      // In the space where the query's ellipsoid is a unit sphere, `u` points from the corrected
      // start to the body's centre. Scaling it back by the radii gives the surface point that is
      // compared with the body's sphere. With radii (1, 1, 2), start 0 and centre x 3, that point
      // is x 1 and `v` is 2 long.
      const V3 u = unit(mul(kq, sub(centre, k.s)));
      const V3 v = sub(centre, add(k.s, mul(rq, u)));
      const f32 r = mem_loadf(body + CB_SPHERE_RADIUS);
      if (!(fpu_mul(r, r) >= dot(v, v))) return 0;
      n = unit(v);
      break;
    }
    case SHAPE_CYLINDER: {
      const V3 foot = load(body + CB_FOOT);
      const f32 zb = foot.z, h = mem_loadf(body + CB_CYL_HEIGHT), rho = fpu_div(rh, rv);
      const f32 low = fpu_mul(rho, zb), high = fpu_mul(rho, fpu_add(zb, h));
      const f32 middle = fpu_mul(fpu_add(low, high), 0.5f), half_h = fpu_mul(fpu_sub(high, low), 0.5f);
      if (!(std::fabs(fpu_sub(fpu_mul(rho, e.z), middle)) <= fpu_add(rv, half_h))) return 0;
      const V3 to_axis = sub(foot, e);
      // A query that moves level with, or away from, the axis is let go. An end exactly on the
      // axis also gives 0 and leaves here, so the normal below is not made from a zero vector.
      if (!(dot_xy(to_axis, k.d) > 0.0f)) return 0;
      const f32 reach = fpu_add(rh, mem_loadf(body + CB_CYL_RADIUS));
      if (!(fpu_mul(reach, reach) >= dot_xy(to_axis, to_axis))) return 0;
      n = unit({fpu_neg(to_axis.x), fpu_neg(to_axis.y), 0.0f});
      break;
    }
    case SHAPE_BOX:
    case SHAPE_FLAT: {
      u32 extents = body + CB_BOX_HALF;
      if (kind_of(body) == SHAPE_FLAT) {
        if (flat_from_behind(body, k.d)) return 0;
        store4(half, {mem_loadf(body + CB_FLAT_HX), mem_loadf(body + CB_FLAT_HY), 0.0f}, 0.0f);
        extents = half;
      }
      store4(d_at, k.d, 0.0f);
      store4(rq_at, rq, 0.0f);
      if (coll_ellipsoid_box(c, q + CQ_END, d_at, rq_at, body + CB_MATRIX, extents, n_at) == 0) return 0;
      // Unlike the normal of the segment test, this one is used as it comes, without a rotation,
      // and is compared directly with the world direction.
      n = load(n_at);
      // Contact counts as a hit while the query moves into the face. For normal (0, 0, 1), the
      // direction (1, 0, -0.5) gives -0.5 and is kept, while (1, 0, 0) gives 0 and is dropped.
      if (!(dot(n, k.d) < 0.0f)) return 0;
      break;
    }
    case SHAPE_MESH: {
      if (with_direction(q, k.d, saved, [&] {
            return coll_tris_first_hit(c, word(body, CB_MESH), q, body + CB_MATRIX);
          }) == 0)
        return 0;
      // Returns before the shared ending, which would replace the batch's results with a fraction
      // of 0 and an `n` that this case does not set.
      take_body(q, body, k.m);
      return 1;
    }
    default: return 0;
  }
  store4(q + CQ_NORMAL, n, 0.0f);
  // These shapes are tested for overlap, not for a time of impact, so the fraction is 0.
  mem_storef(q + CQ_T, 0.0f);
  mem_store32(q + CQ_HIT, 1);
  take_body(q, body, k.m);
  return 1;
}
GUEST_FUNCTION(coll_body_test_first_hit, 0x238fb0)

void coll_body_test_box(GuestContext& c, u32 body, u32 q) {
  GuestFrame frame(c, 128 + 12 * CTRI_BYTES + 16);
  const u32 m_at = frame.at(0), scaled = frame.at(16), radii = frame.at(80), n_at = frame.at(96);
  const u32 batch = frame.at(112), tris = frame.at(128);
  // Here the motion does not correct the query. It is sampled at the centre of the query's bound
  // and stored with each contact.
  coll_body_point_motion(c, m_at, body, q + CBQ_BOUND_CENTRE);
  const V3 m = load(m_at);
  if (coll_point_bound_miss(c, body, q + CBQ_BOUND_CENTRE, mem_loadf(q + CBQ_BOUND_RADIUS)) != 0) return;
  if (kind_of(body) == SHAPE_BOX) {
    // The box-against-box test comes first, so the twelve triangles are not built for a body that
    // does not overlap.
    if (coll_obb_overlap(c, q + CBQ_FRAME, q + CBQ_HALF, body + CB_MATRIX, body + CB_BOX_HALF) == 0)
      return;
    for (u32 i = 0; i < 64; i += 4) mem_store32(scaled + i, word(body, CB_MATRIX + i));
    const V3 half = load(body + CB_BOX_HALF);
    // With the half extents scaled into a copy of the matrix, the corners of a unit cube come out
    // as the world corners of the box. Index 5, bits x and z, is (1, -1, 1).
    mat4_prescale(c, scaled, half.x, half.y, half.z);
    V3 corner[8];
    for (u32 i = 0; i < 8; ++i)
      corner[i] = transform({(i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f,
                             (i & 4) != 0 ? 1.0f : -1.0f}, scaled);
    for (u32 f = 0; f < 12; ++f) {
      const u32 r = tris + CTRI_BYTES * f;
      const V3 a = corner[BOX_FACES[f][0]], b = corner[BOX_FACES[f][1]], cc = corner[BOX_FACES[f][2]];
      store(r + CTRI_A, a), store(r + CTRI_B, b), store(r + CTRI_C, cc);
      // The reciprocal of the doubled area: the square root on VU0, then 1.0 divided by it.
      const V3 x = cross(sub(cc, b), sub(b, a));
      c.vf[1].f[0] = dot(x, x);
      vu0::vsqrt(c, 1, vu0::BX);
      // The root goes to the Q register, which must be waited for before it is read. A face of 2
      // by 2 has a doubled triangle area of 4, so 0.25 is stored.
      vu0::vwaitq(c);
      mem_storef(r + CTRI_DATA, fpu_div(1.0f, vu0::q(c)));
      mem_store16(r + CTRI_FLAGS, BOX_TRI_FLAGS);
    }
    mem_store32(batch + CTB_COUNT, 12);
    mem_store32(batch + CTB_TRIS, tris);
    // The batch appends contacts without knowing the body. Remembering the count picks out the new
    // ones: going from 3 to 5 means entries 3 and 4 receive this body and its motion.
    const u32 before = word(q, CBQ_COUNT);
    coll_tris_box(c, batch, q, 0);
    for (u32 i = before; i < word(q, CBQ_COUNT); ++i) {
      const u32 e = q + CBQ_CONTACTS + CONTACT_BYTES * i;
      mem_store32(e + CONTACT_BODY, body);
      store4(e + CONTACT_MOTION, m, 0.0f);
    }
    return;
  }
  if (kind_of(body) != SHAPE_SPHEROID) return;
  const V3 recip = load(body + CB_SPHEROID_RECIP);
  store4(radii, {fpu_div(1.0f, recip.x), fpu_div(1.0f, recip.y), fpu_div(1.0f, recip.z)}, 0.0f);
  // The roles are swapped for a spheroid: it is the moving ellipsoid and the query's box stands
  // still, so the direction is the body's motion relative to the query's. `scaled` merely serves
  // as scratch space here.
  store4(scaled, sub(m, load(q + CBQ_MOTION)), 0.0f);
  if (coll_ellipsoid_box(c, body + CB_CENTRE, scaled, radii, q + CBQ_FRAME, q + CBQ_HALF, n_at) == 0)
    return;
  const u32 n = word(q, CBQ_COUNT);
  // When the contact list is full the contact is dropped, and the hit word is not set for it
  // either.
  if (n >= CBQ_CONTACT_LIMIT) return;
  const u32 e = q + CBQ_CONTACTS + CONTACT_BYTES * n;
  store4(e + CONTACT_A, load(body + CB_CENTRE), 0.0f);
  // The normal belongs to the query's box, so it is negated to face the other way for the contact.
  store4(e + CONTACT_B, neg(load(n_at)), 0.0f);
  store4(e + CONTACT_MOTION, m, 0.0f);
  mem_store32(e + CONTACT_BODY, body);
  mem_store32(q + CBQ_COUNT, n + 1);
  mem_store32(q + CBQ_HIT, 1);
}
GUEST_FUNCTION(coll_body_test_box, 0x239640)

void coll_seg_closest_point(GuestContext&, u32 out, u32 s_at, u32 d_at, u32 p_at) {
  const V3 s = load(s_at), d = load(d_at);
  // The start's fourth component is carried into the result on each path.
  const f32 w = mem_loadf(s_at + 12);
  const f32 l = length(d);
  if (l <= 0.0f) return store4(out, s, w);
  // `p` is a distance along the segment, not a fraction. The zero-length case has already
  // returned, so the division is by a positive length.
  const f32 p = fpu_div(dot(sub(load(p_at), s), d), l);
  if (p <= 0.0f) return store4(out, s, w);
  // For a start at 0, direction (4, 0, 0) and point (3, 5, 0), `p` is 12 / 4 = 3, the fraction
  // 0.75 and the result (3, 0, 0).
  if (p < l) return store4(out, add(s, scale(d, fpu_mul(p, fpu_div(1.0f, l)))), w);
  store4(out, add(s, d), w);
}
GUEST_FUNCTION(coll_seg_closest_point, 0x23b5a0)

void coll_body_test_touch(GuestContext& c, u32 body, u32 q) {
  GuestFrame frame(c, 176);
  const u32 m_at = frame.at(0), s_at = frame.at(16), d_at = frame.at(32), p_at = frame.at(48);
  const u32 out = frame.at(64), t_at = frame.at(80), n_at = frame.at(96), half = frame.at(112);
  const Corrected k = correct(c, body, q, m_at);
  // The radius thickens the segment into a capsule. It grows the bound here and the reach of each
  // shape below.
  const f32 r = mem_loadf(q + CQ_RADIUS);
  auto segment = [&](V3 s, V3 d) {
    store4(s_at, s, 0.0f);
    store4(d_at, d, 0.0f);
  };
  segment(k.s, k.d);
  if (coll_seg_bound_miss(c, body, s_at, d_at, r) != 0) return;
  segment(k.s, k.d);
  const V3 centre = load(body + CB_CENTRE);
  bool touch = false;
  switch (kind_of(body)) {
    case SHAPE_SPHERE: {
      coll_seg_closest_point(c, out, s_at, d_at, body + CB_CENTRE);
      const f32 reach = fpu_add(mem_loadf(body + CB_SPHERE_RADIUS), r);
      const V3 v = sub(load(out), centre);
      touch = dot(v, v) <= fpu_mul(reach, reach);
      break;
    }
    case SHAPE_SPHEROID: {
      const V3 kk = load(body + CB_SPHEROID_RECIP), kc = mul(kk, centre);
      segment(mul(kk, k.s), mul(kk, k.d));
      store4(p_at, kc, 0.0f);
      coll_seg_closest_point(c, out, s_at, d_at, p_at);
      const V3 p = load(out), to_p = sub(p, kc);
      // Within the unit sphere the segment enters the spheroid, whatever the query's radius. This
      // also keeps a zero vector from reaching `unit` below.
      if (dot(to_p, to_p) <= 1.0f) {
        touch = true;
        break;
      }
      const V3 on_sphere = add(kc, unit(to_p));
      const V3 radii = {mem_loadf(body + CB_SPHEROID_H), mem_loadf(body + CB_SPHEROID_H),
                        mem_loadf(body + CB_SPHEROID_V)};
      // The gap is measured in world units, since a radius does not scale evenly in the squeezed
      // space. With radii (2, 2, 1), centre 0 and scaled point (2, 0, 0), the world points are x 4
      // and x 2, so a query radius of 2 just touches. The radii must match the stored reciprocals.
      const V3 gap = sub(mul(radii, p), mul(radii, on_sphere));
      touch = dot(gap, gap) <= fpu_mul(r, r);
      break;
    }
    case SHAPE_CYLINDER: {
      const f32 bottom = mem_loadf(body + CB_FOOT + 8);
      store4(p_at, {bottom, fpu_add(bottom, mem_loadf(body + CB_CYL_HEIGHT)),
                    mem_loadf(body + CB_CYL_RADIUS)}, 0.0f);
      touch = coll_seg_cylinder(c, s_at, d_at, body + CB_FOOT, p_at, 0, t_at, r) != 0 &&
              mem_loadf(t_at) <= 1.0f;
      break;
    }
    case SHAPE_BOX:
      touch = coll_seg_box_touch(c, s_at, d_at, body + CB_MATRIX, body + CB_BOX_HALF, n_at, t_at, r) == 1;
      break;
    case SHAPE_FLAT:
      if (flat_from_behind(body, k.d)) return;
      store4(half, {mem_loadf(body + CB_FLAT_HX), mem_loadf(body + CB_FLAT_HY), 0.0f}, 0.0f);
      touch = coll_seg_box_touch(c, s_at, d_at, body + CB_MATRIX, half, n_at, t_at, r) == 1;
      break;
    case SHAPE_MESH: {
      // A mesh is represented by its local bounding box; its triangles are not visited. Bounds of
      // -1 and 5 give centre 2 and half extent 3, the latter kept in `out`.
      const V3 lo = load(body + CB_MESH_MIN), hi = load(body + CB_MESH_MAX);
      store4(p_at, scale(add(lo, hi), 0.5f), 0.0f);
      store4(out, scale(sub(hi, lo), 0.5f), 0.0f);
      {
        GuestFrame matrix(c, 64);
        for (u32 i = 0; i < 64; i += 4) mem_store32(matrix.at(i), word(body, CB_MATRIX + i));
        // The box test expects a matrix at the box's centre, so a copy of the body's matrix is
        // moved there along the body's own axes.
        mat4_pretranslate_v(c, matrix.at(0), p_at);
        touch = coll_seg_box_touch(c, s_at, d_at, matrix.at(0), out, n_at, t_at, r) == 1;
      }
      break;
    }
    default: return;
  }
  if (!touch) return;
  const s32 n = count(q, CQ_TOUCH_COUNT);
  // A body that finds the list full is left out and does not set the hit word.
  if (n >= CQ_TOUCH_LIMIT) return;
  mem_store32(q + CQ_HIT, 1);
  mem_store32(q + CQ_TOUCH_BODIES + 4 * u32(n), body);
  mem_store32(q + CQ_TOUCH_COUNT, u32(n + 1));
}
GUEST_FUNCTION(coll_body_test_touch, 0x239aa0)

}  // namespace guest

// Geometric queries over the loaded navigation mesh: distances to a region's box and to a
// triangle, the nearest triangle of a region, the region and triangle a position stands on, a
// triangle's vertices, centroid, height range and normal, and the next triangle on the way to
// another. Every query works on the current variant of a region.
#include "guest/math/math_approx.h"
#include "guest/tables/nav_mesh.h"

namespace guest {
namespace nav_geometry_detail {

// The margin shifts box bounds in res_region_box_distance, the raise lifts a position before its
// height is compared, and the minimum edge stands in for a stored edge length that is not
// positive, so that the division by it has a usable divisor.
constexpr f32 NAV_BOX_MARGIN = 1.0f, NAV_HEIGHT_RAISE = 1.0f, NAV_MIN_EDGE = 0.0001f;
constexpr f32 NAV_THIRD = 0.33333334f;
constexpr u32 RES_NEAREST_HEAD = 0x139200, RES_LOCATE_HEAD = 0x137c50;

f32 vx(u32 v, u32 k) { return mem_loadf(v + 4 * k); }
// `field` is a byte offset inside one vertex, so callers may pass a named field or 4 * k to walk
// the components.
f32 vertex(u32 triangle, u32 n, u32 field) {
  return mem_loadf(triangle + NTRI_VERTEX_BYTES * n + field);
}
f32 square(f32 v) { return fpu_mul(v, v); }
f32 xy_length_sq(f32 dx, f32 dy) { return fpu_add(square(dx), square(dy)); }

}  // namespace nav_geometry_detail

// The stored box with both bounds of every axis lowered by 1.0.
f32 res_region_box_distance(GuestContext&, u32 region, u32 position) {
  using namespace nav_geometry_detail;
  // The result is the largest overshoot along a single axis, not a straight-line distance.
  // Starting at 0 keeps it from going negative, and nav_candidates takes exactly 0 as "inside".
  // With a box maximum of 10 on x, a position at 12 overshoots the shifted bound 9 by 3; if y
  // overshoots by 2, the answer is still 3.
  f32 result = 0.0f;
  for (u32 k = 0; k < 3; ++k) {
    const f32 low = fpu_sub(vx(region + NREG_BOX_MIN, k), NAV_BOX_MARGIN);
    const f32 below = fpu_sub(low, vx(position, k));
    if (below > result) result = below;
  }
  for (u32 k = 0; k < 3; ++k) {
    const f32 high = fpu_sub(vx(region + NREG_BOX_MAX, k), NAV_BOX_MARGIN);
    const f32 above = fpu_sub(vx(position, k), high);
    if (above > result) result = above;
  }
  return result;
}
GUEST_FUNCTION(res_region_box_distance, 0x1387e0)

// Measured against the first edge that the point lies outside of, even where a later edge is
// nearer; 0 inside or on an edge.
f32 res_tri_distance_sq(GuestContext&, u32 triangle, f32 x, f32 y) {
  using namespace nav_geometry_detail;
  for (u32 k = 0; k < 3; ++k) {
    const u32 b = (k + 1) % 3;
    const f32 ax = vertex(triangle, k, NTRI_X), ay = vertex(triangle, k, NTRI_Y);
    const f32 bx = vertex(triangle, b, NTRI_X), by = vertex(triangle, b, NTRI_Y);
    const f32 ex = fpu_sub(bx, ax), ey = fpu_sub(by, ay);
    const f32 dx = fpu_sub(x, ax), dy = fpu_sub(y, ay);
    // The left normal (-ey, ex) points inside.
    const f32 side = fpu_add(fpu_mul(-ey, dx), fpu_mul(ex, dy));
    // A side of exactly 0 is on the edge's line and counts as inside. The test needs the vertices
    // in counter-clockwise order seen from above, or the inner normal would point outwards.
    if (!(side < 0.0f)) continue;
    // The two dot products find which part of the edge is nearest: at or before a it is corner a,
    // at or past b it is corner b, otherwise the foot of the perpendicular. For a (0,0), b (4,0)
    // and the point (2,-3), side is -12, t is 8, the foot is (2,0) and the result is 9.
    const f32 t = fpu_add(fpu_mul(ex, dx), fpu_mul(ey, dy));
    if (t <= 0.0f) return xy_length_sq(dx, dy);
    const f32 bpx = fpu_sub(bx, x), bpy = fpu_sub(by, y);
    if (fpu_add(fpu_mul(ex, bpx), fpu_mul(ey, bpy)) <= 0.0f) return xy_length_sq(bpx, bpy);
    // The edge length comes from the triangle's stored table, entry k belonging to the edge from
    // vertex k to the next one.
    f32 length = mem_loadf(triangle + NTRI_EDGE_LENGTHS + 4 * k);
    if (length <= 0.0f) length = NAV_MIN_EDGE;
    const f32 ux = fpu_div(ex, length), uy = fpu_div(ey, length);
    const f32 s = fpu_add(fpu_mul(dx, ux), fpu_mul(dy, uy));
    const f32 fx = fpu_add(ax, fpu_mul(s, ux)), fy = fpu_add(ay, fpu_mul(s, uy));
    return xy_length_sq(fpu_sub(fx, x), fpu_sub(fy, y));
  }
  return 0.0f;
}
GUEST_FUNCTION(res_tri_distance_sq, 0x138e50)

s32 nav_trilist_nearest(GuestContext& c, u32 list, u32 position, f32& distance) {
  using namespace nav_geometry_detail;
  // Squared distances are compared and the root is taken once at the end, which keeps the same
  // order. A list address of 0 or an empty list gives index -1 and the root of NAV_FLT_MAX.
  f32 best = NAV_FLT_MAX;
  s32 index = -1;
  const s32 count = list == 0 ? 0 : s32(mem_load32(list + NTL_COUNT));
  const u32 first = list == 0 ? 0 : mem_load32(list + NTL_FIRST);
  const f32 x = vx(position, 0), y = vx(position, 1);
  for (s32 i = 0; i < count; ++i) {
    const f32 d = res_tri_distance_sq(c, first + NTRI_BYTES * u32(i), x, y);
    // The strict comparison keeps the lower index when two triangles are equally far.
    if (d < best) {
      best = d;
      index = i;
      if (d <= 0.0f) break;  // the first triangle that holds the point
    }
    guest_back_edge(c, RES_NEAREST_HEAD);
  }
  distance = fpu_sqrt(best);
  return index;
}

s32 res_trilist_nearest(GuestContext& c, u32 list, u32 position, u32 distance_out) {
  f32 distance = 0.0f;
  const s32 index = nav_trilist_nearest(c, list, position, distance);
  // An output address of 0 means that the caller wants only the index.
  if (distance_out != 0) mem_storef(distance_out, distance);
  return index;
}
GUEST_FUNCTION(res_trilist_nearest, 0x139200)

f32 nav_region_nearest_tri(GuestContext& c, u32 region, u32 position, s32& t) {
  using namespace nav_geometry_detail;
  f32 dxy = 0.0f;
  t = nav_trilist_nearest(c, nav_variant_list(c, region, NREG_TRI_LISTS), position, dxy);
  // Without a triangle the distance is NAV_FLT_MAX, which loses every `d < best` test of the
  // callers, so such a region is not chosen.
  if (t == -1) return NAV_FLT_MAX;
  const u32 triangle = nav_triangle(c, region, t);
  // The height band runs from the lowest z to the highest z + h of the three vertices, not the
  // height at the position itself.
  f32 zlow = vertex(triangle, 0, NTRI_Z);
  f32 ztop = fpu_add(vertex(triangle, 0, NTRI_Z), vertex(triangle, 0, NTRI_H));
  for (u32 n = 1; n < 3; ++n) {
    const f32 z = vertex(triangle, n, NTRI_Z);
    const f32 top = fpu_add(z, vertex(triangle, n, NTRI_H));
    if (z < zlow) zlow = z;
    if (top > ztop) ztop = top;
  }
  // At most one of the two differences is positive when the band is not inverted, and the larger
  // one is the distance out of it. With a band of 0 to 2 and a position z of 4, q is 5 and e is 3;
  // a flat distance of 4 then gives 5.
  const f32 q = fpu_add(vx(position, 2), NAV_HEIGHT_RAISE);
  const f32 below = fpu_sub(zlow, q), above = fpu_sub(q, ztop);
  const f32 e = below > above ? below : above;
  const f32 h = dxy > 0.0f ? dxy : 0.0f, v = e > 0.0f ? e : 0.0f;
  return fpu_sqrt(fpu_add(square(h), square(v)));
}

f32 res_region_nearest_tri(GuestContext& c, u32 region, u32 position, u32 tri_out) {
  s32 t = -1;
  const f32 d = nav_region_nearest_tri(c, region, position, t);
  // The index is written even when there is no triangle, as -1.
  mem_store32(tri_out, u32(t));
  return d;
}
GUEST_FUNCTION(res_region_nearest_tri, 0x138860)

u32 nav_candidates(GuestContext& c, u32 position, u32 (&regions)[NAV_MAX_CANDIDATES]) {
  using namespace nav_geometry_detail;
  const s32 count = s32(mem_load32(NAV_REGION_COUNT));
  const u32 records = mem_load32(NAV_REGIONS);
  u32 n = 0, nearest = 0;
  f32 nearest_b = 0.0f;
  // The walk stops once the array is full, so regions later in the records are then not
  // considered.
  for (s32 i = 0; i < count && n < NAV_MAX_CANDIDATES; ++i) {
    const u32 region = records + NREG_BYTES * u32(i);
    const f32 b = res_region_box_distance(c, region, position);
    if (b <= 0.0f) regions[n++] = region;
    // The nearest region is tracked for the case that no box holds the position; the first region
    // is taken whatever its distance.
    if (nearest == 0 || b < nearest_b) {
      nearest = region;
      nearest_b = b;
    }
    guest_back_edge(c, RES_LOCATE_HEAD);
  }
  // The fallback makes the result 0 only when there are no regions to look at.
  if (n == 0 && nearest != 0) regions[n++] = nearest;
  return n;
}

u32 nav_locate(GuestContext& c, u32 position, s32& t, f32& distance) {
  u32 candidates[NAV_MAX_CANDIDATES];
  const u32 n = nav_candidates(c, position, candidates);
  if (n == 0) return 0;
  f32 best = NAV_FLT_MAX;
  u32 chosen = 0;
  for (u32 i = 0; i < n; ++i) {
    s32 ti = -1;
    const f32 d = nav_region_nearest_tri(c, candidates[i], position, ti);
    // Ties keep the earlier candidate. If no candidate has a triangle, `t` keeps the caller's
    // value, the distance is NAV_FLT_MAX and the result is 0.
    if (d < best) {
      best = d;
      chosen = candidates[i];
      t = ti;
    }
  }
  distance = best;
  return chosen;
}

// With no regions at all both outputs stay untouched.
u32 res_locate(GuestContext& c, u32 position, u32 tri_out, u32 distance_out) {
  if (s32(mem_load32(NAV_REGION_COUNT)) <= 0) return 0;
  // The word already at the output is loaded first, so the store below puts it back unchanged when
  // nav_locate chooses no triangle.
  s32 t = s32(mem_load32(tri_out));
  f32 distance = NAV_FLT_MAX;
  const u32 region = nav_locate(c, position, t, distance);
  mem_store32(tri_out, u32(t));
  mem_storef(distance_out, distance);
  return region;
}
GUEST_FUNCTION(res_locate, 0x137c50)

void res_tri_vertex(GuestContext&, u32 out, u32 triangle, s32 vertex) {
  // A vertex number outside 0 to 2 is read as vertex 0.
  const u32 n = vertex < 0 || vertex > 2 ? 0 : u32(vertex);
  for (u32 k = 0; k < 3; ++k)
    mem_store32(out + 4 * k, mem_load32(triangle + NTRI_VERTEX_BYTES * n + 4 * k));
  mem_storef(out + 12, 0.0f);
}
GUEST_FUNCTION(res_tri_vertex, 0x138c20)

f32 res_tri_vertex_z(GuestContext&, u32 triangle, s32 vertex) {
  // `vertex` must be 0 to 2: the number goes straight into the address, without the fallback of
  // res_tri_vertex.
  return mem_loadf(triangle + NTRI_VERTEX_BYTES * u32(vertex) + NTRI_Z);
}
GUEST_FUNCTION(res_tri_vertex_z, 0x138e30)

f32 res_tri_vertex_h(GuestContext&, u32 triangle, s32 vertex) {
  return mem_loadf(triangle + NTRI_VERTEX_BYTES * u32(vertex) + NTRI_H);
}
GUEST_FUNCTION(res_tri_vertex_h, 0x138e40)

// The fourth component is the mean of the three heights h, by the same steps.
NavVec nav_centroid(u32 triangle) {
  using namespace nav_geometry_detail;
  f32 out[4];
  for (u32 k = 0; k < 4; ++k) {
    const f32 sum = fpu_add(fpu_add(vertex(triangle, 0, 4 * k), vertex(triangle, 1, 4 * k)),
                            vertex(triangle, 2, 4 * k));
    out[k] = fpu_mul(sum, NAV_THIRD);
  }
  return {out[0], out[1], out[2], out[3]};
}

void nav_store_vec(u32 at, const NavVec& v) {
  mem_storef(at, v.x);
  mem_storef(at + 4, v.y);
  mem_storef(at + 8, v.z);
  mem_storef(at + 12, v.w);
}

void res_tri_centroid(GuestContext&, u32 out, u32 triangle) {
  nav_store_vec(out, nav_centroid(triangle));
}
GUEST_FUNCTION(res_tri_centroid, 0x138b90)

// A triangle the region's current variant does not have leaves the output alone.
void res_tri_centroid_at(GuestContext& c, u32 out, u32 region, s32 t) {
  if (const u32 triangle = nav_triangle(c, region, t); triangle != 0)
    nav_store_vec(out, nav_centroid(triangle));
}
GUEST_FUNCTION(res_tri_centroid_at, 0x138420)

void res_tri_z_range(GuestContext&, u32 triangle, u32 low_out, u32 high_out) {
  using namespace nav_geometry_detail;
  // Only the vertices' z counts here; the heights h that widen the band in nav_region_nearest_tri
  // are left out.
  f32 low = vertex(triangle, 0, NTRI_Z), high = low;
  for (u32 n = 1; n < 3; ++n) {
    const f32 z = vertex(triangle, n, NTRI_Z);
    if (low > z) low = z;
    if (high < z) high = z;
  }
  mem_storef(low_out, low);
  mem_storef(high_out, high);
}
GUEST_FUNCTION(res_tri_z_range, 0x138ca0)

void res_tri_normal(GuestContext&, u32 out, u32 triangle) {
  using namespace nav_geometry_detail;
  f32 a[3], b[3];
  for (u32 k = 0; k < 3; ++k) {
    a[k] = fpu_sub(vertex(triangle, 1, 4 * k), vertex(triangle, 0, 4 * k));
    b[k] = fpu_sub(vertex(triangle, 2, 4 * k), vertex(triangle, 0, 4 * k));
  }
  // Cross product of the edges from vertex 0 to vertices 1 and 2. For (0,0,0), (4,0,0) and (0,4,0)
  // it is (0,0,16), which the length 16 scales to (0,0,1).
  f32 n[3] = {fpu_sub(fpu_mul(a[1], b[2]), fpu_mul(a[2], b[1])),
              fpu_sub(fpu_mul(a[2], b[0]), fpu_mul(a[0], b[2])),
              fpu_sub(fpu_mul(a[0], b[1]), fpu_mul(a[1], b[0]))};
  const f32 length = fpu_sqrt(fpu_add(fpu_add(square(n[0]), square(n[1])), square(n[2])));
  for (f32& v : n) v = fpu_div(v, length);
  // The normal is turned to point upwards whatever the vertex order; one with a z of 0 keeps the
  // direction that the order gives.
  if (n[2] < 0.0f)
    for (f32& v : n) v = -v;
  nav_store_vec(out, {n[0], n[1], n[2], 0.0f});
}
GUEST_FUNCTION(res_tri_normal, 0x138d60)

u32 res_nbrlist_entry(GuestContext&, u32 list, s32 t) {
  if (t < 0 || t >= s32(mem_load32(list + NNL_COUNT))) return 0;
  return mem_load32(list + NNL_FIRST) + NAV_NEIGHBOUR_BYTES * u32(t);
}
GUEST_FUNCTION(res_nbrlist_entry, 0x137290)

u32 res_edgetab_entry(GuestContext&, u32 table, s32 from, s32 to) {
  // One byte for each pair, with `from` as the row and `to` as the column: in a table for 5
  // triangles, from 2 to 3 is byte 13. Neither index is checked here.
  return mem_load32(table + NET_TABLE) + u32(from) * mem_load32(table + NET_COUNT) + u32(to);
}
GUEST_FUNCTION(res_edgetab_entry, 0x138ae0)

s32 res_next_tri(GuestContext& c, u32 table, s32 from, s32 to) {
  if (from == to) return from;
  // The byte must be read as signed, since 0xff stands for -1, no way from one triangle to the
  // other. Other values are the number of the edge to cross.
  const s32 e = s8(mem_load8(res_edgetab_entry(c, table, from, to)));
  if (e == -1) return -1;
  const u32 triple = res_nbrlist_entry(c, mem_load32(table + NET_NBRS), from);
  if (triple == 0) return -1;
  if (e < 0 || e > 2) return -1;
  // The edge number picks one of the three neighbour words of `from`. The word is returned as it
  // is, so a negative one, which names no neighbour, reaches the caller.
  return s32(mem_load32(triple + 4 * u32(e)));
}
GUEST_FUNCTION(res_next_tri, 0x138b00)

}  // namespace guest

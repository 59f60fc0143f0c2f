// The view frustum: its view-space shape from a field of view or a screen rectangle, the world
// corners, bounding box, planes and box-corner selectors for a view-to-world matrix, the 2D
// silhouette lines along each axis, and the sphere and box visibility tests.
#include <cfloat>
#include <cmath>

#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "runtime/host/diag.h"

namespace guest {

namespace frustum_detail {

using namespace vu0;

// All functions work on one frustum record in guest memory, addressed by these offsets.
// view_set_fov or view_set_from_rect first writes the view-space corners and centre;
// view_update_planes then derives the world corners, bounds, planes and silhouette lines from them
// and a matrix. The sphere and box tests only read those results, so the record must be rebuilt
// after a change of shape or matrix. Planes and lines are both positive on the outside and
// negative within. A box test goes from cheap to costly: bounding boxes, then planes, then
// silhouettes.
constexpr u32 CORNERS = 0, CENTRE = 128, BOX_MIN = 144, BOX_MAX = 160, WORLD = 176;
constexpr u32 WORLD_CENTRE = 304, PLANES = 320, SELECTORS = 416, SHAPE = 440;
// Each block holds six lines of 16 bytes, six corner indices from byte 96 and the count at byte
// 120. The three blocks end at 464 + 3 * 128 = 848, where the fields used by polygon clipping
// begin, so they cannot grow.
constexpr u32 SILHOUETTES = 464, SIL_BLOCK = 128, SIL_CORNERS = 96, SIL_COUNT = 120;
// Tables in the game's executable.
constexpr u32 TABLE_BOX_CORNERS = 0x373140, TABLE_AXIS_PAIRS = 0x3731c0;
constexpr u32 TABLE_PLANE_CORNERS = 0x3731e0, TABLE_EDGE_PLANES = 0x373230;
constexpr u32 TABLE_EDGE_CORNERS = 0x373290;
// Two neighbouring planes whose components along an axis differ by less than this count as facing
// the same way, so rounding around zero makes no false silhouette edge.
constexpr f32 SAME_NORMAL = 0.0001f;  // 0x38d1b717

// n.xyz . p + n.w, the value of a plane at a point.
inline f32 plane_at(GuestContext& c, u32 t, u32 plane, u32 p) {
  dot(c, t, plane, p);
  vaddbc(c, X, t, t, plane, BW);
  return lane(c, t, 0);
}
inline void store_vec(u32 a, f32 x, f32 y, f32 z, f32 w) {
  mem_storef(a, x), mem_storef(a + 4, y), mem_storef(a + 8, z), mem_storef(a + 12, w);
}
inline f32 coord(u32 vec, u32 i) { return mem_loadf(vec + 4 * i); }

// The frustum's tables are game data: a corner index names one of the 8 corners, a plane index
// one of the 6 planes, a coordinate one of x, y, z. A table entry past them names nothing, and
// what it would build is left out (one line).
inline bool table_index(u32 index, u32 count) {
  if (index < count) return true;
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[frustum] table index %u of %u: left out\n", index, count);
  return false;
}
// Lines along one axis a record holds; more than its six slots is none of them.
constexpr u32 SIL_LINES = 6;

// VU0 data memory through vi1: VSQI / VLQI.
inline void set_vi(GuestContext& c, u32 vi, u32 v) { vu0_macro_ctc2(c, vi, v); }
// Both instructions advance the address register by one quadword after the access, so a run of
// stores needs its start set only once.
inline void vsqi(GuestContext& c, u32 fs, u32 vi) { op2(c, VU0_SQI, XYZW, fs, vi); }
inline void vlqi(GuestContext& c, u32 ft, u32 vi) { op2(c, VU0_LQI, XYZW, vi, ft); }

// Row-vector transform of a view-space point with the perspective divide, w = 1.
inline void transform(GuestContext& c, u32 out, u32 p) {
  lqc2(c, 5, p);
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddabc(c, XYZW, 3, 5, BZ);
  // The translation row is multiplied by vf0.w, which is 1, and not by the point's own w: the
  // stored corners have w = 0 and must still move with the matrix.
  vmaddbc(c, XYZW, out, 4, 0, BW);
  vdiv(c, 0, BW, out, BW);
  vwaitq(c);
  vmove(c, W, out, 0);
  vmulq(c, XYZ, out, out);
}

}  // namespace frustum_detail

void view_set_fov(GuestContext& c, u32 f, f32 fov, f32 ha, f32 vb, f32 near, f32 far) {
  using namespace frustum_detail;
  // Depth runs along y, width along x and height along z. The half width at a depth is depth *
  // tan(fov / 2) * ha: with a tangent of 1, near = 1 and ha = 1.5, the near face reaches from -1.5
  // to 1.5.
  f32 t = tanf(c, fpu_mul(fov, 0.5f));
  f32 a = fpu_mul(near, t);
  f32 xn = fpu_mul(a, ha), zn = fpu_mul(vb, a);
  f32 b = fpu_mul(far, t);
  f32 xf = fpu_mul(ha, b), zf = fpu_mul(vb, b);
  // Corners 0 to 3 go round the near face and 4 to 7 round the far face in the same order, so i
  // and i + 4 are the ends of one side edge. The index tables and view_set_from_rect depend on
  // this numbering.
  const f32 corners[8][3] = {{fpu_neg(xn), near, zn}, {xn, near, zn},
                             {xn, near, fpu_neg(zn)}, {fpu_neg(xn), near, fpu_neg(zn)},
                             {fpu_neg(xf), far, zf}, {xf, far, zf},
                             {xf, far, fpu_neg(zf)}, {fpu_neg(xf), far, fpu_neg(zf)}};
  for (u32 i = 0; i < 8; ++i)
    store_vec(f + CORNERS + 16 * i, corners[i][0], corners[i][1], corners[i][2], 0.0f);
  // The middle of the depth range: near = 1 and far = 101 give 51.
  store_vec(f + CENTRE, 0.0f, fpu_acc_madd(near, fpu_sub(far, near), 0.5f), 0.0f, 0.0f);
  mem_storef(f + SHAPE, fov);
  mem_storef(f + SHAPE + 4, ha);
  mem_storef(f + SHAPE + 8, vb);
}
GUEST_FUNCTION(view_set_fov, 0x1afc30)

void view_set_from_rect(GuestContext& c, u32 f, u32 r1, u32 r2, u32 dirs, f32 near_scale,
                        f32 far_scale) {
  using namespace frustum_detail;
  for (u32 i = 0; i < 4; ++i) {
    lqc2(c, 1, dirs + 16 * i);
    set_x(c, 2, near_scale);
    vmulbc(c, XYZ, 1, 1, 2, BX);
    sqc2(c, 1, f + CORNERS + 16 * i);
  }
  // Dividing by y brings both rectangle corners to depth 1, where x and z can be combined into
  // four far corners; far_scale then carries them out to their depth.
  f32 k1 = fpu_div(1.0f, coord(r1, 1)), k2 = fpu_div(1.0f, coord(r2, 1));
  f32 p1x = fpu_mul(coord(r1, 0), k1), p1z = fpu_mul(coord(r1, 2), k1);
  f32 p2x = fpu_mul(coord(r2, 0), k2), p2z = fpu_mul(coord(r2, 2), k2);
  f32 far[4][2] = {{p1x, p2z}, {p2x, p2z}, {p2x, p1z}, {p1x, p1z}};
  for (u32 i = 0; i < 4; ++i) {
    u32 limit = dirs + 16 * (4 + i);
    if (far[i][0] > std::fabs(coord(limit, 0))) far[i][0] = coord(limit, 0);
    if (far[i][1] > std::fabs(coord(limit, 2))) far[i][1] = coord(limit, 2);
    store_vec(f + CORNERS + 16 * (4 + i), fpu_mul(far[i][0], far_scale),
              fpu_mul(1.0f, far_scale), fpu_mul(far[i][1], far_scale), 0.0f);
  }
  vsub(c, XYZW, 3, 0, 0);
  for (u32 i = 0; i < 8; ++i) {
    lqc2(c, 4, f + CORNERS + 16 * i);
    vadd(c, XYZ, 3, 3, 4);
  }
  // The sum of eight corners times 1/8 is their average.
  set_x(c, 4, 0.125f);
  vmulbc(c, XYZ, 3, 3, 4, BX);
  sqc2(c, 3, f + CENTRE);
  // Side edges c7-c3, c4-c0, c6-c2, c5-c1, normalised.
  const u32 ends[4][2] = {{7, 3}, {4, 0}, {6, 2}, {5, 1}};
  for (u32 e = 0; e < 4; ++e) {
    lqc2(c, 5, f + CORNERS + 16 * ends[e][0]);
    lqc2(c, 6, f + CORNERS + 16 * ends[e][1]);
    vsub(c, XYZ, 7 + e, 5, 6);
    normalize_xyz(c, 7 + e, 1);
  }
  f32 l = dot(c, 1, 7, 8), r = dot(c, 1, 9, 10);
  // This slot receives the larger cosine between paired side edges, that is, the one for the
  // smaller angle, whereas view_set_fov stores the field of view itself here. A reader of the
  // shape must know which function filled it.
  mem_storef(f + SHAPE, r >= l ? r : l);
  mem_storef(f + SHAPE + 4, fpu_div(fpu_sub(coord(r2, 0), coord(r1, 0)),
                                    fpu_sub(coord(r2, 2), coord(r1, 2))));
  mem_storef(f + SHAPE + 8, 1.0f);
}
GUEST_FUNCTION(view_set_from_rect, 0x1afe30)

void view_build_volume(GuestContext& c, u32 f, u32 m) {
  using namespace frustum_detail;
  // Starting from inverted extremes lets the first corner replace both bounds.
  store_vec(f + BOX_MIN, FLT_MAX, FLT_MAX, FLT_MAX, 0.0f);
  store_vec(f + BOX_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f);
  lqc2(c, 9, f + BOX_MIN);
  lqc2(c, 10, f + BOX_MAX);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  for (u32 i = 0; i < 8; ++i) {
    transform(c, 11, f + CORNERS + 16 * i);
    vmini(c, XYZ, 9, 9, 11);
    vmax(c, XYZ, 10, 10, 11);
    sqc2(c, 11, f + WORLD + 16 * i);
  }
  // The bounds are stored before the plane loop, which reuses vf9 and vf10.
  sqc2(c, 9, f + BOX_MIN);
  sqc2(c, 10, f + BOX_MAX);
  transform(c, 11, f + CENTRE);
  sqc2(c, 11, f + WORLD_CENTRE);

  for (u32 k = 0; k < 6; ++k) {
    u32 tri = TABLE_PLANE_CORNERS + 12 * k;
    u32 i0 = mem_load32(tri), i1 = mem_load32(tri + 4), i2 = mem_load32(tri + 8);
    if (!table_index(i0, 8) || !table_index(i1, 8) || !table_index(i2, 8)) {
      store_vec(f + PLANES + 16 * k, 0.0f, 0.0f, 0.0f, 0.0f);  // a plane that tests nothing
      // With a zero plane both distances in view_test_box are 0: it rejects nothing, but it also
      // keeps a box from being reported as fully inside.
      mem_store32(f + SELECTORS + 4 * k, 0);
      continue;
    }
    lqc2(c, 5, f + WORLD + 16 * i0);
    lqc2(c, 6, f + WORLD + 16 * i1);
    lqc2(c, 7, f + WORLD + 16 * i2);
    // The order of the three table corners decides which way the normal points. The tests read a
    // positive value as outside, so it has to point outwards.
    vsub(c, XYZ, 8, 6, 7);
    vsub(c, XYZ, 9, 6, 5);
    cross(c, 10, 8, 9);
    normalize_xyz(c, 10, 11);
    vsub(c, XYZ, 11, 0, 10);
    dot(c, 11, 11, 5);
    vmr32(c, W, 10, 11);  // w lane <- the sum in x
    sqc2(c, 10, f + PLANES + 16 * k);
    f32 lo = FLT_MAX, hi = -FLT_MAX;
    for (u32 j = 0; j < 8; ++j) {
      lqc2(c, 13, TABLE_BOX_CORNERS + 16 * j);
      // Finds which box corner lies furthest inside and which furthest outside for this normal.
      // The plane's w shifts all eight values alike and does not affect the choice. The low half
      // of the selector keeps the lowest corner, the high half the highest, and a tie keeps the
      // first one found.
      f32 e = plane_at(c, 14, 10, 13);
      if (e < lo) lo = e, mem_store16(f + SELECTORS + 4 * k, u16(j));
      if (e > hi) hi = e, mem_store16(f + SELECTORS + 4 * k + 2, u16(j));
    }
  }
}
GUEST_FUNCTION(view_build_volume, 0x1b0130)

void view_build_silhouettes(GuestContext& c, u32 f) {
  using namespace frustum_detail;
  const u32 w = f + WORLD_CENTRE;
  for (u32 a = 0; a < 3; ++a) {
    const u32 block = f + SILHOUETTES + SIL_BLOCK * a;
    // p and q are the two axes left when looking along axis a. view_test_box has the same pairs
    // written out, so the two must agree.
    const u32 p = mem_load32(TABLE_AXIS_PAIRS + 8 * a), q = mem_load32(TABLE_AXIS_PAIRS + 8 * a + 4);
    mem_store32(block + SIL_COUNT, 0);
    if (!table_index(p, 3) || !table_index(q, 3)) continue;
    for (u32 e = 0; e < 12; ++e) {
      u32 ka = mem_load32(TABLE_EDGE_PLANES + 8 * e), kb = mem_load32(TABLE_EDGE_PLANES + 8 * e + 4);
      const u32 ia = mem_load32(TABLE_EDGE_CORNERS + 8 * e),
                ib = mem_load32(TABLE_EDGE_CORNERS + 8 * e + 4);
      if (!table_index(ka, 6) || !table_index(kb, 6) || !table_index(ia, 8) || !table_index(ib, 8))
        continue;
      f32 na = coord(f + PLANES + 16 * ka, a), nb = coord(f + PLANES + 16 * kb, a);
      if (std::fabs(fpu_sub(na, nb)) < SAME_NORMAL) nb = na;
      // An edge is on the outline only where one neighbouring plane faces along the axis and the
      // other does not.
      if ((na < 0.0f) == (nb < 0.0f)) continue;
      u32 ca = f + WORLD + 16 * ia;
      u32 cb = f + WORLD + 16 * ib;
      u32 count = mem_load32(block + SIL_COUNT);
      u32 slot = block + 16 * count;
      // The 2D edge turned by a right angle: a step of (dp, dq) gives the normal (-dq, dp).
      mem_storef(slot, fpu_sub(coord(ca, q), coord(cb, q)));
      mem_storef(slot + 4, fpu_sub(coord(cb, p), coord(ca, p)));
      // The third lane must be 0 while the vector is normalised, so that only the 2D length
      // counts; the line's offset takes its place afterwards.
      mem_storef(slot + 8, 0.0f);
      lqc2(c, 1, slot);
      normalize_xyz(c, 1, 3);
      sqc2(c, 1, slot);
      f32 n1 = coord(slot, 0), n2 = coord(slot, 1);
      f32 d = fpu_neg(fpu_add(fpu_mul(coord(ca, q), n2), fpu_mul(coord(ca, p), n1)));
      mem_storef(slot + 8, d);
      f32 s = fpu_add(fpu_add(fpu_mul(n2, coord(w, q)), fpu_mul(n1, coord(w, p))), d);
      // The frustum's centre must be on the negative side, so a line facing the other way is
      // reversed along with its offset.
      if (s > 0.0f) {
        n1 = fpu_neg(n1), n2 = fpu_neg(n2), d = fpu_neg(d);
        mem_storef(slot, n1), mem_storef(slot + 4, n2), mem_storef(slot + 8, d);
      }
      f32 lo = FLT_MAX;
      for (u32 j = 0; j < 8; ++j) {
        u32 sj = TABLE_BOX_CORNERS + 16 * j;
        f32 v = fpu_add(fpu_add(fpu_mul(n1, coord(sj, p)), fpu_mul(n2, coord(sj, q))), d);
        if (v < lo) lo = v, mem_store32(block + SIL_CORNERS + 4 * count, j);
      }
      mem_store32(block + SIL_COUNT, count + 1);
      // The slots are full after six lines; another would run into the corner indices.
      if (count + 1 == 6) break;
      guest_back_edge(c, 0x1b0390);
    }
  }
}
GUEST_FUNCTION(view_build_silhouettes, 0x1b0390)

void view_update_planes(GuestContext& c, u32 f, u32 m) {
  // The silhouettes read the planes, world corners and world centre, so the volume has to be built
  // first.
  view_build_volume(c, f, m);
  view_build_silhouettes(c, f);
}
GUEST_FUNCTION(view_update_planes, 0x1b0360)

s32 view_test_sphere(GuestContext& c, u32 f, u32 centre, f32 radius) {
  using namespace frustum_detail;
  lqc2(c, 2, centre);
  for (u32 k = 0; k < 6; ++k) {
    lqc2(c, 1, f + PLANES + 16 * k);
    // The normals have unit length, so the value is a true distance: 3 outside with radius 2 is
    // rejected, while exactly 2 still passes. A sphere near a frustum corner can pass all six
    // planes without touching the volume.
    if (plane_at(c, 3, 1, 2) > radius) return 0;
  }
  return 1;
}
GUEST_FUNCTION(view_test_sphere, 0x1b0650)

s32 view_test_box(GuestContext& c, u32 f, u32 bmin, u32 bmax, u32 flags) {
  using namespace frustum_detail;
  lqc2(c, 1, bmin);
  lqc2(c, 2, bmax);
  lqc2(c, 3, f + BOX_MIN);
  lqc2(c, 4, f + BOX_MAX);
  // Writing to vf0 changes no register but still sets the sign flags: 0x80 for x, 0x40 for y and
  // 0x20 for z. They must be read before the next vector operation replaces them.
  vsub(c, XYZ, 0, 4, 1);  // volume max - box min: signs only
  u32 above = c.vi[VI_MAC] & 0xe0;
  vsub(c, XYZ, 0, 2, 3);  // box max - volume min
  u32 below = c.vi[VI_MAC] & 0xe0;
  if (above != 0 || below != 0) {
    // Reports the sides on which the bounding boxes miss each other: bit 0 below in y, 1 above in
    // y, 2 above in z, 3 above in x, 4 below in z and 5 below in x.
    u32 w = (below & 0x40 ? 1 : 0) | (above & 0x40 ? 2 : 0) | (above & 0x20 ? 4 : 0) |
            (above & 0x80 ? 8 : 0) | (below & 0x20 ? 16 : 0) | (below & 0x80 ? 32 : 0);
    mem_store32(flags, w);
    return 0;
  }
  mem_store32(flags, 0);
  // The eight corners into VU0 data memory 0..7: bit 0 x, bit 1 y, bit 2 z from the maximum.
  set_vi(c, 1, 0);
  for (u32 j = 0; j < 8; ++j) {
    vmove(c, XYZW, 5, 1);
    if (j & 1) vmove(c, X, 5, 2);
    if (j & 2) vmove(c, Y, 5, 2);
    if (j & 4) vmove(c, Z, 5, 2);
    vsqi(c, 5, 1);
  }
  u32 inside = 0;
  for (u32 k = 0; k < 6; ++k) {
    u32 sel = mem_load32(f + SELECTORS + 4 * k);
    // A selector of 0x00030004 picks corner 4 as the innermost, with z from the maximum, and
    // corner 3 as the outermost, with x and y from the maximum.
    set_vi(c, 1, sel & 7);  // a selector names one of the eight corners
    set_vi(c, 2, (sel >> 16) & 7);
    vlqi(c, 5, 1);
    vlqi(c, 6, 2);
    lqc2(c, 7, f + PLANES + 16 * k);
    f32 dmin = plane_at(c, 8, 7, 5), dmax = plane_at(c, 9, 7, 6);
    // If even the innermost corner is outside one plane, the whole box is.
    if (dmin > 0.0f) return 0;
    if (dmax < 0.0f)
      ++inside;
    else
      mem_store32(flags, mem_load32(flags) | 0x40);
    // One shift per plane brings the mark of plane k down to bit k: plane 0 is shifted six times,
    // from 0x40 to 1, and plane 5 once, to 0x20. The bits are in place only after all six planes.
    mem_store32(flags, mem_load32(flags) >> 1);
  }
  // A box inside all six planes needs no silhouette test. The result 2 means fully inside, 1 means
  // not ruled out, and 0 means outside.
  if (inside == 6) {
    mem_store32(flags, 0);
    return 2;
  }
  // Silhouettes: the corner furthest inside each line, seen along each axis.
  const u32 first[3] = {1, 0, 0}, second[3] = {2, 2, 1};
  for (u32 a = 0; a < 3; ++a) {
    u32 block = f + SILHOUETTES + SIL_BLOCK * a;
    s32 count = s32(mem_load32(block + SIL_COUNT));
    if (count > s32(SIL_LINES)) count = 0;  // no build gives more: the record holds no lines
    for (s32 m = 0; m < count; ++m) {
      set_vi(c, 1, mem_load32(block + SIL_CORNERS + 4 * u32(m)) & 7);
      vlqi(c, 5, 1);
      u32 slot = block + 16 * u32(m);
      f32 e = fpu_add(fpu_add(fpu_mul(coord(slot, 0), lane(c, 5, int(first[a]))),
                              fpu_mul(coord(slot, 1), lane(c, 5, int(second[a])))),
                      coord(slot, 2));
      // This removes boxes that straddle several planes near a frustum edge yet lie wholly beyond
      // its outline when seen along one axis.
      if (e > 0.0f) return 0;
      guest_back_edge(c, 0x1b06c0);
    }
  }
  return 1;
}
GUEST_FUNCTION(view_test_box, 0x1b06c0)

}  // namespace guest

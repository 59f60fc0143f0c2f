// The constraint kinds: construction, the setters the builds wire points with, the relax
// operations the relaxation runs twice per frame, and the matching operations behind the
// record queries. The carried object of an attachment is a scene object inside the constraint.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script/script.h"

namespace guest {
namespace constraints_detail {

// Builds, wires and solves the constraints that hold soft-body points in place, with their state
// kept in guest memory at record offsets. A constructor lays down an unlinked record, and setters
// then store its points, key and parameters. The relax operations load point positions into vector
// registers, correct them and write them straight back, so a later constraint works on what
// earlier ones left. The key names the owning record: collisions use it to find that record's
// distance constraints, pins to fetch its transform. A constraint's handle has to be in place
// before its points are bound, because binding passes it to the point.
inline u32 point_a(u32 r) { return mem_load32(r + SCON_POINT); }
// A constraint's point word of 0 (a point its build did not find) names no point: it matches
// nothing and its constraint moves nothing.
inline bool owned_tagged(u32 p, u32 key, u32 tag) {
  return p != 0 && mem_load32(p + SPT_OWNER) == key && mem_load32(p + SPT_TAG) == tag;
}
inline f32 mass(u32 p) { return mem_loadf(p + SPT_MASS); }

// vf1 = a.xyz, vf2 = b.xyz from two points' positions.
inline void load_pair(GuestContext& c, u32 a, u32 b) {
  vu0::lqc2(c, 1, a + SPT_POSITION);
  vu0::lqc2(c, 2, b + SPT_POSITION);
}
// Puts a scalar in the x lane, from which the BX multiplies spread it over x, y and z.
inline void vset_x(GuestContext& c, u32 reg, f32 v) { vu0::set_x(c, reg, v); }

}  // namespace constraints_detail

using namespace constraints_detail;
using namespace vu0;

u32 soft_construct(GuestContext&, u32 r) {
  mem_store32(r + SCON_VTABLE, SCON_VT_BASE);
  // Handle and key start at -1 rather than 0, since 0 is a valid handle: rec_handle_resolve turns
  // 0 into the kind-0 record but gives 0 for -1, whose upper half is neither 0 nor 1.
  mem_store32(r + SCON_HANDLE, u32(-1));
  mem_store32(r + SCON_KEY, u32(-1));
  for (u32 f : {SCON_POINT, SCON_NEXT, SCON_PREV}) mem_store32(r + f, 0);
  return r;
}
GUEST_FUNCTION(soft_construct, 0x245660)

u32 soft_collide_construct(GuestContext& c, u32 r) {
  soft_construct(c, r);
  // Has to follow soft_construct, which writes the base table into the same word.
  mem_store32(r + SCON_VTABLE, SCON_VT_COLLIDE);
  mem_store32(r + SCON_COLL_COUNT, 0);
  return r;
}
GUEST_FUNCTION(soft_collide_construct, 0x245330)

u32 soft_bone_construct(GuestContext& c, u32 r) {
  soft_construct(c, r);
  mem_store32(r + SCON_VTABLE, SCON_VT_ATTACH);
  obj_constructor(c, r + SCON_ATT_EMBEDDED);
  // The pointer refers into this very record, so a constraint copied to another address would
  // still name the old object. The other attachment operations reach the object through this word.
  mem_store32(r + SCON_ATT_OBJECT, r + SCON_ATT_EMBEDDED);
  return r;
}
GUEST_FUNCTION(soft_bone_construct, 0x245190)

void soft_bind_point(GuestContext& c, u32 r, u32 point) {
  // A zero point is stored too, which clears an earlier binding, but the key then keeps its old
  // value.
  mem_store32(r + SCON_POINT, point);
  if (point == 0) return;
  softpt_link_add(c, point, mem_load32(r + SCON_HANDLE));
  mem_store32(r + SCON_KEY, mem_load32(point + SPT_OWNER));
}
GUEST_FUNCTION(soft_bind_point, 0x2456c0)

void soft_dist_bind(GuestContext& c, u32 r, u32 point, u32 tag, f32 rest) {
  mem_storef(r + SCON_DIST_REST, rest);
  mem_store32(r + SCON_DIST_TAG, tag);
  // The key is left alone here: it comes from the first point, through soft_bind_point. The tag
  // belongs to the constraint itself and is what soft_dist_set_rest compares.
  mem_store32(r + SCON_DIST_POINT_B, point);
  if (point != 0) softpt_link_add(c, point, mem_load32(r + SCON_HANDLE));
}
GUEST_FUNCTION(soft_dist_bind, 0x245c40)

void soft_pin_set(GuestContext&, u32 r, u32 target, u32 key, u32 tag) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(r + SCON_PIN_TARGET + k, mem_load32(target + k));
  mem_store32(r + SCON_PIN_TAG, tag);
  mem_store32(r + SCON_KEY, key);
}
GUEST_FUNCTION(soft_pin_set, 0x245de0)

// The record holds 16 collider pointers; more would overwrite the next constraint in the pool,
// so further colliders are not taken.
void soft_collide_add(GuestContext&, u32 r, u32 collider, u32 key) {
  const u32 n = mem_load32(r + SCON_COLL_COUNT);
  // With n = 15 the collider goes in slot 15 and the count becomes 16; the next call finds n = 16
  // and stores no collider.
  if (n < SCON_COLL_MAX) {
    mem_store32(r + SCON_COLL_LIST + 4 * n, collider);
    mem_store32(r + SCON_COLL_COUNT, n + 1);
  }
  // Written even when the list is full, so the last caller's key decides whose distance
  // constraints soft_collide_relax tests.
  mem_store32(r + SCON_KEY, key);
}
GUEST_FUNCTION(soft_collide_add, 0x245370)

u32 soft_bone_bind(GuestContext& c, u32 r, u32 owner, u32 word) {
  const u32 obj = mem_load32(r + SCON_ATT_OBJECT);
  return obj_vcall<u32>(c, obj, SCON_ATT_SLOT_BIND, mem_load32(owner + 96), word);
}
GUEST_FUNCTION(soft_bone_bind, 0x2451e0)

void soft_bone_snap(GuestContext&, u32 r) {
  const u32 obj = mem_load32(r + SCON_ATT_OBJECT), p = point_a(r);
  if (p == 0) return;
  for (u32 k = 0; k < 16; k += 4) {
    // Position and previous position receive the same words, so no difference between the two is
    // left after a snap.
    const u32 v = mem_load32(obj + GOBJ_POSITION + k);
    mem_store32(p + SPT_POSITION + k, v);
    mem_store32(p + SPT_PREVIOUS + k, v);
  }
}
GUEST_FUNCTION(soft_bone_snap, 0x245200)

u32 soft_bone_forward(GuestContext& c, u32 r) {
  const u32 obj = mem_load32(r + SCON_ATT_OBJECT);
  return obj_vcall<u32>(c, obj, SCON_ATT_SLOT_FORWARD);
}
GUEST_FUNCTION(soft_bone_forward, 0x245220)

void soft_bone_move(GuestContext& c, u32 r, u32 m) {
  const u32 obj = mem_load32(r + SCON_ATT_OBJECT);
  GuestFrame frame(c, 64);
  const u32 w = frame.at(0);
  // The product is formed in a scratch copy, so the object's matrix changes only through
  // obj_set_matrix. Here m is a relative move applied on top of the present matrix, not a new
  // placement.
  for (u32 k = 0; k < 64; k += 4) mem_store32(w + k, mem_load32(obj + GOBJ_MATRIX + k));
  mat4_mul_inplace(c, w, m);
  obj_set_matrix(c, obj, w);
  // Called last, so the object's own handler runs after the new matrix has been set.
  obj_vcall<void>(c, obj, SCON_ATT_SLOT_MOVED);
}
GUEST_FUNCTION(soft_bone_move, 0x245240)

u32 soft_match_point(GuestContext&, u32 r, u32 key, u32 tag) {
  return owned_tagged(point_a(r), key, tag) ? 1 : 0;
}
GUEST_FUNCTION(soft_match_point, 0x245690)

u32 soft_match_pair(GuestContext&, u32 r, u32 key, u32 tag) {
  // Serves constraints that keep their second point in SCON_PAIR_POINT_B, the word the weld and
  // rung operations read; either end may match.
  return owned_tagged(point_a(r), key, tag) || owned_tagged(mem_load32(r + SCON_PAIR_POINT_B), key, tag) ? 1 : 0;
}
GUEST_FUNCTION(soft_match_pair, 0x245910, 0x2459f0)

u32 soft_dist_match(GuestContext&, u32 r, u32 key, u32 tag) {
  // Compares the tags of the two points, whereas soft_dist_set_rest compares the constraint's own
  // tag.
  return owned_tagged(point_a(r), key, tag) || owned_tagged(mem_load32(r + SCON_DIST_POINT_B), key, tag) ? 1 : 0;
}
GUEST_FUNCTION(soft_dist_match, 0x245c80)

u32 soft_dist_set_rest(GuestContext&, u32 r, u32 key, u32 tag, f32 length) {
  if (point_a(r) == 0) return 0;
  if (mem_load32(point_a(r) + SPT_OWNER) != key || mem_load32(r + SCON_DIST_TAG) != tag) return 0;
  mem_storef(r + SCON_DIST_REST, length);
  // A walk such as first_answer stops at the first non-zero answer, so among constraints sharing a
  // tag only the first in the list is changed.
  return 1;
}
GUEST_FUNCTION(soft_dist_set_rest, 0x245da0)

u32 soft_pin_set_target(GuestContext&, u32 r, u32 key, u32 tag, u32 vec) {
  if (point_a(r) == 0) return 0;
  if (mem_load32(point_a(r) + SPT_OWNER) != key || mem_load32(r + SCON_PIN_TAG) != tag) return 0;
  for (u32 k = 0; k < 16; k += 4) mem_store32(r + SCON_PIN_TARGET + k, mem_load32(vec + k));
  return 1;
}
GUEST_FUNCTION(soft_pin_set_target, 0x245e60)

// d = A - B, f = (|d| - L) / |d|; each point moves by its share of d x f, the heavier less.
void soft_dist_relax(GuestContext& c, u32 r) {
  const u32 a = point_a(r), b = mem_load32(r + SCON_DIST_POINT_B);
  if (a == 0 || b == 0) return;
  load_pair(c, a, b);
  vsub(c, XYZ, 3, 1, 2);
  const f32 l = length(c, 4, 3);
  // Negative when the points are closer than the rest length, which turns the pull into a push.
  // With |d| = 10, L = 8 and masses 1 and 3, f = 0.2; A moves by 0.15 d (1.5 units) and B by 0.05
  // d (0.5 units), leaving them 8 apart.
  const f32 f = fpu_div(fpu_sub(l, mem_loadf(r + SCON_DIST_REST)), l);
  const f32 ma = mass(a), mb = mass(b), total = fpu_add(ma, mb);
  vset_x(c, 5, fpu_mul(f, fpu_sub(1.0f, fpu_div(ma, total))));
  vmulbc(c, XYZ, 6, 3, 5, BX);
  vsub(c, XYZ, 1, 1, 6);
  vset_x(c, 5, fpu_mul(f, fpu_sub(1.0f, fpu_div(mb, total))));
  vmulbc(c, XYZ, 6, 3, 5, BX);
  vadd(c, XYZ, 2, 2, 6);
  sqc2(c, 1, a + SPT_POSITION);
  sqc2(c, 2, b + SPT_POSITION);
}
GUEST_FUNCTION(soft_dist_relax, 0x245ce0)

namespace constraints_detail {

// p = C + (p - C) x (r / |p - C|) when p lies inside the sphere; vf7 = C, vf8.x = r.
void push_out(GuestContext& c, u32 p, f32 radius) {
  lqc2(c, 9, p + SPT_POSITION);
  vsub(c, XYZ, 10, 9, 7);
  const f32 sq = dot(c, 11, 10, 10);
  // Squared lengths settle the common miss without a root. A point exactly on the surface counts
  // as outside and stays put. With r = 2 and p 0.5 from the centre, the scale is 4 and p lands 2
  // away.
  if (!(sq < fpu_mul(radius, radius))) return;
  const f32 l = length(c, 11, 10);
  vset_x(c, 11, fpu_div(radius, l));
  vmulbc(c, XYZ, 10, 10, 11, BX);
  vadd(c, XYZ, 9, 7, 10);
  sqc2(c, 9, p + SPT_POSITION);
}

}  // namespace constraints_detail

void soft_collide_relax(GuestContext& c, u32 r) {
  const u32 n = mem_load32(r + SCON_COLL_COUNT);
  for (u32 i = 0; i < n && i < SCON_COLL_MAX; ++i) {
    // A fresh number for each collider makes the stamps of earlier ones stale, so points never
    // need clearing between passes. The counter is shared by all collision constraints, which
    // keeps their stamps apart as well.
    const u32 counter = mem_load32(SOFT_VISIT_COUNTER) + 1;
    mem_store32(SOFT_VISIT_COUNTER, counter);
    const u32 k = mem_load32(r + SCON_COLL_LIST + 4 * i);
    if (k == 0) continue;
    // C = centre x world matrix, as a point.
    lqc2(c, 12, k + GOBJ_MATRIX);
    lqc2(c, 13, k + GOBJ_MATRIX + 16);
    lqc2(c, 14, k + GOBJ_MATRIX + 32);
    lqc2(c, 15, k + GOBJ_MATRIX + 48);
    lqc2(c, 16, k + COLL_CENTRE);
    vmulabc(c, XYZW, 12, 16, BX);
    vmaddabc(c, XYZW, 13, 16, BY);
    vmaddabc(c, XYZW, 14, 16, BZ);
    // The constant 1 adds the translation row in full, whatever the centre's own w holds. The
    // result stays in vf7 for the whole inner loop and is what push_out expects there, so the loop
    // must not reuse that register.
    vmaddbc(c, XYZW, 7, 15, 0, BW);  // vf0.w = 1
    const f32 radius = mem_loadf(k + COLL_RADIUS);
    const u32 list = soft_table_find(c, SOFT_KIND_DIST, mem_load32(r + SCON_KEY));
    if (list == 0) continue;
    for (u32 d = mem_load32(list + SKL_FIRST); d != 0; d = mem_load32(d + SCON_NEXT), guest_back_edge(c, 0x2453a0)) {
      const u32 a = point_a(d), b = mem_load32(d + SCON_DIST_POINT_B);
      // The stamp goes on A alone: of several distance constraints starting at the same point,
      // only the first in the list is tested against this collider.
      if (a == 0 || b == 0 || mem_load32(a + SPT_STAMP) == counter) continue;
      mem_store32(a + SPT_STAMP, counter);
      load_pair(c, a, b);
      vsub(c, XYZ, 3, 2, 1);  // s = B - A
      const f32 l = length(c, 4, 3);
      vset_x(c, 4, fpu_div(1.0f, l));
      vmulbc(c, XYZ, 3, 3, 4, BX);  // u
      vsub(c, XYZ, 5, 7, 1);
      // Distance along the segment from A to the foot of the perpendicular from C. Beyond l the
      // nearest place is B, below 0 it is A, and in those cases only that end is pushed.
      const f32 t = dot(c, 6, 5, 3);
      if (t > l) {
        push_out(c, b, radius);
      } else if (t < 0.0f) {
        push_out(c, a, radius);
      } else {
        vset_x(c, 4, t);
        vmulbc(c, XYZ, 5, 3, 4, BX);
        vadd(c, XYZ, 5, 1, 5);     // Q = A + u x t
        vsub(c, XYZ, 5, 5, 7);     // Q - C
        const f32 sq = dot(c, 6, 5, 5);
        // Both ends receive the same shift, so the segment keeps its length and direction. With A
        // = (0, 0, 0), B = (10, 0, 0), C = (4, 1, 0) and r = 3, t is 4, Q - C is (0, -1, 0), and
        // both ends move by (0, -2, 0).
        if (!(sq < fpu_mul(radius, radius))) continue;
        const f32 lq = length(c, 6, 5);
        vset_x(c, 6, fpu_div(radius, lq));
        vmulbc(c, XYZ, 6, 5, 6, BX);
        vsub(c, XYZ, 6, 6, 5);     // (Q - C) x (r / |Q - C|) - (Q - C)
        vadd(c, XYZ, 1, 1, 6);
        vadd(c, XYZ, 2, 2, 6);
        sqc2(c, 1, a + SPT_POSITION);
        sqc2(c, 2, b + SPT_POSITION);
      }
    }
  }
}
GUEST_FUNCTION(soft_collide_relax, 0x2453a0)

void soft_pin_relax(GuestContext& c, u32 r) {
  // The key doubles as a record handle; one that resolves to nothing leaves the point where it is.
  const u32 rec = rec_handle_resolve(c, s32(mem_load32(r + SCON_KEY)));
  if (rec == 0) return;
  const u32 m = rec + PREC_TRANSFORM, p = point_a(r);
  if (p == 0) return;
  lqc2(c, 1, m);
  lqc2(c, 2, m + 16);
  lqc2(c, 3, m + 32);
  lqc2(c, 4, m + 48);
  // The target is held in the record's own frame and transformed on each call, so the pinned point
  // follows the record when its transform changes.
  lqc2(c, 5, r + SCON_PIN_TARGET);
  vmulabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddabc(c, XYZW, 3, 5, BZ);
  vmaddbc(c, XYZW, 6, 4, 0, BW);
  lqc2(c, 7, p + SPT_POSITION);
  // The point is placed outright, without regard to mass. Loading its old position first preserves
  // w, since only xyz is replaced.
  vmove(c, XYZ, 7, 6);
  sqc2(c, 7, p + SPT_POSITION);
}
GUEST_FUNCTION(soft_pin_relax, 0x245e00)

void soft_weld_relax(GuestContext& c, u32 r) {
  const u32 a = point_a(r), b = mem_load32(r + SCON_PAIR_POINT_B);
  if (a == 0 || b == 0) return;
  // Both points end at the same place for any g, because A - g d and B + (1 - g) d are equal when
  // d = A - B. With g = 0.25, A at x = 4 and B at 0 both land on 3.
  const f32 g = fpu_div(mass(a), fpu_add(mass(a), mass(b)));
  load_pair(c, a, b);
  vsub(c, XYZ, 3, 1, 2);  // A - B, with the old A
  vset_x(c, 4, g);
  vmulbc(c, XYZ, 5, 3, 4, BX);
  vsub(c, XYZ, 5, 1, 5);
  vset_x(c, 4, fpu_sub(1.0f, g));
  vmulbc(c, XYZ, 6, 3, 4, BX);
  vadd(c, XYZ, 2, 2, 6);
  sqc2(c, 5, a + SPT_POSITION);
  sqc2(c, 2, b + SPT_POSITION);
}
GUEST_FUNCTION(soft_weld_relax, 0x245970)

void soft_rung_relax(GuestContext& c, u32 r) {
  const u32 a = point_a(r), b = mem_load32(r + SCON_PAIR_POINT_B);
  if (a == 0 || b == 0) return;
  const u32 an = mem_load32(a + SPT_NEXT), bn = mem_load32(b + SPT_NEXT);
  // Both next points are needed before anything is written, so a rung at the end of either list
  // does not even correct its own width.
  if (an == 0 || bn == 0) return;
  load_pair(c, a, b);
  vsub(c, XYZ, 3, 2, 1);  // d = B - A
  const f32 l = length(c, 4, 3);
  // The error is split evenly, without masses: at length 10 and rest 8 the factor is 0.1, and each
  // end moves 1 unit inwards.
  vset_x(c, 4, fpu_mul(fpu_div(fpu_sub(l, mem_loadf(r + SCON_RUNG_REST)), l), 0.5f));
  vmulbc(c, XYZ, 3, 3, 4, BX);
  vadd(c, XYZ, 1, 1, 3);
  vsub(c, XYZ, 2, 2, 3);
  sqc2(c, 1, a + SPT_POSITION);
  sqc2(c, 2, b + SPT_POSITION);
  lqc2(c, 5, an + SPT_POSITION);
  lqc2(c, 6, bn + SPT_POSITION);
  // Measured from the moved A and B, with the lengths saved in la and lb because normalising below
  // discards them.
  vsub(c, XYZ, 7, 5, 1);
  vsub(c, XYZ, 8, 6, 2);
  const f32 la = length(c, 9, 7), lb = length(c, 9, 8);
  normalize_xyz(c, 7, 9);
  normalize_xyz(c, 8, 9);  // leaves vf2 as (1, 1, 1, 1): B comes back from memory
  // Relies on the store of vf2 further up, so what returns is the corrected B.
  lqc2(c, 2, b + SPT_POSITION);
  vadd(c, XYZ, 7, 7, 8);
  vset_x(c, 9, 0.5f);
  // The average of the two side directions. Both next points are set along it from their own end,
  // which makes the sides parallel; sides that already were keep their lengths.
  vmulbc(c, XYZ, 7, 7, 9, BX);  // w
  vset_x(c, 9, la);
  vmulbc(c, XYZ, 8, 7, 9, BX);
  vadd(c, XYZ, 5, 1, 8);
  vset_x(c, 9, lb);
  vmulbc(c, XYZ, 8, 7, 9, BX);
  vadd(c, XYZ, 6, 2, 8);
  sqc2(c, 5, an + SPT_POSITION);
  sqc2(c, 6, bn + SPT_POSITION);
}
GUEST_FUNCTION(soft_rung_relax, 0x245a50)

// The normal is left in vf1; a rung without its points (or A's next) has none: (0, 0, 0).
void soft_rung_normal(GuestContext& c, u32 r) {
  const u32 a = point_a(r), b = mem_load32(r + SCON_PAIR_POINT_B);
  // Reading 0 for a missing A lets the single test on n cover both A and its next point.
  const u32 n = a != 0 ? mem_load32(a + SPT_NEXT) : 0;
  if (b == 0 || n == 0) {
    vmove(c, XYZ, 1, 0);
    return;
  }
  lqc2(c, 3, a + SPT_POSITION);
  lqc2(c, 4, b + SPT_POSITION);
  lqc2(c, 5, n + SPT_POSITION);
  vsub(c, XYZ, 4, 4, 3);
  vsub(c, XYZ, 5, 5, 3);
  normalize_xyz(c, 4, 6);
  normalize_xyz(c, 5, 6);
  // Both edges are unit length, so the result's length is the sine of the angle between them: 1
  // for a right angle, 0.5 for 30 degrees.
  cross(c, 1, 4, 5);
}
GUEST_FUNCTION(soft_rung_normal, 0x245bd0)

}  // namespace guest

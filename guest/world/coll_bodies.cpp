// Collision bodies: the element initialiser of the body pool, the shape setters, the mesh bounds,
// the world data that follow the owner's matrix (recomputed only when it moved), the pool's
// hooks, and two operations of the body's owner class entered through its table.
#include <cfloat>
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/world/world_private.h"

namespace guest {

using namespace world;
using namespace coll_vec;

namespace world {

// VSQRT and VDIV as the body code issues them (through vf1 and vf2, result in Q).
f32 coll_vu_sqrt(GuestContext& c, f32 x) {
  vu0::set_x(c, 1, x);
  vu0::vsqrt(c, 1, vu0::BX);
  // On VU0 the root reaches Q some cycles after the instruction issues, so the wait must come
  // before the read.
  vu0::vwaitq(c);
  return vu0::q(c);
}

// The operands stay behind in the x fields of vf1 and vf2, so a caller cannot keep live values
// there across the call.
f32 coll_vu_div(GuestContext& c, f32 a, f32 b) {
  vu0::set_x(c, 1, a);
  vu0::set_x(c, 2, b);
  vu0::vdiv(c, 1, vu0::BX, 2, vu0::BX);
  vu0::vwaitq(c);
  return vu0::q(c);
}

// The world box of the eight corners of [lo, hi], each taken as a point by the matrix at m, on
// VU0: rows in vf1..vf4, the corner in vf5, minimum and maximum in vf7 and vf8 (w = 0).
void coll_corner_box(GuestContext& c, u32 m, V3 lo, V3 hi, u32 out_min, u32 out_max) {
  using namespace vu0;
  // The frame holds three vectors of 16 bytes: the corner, then the starting minimum and maximum.
  GuestFrame frame(c, 48);
  const u32 corner = frame.at(0), init = frame.at(16);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  // The box starts inside out, so the first corner replaces both limits.
  store4(init, {FLT_MAX, FLT_MAX, FLT_MAX}, 0.0f);
  store4(init + 16, {-FLT_MAX, -FLT_MAX, -FLT_MAX}, 0.0f);
  lqc2(c, 7, init);
  lqc2(c, 8, init + 16);
  for (u32 j = 0; j < 8; ++j) {
    // Each bit of j picks the high or low side of one axis: j = 5 takes hi.x, lo.y, hi.z. The w of
    // 1 brings in the matrix's translation.
    store4(corner, {(j & 1) ? hi.x : lo.x, (j & 2) ? hi.y : lo.y, (j & 4) ? hi.z : lo.z}, 1.0f);
    lqc2(c, 5, corner);
    mat_row(c, 6, 1, 2, 3, 4, 5);
    vmini(c, XYZ, 7, 7, 6);
    vmax(c, XYZ, 8, 8, 6);
  }
  sqc2(c, 7, out_min);
  sqc2(c, 8, out_max);
}

}  // namespace world

namespace {

void set_bounds(u32 body, u32 kind, f32 bound, f32 h, f32 v) {
  mem_store32(body + CB_KIND, kind);
  mem_storef(body + CB_BOUND, bound);
  mem_storef(body + CB_EXTENT_H, h);
  mem_storef(body + CB_EXTENT_V, v);
}

f32 larger(f32 a, f32 b) { return a < b ? b : a; }

// Each vertex of each triangle of a mesh batch.
template <typename F>
void each_vertex(GuestContext& c, u32 batch, F f) {
  // The count is signed and read again on each pass, so zero or a negative number visits nothing.
  // Vertices lie 16 bytes apart within a triangle.
  const u32 tris = mem_load32(batch + CTB_TRIS);
  for (s32 i = 0; i < s32(mem_load32(batch + CTB_COUNT)); ++i, guest_back_edge(c, 0x229400)) {
    for (u32 v = 0; v < 3; ++v) f(tris + CTRI_BYTES * u32(i) + 16 * v);
  }
}

}  // namespace

// The pool runs this when it creates an element and again on each take, so a reused body loses its
// old shape kind, offset and owner.
u32 collbody_init(GuestContext&, u32 body) {
  for (u32 f : {CB_NEXT, CB_OWNER, CB_POOL_LINK_A, CB_POOL_LINK_B, CB_POOL, CB_FREE_LINK})
    mem_store32(body + f, 0);
  mem_store32(body + CB_KEY, CB_KEY_BODY);
  mem_store32(body + CB_NODE, 0);
  mem_store8(body + CB_STATIC, 0);
  // A zero here makes the next collbody_compute_world count the body as moved, whatever its matrix
  // holds.
  mem_store8(body + CB_COMPUTED, 0);
  // The pool ORs these masks into BPOOL_FLAG_OR, so one attached body left at this default sets
  // all its bits.
  mem_store32(body + CB_MASK, 0xffffffffu);
  // This value lies outside SHAPE_KINDS, so no world box is worked out until a shape setter has
  // run.
  mem_store32(body + CB_KIND, 0xffffffffu);
  for (u32 k = 0; k < 16; k += 4) mem_store32(body + CB_OFFSET + k, 0);
  mem_store32(body + CB_ITEM, 0);
  return body;
}
GUEST_FUNCTION(collbody_init, 0x237980)

void coll_shape_set_sphere(GuestContext&, u32 body, f32 r) {
  mem_storef(body + CB_SPHERE_RADIUS, r);
  set_bounds(body, SHAPE_SPHERE, r, r, r);
}
GUEST_FUNCTION(coll_shape_set_sphere, 0x237a80)

void coll_shape_set_cylinder(GuestContext& c, u32 body, f32 r, f32 h) {
  mem_storef(body + CB_CYL_RADIUS, r);
  mem_storef(body + CB_CYL_HEIGHT, h);
  // The origin is at the foot, so the bound reaches from there to the top rim: r = 3 and h = 4
  // give a bound of 5, a horizontal extent of 3 and a vertical one of 2.
  set_bounds(body, SHAPE_CYLINDER, coll_vu_sqrt(c, fpu_add(fpu_mul(r, r), fpu_mul(h, h))), r,
             fpu_mul(h, 0.5f));
}
GUEST_FUNCTION(coll_shape_set_cylinder, 0x237aa0)

void coll_shape_set_spheroid(GuestContext& c, u32 body, f32 rh, f32 rv) {
  mem_storef(body + CB_SPHEROID_H, rh);
  mem_storef(body + CB_SPHEROID_V, rv);
  // Both radii are divisors and must not be zero. Radii of 2 and 4 store reciprocals 0.5, 0.5,
  // 0.25 and a bound of 4.
  const f32 ih = coll_vu_div(c, 1.0f, rh), iv = coll_vu_div(c, 1.0f, rv);
  store4(body + CB_SPHEROID_RECIP, {ih, ih, iv}, 1.0f);
  set_bounds(body, SHAPE_SPHEROID, larger(rh, rv), rh, rv);
}
GUEST_FUNCTION(coll_shape_set_spheroid, 0x237ae0)

void coll_shape_set_box(GuestContext& c, u32 body, u32 half) {
  copy_qwords(body + CB_BOX_HALF, half, 1);
  const V3 h = load(half);
  // Half sizes 1, 2, 2 give a bound of 3, a horizontal extent of about 2.236 and a vertical one of
  // 2.
  set_bounds(body, SHAPE_BOX, coll_vu_sqrt(c, dot(h, h)), coll_vu_sqrt(c, dot_xy(h, h)), h.z);
}
GUEST_FUNCTION(coll_shape_set_box, 0x237b70)

void coll_shape_set_flat(GuestContext& c, u32 body, u32 half, u8 one_sided) {
  const f32 hx = mem_loadf(half), hy = mem_loadf(half + 4);
  mem_storef(body + CB_FLAT_HX, hx);
  mem_storef(body + CB_FLAT_HY, hy);
  mem_store8(body + CB_FLAT_ONE_SIDED, one_sided);
  // The distance to a corner serves for all three extents, so they hold however the flat is
  // turned: 3 by 4 gives 5.
  const f32 r = coll_vu_sqrt(c, fpu_add(fpu_mul(hx, hx), fpu_mul(hy, hy)));
  set_bounds(body, SHAPE_FLAT, r, r, r);
}
GUEST_FUNCTION(coll_shape_set_flat, 0x237be0)

void coll_shape_set_mesh(GuestContext& c, u32 body, u32 batch) {
  mem_store32(body + CB_KIND, SHAPE_MESH);
  mem_store32(body + CB_MESH, batch);
  // The radius is measured from the mesh's own origin, not from the middle of its box.
  coll_mesh_radius(c, batch, body + CB_BOUND);
  coll_mesh_local_box(c, batch, body + CB_MESH_MIN, body + CB_MESH_MAX);
  const V3 lo = load(body + CB_MESH_MIN), d = sub(load(body + CB_MESH_MAX), lo);
  mem_storef(body + CB_EXTENT_H, fpu_mul(0.5f, coll_vu_sqrt(c, dot_xy(d, d))));
  // The vertical extent is also taken from the origin: a box from z = -1 to z = 3 gives 3, not 2.
  mem_storef(body + CB_EXTENT_V,
             larger(std::fabs(lo.z), std::fabs(mem_loadf(body + CB_MESH_MAX + 8))));
}
GUEST_FUNCTION(coll_shape_set_mesh, 0x237c30)

void coll_mesh_radius(GuestContext& c, u32 batch, u32 out) {
  // Squared lengths are compared so that one root at the end is enough. An empty batch gives 0.
  f32 best = 0.0f;
  each_vertex(c, batch, [&](u32 v) {
    const V3 p = load(v);
    best = larger(best, dot(p, p));
  });
  mem_storef(out, coll_vu_sqrt(c, best));
}
GUEST_FUNCTION(coll_mesh_radius, 0x229400)

void coll_mesh_local_box(GuestContext& c, u32 batch, u32 lo, u32 hi) {
  // The walk below stores the box only when it visits a vertex, so an empty batch needs its zeros
  // written here.
  if (s32(mem_load32(batch + CTB_COUNT)) <= 0) {
    store4(lo, {0, 0, 0}, 0.0f);
    store4(hi, {0, 0, 0}, 0.0f);
    return;
  }
  V3 a{FLT_MAX, FLT_MAX, FLT_MAX}, b{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  each_vertex(c, batch, [&](u32 v) {
    const V3 p = load(v);
    a = {a.x > p.x ? p.x : a.x, a.y > p.y ? p.y : a.y, a.z > p.z ? p.z : a.z};
    b = {larger(b.x, p.x), larger(b.y, p.y), larger(b.z, p.z)};
    store4(lo, a, 0.0f);
    store4(hi, b, 0.0f);
  });
}
GUEST_FUNCTION(coll_mesh_local_box, 0x229520)

u32 collbody_compute_world(GuestContext& c, u32 body) {
  // The result is 1 when the world data may have changed and 0 when the matrix is the same as last
  // time. CB_OWNER must be set before the call.
  const u32 m = body + CB_MATRIX;
  copy_qwords(body + CB_PREVIOUS, m, 4);
  copy_qwords(m, mem_load32(body + CB_OWNER) + GOBJ_MATRIX, 4);
  // The offset goes in before the comparison below, so a changed offset can count as movement too.
  mat4_pretranslate_v(c, m, body + CB_OFFSET);
  if (mem_load8(body + CB_COMPUTED) == 0) {
    // On the first run the previous matrix is made equal to the new one, so no movement from stale
    // data appears.
    copy_qwords(body + CB_PREVIOUS, m, 4);
    mem_store8(body + CB_COMPUTED, 1);
  } else {
    bool moved = false;
    for (u32 r = 0; r < 4 && !moved; ++r)
      for (u32 k = 0; k < 12 && !moved; k += 4)
        moved = mem_loadf(m + 16 * r + k) != mem_loadf(body + CB_PREVIOUS + 16 * r + k);
    // Only the matrix decides this. The shape setters leave CB_COMPUTED alone, so a shape changed
    // later reaches the world box when the body next moves.
    if (!moved) return 0;
  }
  const u32 kind = mem_load32(body + CB_KIND);
  if (kind >= SHAPE_KINDS) return 1;
  const V3 t = row(m, 3);
  V3 centre = t, lo, hi;
  switch (kind) {
    case SHAPE_SPHERE:
    case SHAPE_FLAT: {
      const f32 r = mem_loadf(body + (kind == SHAPE_SPHERE ? CB_SPHERE_RADIUS : CB_BOUND));
      lo = sub(t, {r, r, r}), hi = add(t, {r, r, r});
      break;
    }
    case SHAPE_CYLINDER: {
      const f32 r = mem_loadf(body + CB_CYL_RADIUS), h = mem_loadf(body + CB_CYL_HEIGHT);
      copy_qwords(body + CB_FOOT, m + 48, 1);
      // The cylinder stands upright along world z whatever the owner's rotation. With its foot at
      // z = 10 and h = 4, the box spans z from 10 to 14 and the centre is at 12.
      centre = add(t, {0.0f, 0.0f, fpu_mul(h, 0.5f)});
      lo = sub(t, {r, r, 0.0f}), hi = add(t, {r, r, h});
      break;
    }
    case SHAPE_SPHEROID: {
      const f32 rh = mem_loadf(body + CB_SPHEROID_H), rv = mem_loadf(body + CB_SPHEROID_V);
      lo = sub(t, {rh, rh, rv}), hi = add(t, {rh, rh, rv});
      break;
    }
    default: {  // box and mesh: their local box turned with the body
      V3 a, b;
      if (kind == SHAPE_BOX) {
        b = load(body + CB_BOX_HALF), a = neg(b);
      } else {
        a = load(body + CB_MESH_MIN), b = load(body + CB_MESH_MAX);
      }
      coll_corner_box(c, m, a, b, body + CB_BOX_MIN, body + CB_BOX_MAX);
      lo = load(body + CB_BOX_MIN), hi = load(body + CB_BOX_MAX);
      // The middle of the world box is used because a mesh need not be centred on its origin.
      centre = scale(add(lo, hi), 0.5f);
      const V3 d = sub(hi, lo);
      // These replace the setter's extents, since turning changes them: a box with half sizes 1,
      // 1, 1 turned 45 degrees about z goes from about 1.414 to 2 horizontally.
      mem_storef(body + CB_EXTENT_H, fpu_mul(0.5f, coll_vu_sqrt(c, dot_xy(d, d))));
      mem_storef(body + CB_EXTENT_V, fpu_mul(0.5f, d.z));
      break;
    }
  }
  store(body + CB_CENTRE, centre);
  store(body + CB_BOX_MIN, lo);
  store(body + CB_BOX_MAX, hi);
  return 1;
}
GUEST_FUNCTION(collbody_compute_world, 0x237ce0)

void collbody_refresh(GuestContext& c, u32 body) {
  // Registration follows whether or not the matrix changed, and comes second so that the world
  // data are up to date.
  collbody_compute_world(c, body);
  collbody_register(c, body);
}
GUEST_FUNCTION(collbody_refresh, 0x2379f0)

void collbody_frame_update(GuestContext& c, u32 body) {
  // Registering again is limited to bodies that moved or whose owner now has a different item word
  // from the one kept in the body.
  if ((collbody_compute_world(c, body) & 0xff) != 0 ||
      mem_load32(mem_load32(body + CB_OWNER) + GOBJ_ITEM) != mem_load32(body + CB_ITEM))
    collbody_reregister(c, body);
}
GUEST_FUNCTION(collbody_frame_update, 0x237a30)

void collbody_detach_hook(GuestContext& c, u32 body) { collbody_unregister(c, body); }
GUEST_FUNCTION(collbody_detach_hook, 0x237a20)

// An object whose table holds no moved operation (a word of 0) takes the matrix and is told
// nothing.
void obj_store_matrix(GuestContext& c, u32 object, u32 m) {
  copy_qwords(object + GOBJ_MATRIX, m, 4);
  copy_qwords(object + GOBJ_POSITION, m + 48, 1);
  GuestFrame frame(c, 16);
  mat4_to_euler(c, frame.at(0), m);
  copy_qwords(object + GOBJ_ANGLES, frame.at(0), 1);
  // The call comes last so that the object's matrix, position and angles already agree when its
  // operation runs.
  obj_vcall<void>(c, object, GOBJ_SLOT_MOVED);
}
GUEST_FUNCTION(obj_store_matrix, 0x2378d0)

u32 obj_forward_owner(GuestContext& c, u32 self, u32 message) {
  // The target receives the owner of self, not self. The result is 2 whatever the target does.
  const u32 target = mem_load32(message + MSG_TARGET);
  obj_vcall<void>(c, target, GOBJ_SLOT_FORWARD, mem_load32(self + CB_OWNER));
  return 2;
}
GUEST_FUNCTION(obj_forward_owner, 0x237950)

}  // namespace guest

// The mover's queries against the world, from the raised point Q of the mover: the capsule
// sweep that slides the step along the wall it meets, the segment below the mover that finds
// the ground and snaps the step onto it, and the guard that stops a long step crossing anything.
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/script/script.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace mover_probes_detail {

using namespace mover;

constexpr f32 STEEP_NORMAL = 0.866f;      // 0x3f5db22d: a triangle this flat turns the normal
constexpr f32 MIN_SEPARATION = -0.001f;   // 0xba83126f
constexpr f32 EXTRA_SEPARATION = 0.0005f; // 0x3a03126f
constexpr f32 LANDING_RISE = 2.1f;        // 0x40066666
constexpr f32 FALL_MARGIN = 0.1f;         // 0x3dcccccd
constexpr f32 SNAP_MIN = 0.001f;

void query_masks(GuestContext& c, u32 o, u32 q) {
  mover_query_masks(c, o, q + CQ_TRI_EXCLUDE, q + CQ_TRI_INCLUDE, q + CQ_BODY_INCLUDE);
}

// D = D + n*k for the normal in vf5, through vf6 and vf7.
void step_along_normal(GuestContext& c, u32 step, f32 k) {
  using namespace vu0;
  lqc2(c, 6, step);
  set_x(c, 7, k);
  vmulbc(c, XYZ, 7, 5, 7, BX);
  vadd(c, XYZ, 6, 6, 7);
  sqc2(c, 6, step);
}

// The triangle rule of an airborne sweep: a triangle that faces up replaces the contact normal
// by the direction from the contact point on it to Q. The normal is in vf5.
void airborne_triangle_normal(GuestContext& c, u32 q_point, u32 query, u32 tri) {
  using namespace vu0;
  lqc2(c, 1, tri + TRI_A);
  lqc2(c, 2, tri + TRI_B);
  lqc2(c, 3, tri + TRI_C);
  vsub(c, XYZ, 4, 3, 2);  // C - B
  vsub(c, XYZ, 6, 2, 1);  // B - A
  cross(c, 7, 4, 6);
  set_x(c, 8, fpu_neg(mem_loadf(tri + TRI_NORMAL_SCALE)));
  vmulbc(c, XYZ, 7, 7, 8, BX);
  if (!(lane(c, 7, 2) > STEEP_NORMAL)) return;
  vsub(c, XYZ, 4, 3, 1);  // C - A
  set_x(c, 8, mem_loadf(query + CQ_EXTRA_A));
  vmulbc(c, XYZ, 6, 6, 8, BX);
  vadd(c, XYZ, 6, 1, 6);
  set_x(c, 8, mem_loadf(query + CQ_EXTRA_B));
  vmulbc(c, XYZ, 4, 4, 8, BX);
  vadd(c, XYZ, 6, 6, 4);  // P
  lqc2(c, 5, q_point);
  vsub(c, XYZ, 5, 5, 6);
  normalize_xyz(c, 5, 6);
}

void land(GuestContext& c, u32 o) {
  mem_storef(o + LOBJ_VELOCITY_Z, 0.0f);
  lobj_event(c, o, EV_LANDED);
  clear_flag(o, LOBJ_FLAGS494, F494_AIRBORNE);
}

}  // namespace mover_probes_detail

using namespace mover_probes_detail;

u32 mover_wall_slide(GuestContext& c, u32 o, u32 qp, u32 step, u32 hit, u32 normal, u32 air,
                     f32 r, f32 h) {
  using namespace vu0;
  GuestFrame frame(c, CQ_BYTES + 16);
  const u32 q = frame.at(0), d0 = frame.at(CQ_BYTES);
  const u8 f = u8(air);
  vec_copy(d0, step);
  query_clear(q);
  query_segment(c, q, qp, step);
  mem_storef(q + CQ_RADIUS_H, r);
  mem_storef(q + CQ_RADIUS_V, fpu_sub(h, RAISE));
  mem_store32(q + CQ_EXCLUDE_A, obj_find_component(c, o, COMPONENT_KEY_MOVER));
  query_masks(c, o, q);
  mem_store32(q + CQ_BODY, 0);
  coll_query_first_hit(c, COLL_BODY_POOL, q);
  if (mem_load32(q + CQ_HIT) == 0) return 0;
  // A caller that keeps no hit word (0) learns of no body.
  if (hit != 0 && mem_load32(q + CQ_BODY) != 0) mem_store32(hit, mem_load32(q + CQ_BODY));
  lqc2(c, 5, q + CQ_NORMAL);
  if (mem_load32(q + CQ_FEATURE) != 0 && f == 0 && mem_loadf(q + CQ_NORMAL + 8) > 0.0f) {
    mem_storef(q + CQ_NORMAL + 8, 0.0f);
    lqc2(c, 5, q + CQ_NORMAL);
    normalize_xyz(c, 5, 6);
  }
  const u32 tri = mem_load32(q + CQ_TRI);
  if (f != 0 && tri != 0) airborne_triangle_normal(c, qp, q, tri);

  lqc2(c, 1, d0);
  const f32 d = dot_regs(c, 2, 1, 5);
  step_along_normal(c, step, fpu_neg(d < MIN_SEPARATION ? d : MIN_SEPARATION));
  lqc2(c, 3, q + CQ_MOTION);
  if (dot_regs(c, 2, 3, 3) > 1.0f) normalize_xyz(c, 3, 4);
  step_along_normal(c, step, dot_regs(c, 2, 3, 5));
  step_along_normal(c, step, EXTRA_SEPARATION);
  sqc2(c, 5, normal);

  if (tri != 0) {
    const u16 sf = mem_load16(tri + TRI_FLAGS);
    if ((sf & TRI_FLAGS_PLANE) != 0) {
      mem_store16(o + LOBJ_SURFACE_FLAGS, u16(sf & TRI_FLAGS_PLANE));
      lqc2(c, 1, tri + TRI_A);
      const f32 offset = fpu_neg(dot_regs(c, 2, 1, 5));
      sqc2(c, 5, o + LOBJ_CONTACT_PLANE);
      mem_storef(o + LOBJ_CONTACT_PLANE + 12, offset);
    }
    const u8 b = mem_load8(o + LOBJ_FLAGS489);
    mem_store8(o + LOBJ_FLAGS489, (sf & TRI_FLAG_400) != 0 ? u8(b | F489_WALL_400)
                                                            : u8(b & ~F489_WALL_400));
  }
  const f32 d0z = mem_loadf(d0 + 8);
  if (d0z < 0.0f && fpu_sub(mem_loadf(step + 8), d0z) > LANDING_RISE) land(c, o);
  return 1;
}
GUEST_FUNCTION(mover_wall_slide, 0x12be80)

u32 mover_ground_probe(GuestContext& c, u32 o, u32 qp, u32 step, u32 ground, u32 air, f32 h) {
  using namespace vu0;
  GuestFrame frame(c, CQ_BYTES + 48);
  const u32 q = frame.at(0), probe = frame.at(CQ_BYTES), contact = frame.at(CQ_BYTES + 16);
  const u32 colour = frame.at(CQ_BYTES + 32);
  const f32 e = fpu_add(fpu_add(h, RAISE), 1.0f);
  vec_zero(probe);
  mem_storef(probe + 8, fpu_neg(e));
  query_clear(q);
  vec_add_xyz(c, contact, qp, step);  // S
  query_segment(c, q, contact, probe);
  query_masks(c, o, q);
  coll_query_segment_ex(c, COLL_BODY_POOL, q);
  const f32 dz = mem_loadf(step + 8);
  if (mem_load32(q + CQ_HIT) == 0) {
    if (dz < 0.0f) lobj_event(c, o, EV_FALLING);
    return 0;
  }
  const f32 t = mem_loadf(q + CQ_T);
  // C = S + w*t
  lqc2(c, 1, q + CQ_START);
  lqc2(c, 2, probe);
  set_x(c, 3, t);
  vmulbc(c, XYZ, 2, 2, 3, BX);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, contact);
  const u32 item = mem_load32(q + CQ_ITEM);
  mem_store32(ground, item);
  const u32 tri = mem_load32(q + CQ_TRI);
  if (tri != 0) {
    mo_vcall(c, model_of(o), MODEL_OP_MATERIAL, u32(mem_load8(tri + TRI_MATERIAL)));
    coll_hit_color(c, tri, contact, 0u, colour, s32(item));
    lobj_set_volume_vectors(c, o, colour, contact);
  }
  const f32 g = fpu_mul(fpu_neg(e), t);
  const f32 lim = fpu_neg(fpu_add(h, RAISE));
  if (u8(air) != 0 && g < lim) {
    if (dz < 0.0f && fpu_sub(lim, g) > FALL_MARGIN) lobj_event(c, o, EV_FALLING);
    return 0;
  }
  if (!(mem_loadf(o + LOBJ_VELOCITY_Z) <= 0.0f)) return 0;
  const f32 s = fpu_sub(lim, g);
  mem_storef(step + 8, fpu_sub(mem_loadf(step + 8), s));
  land(c, o);
  vec_copy(o + LOBJ_GROUND_POINT, contact);
  return s >= SNAP_MIN || s <= -SNAP_MIN ? 1 : 0;
}
GUEST_FUNCTION(mover_ground_probe, 0x12b950)

u32 mover_sweep_guard(GuestContext& c, u32 o, u32 qp, u32 step) {
  GuestFrame frame(c, CQ_BYTES);
  const u32 q = frame.at(0);
  query_clear(q);
  query_segment(c, q, qp, step);
  query_masks(c, o, q);
  coll_query_segment_ex(c, COLL_BODY_POOL, q);
  if (mem_load32(q + CQ_HIT) == 0) return 0;
  vec_zero(step);
  vec_zero(o + LOBJ_VELOCITY);
  land(c, o);
  return 1;
}
GUEST_FUNCTION(mover_sweep_guard, 0x12bc20)

}  // namespace guest

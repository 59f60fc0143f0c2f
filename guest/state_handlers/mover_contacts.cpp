// What the mover meets besides the static world: other large objects (a push shared by mass, or
// a stop between two objects on rails), collision bodies that correct the step, the leash that
// keeps a player near the other player, the six bounding planes that keep a camera target in
// view, and the rigid body of an object the mover runs into.
#include "guest/math/geometry.h"
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/state_handlers/mover_private.h"

namespace guest {
namespace mover_contacts_detail {

using namespace mover;

constexpr f32 RAIL_BUMP_DELAY = 0.3f;
// Splits two cases in mover_leash for a player beyond the leash length: up to this much over, an
// outward step is re-aimed to end inside, and further out it is only cancelled.
constexpr f32 LEASH_SLACK = 0.5f;
// Just under 1, so a clamped step ends inside the length and the next pass of mover_collide finds
// nothing left to move.
constexpr f32 LEASH_INSIDE = 0.999f;  // 0x3f7fbe77
constexpr f32 BOUNDS_EPSILON = 0.001f;
constexpr f32 IMPULSE_SCALE = 1.6f;   // 0x3fcccccd
constexpr f32 HALF = 0.5f;

f32 xy_length(f32 x, f32 y) { return fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y))); }

// Pushes the step out of an object at `other` (xy) whose radius is `other_radius`:
// D.xy += u * max(-r/2, overlap * share). True when the two overlap.
bool push_apart(u32 step, u32 centre, u32 other, f32 other_radius, f32 own_radius, f32 share,
                bool shared) {
  const f32 vx = fpu_sub(mem_loadf(other + LOBJ_POSITION), mem_loadf(centre));
  const f32 vy = fpu_sub(mem_loadf(other + LOBJ_POSITION + 4), mem_loadf(centre + 4));
  const f32 dist = xy_length(vx, vy);
  // With coinciding centres the direction stays zero: the step is unchanged, yet the function
  // still reports an overlap.
  const f32 ux = dist > 0.0f ? fpu_div(vx, dist) : vx;
  const f32 uy = dist > 0.0f ? fpu_div(vy, dist) : vy;
  const f32 overlap = fpu_sub(dist, fpu_add(other_radius, own_radius));
  if (!(overlap < 0.0f)) return false;
  // Overlap, limit and push are negative along the direction to the other object, so the greater
  // value is the smaller push. With both radii 2, a distance of 1 and a share of 1, the overlap is
  // -3, the limit -1 and the step moves back by 1.
  const f32 limit = fpu_mul(-HALF, own_radius);
  const f32 want = shared ? fpu_mul(overlap, share) : overlap;
  const f32 push = want > limit ? want : limit;
  mem_storef(step, fpu_add(mem_loadf(step), fpu_mul(ux, push)));
  mem_storef(step + 4, fpu_add(mem_loadf(step + 4), fpu_mul(uy, push)));
  return true;
}

// The mover's share of the push against E.
f32 push_share(u32 o, u32 e, f32 mass_o) {
  const f32 mass_e = lobj_def_f32(e, LDEF_MASS);
  // The tests run in order of priority. A negative mass marks an object that takes no part of the
  // push, so the mover takes it whole.
  if (mass_e < 0.0f) return 1.0f;
  if (flag(e, LOBJ_FLAGS488, F488_NOT_PUSHED)) return 0.0f;
  if (flag(e, LOBJ_FLAGS489, F489_RAIL)) return 1.0f;
  // Two objects on rails never get here, since mover_push_objects handles that pair itself; a
  // railed mover leaves the push to a free object.
  if (flag(o, LOBJ_FLAGS489, F489_RAIL)) return 0.0f;
  // The heavier side yields less: a mover of mass 30 against 10 takes 1 - 30/40 = 0.25 of the
  // overlap.
  if (mass_e != 0.0f) return fpu_sub(1.0f, fpu_div(mass_o, fpu_add(mass_o, mass_e)));
  // Kept apart from the division, which would be 0/0 for two massless objects; those share
  // equally.
  return mass_o == 0.0f ? 0.5f : 0.0f;
}

// dot(n, p) for a bounding plane (normal xyz, offset w) and a point; the plane's distance of
// the point is that plus w.
f32 plane_dot(GuestContext& c, u32 plane, u32 point) {
  using namespace vu0;
  // Overwrites vf1 to vf3, so a caller can't keep a value in them across this call.
  lqc2(c, 1, plane);
  lqc2(c, 2, point);
  return dot_regs(c, 3, 1, 2);
}
f32 plane_distance(GuestContext& c, u32 plane, u32 point) {
  return fpu_add(plane_dot(c, plane, point), mem_loadf(plane + 12));
}

// v = v - n*k for the plane's normal, through vf1..vf3.
void move_against_plane(GuestContext& c, u32 v, u32 plane, f32 k) {
  using namespace vu0;
  lqc2(c, 1, plane);
  lqc2(c, 2, v);
  set_x(c, 3, k);
  // Only x, y and z are computed, so v keeps its w.
  vmulbc(c, XYZ, 1, 1, 3, BX);
  vsub(c, XYZ, 2, 2, 1);
  sqc2(c, 2, v);
}

}  // namespace mover_contacts_detail

using namespace mover_contacts_detail;

// Corrects only the x and y of the step. Overlap is measured from pos, where the mover stands
// before the step, and the pushes of several objects add up.
u32 mover_push_objects(GuestContext& c, u32 o, u32 pos, u32 step) {
  if (s32(mem_load32(o + LOBJ_PUSH_BLOCK)) > 0) return 0;
  if (component_code_is14(c, o)) return 0;
  if (lobj_op<u32>(c, o, LOBJ_OP_PUSHES) == 0) return 0;
  const f32 mass_o = lobj_def_f32(o, LDEF_MASS);
  if (mass_o < 0.0f) return 0;
  if (obj_has_component(c, o, COMPONENT_KEY_MOVER) == 0) return 0;
  if (flag(o, LOBJ_FLAGS494, F494_PROBE_ONLY) || flag(o, LOBJ_FLAGS488, F488_NOT_PUSHED)) return 0;
  GuestFrame frame(c, BSCAN_BYTES + 16);
  const u32 scan = frame.at(0), centre = frame.at(BSCAN_BYTES);
  vec_copy(scan + BSCAN_POINT, pos);
  mem_storef(scan + BSCAN_RADIUS, lobj_def_f32(o, LDEF_RADIUS));
  mem_storef(scan + BSCAN_HEIGHT, fpu_mul(2.0f, lobj_def_f32(o, LDEF_HEIGHT)));
  mem_store32(scan + BSCAN_MASK, MASK_PUSH_OBJECTS);
  if (pool384_collect_halfheight(c, COLL_BODY_POOL, scan) == 0) return 0;
  vec_copy(centre, pos);
  const f32 radius_o = lobj_def_f32(o, LDEF_RADIUS);
  u32 result = 0;
  const u32 count = scan_count(scan + BSCAN_COUNT);
  for (u32 i = 0; i < count; ++i) {
    const u32 e = mem_load32(scan + BSCAN_OWNERS + 4 * i);
    if (obj_is_kind_of(c, e, CLASS_LARGE_OBJECT) && e != o && mem_load32(e + LOBJ_HOLDER) != o &&
        lobj_op<u32>(c, e, LOBJ_OP_PUSHES) != 0) {
      // Neither of two railed objects can give way sideways, so a step towards the other is
      // stopped instead of shared.
      if (flag(o, LOBJ_FLAGS489, F489_RAIL) && flag(e, LOBJ_FLAGS489, F489_RAIL)) {
        const f32 dx = fpu_sub(mem_loadf(e + LOBJ_POSITION), mem_loadf(centre));
        const f32 dy = fpu_sub(mem_loadf(e + LOBJ_POSITION + 4), mem_loadf(centre + 4));
        const f32 d = fpu_add(fpu_mul(mem_loadf(step), dx), fpu_mul(mem_loadf(step + 4), dy));
        // Only the sign counts: a step (1, 0) with the other object at offset (3, 1) gives 3 and
        // stops, while (-1, 0) gives -3 and may leave.
        if (d > 0.0f) {
          mem_storef(step, 0.0f);
          mem_storef(step + 4, 0.0f);
          result = 1;
          if (registry_active_by_object(c, o) != 0 && registry_active_by_object(c, e) == 0)
            lobj_event_post_delayed(c, e, EV_RAIL_BUMP, RAIL_BUMP_DELAY);
        }
      } else {
        const f32 k = push_share(o, e, mass_o);
        // A share of 0 skips the test, so an overlap that the other object must resolve doesn't
        // set the result.
        if (k > 0.0f &&
            push_apart(step, centre, e, lobj_def_f32(e, LDEF_RADIUS), radius_o, k, true))
          result = 1;
      }
    } else if (obj_is_kind_of(c, e, CLASS_PUSH_OBJECT) && obj_helper_subobject(c, e) != o &&
               lobj_op<u32>(c, e, LOBJ_OP_72) != 0) {
      // The mover takes the whole overlap here, still capped at half its radius.
      if (push_apart(step, centre, e, mem_loadf(e + LOBJ_RADIUS_256), radius_o, 1.0f, false))
        result = 1;
    }
    guest_back_edge(c, 0x12acb0);
  }
  return result;
}
GUEST_FUNCTION(mover_push_objects, 0x12acb0)

u32 mover_push_bodies(GuestContext& c, u32 o, u32 pos, u32 step, f32 dt) {
  if (obj_has_component(c, o, COMPONENT_KEY_MOVER) == 0) return 0;
  const f32 radius = lobj_def_f32(o, LDEF_COLL_RADIUS), height = lobj_def_f32(o, LDEF_HEIGHT);
  GuestFrame frame(c, OKS_SLOT_BYTES + 16);
  const u32 scan = frame.at(0), centre = frame.at(OKS_SLOT_BYTES);
  vec_raise_z(centre, pos, height);
  mem_store32(scan + OKS_OWNER, o);
  mem_storef(scan + OKS_RADIUS, radius);
  mem_storef(scan + OKS_HEIGHT, fpu_mul(2.0f, height));
  mem_storef(scan + OKS_ANGLE, MATH_TWO_PI);
  mem_store32(scan + OKS_MASK, MASK_PUSH_BODIES);
  mem_store8(scan + OKS_CENTRED, 0);
  if (collect_cylinder(c, scan) == 0) return 0;
  u32 result = 0;
  const u32 count = scan_count(scan + OKS_COUNT);
  for (u32 i = 0; i < count; ++i) {
    const u32 body = mem_load32(scan + OKS_OBJECTS + 4 * i);
    // No early exit: each listed body is handed the same step, and one nonzero low byte is enough
    // for a nonzero result.
    result |= st27_contact(c, body, centre, step, radius, height, dt) & 0xff;
    guest_back_edge(c, 0x12b240);
  }
  return result;
}
GUEST_FUNCTION(mover_push_bodies, 0x12b240)

u32 mover_leash(GuestContext& c, u32 o, u32 p0, u32 step) {
  if (registry_two_active(c) == 0 || registry_get_static_byte(c) == 0 ||
      registry_is_kind_of_36f088(c, o) == 0)
    return 0;
  const f32 l = registry_float_by_flag(c);
  if (l <= 0.0f) return 0;
  const u32 x = registry_on_kind_event_2(c, o);
  if (x == 0 || registry_active_by_object(c, x) == 0) return 0;
  const u32 t = model_position(x);
  const f32 tx = mem_loadf(t), ty = mem_loadf(t + 4);
  const f32 px = mem_loadf(p0), py = mem_loadf(p0 + 4);
  const f32 nx = fpu_add(px, mem_loadf(step)), ny = fpu_add(py, mem_loadf(step + 4));
  const f32 ex = fpu_sub(nx, tx), ey = fpu_sub(ny, ty);
  const f32 dn = xy_length(ex, ey);
  // Past this test dn is above l and thus above 0, which the divisions below rely on.
  if (dn <= l) return 0;
  const f32 ux = fpu_div(ex, dn), uy = fpu_div(ey, dn);
  const f32 dc = xy_length(fpu_sub(tx, px), fpu_sub(ty, py));
  if (dc <= fpu_add(l, LEASH_SLACK)) {
    // A player already outside may take any step that doesn't increase the distance.
    if (!(dc < dn)) return 0;
    const f32 reach = fpu_mul(LEASH_INSIDE, l);
    // With l = 10, the other player at the origin, p0 at x = 9 and a step of 3, the end at 12 is
    // pulled to 9.99 and the step becomes 0.99. From x = 10.4 the same rule gives a negative step,
    // back inside.
    mem_storef(step, fpu_sub(fpu_add(tx, fpu_mul(reach, ux)), px));
    mem_storef(step + 4, fpu_sub(fpu_add(ty, fpu_mul(reach, uy)), py));
    return 1;
  }
  if (dc <= dn) {
    mem_storef(step, 0.0f);
    mem_storef(step + 4, 0.0f);
  }
  // Also reached after the step was zeroed, so that stop doesn't count as a move and asks for no
  // further pass.
  return 0;
}
GUEST_FUNCTION(mover_leash, 0x12b370)

u32 mover_target_bounds(GuestContext& c, u32 o, u32 p0, u32 step) {
  const u32 set = objslot_get(c, 0);
  if (mem_load32(TARGET_BOUNDS_OFF) != 0 || set == 0 ||
      s32(mem_load32(set + PCS_TARGET_COUNT)) < 2 ||
      ctrl_target_kind_of(c, set, o) != 1)
    return 0;
  const u32 def = def_of(o);
  const f32 m = def != 0 ? fpu_mul(HALF, mem_loadf(def + LDEF_BOUNDS)) : 0.0f;
  // Plane distances grow outwards, so a point is in bounds when its distance is at most -m, which
  // keeps a margin of m.
  const f32 neg_m = fpu_neg(m);
  GuestFrame frame(c, 16);
  const u32 next = frame.at(0);
  vec_add_xyz(c, next, p0, step);
  bool inside = true;
  // Judged at the start of the step and against all planes together: one failing plane selects the
  // pull-back branch for the whole call.
  for (u32 i = 0; i < PCS_PLANE_COUNT && inside; ++i)
    inside = plane_distance(c, set + PCS_PLANES + 16 * i, p0) <= neg_m;
  u32 result = 0;
  for (u32 i = 0; i < PCS_PLANE_COUNT; ++i) {
    const u32 plane = set + PCS_PLANES + 16 * i;
    const f32 d = plane_distance(c, plane, next);
    if (!(d > neg_m)) continue;
    if (inside) {
      const f32 w = mem_loadf(plane + 12);
      const f32 from_dot = plane_dot(c, plane, p0);
      // A step that runs along the plane or inwards is left alone, even if its end is within the
      // margin.
      if (!(fpu_sub(d, BOUNDS_EPSILON) > fpu_add(from_dot, w))) continue;
      // Removes the whole outward part, not just the excess. With a unit normal, m = 2, a start at
      // -3 and an end at -1, it takes off 2 and the end is back at -3, so the object slides along
      // the plane.
      move_against_plane(c, next, plane, fpu_sub(fpu_sub(d, from_dot), w));
      mem_storef(step, fpu_sub(mem_loadf(next), mem_loadf(p0)));
      mem_storef(step + 4, fpu_sub(mem_loadf(next + 4), mem_loadf(p0 + 4)));
    } else {
      const f32 z = mem_loadf(step + 8);
      // Pulls towards the margin: d = 1 and m = 2 shift the step by 3 against the normal. The z of
      // the step is put back afterwards, so bounds never lift or lower the object.
      move_against_plane(c, step, plane, fpu_add(d, m));
      mem_storef(step + 8, z);
      // Rebuilt so that the remaining planes test the corrected end.
      vec_add_xyz(c, next, p0, step);
    }
    result = 1;
  }
  return result;
}
GUEST_FUNCTION(mover_target_bounds, 0x12b540)

// The mover's step over no time (0, below 0 or NaN) has no speed: it pushes nothing, where a
// rate of it would be the largest force or a push backwards.
u32 mover_push_rigid_body(GuestContext& c, u32 o, u32 q, u32 entity, u32 step, f32 dt) {
  using namespace vu0;
  if (o == 0 || entity == 0 || !(dt > 0.0f)) return 0;
  // A body of no owner has no rigid body to push.
  const u32 x = mem_load32(entity + ENTITY_OWNER);
  if (x == 0) return 0;
  const u32 component = obj_find_component(c, x, COMPONENT_KEY_RIGID);
  if (component == 0 || mem_load32(component + RIGID_BUSY) != 0) return 0;
  const u32 body = mem_load32(component + RIGID_BODY);
  if (body == 0) return 0;
  GuestFrame frame(c, 32);
  const u32 push = frame.at(0), point = frame.at(16);
  const f32 mass = lobj_def_f32(o, LDEF_MASS);
  lqc2(c, 1, step);
  // Step over time is the speed: a step of 0.5 in 0.02 gives 25.
  set_x(c, 2, fpu_div(1.0f, dt));
  vmulbc(c, XYZW, 3, 1, 2, BX);  // v
  lqc2(c, 4, q);
  // The push acts where Q will be at the end of the step.
  vadd(c, XYZW, 4, 4, 1);  // p
  sqc2(c, 4, point);
  if (mem_load8(body + BODY_IMPULSE_MODE) == 0) {
    // The mass is the mover's, so a heavier or faster mover pushes harder.
    set_x(c, 2, mass);
    vmulbc(c, XYZW, 3, 3, 2, BX);
    sqc2(c, 3, push);
    body_add_force_at(c, body, push, point);
  } else {
    // In this mode only the direction of the step counts; the strength depends on the mass and not
    // on the speed.
    normalize_xyz(c, 3, 5);
    set_x(c, 6, fpu_mul(IMPULSE_SCALE, mass));
    vmulbc(c, XYZW, 3, 3, 6, BX);
    sqc2(c, 3, push);
    body_apply_impulse(c, body, push, point);
  }
  // Every path returns 0, pushed or not, so mover_collide keeps its hit word.
  return 0;
}
GUEST_FUNCTION(mover_push_rigid_body, 0x12bd20)

}  // namespace guest

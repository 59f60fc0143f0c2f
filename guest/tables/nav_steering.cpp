// The steering query: for a start and a goal on the navigation mesh, the heading and aim point
// of the next step, or what stands in the way (a link to cross, a climb, no route). Between
// regions it follows the routing matrix and a chosen link; inside a region the next-edge table
// one or two triangles ahead.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/tables/nav_mesh.h"

namespace guest {
namespace nav_steering_detail {

constexpr f32 NAV_OFF_MESH = 1.0f, NAV_STEEP_NEXT = 0.5f, NAV_STEEP_START = 0.8f;
constexpr f32 NAV_CLIMB_RISE = 6.0f, NAV_HALF = 0.5f;
constexpr u32 RES_CHOOSE_HEAD = 0x137680;

enum NavResult : s32 {
  NAV_STEER = 0,
  NAV_LINK = 1,
  NAV_NOT_LOADED = 2,
  NAV_OFF_START = 3,
  NAV_NO_ROUTE = 4,
  NAV_LINK_INACTIVE = 5,
  NAV_GOAL_OFF = 6,
  NAV_LINK_CLIMB = 7,
};

f32 abs_normal_z(GuestContext& c, u32 triangle, u32 scratch) {
  res_tri_normal(c, scratch, triangle);
  const f32 z = mem_loadf(scratch + 8);
  return z < 0.0f ? -z : z;
}

f32 lowest_z(GuestContext& c, u32 triangle, u32 scratch) {
  res_tri_z_range(c, triangle, scratch, scratch + 4);
  return mem_loadf(scratch);
}

void copy_vec(u32 dst, u32 src) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(dst + k, mem_load32(src + k));
}

}  // namespace nav_steering_detail

u32 nav_route_step(GuestContext& c, u32 region, u32 start, u32 goal, s32 ts, s32 tg,
                   u32 angle_out, u32 position_out, u32 climb_out, f32 heading) {
  using namespace nav_steering_detail;
  mem_storef(climb_out, 0.0f);
  const u32 table = nav_variant_list(c, region, NREG_EDGE_TABLES);
  const s32 nx = table == 0 ? -1 : res_next_tri(c, table, ts, tg);
  GuestFrame frame(c, 32);
  const u32 scratch = frame.at(0), aim = frame.at(16);
  const u32 next = nav_triangle(c, region, nx);
  if (nx >= 0 && next != 0 && abs_normal_z(c, next, scratch) < NAV_STEEP_NEXT) {
    res_tri_z_range(c, next, scratch, scratch + 4);
    mem_storef(climb_out, fpu_sub(mem_loadf(scratch + 4), mem_loadf(start + 8)));
  }
  if (nx < 0 || next == 0) {
    mem_storef(angle_out, heading);
    return 0;
  }
  if (nx == tg) {
    mem_storef(angle_out, vec3_xy_angle_between(c, start, goal));
    return 1;
  }
  const NavVec c1 = nav_centroid(next);
  nav_store_vec(position_out, {c1.x, c1.y, mem_loadf(start + 8), c1.w});
  const u32 start_tri = nav_triangle(c, region, ts);
  const bool steep = start_tri != 0 && abs_normal_z(c, start_tri, scratch) < NAV_STEEP_START;
  nav_store_vec(aim, c1);
  const s32 nn = res_next_tri(c, table, nx, tg);
  const u32 after = nav_triangle(c, region, nn);
  if (nn >= 0 && after != 0) {
    const NavVec c2 = nav_centroid(after);
    if (nn != nx)
      nav_store_vec(aim, {fpu_mul(fpu_add(c1.x, c2.x), NAV_HALF),
                          fpu_mul(fpu_add(c1.y, c2.y), NAV_HALF),
                          fpu_mul(fpu_add(c1.z, c2.z), NAV_HALF), c1.w});
    if (steep) nav_store_vec(position_out, {c2.x, c2.y, lowest_z(c, after, scratch), c2.w});
  }
  mem_storef(angle_out, vec3_xy_angle_between(c, start, aim));
  return 1;
}

// The entry: outClimb is the caller's first stack argument.
u32 res_route_step(GuestContext& c, u32 region, u32 start, u32 goal, s32 ts, s32 tg, u32,
                   u32 angle_out, u32 position_out, f32 heading) {
  const u32 climb_out = mem_load32(reg_u32(c, R_SP));
  return nav_route_step(c, region, start, goal, ts, tg, angle_out, position_out, climb_out,
                        heading);
}
GUEST_FUNCTION(res_route_step, 0x138490)

f32 res_link_cross_target(GuestContext& c, u32 region, u32 position, s32 t, u32 out) {
  res_tri_centroid_at(c, out, region, t);
  return vec3_xy_angle_between(c, position, out);
}
GUEST_FUNCTION(res_link_cross_target, 0x138390)

// The nearest active link from A to B (by the x-y distance to its start triangle's centroid),
// else the nearest inactive one; a link whose region or start triangle does not exist is left
// out.
u32 res_link_choose(GuestContext& c, u32 position, s32 region_a, s32 region_b) {
  using namespace nav_steering_detail;
  const s32 count = res_link_count(c);
  u32 active = 0, inactive = 0;
  f32 active_d = NAV_FLT_MAX, inactive_d = NAV_FLT_MAX;
  for (s32 i = 0; i < count; ++i) {
    const u32 link = res_link_get(c, i);
    guest_back_edge(c, RES_CHOOSE_HEAD);
    if (s32(mem_load32(link + NLINK_REGION_A)) != region_a) continue;
    if (s32(mem_load32(link + NLINK_REGION_B)) != region_b) continue;
    const s32 t = s32(mem_load32(link + NLINK_TRI_A));
    if (t == -1) continue;
    const u32 region = res_region_find(c, region_a);
    const u32 triangle = region == 0 ? 0 : nav_triangle(c, region, t);
    if (triangle == 0) continue;
    const NavVec centre = nav_centroid(triangle);
    const f32 dx = fpu_sub(mem_loadf(position), centre.x);
    const f32 dy = fpu_sub(mem_loadf(position + 4), centre.y);
    const f32 d = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
    if (mem_load8(link + NLINK_ACTIVE) != 0) {
      if (active == 0 || d < active_d) active = link, active_d = d;
    } else if (inactive == 0 || d < inactive_d) {
      inactive = link, inactive_d = d;
    }
  }
  return active != 0 ? active : inactive;
}
GUEST_FUNCTION(res_link_choose, 0x137680)

// A link whose start triangle is not one of the start region's current triangles, or whose
// arrival triangle is not one of the arrival region's, gives no route (as an arrival triangle of
// -1 does) rather than a centroid read from outside the variant.
s32 res_evaluate(GuestContext& c, u32 start, u32 goal, u32 angle_out, u32 position_out,
                 u32 climb_out, f32 heading) {
  using namespace nav_steering_detail;
  mem_storef(angle_out, heading);
  copy_vec(position_out, goal);
  if (res_is_loaded(c) == 0) return NAV_NOT_LOADED;
  s32 ts = -1, tg = -1;
  f32 ds = NAV_FLT_MAX, dg = NAV_FLT_MAX;
  const u32 rs = nav_locate(c, start, ts, ds);
  if (rs == 0 || !(ds <= NAV_OFF_MESH)) return NAV_OFF_START;
  const u32 rg = nav_locate(c, goal, tg, dg);
  if (rg == 0) return NAV_NO_ROUTE;
  const bool off = !(dg <= NAV_OFF_MESH);
  if (rg == rs) {
    if (ts == tg) {
      copy_vec(position_out, goal);
      mem_storef(angle_out, heading);
      return off ? NAV_GOAL_OFF : NAV_STEER;
    }
    return nav_route_step(c, rs, start, goal, ts, tg, angle_out, position_out, climb_out,
                          heading) == 1
               ? NAV_STEER
               : NAV_NO_ROUTE;
  }
  const s32 dim = s32(mem_load32(NAV_ROUTE_DIM));
  const s32 id_s = s32(mem_load32(rs + NREG_ID)), id_g = s32(mem_load32(rg + NREG_ID));
  if (id_s < 1 || id_s > dim || id_g < 1 || id_g > dim) return NAV_NO_ROUTE;
  const s32 next = s32(mem_load32(mem_load32(NAV_ROUTES) +
                                  4 * (u32(id_s - 1) * u32(dim) + u32(id_g - 1))));
  const u32 rn = res_region_find(c, next);
  if (rn == 0) return NAV_NO_ROUTE;
  const u32 link = res_link_choose(c, start, id_s, next);
  if (link == 0) return NAV_NO_ROUTE;
  const s32 from = s32(mem_load32(link + NLINK_TRI_A)), to = s32(mem_load32(link + NLINK_TRI_B));
  if (to == -1) return NAV_NO_ROUTE;
  if (nav_triangle(c, rs, from) == 0 || nav_triangle(c, rn, to) == 0) return NAV_NO_ROUTE;
  if (ts != from) {
    // Walk to the link's start triangle first: it becomes the goal.
    res_tri_centroid_at(c, goal, rs, from);
    return nav_route_step(c, rs, start, goal, ts, from, angle_out, position_out, climb_out,
                          heading) == 1
               ? NAV_STEER
               : NAV_NO_ROUTE;
  }
  mem_storef(angle_out, res_link_cross_target(c, rn, start, to, position_out));
  if (mem_load8(link + NLINK_ACTIVE) == 0) return NAV_LINK_INACTIVE;
  const f32 rise = fpu_sub(mem_loadf(link + NLINK_Q + 8), mem_loadf(link + NLINK_P + 8));
  if (rise <= NAV_CLIMB_RISE) return NAV_LINK;
  const f32 dx = fpu_sub(mem_loadf(link + NLINK_P), mem_loadf(link + NLINK_Q));
  const f32 dy = fpu_sub(mem_loadf(link + NLINK_P + 4), mem_loadf(link + NLINK_Q + 4));
  const f32 dsq = fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy));
  return fpu_mul(rise, rise) <= dsq ? NAV_LINK : NAV_LINK_CLIMB;
}
GUEST_FUNCTION(res_evaluate, 0x137910)

}  // namespace guest

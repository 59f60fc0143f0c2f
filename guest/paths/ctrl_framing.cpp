// Target framing: how far the eye must back away from the look-at point for every active target
// (a point with horizontal and vertical radii) to fit the view angles, the smoothed back-off
// that the controller updates end with, and the view angle that shows a half-size of 8 units.
#include <bit>

#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {
namespace ctrl_framing_detail {
using namespace vu0;

constexpr f32 DEAD_BAND = 0.01f;     // 0x3c23d70a
constexpr f32 REPORT_MARGIN = 0.1f;  // 0x3dcccccd
constexpr f32 NEAR_RULE = 10.0f, HALF_SIZE = 8.0f;
constexpr u32 FLAG_IMMEDIATE = 1, FLAG_NEAR_RULE = 8;

// vf5 = F = unit(L - E) from the view state.
void view_direction(GuestContext& c, u32 eye, u32 look_at) {
  lqc2(c, 1, eye);
  lqc2(c, 3, look_at);
  vsub(c, XYZ, 5, 3, 1);
  normalize_xyz(c, 5, 6);
}

// vf10 = P - axis * (D . axis), vf11 = vf10 - E (with D in vf9, E in vf1).
void remove_axis(GuestContext& c, u32 axis) {
  set_x(c, 12, dot(c, 13, 9, axis));
  vmulbc(c, XYZ, 10, axis, 12, BX);
  vsub(c, XYZ, 10, 4, 10);
  vsub(c, XYZ, 11, 10, 1);
}

// (lat + r / cos h) / tan h - fwd with h = half the angle: the forward room one side needs.
f32 need(GuestContext& c, f32 angle, f32 radius, f32 lat, f32 fwd, bool radius_first) {
  const f32 h = fpu_div(angle, 2.0f);
  const f32 cs = math_sin_approx(fpu_add(h, MATH_HALF_PI));
  const f32 t = tanf(c, h);
  const f32 r = fpu_div(radius, cs);
  return fpu_sub(fpu_div(radius_first ? fpu_add(r, lat) : fpu_add(lat, r), t), fwd);
}

// The largest back-off of the active entries, starting from `best`.
f32 fit_all(GuestContext& c, u32 state, f32 best) {
  GuestFrame frame(c, 48);
  const u32 p = frame.at(0), d = frame.at(16), dir = frame.at(32);
  for (s32 i = 0; i < s32(mem_load32(state + CVS_TARGET_COUNT)); ++i) {
    const f32 rh = mem_loadf(mem_load32(state + CVS_TARGET_RADIUS_H) + 4 * u32(i));
    if (0.0f > rh) continue;
    lqc2(c, 1, mem_load32(state + CVS_TARGET_POS) + 16 * u32(i));
    lqc2(c, 2, mem_load32(state + CVS_TARGET_OFFSET) + 16 * u32(i));
    vadd(c, XYZ, 1, 1, 2);
    sqc2(c, 1, p);
    const f32 rv = mem_loadf(mem_load32(state + CVS_TARGET_RADIUS_V) + 4 * u32(i));
    ctrl_fit_target(c, p, state + CVS_EYE_NOW, state + CVS_LOOK_AT_NOW, d, dir,
                    fpu_mul(mem_loadf(state + CVS_FOV), CTRL_DEG_TO_RAD),
                    fpu_mul(mem_loadf(state + CVS_FOV_H), CTRL_DEG_TO_RAD), rh, rv);
    const f32 v = mem_loadf(d);
    if (v > best) best = v;
  }
  return best;
}

f32 clamp(f32 v, f32 lo, f32 hi) { return fpu_min(fpu_max(v, lo), hi); }
}  // namespace ctrl_framing_detail
using namespace ctrl_framing_detail;

void ctrl_fit_target(GuestContext& c, u32 p, u32 eye, u32 look_at, u32 out, u32 dir_out,
                     f32 fov_v, f32 fov_h, f32 radius_h, f32 radius_v) {
  view_direction(c, eye, look_at);  // F in vf5, E in vf1
  c.vf[6].f[0] = 0.0f, c.vf[6].f[1] = 0.0f, c.vf[6].f[2] = 1.0f, c.vf[6].f[3] = 0.0f;
  cross(c, 7, 5, 6);
  normalize_xyz(c, 7, 13);  // R
  cross(c, 8, 7, 5);
  normalize_xyz(c, 8, 13);  // U
  lqc2(c, 4, p);
  vsub(c, XYZ, 9, 4, 1);  // D
  remove_axis(c, 8);
  const f32 lat = std::fabs(dot(c, 13, 11, 7));
  const f32 fwd = dot(c, 13, 11, 5);
  const f32 need_h = need(c, fov_h, radius_h, lat, fwd, false);
  remove_axis(c, 7);
  const f32 fwd2 = dot(c, 13, 11, 5);
  const f32 vert = std::fabs(dot(c, 13, 11, 8));
  // The vertical need is formed as (r / cos v + vert) / tan v - fwd2.
  const f32 need_v = need(c, fov_v, radius_v, vert, fwd2, true);
  mem_storef(out, fpu_max(need_v, need_h));
  view_direction(c, eye, look_at);
  sqc2(c, 5, dir_out);
}
GUEST_FUNCTION(ctrl_fit_target, 0x14a1d0)

f32 ctrl_targets_max_backoff(GuestContext& c, u32 state, f32 floor) {
  if (s32(mem_load32(state + CVS_TARGET_COUNT)) <= 0) return floor;
  return fit_all(c, state, floor);
}
GUEST_FUNCTION(ctrl_targets_max_backoff, 0x14a9b0)

// The smoothed back-off lives in one static shared by every controller; it rises three times
// and falls twice as fast as its distance to the goal.
u32 ctrl_frame_targets(GuestContext& c, u32 state, f32 pull_in, f32 back_off) {
  const f32 low = fpu_neg(pull_in);
  const f32 goal0 = clamp(fit_all(c, state, low), low, back_off);
  const u32 flags = mem_load32(state + CVS_FLAGS);
  f32 s;
  if (flags & FLAG_IMMEDIATE) {
    s = goal0;
    mem_storef(CTRL_SMOOTHED_BACKOFF, s);
  } else {
    f32 goal = goal0;
    if (flags & FLAG_NEAR_RULE) {
      lqc2(c, 1, state + CVS_EYE_NOW);
      lqc2(c, 3, state + CVS_LOOK_AT_NOW);
      vsub(c, XYZ, 5, 3, 1);
      const f32 dist = length(c, 6, 5);
      if (dist > NEAR_RULE) goal = fpu_sub(NEAR_RULE, dist);
    }
    s = mem_loadf(CTRL_SMOOTHED_BACKOFF);
    const f32 dt = mem_loadf(state + CVS_STEP);
    if (fpu_sub(goal, DEAD_BAND) > s)
      s = fpu_acc_madd(s, dt, fpu_mul(fpu_sub(goal, s), 3.0f));
    else if (fpu_add(goal, DEAD_BAND) < s)
      s = fpu_acc_msub(s, dt, fpu_mul(fpu_sub(s, goal), 2.0f));
    mem_storef(CTRL_SMOOTHED_BACKOFF, s);
    if (mem_load8(state + CVS_PRINT) != 0)
      console_printf(c, 20, 200, CTRL_BACKOFF_FORMAT, std::bit_cast<u64>(double(s)));
  }
  view_direction(c, state + CVS_EYE_NOW, state + CVS_LOOK_AT_NOW);
  set_x(c, 12, s);
  vmulbc(c, XYZ, 10, 5, 12, BX);
  vsub(c, XYZ, 10, 1, 10);
  sqc2(c, 10, state + CVS_OUT_EYE);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
  if (!(flags & FLAG_IMMEDIATE)) {
    const bool at_max = mem_load8(CTRL_BACKOFF_REPORT) != 0 && back_off != 0.0f &&
                        !(fpu_sub(back_off, REPORT_MARGIN) > s);
    mem_store32(state + CVS_AT_MAX_BACKOFF, at_max ? 1 : 0);
  }
  return 1;
}
GUEST_FUNCTION(ctrl_frame_targets, 0x14a690)

f32 ctrl_view_angle_for_distance(GuestContext& c, u32 state) {
  lqc2(c, 1, state + CVS_EYE_NOW);
  lqc2(c, 3, state + CVS_LOOK_AT_NOW);
  vsub(c, XYZ, 5, 3, 1);
  const f32 d = length(c, 6, 5);
  f32 a;
  if (d == 0.0f)
    a = MATH_HALF_PI;
  else if (d >= HALF_SIZE)
    a = math_atan_poly(fpu_div(HALF_SIZE, d));
  else
    a = fpu_sub(MATH_HALF_PI, math_atan_poly(fpu_div(d, HALF_SIZE)));
  return fpu_mul(a, CTRL_RAD_TO_DEG);
}
GUEST_FUNCTION(ctrl_view_angle_for_distance, 0x14aad0)

void ctrl_framing_goal(GuestContext& c, u32 state, u32 dist_out, u32 angle_out, f32 lo, f32 hi,
                       f32 angle) {
  mem_storef(dist_out, 0.0f);
  mem_storef(angle_out, 0.0f);
  if (!(mem_load32(state + CVS_FLAGS) & FLAG_NEAR_RULE)) {
    const f32 d = ctrl_targets_max_backoff(c, state, lo);
    mem_storef(dist_out, d);
    mem_storef(dist_out, clamp(d, lo, hi));
    mem_storef(angle_out, angle);
  } else {
    mem_storef(dist_out, shared_return_float0(c));
    mem_storef(angle_out, ctrl_view_angle_for_distance(c, state));
  }
}
GUEST_FUNCTION(ctrl_framing_goal, 0x14aee0)

}  // namespace guest

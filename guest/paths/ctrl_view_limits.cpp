// Limits on the view direction: inside a cone around a rotated axis, or within a pitch interval.
// The eye never moves; only the output look-at changes.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_view_limits_detail {
using namespace vu0;

// vf3 = look-at - eye (eye in vf1), vf5 = its unit vector by VRSQRT.
void direction(GuestContext& c, u32 state) {
  lqc2(c, 1, state + CVS_EYE_NOW);
  lqc2(c, 2, state + CVS_LOOK_AT_NOW);
  vsub(c, XYZ, 3, 2, 1);
  vmove(c, XYZW, 5, 3);
  normalize_xyz(c, 5, 6);
}

// The pitch of the view clamped into [lo, hi] (max first), the horizontal part kept as it is.
u32 limit_pitch(GuestContext& c, u32 state, f32 lo, f32 hi) {
  lqc2(c, 1, state + CVS_EYE_NOW);
  lqc2(c, 2, state + CVS_LOOK_AT_NOW);
  vsub(c, XYZ, 3, 2, 1);
  const f32 len = length(c, 4, 3);
  set_x(c, 7, fpu_div(1.0f, len));
  vmulbc(c, XYZ, 3, 3, 7, BX);
  const f32 p = math_asin_approx(lane(c, 3, 2));
  c.vf[3].f[2] = math_sin_approx(fpu_min(fpu_max(p, lo), hi));
  set_x(c, 7, len);
  vmulbc(c, XYZ, 3, 3, 7, BX);
  vadd(c, XYZ, 8, 1, 3);
  ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE_NOW);
  sqc2(c, 8, state + CVS_OUT_LOOK_AT);
  return 1;
}
}  // namespace ctrl_view_limits_detail
using namespace ctrl_view_limits_detail;

// A direction outside the cone is turned about (u x F) onto its surface, keeping its length.
u32 ctrl_limit_cone(GuestContext& c, u32 state, u32 angles, f32 aperture) {
  const f32 amax = fpu_mul(aperture, CTRL_DEG_TO_RAD);
  GuestFrame frame(c, 192);
  const u32 m = frame.at(0), r = frame.at(64), axis = frame.at(128), goal = frame.at(144);
  const u32 u_mem = frame.at(160), d_mem = frame.at(176);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, mem_loadf(angles), mem_loadf(angles + 4), mem_loadf(angles + 8));
  for (u32 k = 0; k < 4; ++k) lqc2(c, 10 + k, m + 16 * k);
  c.vf[9].f[0] = 0.0f, c.vf[9].f[1] = 1.0f, c.vf[9].f[2] = 0.0f, c.vf[9].f[3] = 1.0f;
  mat_row(c, 14, 10, 11, 12, 13, 9);  // F: the rotated +y axis
  direction(c, state);
  const f32 ang = fpu_sub(MATH_HALF_PI, math_asin_approx(dot(c, 6, 5, 14)));
  const f32 half = fpu_div(amax, 2.0f);
  ctrl_copy_qword(goal, state + CVS_LOOK_AT_NOW);
  if (ang > half) {
    cross(c, 15, 5, 14);
    normalize_xyz(c, 15, 6);
    sqc2(c, 15, axis);
    sqc2(c, 5, u_mem);
    sqc2(c, 3, d_mem);
    mat4_identity(c, r);
    mat4_prerotate_axis(c, r, axis, fpu_sub(ang, half));
    for (u32 k = 0; k < 4; ++k) lqc2(c, 10 + k, r + 16 * k);
    lqc2(c, 5, u_mem);
    vmove(c, XYZW, 9, 5);
    c.vf[9].f[3] = 1.0f;
    mat_row(c, 16, 10, 11, 12, 13, 9);  // u turned by the excess
    lqc2(c, 3, d_mem);
    const f32 len = length(c, 6, 3);
    set_x(c, 7, len);
    vmulbc(c, XYZ, 16, 16, 7, BX);
    lqc2(c, 1, state + CVS_EYE_NOW);
    lqc2(c, 17, goal);
    vadd(c, XYZ, 17, 1, 16);
    sqc2(c, 17, goal);
  }
  ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE_NOW);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, goal);
  return 1;
}
GUEST_FUNCTION(ctrl_limit_cone, 0x148cb0)

u32 ctrl_limit_pitch(GuestContext& c, u32 state, f32 centre, f32 width) {
  const f32 mid = fpu_mul(centre, CTRL_DEG_TO_RAD);
  const f32 h = fpu_div(fpu_mul(width, CTRL_DEG_TO_RAD), 2.0f);
  return limit_pitch(c, state, fpu_sub(mid, h), fpu_add(mid, h));
}
GUEST_FUNCTION(ctrl_limit_pitch, 0x1491d0)

u32 ctrl_limit_pitch_range(GuestContext& c, u32 state, f32 centre, f32 above, f32 below) {
  const f32 mid = fpu_mul(centre, CTRL_DEG_TO_RAD);
  return limit_pitch(c, state, fpu_sub(mid, fpu_mul(below, CTRL_DEG_TO_RAD)),
                     fpu_add(mid, fpu_mul(above, CTRL_DEG_TO_RAD)));
}
GUEST_FUNCTION(ctrl_limit_pitch_range, 0x149460)

}  // namespace guest

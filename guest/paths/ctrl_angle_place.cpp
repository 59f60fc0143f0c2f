// Eye placement by angles around the focus: on a pitch and yaw ray at the eye's current height,
// or chasing: at a distance from a pivot along the heading from the focus toward a subject
// (turned smoothly from the view's heading), with the look-at following the pivot by the spring.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_angle_place_detail {
using namespace vu0;

constexpr u32 SUBJECT_POINT = 112;

// out = focus + focus offset on x, y, z (w the focus's).
void centre_point(GuestContext& c, u32 state, u32 out) {
  lqc2(c, 1, state + CVS_FOCUS);
  lqc2(c, 2, CTRL_FOCUS_OFFSET);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, out);
}

// out = base + dir * scale on x, y, z (w the base's).
void along(GuestContext& c, u32 out, u32 base, u32 dir, f32 scale) {
  lqc2(c, 1, base);
  lqc2(c, 2, dir);
  set_x(c, 3, scale);
  vmulbc(c, XYZ, 2, 2, 3, BX);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, out);
}

// The rotation about -z by heading + pi.
void heading_quat(GuestContext& c, u32 out, u32 axis, f32 heading) {
  quat_from_axis_angle(c, out, axis, fpu_add(heading, MATH_PI));
}
}  // namespace ctrl_angle_place_detail
using namespace ctrl_angle_place_detail;

u32 ctrl_place_by_angles(GuestContext& c, u32 state, u32 angles, f32 ahead) {
  const f32 pitch = mem_loadf(angles), yaw = mem_loadf(angles + 8);
  GuestFrame frame(c, 144);
  const u32 m = frame.at(0), f = frame.at(64), centre = frame.at(80), goal = frame.at(96);
  const u32 goal_look = frame.at(112);
  mat4_identity(c, m);
  mat4_rotate_x(c, m, fpu_mul(pitch, CTRL_DEG_TO_RAD));
  mat4_rotate_z(c, m, fpu_mul(yaw, CTRL_DEG_TO_RAD));
  for (u32 k = 0; k < 4; ++k) lqc2(c, 10 + k, m + 16 * k);
  c.vf[9].f[0] = 0.0f, c.vf[9].f[1] = 1.0f, c.vf[9].f[2] = 0.0f, c.vf[9].f[3] = 1.0f;
  mat_row(c, 14, 10, 11, 12, 13, 9);
  normalize_xyz(c, 14, 6);
  sqc2(c, 14, f);
  centre_point(c, state, centre);
  const f32 dh = fpu_sub(mem_loadf(state + CVS_EYE_NOW + 8), mem_loadf(centre + 8));
  const f32 d = fpu_div(dh, math_sin_approx(fpu_mul(pitch, CTRL_DEG_TO_RAD)));
  along(c, goal, centre, f, d);
  if (mem_load32(state + CVS_FLAGS) & CVSF_CUT)
    ctrl_copy_qword(state + CVS_OUT_EYE, goal);
  else
    ctrl_vec_lerp(c, state + CVS_EYE_NOW, goal, state + CVS_OUT_EYE, 0.5f);
  mem_storef(f + 8, 0.0f);
  along(c, goal_look, centre, f, ahead);
  ctrl_vec_lerp(c, state + CVS_LOOK_AT_NOW, goal_look, state + CVS_OUT_LOOK_AT, 0.5f);
  return 1;
}
GUEST_FUNCTION(ctrl_place_by_angles, 0x148f30)

u32 ctrl_chase(GuestContext& c, u32 state, u32 subject, u32 pivot_mode, f32 distance,
               f32 eye_height, f32 pivot_height, f32 turn) {
  GuestFrame frame(c, 176);
  const u32 axis = frame.at(0), q1 = frame.at(16), q2 = frame.at(32), q = frame.at(48);
  const u32 pivot = frame.at(64), m = frame.at(80), point = frame.at(144);
  if (subject == 0) {
    centre_point(c, state, pivot);
    vec3_xy_move_heading(c, state + CVS_OUT_EYE, pivot, distance,
                         fpu_add(mem_loadf(state + CVS_HEADING), MATH_PI));
    centre_point(c, state, pivot);
    ctrl_look_at_spring(c, state, pivot);
    return 1;
  }
  const f32 axis_v[4] = {0.0f, 0.0f, -1.0f, 0.0f};
  mem_store128(axis, axis_v);
  heading_quat(c, q1, axis, vec3_xy_angle_to(c, state + CVS_EYE, state + CVS_LOOK_AT));
  heading_quat(c, q2, axis, vec3_xy_angle_to(c, state + CVS_FOCUS, subject + SUBJECT_POINT));
  if (!(mem_load32(state + CVS_FLAGS) & CVSF_CUT) && turn > 0.0f)
    quat_interp_vu0_c60(c, q1, q2, q, fpu_mul(turn, mem_loadf(state + CVS_STEP)));
  else
    ctrl_copy_qword(q, q2);
  if (pivot_mode == 0)
    ctrl_copy_qword(pivot, subject + SUBJECT_POINT);
  else
    centre_point(c, state, pivot);
  mem_storef(pivot + 8, fpu_add(mem_loadf(pivot + 8), pivot_height));
  quat_to_mat4(c, q, m);
  for (u32 k = 0; k < 3; ++k) mem_store32(m + 48 + 4 * k, mem_load32(pivot + 4 * k));
  const f32 dx = fpu_sub(mem_loadf(pivot), mem_loadf(state + CVS_FOCUS));
  const f32 dy = fpu_sub(mem_loadf(pivot + 4), mem_loadf(state + CVS_FOCUS + 4));
  const f32 dist = fpu_add(distance, fpu_sqrt(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy))));
  const f32 p[4] = {0.0f, dist, 0.0f, 1.0f};
  mem_store128(point, p);
  mat4_transform_point_persp(c, state + CVS_OUT_EYE, m, point);
  mem_storef(state + CVS_OUT_EYE + 8, fpu_add(eye_height, mem_loadf(state + CVS_FOCUS + 8)));
  ctrl_look_at_spring(c, state, pivot);
  return 1;
}
GUEST_FUNCTION(ctrl_chase, 0x1499f0)

}  // namespace guest

// The controllers' small eye and look-at operations on a view state: follow the focus, keep a
// minimum or maximum distance, put the eye into a quadrilateral or onto a path, set the eye or
// the look-at, take the scene camera's view, and trade the field of view against the distance. Each writes the output pair
// (+160 eye, +176 look-at) and returns 1 when it did.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/sequencer/sequencer.h"

namespace guest {
namespace ctrl_eye_ops_detail {
using namespace vu0;

constexpr f32 RAD_TO_DEG = 57.295776f;  // 0x42652ee0
constexpr f32 FOV_FROM_DISTANCE_CAP = 25.0f;

// |look-at - eye| by VSQRT.
f32 eye_distance(GuestContext& c, u32 state) {
  lqc2(c, 1, state + CVS_EYE_NOW);
  lqc2(c, 2, state + CVS_LOOK_AT_NOW);
  vsub(c, XYZ, 3, 2, 1);
  return length(c, 4, 3);
}

// Output eye = eye, output look-at = look-at.
void keep_view(u32 state) {
  ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE_NOW);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
}

// Moves the eye to `distance` from the look-at along the horizontal line through the eye, at
// the look-at's height, when the current distance is short of it (push_out) or beyond it.
u32 keep_distance(GuestContext& c, u32 state, f32 distance, f32 speed, bool push_out) {
  f32 d = eye_distance(c, state);
  u32 eye = state + CVS_EYE_NOW, look_at = state + CVS_LOOK_AT_NOW;
  f32 theta = vec3_xy_angle_to(c, eye, look_at);
  if (!(push_out ? distance > d : d > distance)) return 0;
  GuestFrame frame(c, 16);
  u32 goal = frame.at(0);
  vec3_xy_move_heading(c, goal, look_at, distance, fpu_add(MATH_PI, theta));
  if (mem_load32(state + CVS_FLAGS) & CVSF_CUT)
    ctrl_copy_qword(state + CVS_OUT_EYE, goal);
  else
    ctrl_vec_lerp(c, eye, goal, state + CVS_OUT_EYE, fpu_mul(speed, mem_loadf(state + CVS_STEP)));
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, look_at);
  return 1;
}
}  // namespace ctrl_eye_ops_detail
using namespace ctrl_eye_ops_detail;

u32 ctrl_look_at_focus(GuestContext& c, u32 state, u32 skip, f32, f32 speed, f32 height) {
  if (skip != 0) return 0;
  lqc2(c, 1, state + CVS_FOCUS);
  lqc2(c, 2, CTRL_FOCUS_OFFSET);
  vadd(c, XYZ, 1, 1, 2);
  c.vf[3].f[0] = 0.0f, c.vf[3].f[1] = 0.0f, c.vf[3].f[2] = height;
  vadd(c, XYZ, 1, 1, 3);
  GuestFrame frame(c, 16);
  u32 goal = frame.at(0);
  sqc2(c, 1, goal);
  if (mem_load32(state + CVS_FLAGS) & CVSF_CUT) {
    ctrl_copy_qword(state + CVS_OUT_LOOK_AT, goal);
  } else {
    ctrl_vec_lerp(c, state + CVS_LOOK_AT_NOW, goal, state + CVS_OUT_LOOK_AT,
                  fpu_mul(speed, mem_loadf(state + CVS_STEP)));
  }
  ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE_NOW);
  return 1;
}
GUEST_FUNCTION(ctrl_look_at_focus, 0x147da0)

u32 ctrl_keep_min_distance(GuestContext& c, u32 state, f32 distance, f32 speed) {
  return keep_distance(c, state, distance, speed, true);
}
GUEST_FUNCTION(ctrl_keep_min_distance, 0x147e50)

u32 ctrl_keep_max_distance(GuestContext& c, u32 state, f32 distance, f32 speed) {
  return keep_distance(c, state, distance, speed, false);
}
GUEST_FUNCTION(ctrl_keep_max_distance, 0x147f40)

u32 ctrl_eye_into_quad(GuestContext& c, u32 state, u32 corners) {
  GuestFrame frame(c, 64);
  u32 k[4];
  for (u32 i = 0; i < 4; ++i) {
    k[i] = frame.at(16 * i);
    ctrl_copy_qword(k[i], corners + 16 * i);
  }
  ctrl_quad_nearest_point(c, state + CVS_EYE_NOW, k[0], k[1], k[2], k[3], state + CVS_OUT_EYE);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
  return 1;
}
GUEST_FUNCTION(ctrl_eye_into_quad, 0x148030)

u32 ctrl_eye_onto_path(GuestContext& c, u32 state, u32 path) {
  if (path == 0 || s32(mem_load32(path + SPATH_COUNT)) <= 0) return 1;
  GuestFrame frame(c, 32);
  u32 point = frame.at(0);
  path_find_nearest(c, path, state + CVS_EYE_NOW, point, frame.at(16));
  ctrl_copy_qword(state + CVS_OUT_EYE, point);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
  return 1;
}
GUEST_FUNCTION(ctrl_eye_onto_path, 0x1480a0)

u32 ctrl_set_eye(GuestContext&, u32 state, u32 point) {
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
  ctrl_copy_qword(state + CVS_OUT_EYE, point);
  return 1;
}
GUEST_FUNCTION(ctrl_set_eye, 0x148100)

u32 ctrl_set_look_at(GuestContext&, u32 state, u32 point) {
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, point);
  ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE_NOW);
  return 1;
}
GUEST_FUNCTION(ctrl_set_look_at, 0x148120)

// The scene camera's view: its position, the point one unit along its rotated +y axis, its
// field of view and roll (45.0 and 0.0 when no scene drives the camera).
u32 ctrl_from_scene_camera(GuestContext& c, u32 state) {
  GuestFrame frame(c, 96);
  const u32 p = frame.at(0), q = frame.at(16), m = frame.at(32);
  seq_camera_position(c, p);
  ctrl_copy_qword(state + CVS_OUT_EYE, p);
  seq_camera_rotation(c, q);
  quat_to_mat4(c, q, m);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  c.vf[5].f[0] = 0.0f, c.vf[5].f[1] = 1.0f, c.vf[5].f[2] = 0.0f, c.vf[5].f[3] = 1.0f;
  vmulabc(c, XYZW, 4, 5, BW);
  vmaddabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddbc(c, XYZW, 6, 3, 5, BZ);
  lqc2(c, 7, state + CVS_OUT_EYE);
  vadd(c, XYZ, 8, 7, 6);
  sqc2(c, 8, state + CVS_OUT_LOOK_AT);
  mem_storef(state + CVS_FOV, seq_camera_fov(c));
  mem_storef(state + CVS_ROLL, seq_camera_param(c));
  return 1;
}
GUEST_FUNCTION(ctrl_from_scene_camera, 0x148c00)

// The field of view under which a sphere of size 8/s at the look-at fills the view, capped.
u32 ctrl_fov_from_distance(GuestContext& c, u32 state, f32 size) {
  if (0.0f >= size) return 0;
  f32 l = eye_distance(c, state);
  f32 x = fpu_div(fpu_div(8.0f, size), l);
  f32 deg = fpu_mul(math_asin_approx(x), RAD_TO_DEG);
  mem_storef(state + CVS_FOV, deg <= FOV_FROM_DISTANCE_CAP ? deg : FOV_FROM_DISTANCE_CAP);
  keep_view(state);
  return 1;
}
GUEST_FUNCTION(ctrl_fov_from_distance, 0x1496f0)

// The inverse: the eye on the line from the look-at through `point`, (8/s) / sin(fov) away.
u32 ctrl_distance_from_fov(GuestContext& c, u32 state, u32 point, f32 size) {
  if (0.0f >= size) return 0;
  f32 k = fpu_div(8.0f, size);
  f32 sn = math_sin_approx(fpu_mul(mem_loadf(state + CVS_FOV), CTRL_DEG_TO_RAD));
  lqc2(c, 1, state + CVS_LOOK_AT_NOW);
  lqc2(c, 2, point);
  vsub(c, XYZ, 3, 1, 2);
  normalize_xyz(c, 3, 4);
  set_x(c, 5, fpu_div(k, sn));
  vmulbc(c, XYZ, 3, 3, 5, BX);
  vsub(c, XYZ, 3, 1, 3);
  sqc2(c, 3, state + CVS_OUT_EYE);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
  return 1;
}
GUEST_FUNCTION(ctrl_distance_from_fov, 0x149850)

}  // namespace guest

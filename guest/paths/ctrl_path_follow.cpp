// Path-following operations on a view state: the focus projected onto a guide segment gives the
// parameter on a path for the eye (and look-at); a flight moves eye and look-at along two paths
// over a duration and raises the done flag at the end.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_path_follow_detail {
using namespace vu0;

constexpr f32 FLIGHT_END = 0.9999f;  // 0x3f7ff972
constexpr f32 FLIGHT_NEAR = 0.01f;  // 0x3c23d70a

// The focus's parameter along the guide segment, from a copy of the focus.
f32 focus_param(GuestContext& c, u32 state, u32 segment) {
  GuestFrame frame(c, 16);
  ctrl_copy_qword(frame.at(0), state + CVS_FOCUS);
  return ctrl_segment_param(c, segment, frame.at(0));
}

// |point - the path's last control point| (index count - 1).
f32 distance_to_end(GuestContext& c, u32 point, u32 path) {
  GuestFrame frame(c, 16);
  path_get_point(c, frame.at(0), path, s32(mem_load32(path + SPATH_COUNT)) - 1);
  lqc2(c, 1, point);
  lqc2(c, 2, frame.at(0));
  vsub(c, XYZ, 3, 1, 2);
  return length(c, 4, 3);
}
}  // namespace ctrl_path_follow_detail
using namespace ctrl_path_follow_detail;

u32 ctrl_eye_on_path_by_segment(GuestContext& c, u32 state, u32 segment, u32 path) {
  path_evaluate(c, state + CVS_OUT_EYE, path, focus_param(c, state, segment));
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
  return 1;
}
GUEST_FUNCTION(ctrl_eye_on_path_by_segment, 0x148850)

// The eye `distance` beyond the focus on the horizontal line from the path point through the
// focus, raised by `height`; it looks at the focus (mode != 0) or at the path point.
u32 ctrl_eye_behind_path_point(GuestContext& c, u32 state, u32 segment, u32 path, u32 mode,
                               f32 distance, f32 height) {
  GuestFrame frame(c, 32);
  const u32 p = frame.at(0), eye = frame.at(16);
  path_evaluate(c, p, path, focus_param(c, state, segment));
  const f32 theta = vec3_xy_angle_to(c, state + CVS_FOCUS, p);
  vec3_xy_move_heading(c, eye, state + CVS_FOCUS, distance, fpu_add(MATH_PI, theta));
  lqc2(c, 1, eye);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = height;
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, state + CVS_OUT_EYE);
  if (mode != 0) {
    lqc2(c, 3, state + CVS_FOCUS);
    lqc2(c, 4, CTRL_FOCUS_OFFSET);
    vadd(c, XYZ, 3, 3, 4);
    sqc2(c, 3, state + CVS_OUT_LOOK_AT);
  } else {
    ctrl_copy_qword(state + CVS_OUT_LOOK_AT, p);
  }
  return 1;
}
GUEST_FUNCTION(ctrl_eye_behind_path_point, 0x1488c0)

u32 ctrl_eye_look_at_on_paths(GuestContext& c, u32 state, u32 segment, u32 eye_path,
                              u32 look_at_path) {
  const f32 t = focus_param(c, state, segment);
  path_evaluate(c, state + CVS_OUT_EYE, eye_path, t);
  path_evaluate(c, state + CVS_OUT_LOOK_AT, look_at_path, t);
  return 1;
}
GUEST_FUNCTION(ctrl_eye_look_at_on_paths, 0x1489d0)

// Ends on the first call after which the parameter has reached 1 and both outputs sit on the
// paths' last control points; then declines.
u32 ctrl_path_flight(GuestContext& c, u32 state, u32 eye_path, u32 look_at_path, f32 duration) {
  if (mem_load8(state + CVS_DONE) != 0) return 0;
  const f32 elapsed = mem_loadf(state + CVS_VALUE);
  const f32 t = fpu_div(elapsed, duration);
  path_evaluate(c, state + CVS_OUT_EYE, eye_path, t);
  path_evaluate(c, state + CVS_OUT_LOOK_AT, look_at_path, t);
  if (elapsed != 0.0f) {
    const f32 dl = distance_to_end(c, state + CVS_OUT_LOOK_AT, look_at_path);
    const f32 de = distance_to_end(c, state + CVS_OUT_EYE, eye_path);
    if (t >= FLIGHT_END && fpu_add(dl, de) < FLIGHT_NEAR) mem_store8(state + CVS_DONE, 1);
  }
  const f32 next = fpu_add(mem_loadf(state + CVS_VALUE), mem_loadf(state + CVS_STEP));
  mem_storef(state + CVS_VALUE, next);
  return 1;
}
GUEST_FUNCTION(ctrl_path_flight, 0x148a60)

}  // namespace guest

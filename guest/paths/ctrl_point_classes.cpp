// The controllers that work from fixed points in their parameter records: the point controller
// (eye and look-at at two points), the cone (eye at a point, the view kept in a cone, fov or eye
// fitted), the pivot (the eye swings on a circle round a point toward the focus) and the focus
// quad (looks at the focus, the eye kept inside four corners).
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/oslib/oslib_io.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_point_classes_detail {
using namespace vu0;

// Cells of the parameter record; 0 without one.
u32 cell_word(u32 ctrl, u32 cell) {
  // The record pointer is fetched on each call, so a controller without a record reads as all zero
  // cells instead of reading near address 0.
  const u32 p = mem_load32(ctrl + CTRLB_PARAMS);
  return p != 0 ? mem_load32(p + cell) : 0;
}
// Reinterprets the bits and converts nothing: 0x3f800000 gives 1.0, and a missing record gives
// 0.0.
f32 cell_float(u32 ctrl, u32 cell) { return f32_from_bits(cell_word(ctrl, cell)); }

// Ends every update: the framing pass and its commit.
u32 frame_and_finish(GuestContext& c, u32 state) {
  // The result is 1 whether or not the framing pass wrote anything.
  ctrl_commit_if(state, ctrl_frame_targets(c, state, 0.0f, 15.0f));
  return 1;
}

// atan2(-x, y) by octants with the game's arctangent polynomial.
f32 pivot_heading(f32 x, f32 y) {
  // Heading 0 is +y and grows toward -x, so +x gives -pi/2 and -x gives pi/2. The zero vector gets
  // 0 here; further down it would divide 0 by 0.
  if (y == 0.0f) {
    if (x == 0.0f) return 0.0f;
    return x > 0.0f ? -MATH_HALF_PI : MATH_HALF_PI;
  }
  const f32 nx = fpu_neg(x);
  // The two comparisons pick the quarter of the plane in which the quotient stays within -1 to 1,
  // the larger component always being the divisor. For (3, 4) this is atan(-0.75), about -0.644.
  if (y >= nx) {
    if (y > x) return math_atan_poly(fpu_div(nx, y));
    // For (4, 3), `nx` is -4, so the result is -pi/2 + atan(0.75), about -0.927.
    return fpu_sub(-MATH_HALF_PI, math_atan_poly(fpu_div(y, nx)));
  }
  if (y > x) return fpu_sub(MATH_HALF_PI, math_atan_poly(fpu_div(y, nx)));
  // The sign of x picks the side of the turn: (3, -4) gives -pi + atan(0.75), about -2.498, and
  // (-3, -4) gives the same with a plus sign. Straight back, with x = 0, falls on -pi.
  return fpu_add(x >= 0.0f ? -MATH_PI : MATH_PI, math_atan_poly(fpu_div(nx, y)));
}

}  // namespace ctrl_point_classes_detail
using namespace ctrl_point_classes_detail;

// ---- point ----

u32 ctrl_point_construct(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_POINT_TABLE, params);
  return ctrl;
}
GUEST_FUNCTION(ctrl_point_construct, 0x150290)

u32 ctrl_point_update(GuestContext& c, u32 ctrl, u32 state) {
  // Declines with the state untouched, before the field of view and roll are replaced.
  if (mem_load8(state + CVS_KEEP) != 0) return 0;
  mem_storef(state + CVS_FOV, ctrl_param_float24(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  GuestFrame frame(c, 32);
  ctrl_param_vec0(c, frame.at(0), ctrl);
  ctrl_commit_if(state, ctrl_set_eye(c, state, frame.at(0)));
  // The accessor numbers are byte offsets: the eye fills cells 0 to 11, the look-at 12 to 23, and
  // the field of view follows at 24.
  ctrl_param_vec12(c, frame.at(16), ctrl);
  ctrl_commit_if(state, ctrl_set_look_at(c, state, frame.at(16)));
  return frame_and_finish(c, state);
}
GUEST_FUNCTION(ctrl_point_update, 0x1502d0)

// ---- cone ----

u32 ctrl_cone_construct(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_CONE_TABLE, params);
  return ctrl;
}
GUEST_FUNCTION(ctrl_cone_construct, 0x151010)

u32 ctrl_cone_update(GuestContext& c, u32 ctrl, u32 state) {
  mem_storef(state + CVS_FOV, ctrl_param_float24(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  // Any nonzero word becomes exactly 1.
  const u32 skip = cell_word(ctrl, CONEP_SKIP) != 0 ? 1 : 0;
  ctrl_commit_if(state, ctrl_look_at_focus(c, state, skip, cell_float(ctrl, CONEP_UNUSED48),
                                      cell_float(ctrl, CONEP_SPEED),
                                      cell_float(ctrl, CONEP_HEIGHT)));
  GuestFrame frame(c, 32);
  const u32 eye = frame.at(0), angles = frame.at(16);
  ctrl_param_vec0(c, eye, ctrl);
  ctrl_commit_if(state, ctrl_set_eye(c, state, eye));
  // The same cells that hold the look-at point for the point controller hold the cone's angles
  // here.
  ctrl_param_vec12(c, angles, ctrl);
  ctrl_commit_if(state, ctrl_limit_cone(c, state, angles, cell_float(ctrl, CONEP_APERTURE)));
  const f32 size = cell_float(ctrl, CONEP_SIZE);
  // Zero keeps the record's field of view and fits the eye to `size`, starting from the record's
  // point, which is loaded again. Nonzero leaves the eye and fits the field of view.
  if (cell_word(ctrl, CONEP_FIT_FOV) == 0) {
    ctrl_param_vec0(c, eye, ctrl);
    ctrl_commit_if(state, ctrl_distance_from_fov(c, state, eye, size));
  } else {
    ctrl_commit_if(state, ctrl_fov_from_distance(c, state, size));
  }
  // The pitch cells differ by class: 60 and 64 here, 56 and 60 for the pivot, 96 and 100 for the
  // focus quad.
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, ctrl_param_float60(c, ctrl),
                                    ctrl_param_float64(c, ctrl)));
  return frame_and_finish(c, state);
}
GUEST_FUNCTION(ctrl_cone_update, 0x151060)

// ---- pivot ----

u32 ctrl_pivot_construct(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_PIVOT_TABLE, params);
  return ctrl;
}
GUEST_FUNCTION(ctrl_pivot_construct, 0x14efb0)

// A focus on the pivot point normalises a zero vector (the reciprocal square root of 0), as the
// game does; the heading then follows whatever that yields.
u32 ctrl_pivot_update(GuestContext& c, u32 ctrl, u32 state) {
  mem_storef(state + CVS_FOV, ctrl_param_float40(c, ctrl));
  mem_storef(state + CVS_ROLL, 0.0f);
  // 112 bytes: pivot at 0, the 64-byte matrix at 16, `point` at 80 and `goal` at 96.
  GuestFrame frame(c, 112);
  const u32 pivot = frame.at(0), m = frame.at(16), point = frame.at(80), goal = frame.at(96);
  ctrl_param_vec0(c, pivot, ctrl);
  lqc2(c, 1, state + CVS_FOCUS);
  lqc2(c, 3, pivot);
  vsub(c, XYZ, 1, 1, 3);
  // The heading depends only on the ratio of x to y, so scaling the difference by its
  // three-dimensional length does not alter it.
  normalize_xyz(c, 1, 4);
  f32 a = pivot_heading(lane(c, 1, 0), lane(c, 1, 1));
  a = fpu_add(a, fpu_mul(ctrl_param_float32(c, ctrl), CTRL_DEG_TO_RAD));
  // At most one turn is added or removed, which is enough while the offset in cell 32 stays within
  // 360 degrees either way. A heading of 170 degrees plus 30 becomes -160.
  if (a >= MATH_PI) a = fpu_sub(a, MATH_TWO_PI);
  if (a <= -MATH_PI) a = fpu_add(a, MATH_TWO_PI);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, 0.0f, 0.0f, a);
  mat4_rotate_euler(c, m, cell_float(ctrl, PIVOTP_TILT_X), cell_float(ctrl, PIVOTP_TILT_Y), 0.0f);
  // Translating after the rotations makes the arm turn about the pivot and not about the world
  // origin.
  mat4_translate_v(c, m, pivot);
  // The arm lies along +y because that is heading 0 in `pivot_heading`. With no tilt, a heading of
  // 0 and a length of 10, the goal is the pivot plus (0, 10, 0).
  const f32 along[4] = {0.0f, ctrl_param_float24(c, ctrl), 0.0f, 0.0f};
  mem_store128(point, along);
  mat4_transform_point_persp(c, goal, m, point);
  const f32 rate = ctrl_param_float28(c, ctrl);
  // A direct switch activates with a step of 0, for which the blend factor below would be 0 and
  // the eye would not leave its old place. The cut flag therefore jumps straight to the goal.
  if (mem_load32(state + CVS_FLAGS) & CVSF_CUT) {
    ctrl_copy_qword(state + CVS_OUT_EYE, goal);
  } else {
    // A step of 0.02 at rate 5 moves the eye a tenth of the way to the goal.
    const f32 t = fpu_mul(mem_loadf(state + CVS_STEP), rate);
    ctrl_vec_lerp(c, state + CVS_EYE_NOW, goal, state + CVS_OUT_EYE, t);
  }
  // The new eye becomes current directly, without `ctrl_commit_if`, so that the look-at step below
  // starts from it.
  ctrl_copy_qword(state + CVS_EYE_NOW, state + CVS_OUT_EYE);
  ctrl_commit_if(state, ctrl_look_at_focus(c, state, 0, 0.0f, rate, ctrl_param_float48(c, ctrl)));
  // Counted from +x, a - pi/2 points from the goal back to the pivot: for a = 0 the arm runs along
  // +y and this is -y. Cell 52 turns it further, in degrees, and the result is not wrapped again.
  const f32 cone_yaw =
      fpu_sub(fpu_sub(a, MATH_HALF_PI), fpu_mul(ctrl_param_float52(c, ctrl), CTRL_DEG_TO_RAD));
  const f32 cone[4] = {0.0f, 0.0f, cone_yaw, 0.0f};
  // `point` can be reused as scratch because the goal has already been computed from it.
  mem_store128(point, cone);
  ctrl_commit_if(state, ctrl_limit_cone(c, state, point, ctrl_param_float36(c, ctrl)));
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, ctrl_param_float56(c, ctrl),
                                    ctrl_param_float60(c, ctrl)));
  return frame_and_finish(c, state);
}
GUEST_FUNCTION(ctrl_pivot_update, 0x14eff0)

// ---- focus quad ----

u32 ctrl_focusquad_construct(GuestContext& c, u32 ctrl, u32 params) {
  ctrl_quad_class_construct(c, ctrl, params, CTRL_FOCUSQUAD_TABLE);
  return ctrl;
}
GUEST_FUNCTION(ctrl_focusquad_construct, 0x150b50)

u32 ctrl_focusquad_update(GuestContext& c, u32 ctrl, u32 state) {
  mem_storef(state + CVS_FOV, cell_float(ctrl, FQUADP_FOV));
  mem_storef(state + CVS_ROLL, 0.0f);
  const u32 corners = ctrl + CTRL_QUAD_CORNERS;
  // Flag 0 follows the focus under distance limits; any other value places the view by fixed
  // angles.
  if (ctrl_param_flag80(c, ctrl) == 0) {
    const u32 skip = ctrl_param_flag52(c, ctrl);
    // Cell 56 is only passed along here, while the other branch hands it to
    // `ctrl_place_by_angles`.
    ctrl_commit_if(state, ctrl_look_at_focus(c, state, skip, ctrl_param_float56(c, ctrl),
                                        ctrl_param_float48(c, ctrl), 0.0f));
    ctrl_commit_if(state, ctrl_keep_min_distance(c, state, cell_float(ctrl, FQUADP_MIN_DISTANCE),
                                            ctrl_param_float60(c, ctrl)));
    ctrl_commit_if(state, ctrl_keep_max_distance(c, state, ctrl_param_float72(c, ctrl),
                                            ctrl_param_float64(c, ctrl)));
    // Runs after the distance limits, which may have pushed the eye outside the corners.
    ctrl_commit_if(state, ctrl_eye_into_quad(c, state, corners));
  } else {
    // The eye is brought inside the corners before the placement, and again after it, since the
    // placement can move it out.
    ctrl_commit_if(state, ctrl_eye_into_quad(c, state, corners));
    GuestFrame frame(c, 16);
    const f32 angles[4] = {ctrl_param_float84(c, ctrl), 0.0f, ctrl_param_float88(c, ctrl), 0.0f};
    mem_store128(frame.at(0), angles);
    ctrl_commit_if(state, ctrl_place_by_angles(c, state, frame.at(0), ctrl_param_float56(c, ctrl)));
    ctrl_commit_if(state, ctrl_eye_into_quad(c, state, corners));
  }
  // The last quadrilateral step is committed once more, whatever it returned.
  ctrl_commit_if(state, u32(shared_return_1(c)));
  ctrl_commit_if(state, ctrl_limit_pitch(c, state, ctrl_param_float96(c, ctrl),
                                    ctrl_param_float100(c, ctrl)));
  return frame_and_finish(c, state);
}
GUEST_FUNCTION(ctrl_focusquad_update, 0x150c70)

}  // namespace guest

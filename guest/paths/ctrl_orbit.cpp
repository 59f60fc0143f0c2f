// The orbit controller, the director's default: the eye on a sphere around a pivot three units
// above the focus. An input source turns it (yaw), tilts it (pitch) and moves it in and out,
// within the parameter record's limits; a button or a cut puts it back behind the focus.
#include <cmath>

#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace ctrl_orbit_detail {
using namespace vu0;

constexpr f32 PITCH0 = 0.34906584f;     // 20 degrees, 0x3eb2b8c2
constexpr f32 PITCH_MAX = 0.9424778f;   // 54 degrees, 0x3f71463b
constexpr f32 PITCH_MIN = -0.2f, DISTANCE0 = 15.0f, PIVOT_HEIGHT = 3.0f;
constexpr f32 TURN_RATE = 1.0471976f;   // pi/3, 0x3f860a92
constexpr f32 AXIS_DEAD = 0.1f;         // 0x3dcccccd
constexpr f32 VELOCITY_DEAD = 0.0001f;  // 0x38d1b717
constexpr f32 KEEP_VELOCITY = 0.95f, TAKE_MOTION = 0.050000012f;  // 0x3f733333, 0x3d4cccd0
constexpr f32 KEEP_HEADING = 0.99f, TAKE_HEADING = 0.00999999f;   // 0x3f7d70a4, 0x3c23d700
constexpr u32 INPUT_AXIS_OP = 80, INPUT_BUTTON_OP = 64;
constexpr u32 MASK_TURN = 0x10000000, MASK_TILT = 0x20000000, MASK_RESET = 128;
// Beyond this many steps a heading is out of any ordinary range (+-FLT_MAX never moves by 2 pi):
// it is reduced in one step instead.
constexpr int WRAP_STEPS = 64;

// The embedded instance's parameter record: cells +0 .. +48 and +56 (+52 is the placement's).
constexpr f32 DEFAULT_CELLS[] = {4.0f, 2.0f, 4.0f, 4.0f, 10.0f, 6.0f, 20.0f,
                                 12.0f, 2.0f, 3.0f, 2.0f};
constexpr u32 CELL_WORD44 = 44, CELL_FLOAT48 = 48;

void own_fields(u32 ctrl, f32 input_timer) {
  mem_storef(ctrl + ORBIT_INPUT_TIMER, input_timer);
}
void pose_defaults(u32 ctrl) {
  mem_store32(ctrl + ORBIT_UNUSED44, 0);
  mem_storef(ctrl + ORBIT_YAW, 0.0f);
  mem_storef(ctrl + ORBIT_PITCH, PITCH0);
  mem_storef(ctrl + ORBIT_DISTANCE, DISTANCE0);
}

// out_eye.xyz = focus + (0, 0, 3) + (0, distance, 0) rotated by pitch about x then yaw about z;
// out_look_at = that pivot (w the focus's).
void place_eye(GuestContext& c, u32 ctrl, u32 state) {
  GuestFrame frame(c, 80);
  const u32 m = frame.at(0), pivot = frame.at(64);
  lqc2(c, 1, state + CVS_FOCUS);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = PIVOT_HEIGHT;
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, pivot);
  mat4_identity(c, m);
  mat4_rotate_x(c, m, mem_loadf(ctrl + ORBIT_PITCH));
  mat4_rotate_z(c, m, mem_loadf(ctrl + ORBIT_YAW));
  for (u32 r = 0; r < 4; ++r) lqc2(c, 3 + r, m + 16 * r);
  c.vf[7].f[0] = 0.0f, c.vf[7].f[1] = mem_loadf(ctrl + ORBIT_DISTANCE), c.vf[7].f[2] = 0.0f;
  c.vf[7].f[3] = 1.0f;
  mat_row(c, 8, 3, 4, 5, 6, 7);
  lqc2(c, 1, pivot);
  vadd(c, XYZ, 9, 1, 8);
  sqc2(c, 9, state + CVS_OUT_EYE);
  sqc2(c, 1, state + CVS_OUT_LOOK_AT);
}

// Into [0, 2 pi] by repeated steps of 2 pi.
f32 reduce_heading(f32 yaw) {
  int steps = 0;
  while (yaw > MATH_TWO_PI && steps++ < WRAP_STEPS) yaw = fpu_sub(yaw, MATH_TWO_PI);
  while (yaw < 0.0f && steps++ < WRAP_STEPS) yaw = fpu_add(yaw, MATH_TWO_PI);
  if (steps > WRAP_STEPS) {
    yaw = std::fmod(yaw, MATH_TWO_PI);
    if (yaw < 0.0f) yaw = fpu_add(yaw, MATH_TWO_PI);
  }
  return yaw;
}

u32 cut(GuestContext& c, u32 ctrl, u32 state) {
  mem_storef(ctrl + ORBIT_PITCH, PITCH0);
  mem_storef(ctrl + ORBIT_YAW, reduce_heading(mem_loadf(state + CVS_HEADING)));
  place_eye(c, ctrl, state);
  mem_storef(ctrl + ORBIT_INPUT_TIMER, -1.0f);
  mem_storef(ctrl + ORBIT_RESET_TIMER, -1.0f);
  return 1;
}

// The smoothed focus velocity and heading (kept for the class; nothing here reads them).
void smooth_motion(GuestContext& c, u32 ctrl, u32 state) {
  lqc2(c, 1, state + CVS_FOCUS);
  lqc2(c, 2, ctrl + ORBIT_PREV_FOCUS);
  vsub(c, XYZ, 3, 1, 2);
  lqc2(c, 4, ctrl + ORBIT_FOCUS_VELOCITY);
  set_x(c, 5, KEEP_VELOCITY);
  set_x(c, 6, TAKE_MOTION);
  vmulabc(c, XYZ, 4, 5, BX);
  vmaddbc(c, XYZ, 4, 3, 6, BX);
  sqc2(c, 4, ctrl + ORBIT_FOCUS_VELOCITY);

  f32 g = mem_loadf(state + CVS_HEADING);
  const f32 sh = mem_loadf(ctrl + ORBIT_SMOOTHED_HEADING);
  if (fpu_sub(sh, g) > MATH_PI)
    g = fpu_add(g, MATH_TWO_PI);
  else if (fpu_sub(sh, g) < -MATH_PI)
    g = fpu_sub(g, MATH_TWO_PI);
  const f32 h = fpu_mul(KEEP_HEADING, sh);
  mem_storef(ctrl + ORBIT_SMOOTHED_HEADING, h);
  f32 n = fpu_add(fpu_mul(g, TAKE_HEADING), h);
  if (n > MATH_TWO_PI)
    n = fpu_sub(n, MATH_TWO_PI);
  else if (n < -MATH_TWO_PI)
    n = fpu_add(n, MATH_TWO_PI);
  mem_storef(ctrl + ORBIT_SMOOTHED_HEADING, n);

  ctrl_copy_qword(ctrl + ORBIT_PREV_FOCUS, state + CVS_FOCUS);
  for (u32 k = 0; k < 3; ++k) {
    const u32 a = ctrl + ORBIT_FOCUS_VELOCITY + 4 * k;
    const f32 v = mem_loadf(a);
    if (v > -VELOCITY_DEAD && v < VELOCITY_DEAD) mem_storef(a, 0.0f);
  }
}

f32 source_input(GuestContext& c, u32 state, u32 op, u32 mask) {
  return cxx_vcall<f32>(c, mem_load32(state + CVS_SUBJECT), op, mask);
}

void read_input(GuestContext& c, u32 ctrl, u32 state) {
  const f32 turn = source_input(c, state, INPUT_AXIS_OP, MASK_TURN);
  const f32 tilt = source_input(c, state, INPUT_AXIS_OP, MASK_TILT);
  const f32 step = mem_loadf(state + CVS_STEP);
  mem_storef(ctrl + ORBIT_INPUT_TIMER,
             fpu_sub(mem_loadf(ctrl + ORBIT_INPUT_TIMER), fpu_div(step, 3.0f)));
  mem_storef(ctrl + ORBIT_RESET_TIMER,
             fpu_sub(mem_loadf(ctrl + ORBIT_RESET_TIMER), fpu_div(step, 0.5f)));
  const f32 button = source_input(c, state, INPUT_BUTTON_OP, MASK_RESET);
  if (!(button == 0.0f)) {
    const f32 heading = mem_loadf(state + CVS_HEADING);
    mem_storef(ctrl + ORBIT_RESET_TIMER, -1.0f);
    mem_storef(ctrl + ORBIT_INPUT_TIMER, -1.0f);
    mem_storef(ctrl + ORBIT_PITCH, PITCH0);
    mem_storef(ctrl + ORBIT_YAW, heading);
    mem_storef(ctrl + ORBIT_SMOOTHED_HEADING, heading);
    mem_storef(ctrl + ORBIT_DISTANCE, DISTANCE0);
    return;
  }
  const bool turning = std::fabs(turn) > AXIS_DEAD, tilting = std::fabs(tilt) > AXIS_DEAD;
  if (!turning && !tilting) {
    mem_storef(ctrl + ORBIT_SMOOTHED_HEADING, mem_loadf(ctrl + ORBIT_YAW));
    const u8 zero[16] = {};
    mem_store128(ctrl + ORBIT_FOCUS_VELOCITY, zero);
    return;
  }
  if (turning) {
    mem_storef(ctrl + ORBIT_YAW, fpu_add(mem_loadf(ctrl + ORBIT_YAW),
                                         fpu_mul(fpu_mul(turn, step), TURN_RATE)));
    mem_storef(ctrl + ORBIT_INPUT_TIMER, 1.0f);
  }
  if (tilting) {
    mem_storef(ctrl + ORBIT_PITCH, fpu_sub(mem_loadf(ctrl + ORBIT_PITCH),
                                           fpu_mul(fpu_mul(tilt, step), TURN_RATE)));
    mem_storef(ctrl + ORBIT_INPUT_TIMER, 1.0f);
    mem_storef(ctrl + ORBIT_DISTANCE, fpu_sub(mem_loadf(ctrl + ORBIT_DISTANCE),
                                              fpu_mul(fpu_mul(tilt, step), 5.0f)));
  }
}

void limits(u32 ctrl) {
  f32 yaw = mem_loadf(ctrl + ORBIT_YAW);
  if (yaw > MATH_TWO_PI)
    yaw = fpu_sub(yaw, MATH_TWO_PI);
  else if (yaw < 0.0f)
    yaw = fpu_add(yaw, MATH_TWO_PI);
  mem_storef(ctrl + ORBIT_YAW, yaw);
  const f32 pitch = mem_loadf(ctrl + ORBIT_PITCH);
  if (pitch > PITCH_MAX)
    mem_storef(ctrl + ORBIT_PITCH, PITCH_MAX);
  else if (pitch < PITCH_MIN)
    mem_storef(ctrl + ORBIT_PITCH, PITCH_MIN);
  // Without its parameter record (the heap refused the default's) the distance is not limited.
  const u32 p = mem_load32(ctrl + CTRLB_PARAMS);
  if (p == 0) return;
  const f32 max_distance = mem_loadf(p + ORBITP_MAX_DISTANCE);
  if (mem_loadf(ctrl + ORBIT_DISTANCE) > max_distance)
    mem_storef(ctrl + ORBIT_DISTANCE, max_distance);
  const f32 min_distance = mem_loadf(p + ORBITP_MIN_DISTANCE);
  if (min_distance > mem_loadf(ctrl + ORBIT_DISTANCE))
    mem_storef(ctrl + ORBIT_DISTANCE, min_distance);
}
}  // namespace ctrl_orbit_detail
using namespace ctrl_orbit_detail;

u32 ctrl_orbit_construct(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, CTRL_ORBIT_TABLE, params);
  own_fields(ctrl, 0.0f);
  pose_defaults(ctrl);
  return ctrl;
}
GUEST_FUNCTION(ctrl_orbit_construct, 0x14f980)

// The director's embedded instance, with an 80-byte record of its own defaults. Without a
// record (the heap refused, one line) no defaults are written through address 0, and what the
// record would give is left out: the update keeps the field of view and does not limit the
// distance, the cells read 0 and the placement keeps no world item.
u32 ctrl_orbit_construct_default(GuestContext& c, u32 ctrl) {
  ctrl_base_construct(ctrl, CTRL_ORBIT_TABLE, 0);
  const u32 p = heap_alloc(c, ORBITP_DEFAULT_BYTES);
  mem_store32(ctrl + CTRLB_PARAMS, p);
  static host::DiagLimit no_record(4);
  if (p == 0 && no_record.take())
    host::diag("[camera] no room on the heap for the orbit controller's default record (%u "
               "bytes): it runs without it\n", ORBITP_DEFAULT_BYTES);
  if (p != 0) {
    for (u32 k = 0; k < std::size(DEFAULT_CELLS); ++k) mem_storef(p + 4 * k, DEFAULT_CELLS[k]);
    mem_store32(p + CELL_WORD44, 0);
    mem_storef(p + CELL_FLOAT48, 9.0f);
    mem_storef(p + ORBITP_FOV, 45.0f);
  }
  own_fields(ctrl, -1.0f);
  mem_storef(ctrl + ORBIT_RESET_TIMER, -1.0f);
  pose_defaults(ctrl);
  return ctrl;
}
GUEST_FUNCTION(ctrl_orbit_construct_default, 0x14f9d0)

// Activation is always a cut: the whole flags word becomes 1, then the update runs.
void ctrl_orbit_activate(GuestContext& c) {
  mem_store32(reg_u32(c, R_A1) + CVS_FLAGS, CVSF_CUT);
  ps2_call_tail(c, cxx_vslot(reg_u32(c, R_A0), CTRL_OP_UPDATE));
}
GUEST_FUNCTION(ctrl_orbit_activate, 0x14fae0)

u32 ctrl_orbit_update(GuestContext& c, u32 ctrl, u32 state) {
  if (mem_load8(state + CVS_KEEP) != 0) return 0;
  // Without its parameter record the view keeps its field of view.
  if (const u32 p = mem_load32(ctrl + CTRLB_PARAMS); p != 0)
    mem_storef(state + CVS_FOV, mem_loadf(p + ORBITP_FOV));
  mem_storef(state + CVS_ROLL, 0.0f);
  if (mem_load32(state + CVS_FLAGS) & CVSF_CUT) return cut(c, ctrl, state);
  smooth_motion(c, ctrl, state);
  if (mem_load32(state + CVS_SUBJECT) == 0) {
    // No input source: the current view stands rather than whatever the outputs held.
    ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE_NOW);
    ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
    return 1;
  }
  read_input(c, ctrl, state);
  limits(ctrl);
  place_eye(c, ctrl, state);
  ctrl_commit(state);
  if (ctrl_frame_targets(c, state, 0.0f, 15.0f) != 0) ctrl_commit(state);
  return 1;
}
GUEST_FUNCTION(ctrl_orbit_update, 0x14fb00)

}  // namespace guest

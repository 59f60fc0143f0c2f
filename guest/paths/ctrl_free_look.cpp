// The free-look computation: an input source flies the view. Two axes turn it (pitch, heading),
// two move it forward and sideways, four buttons raise and lower it; with no input the view
// passes through unchanged. The direction is rebuilt from eye and look-at every frame.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"

namespace guest {
namespace ctrl_free_look_detail {
using namespace vu0;

constexpr u32 INPUT_OP = 60;
constexpr u32 MASK_SIDE = 0x4000000, MASK_FORWARD = 0x8000000, MASK_TURN = 0x10000000;
constexpr u32 MASK_PITCH = 0x20000000, MASK_RISE = 0x4000, MASK_SINK = 0x10000;
constexpr u32 MASK_RISE_SLOW = 0x8000, MASK_SINK_SLOW = 0x20000;
constexpr f32 IDLE = 0.001f;  // 0x3a83126f


f32 input(GuestContext& c, u32 state, u32 mask) {
  return cxx_vcall<f32>(c, mem_load32(state + CVS_SUBJECT), INPUT_OP, mask);
}
bool held(GuestContext& c, u32 state, u32 mask) { return fpu_cvt_w(input(c, state, mask)) != 0; }

f32 wrap(f32 a) {
  if (a > 180.0f) a = fpu_sub(a, 360.0f);
  if (a < -180.0f) a = fpu_add(a, 360.0f);
  return a;
}

// vf10 = M (x, y, z) as a point: row 3 + x row 0 + y row 1 + z row 2 (M rows in vf1..vf4).
void transform(GuestContext& c, f32 x, f32 y, f32 z) {
  c.vf[9].f[0] = x, c.vf[9].f[1] = y, c.vf[9].f[2] = z, c.vf[9].f[3] = 1.0f;
  mat_row(c, 10, 1, 2, 3, 4, 9);
}

// out_eye.xyz += sign * vf10.xyz * scale; w keeps the eye's.
void move_eye(GuestContext& c, u32 eye, f32 scale) {
  lqc2(c, 11, eye);
  set_x(c, 12, scale);
  vmulbc(c, XYZ, 13, 10, 12, BX);
  vadd(c, XYZ, 11, 11, 13);
  sqc2(c, 11, eye);
}
}  // namespace ctrl_free_look_detail
using namespace ctrl_free_look_detail;

u32 ctrl_free_look(GuestContext& c, u32 state) {
  if (mem_load32(state + CVS_SUBJECT) == 0) return 0;
  const f32 sx = input(c, state, MASK_SIDE), fw = input(c, state, MASK_FORWARD);
  const f32 tn = input(c, state, MASK_TURN), pt = input(c, state, MASK_PITCH);
  const bool bu = held(c, state, MASK_RISE), bd = held(c, state, MASK_SINK);
  const bool su = held(c, state, MASK_RISE_SLOW), sd = held(c, state, MASK_SINK_SLOW);
  const u32 eye = state + CVS_OUT_EYE;
  if (std::fabs(sx) < IDLE && std::fabs(fw) < IDLE && std::fabs(tn) < IDLE &&
      std::fabs(pt) < IDLE && !bu && !bd && !su && !sd) {
    ctrl_copy_qword(eye, state + CVS_EYE_NOW);
    ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT_NOW);
    return 1;
  }
  const f32 h = mem_loadf(state + CVS_STEP);
  const f32 m20 = fpu_mul(h, 20.0f), m5 = fpu_mul(h, 5.0f);
  const f32 m120 = fpu_mul(h, 120.0f), m90 = fpu_mul(h, 90.0f);
  ctrl_copy_qword(eye, state + CVS_EYE_NOW);
  lqc2(c, 1, state + CVS_EYE_NOW);
  lqc2(c, 2, state + CVS_LOOK_AT_NOW);
  vsub(c, XYZ, 5, 2, 1);
  normalize_xyz(c, 5, 6);
  const f32 dx = lane(c, 5, 0), dy = lane(c, 5, 1), dz = lane(c, 5, 2);
  f32 pitch = fpu_mul(asinf(c, dz), CTRL_RAD_TO_DEG);
  f32 heading = fpu_mul(atan2f(c, fpu_neg(dx), dy), CTRL_RAD_TO_DEG);
  pitch = wrap(fpu_acc_madd(pitch, pt, fpu_mul(h, 60.0f)));
  heading = wrap(fpu_acc_msub(heading, tn, fpu_mul(h, 90.0f)));
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_identity(c, m);
  mat4_rotate_euler(c, m, fpu_mul(pitch, CTRL_DEG_TO_RAD), 0.0f,
                    fpu_mul(heading, CTRL_DEG_TO_RAD));
  auto rows = [&] {
    for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  };
  rows();
  transform(c, 0.0f, m120, 0.0f);
  move_eye(c, eye, fw);
  transform(c, m90, 0.0f, 0.0f);
  move_eye(c, eye, sx);
  transform(c, 0.0f, 0.0f, m20);
  if (bu) move_eye(c, eye, 1.0f);
  if (bd) move_eye(c, eye, -1.0f);
  transform(c, 0.0f, 0.0f, m5);
  if (su) move_eye(c, eye, 1.0f);
  if (sd) move_eye(c, eye, -1.0f);
  mat4_translate_v(c, m, eye);
  rows();
  transform(c, 0.0f, 1.0f, 0.0f);
  sqc2(c, 10, state + CVS_OUT_LOOK_AT);
  return 1;
}
GUEST_FUNCTION(ctrl_free_look, 0x149c40)

}  // namespace guest

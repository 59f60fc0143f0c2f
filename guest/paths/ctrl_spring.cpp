// A damped spring step toward a goal point (stiffness 30), one four-stage integration step per
// call: for the view state's look-at with a velocity kept in one static, and for a caller-owned
// position and velocity pair. The first stage's position increment uses the velocity after its
// own change.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_spring_detail {
using namespace vu0;

constexpr f32 STIFFNESS = 30.0f, SOFT_DAMPING = 6.0f, SIXTH = 0.16666667f;  // 0x3e2aaaab
constexpr u32 FLAG_SOFT = 4;

// out = ((T - x) * 30 - u * c) * h, with T in vf3 and (30, c, h, 0.5) in vf4.
void accel_step(GuestContext& c, u32 out, u32 x, u32 u) {
  vsub(c, XYZ, 10, 3, x);
  vmulbc(c, XYZ, 10, 10, 4, BX);
  vmulbc(c, XYZ, 11, u, 4, BY);
  vsub(c, XYZ, out, 10, 11);
  vmulbc(c, XYZ, out, out, 4, BZ);
}

// out = base + v * (lane of vf4 or vf5).
void add_scaled(GuestContext& c, u32 out, u32 base, u32 v, u32 reg, u32 bc) {
  vmulbc(c, XYZ, 30, v, reg, bc);
  vadd(c, XYZ, out, base, 30);
}

// One step from x (vf1) and u (vf2) toward T (vf3): x' in vf29, u' in vf28 (w lanes from x, u).
void step(GuestContext& c, f32 damping, f32 h) {
  c.vf[4].f[0] = STIFFNESS, c.vf[4].f[1] = damping, c.vf[4].f[2] = h, c.vf[4].f[3] = 0.5f;
  c.vf[5].f[0] = 2.0f, c.vf[5].f[1] = SIXTH;
  accel_step(c, 12, 1, 2);        // dv1
  vadd(c, XYZ, 13, 2, 12);
  vmulbc(c, XYZ, 13, 13, 4, BZ);  // dx1 = (u + dv1) h
  add_scaled(c, 14, 1, 13, 4, BW);  // x2
  add_scaled(c, 15, 2, 12, 4, BW);  // u2
  accel_step(c, 16, 14, 15);        // dv2
  vmulbc(c, XYZ, 17, 15, 4, BZ);    // dx2 = u2 h
  add_scaled(c, 18, 1, 17, 4, BW);  // x3
  add_scaled(c, 19, 2, 16, 4, BW);  // u3
  accel_step(c, 20, 18, 19);        // dv3
  vmulbc(c, XYZ, 21, 19, 4, BZ);    // dx3
  vadd(c, XYZ, 22, 1, 21);          // x4
  vadd(c, XYZ, 23, 2, 20);          // u4
  accel_step(c, 24, 22, 23);        // dv4
  vmulbc(c, XYZ, 25, 23, 4, BZ);    // dx4
  // (((d1 + d2 2) + d3 2) + d4) / 6 added to the start value.
  auto combine = [&](u32 out, u32 start, u32 d1, u32 d2, u32 d3, u32 d4) {
    add_scaled(c, 26, d1, d2, 5, BX);
    add_scaled(c, 26, 26, d3, 5, BX);
    vadd(c, XYZ, 26, 26, d4);
    vmove(c, XYZW, out, start);
    add_scaled(c, out, start, 26, 5, BY);
  };
  combine(28, 2, 12, 16, 20, 24);
  combine(29, 1, 13, 17, 21, 25);
}

f32 critical_damping() { return fpu_div(fpu_sqrt(120.0f), 1.0f); }
}  // namespace ctrl_spring_detail
using namespace ctrl_spring_detail;

// The velocity is shared by every caller and zeroed once, at the first call.
void ctrl_look_at_spring(GuestContext& c, u32 state, u32 goal) {
  const f32 damping =
      (mem_load32(state + CVS_FLAGS) & FLAG_SOFT) ? SOFT_DAMPING : critical_damping();
  if (mem_load8(CTRL_SPRING_GUARD) == 0) {
    const u8 zero[16] = {};
    mem_store128(CTRL_SPRING_VELOCITY, zero);
    mem_store8(CTRL_SPRING_GUARD, 1);
  }
  lqc2(c, 1, state + CVS_LOOK_AT_NOW);
  lqc2(c, 2, CTRL_SPRING_VELOCITY);
  lqc2(c, 3, goal);
  step(c, damping, mem_loadf(state + CVS_STEP));
  sqc2(c, 28, CTRL_SPRING_VELOCITY);
  sqc2(c, 29, state + CVS_OUT_LOOK_AT);
  sqc2(c, 29, state + CVS_LOOK_AT_NOW);
}
GUEST_FUNCTION(ctrl_look_at_spring, 0x148140)

void ctrl_vec_integrate4(GuestContext& c, u32 state, u32 goal, u32 pair) {
  lqc2(c, 1, pair);
  lqc2(c, 2, pair + 16);
  lqc2(c, 3, goal);
  step(c, critical_damping(), mem_loadf(state + CVS_STEP));
  sqc2(c, 28, pair + 16);
  sqc2(c, 29, pair);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, pair);
}
GUEST_FUNCTION(ctrl_vec_integrate4, 0x148500)

}  // namespace guest

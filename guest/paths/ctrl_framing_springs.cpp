// The path controllers' own framing smoothing: two scalar springs follow the framing goal (back-off
// distance and view angle), and a quickly closing view angle plays a short screen pulse through
// renderer modules n and h. Also the accessor for the view state's focus point.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"

namespace guest {
namespace ctrl_framing_springs_detail {
using namespace vu0;

constexpr f32 PULSE_MS = 900.0f, PULSE_CLOSING = -15.0f, PULSE_GAIN = 2.8f;  // 0x40333333
constexpr f32 PULSE_OFF = 0.1f;                                              // 0x3dcccccd
constexpr u32 FLAGS_SNAP = 3;

struct SpringConstants {
  u32 stiffness, mass, guard, k;
};
constexpr SpringConstants SPRING_A{CTRL_SPRING_A_STIFFNESS, CTRL_SPRING_A_MASS,
                                   CTRL_SPRING_A_GUARD, CTRL_SPRING_A_K};
constexpr SpringConstants SPRING_B{CTRL_SPRING_B_STIFFNESS, CTRL_SPRING_B_MASS,
                                   CTRL_SPRING_B_GUARD, CTRL_SPRING_B_K};

// One four-stage step of {value, velocity} toward `goal`; K = A / B is computed once per run.
void spring_step(const SpringConstants& s, u32 spring, f32 goal, f32 h) {
  if (mem_load8(s.guard) == 0) {
    mem_storef(s.k, fpu_div(mem_loadf(s.stiffness), mem_loadf(s.mass)));
    mem_store8(s.guard, 1);
  }
  const f32 a = mem_loadf(s.stiffness), b = mem_loadf(s.mass), k = mem_loadf(s.k);
  const f32 damping = fpu_div(fpu_sqrt(fpu_mul(fpu_mul(b, 4.0f), a)), b);
  auto accel = [&](f32 x, f32 u) {
    return fpu_sub(fpu_mul(fpu_sub(goal, x), k), fpu_mul(damping, u));
  };
  const f32 x = mem_loadf(spring), u = mem_loadf(spring + 4);
  const f32 du1 = fpu_mul(accel(x, u), h);
  const f32 dx1 = fpu_mul(fpu_add(u, du1), h);
  const f32 x2 = fpu_acc_madd(x, dx1, 0.5f), u2 = fpu_acc_madd(u, du1, 0.5f);
  const f32 du2 = fpu_mul(accel(x2, u2), h), dx2 = fpu_mul(h, u2);
  const f32 x3 = fpu_acc_madd(x, dx2, 0.5f), u3 = fpu_acc_madd(u, du2, 0.5f);
  const f32 du3 = fpu_mul(accel(x3, u3), h), dx3 = fpu_mul(h, u3);
  const f32 x4 = fpu_add(dx3, x), u4 = fpu_add(du3, u);
  const f32 a4 = accel(x4, u4);
  f32 su = fpu_add(0.0f, du1);
  su = fpu_add(su, fpu_mul(du2, 2.0f));
  su = fpu_add(su, fpu_mul(du3, 2.0f));
  su = fpu_add(su, fpu_mul(h, a4));
  mem_storef(spring + 4, fpu_add(fpu_div(su, 6.0f), u));
  f32 sx = fpu_add(0.0f, dx1);
  sx = fpu_add(sx, fpu_mul(dx2, 2.0f));
  sx = fpu_add(sx, fpu_mul(dx3, 2.0f));
  sx = fpu_add(sx, fpu_mul(h, u4));
  mem_storef(spring, fpu_add(fpu_div(sx, 6.0f), mem_loadf(spring)));
}
}  // namespace ctrl_framing_springs_detail
using namespace ctrl_framing_springs_detail;

void ctrl_spring_step_a(GuestContext&, u32 spring, f32 goal, f32 h) {
  spring_step(SPRING_A, spring, goal, h);
}
GUEST_FUNCTION(ctrl_spring_step_a, 0x14ac80)

void ctrl_spring_step_b(GuestContext&, u32 spring, f32 goal, f32 h) {
  spring_step(SPRING_B, spring, goal, h);
}
GUEST_FUNCTION(ctrl_spring_step_b, 0x14adb0)

// The pulse runs 900 ms of the frame clock: module h at 0.5 for its first half, module n rising
// then falling between 50% and 100% of the time, off while at or below 0.1.
void ctrl_framing_update(GuestContext& c, u32 state, u32 distance, u32 angle, f32 lo, f32 hi,
                         f32 default_angle) {
  GuestFrame frame(c, 16);
  const u32 dgoal = frame.at(0), agoal = frame.at(4);
  ctrl_framing_goal(c, state, dgoal, agoal, lo, hi, default_angle);
  if ((mem_load32(state + CVS_FLAGS) & FLAGS_SNAP) == 0) {
    ctrl_spring_step_a(c, distance, mem_loadf(dgoal), mem_loadf(state + CVS_STEP));
    ctrl_spring_step_b(c, angle, mem_loadf(agoal), mem_loadf(state + CVS_STEP));
  } else {
    for (u32 a : {distance, distance + 4, angle, angle + 4}) mem_storef(a, 0.0f);
    mem_storef(CTRL_PULSE_END, 0.0f);
    mem_storef(distance, mem_loadf(dgoal));
    mem_storef(angle, mem_loadf(agoal));
  }
  if (mem_load8(CTRL_PULSE_ACTIVE) == 0 && mem_loadf(angle + 4) < PULSE_CLOSING) {
    mem_store8(CTRL_PULSE_ACTIVE, 1);
    mem_storef(CTRL_PULSE_END, fpu_add(mem_loadf(CLOCK_TIME_MS), PULSE_MS));
  }
  if (mem_load8(CTRL_PULSE_ACTIVE) != 0 &&
      !(mem_loadf(CLOCK_TIME_MS) > mem_loadf(CTRL_PULSE_END))) {
    const f32 now = mem_loadf(CLOCK_TIME_MS);
    const f32 p = fpu_sub(1.0f, fpu_div(fpu_sub(mem_loadf(CTRL_PULSE_END), now), PULSE_MS));
    f32 n = 0.0f, hv = 0.0f;
    if (p < 0.5f)
      hv = 0.5f;
    else if (p < 0.75f)
      n = fpu_mul(fpu_sub(p, 0.5f), PULSE_GAIN);
    else
      n = fpu_mul(fpu_sub(1.0f, p), PULSE_GAIN);
    if (n <= PULSE_OFF) {
      vu1draw_n_set_flag(c, 0);
    } else {
      vu1draw_n_set_flag(c, 1);
      vu1draw_n_set_value(c, n);
    }
    vu1draw_h_set_value(c, hv);
  }
  if (mem_load8(CTRL_PULSE_ACTIVE) != 0 &&
      mem_loadf(CLOCK_TIME_MS) > mem_loadf(CTRL_PULSE_END)) {
    mem_store8(CTRL_PULSE_ACTIVE, 0);
    vu1draw_h_set_value(c, 0.0f);
  }
}
GUEST_FUNCTION(ctrl_framing_update, 0x14af90)

// out.xyz = focus.xyz + (0, 0, 0): a -0.0 lane becomes +0.0.
void ctrl_focus_point(GuestContext& c, u32 out, u32 state) {
  lqc2(c, 1, state + CVS_FOCUS);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = 0.0f;
  vadd(c, XYZ, 3, 1, 2);
  sqc2(c, 3, out);
}
GUEST_FUNCTION(ctrl_focus_point, 0x14a980)

}  // namespace guest

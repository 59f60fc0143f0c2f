// The three modifier node classes: the zoom node moves the field of view to a goal and back while
// keeping the focus at its apparent size, the shake node jolts the view at a frequency with a
// fading random offset, and the dolly node moves the eye along the view line, holds, and returns.
#include <bit>
#include <cmath>

#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/system/system.h"

namespace guest {
namespace ctrl_modifier_nodes_detail {
using namespace vu0;

constexpr f32 SIZE = 8.0f;

// |a - b| on x, y, z by VSQRT.
f32 distance(GuestContext& c, u32 a, u32 b) {
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZ, 3, 1, 2);
  return length(c, 4, 3);
}

// vf5 = unit(vf3) on x, y, z: Q = 1/sqrt(v.v) from VRSQRT with vf0.w as numerator.
void unit3(GuestContext& c) {
  vmul(c, XYZ, 6, 3, 3);
  sum_xyz(c, 6, 6);
  vrsqrt(c, 0, BW, 6, BX);
  vwaitq(c);
  vmove(c, XYZW, 5, 3);
  vmulq(c, XYZ, 5, 3);
}

// out = a * (1 - f) + b * f per lane, formed as a + 0, minus a*f, plus b*f.
void blend(GuestContext& c, u32 out, u32 a, u32 b, f32 f) {
  set_x(c, 20, f);
  vaddabc(c, XYZ, a, 0, BX);
  vmsubabc(c, XYZ, a, 20, BX);
  vmaddbc(c, XYZ, out, b, 20, BX);
}
}  // namespace ctrl_modifier_nodes_detail
using namespace ctrl_modifier_nodes_detail;

// ---- zoom ----

u32 ctrl_zoom_node_construct(GuestContext& c, u32 node, f32 goal, f32 duration, f32 rate,
                             f32 start) {
  ctrl_node_base_init(c, node);
  mem_store32(node + CNODE_TABLE, CTRL_ZOOM_NODE_TABLE);
  mem_storef(node + ZNODE_DURATION, duration);
  mem_storef(node + ZNODE_RATE, rate);
  mem_storef(node + ZNODE_ELAPSED, 0.0f);
  mem_storef(node + ZNODE_GOAL, goal);
  mem_storef(node + ZNODE_ANGLE, start);
  mem_storef(node + ZNODE_START, start);
  return node;
}
GUEST_FUNCTION(ctrl_zoom_node_construct, 0x14dfa0)

void ctrl_add_zoom_node(GuestContext& c, u32 set, f32 goal, f32 duration, f32 rate, f32 start) {
  if (set == 0) return;  // no director: the heap had no room for it
  const u32 node = ctrl_pool_alloc(c);
  if (node == 0) return;
  ctrl_zoom_node_construct(c, node, goal, duration, rate, start);
  ctrl_list_insert_sorted(c, set, node);
}
GUEST_FUNCTION(ctrl_add_zoom_node, 0x14e430)

// The eye stays on the line through the focus at d sin(S) / sin(A), d its distance on the first
// apply. With a positive rate the finishing test never passes: the node holds S until the list
// is cleared.
u32 ctrl_zoom_node_apply(GuestContext& c, u32 node, u32 state) {
  const f32 dt = mem_loadf(state + CMS_STEP), start = mem_loadf(node + ZNODE_START);
  f32 t = mem_loadf(node + ZNODE_ELAPSED);
  if (t == 0.0f) {
    const f32 d = distance(c, state + CMS_FOCUS, state + CMS_EYE);
    const f32 sn = math_sin_approx(fpu_mul(start, CTRL_DEG_TO_RAD));
    mem_storef(node + ZNODE_SIZE_K, fpu_div(SIZE, fpu_mul(sn, d)));
  }
  t = fpu_add(t, dt);
  mem_storef(node + ZNODE_ELAPSED, t);
  const f32 rate = mem_loadf(node + ZNODE_RATE), duration = mem_loadf(node + ZNODE_DURATION);
  f32 goal = mem_loadf(node + ZNODE_GOAL);
  const f32 back = fpu_sub(duration, fpu_div(std::fabs(fpu_sub(goal, start)), rate));
  if (back > t && t > duration) {
    mem_store8(state + CMS_REMOVE, 1);
    return 0;
  }
  if (!(back > t)) {
    goal = start;
    mem_storef(node + ZNODE_GOAL, goal);
  }
  f32 a = mem_loadf(node + ZNODE_ANGLE);
  const f32 move = fpu_mul(rate, dt);
  if (a > goal) {
    a = fpu_sub(a, move);
    if (a < goal) a = goal;
  } else if (a < goal) {
    a = fpu_add(a, move);
    if (a > goal) a = goal;
  }
  mem_storef(node + ZNODE_ANGLE, a);
  const f32 dist = fpu_div(fpu_div(SIZE, mem_loadf(node + ZNODE_SIZE_K)),
                           math_sin_approx(fpu_mul(a, CTRL_DEG_TO_RAD)));
  lqc2(c, 1, state + CMS_FOCUS);
  lqc2(c, 2, state + CMS_EYE);
  vsub(c, XYZ, 3, 1, 2);
  unit3(c);
  set_x(c, 7, dist);
  vmulbc(c, XYZ, 5, 5, 7, BX);
  vsub(c, XYZ, 1, 1, 5);
  sqc2(c, 1, state + CMS_OUT_EYE);
  ctrl_copy_qword(state + CMS_OUT_LOOK_AT, state + CMS_LOOK_AT);
  mem_storef(state + CMS_FOV, a);
  return 1;
}
GUEST_FUNCTION(ctrl_zoom_node_apply, 0x14e020)

// ---- shake ----

u32 ctrl_shake_node_construct(GuestContext& c, u32 node, u32 source, f32 ax, f32 ay, f32 az,
                              f32 duration, f32 frequency, f32 radius) {
  ctrl_node_base_init(c, node);
  mem_store32(node + CNODE_TABLE, CTRL_SHAKE_NODE_TABLE);
  mem_storef(node + SNODE_AMPLITUDE, ax);
  mem_storef(node + SNODE_AMPLITUDE + 4, ay);
  mem_storef(node + SNODE_AMPLITUDE + 8, az);
  mem_storef(node + SNODE_DURATION, duration);
  mem_storef(node + SNODE_ELAPSED, 0.0f);
  mem_storef(node + SNODE_CLOCK, 0.0f);
  mem_storef(node + SNODE_FREQUENCY, frequency);
  ctrl_copy_qword(node + SNODE_SOURCE, source);
  mem_storef(node + SNODE_RADIUS, radius);
  return node;
}
GUEST_FUNCTION(ctrl_shake_node_construct, 0x14e4c0)

void ctrl_add_shake_node(GuestContext& c, u32 set, u32 source, f32 ax, f32 ay, f32 az,
                         f32 duration, f32 frequency, f32 radius) {
  if (set == 0) return;  // no director: the heap had no room for it
  const u32 node = ctrl_pool_alloc(c);
  if (node == 0) return;
  GuestFrame frame(c, 16);
  ctrl_copy_qword(frame.at(0), source);
  ctrl_shake_node_construct(c, node, frame.at(0), ax, ay, az, duration, frequency, radius);
  ctrl_list_insert_sorted(c, set, node);
}
GUEST_FUNCTION(ctrl_add_shake_node, 0x14e760)

// A displacement only on the frames where the clock reaches the period; the offset fades with
// time and with the source's distance from the focus. The look-at offset starts from the look-at
// of the start of the pass.
u32 ctrl_shake_node_apply(GuestContext& c, u32 node, u32 state) {
  const f32 dt = mem_loadf(state + CMS_STEP);
  const f32 elapsed = fpu_add(mem_loadf(node + SNODE_ELAPSED), dt);
  const f32 clock = fpu_add(mem_loadf(node + SNODE_CLOCK), dt);
  mem_storef(node + SNODE_ELAPSED, elapsed);
  mem_storef(node + SNODE_CLOCK, clock);
  const f32 duration = mem_loadf(node + SNODE_DURATION);
  if (!(duration >= elapsed)) {
    mem_store8(state + CMS_REMOVE, 1);
    return 0;
  }
  if (fpu_div(1.0f, mem_loadf(node + SNODE_FREQUENCY)) > clock) return 0;
  mem_storef(node + SNODE_CLOCK, 0.0f);
  f32 s = 1.0f;
  const f32 radius = mem_loadf(node + SNODE_RADIUS);
  if (!(0.0f >= radius)) {
    const f32 dd = distance(c, node + SNODE_SOURCE, state + CMS_FOCUS);
    if (!(radius > dd)) {
      mem_store8(state + CMS_REMOVE, 1);
      return 0;
    }
    s = fpu_sub(1.0f, fpu_div(dd, radius));
  }
  s = fpu_mul(s, fpu_sub(1.0f, fpu_div(elapsed, duration)));
  f32 o[3];
  for (s32 k = 2; k >= 0; --k) {
    const f32 r = math_random_float(c);
    o[k] = fpu_mul(fpu_mul(s, mem_loadf(node + SNODE_AMPLITUDE + 4 * u32(k))), fpu_sub(r, 0.5f));
  }
  c.vf[7].f[0] = o[0], c.vf[7].f[1] = o[1], c.vf[7].f[2] = o[2], c.vf[7].f[3] = 0.0f;
  lqc2(c, 1, state + CMS_EYE);
  vadd(c, XYZ, 1, 1, 7);
  sqc2(c, 1, state + CMS_OUT_EYE);
  lqc2(c, 2, state + CMS_LOOK_AT_START);
  vadd(c, XYZ, 2, 2, 7);
  sqc2(c, 2, state + CMS_OUT_LOOK_AT);
  return 1;
}
GUEST_FUNCTION(ctrl_shake_node_apply, 0x14e570)

// ---- dolly ----

u32 ctrl_dolly_node_construct(GuestContext& c, u32 node, f32 distance_in, f32 speed_in,
                              f32 hold, f32 speed_out) {
  ctrl_node_base_init(c, node);
  mem_store32(node + CNODE_TABLE, CTRL_DOLLY_NODE_TABLE);
  mem_storef(node + DNODE_TOTAL, 0.0f);
  mem_storef(node + DNODE_PHASE_TIME, 0.0f);
  mem_storef(node + DNODE_OFFSET, fpu_neg(distance_in));
  mem_storef(node + DNODE_SPEED_IN, speed_in);
  mem_storef(node + DNODE_HOLD, hold);
  mem_storef(node + DNODE_SPEED_OUT, speed_out);
  mem_store32(node + DNODE_PHASE, DNODE_NEW);
  return node;
}
GUEST_FUNCTION(ctrl_dolly_node_construct, 0x14e830)

void ctrl_add_dolly_node(GuestContext& c, u32 set, f32 distance_in, f32 speed_in, f32 hold,
                         f32 speed_out) {
  const u32 node = ctrl_pool_alloc(c);
  if (node == 0) return;
  ctrl_dolly_node_construct(c, node, distance_in, speed_in, hold, speed_out);
  ctrl_list_insert_sorted(c, set, node);
}
GUEST_FUNCTION(ctrl_add_dolly_node, 0x14eaf0)

// Phases 0 new -> 4 in -> 1 hold -> 2 out -> 3 done. In the moving phases the phase time takes
// the step twice a frame (the common advance and the phase's own).
u32 ctrl_dolly_node_apply(GuestContext& c, u32 node, u32 state) {
  GuestFrame frame(c, 48);
  const u32 v_mem = frame.at(0), w_mem = frame.at(16), view = frame.at(32);
  lqc2(c, 1, state + CMS_LOOK_AT);
  lqc2(c, 2, state + CMS_EYE);
  vsub(c, XYZ, 3, 1, 2);  // V
  unit3(c);               // u in vf5
  const f32 step = sys_clock_step(CLOCK_FRAME_STEP);
  mem_storef(state + CMS_STEP, step);
  mem_storef(node + DNODE_TOTAL, fpu_add(mem_loadf(node + DNODE_TOTAL), step));
  f32 pt = fpu_add(mem_loadf(node + DNODE_PHASE_TIME), step);
  mem_storef(node + DNODE_PHASE_TIME, pt);
  const f32 d = mem_loadf(node + DNODE_OFFSET);
  set_x(c, 7, d);
  vmulbc(c, XYZ, 8, 5, 7, BX);
  vadd(c, XYZ, 8, 3, 8);  // W: the eye moved by -d along the view line
  sqc2(c, 3, v_mem);
  sqc2(c, 8, w_mem);
  ctrl_copy_qword(view, v_mem);
  auto set_pt = [&](f32 v) {
    pt = v;
    mem_storef(node + DNODE_PHASE_TIME, pt);
  };
  // view = from * (1 - f) + to * f
  auto mix = [&](u32 from, u32 to, f32 f) {
    lqc2(c, 3, from);
    lqc2(c, 8, to);
    vmove(c, XYZW, 9, 3);
    blend(c, 9, 3, 8, f);
    sqc2(c, 9, view);
  };
  switch (s32(mem_load32(node + DNODE_PHASE))) {
    case DNODE_NEW:
      set_pt(0.0f);
      mem_store32(node + DNODE_PHASE, DNODE_IN);
      break;
    case DNODE_IN: {
      set_pt(fpu_add(pt, step));
      const f32 tin = std::fabs(fpu_div(d, mem_loadf(node + DNODE_SPEED_IN)));
      if (tin > pt) {
        mix(v_mem, w_mem, fpu_div(pt, tin));
      } else {
        set_pt(0.0f);
        ctrl_copy_qword(view, w_mem);
        mem_store32(node + DNODE_PHASE, DNODE_HOLDING);
      }
      break;
    }
    case DNODE_HOLDING:
      console_printf(c, 10, 20, CTRL_DOLLY_FORMAT_A);
      if (mem_loadf(node + DNODE_HOLD) > pt) {
        console_printf(c, 10, 40, CTRL_DOLLY_FORMAT_B, std::bit_cast<u64>(1.0));
        ctrl_copy_qword(view, w_mem);
        break;
      }
      set_pt(0.0f);
      mem_store32(node + DNODE_PHASE, DNODE_OUT);
      [[fallthrough]];
    case DNODE_OUT: {
      set_pt(fpu_add(pt, step));
      const f32 tout = std::fabs(fpu_div(d, mem_loadf(node + DNODE_SPEED_OUT)));
      if (tout > pt)
        mix(w_mem, v_mem, fpu_div(pt, tout));
      else
        mem_store32(node + DNODE_PHASE, DNODE_DONE);
      break;
    }
    case DNODE_DONE:
      mem_store8(state + CMS_REMOVE, 1);
      break;
    default:
      break;
  }
  ctrl_copy_qword(state + CMS_OUT_LOOK_AT, state + CMS_LOOK_AT);
  lqc2(c, 1, state + CMS_OUT_LOOK_AT);
  lqc2(c, 2, view);
  vsub(c, XYZ, 1, 1, 2);
  sqc2(c, 1, state + CMS_OUT_EYE);
  return 1;
}
GUEST_FUNCTION(ctrl_dolly_node_apply, 0x14e8c0)

}  // namespace guest

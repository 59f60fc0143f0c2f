// The first group of path controllers: the offset controller (the view point at a fixed offset
// from a smoothed look point), the anchor controller (the view point at a fixed point, or on the
// line from the look point towards it, with the elevation limited), the rail controller (the
// view point on a view curve at the smoothed parameter of the nearest point of a track curve)
// and the follow controller (a smoothed point and a debug text that blinks). Each keeps a
// restart countdown, the pull-back and field-of-view curves and the look point's spring.
// Built apart from the library's unity batches: the controller set's header shares a name with
// the state handlers'.
#include <cmath>

#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/state_classes_1/path_controllers.h"
#include "guest/system/system.h"

namespace guest {
namespace pctrl_detail {

using namespace vu0;

constexpr f32 TWO_PI = 6.28318548f;       // 0x40c90fdb
constexpr f32 PI = 3.14159274f;           // 0x40490fdb
constexpr f32 HALF_PI = 1.57079637f;      // 0x3fc90fdb
constexpr f32 INV_TWO_PI = 0.159154937f;  // 0x3e22f983
constexpr f32 SINE_C3 = 0.16605f, SINE_C5 = 0.00761f;  // 0x3e2a0903, 0x3bf95d4f
constexpr f32 BLINK_RATE = 4.0f;
constexpr u32 FLAG_RESTART = 0x1, FLAG_SNAP = 0x2, FLAG_PLAIN = 0x8;

// Where a controller class keeps its countdown, its two curves and its look pair.
struct Layout {
  u32 countdown, curve_a, curve_f, look;
};
constexpr Layout OFFSET{OFFCTRL_COUNTDOWN, OFFCTRL_CURVE_A, OFFCTRL_CURVE_F, OFFCTRL_LOOK};
constexpr Layout ANCHOR{ANCHCTRL_COUNTDOWN, ANCHCTRL_CURVE_A, ANCHCTRL_CURVE_F, ANCHCTRL_LOOK};
constexpr Layout RAIL{RAILCTRL_COUNTDOWN, RAILCTRL_CURVE_A, RAILCTRL_CURVE_F, RAILCTRL_LOOK};

// Working copies of the kept state on the stack: look pair (+0 position, +16 velocity), curve A
// (+32 value, +36 rate), curve F (+40, +44), countdown (+48).
constexpr u32 W_LOOK = 0, W_CURVE_A = 32, W_CURVE_F = 40, W_COUNTDOWN = 48, W_BYTES = 64;

void copy16(u32 dst, u32 src) { ctrl_copy_qword(dst, src); }
void zero16(u32 dst) {
  const u8 z[16] = {};
  mem_store128(dst, z);
}

void take(u32 w, u32 ctrl, const Layout& l) {
  copy16(w + W_LOOK, ctrl + l.look);
  copy16(w + W_LOOK + 16, ctrl + l.look + 16);
  for (u32 k = 0; k < 8; k += 4) {
    mem_store32(w + W_CURVE_A + k, mem_load32(ctrl + l.curve_a + k));
    mem_store32(w + W_CURVE_F + k, mem_load32(ctrl + l.curve_f + k));
  }
  mem_store32(w + W_COUNTDOWN, mem_load32(ctrl + l.countdown));
}
// Written back only when the block lets the controller keep its state.
void keep(u32 w, u32 ctrl, u32 block, const Layout& l) {
  if (mem_load8(block + CVS_KEEP) != 0) return;
  mem_store32(ctrl + l.countdown, mem_load32(w + W_COUNTDOWN));
  for (u32 k = 0; k < 8; k += 4) {
    mem_store32(ctrl + l.curve_a + k, mem_load32(w + W_CURVE_A + k));
    mem_store32(ctrl + l.curve_f + k, mem_load32(w + W_CURVE_F + k));
  }
  copy16(ctrl + l.look, w + W_LOOK);
  copy16(ctrl + l.look + 16, w + W_LOOK + 16);
}
s32 countdown(u32 w) { return s32(mem_load32(w + W_COUNTDOWN)); }
void arm_on_request(u32 w, u32 block) {
  if ((mem_load32(block + CVS_FLAGS) & FLAG_RESTART) != 0 && countdown(w) <= 0)
    mem_store32(w + W_COUNTDOWN, u32(PCTRL_RESTART_FRAMES));
}
// A restart frame's reset: countdown down by one, curves and the look pair cleared.
void restart_frame(u32 w) {
  mem_store32(w + W_COUNTDOWN, u32(countdown(w) - 1));
  for (u32 k = W_LOOK; k < W_COUNTDOWN; k += 4) mem_store32(w + k, 0);
}

// The followed point: the block's point, raised by the parameter height unless the block is in
// plain mode; summed in vf3 (x, y and z), so the stored w is what vf3 held.
void followed_point(GuestContext& c, u32 out, u32 ctrl, u32 block) {
  if ((mem_load32(block + CVS_FLAGS) & FLAG_PLAIN) != 0) {
    ctrl_focus_point(c, out, block);
    return;
  }
  const f32 h = ctrl_param_float4(c, ctrl);
  lqc2(c, 1, block + CVS_FOCUS);
  c.vf[2].f[0] = 0.0f, c.vf[2].f[1] = 0.0f, c.vf[2].f[2] = h;
  vadd(c, XYZ, 3, 1, 2);
  sqc2(c, 3, out);
}

// dst.xyz = a.xyz + b.xyz through vf `r` (its w stored as it was).
void sum_into(GuestContext& c, u32 r, u32 dst, u32 a, u32 b) {
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vadd(c, XYZ, r, 1, 2);
  sqc2(c, r, dst);
}
// vf `r`.xyz = unit(to - from) (VU0's reciprocal square root: 0 for coincident points).
void unit_between(GuestContext& c, u32 r, u32 from, u32 to) {
  lqc2(c, 1, to);
  lqc2(c, 5, from);
  vsub(c, XYZ, r, 1, 5);
  normalize_xyz(c, r, 5);
}

// Pull-back and field of view: the view point moved back from B +32 along the line of sight by
// curve A's value (through vf4, its w as left), and the field of view from curve F.
void pull_back(GuestContext& c, u32 w, u32 block) {
  unit_between(c, 3, block + CVS_EYE_NOW, block + CVS_OUT_LOOK_AT);
  set_x(c, 6, mem_loadf(w + W_CURVE_A));
  vmulbc(c, XYZ, 3, 3, 6, BX);
  lqc2(c, 1, block + CVS_EYE_NOW);
  vsub(c, XYZ, 4, 1, 3);
  sqc2(c, 4, block + CVS_OUT_EYE);
  mem_storef(block + CVS_FOV, mem_loadf(w + W_CURVE_F));
}

void curves_eval(GuestContext& c, u32 w, u32 block, f32 lo, f32 hi, f32 fov) {
  ctrl_framing_goal(c, block, w + W_CURVE_A, w + W_CURVE_F, lo, hi, fov);
}
void curves_update(GuestContext& c, u32 w, u32 block, f32 lo, f32 hi, f32 fov) {
  ctrl_framing_update(c, block, w + W_CURVE_A, w + W_CURVE_F, lo, hi, fov);
}

// The look pair one spring step towards the followed point; the new look point also at B +176.
void look_step(GuestContext& c, u32 w, u32 ctrl, u32 block,
               void (*point)(GuestContext&, u32, u32, u32)) {
  GuestFrame frame(c, 16);
  point(c, frame.at(0), ctrl, block);
  ctrl_vec_integrate4(c, block, frame.at(0), w + W_LOOK);
}

// The anchor's placed point: the anchor itself, or on the line from the look point towards it
// at the parameter distance (summed in vf `r`).
void anchor_place(GuestContext& c, u32 out, u32 ctrl, u32 block, u32 r) {
  GuestFrame frame(c, 16);
  const u32 g = frame.at(0);
  ctrl_param_vec28(c, g, ctrl);
  if (ctrl_param_flag8(c, ctrl) == 0) {
    copy16(out, g);
    return;
  }
  unit_between(c, 3, block + CVS_LOOK_AT_NOW, g);
  set_x(c, 6, ctrl_param_float12(c, ctrl));
  vmulbc(c, XYZ, 3, 3, 6, BX);
  lqc2(c, 1, block + CVS_LOOK_AT_NOW);
  vadd(c, XYZ, r, 1, 3);
  sqc2(c, r, out);
}

// The rail's zone ends compared with u in order; the first zone's word when none is reached.
// A controller without its parameter record has no zones: 0.
u32 zone_word(u32 r, f32 u) {
  if (r == 0) return 0;
  const s32 n = s32(mem_load32(r + RAILP_ZONE_COUNT));
  for (s32 i = 0; i < n && u32(i) < RAILP_ZONE_ROOM; ++i)
    if (mem_loadf(r + RAILP_ZONE_ENDS + 4 * u32(i)) >= u)
      return mem_load32(r + RAILP_ZONE_WORDS + 4 * u32(i));
  return mem_load32(r + RAILP_ZONE_WORDS);
}

// A curve built from the record's list of points: count read before every pass; the curve keeps
// no more than 32, so no later pass could add one.
void build_curve(GuestContext& c, u32 path, u32 r, u32 count_field, u32 points) {
  if (r == 0) return;  // no parameter record: the curve stays empty
  GuestFrame frame(c, 16);
  const u32 p = frame.at(0);
  for (u32 i = 0; i < RAILP_POINT_ROOM && s32(i) < s32(mem_load32(r + count_field)); ++i) {
    const u32 at = r + points + RAILP_POINT_BYTES * i;
    const f32 v[4] = {mem_loadf(at), mem_loadf(at + 4), mem_loadf(at + 8), 0.0f};
    mem_store128(p, v);
    path_append(c, path, p);
  }
}

f32 nearest_track_param(GuestContext& c, u32 ctrl, u32 block) {
  GuestFrame frame(c, 32);
  path_find_nearest(c, ctrl + RAILCTRL_TRACK, block + CVS_FOCUS, frame.at(0), frame.at(16));
  return mem_loadf(frame.at(16));
}

// The blink's sine: the phase folded into [-pi/2, pi/2] and the odd polynomial.
f32 blink_sine(f32 phase) {
  f32 x = phase;
  if (x < 0.0f) x = fpu_sub(PI, x);
  const f32 a = std::fabs(x);
  const s32 k = fpu_cvt_w(fpu_mul(a, INV_TWO_PI));
  f32 r = fpu_sub(a, fpu_mul(fpu_cvt_s(k), TWO_PI));
  if (r <= PI) {
    if (r > HALF_PI) r = fpu_sub(PI, r);
  } else {
    r = fpu_sub(r, TWO_PI);
    if (r < -HALF_PI) r = fpu_sub(fpu_neg(PI), r);
  }
  const f32 q = fpu_mul(r, r);
  return fpu_mul(fpu_add(fpu_mul(fpu_sub(fpu_mul(q, SINE_C5), SINE_C3), q), 1.0f), r);
}

}  // namespace pctrl_detail

using namespace pctrl_detail;

// ---- offset controller ----

u32 offctrl_ctor(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, OFFCTRL_TABLE, params);
  for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + OFFCTRL_CURVE_A + k, 0);
  zero16(ctrl + OFFCTRL_LOOK);
  zero16(ctrl + OFFCTRL_LOOK + 16);
  return ctrl;
}
GUEST_FUNCTION(offctrl_ctor, 0x299e10)

u32 offctrl_ctor_default(GuestContext& c, u32 ctrl) {
  const u32 d = ctrl + OFFCTRL_DEFAULTS;
  offctrl_ctor(c, ctrl, d);
  mem_storef(d + OFFP_FOV, 45.0f);
  mem_storef(d + OFFP_HEIGHT, 5.0f);
  mem_storef(d + OFFP_DISTANCE, 15.0f);
  mem_storef(d + OFFP_PULL_MIN, 0.0f);
  mem_storef(d + OFFP_PULL_MAX, 15.0f);
  for (u32 k = 0; k < 12; k += 4) mem_storef(d + OFFP_DIRECTION + k, 0.5f);
  mem_store32(d + OFFP_WORD, 0);
  mem_store32(ctrl + OFFCTRL_COUNTDOWN, 0);
  mem_store32(ctrl + CTRLB_PARAMS, d);
  return ctrl;
}
GUEST_FUNCTION(offctrl_ctor_default, 0x299e90)

void offctrl_restart(GuestContext&, u32 ctrl) {
  mem_store32(ctrl + OFFCTRL_COUNTDOWN, u32(PCTRL_RESTART_FRAMES));
}
GUEST_FUNCTION(offctrl_restart, 0x299f40)

void offctrl_point(GuestContext& c, u32 out, u32 ctrl, u32 block) {
  followed_point(c, out, ctrl, block);
}
GUEST_FUNCTION(offctrl_point, 0x299f50)

void offctrl_restart_call16(GuestContext& c, u32 ctrl) {
  offctrl_restart(c, ctrl);
  ps2_call_tail(c, cxx_vslot(ctrl, CTRL_OP_UPDATE));
}
GUEST_FUNCTION(offctrl_restart_call16, 0x299fd0)

u32 offctrl_update(GuestContext& c, u32 ctrl, u32 block) {
  GuestFrame frame(c, W_BYTES + 16);
  const u32 w = frame.at(0), offset = frame.at(W_BYTES);
  take(w, ctrl, OFFSET);
  mem_storef(block + CVS_ROLL, 0.0f);
  // The offset: the parameter direction at the parameter distance (0 for no direction).
  ctrl_param_vec20(c, offset, ctrl);
  lqc2(c, 4, offset);
  normalize_xyz(c, 4, 5);
  set_x(c, 6, ctrl_param_float8(c, ctrl));
  vmulbc(c, XYZ, 4, 4, 6, BX);
  sqc2(c, 4, offset);
  mem_storef(offset + 12, 0.0f);
  const f32 lo = fpu_neg(ctrl_param_float12(c, ctrl)), hi = ctrl_param_float16(c, ctrl);
  arm_on_request(w, block);
  if (countdown(w) > 0) {
    restart_frame(w);
    offctrl_point(c, block + CVS_LOOK_AT_NOW, ctrl, block);
    sum_into(c, 8, block + CVS_EYE_NOW, block + CVS_LOOK_AT_NOW, offset);
    copy16(w + W_LOOK, block + CVS_LOOK_AT_NOW);
    curves_eval(c, w, block, lo, hi, ctrl_param_float0(c, ctrl));
  }
  look_step(c, w, ctrl, block, offctrl_point);
  sum_into(c, 7, block + CVS_OUT_EYE, block + CVS_OUT_LOOK_AT, offset);
  copy16(block + CVS_EYE_NOW, block + CVS_OUT_EYE);
  curves_update(c, w, block, fpu_neg(ctrl_param_float12(c, ctrl)), ctrl_param_float16(c, ctrl),
                ctrl_param_float0(c, ctrl));
  pull_back(c, w, block);
  keep(w, ctrl, block, OFFSET);
  return 1;
}
GUEST_FUNCTION(offctrl_update, 0x299ff0)

// ---- anchor controller ----

u32 anchctrl_ctor(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, ANCHCTRL_TABLE, params);
  for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + ANCHCTRL_CURVE_A + k, 0);
  zero16(ctrl + ANCHCTRL_LOOK);
  zero16(ctrl + ANCHCTRL_LOOK + 16);
  mem_store32(ctrl + ANCHCTRL_COUNTDOWN, 0);
  return ctrl;
}
GUEST_FUNCTION(anchctrl_ctor, 0x29a330)

void anchctrl_restart(GuestContext&, u32 ctrl) {
  mem_store32(ctrl + ANCHCTRL_COUNTDOWN, u32(PCTRL_RESTART_FRAMES));
}
GUEST_FUNCTION(anchctrl_restart, 0x29a3b0)

// The follow controller's point is the same routine.
void anchctrl_point(GuestContext& c, u32 out, u32 ctrl, u32 block) {
  followed_point(c, out, ctrl, block);
}
GUEST_FUNCTION(anchctrl_point, 0x29a3c0, 0x29dce0)

void anchctrl_restart_call16(GuestContext& c, u32 ctrl) {
  anchctrl_restart(c, ctrl);
  ps2_call_tail(c, cxx_vslot(ctrl, CTRL_OP_UPDATE));
}
GUEST_FUNCTION(anchctrl_restart_call16, 0x29a440)

u32 anchctrl_update(GuestContext& c, u32 ctrl, u32 block) {
  GuestFrame frame(c, W_BYTES);
  const u32 w = frame.at(0);
  take(w, ctrl, ANCHOR);
  mem_storef(block + CVS_ROLL, 0.0f);
  const f32 lo = fpu_neg(ctrl_param_float16(c, ctrl)), hi = ctrl_param_float20(c, ctrl);
  arm_on_request(w, block);
  if (countdown(w) > 0) {
    restart_frame(w);
    anchctrl_point(c, block + CVS_LOOK_AT_NOW, ctrl, block);
    anchor_place(c, block + CVS_EYE_NOW, ctrl, block, 7);
    copy16(w + W_LOOK, block + CVS_LOOK_AT_NOW);
    curves_eval(c, w, block, lo, hi, ctrl_param_float0(c, ctrl));
  }
  look_step(c, w, ctrl, block, anchctrl_point);
  copy16(block + CVS_LOOK_AT_NOW, block + CVS_OUT_LOOK_AT);
  anchor_place(c, block + CVS_OUT_EYE, ctrl, block, 6);
  copy16(block + CVS_EYE_NOW, block + CVS_OUT_EYE);
  if (ctrl_limit_pitch_range(c, block, ctrl_param_float40(c, ctrl), ctrl_param_float44(c, ctrl),
                             ctrl_param_float48(c, ctrl)) != 0) {
    copy16(block + CVS_EYE_NOW, block + CVS_OUT_EYE);
    copy16(block + CVS_LOOK_AT_NOW, block + CVS_OUT_LOOK_AT);
  }
  curves_update(c, w, block, fpu_neg(ctrl_param_float16(c, ctrl)), ctrl_param_float20(c, ctrl),
                ctrl_param_float0(c, ctrl));
  pull_back(c, w, block);
  keep(w, ctrl, block, ANCHOR);
  return 1;
}
GUEST_FUNCTION(anchctrl_update, 0x29a460)

u32 anchctrl_class_id(GuestContext&) { return ANCHCTRL_IDENTITY; }
GUEST_FUNCTION(anchctrl_class_id, 0x29a8e0)

// ---- notification record ----

u32 objref_notify_vector(GuestContext& c, u32 record) {
  const u32 instance = mem_load32(record + NOTEREC_INSTANCE);
  if (objref_instance_valid(c, record, instance, mem_load32(record + NOTEREC_TARGET)) == 0) return 0;
  GuestFrame frame(c, 32);
  script_value_vector(c, frame.at(0), record + NOTEREC_VECTOR);
  script_call_values(c, instance, NOTEREC_FUNCTION, {frame.at(0)});
  return 0;
}
GUEST_FUNCTION(objref_notify_vector, 0x29b470)

// ---- rail controller ----

u32 railctrl_ctor(GuestContext& c, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, RAILCTRL_TABLE, params);
  for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + RAILCTRL_CURVE_A + k, 0);
  zero16(ctrl + RAILCTRL_LOOK);
  zero16(ctrl + RAILCTRL_LOOK + 16);
  mem_store32(ctrl + RAILCTRL_COUNTDOWN, 0);
  mem_storef(ctrl + RAILCTRL_PARAM, -1.0f);
  path_clear(c, ctrl + RAILCTRL_TRACK);
  path_clear(c, ctrl + RAILCTRL_VIEW);
  build_curve(c, ctrl + RAILCTRL_TRACK, params, RAILP_TRACK_COUNT, RAILP_TRACK);
  build_curve(c, ctrl + RAILCTRL_VIEW, params, RAILP_VIEW_COUNT, RAILP_VIEW);
  return ctrl;
}
GUEST_FUNCTION(railctrl_ctor, 0x29b510)

void railctrl_restart(GuestContext&, u32 ctrl) {
  mem_store32(ctrl + RAILCTRL_COUNTDOWN, u32(PCTRL_RESTART_FRAMES));
  mem_storef(ctrl + RAILCTRL_PARAM, -1.0f);
}
GUEST_FUNCTION(railctrl_restart, 0x29b6a0)

void railctrl_point(GuestContext& c, u32 out, u32 ctrl, u32 block) {
  followed_point(c, out, ctrl, block);
}
GUEST_FUNCTION(railctrl_point, 0x29b6c0)

void railctrl_restart_call16(GuestContext& c, u32 ctrl) {
  railctrl_restart(c, ctrl);
  ps2_call_tail(c, cxx_vslot(ctrl, CTRL_OP_UPDATE));
}
GUEST_FUNCTION(railctrl_restart_call16, 0x29b740)

u32 railctrl_update(GuestContext& c, u32 ctrl, u32 block) {
  GuestFrame frame(c, W_BYTES);
  const u32 w = frame.at(0);
  take(w, ctrl, RAIL);
  f32 t = mem_loadf(ctrl + RAILCTRL_PARAM);
  mem_storef(block + CVS_ROLL, 0.0f);
  arm_on_request(w, block);
  const f32 u = nearest_track_param(c, ctrl, block);
  const u32 flags = mem_load32(block + CVS_FLAGS);
  if (t > 0.0f && (flags & (FLAG_RESTART | FLAG_SNAP)) == 0 && countdown(w) <= 0)
    t = fpu_add(t, fpu_mul(fpu_mul(fpu_sub(u, t), ctrl_param_float16(c, ctrl)),
                           mem_loadf(block + CVS_STEP)));
  else
    t = u;
  path_evaluate(c, block + CVS_EYE_NOW, ctrl + RAILCTRL_VIEW, t);
  copy16(block + CVS_OUT_EYE, block + CVS_EYE_NOW);
  const f32 lo = fpu_neg(ctrl_param_float8(c, ctrl)), hi = ctrl_param_float12(c, ctrl);
  if (countdown(w) > 0) {
    restart_frame(w);
    railctrl_point(c, block + CVS_LOOK_AT_NOW, ctrl, block);
    copy16(w + W_LOOK, block + CVS_LOOK_AT_NOW);
    curves_eval(c, w, block, lo, hi, ctrl_param_float0(c, ctrl));
  } else {
    curves_update(c, w, block, lo, hi, ctrl_param_float0(c, ctrl));
  }
  look_step(c, w, ctrl, block, railctrl_point);
  pull_back(c, w, block);
  keep(w, ctrl, block, RAIL);
  if (mem_load8(block + CVS_KEEP) == 0) mem_storef(ctrl + RAILCTRL_PARAM, t);
  return 1;
}
GUEST_FUNCTION(railctrl_update, 0x29b760)

void railctrl_prepare_paths(GuestContext& c, u32 ctrl) {
  path_sample_points(c, ctrl + RAILCTRL_TRACK);
  path_sample_points(c, ctrl + RAILCTRL_VIEW);
}
GUEST_FUNCTION(railctrl_prepare_paths, 0x29ba30)

u32 railctrl_zone_word(GuestContext& c, u32 ctrl, u32 block) {
  return zone_word(mem_load32(ctrl + CTRLB_PARAMS), nearest_track_param(c, ctrl, block));
}
GUEST_FUNCTION(railctrl_zone_word, 0x29bac0)

u32 railctrl_class_id(GuestContext&) { return RAILCTRL_IDENTITY; }
GUEST_FUNCTION(railctrl_class_id, 0x29bb60)

// ---- follow controller ----

u32 followctrl_ctor(GuestContext&, u32 ctrl, u32 params) {
  ctrl_base_construct(ctrl, FOLLOWCTRL_TABLE, params);
  for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + FOLLOWCTRL_CURVE_A + k, 0);
  zero16(ctrl + FOLLOWCTRL_SMOOTH);
  zero16(ctrl + FOLLOWCTRL_SMOOTH + 16);
  mem_store32(ctrl + FOLLOWCTRL_COUNTDOWN, 0);
  return ctrl;
}
GUEST_FUNCTION(followctrl_ctor, 0x29dc50)

void followctrl_restart(GuestContext&, u32 ctrl) {
  mem_store32(ctrl + FOLLOWCTRL_COUNTDOWN, u32(PCTRL_RESTART_FRAMES));
}
GUEST_FUNCTION(followctrl_restart, 0x29dcd0)

void followctrl_restart_call16(GuestContext& c, u32 ctrl) {
  followctrl_restart(c, ctrl);
  ps2_call_tail(c, cxx_vslot(ctrl, CTRL_OP_UPDATE));
}
GUEST_FUNCTION(followctrl_restart_call16, 0x29dd60)

// The debug text shows for the first half of every quarter turn of the phase (4 radians per
// second); then the block's followed point and point A into the two outputs.
void followctrl_blink(GuestContext& c, u32, u32 block, u32 out_a, u32 out_b) {
  f32 phase = fpu_add(mem_loadf(FOLLOWCTRL_BLINK_PHASE), fpu_mul(mem_loadf(block + CVS_STEP), BLINK_RATE));
  mem_storef(FOLLOWCTRL_BLINK_PHASE, phase);
  if (phase > TWO_PI) mem_storef(FOLLOWCTRL_BLINK_PHASE, 0.0f);
  phase = mem_loadf(FOLLOWCTRL_BLINK_PHASE);
  if (blink_sine(phase) > 0.0f)
    console_printf(c, FOLLOWCTRL_TEXT_X, FOLLOWCTRL_TEXT_Y, FOLLOWCTRL_TEXT);
  copy16(out_a, block + CVS_FOCUS);
  copy16(out_b, block + CVS_EYE_NOW);
}
GUEST_FUNCTION(followctrl_blink, 0x29dd80)

u32 followctrl_update(GuestContext& c, u32 ctrl, u32 block) {
  mem_storef(block + CVS_ROLL, 0.0f);
  const u32 n = ctrl + FOLLOWCTRL_COUNTDOWN;
  if ((mem_load32(block + CVS_FLAGS) & FLAG_RESTART) != 0 && s32(mem_load32(n)) <= 0)
    mem_store32(n, u32(PCTRL_RESTART_FRAMES));
  if (s32(mem_load32(n)) > 0) {
    mem_store32(n, mem_load32(n) - 1);
    for (u32 k = 0; k < 16; k += 4) mem_store32(ctrl + FOLLOWCTRL_CURVE_A + k, 0);
    zero16(ctrl + FOLLOWCTRL_SMOOTH);
    zero16(ctrl + FOLLOWCTRL_SMOOTH + 16);
    ctrl_framing_goal(c, block, ctrl + FOLLOWCTRL_CURVE_A, ctrl + FOLLOWCTRL_CURVE_F,
                      fpu_neg(ctrl_param_float12(c, ctrl)), ctrl_param_float16(c, ctrl),
                      ctrl_param_float0(c, ctrl));
    GuestFrame frame(c, 16);
    followed_point(c, frame.at(0), ctrl, block);
    copy16(block + CVS_LOOK_AT_NOW, frame.at(0));
    copy16(ctrl + FOLLOWCTRL_SMOOTH, frame.at(0));
  }
  {
    GuestFrame frame(c, 16);
    followed_point(c, frame.at(0), ctrl, block);
    ctrl_vec_integrate4(c, block, frame.at(0), ctrl + FOLLOWCTRL_SMOOTH);
  }
  followctrl_blink(c, ctrl, block, block + CVS_OUT_LOOK_AT, block + CVS_OUT_EYE);
  copy16(block + CVS_EYE_NOW, block + CVS_OUT_EYE);
  copy16(block + CVS_LOOK_AT_NOW, block + CVS_OUT_LOOK_AT);
  ctrl_framing_update(c, block, ctrl + FOLLOWCTRL_CURVE_A, ctrl + FOLLOWCTRL_CURVE_F,
                      fpu_neg(ctrl_param_float12(c, ctrl)), ctrl_param_float16(c, ctrl),
                      ctrl_param_float0(c, ctrl));
  // The view point moved back from point A, away from the followed point, by the distance.
  unit_between(c, 3, block + CVS_EYE_NOW, block + CVS_OUT_LOOK_AT);
  set_x(c, 6, mem_loadf(ctrl + FOLLOWCTRL_CURVE_A));
  vmulbc(c, XYZ, 3, 3, 6, BX);
  lqc2(c, 1, block + CVS_EYE_NOW);
  vsub(c, XYZ, 4, 1, 3);
  sqc2(c, 4, block + CVS_OUT_EYE);
  mem_storef(block + CVS_FOV, mem_loadf(ctrl + FOLLOWCTRL_CURVE_F));
  return 1;
}
GUEST_FUNCTION(followctrl_update, 0x29df50)

u32 followctrl_class_id(GuestContext&) { return FOLLOWCTRL_IDENTITY; }
GUEST_FUNCTION(followctrl_class_id, 0x29e190)

}  // namespace guest

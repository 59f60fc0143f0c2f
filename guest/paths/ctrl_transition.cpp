// The per-frame blend of a running transition: the outgoing controller runs on a private copy of
// the view state seeded with the view the transition record carries, the incoming one on the
// real state, and the two results are mixed channel by channel (look-at, eye, field of view,
// roll), each with its own weighting and duration.
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/platform/cxx.h"
#include "runtime/host/diag.h"

namespace guest {
namespace ctrl_transition_detail {
using namespace vu0;

constexpr s32 MODE_COSINE = 0, MODE_CUT = 1, MODE_LINEAR = 2, MODE_EASE_IN = 3;
constexpr s32 MODE_EASE_OUT = 4, MODE_ORBIT = 5;
constexpr u32 FLAGS_FIRST_FRAME = 2, MAC_ZERO_XYZ = 0xe;
constexpr f32 REVERSE_RECOVERY = 4.0f;

// Equal in x, y and z: VSUB into vf0 sets only the MAC flags, whose x, y, z zero bits are read.
bool same_xyz(GuestContext& c, u32 a, u32 b) {
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  vsub(c, XYZW, 0, 1, 2);
  return (c.vi[VI_MAC] & MAC_ZERO_XYZ) == MAC_ZERO_XYZ;
}

// Beyond a duration: the negation of duration >= e, so a NaN elapsed time counts as beyond.
bool beyond(f32 e, f32 duration) { return !(duration >= e); }

void copy_word(u32 dst, u32 src, u32 offset) {
  mem_store32(dst + offset, mem_load32(src + offset));
}

// One side's proposal for the blend, in `state`: its controller's, or, for a side of no controller
// (a blend begun while the director had none), the view the state holds (its eye, look-at, field
// of view and roll), with one line.
void propose(GuestContext& c, u32 ctrl, u32 state, const char* side) {
  if (ctrl != 0) {
    cxx_vcall<u32>(c, ctrl, CTRL_OP_UPDATE, state);
    return;
  }
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[camera] a transition whose %s controller is none: its view stands still\n", side);
  ctrl_copy_qword(state + CVS_OUT_EYE, state + CVS_EYE);
  ctrl_copy_qword(state + CVS_OUT_LOOK_AT, state + CVS_LOOK_AT);
}

// The orbit weighting: the eye moves on spherical coordinates around the blended look-at.
void orbit_eye(GuestContext& c, u32 s, u32 oe, u32 ol, u32 ie, u32 il, f32 w, u32 scratch) {
  const u32 d0 = scratch, d1 = scratch + 16;
  const u32 r0 = scratch + 32, p0 = r0 + 4, q0 = r0 + 8, r1 = r0 + 12, p1 = r0 + 16, q1 = r0 + 20;
  lqc2(c, 1, oe);
  lqc2(c, 2, ol);
  vsub(c, XYZ, 3, 1, 2);
  sqc2(c, 3, d0);
  lqc2(c, 1, ie);
  lqc2(c, 2, il);
  vsub(c, XYZ, 3, 1, 2);
  sqc2(c, 3, d1);
  vec3_to_spherical(c, d0, r0, p0, q0);
  vec3_to_spherical(c, d1, r1, p1, q1);
  f32 k = math_smoothstep(c, w);
  f32 r = fpu_acc_madd(mem_loadf(r0), k, fpu_sub(mem_loadf(r1), mem_loadf(r0)));
  f32 p = math_angle_lerp(c, mem_loadf(p0), mem_loadf(p1), k);
  f32 q = math_angle_lerp(c, mem_loadf(q0), mem_loadf(q1), k);
  vec3_from_spherical(c, s + CVS_OUT_EYE, r, p, q);
  lqc2(c, 1, s + CVS_OUT_EYE);
  lqc2(c, 2, s + CVS_OUT_LOOK_AT);
  vadd(c, XYZ, 1, 1, 2);
  sqc2(c, 1, s + CVS_OUT_EYE);
}
}  // namespace ctrl_transition_detail
using namespace ctrl_transition_detail;

u32 ctrl_transition_blend(GuestContext& c, u32 t, u32 s) {
  GuestFrame frame(c, CVS_BYTES + 160);
  const u32 copy = frame.at(0), keep_out = frame.at(CVS_BYTES), scratch = keep_out + 64;
  // The private copy, field by field.
  for (u32 o = 0; o < 96; o += 16) ctrl_copy_qword(copy + o, s + o);
  for (u32 o = CVS_TARGET_POS; o <= CVS_VIEW_DISTANCE; o += 4) copy_word(copy, s, o);
  mem_store8(copy + CVS_PRINT, mem_load8(s + CVS_PRINT));
  mem_store8(copy + CVS_KEEP, mem_load8(s + CVS_KEEP));
  for (u32 o : {CVS_FOV, CVS_ROLL, CVS_VALUE}) copy_word(copy, s, o);
  ctrl_copy_qword(copy + CVS_OUT_EYE, s + CVS_OUT_EYE);
  ctrl_copy_qword(copy + CVS_OUT_LOOK_AT, s + CVS_OUT_LOOK_AT);
  copy_word(copy, s, CVS_AT_MAX_BACKOFF);
  mem_store8(copy + CVS_DONE, mem_load8(s + CVS_DONE));
  ctrl_copy_qword(copy + CVS_EYE, t + CTR_EYE);
  ctrl_copy_qword(copy + CVS_EYE_NOW, t + CTR_EYE);
  ctrl_copy_qword(copy + CVS_LOOK_AT, t + CTR_LOOK_AT);
  ctrl_copy_qword(copy + CVS_LOOK_AT_NOW, t + CTR_LOOK_AT);
  mem_store32(copy + CVS_FOV, mem_load32(t + CTR_FOV));
  mem_store32(copy + CVS_ROLL, mem_load32(t + CTR_ROLL));

  propose(c, mem_load32(t + CTR_OUTGOING), copy, "outgoing");
  const u32 oe = keep_out, ol = keep_out + 16;
  ctrl_copy_qword(oe, copy + CVS_OUT_EYE);
  ctrl_copy_qword(ol, copy + CVS_OUT_LOOK_AT);
  const f32 of = mem_loadf(copy + CVS_FOV), orr = mem_loadf(copy + CVS_ROLL);

  const f32 elapsed = mem_loadf(t + CTR_ELAPSED), step = mem_loadf(s + CVS_STEP);
  if (elapsed == 0.0f) mem_store32(s + CVS_FLAGS, FLAGS_FIRST_FRAME);
  f32 e, dir;
  if (mem_loadf(t + CTR_DIRECTION) == 1.0f) {
    e = fpu_add(elapsed, step);
    dir = 1.0f;
  } else {
    dir = fpu_acc_madd(mem_loadf(t + CTR_DIRECTION), step, REVERSE_RECOVERY);
    dir = dir > -1.0f ? dir : -1.0f;
    dir = dir < 1.0f ? dir : 1.0f;
    e = fpu_add(elapsed, fpu_mul(dir, step));
  }
  mem_store8(s + CVS_DONE, 1);
  const s32 mode = s32(mem_load32(t + CTR_MODE));
  if (mode == MODE_CUT) mem_store32(s + CVS_FLAGS, 1);

  propose(c, mem_load32(t + CTR_INCOMING), s, "incoming");
  const u32 ie = keep_out + 32, il = keep_out + 48;
  ctrl_copy_qword(ie, s + CVS_OUT_EYE);
  ctrl_copy_qword(il, s + CVS_OUT_LOOK_AT);
  const f32 inf = mem_loadf(s + CVS_FOV), inr = mem_loadf(s + CVS_ROLL);

  // Look-at channel.
  bool dl = true;
  const f32 dur1 = mem_loadf(t + CTR_DURATION1);
  if (mem_load32(t + CTR_KIND1) == 1) {
    ctrl_copy_qword(s + CVS_OUT_LOOK_AT, il);
  } else if (!beyond(e, dur1) && !same_xyz(c, ol, il)) {
    dl = false;
    f32 w = ctrl_clamp01(fpu_div(e, dur1));
    if (mem_load32(t + CTR_KIND1) == 0) ctrl_vec_lerp_cos(c, ol, il, s + CVS_OUT_LOOK_AT, w);
  }

  // Eye channel.
  bool de = true;
  const f32 dur = mem_loadf(t + CTR_DURATION);
  if (mode == MODE_CUT) {
    ctrl_copy_qword(s + CVS_OUT_EYE, ie);
  } else if (!beyond(e, dur) && !same_xyz(c, oe, ie)) {
    de = false;
    f32 w = ctrl_clamp01(fpu_div(e, dur));
    switch (mode) {
      case MODE_ORBIT:
        orbit_eye(c, s, oe, ol, ie, il, w, scratch);
        break;
      case MODE_EASE_OUT:
        ctrl_vec_lerp(c, oe, ie, s + CVS_OUT_EYE, math_ease_out_cubic(c, w));
        break;
      case MODE_EASE_IN:
        ctrl_vec_lerp(c, oe, ie, s + CVS_OUT_EYE, math_ease_in_cubic(c, w));
        break;
      case MODE_LINEAR:
        ctrl_vec_lerp(c, oe, ie, s + CVS_OUT_EYE, w);
        break;
      case MODE_COSINE:
        ctrl_vec_lerp_cos(c, oe, ie, s + CVS_OUT_EYE, w);
        break;
      default:
        break;  // the incoming eye stays
    }
  }

  // Field-of-view channel: weighted by the elapsed time before this frame's advance.
  bool df = true;
  const f32 dur2 = mem_loadf(t + CTR_DURATION2);
  if (mem_load32(t + CTR_KIND2) == 1) {
    mem_storef(s + CVS_FOV, inf);
  } else if (!beyond(e, dur2) && !(of == inf)) {
    df = false;
    f32 w = ctrl_clamp01(fpu_div(elapsed, dur2));
    if (mem_load32(t + CTR_KIND2) == 0) mem_storef(s + CVS_FOV, ctrl_lerp_cos(c, of, inf, w));
  }

  // Roll channel.
  bool dr = true;
  if (mode == MODE_CUT) {
    mem_storef(s + CVS_ROLL, inr);
  } else if (!beyond(e, dur) && !(orr == inr)) {
    dr = false;
    f32 w = ctrl_clamp01(fpu_div(e, dur));
    if (mode == MODE_LINEAR) mem_storef(s + CVS_ROLL, ctrl_lerp(c, orr, inr, w));
    if (mode == MODE_COSINE) mem_storef(s + CVS_ROLL, ctrl_lerp_cos(c, orr, inr, w));
  }

  mem_store8(s + CVS_DONE, (dl && de && df && dr) ? 1 : 0);
  if (mem_load8(s + CVS_KEEP) == 0) {
    ctrl_copy_qword(t + CTR_EYE, oe);
    ctrl_copy_qword(t + CTR_LOOK_AT, ol);
    mem_storef(t + CTR_FOV, of);
    mem_storef(t + CTR_ROLL, orr);
    mem_storef(t + CTR_ELAPSED, e);
    mem_storef(t + CTR_DIRECTION, dir);
  }
  return 1;
}
GUEST_FUNCTION(ctrl_transition_blend, 0x146c90)

}  // namespace guest

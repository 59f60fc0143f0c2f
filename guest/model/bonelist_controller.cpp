// The bone-list controller: turns the first bone of list 8 towards the owner's look target
// within the resource's angle limits and fades the look in and out. Its drive query hands the
// mixer the rotation evaluator; the time and fade steps move the fade; the solve builds the
// aim rotation in the bone's parent frame with a hysteresis on the range of the turn.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"

namespace guest {
namespace bonelist_detail {

using namespace vu0;

constexpr f32 BLC_DEG = 0.017453292f;        // 0x3c8efa35
constexpr f32 BLC_FIXED_RANGE = 1.5707964f;  // 90 degrees, 0x3fc90fdb
constexpr f32 BLC_RANGE_HELD = 100.0f, BLC_RANGE_START = 80.0f;

inline void blc_store_quad(u32 a, f32 x, f32 y, f32 z, f32 w) {
  Reg128 q;
  q.f[0] = x, q.f[1] = y, q.f[2] = z, q.f[3] = w;
  mem_store128(a, &q);
}
inline void blc_copy(u32 dst, u32 src, u32 bytes) {
  for (u32 i = 0; i < bytes; i += 4) mem_store32(dst + i, mem_load32(src + i));
}
// The look fade restarts in the given direction.
inline void blc_restart(u32 ctl, u8 fade_in) {
  mem_store8(ctl + BLCTL_FADE_IN, fade_in);
  mem_store32(ctl + BLCTL_ELAPSED, 0);
  mem_store32(ctl + BLCTL_PREV_ELAPSED, 0);
}
// The controller's LookLimits block, or 0 when it is absent or does not fit its memory.
inline u32 blc_limits(GuestContext& c, u32 ctl) {
  const u32 r = mem_load32(mem_load32(ctl + BLCTL_INSTANCE) + MINST_RESOURCE);
  const u32 k = r == 0 ? 0 : anim_res_block56(c, r);
  return k != 0 && guest_span_ok(k, LOOK_LIMITS_BYTES) ? k : 0;
}
// A three-float vector from memory into a quadword at a (w = 0).
inline void blc_vec3(u32 a, u32 src) {
  blc_store_quad(a, mem_loadf(src), mem_loadf(src + 4), mem_loadf(src + 8), 0.0f);
}

}  // namespace bonelist_detail

using namespace bonelist_detail;

void anim_bonelist_ctl_drive_query(GuestContext&, u32 out, u32 ctl, u32 bone, u32) {
  const u32 items = mem_load32(ctl + BLCTL_BONES);
  const bool mine = items != 0 && bone == mem_load32(items);
  mem_store32(out + DENTRY_ROT, mine ? ANIM_BONELIST_EVAL_ROT : 0);
  mem_store32(out + DENTRY_POS, 0);
  mem_store32(out + DENTRY_WEIGHT, mine ? ctl + BLCTL_WEIGHT : 0);
}
GUEST_FUNCTION(anim_bonelist_ctl_drive_query, 0x2192c0)

void anim_bonelist_ctl_time_step(GuestContext&, u32 ctl, s32 step) {
  const u32 elapsed = mem_load32(ctl + BLCTL_ELAPSED);
  mem_store32(ctl + BLCTL_PREV_ELAPSED, elapsed);
  mem_store32(ctl + BLCTL_ELAPSED, elapsed + u32(step));
}
GUEST_FUNCTION(anim_bonelist_ctl_time_step, 0x2194c0)

void anim_bonelist_ctl_fade_step(GuestContext&, u32 ctl, s32) {
  f32 r = fpu_div(fpu_cvt_s(s32(mem_load32(ctl + BLCTL_ELAPSED))),
                  fpu_cvt_s(s32(mem_load32(ctl + BLCTL_FADE))));
  mem_store8(ctl + BLCTL_DONE, 0);
  if (r > 1.0f) {
    r = 1.0f;
    mem_store8(ctl + BLCTL_DONE, 1);
  }
  if (mem_load8(ctl + BLCTL_FADE_IN) == 0) r = fpu_sub(1.0f, r);
  mem_storef(ctl + BLCTL_WEIGHT, r);
}
GUEST_FUNCTION(anim_bonelist_ctl_fade_step, 0x2194e0)

void anim_bonelist_ctl_eval_rot(GuestContext& c, u32 sample, u32 draw, u32 bone, u32 ctl, u32 table,
                                u32 previous) {
  mem_store32(sample + PSAMPLE_FINAL, 1);
  const u32 owner = mem_load32(draw + MDRAW_OWNER);
  if (owner == 0) {
    mem_store8(ctl + BLCTL_FADE_IN, 0);
    mem_store32(ctl + BLCTL_ELAPSED, mem_load32(ctl + BLCTL_FADE));
    return;
  }
  if (mem_load8(ctl + BLCTL_ON) == 0) {
    if (mem_load8(ctl + BLCTL_FADE_IN) != 0) {
      mem_store8(ctl + BLCTL_DONE, 0);
      blc_restart(ctl, 0);
    }
    if (mem_load8(ctl + BLCTL_DONE) != 0) blc_store_quad(ctl + BLCTL_QUAT, 0, 0, 0, 1.0f);
    blc_copy(sample + PSAMPLE_ROT_A, ctl + BLCTL_QUAT, 16);
    mem_storef(sample + PSAMPLE_ROT_T, 0.0f);
    return;
  }
  GuestFrame frame(c, 80);
  const u32 target = frame.at(0), aim = frame.at(16), result = frame.at(32), prev = frame.at(48);
  const u32 weight_at = frame.at(64);
  const bool ok = model_obj_channel_target(c, owner, target, weight_at) != 0;
  bool solved = false;
  if (ok) {
    const u32 r = mem_load32(mem_load32(ctl + BLCTL_INSTANCE) + MINST_RESOURCE);
    const u32 parent = table + MAT4_BYTES * mem_load8(anim_res_bone_parents(c, r) + bone);
    const u32 record = anim_res_bone_records(c, r) + ANIM_BONE_BYTES * bone;
    solved = anim_look_solve(c, ctl, mem_load32(ctl + BLCTL_WORLD), parent, record, target, aim,
                             mem_load8(owner + MO_ANIM_STOPPED)) != 0;
    if (solved) {
      const f32 w = mem_loadf(weight_at);
      if (w < 0.0f) {
        const s32 dt = s32(mem_load32(ctl + BLCTL_ELAPSED) - mem_load32(ctl + BLCTL_PREV_ELAPSED));
        anim_look_rate_limit(c, ctl, ctl + BLCTL_QUAT, aim, result, fpu_cvt_s(dt));
      } else if (previous == 0) {
        blc_copy(result, aim, 16);
      } else {
        blc_copy(prev, previous + PSAMPLE_ROT_A, 16);
        anim_quat_unpack16(c, prev);
        quat_interp_vu0_be8(c, prev, aim, result, w);
      }
      vec4_normalize(c, result);
      blc_copy(sample + PSAMPLE_ROT_A, result, 16);
    }
  }
  if (!solved) {
    if (mem_load8(ctl + BLCTL_FADE_IN) != 0) blc_restart(ctl, 0);
    blc_copy(sample + PSAMPLE_ROT_A, ctl + BLCTL_QUAT, 16);
  } else if (mem_load8(ctl + BLCTL_FADE_IN) == 0) {
    blc_restart(ctl, 1);
  }
  blc_copy(ctl + BLCTL_QUAT, sample + PSAMPLE_ROT_A, 16);
  mem_storef(sample + PSAMPLE_ROT_T, 0.0f);
}
GUEST_FUNCTION(anim_bonelist_ctl_eval_rot, 0x219060)

u32 anim_look_solve(GuestContext& c, u32 ctl, u32 world, u32 parent, u32 bone_record, u32 target,
                    u32 out, u8 fixed) {
  const u32 k = blc_limits(c, ctl);
  if (k == 0) return 0;  // no limits block: no look
  GuestFrame frame(c, 0x1c0);
  const u32 f = frame.at(0), g = frame.at(0x40), inv = frame.at(0x80);
  const u32 r0 = frame.at(0xc0), r1 = frame.at(0xd0), r2 = frame.at(0xe0), tmp = frame.at(0xf0);
  const u32 q = frame.at(0x100), angle = frame.at(0x110), axis = frame.at(0x120);
  const u32 v = frame.at(0x130);

  // The look frame: side, forward and up of the line from the eye to the target.
  lqc2(c, 10, target);
  lqc2(c, 11, ctl + BLCTL_POINT);
  vsub(c, XYZ, 12, 10, 11);
  blc_store_quad(tmp, 0, 0, 1.0f, 0);
  lqc2(c, 13, tmp);
  cross(c, 14, 12, 13);
  normalize_xyz(c, 14, 20);
  vmove(c, XYZW, 15, 12);
  normalize_xyz(c, 15, 20);
  cross(c, 16, 14, 15);
  sqc2(c, 14, r0);
  sqc2(c, 15, r1);
  sqc2(c, 16, r2);
  mat4_identity(c, f);
  mat4_set_axes(c, f, r0, r1, r2);

  // The bone's rest frame from its forward and up axes, inverted.
  blc_vec3(tmp, k + LOOK_LIMIT_FORWARD);
  lqc2(c, 17, tmp);
  blc_vec3(tmp, k + LOOK_LIMIT_UP);
  lqc2(c, 18, tmp);
  cross(c, 19, 17, 18);
  normalize_xyz(c, 19, 20);
  vmove(c, XYZW, 21, 17);
  normalize_xyz(c, 21, 20);
  cross(c, 22, 19, 21);
  sqc2(c, 19, r0);
  sqc2(c, 21, r1);
  sqc2(c, 22, r2);
  mat4_identity(c, g);
  mat4_set_axes(c, g, r0, r1, r2);
  mat4_invert_rigid(c, g);

  mat4_mul_inplace(c, g, f);
  blc_store_quad(g + 48, mem_loadf(ctl + BLCTL_POINT), mem_loadf(ctl + BLCTL_POINT + 4),
                 mem_loadf(ctl + BLCTL_POINT + 8), 1.0f);
  blc_copy(inv, world, MAT4_BYTES);
  mat4_invert_rigid(c, inv);
  mat4_mul_inplace(c, g, inv);
  blc_copy(inv, parent, MAT4_BYTES);
  mat4_invert_rigid(c, inv);
  mat4_mul_inplace(c, g, inv);
  mat4_mul_inplace(c, g, bone_record + ANIM_BONE_LOCAL);

  // The required turn as a rotation vector (axis times angle).
  mat4_to_quat(c, q, g);
  quat_to_axis_angle(c, q, angle, axis);
  const f32 theta = mem_loadf(angle);
  f32 rv[3];
  for (u32 i = 0; i < 3; ++i) rv[i] = fpu_mul(theta, mem_loadf(axis + 4 * i));

  const f32 h = fixed != 0 ? BLC_FIXED_RANGE : fpu_mul(mem_loadf(ctl + BLCTL_RANGE), BLC_DEG);
  for (s32 i = 2; i >= 0; --i)
    if (!(fpu_neg(h) <= rv[i] && rv[i] <= h)) {
      mem_storef(ctl + BLCTL_RANGE, BLC_RANGE_START);
      return 0;
    }
  mem_storef(ctl + BLCTL_RANGE, BLC_RANGE_HELD);
  for (s32 i = 2; i >= 0; --i) {
    const f32 lo = fpu_mul(mem_loadf(k + LOOK_LIMIT_LO + 4 * u32(i)), BLC_DEG);
    const f32 hi = fpu_mul(mem_loadf(k + LOOK_LIMIT_HI + 4 * u32(i)), BLC_DEG);
    rv[i] = fpu_max(fpu_min(rv[i], hi), lo);
  }
  if (rv[0] == 0.0f && rv[1] == 0.0f && rv[2] == 0.0f) {
    blc_store_quad(v, 0, 0, 1.0f, 0);
    quat_from_axis_angle(c, out, v, 0.0f);
  } else {
    blc_store_quad(v, rv[0], rv[1], rv[2], 0);
    quat_from_axis_angle(c, out, v, 1.0f);
  }
  vec4_normalize(c, out);
  return 1;
}
GUEST_FUNCTION(anim_look_solve, 0x2195f0)

// In no time (a step of 0, below 0 or NaN) the look turns not at all: it keeps the previous
// rotation rather than taking the target at once.
void anim_look_rate_limit(GuestContext& c, u32 ctl, u32 previous, u32 target, u32 out, f32 dt) {
  if (!(dt > 0.0f)) {
    blc_copy(out, previous, 16);
    return;
  }
  blc_copy(out, target, 16);
  const u32 k = blc_limits(c, ctl);
  if (k == 0) return;
  const f32 s = mem_loadf(k + LOOK_LIMIT_SPEED);
  f32 d[4];
  for (u32 i = 0; i < 4; ++i) d[i] = fpu_sub(mem_loadf(target + 4 * i), mem_loadf(previous + 4 * i));
  f32 sum = fpu_mul(d[1], d[1]);
  sum = fpu_add(sum, fpu_mul(d[0], d[0]));
  sum = fpu_add(sum, fpu_mul(d[2], d[2]));
  sum = fpu_add(sum, fpu_mul(d[3], d[3]));
  const f32 v = fpu_div(fpu_sqrt(sum), dt);
  if (v <= s) return;
  quat_interp_vu0_be8(c, previous, target, out, fpu_div(s, v));
}
GUEST_FUNCTION(anim_look_rate_limit, 0x219b90)

}  // namespace guest

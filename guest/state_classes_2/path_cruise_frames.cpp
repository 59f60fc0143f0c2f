// The path cruise's frames: the path frame (forward toward a look-ahead point, rolled by a bank
// that follows the path's own bank) and the eye frame above it, blended from a previous path
// object while a blend runs; the look matrix from the relaxed look angles and the mirrored eye
// frame; the object's pose in the eye frame at a pair of offsets.
#include "guest/model/model.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_2/path_cruise.h"

namespace guest {

using namespace state_classes_2;

namespace pch_frames_detail {

constexpr f32 PCH_BLEND_LENGTH = 2.0f;
constexpr f32 PCH_DEG_TO_RAD = 0.017453292f;  // 0x3c8efa35
const PrhVec PCH_WORLD_UP{{0, 0, 1, 0}};
const PrhVec PCH_FALLBACK_FORWARD{{0, 1, 0, 0}};
const PrhVec PCH_FALLBACK_SIDE{{1, 0, 0, 0}};

PrhVec pch_path_position(GuestContext& c, u32 path, f32 t) {
  GuestFrame frame(c, 16);
  st39_eval_position(c, frame.at(0), path, t);
  return prh_load(frame.at(0));
}
f32 pch_path_bank(GuestContext& c, u32 path, f32 t) {
  return st39_turn_amount(c, path, t);
}

// The chord between two path points blended in length and both angles.
PrhVec pch_blend_chord(GuestContext& c, const PrhVec& from, const PrhVec& to, f32 w) {
  GuestFrame frame(c, 64);
  const u32 a = frame.at(0), b = frame.at(16), sa = frame.at(32), sb = frame.at(48);
  prh_store(a, from);
  prh_store(b, to);
  vec3_to_spherical(c, a, sa, sa + 4, sa + 8);
  vec3_to_spherical(c, b, sb, sb + 4, sb + 8);
  const f32 l2 = mem_loadf(sa), l1 = mem_loadf(sb);
  const f32 th = math_angle_lerp(c, mem_loadf(sa + 4), mem_loadf(sb + 4), w);
  const f32 ph = math_angle_lerp(c, mem_loadf(sa + 8), mem_loadf(sb + 8), w);
  for (u32 k = 0; k < 16; k += 4) mem_store32(a + k, 0);
  vec3_from_spherical(c, a, fpu_add(l2, fpu_mul(w, fpu_sub(l1, l2))), th, ph);
  return prh_load(a);
}

void pch_cos_sin(GuestContext& c, f32 a, f32& cs, f32& sn) {
  math_cossin_vu0(c, a, PCH_SINCOS_TABLE);
  cs = c.vf[12].f[0];
  sn = c.vf[12].f[1];
}

// Rows of a matrix as the library sets them from three vectors (w of each row kept).
void pch_set_rows(GuestContext& c, u32 m, u32 r0, u32 r1, u32 r2) {
  mat4_identity(c, m);
  mat4_set_axes(c, m, r0, r1, r2);
}

}  // namespace pch_frames_detail

using namespace pch_frames_detail;

void pch_follow_path(GuestContext& c, u32, u32 runner, f32 dt, f32 ts) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  const u32 path = mem_load32(d + PCH_PATH);
  if (!prh_path_held(c, path)) return;
  mem_store32(d + PCH_T_PREV, mem_load32(d + PCH_T));
  const f32 t = fpu_add(mem_loadf(d + PCH_T), ts);
  mem_storef(d + PCH_T, t);
  // A blend from no path object is none.
  if (mem_load8(d + PCH_BLENDING) != 0 && !prh_path_held(c, mem_load32(d + PCH_BLEND_PATH)))
    mem_store8(d + PCH_BLENDING, 0);
  const f32 step = mem_loadf(PCH_LOOK_AHEAD);
  PrhVec p, ahead;
  f32 h, target;
  if (mem_load8(d + PCH_BLENDING) == 0) {
    h = prh_path_height(c, path);
    p = pch_path_position(c, path, t);
    ahead = pch_path_position(c, path, fpu_add(t, step));
    target = pch_path_bank(c, path, t);
  } else {
    // From the previous path object to the current one over two seconds of frame time.
    const u32 old = mem_load32(d + PCH_BLEND_PATH);
    const f32 t2 = fpu_add(mem_loadf(d + PCH_BLEND_T), ts);
    mem_storef(d + PCH_BLEND_T, t2);
    const f32 time = fpu_add(mem_loadf(d + PCH_BLEND_TIME), dt);
    mem_storef(d + PCH_BLEND_TIME, time);
    f32 w = 1.0f;
    if (time < PCH_BLEND_LENGTH) {
      w = math_smoothstep(c, fpu_div(time, PCH_BLEND_LENGTH));
    } else {
      mem_store8(d + PCH_BLENDING, 0);
    }
    const PrhVec a0 = pch_path_position(c, path, t);
    const PrhVec a1 = pch_path_position(c, path, fpu_add(t, step));
    const f32 bank1 = pch_path_bank(c, path, t);
    const f32 h1 = prh_path_height(c, path);
    const PrhVec b0 = pch_path_position(c, old, t2);
    const PrhVec b1 = pch_path_position(c, old, fpu_add(t2, step));
    const f32 bank2 = pch_path_bank(c, old, t2);
    const f32 h2 = prh_path_height(c, old);
    p = prh_lerp(b0, a0, w);
    ahead = prh_add(p, pch_blend_chord(c, prh_sub(b1, b0), prh_sub(a1, a0), w));
    h = fpu_add(h2, fpu_mul(w, fpu_sub(h1, h2)));
    target = fpu_add(bank2, fpu_mul(w, fpu_sub(bank1, bank2)));
  }
  const f32 bank_now = mem_loadf(d + PCH_BANK);
  const f32 bank = fpu_add(bank_now, fpu_mul(fpu_mul(dt, mem_loadf(PCH_BANK_RATE)),
                                             fpu_sub(target, bank_now)));

  // The path frame, world z up, rolled by the bank.
  PrhVec f = prh_sub(ahead, p), side, up;
  if (prh_length(c, f) > 0.0f) {
    f = prh_unit(c, f);
    side = prh_cross(c, f, PCH_WORLD_UP);
    up = prh_cross(c, side, f);
  } else {
    f = PCH_FALLBACK_FORWARD;
    side = PCH_FALLBACK_SIDE;
    up = PCH_WORLD_UP;
    ahead = prh_add(p, PCH_FALLBACK_FORWARD);
  }
  f32 cs, sn;
  pch_cos_sin(c, fpu_mul(bank, PCH_DEG_TO_RAD), cs, sn);
  const PrhVec side_r = prh_sub(prh_scale(side, cs), prh_scale(up, sn));
  const PrhVec up_r = prh_add(prh_scale(up, cs), prh_scale(side, sn));

  // The eye: half the path's height above the path point, looking at the look-ahead point
  // lowered as much.
  const PrhVec lift = prh_scale(up_r, fpu_div(h, 2.0f));
  const PrhVec eye = prh_add(p, lift);
  const PrhVec g = prh_sub(prh_sub(ahead, lift), eye);
  PrhVec f2 = PCH_FALLBACK_FORWARD, s2 = PCH_FALLBACK_SIDE, u2 = up_r;
  if (prh_length(c, g) > 0.0f) {
    f2 = prh_unit(c, g);
    s2 = prh_cross(c, f2, up_r);
    u2 = prh_cross(c, s2, f2);
  }
  prh_store(d + PCH_SIDE, side_r);
  prh_store(d + PCH_FORWARD, f);
  prh_store(d + PCH_UP, up_r);
  mem_storef(d + PCH_BANK, bank);
  prh_store(d + PCH_EYE, eye);
  prh_store(d + PCH_EYE_SIDE, s2);
  prh_store(d + PCH_EYE_FORWARD, f2);
  prh_store(d + PCH_EYE_UP, u2);
}
GUEST_FUNCTION(pch_follow_path, 0x2c95b0)

void pch_update_look_matrix(GuestContext& c, u32, u32 runner, f32 dt, f32 ux, f32 uz) {
  const u32 d = state_data(runner), m = d + PCH_LOOK;
  if (d == 0) return;
  mat4_identity(c, m);
  const f32 yaw_limit = mem_loadf(PCH_YAW_LIMIT);
  const f32 yaw_target = prh_clamp(fpu_neg(fpu_mul(ux, mem_loadf(PCH_YAW_GAIN))),
                                   fpu_neg(yaw_limit), yaw_limit);
  const f32 pitch_target =
      fpu_min(fpu_max(fpu_neg(fpu_mul(uz, mem_loadf(PCH_PITCH_GAIN))), fpu_neg(mem_loadf(PCH_PITCH_DOWN))),
              mem_loadf(PCH_PITCH_UP));
  const f32 k = mem_loadf(PCH_LOOK_RATE);
  const f32 pitch = math_angle_lerp_wrapped(c, mem_loadf(d + PCH_LOOK_PITCH), pitch_target, dt, k);
  const f32 yaw = math_angle_lerp_wrapped(c, mem_loadf(d + PCH_LOOK_YAW), yaw_target, dt, k);
  mem_storef(d + PCH_LOOK_PITCH, pitch);
  mem_storef(d + PCH_LOOK_YAW, yaw);
  if (yaw != 0.0f) mat4_prerotate_z(c, m, yaw);
  if (pitch != 0.0f) mat4_prerotate_x(c, m, pitch);
  // Combined with the eye frame mirrored: rows -side, -forward, up.
  GuestFrame frame(c, 64 + 48);
  const u32 mirror = frame.at(0), s = frame.at(64), f = frame.at(80), u = frame.at(96);
  prh_store(s, prh_scale(prh_load(d + PCH_EYE_SIDE), -1.0f));
  prh_store(f, prh_scale(prh_load(d + PCH_EYE_FORWARD), -1.0f));
  prh_store(u, prh_load(d + PCH_EYE_UP));
  pch_set_rows(c, mirror, s, f, u);
  mat4_mul_inplace(c, m, mirror);
  // Bone 1 of the object's model.
  const u32 bone = model_obj_bone_state(c, mem_load32(object_of(runner) + state_handlers::LOBJ_MODEL), 1);
  for (u32 k4 = 0; k4 < 12; k4 += 4) mem_store32(d + PCH_BONE1 + k4, mem_load32(bone + 48 + k4));
}
GUEST_FUNCTION(pch_update_look_matrix, 0x2c9be0)

// Without the state's record there are no frames to place the object in: its own matrix.
void pch_build_object_matrix(GuestContext& c, u32 out, u32, u32 runner, u32 offsets) {
  const u32 d = state_data(runner);
  if (d == 0) {
    const u32 o = object_of(runner);
    for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(o + state_handlers::LOBJ_MATRIX + k));
    return;
  }
  GuestFrame frame(c, 3 * 64 + 48);
  const u32 eye = frame.at(0), m = frame.at(64), other = frame.at(128);
  const u32 s = frame.at(192), f = frame.at(208), u = frame.at(224);
  // The eye matrix: the eye frame's rows, the eye as translation.
  pch_set_rows(c, eye, d + PCH_EYE_SIDE, d + PCH_EYE_FORWARD, d + PCH_EYE_UP);
  for (u32 k = 0; k < 12; k += 4) mem_store32(eye + 48 + k, mem_load32(d + PCH_EYE + k));
  // The lean: facing backward, banked about the forward axis, pitched about the side axis.
  PrhVec up = PCH_WORLD_UP;
  const f32 bank = mem_loadf(d + PCH_OBJ_BANK);
  if (bank != 0.0f) {
    f32 cs, sn;
    pch_cos_sin(c, bank, cs, sn);
    up = PrhVec{{sn, 0.0f, cs, 0.0f}};
  }
  const PrhVec back{{0.0f, -1.0f, 0.0f, 0.0f}};
  prh_store(s, prh_cross(c, back, up));
  prh_store(f, back);
  prh_store(u, up);
  pch_set_rows(c, m, s, f, u);
  const f32 pitch = mem_loadf(d + PCH_OBJ_PITCH);
  if (pitch != 0.0f) mat4_rotate_x(c, m, pitch);
  // Into the path frame, then out of the eye's rotation; the offsets at no forward distance.
  pch_set_rows(c, other, d + PCH_SIDE, d + PCH_FORWARD, d + PCH_UP);
  mat4_mul_inplace(c, m, other);
  pch_set_rows(c, other, d + PCH_EYE_SIDE, d + PCH_EYE_FORWARD, d + PCH_EYE_UP);
  mat4_transpose(c, other);
  mat4_mul_inplace(c, m, other);
  mem_store32(m + 48, mem_load32(offsets));
  mem_storef(m + 52, 0.0f);
  mem_store32(m + 56, mem_load32(offsets + 4));
  mat4_mul_inplace(c, m, eye);
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(m + k));
}
GUEST_FUNCTION(pch_build_object_matrix, 0x2c9dc0)

void pch_object_position(GuestContext& c, u32 out, u32 handler, u32 runner, u32 offsets) {
  GuestFrame frame(c, 64);
  pch_build_object_matrix(c, frame.at(0), handler, runner, offsets);
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(frame.at(48) + k));
}
GUEST_FUNCTION(pch_object_position, 0x2c9d90)

}  // namespace guest

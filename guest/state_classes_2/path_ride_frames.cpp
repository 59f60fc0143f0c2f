// The path ride's frames: the path frame (forward toward a look-ahead point, rolled by a bank
// that follows the path's turn) and the eye frame above it, the stick's look offset, and the
// object's pose in the eye frame at a pair of offsets.
#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {

using namespace state_classes_2;

namespace prh_frames_detail {

constexpr f32 PRH_BLEND_LENGTH = 2.0f;
constexpr f32 PRH_DEG_TO_RAD = 0.017453292f;  // 0x3c8efa35
const PrhVec PRH_WORLD_UP{{0, 0, 1, 0}};
const PrhVec PRH_FALLBACK_FORWARD{{0, 1, 0, 0}};
const PrhVec PRH_FALLBACK_SIDE{{1, 0, 0, 0}};

PrhVec prh_path_position(GuestContext& c, u32 path, f32 t) {
  GuestFrame frame(c, 16);
  st39_eval_position(c, frame.at(0), path, t);
  return prh_load(frame.at(0));
}

// A chord as (length, two angles).
struct PrhSpherical {
  f32 length, theta, phi;
};
PrhSpherical prh_to_spherical(GuestContext& c, const PrhVec& v) {
  GuestFrame frame(c, 32);
  prh_store(frame.at(0), v);
  vec3_to_spherical(c, frame.at(0), frame.at(16), frame.at(20), frame.at(24));
  return {mem_loadf(frame.at(16)), mem_loadf(frame.at(20)), mem_loadf(frame.at(24))};
}
PrhVec prh_from_spherical(GuestContext& c, f32 length, f32 theta, f32 phi) {
  GuestFrame frame(c, 16);
  for (u32 k = 0; k < 16; k += 4) mem_store32(frame.at(k), 0);
  vec3_from_spherical(c, frame.at(0), length, theta, phi);
  return prh_load(frame.at(0));
}

// (x, y) divided by its length when that is above 0.
void prh_unit_xy(f32& x, f32& y) {
  const f32 len = fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y)));
  if (len > 0.0f) {
    x = fpu_div(x, len);
    y = fpu_div(y, len);
  }
}

// The bank target of a blend: the turn between the motion since the last frame and the way to
// the current path's look-ahead point, through the arcsine, raised to the bank exponent.
f32 prh_blend_bank_target(GuestContext& c, u32 d, const PrhVec& p, const PrhVec& ahead) {
  const PrhVec prev = prh_load(d + PRH_BLEND_PREV_POS);
  f32 mx = fpu_sub(p[0], prev[0]), my = fpu_sub(p[1], prev[1]);
  f32 nx = fpu_sub(ahead[0], p[0]), ny = fpu_sub(ahead[1], p[1]);
  prh_unit_xy(mx, my);
  prh_unit_xy(nx, ny);
  prh_store(d + PRH_BLEND_PREV_POS, p);
  const f32 turn = prh_clamp(fpu_sub(fpu_mul(my, nx), fpu_mul(mx, ny)), -1.0f, 1.0f);
  const f32 q = fpu_div(fpu_mul(2.0f, math_asin_approx(turn)), MATH_PI);
  const f32 mag = fpu_mul(powf(c, std::fabs(q), mem_loadf(PRH_BANK_EXPONENT)),
                          mem_loadf(PRH_BANK_SCALE));
  return turn < 0.0f ? fpu_neg(mag) : mag;
}

// Rows of a matrix as the library sets them from three vectors (w of each row kept).
void prh_set_rows(GuestContext& c, u32 m, u32 r0, u32 r1, u32 r2) {
  mat4_identity(c, m);
  mat4_set_axes(c, m, r0, r1, r2);
}

}  // namespace prh_frames_detail

using namespace prh_frames_detail;

void prh_follow_path(GuestContext& c, u32, u32 runner, f32, f32 ts) {
  const u32 d = state_data(runner);
  if (d == 0) return;
  const u32 path = mem_load32(d + PRH_PATH);
  if (!prh_path_held(c, path)) return;
  mem_store32(d + PRH_T_PREV, mem_load32(d + PRH_T));
  const f32 t = fpu_add(mem_loadf(d + PRH_T), ts);
  mem_storef(d + PRH_T, t);
  // A blend from no path object is none.
  if (mem_load8(d + PRH_BLENDING) != 0 && !prh_path_held(c, mem_load32(d + PRH_BLEND_PATH)))
    mem_store8(d + PRH_BLENDING, 0);
  const f32 step = mem_loadf(PRH_LOOK_AHEAD), k = mem_loadf(PRH_BANK_RATE);
  const f32 bank_now = mem_loadf(d + PRH_BANK);
  PrhVec p, ahead;
  f32 h, bank;
  if (mem_load8(d + PRH_BLENDING) == 0) {
    h = prh_path_height(c, path);
    p = prh_path_position(c, path, t);
    ahead = prh_path_position(c, path, fpu_add(t, step));
    const f32 target = st39_turn_amount(c, path, t);
    bank = fpu_add(bank_now, fpu_mul(fpu_mul(ts, k), fpu_sub(target, bank_now)));
  } else {
    // A change of path: positions, chord, height and bank mixed over two units of scaled time.
    const u32 old = mem_load32(d + PRH_BLEND_PATH);
    const f32 t2 = fpu_add(mem_loadf(d + PRH_BLEND_T), ts);
    mem_storef(d + PRH_BLEND_T, t2);
    const f32 time = fpu_add(mem_loadf(d + PRH_BLEND_TIME), ts);
    mem_storef(d + PRH_BLEND_TIME, time);
    f32 w = 1.0f;
    if (time < PRH_BLEND_LENGTH) {
      w = math_smoothstep(c, fpu_div(time, PRH_BLEND_LENGTH));
    } else {
      mem_store8(d + PRH_BLENDING, 0);
    }
    const PrhVec a0 = prh_path_position(c, path, t);
    const PrhVec a1 = prh_path_position(c, path, fpu_add(t, step));
    const PrhVec b0 = prh_path_position(c, old, t2);
    const PrhVec b1 = prh_path_position(c, old, fpu_add(t2, step));
    p = prh_lerp(b0, a0, w);
    const PrhSpherical from = prh_to_spherical(c, prh_sub(b1, b0));
    const PrhSpherical to = prh_to_spherical(c, prh_sub(a1, a0));
    const PrhVec chord =
        prh_from_spherical(c, fpu_add(from.length, fpu_mul(w, fpu_sub(to.length, from.length))),
                           math_angle_lerp(c, from.theta, to.theta, w),
                           math_angle_lerp(c, from.phi, to.phi, w));
    ahead = prh_add(p, chord);
    const f32 h2 = prh_path_height(c, old);
    h = fpu_add(h2, fpu_mul(w, fpu_sub(prh_path_height(c, path), h2)));
    const f32 target = prh_blend_bank_target(c, d, p, a1);
    bank = fpu_add(bank_now,
                   fpu_mul(fpu_mul(fpu_mul(fpu_mul(2.0f, w), ts), k), fpu_sub(target, bank_now)));
  }

  // The path frame, world z up, rolled by the bank.
  PrhVec f = prh_sub(ahead, p), side, up;
  if (prh_length(c, f) > 0.0f) {
    f = prh_unit(c, f);
    side = prh_cross(c, f, PRH_WORLD_UP);
    up = prh_cross(c, side, f);
  } else {
    f = PRH_FALLBACK_FORWARD;
    side = PRH_FALLBACK_SIDE;
    up = PRH_WORLD_UP;
    ahead = prh_add(p, PRH_FALLBACK_FORWARD);
  }
  f32 cs, sn;
  prh_cos_sin(c, fpu_mul(bank, PRH_DEG_TO_RAD), cs, sn);
  const PrhVec side_r = prh_sub(prh_scale(side, cs), prh_scale(up, sn));
  const PrhVec up_r = prh_add(prh_scale(up, cs), prh_scale(side, sn));

  // The eye: half the path's height above the path point, looking at the look-ahead point
  // lowered as much.
  const PrhVec lift = prh_scale(up_r, fpu_div(h, 2.0f));
  const PrhVec eye = prh_add(p, lift);
  const PrhVec g = prh_sub(prh_sub(ahead, lift), eye);
  PrhVec f2 = PRH_FALLBACK_FORWARD, s2 = PRH_FALLBACK_SIDE, u2 = up_r;
  if (prh_length(c, g) > 0.0f) {
    f2 = prh_unit(c, g);
    s2 = prh_cross(c, f2, up_r);
    u2 = prh_cross(c, s2, f2);
  }
  prh_store(d + PRH_POS, p);
  prh_store(d + PRH_SIDE, side_r);
  prh_store(d + PRH_FORWARD, f);
  prh_store(d + PRH_UP, up_r);
  mem_storef(d + PRH_BANK, bank);
  prh_store(d + PRH_EYE, eye);
  prh_store(d + PRH_EYE_SIDE, s2);
  prh_store(d + PRH_EYE_FORWARD, f2);
  prh_store(d + PRH_EYE_UP, u2);
}
GUEST_FUNCTION(prh_follow_path, 0x2af550)

void prh_update_look_offset(GuestContext& c, u32, u32 runner, f32 dt, f32 ux, f32 uz) {
  const u32 d = state_data(runner), m = d + PRH_LOOK;
  if (d == 0) return;
  mat4_identity(c, m);
  f32 pitch_target = fpu_mul(uz, mem_loadf(PRH_PITCH_GAIN));
  if (state_get_b16f8(c, 0) == 0) pitch_target = fpu_neg(pitch_target);
  pitch_target = fpu_min(fpu_max(pitch_target, fpu_neg(mem_loadf(PRH_PITCH_DOWN))),
                         mem_loadf(PRH_PITCH_UP));
  const f32 yaw_limit = mem_loadf(PRH_YAW_LIMIT);
  const f32 yaw_target = prh_clamp(fpu_neg(fpu_mul(ux, mem_loadf(PRH_YAW_GAIN))),
                                   fpu_neg(yaw_limit), yaw_limit);
  const f32 k = mem_loadf(PRH_LOOK_RATE);
  const f32 pitch = math_angle_lerp_wrapped(c, mem_loadf(d + PRH_LOOK_PITCH), pitch_target, dt, k);
  const f32 yaw = math_angle_lerp_wrapped(c, mem_loadf(d + PRH_LOOK_YAW), yaw_target, dt, k);
  mem_storef(d + PRH_LOOK_PITCH, pitch);
  mem_storef(d + PRH_LOOK_YAW, yaw);
  if (yaw != 0.0f) mat4_prerotate_z(c, m, yaw);
  if (pitch != 0.0f) mat4_prerotate_x(c, m, pitch);
}
GUEST_FUNCTION(prh_update_look_offset, 0x2afd40)

// Without the state's record there are no frames to place the object in: its own matrix.
void prh_build_object_matrix(GuestContext& c, u32 out, u32, u32 runner, u32 offsets) {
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
  prh_set_rows(c, eye, d + PRH_EYE_SIDE, d + PRH_EYE_FORWARD, d + PRH_EYE_UP);
  for (u32 k = 0; k < 12; k += 4) mem_store32(eye + 48 + k, mem_load32(d + PRH_EYE + k));
  // The lean: facing backward, banked about the forward axis, pitched about the side axis.
  PrhVec up = PRH_WORLD_UP;
  const f32 bank = mem_loadf(d + PRH_OBJ_BANK);
  if (bank != 0.0f) {
    f32 cs, sn;
    prh_cos_sin(c, bank, cs, sn);
    up = PrhVec{{sn, 0.0f, cs, 0.0f}};
  }
  const PrhVec back{{0.0f, -1.0f, 0.0f, 0.0f}};
  prh_store(s, prh_cross(c, back, up));
  prh_store(f, back);
  prh_store(u, up);
  prh_set_rows(c, m, s, f, u);
  const f32 pitch = mem_loadf(d + PRH_OBJ_PITCH);
  if (pitch != 0.0f) mat4_rotate_x(c, m, pitch);
  // Into the path frame, then out of the eye's rotation (its rows are not orthonormal in
  // general: the product is kept as it is).
  prh_set_rows(c, other, d + PRH_SIDE, d + PRH_FORWARD, d + PRH_UP);
  mat4_mul_inplace(c, m, other);
  prh_set_rows(c, other, d + PRH_EYE_SIDE, d + PRH_EYE_FORWARD, d + PRH_EYE_UP);
  mat4_transpose(c, other);
  mat4_mul_inplace(c, m, other);
  mem_store32(m + 48, mem_load32(offsets));
  mem_store32(m + 52, mem_load32(d + PRH_DISTANCE));
  mem_store32(m + 56, mem_load32(offsets + 4));
  mat4_mul_inplace(c, m, eye);
  for (u32 k = 0; k < 64; k += 4) mem_store32(out + k, mem_load32(m + k));
}
GUEST_FUNCTION(prh_build_object_matrix, 0x2afe90)

void prh_object_position(GuestContext& c, u32 out, u32 handler, u32 runner, u32 offsets) {
  GuestFrame frame(c, 64);
  prh_build_object_matrix(c, frame.at(0), handler, runner, offsets);
  for (u32 k = 0; k < 16; k += 4) mem_store32(out + k, mem_load32(frame.at(48) + k));
}
GUEST_FUNCTION(prh_object_position, 0x2afe60)

}  // namespace guest

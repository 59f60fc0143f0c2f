// What the path ride's sources share: the state record through the runner, quadword values with
// lane-wise FPU arithmetic, and the VU0 steps (lengths, unit vectors, cross products) the frames
// are built with.
#pragma once
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/sound/sound.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/state_handlers/handler_support.h"

namespace guest::state_classes_2 {

using handlers::object_of;
using handlers::params_of;
using handlers::state_data;

// A quadword's four lanes.
struct PrhVec {
  f32 v[4] = {0, 0, 0, 0};
  f32& operator[](int i) { return v[i]; }
  f32 operator[](int i) const { return v[i]; }
};

inline PrhVec prh_load(u32 a) {
  PrhVec r;
  for (int i = 0; i < 4; ++i) r[i] = mem_loadf(a + 4 * u32(i));
  return r;
}
inline void prh_store(u32 a, const PrhVec& v) {
  for (int i = 0; i < 4; ++i) mem_storef(a + 4 * u32(i), v[i]);
}
inline PrhVec prh_add(const PrhVec& a, const PrhVec& b) {
  PrhVec r;
  for (int i = 0; i < 4; ++i) r[i] = fpu_add(a[i], b[i]);
  return r;
}
inline PrhVec prh_sub(const PrhVec& a, const PrhVec& b) {
  PrhVec r;
  for (int i = 0; i < 4; ++i) r[i] = fpu_sub(a[i], b[i]);
  return r;
}
inline PrhVec prh_scale(const PrhVec& a, f32 k) {
  PrhVec r;
  for (int i = 0; i < 4; ++i) r[i] = fpu_mul(a[i], k);
  return r;
}
// a + (b - a) x w, lane by lane.
inline PrhVec prh_lerp(const PrhVec& a, const PrhVec& b, f32 w) {
  return prh_add(a, prh_scale(prh_sub(b, a), w));
}

// VU0 registers the helpers use: the operands, the scratch and the unit register of the
// library's normalisation (vf2).
constexpr u32 PRH_VF_A = 4, PRH_VF_B = 5, PRH_VF_OUT = 6, PRH_VF_T = 7;

inline void prh_to_vf(GuestContext& c, u32 reg, const PrhVec& v) {
  for (int i = 0; i < 4; ++i) c.vf[reg].f[i] = v[i];
}
inline PrhVec prh_from_vf(const GuestContext& c, u32 reg) {
  PrhVec r;
  for (int i = 0; i < 4; ++i) r[i] = c.vf[reg].f[i];
  return r;
}
// |v.xyz| by the VU0 square root of the dot product.
inline f32 prh_length(GuestContext& c, const PrhVec& v) {
  prh_to_vf(c, PRH_VF_A, v);
  return vu0::length(c, PRH_VF_T, PRH_VF_A);
}
// v.xyz scaled by the VU0 reciprocal square root of its dot product (w kept).
inline PrhVec prh_unit(GuestContext& c, const PrhVec& v) {
  prh_to_vf(c, PRH_VF_A, v);
  vu0::normalize_xyz(c, PRH_VF_A, PRH_VF_T);
  return prh_from_vf(c, PRH_VF_A);
}
// a x b on VU0 (w of the result 0).
inline PrhVec prh_cross(GuestContext& c, const PrhVec& a, const PrhVec& b) {
  prh_to_vf(c, PRH_VF_A, a);
  prh_to_vf(c, PRH_VF_B, b);
  prh_to_vf(c, PRH_VF_OUT, PrhVec{});
  vu0::cross(c, PRH_VF_OUT, PRH_VF_A, PRH_VF_B);
  return prh_from_vf(c, PRH_VF_OUT);
}
// (cos a, sin a) from the ride's coefficient table.
inline void prh_cos_sin(GuestContext& c, f32 a, f32& cs, f32& sn) {
  math_cossin_vu0(c, a, PRH_SINCOS_TABLE);
  cs = c.vf[12].f[0];
  sn = c.vf[12].f[1];
}

inline f32 prh_clamp(f32 v, f32 lo, f32 hi) { return fpu_min(fpu_max(v, lo), hi); }
// The object's screen position for `offsets` (sx at pos, sy at pos + 4) through a copy of the
// controller set's camera with the ride's field of view, and the visible rectangle (left, right,
// top, bottom) at rect; false, with nothing projected, when `need_set` and there is no set.
bool prh_project(GuestContext& c, u32 handler, u32 runner, u32 offsets, u32 pos, u32 rect,
                 bool need_set);

// The ridden object's event call with the event word of the game's data at `word_address`.
inline void prh_event_call(GuestContext& c, u32 object, u32 word_address) {
  handlers::lobj_op(c, object, PRH_OBJ_OP_EVENT_CALL, 0u, 0u, mem_load32(word_address), 0u);
}
// The contact effects play at most every half second (the strikes and the world share the time).
inline bool prh_effects_due(u32 d) {
  const f32 now = mem_loadf(PRH_CLOCK_TIME);
  if (!(now >= mem_loadf(d + PRH_EFFECT_TIME))) return false;
  mem_storef(d + PRH_EFFECT_TIME, fpu_add(now, PRH_EFFECT_PERIOD));
  return true;
}

// A positional sound of `bank` and `event` at the quadword at `position` (the request's other
// words 0).
inline void prh_play_sound(GuestContext& c, u32 position, u32 bank, u32 event) {
  GuestFrame frame(c, SR_BYTES);
  const u32 r = frame.at(0);
  for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(r + k, 0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(r + SR_POSITION + k, mem_load32(position + k));
  mem_store32(r + SR_BANK, bank);
  mem_store32(r + SR_EVENT, event);
  mem_store8(r + SR_POSITIONAL, 1);
  sound_play(c, r);
}

// The path object a ride follows is a ScriptType39 (its curves give the points); any other word
// (0 from the object's path operation, another class's object) is no path, one line. Its height
// at +5248 is the first of a ScriptType40's own words: a path of the base class has none (0).
inline bool prh_path_held(GuestContext& c, u32 path) {
  if (path != 0 && obj_is_kind_of(c, path, ST39_CLASS)) return true;
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[fsm] path ride: %08x is no path object: the ride stands\n", path);
  return false;
}
inline f32 prh_path_height(GuestContext& c, u32 path) {
  return obj_is_kind_of(c, path, ST40_CLASS) ? mem_loadf(path + PRH_PATH_HEIGHT) : 0.0f;
}

// 1 / dt for a positive step, else 0.
inline f32 prh_inverse_step(f32 dt) { return dt > 0.0f ? fpu_div(1.0f, dt) : 0.0f; }

}  // namespace guest::state_classes_2

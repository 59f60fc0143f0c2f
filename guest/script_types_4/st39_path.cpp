// ScriptType39, the timed path: construction and lifecycle, sampling (positions, slopes, the
// rider's frame), anchoring to a world pose and the turn amount around a time.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"

namespace guest {
namespace st39_path_detail {

constexpr u32 ST39_CURVES[3] = {ST39_CURVE_X, ST39_CURVE_Y, ST39_CURVE_Z};
constexpr u32 ST39_DEBUG_PASSES_EXTRA = 1;

// v.xyz carried by the path's transform: r3 (with `translate`) + x r0 + y r1 + z r2, on VU0.
void st39_to_world(GuestContext& c, u32 path, u32 v, bool translate) {
  using namespace vu0;
  const u32 m = path + ST39_TRANSFORM;
  lqc2(c, 1, v);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 4 + r, m + 16 * r);
  if (translate) {
    vmulabc(c, XYZW, 7, 0, BW);
    vmaddabc(c, XYZW, 4, 1, BX);
  } else {
    vmulabc(c, XYZW, 4, 1, BX);
  }
  vmaddabc(c, XYZW, 5, 1, BY);
  vmaddbc(c, XYZW, 3, 6, 1, BZ);
  sqc2(c, 3, v);
}

// The rider's axes from a slope: forward f = unit(s), right r = unit(f x up), up u = unit(r x f).
void st39_axes(GuestContext& c, u32 slope, u32 right, u32 forward, u32 up) {
  using namespace vu0;
  lqc2(c, 4, slope);
  normalize_xyz(c, 4, 5);
  c.vf[6].f[0] = 0.0f;
  c.vf[6].f[1] = 0.0f;
  c.vf[6].f[2] = 1.0f;
  c.vf[6].f[3] = 0.0f;
  cross(c, 7, 4, 6);
  normalize_xyz(c, 7, 5);
  cross(c, 8, 7, 4);
  normalize_xyz(c, 8, 5);
  sqc2(c, 7, right);
  sqc2(c, 4, forward);
  sqc2(c, 8, up);
}

}  // namespace st39_path_detail

using namespace st39_path_detail;

// ---- construction and lifecycle ----

// The key count is zeroed too: a path made in reused memory would otherwise start with that
// memory's count.
u32 st39_ctor(GuestContext& c, u32 object) {
  scriptable_constructor(c, object);
  mem_store32(object + GOBJ_VTABLE, ST39_VTABLE);
  const u32 cb = object + ST39_CALLBACK;
  for (u32 w = 0; w < ST39_CB_WORD20; w += 4) mem_store32(cb + w, 0);
  mem_store32(cb + ST39_CB_WORD20, ST39_CB_WORD20_VALUE);
  for (u32 w = 0; w < 12; w += 4) mem_store32(cb + ST39_CB_MEMBER + w, mem_load32(ST39_NULL_MEMBER + w));
  for (u32 slopes : {ST39_START_SLOPES, ST39_END_SLOPES}) {
    mem_storef(object + slopes, 1.0f);
    for (u32 w = 4; w < 16; w += 4) mem_store32(object + slopes + w, 0);
  }
  for (u32 curve : ST39_CURVES) math_spline_init(c, object + curve);
  mem_store8(object + ST39_BUILT, 0);
  mem_store8(object + ST39_TRANSFORM_ON, 0);
  for (u32 w : {ST39_SPARE, ST39_END_LISTENER, ST39_TRIGGERS}) mem_store32(object + w, 0);
  mem_store32(object + ST39_KEY_COUNT, 0);
  mem_store32(object + GOBJ_DESCRIPTOR, ST39_CLASS);
  mat4_identity(c, object + ST39_TRANSFORM);
  return object;
}
GUEST_FUNCTION(st39_ctor, 0x2b7b30)

void st39_enable(GuestContext& c, u32 object) {
  if (!st4_is_enabled(c, object)) scriptable_enable(c, object);
}
GUEST_FUNCTION(st39_enable, 0x2b7c20)

void st39_disable(GuestContext& c, u32 object) {
  if (st4_is_enabled(c, object)) scriptable_disable(c, object);
}
GUEST_FUNCTION(st39_disable, 0x2b7c60)

void st39_teardown(GuestContext& c, u32 object) { obj_destroy_lists(c, object); }
GUEST_FUNCTION(st39_teardown, 0x2b8460, 0x2ba790)

u32 st39_attach_callback(GuestContext& c, u32 object) {
  const u32 cb = object + ST39_CALLBACK;
  for (u32 w = 0; w < 12; w += 4)
    mem_store32(cb + ST39_CB_MEMBER + w, mem_load32(ST39_CALLBACK_MEMBER + w));
  return ps2_invoke<u32>(c, cxx_vslot(ST39_CALLBACK_REGISTRY, ST39_REGISTRY_SLOT_ADD),
                         ST39_CALLBACK_REGISTRY, cb, object, 0u);
}
GUEST_FUNCTION(st39_attach_callback, 0x2b8410)

void st39_reset_transform(GuestContext& c, u32 object) { mat4_identity(c, object + ST39_TRANSFORM); }
GUEST_FUNCTION(st39_reset_transform, 0x2b8cf0)

void st39_set_end_listener(GuestContext&, u32 object, u32 listener) {
  mem_store32(object + ST39_END_LISTENER, listener);
}
GUEST_FUNCTION(st39_set_end_listener, 0x2b8d00)

u32 st39_transform_enabled(GuestContext&, u32 object) { return mem_load8(object + ST39_TRANSFORM_ON); }
GUEST_FUNCTION(st39_transform_enabled, 0x2b8d10)

// ---- sampling ----

void st39_eval_position(GuestContext& c, u32 out, u32 path, f32 t) {
  GuestFrame frame(c, 16);
  const u32 v = frame.at(0);
  for (u32 i = 0; i < 3; ++i) mem_storef(v + 4 * i, math_spline_eval(c, path + ST39_CURVES[i], t));
  if (mem_load8(path + ST39_TRANSFORM_ON) != 0) st39_to_world(c, path, v, true);
  for (u32 w = 0; w < 16; w += 4) mem_store32(out + w, mem_load32(v + w));
}
GUEST_FUNCTION(st39_eval_position, 0x2b7ca0)

void st39_eval_raw_pos_tangent(GuestContext& c, u32 path, u32 position, u32 slope, f32 t) {
  GuestFrame frame(c, 16);
  for (u32 i = 0; i < 3; ++i) {
    math_spline_eval_slope(c, path + ST39_CURVES[i], frame.at(0), frame.at(4), t);
    mem_store32(position + 4 * i, mem_load32(frame.at(0)));
    mem_store32(slope + 4 * i, mem_load32(frame.at(4)));
  }
}
GUEST_FUNCTION(st39_eval_raw_pos_tangent, 0x2b8c40)

void st39_eval_pos_tangent(GuestContext& c, u32 path, u32 position, u32 slope, f32 t) {
  st39_eval_raw_pos_tangent(c, path, position, slope, t);
  if (mem_load8(path + ST39_TRANSFORM_ON) == 0) return;
  st39_to_world(c, path, position, true);
  st39_to_world(c, path, slope, false);
}
GUEST_FUNCTION(st39_eval_pos_tangent, 0x2b7ff0)

// Rows right, forward (along the path), up; the translation row takes the position; the w
// lanes keep the caller's values.
void st39_frame_transform(GuestContext& c, u32 path, u32 m, f32 t) {
  GuestFrame frame(c, 80);
  const u32 p = frame.at(0), s = frame.at(16), r = frame.at(32), f = frame.at(48), u = frame.at(64);
  st39_eval_pos_tangent(c, path, p, s, t);
  st39_axes(c, s, r, f, u);
  mat4_set_axes(c, m, r, f, u);
  for (u32 i = 0; i < 3; ++i) mem_store32(m + 48 + 4 * i, mem_load32(p + 4 * i));
}
GUEST_FUNCTION(st39_frame_transform, 0x2b8080)

f32 st39_end_time(GuestContext&, u32 path) {
  const s32 n = s32(mem_load32(path + ST39_KEY_COUNT));
  return n <= 0 ? 0.0f : mem_loadf(path + ST39_KEY_TIMES + 4 * u32(n - 1));
}
GUEST_FUNCTION(st39_end_time, 0x2b86d0)

void st39_key_position(GuestContext&, u32 out, u32 path, s32 index) {
  f32 v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (index >= 0 && index < s32(mem_load32(path + ST39_KEY_COUNT))) {
    v[0] = mem_loadf(path + ST39_KEY_X + 4 * u32(index));
    v[1] = mem_loadf(path + ST39_KEY_Y + 4 * u32(index));
    v[2] = mem_loadf(path + ST39_KEY_Z + 4 * u32(index));
  }
  for (u32 i = 0; i < 4; ++i) mem_storef(out + 4 * i, v[i]);
}
GUEST_FUNCTION(st39_key_position, 0x2b8700)

// Samples the path twice per key while the game's debug switch is on; the results are
// discarded. The walk stops after its planned number of steps even when the step is too small
// to move the time on.
void st39_debug_sample(GuestContext& c, u32 path) {
  const s32 count = s32(mem_load32(path + ST39_KEY_COUNT));
  if (mem_load8(ST39_DEBUG_SWITCH) == 0 || count < 4) return;
  const s32 n = fpu_cvt_w(fpu_mul(fpu_cvt_s(count), 2.0f));
  const f32 end = st39_end_time(c, path);
  const f32 step = fpu_mul(fpu_div(1.0f, fpu_cvt_s(n)), end);
  GuestFrame frame(c, 16);
  f32 t = 0.0f;
  st39_eval_position(c, frame.at(0), path, t);
  for (s64 pass = 0; t < end && pass <= s64(n) + ST39_DEBUG_PASSES_EXTRA; ++pass) {
    st39_eval_position(c, frame.at(0), path, t);
    t = fpu_add(t, step);
  }
}
GUEST_FUNCTION(st39_debug_sample, 0x2b91c0)

// ---- anchoring and turn amount ----

// The path's start turned so that its first direction runs along M's row 1 and its origin sits
// at M's translation: transform = inverse(start frame) x M.
void st39_anchor(GuestContext& c, u32 path, u32 m) {
  using namespace vu0;
  GuestFrame frame(c, 176);
  const u32 origin = frame.at(0), p = frame.at(16), s = frame.at(32), r = frame.at(48),
            f = frame.at(64), u = frame.at(80), f0 = frame.at(96);
  for (u32 w = 0; w < 16; w += 4) mem_store32(origin + w, 0);
  obj_set_position(c, path, origin);
  st39_eval_raw_pos_tangent(c, path, p, s, 0.0f);
  st39_axes(c, s, r, f, u);
  mat4_identity(c, f0);
  mat4_set_axes(c, f0, r, f, u);
  mat4_invert_rigid(c, f0);
  for (u32 k = 0; k < 4; ++k) lqc2(c, 4 + k, m + 16 * k);
  for (u32 i = 0; i < 4; ++i) {
    lqc2(c, 1, f0 + 16 * i);
    mat_row(c, 3, 4, 5, 6, 7, 1);
    sqc2(c, 3, path + ST39_TRANSFORM + 16 * i);
  }
}
GUEST_FUNCTION(st39_anchor, 0x2b8a90)

void st39_anchor_from_copy(GuestContext& c, u32 path, u32 m) {
  GuestFrame frame(c, 64);
  for (u32 w = 0; w < 64; w += 4) mem_store32(frame.at(w), mem_load32(m + w));
  st39_anchor(c, path, frame.at(0));
}
GUEST_FUNCTION(st39_anchor_from_copy, 0x2b8a50)

// How sharply, and to which side, the path bends in the horizontal plane around t: the sine of
// the angle between the chord behind and the chord ahead, taken back to an angle, scaled to
// [-1, 1], shaped by the game's exponent and scale. Left bends are negative.
f32 st39_turn_amount(GuestContext& c, u32 path, f32 t) {
  const f32 at = fpu_add(t, mem_loadf(ST39_TURN_LOOKAHEAD));
  const auto sample = [&](f32 time, f32& x, f32& y) {
    y = math_spline_eval(c, path + ST39_CURVE_Y, time);
    x = math_spline_eval(c, path + ST39_CURVE_X, time);
  };
  f32 x0, y0, x1, y1, x2, y2;
  sample(at, x1, y1);
  sample(fpu_add(at, mem_loadf(ST39_TURN_AHEAD)), x2, y2);
  sample(fpu_sub(at, mem_loadf(ST39_TURN_BEHIND)), x0, y0);
  f32 fx = fpu_sub(x2, x1), fy = fpu_sub(y2, y1), bx = fpu_sub(x1, x0), by = fpu_sub(y1, y0);
  const auto unit = [](f32& x, f32& y) {  // a zero chord is left as it is
    const f32 len = fpu_sqrt(fpu_add(fpu_mul(x, x), fpu_mul(y, y)));
    if (len > 0.0f) {
      const f32 inv = fpu_div(1.0f, len);
      x = fpu_mul(x, inv);
      y = fpu_mul(y, inv);
    }
  };
  unit(fx, fy);
  unit(bx, by);
  f32 s = fpu_sub(fpu_mul(by, fx), fpu_mul(bx, fy));
  if (s < -1.0f) s = -1.0f;
  if (!(s <= 1.0f)) s = 1.0f;
  const f32 g = fpu_div(fpu_mul(math_asin_approx(s), 2.0f), MATH_PI);
  const f32 m = powf(c, std::fabs(g), mem_loadf(ST39_TURN_EXPONENT));
  const f32 k = mem_loadf(ST39_TURN_SCALE);
  return s >= 0.0f ? fpu_mul(k, m) : fpu_mul(fpu_neg(m), k);
}
GUEST_FUNCTION(st39_turn_amount, 0x2b7d40)

}  // namespace guest

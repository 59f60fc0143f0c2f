// Element callbacks that animate a matrix from their parameter record and the world clock
// (texture scroll, rotation and wave, a pulsing value, the camera's placement) and send it to
// VU1 before the element's program; the game's scalar sine and the wave function they share.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/world/world.h"

namespace guest {
namespace draw_anim_detail {

constexpr f32 PI = 3.1415927f, HALF_PI = 1.5707964f, TWO_PI = 6.2831855f;

f32 trunc_f(f32 x) { return fpu_cvt_s(fpu_cvt_w(x)); }
// x - 4 trunc(x / 4): a value in (-4, 4) with the sign of x.
f32 fmod4(f32 x) { return fpu_sub(x, fpu_mul(4.0f, trunc_f(fpu_mul(x, 0.25f)))); }

u32 params(u32 item) { return mem_load32(mem_load32(item + RITEM_ELEMENT) + DELEM_PARAMS); }

// Rows are 16 bytes apart. Only the first two floats of the row change; its third and fourth keep
// what the matrix held.
void set_xy(u32 m, u32 row, f32 x, f32 y) {
  mem_storef(m + 16 * row, x);
  mem_storef(m + 16 * row + 4, y);
}

// Scroll and rotation of a texture matrix (steps 1 to 4 of the scroll callbacks).
void draw_uv_scroll_matrix(GuestContext& c, u32 m, u32 p) {
  mat4_identity(c, m);
  const f32 clock = mem_loadf(WORLD_CLOCK);
  f32 u = 0.0f, v = 0.0f;
  if (const f32 su = mem_loadf(p + PSCROLL_U); su != 0.0f) {
    // The wrap keeps the offset small however long the clock runs: a rate of 0.5 at clock 21 gives
    // 10.5, less 4 * trunc(2.625), so 2.5.
    u = fmod4(fpu_mul(su, clock));
    mem_storef(m + 32, u);
  }
  if (const f32 sv = mem_loadf(p + PSCROLL_V); sv != 0.0f) {
    v = fmod4(fpu_mul(sv, clock));
    mem_storef(m + 36, v);
  }
  mat4_translate(c, m, u, v, 0.0f);
  if (const f32 sr = mem_loadf(p + PSCROLL_ROTATE); sr != 0.0f) {
    const f32 a = fpu_mul(sr, clock);
    // The cosine is the same sine taken a quarter turn ahead.
    const f32 sa = draw_sine(a), ca = draw_sine(fpu_add(a, HALF_PI));
    // Written after the translation and straight over rows 0 and 1, so the rotation is not
    // multiplied in and the offsets in row 2 stay unrotated.
    set_xy(m, 0, ca, sa);
    set_xy(m, 1, -sa, ca);
  }
}

}  // namespace draw_anim_detail

using namespace draw_anim_detail;

// Folds the angle into -pi/2 to pi/2, where a short odd polynomial is close enough, then evaluates
// that.
f32 draw_sine(f32 x) {
  // sin(x) equals sin(pi - x), so a negative angle becomes a positive one with the same sine and
  // the folding below handles one sign only.
  if (x < 0.0f) x = fpu_sub(PI, x);
  const f32 a = f32_from_bits(f32_bits(x) & 0x7fffffff);
  // 0.15915494 is 1 / (2 pi), so k counts the whole turns to take off.
  const f32 k = fpu_cvt_s(fpu_cvt_w(fpu_mul(a, 0.15915494f)));
  f32 r = fpu_sub(a, fpu_mul(k, TWO_PI));
  if (r <= PI) {
    if (r > HALF_PI) r = fpu_sub(PI, r);
  } else {
    // The upper half turn moves to -pi to 0 before its fold. For x = -1, a is 4.1416, this gives
    // -2.1416, and the fold returns it to -1.
    r = fpu_sub(r, TWO_PI);
    if (r < -HALF_PI) r = fpu_sub(-PI, r);
  }
  // r * (1 - 0.16605 r^2 + 0.00761 r^4), which comes to about 1 at r = pi/2.
  const f32 q = fpu_mul(r, r);
  f32 t = fpu_mul(q, f32_from_bits(0x3bf95d4f));
  t = fpu_sub(t, f32_from_bits(0x3e2a0903));
  t = fpu_mul(t, q);
  t = fpu_add(t, 1.0f);
  return fpu_mul(t, r);
}

f32 draw_wave(GuestContext&, f32 period, f32 amplitude, f32 offset, f32 time) {
  // Period and time become whole thousandths so that the remainder is an integer one. Period 2 at
  // time 5.5 leaves 1500 of 2000, a phase of 1.5 pi, hence offset - amplitude.
  const s32 p = fpu_cvt_w(fpu_mul(period, 1000.0f));
  const s32 t = fpu_cvt_w(fpu_mul(time, 1000.0f));
  // The R5900 leaves the dividend as the remainder of a division by zero.
  const s32 r = p == 0 ? t : (p == -1 ? 0 : t % p);
  const f32 phase = fpu_mul(fpu_mul(fpu_div(fpu_cvt_s(r), fpu_cvt_s(p)), 2.0f), PI);
  return fpu_add(offset, fpu_mul(amplitude, draw_sine(phase)));
}
GUEST_FUNCTION(draw_wave, 0x22ae60)

u32 draw_uv_wave_item(GuestContext& c, u32 item) {
  const u32 p = params(item);
  const f32 clock = mem_loadf(WORLD_CLOCK);
  const f32 w = draw_wave(c, fpu_cvt_s(s32(mem_load32(p + PUV_WAVE_PERIOD))),
                          mem_loadf(p + PUV_WAVE_AMPLITUDE), 0.0f, clock);
  const f32 s = fmod4(fpu_mul(mem_loadf(p + PUV_WAVE_SCROLL), clock));
  // The direction is stored in whole degrees; the factor is pi / 180.
  const f32 theta =
      fpu_mul(fpu_cvt_s(s32(mem_load32(p + PUV_WAVE_DIRECTION))), f32_from_bits(0x3c8efa35));
  math_cossin_vu0(c, theta, DRAW_SINCOS_TABLE);
  const f32 cs = c.vf[12].f[0], sn = c.vf[12].f[1];
  GuestFrame f(c, 64);
  const u32 m = f.at(0);
  mat4_identity(c, m);
  const f32 inv = fpu_div(1.0f, mem_loadf(p + PUV_WAVE_DIVISOR));
  mat4_scale(c, m, inv, inv, 0.0f);
  mat4_rotate_z(c, m, w);
  // Set last, so neither the scale nor the swing by w touches the scroll. Direction 0 moves it
  // along the second axis by -s, direction 90 along the first.
  set_xy(m, 2, fpu_mul(-s, sn), fpu_mul(-s, cs));
  world_set_matrix(c, m);
  draw_vu1_upload_mat4(c, m);
  return 0;
}
GUEST_FUNCTION(draw_uv_wave_item, 0x22afe0)

u32 draw_camera_placement_item(GuestContext& c, u32 item) {
  draw_copy_qwords(DRAW_CAMERA_PLACEMENT_MATRIX, mem_load32(item + RITEM_CAMERA) + DCAM_PLACEMENT,
                   4);
  draw_vu1_upload_mat4(c, DRAW_CAMERA_PLACEMENT_MATRIX);
  return 0;
}
GUEST_FUNCTION(draw_camera_placement_item, 0x22b330)

u32 draw_pulse_item(GuestContext& c, u32 item) {
  const u32 p = params(item);
  // Stays 1 for a mode other than 0 or 1.
  f32 v = 1.0f;
  const s32 mode = s32(mem_load32(p + PPULSE_MODE));
  if (mode == 0) {
    v = mem_loadf(p + PPULSE_CONSTANT);
  } else if (mode == 1) {
    // The phase is a fraction of a turn: 0.25 starts a quarter turn ahead.
    const f32 a = fpu_add(fpu_mul(mem_loadf(WORLD_CLOCK), mem_loadf(p + PPULSE_SPEED)),
                          fpu_mul(mem_loadf(p + PPULSE_PHASE), TWO_PI));
    // Maps the sine to 0 to 1, then to 0.1 to 1.0, so the pulse does not reach zero; a sine of 0
    // gives 0.55.
    const f32 half = fpu_div(fpu_add(draw_sine(a), 1.0f), 2.0f);
    v = fpu_add(fpu_mul(half, f32_from_bits(0x3f666666)), f32_from_bits(0x3dcccccd));
  }
  GuestFrame f(c, 64);
  const u32 m = f.at(0);
  mat4_identity(c, m);
  mem_storef(m + 8, v);
  mem_storef(m + 12, 128.0f);
  draw_vu1_upload_mat4(c, m);
  return 0;
}
GUEST_FUNCTION(draw_pulse_item, 0x22b390)

u32 draw_uv_scroll_item(GuestContext& c, u32 item) {
  GuestFrame f(c, 64);
  const u32 m = f.at(0);
  draw_uv_scroll_matrix(c, m, params(item));
  draw_vu1_upload_mat4(c, m);
  return 0;
}
GUEST_FUNCTION(draw_uv_scroll_item, 0x22b580)

u32 draw_uv_scroll_blend_item(GuestContext& c, u32 item) {
  const u32 p = params(item);
  GuestFrame f(c, 64);
  const u32 m = f.at(0);
  draw_uv_scroll_matrix(c, m, p);
  const f32 inv = fpu_div(1.0f, mem_loadf(p + PSCROLL_DIVISOR));
  // Scales just the two diagonal terms, row 0's x and row 1's y; the offsets in row 2 keep their
  // size.
  mem_storef(m, fpu_mul(mem_loadf(m), inv));
  mem_storef(m + 20, fpu_mul(mem_loadf(m + 20), inv));
  // A value outside 0 to 3 picks no preset, yet the render state is still emitted below, ahead of
  // the matrix.
  switch (s32(mem_load32(p + PSCROLL_BLEND))) {
    case 0: rstate_set_blend_preset(c, 2); break;
    case 1: rstate_set_blend_preset(c, 3); break;
    case 2: rstate_set_blend_preset(c, 1); break;
    case 3: rstate_set_blend_preset(c, 4); break;
    default: break;
  }
  rstate_emit(c);
  draw_vu1_upload_mat4(c, m);
  return 0;
}
GUEST_FUNCTION(draw_uv_scroll_blend_item, 0x22b900)

}  // namespace guest

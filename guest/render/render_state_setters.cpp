// The render state's register setters: each rewrites one field (or a small group) in the value
// half of one A+D write of the current record, the argument cut to the field's width. Nothing
// is emitted; the change reaches the GS with the next rstate_emit. Primitive attributes live
// in PRIM and PRMODE alike, so their setters write both.
#include "guest/render/render.h"

namespace guest {
namespace rstate_setters_detail {

// Replaces bits [shift, shift + width) of the register value at `offset` of the current
// record with the low bits of `value`.
void rs_field(u32 offset, u32 shift, u32 width, u64 value) {
  const u32 at = rstate_current() + offset;
  const u64 mask = (width >= 64 ? ~0ull : (1ull << width) - 1) << shift;
  mem_store64(at, (mem_load64(at) & ~mask) | ((value << shift) & mask));
}

// A primitive attribute bit, in PRIM and in PRMODE.
void rs_attribute(u32 bit, u32 on) {
  rs_field(RS_PRIM, bit, 1, on);
  rs_field(RS_PRMODE, bit, 1, on);
}

// Frame and depth buffer bases count in 8 KiB pages.
u64 rs_surface_page(u32 surface) { return mem_load32(surface + SURFACE_LEVEL_GS_ADDR) >> 13; }

// The five blend values of each preset: A, B, C, D, FIX.
constexpr u32 RS_BLEND_PRESETS[5][5] = {
    {0, 2, 2, 2, 128},  // Cs: replace
    {0, 1, 0, 1, 0},    // (Cs - Cd) x As + Cd: alpha blending
    {0, 2, 2, 1, 128},  // Cs + Cd: additive
    {1, 0, 2, 2, 128},  // Cd - Cs: subtractive
    {1, 2, 0, 2, 0},    // Cd x As: darken by source alpha
};

}  // namespace rstate_setters_detail

using rstate_setters_detail::rs_attribute;
using rstate_setters_detail::rs_field;

void rstate_set_color_clamp(GuestContext&, u32 on) { rs_field(RS_COLCLAMP, 0, 1, on); }
GUEST_FUNCTION(rstate_set_color_clamp, 0x1ce8d0)

void rstate_set_wrap_s(GuestContext&, u32 mode) { rs_field(RS_CLAMP, 0, 2, mode); }
GUEST_FUNCTION(rstate_set_wrap_s, 0x1ce550)

void rstate_set_wrap_t(GuestContext&, u32 mode) { rs_field(RS_CLAMP, 2, 2, mode); }
GUEST_FUNCTION(rstate_set_wrap_t, 0x1ce590)

void rstate_set_clamp_min_u(GuestContext&, u32 u) { rs_field(RS_CLAMP, 4, 10, u); }
GUEST_FUNCTION(rstate_set_clamp_min_u, 0x1ce5e0)

void rstate_set_clamp_max_u(GuestContext&, u32 u) { rs_field(RS_CLAMP, 14, 10, u); }
GUEST_FUNCTION(rstate_set_clamp_max_u, 0x1ce630)

void rstate_set_clamp_min_v(GuestContext&, u32 v) { rs_field(RS_CLAMP, 24, 10, v); }
GUEST_FUNCTION(rstate_set_clamp_min_v, 0x1ce680)

void rstate_set_clamp_max_v(GuestContext&, u32 v) { rs_field(RS_CLAMP, 34, 10, v); }
GUEST_FUNCTION(rstate_set_clamp_max_v, 0x1ce6e0)

void rstate_set_alpha_test(GuestContext&, u32 on) { rs_field(RS_TEST, 0, 1, on); }
GUEST_FUNCTION(rstate_set_alpha_test, 0x1ce200)

void rstate_set_alpha_method(GuestContext&, u32 method) { rs_field(RS_TEST, 1, 3, method); }
GUEST_FUNCTION(rstate_set_alpha_method, 0x1ce240)

void rstate_set_alpha_ref(GuestContext&, u32 ref) { rs_field(RS_TEST, 4, 8, ref); }
GUEST_FUNCTION(rstate_set_alpha_ref, 0x1ce290)

void rstate_set_alpha_fail(GuestContext&, u32 mode) { rs_field(RS_TEST, 12, 2, mode); }
GUEST_FUNCTION(rstate_set_alpha_fail, 0x1ce2e0)

void rstate_set_dest_alpha_test(GuestContext&, u32 on) { rs_field(RS_TEST, 14, 1, on); }
GUEST_FUNCTION(rstate_set_dest_alpha_test, 0x1ce330)

void rstate_set_dest_alpha_mode(GuestContext&, u32 mode) { rs_field(RS_TEST, 15, 1, mode); }
GUEST_FUNCTION(rstate_set_dest_alpha_mode, 0x1ce380)

// ZTE stays as it is (on in the defaults).
void rstate_set_depth_test(GuestContext&, u32 method) { rs_field(RS_TEST, 17, 2, method); }
GUEST_FUNCTION(rstate_set_depth_test, 0x1ce1b0)

// Any non-zero value enables depth writes (ZMSK 0).
void rstate_set_depth_write(GuestContext&, u32 on) { rs_field(RS_ZBUF, 32, 1, on == 0 ? 1 : 0); }
GUEST_FUNCTION(rstate_set_depth_write, 0x1cdfc0)

void rstate_set_depth_target(GuestContext&, u32 surface) {
  rs_field(RS_ZBUF, 0, 9, rstate_setters_detail::rs_surface_page(surface));
  mem_store32(rstate_current() + RS_DEPTH_TARGET, surface);
}
GUEST_FUNCTION(rstate_set_depth_target, 0x1ce150)

void rstate_set_blend(GuestContext&, u32 a, u32 b, u32 cc, u32 d, u32 fix) {
  rs_field(RS_ALPHA, 0, 2, a);
  rs_field(RS_ALPHA, 2, 2, b);
  rs_field(RS_ALPHA, 4, 2, cc);
  rs_field(RS_ALPHA, 6, 2, d);
  rs_field(RS_ALPHA, 32, 8, fix);
}
GUEST_FUNCTION(rstate_set_blend, 0x1ce4a0)

// Presets outside 0-4 change nothing.
void rstate_set_blend_preset(GuestContext& c, s32 preset) {
  if (preset < 0 || preset > 4) return;
  const u32* v = rstate_setters_detail::RS_BLEND_PRESETS[preset];
  rstate_set_blend(c, v[0], v[1], v[2], v[3], v[4]);
}
GUEST_FUNCTION(rstate_set_blend_preset, 0x1ce3d0)

// The whole value: bits 11-15 of each 16-bit quarter become 0.
void rstate_set_scissor(GuestContext&, u32 x0, u32 y0, u32 x1, u32 y1) {
  const u64 value = u64(x0 & 0x7ff) | u64(x1 & 0x7ff) << 16 | u64(y0 & 0x7ff) << 32 |
                    u64(y1 & 0x7ff) << 48;
  mem_store64(rstate_current() + RS_SCISSOR, value);
}
GUEST_FUNCTION(rstate_set_scissor, 0x1ce790)

void rstate_set_dither(GuestContext&, u32 on) { rs_field(RS_DTHE, 0, 1, on); }
GUEST_FUNCTION(rstate_set_dither, 0x1ceae0)

// Whole pixels into 12.4 fixed point.
void rstate_set_xy_offset(GuestContext&, u32 x, u32 y) {
  rs_field(RS_XYOFFSET, 0, 16, u64(x << 4));
  rs_field(RS_XYOFFSET, 32, 16, u64(y << 4));
}
GUEST_FUNCTION(rstate_set_xy_offset, 0x1ce820)

// The type exists only in PRIM.
void rstate_set_prim_type(GuestContext&, u32 type, u32 fst) {
  rs_field(RS_PRIM, 0, 3, type);
  rs_attribute(8, fst);
}
GUEST_FUNCTION(rstate_set_prim_type, 0x1cea30)

void rstate_set_gouraud(GuestContext&, u32 on) { rs_attribute(3, on); }
GUEST_FUNCTION(rstate_set_gouraud, 0x1ce870)

void rstate_set_texture_enable(GuestContext&, u32 on) { rs_attribute(4, on); }
GUEST_FUNCTION(rstate_set_texture_enable, 0x1ce730)

void rstate_set_fog_enable(GuestContext&, u32 on) { rs_attribute(5, on); }
GUEST_FUNCTION(rstate_set_fog_enable, 0x1ce910)

void rstate_set_blend_enable(GuestContext&, u32 on) { rs_attribute(6, on); }
GUEST_FUNCTION(rstate_set_blend_enable, 0x1ce970)

void rstate_set_antialias(GuestContext&, u32 on) { rs_attribute(7, on); }
GUEST_FUNCTION(rstate_set_antialias, 0x1ce9d0)

// PSM and FBMSK stay.
void rstate_set_color_target(GuestContext&, u32 surface) {
  rs_field(RS_FRAME, 0, 9, rstate_setters_detail::rs_surface_page(surface));
  rs_field(RS_FRAME, 16, 6, mem_load16(surface + SURFACE_WIDTH) >> 6);
  mem_store32(rstate_current() + RS_COLOR_TARGET, surface);
}
GUEST_FUNCTION(rstate_set_color_target, 0x1ce070)

void rstate_set_frame_mask(GuestContext&, u32 mask) { rs_field(RS_FRAME, 32, 32, mask); }
GUEST_FUNCTION(rstate_set_frame_mask, 0x1ce010)

void rstate_set_alpha_correction(GuestContext&, u32 on) { rs_field(RS_FBA, 0, 1, on); }
GUEST_FUNCTION(rstate_set_alpha_correction, 0x1ceaa0)

}  // namespace guest

// The two immediate draws around the off-screen effect pass: the viewport area of the back
// buffer copied, scaled down, into the off-screen surface in strips 64 texels wide, and the
// surface drawn back, scaled up, over the viewport area, keeping pixels whose alpha is above 0.
#include <bit>

#include "guest/effects/effects.h"
#include "guest/render/render.h"

namespace guest {
namespace offscreen_detail {

// Draws textured rectangles by writing GS registers directly, each from two opposite corners.
// Capture aims the frame register at the small surface and samples the back buffer; composite
// samples the surface and draws at the viewport's place. Both share one set of measurements and
// put the caller's render and texture state back at the end.
constexpr u32 CAPTURE = 0x1ff680;
// Bit 35 selects decal texturing and bit 34 takes alpha from the texture. 8 sets the first alone
// and 12 sets both, which the composite's alpha test depends on.
constexpr u64 TEX0_DECAL = 8ull << 32, TEX0_DECAL_ALPHA = 12ull << 32;
constexpr u64 TEX1_LINEAR = 5;
constexpr u64 XYZ_FAR = 0xffffffffull << 32;

struct Area {
  u32 vp_w, vp_h, mx, my, ow, oh;
};

Area area(GuestContext& c, u32 o) {
  Area a;
  a.vp_w = u32(rstate_get_viewport_width(c));
  a.vp_h = u32(rstate_get_viewport_height(c));
  // Half of the spare width on each side centres the viewport: a 640 wide buffer with a 512 wide
  // viewport gives 64.
  a.mx = (mem_load16(DISP_BACK + SURFACE_WIDTH) - a.vp_w) >> 1;
  a.my = (mem_load16(DISP_BACK + SURFACE_HEIGHT) - a.vp_h) >> 1;
  a.ow = mem_load16(o + SURFACE_WIDTH);
  a.oh = mem_load16(o + SURFACE_HEIGHT);
  return a;
}

// 31 - PLZCW(x - 1): the bit length of x - 1 (0 for x = 1, and for x = 0).
u64 size_log2(u32 x) {
  const u32 v = x - 1;
  // For x = 640, v is 639 and the result 10, a texture width of 1024. For x = 0, v wraps to all
  // ones and the result is 0.
  return s32(v) < 0 ? u64(32 - std::countl_one(v)) : u64(tex_bit_length(v));
}

u32 psm(u32 s) { return surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT))); }

u64 tex0(u32 s) {
  const u32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
  // The base address counts in units of 256 bytes and the buffer width in units of 64 texels, so a
  // width of 640 becomes 10.
  return u64(mem_load32(s + SURFACE_VRAM) >> 8) | u64(w >> 6) << 14 | u64(psm(s)) << 20 |
         size_log2(w) << 26 | size_log2(h) << 30;
}

u64 uv(u32 u, u32 v) { return u64(u) | u64(v) << 16; }
u64 xyz(u32 x, u32 y) { return u64(x & 0xffff) | u64(y & 0xffff) << 16 | XYZ_FAR; }

// Unsigned conversion of the guest FPU: values from 2^31 up lose 2^31 and get bit 31 back.
u32 cvt_unsigned(f32 v) {
  // For example, 3000000000 converts as 852516352, and setting bit 31 restores the full value.
  if (v >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) | 0x80000000u;
  return u32(fpu_cvt_w(v));
}

void begin_state(GuestContext& c) {
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_texture_enable(c, 1);
}

void end_state(GuestContext& c) {
  // The caller's open packet has to end before the restored state is emitted.
  direct_pkt_close(c);
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}

}  // namespace offscreen_detail

using namespace offscreen_detail;

void fx_offscreen_capture(GuestContext& c, u32 o) {
  const Area a = area(c, o);
  begin_state(c);
  rstate_set_viewport(c, s32(a.ow), s32(a.oh), 3);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  // Written after rstate_emit, so that this target stands for the draws. The frame base counts in
  // units of 8192 bytes, unlike the texture base.
  direct_pkt_ad(GSR_FRAME_1, u64(mem_load32(o + SURFACE_VRAM) >> 13) | u64(a.ow >> 6) << 16 |
                                 u64(psm(o)) << 24);
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, tex0(DISP_BACK) + TEX0_DECAL);
  direct_pkt_ad(GSR_TEX1_1, 0);
  direct_pkt_ad(GSR_RGBAQ, 0);
  // With a 512 wide viewport and a 256 wide surface, each of 8 strips covers 32 pixels.
  const f32 dx = fpu_div(fpu_mul(f32(a.ow), 64.0f), f32(a.vp_w));
  const f32 strips = fpu_div(f32(a.vp_w), 64.0f);
  f32 x = 0.0f;
  u32 sx = a.mx;
  // A fraction counts as a full strip: a width of 500 gives 7.8125 and so 8 passes.
  for (u32 i = 0; strips > f32(i); ++i, guest_back_edge(c, CAPTURE)) {
    const f32 x2 = fpu_add(x, dx);
    const u32 sx2 = cvt_unsigned(fpu_add(f32(sx), 64.0f));
    direct_pkt_ad(GSR_UV, uv(sx * 16, a.my * 16));
    // XYZ3 stores the first corner without drawing; the XYZ2 write below completes the rectangle.
    direct_pkt_ad(GSR_XYZ3, xyz(u32(fpu_cvt_w(fpu_mul(x, 16.0f))), 0));
    direct_pkt_ad(GSR_UV, uv(sx2 * 16, (a.my + a.vp_h) * 16));
    direct_pkt_ad(GSR_XYZ2, xyz(u32(fpu_cvt_w(fpu_mul(x2, 16.0f))), a.oh * 16));
    sx = sx2;
    x = x2;
  }
  end_state(c);
}
GUEST_FUNCTION(fx_offscreen_capture, 0x1ff680)

void fx_offscreen_composite(GuestContext& c, u32 o) {
  const Area a = area(c, o);
  begin_state(c);
  rstate_set_viewport(c, s32(a.vp_w), s32(a.vp_h), 3);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, tex0(o) + TEX0_DECAL_ALPHA);
  direct_pkt_ad(GSR_TEX1_1, TEX1_LINEAR);
  // Coordinates are in sixteenths, so 8 is half a texel. Both corners carry it, which keeps the
  // span at exactly the surface size.
  direct_pkt_ad(GSR_UV, uv(8, 8));
  direct_pkt_ad(GSR_XYZ3, xyz(u32(fpu_cvt_w(fpu_mul(f32(a.mx), 16.0f))), a.my * 16));
  direct_pkt_ad(GSR_UV, uv(a.ow * 16 + 8, a.oh * 16 + 8));
  direct_pkt_ad(GSR_XYZ2, xyz(u32(fpu_cvt_w(fpu_mul(f32(a.vp_w + a.mx), 16.0f))),
                              (a.my + a.vp_h) * 16));
  end_state(c);
}
GUEST_FUNCTION(fx_offscreen_composite, 0x1ffc80)

}  // namespace guest

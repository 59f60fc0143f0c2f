// Module g, the screen colour flash: for a set time every frame passes the draw Surface over
// itself and lays full-screen strips in the flash colour over it, scaled by the intensity and a
// new random factor each frame, added by the destination alpha (mode 0) or first subtracted
// (mode 1).
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace colour_flash_detail {

constexpr u32 G_STRIP_PIXELS = 32;

// The flash colour scaled by k, each product converted to an unsigned 64-bit integer and
// combined without masking (a product above 255 spills into the next byte).
u64 g_rgbaq(GuestContext& c, f32 k) {
  const u64 r = __fixunssfdi(c, fpu_mul(fpu_cvt_s(s32(mem_load32(G_RED))), k));
  const u64 g = __fixunssfdi(c, fpu_mul(fpu_cvt_s(s32(mem_load32(G_GREEN))), k));
  const u64 b = __fixunssfdi(c, fpu_mul(fpu_cvt_s(s32(mem_load32(G_BLUE))), k));
  return r | g << 8 | b << 16 | 0x80ull << 24 | u64(f32_bits(1.0f)) << 32;
}

// One flash packet: the colour, then the full-height strips.
void g_packet(GuestContext& c, u64 rgbaq) {
  const s32 n = fpu_cvt_w(fpu_div(mem_loadf(DISP_WIDTH_F), 32.0f));
  const s32 hd = fpu_cvt_w(mem_loadf(DISP_HEIGHT_F));
  direct_pkt_open(c);
  direct_pkt_ad(GSR_RGBAQ, rgbaq);
  // A strip pair per 32 pixels; the packet's 512 qwords bound them.
  for (s32 i = 0; i < n && i < 255; ++i) {
    direct_pkt_ad(GSR_XYZ3, u64((16 * G_STRIP_PIXELS * u32(i)) & 0xffff));
    direct_pkt_ad(GSR_XYZ2, u64((16 * G_STRIP_PIXELS * u32(i + 1)) & 0xffff) |
                                u64((16 * u32(hd)) & 0xffff) << 16);
    guest_back_edge(c, 0x258190);
  }
  direct_pkt_close(c);
}

void g_state(GuestContext& c) {
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_viewport(c, 0, 0, 3);
  rstate_set_blend_enable(c, 1);
}
void g_pops(GuestContext& c) {
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
f32 g_factor(GuestContext& c) { return fpu_mul(mem_loadf(G_INTENSITY), math_random_float(c)); }

}  // namespace colour_flash_detail

void vu1draw_g_init(GuestContext&) {
  mem_store32(G_ELAPSED, 0);
  mem_storef(G_DURATION, 5.0f);
  mem_store8(G_ACTIVE, 0);
  mem_storef(G_INTENSITY, 1.0f);
  mem_store32(G_RED, 128);
  mem_store32(G_GREEN, 128);
  mem_store32(G_BLUE, 128);
}
GUEST_FUNCTION(vu1draw_g_init, 0x258dc0)

void vu1draw_g_set_duration(GuestContext&, f32 duration) { mem_storef(G_DURATION, duration); }
GUEST_FUNCTION(vu1draw_g_set_duration, 0x258df0)

void vu1draw_g_set_intensity(GuestContext&, f32 intensity) { mem_storef(G_INTENSITY, intensity); }
GUEST_FUNCTION(vu1draw_g_set_intensity, 0x258e00)

void vu1draw_g_set_color(GuestContext&, u32 red, u32 green, u32 blue) {
  mem_store32(G_RED, red & 0xff);
  mem_store32(G_GREEN, green & 0xff);
  mem_store32(G_BLUE, blue & 0xff);
}
GUEST_FUNCTION(vu1draw_g_set_color, 0x258e10)

void vu1draw_g_set_flag(GuestContext&, u32 on) { mem_store8(G_ACTIVE, u8(on)); }
GUEST_FUNCTION(vu1draw_g_set_flag, 0x258e30)

void vu1draw_g_draw(GuestContext& c) {
  if (mem_load8(G_ACTIVE) == 0) return;
  const f32 dt = sys_clock_step(FRAME_TIME_STEP);
  if (dt <= 0.0f) return;
  const f32 elapsed = fpu_add(mem_loadf(G_ELAPSED), dt);
  mem_storef(G_ELAPSED, elapsed);
  if (elapsed >= mem_loadf(G_DURATION)) {
    mem_store32(G_ELAPSED, 0);
    mem_store8(G_ACTIVE, 0);
    return;
  }
  draw2d_sprite_grid_pass(c, DISP_BACK, DISP_BACK, 0);
  const s32 mode = s32(mem_load32(G_MODE));
  if (mode == 1) vu1draw_g_draw_subtract_add(c);
  else if (mode == 0) vu1draw_g_draw_additive(c);
}
GUEST_FUNCTION(vu1draw_g_draw, 0x258e40)

void vu1draw_g_draw_additive(GuestContext& c) {
  using namespace colour_flash_detail;
  g_state(c);
  rstate_set_blend(c, 0, 2, 1, 1, 0);
  rstate_set_texture_enable(c, 0);
  rstate_emit(c);
  g_packet(c, g_rgbaq(c, g_factor(c)));
  g_pops(c);
}
GUEST_FUNCTION(vu1draw_g_draw_additive, 0x258190)

void vu1draw_g_draw_subtract_add(GuestContext& c) {
  using namespace colour_flash_detail;
  g_state(c);
  rstate_set_frame_mask(c, 0xff000000);
  rstate_set_blend(c, 1, 0, 2, 2, 128);
  rstate_set_texture_enable(c, 0);
  rstate_emit(c);
  const u64 rgbaq = g_rgbaq(c, g_factor(c));
  g_packet(c, rgbaq);
  rstate_set_blend(c, 0, 2, 1, 1, 0);
  rstate_emit(c);
  g_packet(c, rgbaq);
  g_pops(c);
}
GUEST_FUNCTION(vu1draw_g_draw_subtract_add, 0x2585f0)

}  // namespace guest

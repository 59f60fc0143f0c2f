// Module l's glow: the picture is filtered down into a half-size Surface, four shifted copies of
// its alpha are summed into a second one, which takes the glow colour and is stretched back over
// the picture, added by its alpha. Everything is DIRECT GIF packets; no VU1 program.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render/render.h"

namespace guest {
namespace screen_glow_detail {

constexpr u64 L_RGBAQ_TAP = 0x3f80000020000000ull;
constexpr u32 L_STRIP = 32;

// XY or UV from floats: value x 16, truncated.
u64 l_xy(f32 x, f32 y) {
  return u64(u32(fpu_cvt_w(fpu_mul(x, 16.0f))) & 0xffff) |
         u64(u32(fpu_cvt_w(fpu_mul(y, 16.0f))) & 0xffff) << 16;
}
// First-call values, each kept behind its own guard byte. They are the display's sizes, kept
// for the whole run (a later change of video standard keeps them too): a level's leave, which
// puts back the glow's parameters, leaves them as they are.
void l_once_s32(u32 value, u32 guard, s32 v) {
  if (mem_load8(guard) != 0) return;
  mem_store32(value, u32(v));
  mem_store8(guard, 1);
}
void l_once_f32(u32 value, u32 guard, f32 v) {
  if (mem_load8(guard) != 0) return;
  mem_storef(value, v);
  mem_store8(guard, 1);
}

}  // namespace screen_glow_detail

void vu1draw_l_draw_glow(GuestContext& c) {
  using namespace screen_glow_detail;
  const f32 wd = mem_loadf(DISP_WIDTH_F), hd = mem_loadf(DISP_HEIGHT_F);
  l_once_s32(L_W2, L_W2_DONE, fpu_cvt_w(fpu_div(wd, 2.0f)) & ~63);
  l_once_s32(L_H2, L_H2_DONE, fpu_cvt_w(fpu_div(hd, 2.0f)));
  const s32 w2 = s32(mem_load32(L_W2)), h2 = s32(mem_load32(L_H2));
  l_once_f32(L_X0, L_X0_DONE, fpu_div(fpu_sub(4095.0f, fpu_cvt_s(w2)), 2.0f));
  l_once_f32(L_Y0, L_Y0_DONE, fpu_div(fpu_sub(4095.0f, fpu_cvt_s(h2)), 2.0f));
  const f32 x0 = mem_loadf(L_X0), y0 = mem_loadf(L_Y0);
  const f32 fw2 = fpu_cvt_s(w2), fh2 = fpu_cvt_s(h2);

  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_viewport(c, w2, h2, 2);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
  GuestFrame f(c, 2 * SURFACE_HEADER_BYTES);
  const u32 s1 = f.at(0), s2 = f.at(SURFACE_HEADER_BYTES);
  for (u32 s : {s1, s2}) {
    surface_init(c, s, 1, u32(w2), u32(h2), 0);
    render_tex_acquire(c, s, 1, 0, 0, 0);
  }

  // Downsample the picture into S1.
  const u32 wd_i = u32(fpu_cvt_w(wd)), hd_i = u32(fpu_cvt_w(hd));
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(s1, geo_psm(s1), 0));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, geo_tex0(DISP_BACK, wd_i, hd_i, 1));
  direct_pkt_ad(GSR_TEX1_1, PASS_TEX1_BILINEAR);
  direct_pkt_ad(GSR_UV, l_xy(0.5f, 0.5f));
  direct_pkt_ad(GSR_XYZ3, l_xy(x0, y0));
  direct_pkt_ad(GSR_UV, l_xy(fpu_sub(wd, 0.5f), fpu_sub(hd, 0.5f)));
  direct_pkt_ad(GSR_XYZ2, l_xy(fpu_add(x0, fw2), fpu_add(y0, fh2)));
  direct_pkt_close(c);

  draw2d_sprite_grid_pass(c, s1, s1, 0);
  draw2d_fill_strips(c, s2, 0, 0, 0, 0, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_emit(c);

  // Four taps of S1's alpha into S2's colour.
  const s32 strips = (w2 + 31) >> 5;
  const f32 spread = mem_loadf(L_SPREAD);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(s2, geo_psm(s2), 0xff000000));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, geo_tex0(s1, u32(w2), u32(h2), 3));
  direct_pkt_ad(GSR_TEX1_1, 0);
  for (u32 t = 0; t < 4; ++t) {
    const f32 x = fpu_add(x0, fpu_mul(spread, mem_loadf(L_TAPS + 8 * t)));
    const f32 y = fpu_add(y0, fpu_mul(spread, mem_loadf(L_TAPS + 8 * t + 4)));
    direct_pkt_ad(GSR_RGBAQ, L_RGBAQ_TAP);
    // 512 qwords hold the taps of a strip count far above any display width.
    for (s32 k = 0; k < strips && k < 31; ++k) {
      const f32 sx = fpu_cvt_s(s32(L_STRIP) * k);
      direct_pkt_ad(GSR_UV, l_xy(fpu_add(sx, 0.5f), 0.5f));
      direct_pkt_ad(GSR_XYZ3, l_xy(fpu_add(x, sx), y));
      direct_pkt_ad(GSR_UV, l_xy(fpu_add(sx, 31.5f), fpu_sub(fh2, 0.5f)));
      direct_pkt_ad(GSR_XYZ2, l_xy(fpu_add(fpu_add(x, sx), 32.0f), fpu_add(y, fh2)));
      guest_back_edge(c, 0x25fa40);
    }
  }
  direct_pkt_close(c);

  draw2d_sprite_grid_pass(c, s2, s2, 0);
  const f32 intensity = mem_loadf(L_INTENSITY);
  draw2d_fill_strips(c, s2, 0xff000000,
                     geo_f32_to_u32(fpu_mul(fpu_cvt_s(mem_load8(L_RED)), intensity)),
                     geo_f32_to_u32(fpu_mul(fpu_cvt_s(mem_load8(L_GREEN)), intensity)),
                     geo_f32_to_u32(fpu_mul(fpu_cvt_s(mem_load8(L_BLUE)), intensity)), 0);
  rstate_set_viewport(c, fpu_cvt_w(wd), fpu_cvt_w(hd), 3);
  rstate_set_blend(c, 0, 2, 0, 1, 0);
  rstate_emit(c);

  // Composite S2 over the picture.
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(DISP_BACK, geo_psm(DISP_BACK), 0));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, geo_tex0(s2, u32(w2), u32(h2), 1));
  direct_pkt_ad(GSR_TEX1_1, PASS_TEX1_BILINEAR);
  direct_pkt_ad(GSR_RGBAQ, L_RGBAQ_TAP);
  direct_pkt_ad(GSR_UV, l_xy(0.5f, 0.5f));
  direct_pkt_ad(GSR_XYZ3, l_xy(0.0f, 0.0f));
  direct_pkt_ad(GSR_UV, l_xy(fpu_sub(fw2, 0.5f), fpu_sub(fh2, 0.5f)));
  direct_pkt_ad(GSR_XYZ2, l_xy(wd, hd));
  direct_pkt_close(c);

  render_tex_release_b(c, s2);
  render_tex_release_b(c, s1);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(vu1draw_l_draw_glow, 0x25fa40)

}  // namespace guest

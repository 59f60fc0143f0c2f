// The full-screen colour filter: its setter, the one writer of its enable byte and factors, and
// its draw, which scales each colour channel of the frame by its factor (1/128 units) with
// sprites that multiply the frame by their alpha, one channel at a time through the frame mask.
#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render/render.h"

namespace guest {

void fxr_overlay_color_set(GuestContext&, u32 enable, u32 red, u32 green, u32 blue) {
  if (mem_load8(FXR_FILTER_OVERRIDE) == 0) {
    mem_store8(FXR_FILTER_ENABLE, u8(enable));
    mem_store8(FXR_FILTER_RED, u8(red));
    mem_store8(FXR_FILTER_GREEN, u8(green));
    mem_store8(FXR_FILTER_BLUE, u8(blue));
    return;
  }
  mem_store8(FXR_FILTER_RED, mem_load8(FXR_OVERRIDE_RED));
  mem_store8(FXR_FILTER_GREEN, mem_load8(FXR_OVERRIDE_GREEN));
  mem_store8(FXR_FILTER_BLUE, mem_load8(FXR_OVERRIDE_BLUE));
}
GUEST_FUNCTION(fxr_overlay_color_set, 0x271210)

void fxr_overlay_draw(GuestContext& c) {
  if (mem_load8(FXR_FILTER_ENABLE) == 0) return;
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_viewport(c, 0, 0, 3);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 1, 2, 0, 2, 0);
  rstate_set_texture_enable(c, 0);
  // Strips of 32 pixels; the packet's room holds 254 of them.
  s32 n = fpu_cvt_w(fpu_div(mem_loadf(DISP_WIDTH_F), 32.0f));
  n = n < 0 ? 0 : (n > 254 ? 254 : n);
  const u32 h = u32(fpu_cvt_w(mem_loadf(DISP_HEIGHT_F)));
  const u32 passes[3][2] = {{0xffffff00u, FXR_FILTER_RED},
                            {0xffff00ffu, FXR_FILTER_GREEN},
                            {0xff00ffffu, FXR_FILTER_BLUE}};
  for (const auto& pass : passes) {
    rstate_set_frame_mask(c, pass[0]);
    rstate_emit(c);
    direct_pkt_open(c);
    direct_pkt_ad(GSR_RGBAQ, u64(mem_load8(pass[1])) << 24 | u64(0x3f800000) << 32);
    for (u32 i = 0; i < u32(n); ++i) {
      direct_pkt_ad(GSR_XYZ3, u64(16 * 32 * i & 0xffff));
      direct_pkt_ad(GSR_XYZ2, u64(16 * (32 * i + 32) & 0xffff) | u64(16 * h & 0xffff) << 16);
    }
    direct_pkt_close(c);
  }
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(fxr_overlay_draw, 0x271250)

}  // namespace guest

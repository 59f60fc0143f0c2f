// Module h's previous-frame blend: while the blend strength is above zero, the front Surface
// (still holding the last presented frame) is laid over the picture being drawn as one sprite,
// weighted by the strength.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/render/render.h"

namespace guest {
namespace previous_frame_detail {

// Sends one textured sprite straight to the GS registers, between a push and a pop of both render
// and texture state. The setter's strength is read at draw time and becomes a fixed blend factor.
// Positions and texture coordinates are scaled to sixteenths, then packed into single register
// values.
u32 h_fix(u32 v) { return geo_f32_to_u32(fpu_mul(geo_u32_to_f32(v), 16.0f)); }
u64 h_xyz(u32 x, u32 y, u32 z) { return u64(x & 0xffff) | u64(y & 0xffff) << 16 | u64(z) << 32; }

}  // namespace previous_frame_detail

void vu1draw_h_set_value(GuestContext&, f32 strength) { mem_storef(H_BLEND, strength); }
GUEST_FUNCTION(vu1draw_h_set_value, 0x259d40)

void vu1draw_h_blend_previous_frame(GuestContext& c) {
  using namespace previous_frame_detail;
  const f32 v = mem_loadf(H_BLEND);
  // Returning before the pushes leaves both state stacks balanced.
  if (v <= 0.0f) return;
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_blend_enable(c, 1);
  rstate_set_prim_type(c, 6, 1);
  // 128 stands for a full weight, so 0.5 gives 64. Strength must stay below 2.0, where the mask
  // would wrap 256 to 0.
  const u32 fix = geo_f32_to_u32(fpu_mul(v, 128.0f)) & 0xff;
  // Selects (source - destination) * fix / 128 + destination, a mix of both pictures.
  rstate_set_blend(c, 0, 1, 2, 1, fix);
  rstate_emit(c);
  const u32 fw = mem_load16(DISP_FRONT + SURFACE_WIDTH), fh = mem_load16(DISP_FRONT + SURFACE_HEIGHT);
  const u32 w = mem_load16(DISP_BACK + SURFACE_WIDTH), h = mem_load16(DISP_BACK + SURFACE_HEIGHT);
  direct_pkt_open(c);
  // Texels cached before the front surface was last drawn must be dropped before sampling it.
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  const u64 tex0 = u64((mem_load32(DISP_FRONT + SURFACE_LEVEL_GS_ADDR) >> 8) & 0x3fff) |
                   u64((fw >> 6) & 0x3f) << 14 |
                   u64(surface_format_psm(s32(mem_load32(DISP_FRONT + SURFACE_FORMAT))) & 0x3f) << 20 |
                   u64(geo_log2_ceil(fw) & 0xf) << 26 | u64(geo_log2_ceil(fh) & 0xf) << 30 |
                   1ull << 34 | 1ull << 35;
  direct_pkt_ad(GSR_TEX0_1, tex0);
  direct_pkt_ad(GSR_TEX1_1, 0);
  const u32 ox = u32(rstate_get_origin_x(c)), oy = u32(rstate_get_origin_y(c));
  // The 8 is half a texel in sixteenths.
  direct_pkt_ad(GSR_UV, h_xyz(8, 8, 0));
  // XYZ3 queues this corner without drawing; the XYZ2 write below completes the sprite.
  direct_pkt_ad(GSR_XYZ3, h_xyz(h_fix(ox), h_fix(oy), 0xffffffff));
  direct_pkt_ad(GSR_UV, h_xyz(h_fix(fw) + 8, h_fix(fh) + 8, 0));
  direct_pkt_ad(GSR_XYZ2, h_xyz(h_fix(ox + w), h_fix(oy + h), 0xffffffff));
  direct_pkt_close(c);
  rstate_pop(c);
  rstate_emit(c);
  texstate_pop(c);
  texstate_emit(c);
}
GUEST_FUNCTION(vu1draw_h_blend_previous_frame, 0x259d50)

}  // namespace guest

// The depth palette pass: the top byte of every pixel of the draw Surface, written from the depth
// Surface by the grid pass, read as an index into a 256-colour palette blended over the frame.
#include "guest/display/area_pass_kit.h"
#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"

namespace guest {
namespace depth_palette_detail {

constexpr u32 DP_PALETTE_FORMAT = 10;

}  // namespace depth_palette_detail

using namespace depth_palette_detail;

void rlist_depth_palette_setup(GuestContext& c, u32 camera, u32 enable, f32 distance) {
  if (enable == 0) return;
  const f32 k = mem_loadf(camera + VIEW_DEPTH_PARAM), z = mem_loadf(camera + VIEW_DEPTH_LIMIT);
  const f32 u = fpu_sub(1.0f, k), n = fpu_mul(distance, 65535.0f);
  const f32 m = fpu_add(fpu_mul(k, z), fpu_mul(distance, u));
  const f32 s = fpu_mul(2.0f, fpu_div(n, m));
  camera_set_depth_range(c, camera, s);
  fxr_fog_update_indices(c);
  fxr_fog_build_clut(c, DP_COLOURS, 128, 3, 0, 1, 2);
  // Format 10 copies nothing: the palette's colours are the table itself, which the Surface's
  // palette word names (a word of 0 would have its upload read 1024 bytes from address 0).
  surface_init_clut(c, DP_PALETTE, DP_COLOURS, s32(DP_PALETTE_FORMAT), DP_COLOURS);
}
GUEST_FUNCTION(rlist_depth_palette_setup, 0x1ec830)

// The colour table and its palette Surface are built from the level's fog, each frame it is on:
// a level leaves both unbuilt, all 0 as at the machine's start, for the next one's fog to build.
void rlist_depth_palette_forget(GuestContext&) {
  for (u32 a = 0; a < DP_COLOURS_BYTES; a += 4) mem_store32(DP_COLOURS + a, 0);
  for (u32 a = 0; a < DP_PALETTE_BYTES; a += 4) mem_store32(DP_PALETTE + a, 0);
}

void rlist_depth_palette_pass(GuestContext& c) {
  using namespace area_pass_kit;
  const f32 dw = mem_loadf(DISP_WIDTH_F);
  const u32 h = u32(fpu_cvt_w(mem_loadf(DISP_HEIGHT_F)));
  const u32 strips = ap_sprites_in_room(u32(fpu_cvt_w(fpu_div(dw, 32.0f))), 4, 5);
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_depth_test(c, 2);
  rstate_set_depth_write(c, 0);
  rstate_set_viewport(c, fpu_cvt_w(dw), s32(h), 3);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 1, 0, 0, 0, 0);
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);
  render_tex_acquire(c, DP_PALETTE, 0, 2, 0, 0);
  const u32 gs = mem_load32(DISP_BACK + SURFACE_LEVEL_GS_ADDR);
  const u32 fbw = u32(fpu_cvt_w(fpu_div(dw, 64.0f)));
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, u64((gs / 8192) & 0x1ff) | u64(fbw & 0x3f) << 16);
  direct_pkt_ad(GSR_TEXFLUSH, 0);
  direct_pkt_ad(GSR_TEX1_1, 0);
  const u32 tw = pass_log2_ceil(u32(fpu_cvt_w(dw))), th = pass_log2_ceil(h);
  const u32 cbp = mem_load32(DP_PALETTE + SURFACE_PALETTE_GS_ADDR) / 256;
  direct_pkt_ad(GSR_TEX0_1, u64((gs / 256) & 0x3fff) | u64(fbw & 0x3f) << 14 |
                                u64(PSM_T8H) << 20 | u64(tw & 0xf) << 26 | u64(th & 0xf) << 30 |
                                1ull << 34 | 1ull << 35 | u64(cbp & 0x3fff) << 37 | 1ull << 61);
  direct_pkt_ad(GSR_RGBAQ, 0x3f80000080808080ull);
  for (u32 i = 0; i < strips; ++i) {
    direct_pkt_ad(GSR_UV, ap_uv(512 * i + 8, 8));
    direct_pkt_ad(GSR_XYZ2, u64(512 * i & 0xffff) | u64(0xffff) << 32);
    direct_pkt_ad(GSR_UV, ap_uv(512 * (i + 1) + 8, 16 * h + 8));
    direct_pkt_ad(GSR_XYZ2, u64(512 * (i + 1) & 0xffff) | u64(16 * h & 0xffff) << 16 |
                                u64(0xffff) << 32);
  }
  direct_pkt_close(c);
  render_tex_release_a(c, DP_PALETTE);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(rlist_depth_palette_pass, 0x1ec330)

void rlist_depth_palette_draw(GuestContext& c, u32 enable) {
  if (enable == 0) return;
  draw2d_sprite_grid_pass(c, DISP_BACK, DISP_DEPTH, 0);
  rlist_depth_palette_pass(c);
}
GUEST_FUNCTION(rlist_depth_palette_draw, 0x1ec8e0)

}  // namespace guest

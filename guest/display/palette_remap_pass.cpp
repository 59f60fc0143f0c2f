// Palette remap pass: the top byte of every source word, read as an 8-bit index (PSMT8H), picks
// a colour of a fixed 256-entry palette that is written to the target pixel through a frame
// mask. The palette is a private Surface rebuilt and placed as a transient texture each call.
#include "guest/display/area_pass_kit.h"

namespace guest {

void draw2d_palette_remap_pass(GuestContext& c, u32 target, u32 source, u32 frame_mask) {
  using namespace area_pass_kit;
  rstate_push(c);
  texstate_push(c);
  // The colour data stays where it is: the palette record points at it.
  surface_init_clut(c, PALETTE_REMAP_SURFACE, PALETTE_REMAP_COLOURS, SURFACE_FMT_IDX8_PAL256,
                    PALETTE_REMAP_COLOURS);
  render_tex_acquire(c, PALETTE_REMAP_SURFACE, TEX_POOL_TRANSIENT, TEX_PART_PALETTE,
                     TEX_LEVELS_ALL, 0);
  rstate_load_defaults(c);
  const u32 tw = ap_width(target), th = ap_height(target);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 0);
  rstate_set_prim_type(c, AP_PRIM_SPRITE, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_viewport(c, s32(tw), s32(th), AP_VIEWPORT_ORIGIN0);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);

  direct_pkt_open(c);
  direct_pkt_ad(GSR_XYOFFSET_1, 0);
  direct_pkt_ad(GSR_SCISSOR_1, ap_scissor(tw, th));
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(target, d2s_psm_of(target), frame_mask));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX1_1, 0);
  const u32 palette_gs = mem_load32(PALETTE_REMAP_SURFACE + SURFACE_PALETTE_GS_ADDR);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(source, AP_PSMT8H) | u64((palette_gs >> 8) & 0x3fff) << 37 |
                               1ull << 61);
  const u32 strips = ap_sprites_in_room(ap_width(source) >> 6, 4, 6);
  for (u32 j = 0; j < strips; ++j) {
    const u32 x = 64 * j;
    direct_pkt_ad(D2S_UV, ap_uv(x * 16 + 8, 8));
    direct_pkt_ad(D2S_XYZ3, d2s_xyz(x * 16, 0, 0));
    direct_pkt_ad(D2S_UV, ap_uv((x + 64) * 16 + 8, th * 16 + 8));
    direct_pkt_ad(D2S_XYZ2, d2s_xyz((x + 64) * 16, th * 16, 0));
  }
  direct_pkt_close(c);
  render_tex_release_a(c, PALETTE_REMAP_SURFACE);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_palette_remap_pass, 0x1cffc0)

}  // namespace guest

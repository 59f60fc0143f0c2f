// The full-area passes that assemble a three-plane texture in GS memory: a source Surface drawn
// onto a destination Surface in columns of 64 texels, each scaled to the destination's width
// share; a copy through the source's two palettes into the two halves of the destination; and a
// blend of the source over the destination's colour by the destination's alpha.
#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {
namespace planar_pass_detail {

// The packet opens with room for DIRECT_PKT_AD_ROOM A+D qwords. A GS image is at most 2048
// texels wide (32 columns); a wider source comes only from damaged data and would write past
// that room.
u32 planar_columns(u32 src, u32 regs, u32 per_column) {
  const u32 n = mem_load16(src + SURFACE_WIDTH) >> 6;
  const u32 room = (DIRECT_PKT_AD_ROOM - regs) / per_column;
  if (n <= room) return n;
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[display] three-plane pass of %u columns cut to %u (Surface 0x%08x)\n", n, room,
               src);
  return room;
}

// Unmasked, as the game writes them: the right edge of a 1024-texel source is one past the U
// field, whose bits above it the GS ignores.
u64 planar_uv(u32 u16x, u32 v16x) { return u64(u16x) | u64(v16x) << 16; }
u64 planar_xyz(u32 x16, u32 y16) { return u64(x16) | u64(y16) << 16 | u64(PASS_FAR_Z) << 32; }

// TEX0_1 of the source with its palette at `palette`.
u64 planar_tex0_palette(u32 src, u32 palette) {
  return pass_tex0_value(src, surface_format_psm(s32(mem_load32(src + SURFACE_FORMAT))),
                         mem_load16(src + SURFACE_HEIGHT)) |
         u64((palette >> 8) & 0x3fff) << 37 | 1ull << 61;
}

// Settings of the three passes; `blend` adds the blend by destination alpha.
void planar_settings(GuestContext& c, u32 dst, bool blend) {
  rstate_set_prim_type(c, 6, 1);
  rstate_set_texture_enable(c, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, blend ? 1 : 0);
  if (blend) {
    rstate_set_blend(c, 0, 1, 1, 1, 0);  // (Cs - Cd) * Ad / 128 + Cd
    rstate_set_color_clamp(c, 1);
  }
  rstate_set_viewport(c, mem_load16(dst + SURFACE_WIDTH), mem_load16(dst + SURFACE_HEIGHT), 3);
  rstate_set_alpha_test(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_dither(c, mem_load32(dst + SURFACE_FORMAT) == 2 ? 1 : 0);
  rstate_emit(c);
}

// FRAME_1, TEXFLUSH, TEX0_1 and TEX1_1.
void planar_bind(u32 dst, u32 frame_mask, u64 tex0, u32 filter) {
  direct_pkt_ad(GSR_FRAME_1,
                pass_frame_value(dst, surface_format_psm(s32(mem_load32(dst + SURFACE_FORMAT))),
                                 frame_mask));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, tex0);
  direct_pkt_ad(GSR_TEX1_1, filter != 0 ? PASS_TEX1_BILINEAR : 0);
}

// n columns of the whole source over the destination's rows top to bottom, each `step` pixels
// wide on screen.
void planar_columns_ad(u32 dst, u32 src, u32 n, u32 off, u32 top, u32 bottom) {
  const u32 sw = mem_load16(src + SURFACE_WIDTH), sh = mem_load16(src + SURFACE_HEIGHT);
  if (n == 0) return;
  const u32 step = mem_load16(dst + SURFACE_WIDTH) * 64u / sw;
  u32 x = 0;
  for (u32 j = 0; j < n; ++j) {
    direct_pkt_ad(GSR_UV, planar_uv(64 * j * 16 + off, off));
    direct_pkt_ad(GSR_XYZ3, planar_xyz(x * 16, top * 16));
    direct_pkt_ad(GSR_UV, planar_uv((64 * j + 64) * 16 + off, sh * 16 + off));
    direct_pkt_ad(GSR_XYZ2, planar_xyz((x + step) * 16, bottom * 16));
    x += step;
  }
}

}  // namespace planar_pass_detail

void draw2d_scaled_copy_columns(GuestContext& c, u32 dst, u32 src, u32 frame_mask, u32 filter) {
  using namespace planar_pass_detail;
  const u32 n = planar_columns(src, 4, 4);
  pass_frame_begin(c);
  planar_settings(c, dst, false);
  direct_pkt_open(c);
  planar_bind(dst, frame_mask, planar_tex0_palette(src, mem_load32(src + SURFACE_PALETTE_GS_ADDR)),
              filter);
  planar_columns_ad(dst, src, n, filter != 0 ? 8 : 0, 0, mem_load16(dst + SURFACE_HEIGHT));
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_scaled_copy_columns, 0x1d2b40)

// The whole source twice, squeezed into one half each: the top half through the source's
// palette, the bottom half through the palette that follows it.
void draw2d_split_palette_copy(GuestContext& c, u32 dst, u32 src, u32 frame_mask, u32 filter) {
  using namespace planar_pass_detail;
  const u32 n = planar_columns(src, 5, 8);
  const u32 palette = mem_load32(src + SURFACE_PALETTE_GS_ADDR);
  const u32 h = mem_load16(dst + SURFACE_HEIGHT), off = filter != 0 ? 8 : 0;
  pass_frame_begin(c);
  planar_settings(c, dst, false);
  direct_pkt_open(c);
  planar_bind(dst, frame_mask, planar_tex0_palette(src, palette), filter);
  planar_columns_ad(dst, src, n, off, 0, h >> 1);
  direct_pkt_ad(GSR_TEX0_1, planar_tex0_palette(src, palette + 1024));
  planar_columns_ad(dst, src, n, off, h >> 1, h);
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_split_palette_copy, 0x1d3450)

void draw2d_blend_by_dest_alpha(GuestContext& c, u32 dst, u32 src, u32 frame_mask) {
  using namespace planar_pass_detail;
  const u32 n = planar_columns(src, 4, 4);
  pass_frame_begin(c);
  planar_settings(c, dst, true);
  direct_pkt_open(c);
  planar_bind(dst, frame_mask,
              pass_tex0_value(src, surface_format_psm(s32(mem_load32(src + SURFACE_FORMAT))),
                              mem_load16(src + SURFACE_HEIGHT)),
              0);
  planar_columns_ad(dst, src, n, 0, 0, mem_load16(dst + SURFACE_HEIGHT));
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_blend_by_dest_alpha, 0x1d3b30)

}  // namespace guest

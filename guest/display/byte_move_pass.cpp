// Byte move pass: bits 8-15 of every source word land in bits 24-31 of the destination word at
// the same position. Both images are viewed in a 16-bit mode, where the two halves of a 32-bit
// word lie 8 pixels apart in each 16-pixel block: the left 8 texel columns of each source block
// are drawn onto the right 8 pixel columns of the destination block, through a mask that keeps
// the low byte of each 16-bit value.
#include "guest/display/area_pass_kit.h"

namespace guest {
namespace byte_move_detail {

constexpr u32 BM_FBMSK = 0x00003fff;
constexpr u64 BM_TEXA = 0x80ull << 32;                     // TA1 0x80, TA0 0, AEM 0
constexpr u64 BM_RGBAQ = 0x80808080ull | 0x3f800000ull << 32;  // Q = 1.0
constexpr u32 BM_ONE_HALF_LIMIT = 1023;

u32 bm_psm(u32 s, u32 flag) {
  if (flag != 0 || mem_load32(s + SURFACE_FORMAT) == 0) return area_pass_kit::AP_PSMCT16;
  return area_pass_kit::AP_PSMZ16;
}

// One sprite per 16-pixel block between the rows y0 and y1 (in 12.4), sampling rows 0 to vh.
void bm_blocks(u32 blocks, u32 y0_16, u32 y1_16, u32 vh_16) {
  using namespace area_pass_kit;
  for (u32 k = 0; k < blocks; ++k) {
    direct_pkt_ad(D2S_UV, ap_uv(16 * k * 16 + 8, 8));
    direct_pkt_ad(D2S_XYZ2, d2s_xyz((16 * k + 8) * 16, y0_16, 0));
    direct_pkt_ad(D2S_UV, ap_uv((16 * k + 8) * 16 + 8, vh_16 + 8));
    direct_pkt_ad(D2S_XYZ2, d2s_xyz((16 * k + 16) * 16, y1_16, 0));
  }
}

}  // namespace byte_move_detail

void draw2d_sprite_grid_pass(GuestContext& c, u32 dest, u32 source, u32 flag) {
  using namespace area_pass_kit;
  using namespace byte_move_detail;
  pass_frame_begin(c);
  rstate_set_prim_type(c, AP_PRIM_SPRITE, 1);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);

  const u32 w = ap_width(dest), h = ap_height(dest);
  const u32 hs = ap_height(source), sw = ap_width(source);
  const u32 one_half = 2 * h < BM_ONE_HALF_LIMIT;
  const u32 blocks = one_half ? ap_sprites_in_room(((w >> 3) + 1) >> 1, 4, 8)
                              : ap_sprites_in_room(((w >> 3) + 1) >> 1, 8, 9);
  const u32 spsm = bm_psm(source, flag);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_XYOFFSET_1, 0);
  direct_pkt_ad(GSR_SCISSOR_1, ap_scissor(w, 2 * h));
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(dest, bm_psm(dest, flag), BM_FBMSK));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX1_1, 0);
  direct_pkt_ad(GSR_TEXA, BM_TEXA);
  direct_pkt_ad(D2S_RGBAQ, BM_RGBAQ);
  const u32 gs = ap_gs_addr(source);
  if (one_half) {
    direct_pkt_ad(GSR_TEX0_1, ap_tex0(gs, sw, 2 * hs, spsm));
    bm_blocks(blocks, 0, 2 * h * 16, 2 * h * 16);
  } else {
    // Too tall for one texture: the source's 16-bit image in two halves.
    direct_pkt_ad(GSR_TEX0_1, ap_tex0(gs, sw, hs, spsm));
    bm_blocks(blocks, 0, h * 16, h * 16);
    const u32 second = gs + mem_load32(source + SURFACE_IMAGE_BYTES) / 2;
    direct_pkt_ad(GSR_TEX0_1, ap_tex0(second, sw, hs, spsm));
    bm_blocks(blocks, h * 16, 2 * h * 16, h * 16);
  }
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_sprite_grid_pass, 0x1d0460)

}  // namespace guest

// One sprite that stretches a whole Surface over another in GS memory, point-sampled or
// bilinear: the present step's copy of the back image onto a front Surface of another size.
#include "guest/display/draw2d_support.h"

namespace guest {

// The half-texel offset applies at both ends whatever the filter; the flag only picks TEX1_1.
void draw2d_stretch_copy(GuestContext& c, u32 dst, u32 src, u32 filter) {
  using namespace draw2d_support;
  const u32 dw = mem_load16(dst + SURFACE_WIDTH), dh = mem_load16(dst + SURFACE_HEIGHT);
  const u32 sw = mem_load16(src + SURFACE_WIDTH), sh = mem_load16(src + SURFACE_HEIGHT);
  pass_frame_begin(c);
  d2s_copy_pass_settings(c, s32(dw), s32(dh), dst);
  // Every source format carries its palette fields: CBP, CPSM 0, CSM 0, CSA 0, CLD 1.
  const u64 palette = u64(mem_load32(src + SURFACE_PALETTE_GS_ADDR) >> 8 & 0x3fff) << 37 |
                      1ull << 61;
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(dst, d2s_psm_of(dst), 0));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(src, d2s_psm_of(src)) | palette);
  direct_pkt_ad(GSR_TEX1_1, filter != 0 ? D2S_TEX1_FILTERED : 0);
  direct_pkt_ad(D2S_UV, d2s_uv(8, 8));
  direct_pkt_ad(D2S_XYZ3, d2s_xyz(0, 0, 0xffffffff));
  direct_pkt_ad(D2S_UV, d2s_uv(sw * 16 + 8, sh * 16 + 8));
  direct_pkt_ad(D2S_XYZ2, d2s_xyz(dw * 16, dh * 16, 0xffffffff));
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_stretch_copy, 0x1d3010)

}  // namespace guest

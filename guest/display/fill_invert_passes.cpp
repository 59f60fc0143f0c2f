// Untextured full-area passes over one Surface, in 64-pixel strips of its whole height: a flat
// fill through a frame mask, and the complement of the colour with the alpha byte kept.
#include "guest/display/area_pass_kit.h"
#include "runtime/host/diag.h"

namespace guest {
namespace area_pass_kit {

u32 ap_sprites_in_room(u32 sprites, u32 qwords_each, u32 fixed) {
  const u32 room = (DIRECT_PKT_AD_ROOM - fixed) / qwords_each;
  if (sprites <= room) return sprites;
  static host::DiagLimit limit(4);
  if (limit.take()) host::diag("[display] full-area pass of %u sprites cut to %u\n", sprites, room);
  return room;
}

}  // namespace area_pass_kit

namespace fill_invert_detail {

constexpr u32 FI_Z = 0xffffffff, FI_STRIP = 64;
constexpr u32 FI_KEEP_ALPHA = 0xff000000, FI_WHITE = 0x00ffffff;

// Two corners per strip, 64 pixels wide, over the whole height.
void fi_flat_strips(u32 s) {
  using namespace area_pass_kit;
  const u32 strips = ap_sprites_in_room(ap_width(s) >> 6, 2, 2), h16 = ap_height(s) * 16;
  for (u32 j = 0; j < strips; ++j) {
    direct_pkt_ad(D2S_XYZ3, d2s_xyz(FI_STRIP * j * 16, 0, FI_Z));
    direct_pkt_ad(D2S_XYZ2, d2s_xyz((FI_STRIP * j + FI_STRIP) * 16, h16, FI_Z));
  }
}

}  // namespace fill_invert_detail

void draw2d_fill_strips(GuestContext& c, u32 s, u32 frame_mask, u32 red, u32 green, u32 blue,
                        u32 alpha) {
  using namespace area_pass_kit;
  using namespace fill_invert_detail;
  pass_frame_begin(c);
  rstate_set_texture_enable(c, 0);
  rstate_set_gouraud(c, 0);
  rstate_set_prim_type(c, AP_PRIM_SPRITE, 1);
  rstate_set_viewport(c, 0, 0, AP_VIEWPORT_ORIGIN0);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(s, AP_PSMCT32, frame_mask));
  direct_pkt_ad(D2S_RGBAQ, u64(red) | u64(green) << 8 | u64(blue) << 16 | u64(alpha) << 24);
  fi_flat_strips(s);
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_fill_strips, 0x1d0bf0)

void draw2d_invert_strips(GuestContext& c, u32 s) {
  using namespace area_pass_kit;
  using namespace fill_invert_detail;
  pass_frame_begin(c);
  rstate_set_prim_type(c, AP_PRIM_SPRITE, 1);
  rstate_set_texture_enable(c, 0);
  rstate_set_gouraud(c, 0);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 2, 2, 128);  // (Cs - Cd) * FIX 128 / 128 + 0
  rstate_set_viewport(c, 0, 0, AP_VIEWPORT_ORIGIN0);
  rstate_set_alpha_test(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(s, AP_PSMCT32, FI_KEEP_ALPHA));
  direct_pkt_ad(D2S_RGBAQ, FI_WHITE);
  fi_flat_strips(s);
  direct_pkt_close(c);
  // This pass restores the texture state first.
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(draw2d_invert_strips, 0x1d0f90)

}  // namespace guest

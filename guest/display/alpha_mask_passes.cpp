// Alpha mask passes over whole Surfaces: write a mask's alpha from a texture's alpha, multiply a
// target's colour by a mask's alpha stretched over it, and scale a target's colour by a factor
// where a texture's alpha is above zero.
#include "guest/display/area_pass_kit.h"

namespace guest {
namespace alpha_mask_detail {

// Each pass works in the same order: open a pass frame, set and emit the render state, bind target
// and texture by register writes inside one direct packet, draw sprites, then close the packet and
// the frame. The emit has to come before the packet, and the frame's end restores the caller's
// state over the registers bound inline.
constexpr u32 AM_Z = 0xffffffff;
// Set bits of a frame mask protect target bits: 0x00ffffff lets only the alpha byte change,
// 0xff000000 only the colour.
constexpr u32 AM_ALPHA_ONLY = 0x00ffffff, AM_COLOUR_ONLY = 0xff000000, AM_TEXA_AEM = 0x8000;

// Textured strips of `w` pixels over a width x height area, texel for pixel.
void am_strips(u32 strip, u32 width, u32 height, u32 fixed) {
  using namespace area_pass_kit;
  // Only whole strips count: a width of 640 in strips of 64 gives 10. `fixed` must equal the
  // register writes the caller has already put in the packet, or the room is misjudged.
  const u32 n = ap_sprites_in_room(width / strip, 4, fixed);
  for (u32 j = 0; j < n; ++j) {
    direct_pkt_ad(D2S_UV, ap_uv(strip * j * 16, 0));
    // XYZ3 places the first corner without drawing; the XYZ2 below completes the sprite. Strip 1
    // of 64 pixels runs from 1024 to 2048 in sixteenths.
    direct_pkt_ad(D2S_XYZ3, d2s_xyz(strip * j * 16, 0, AM_Z));
    direct_pkt_ad(D2S_UV, ap_uv((strip * j + strip) * 16, height * 16));
    direct_pkt_ad(D2S_XYZ2, d2s_xyz((strip * j + strip) * 16, height * 16, AM_Z));
  }
}

// Changes the state only; the caller adds its own settings and then emits.
void am_common_settings(GuestContext& c, u32 blend_on) {
  using namespace area_pass_kit;
  rstate_set_prim_type(c, AP_PRIM_SPRITE, 1);
  rstate_set_texture_enable(c, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, blend_on);
}

}  // namespace alpha_mask_detail

void draw2d_alpha_from_texture(GuestContext& c, u32 source, u32 mask, u32 alpha) {
  using namespace area_pass_kit;
  using namespace alpha_mask_detail;
  const u32 sw = ap_width(source), sh = ap_height(source);
  pass_frame_begin(c);
  am_common_settings(c, 0);
  rstate_set_viewport(c, s32(sw), s32(sh), AP_VIEWPORT_ORIGIN0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, AP_ATEST_GREATER);
  rstate_set_alpha_ref(c, 0);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(mask, d2s_psm_of(mask), AM_ALPHA_ONLY));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(source, d2s_psm_of(source)));
  direct_pkt_ad(GSR_TEX1_1, 0);
  // For texels without a full alpha byte, the low byte of `alpha` stands in. AEM gives black ones
  // alpha 0, so they fail the greater-than-zero test.
  direct_pkt_ad(GSR_TEXA, u64(alpha | AM_TEXA_AEM));
  am_strips(64, sw, sh, 5);
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_alpha_from_texture, 0x1d1e40)

void draw2d_modulate_by_alpha(GuestContext& c, u32 target, u32 mask) {
  using namespace area_pass_kit;
  using namespace alpha_mask_detail;
  const u32 tw = ap_width(target), th = ap_height(target);
  pass_frame_begin(c);
  am_common_settings(c, 1);
  // Alpha 128 keeps the colour and 64 turns 200 into 100.
  rstate_set_blend(c, 1, 2, 0, 2, 0);  // Cd * As / 128
  rstate_set_viewport(c, s32(tw), s32(th), AP_VIEWPORT_ORIGIN0);
  rstate_set_alpha_test(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(target, AP_PSMCT32, AM_COLOUR_ONLY));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(mask, AP_PSMCT32));
  direct_pkt_ad(GSR_TEX1_1, D2S_TEX1_FILTERED);
  // The half-texel offset (8 sixteenths) centres the filtered samples on texels.
  direct_pkt_ad(D2S_UV, ap_uv(8, 8));
  direct_pkt_ad(D2S_XYZ2, d2s_xyz(0, 0, AM_Z));
  direct_pkt_ad(D2S_UV, ap_uv(ap_width(mask) * 16 + 8, ap_height(mask) * 16 + 8));
  direct_pkt_ad(D2S_XYZ2, d2s_xyz(tw * 16, th * 16, AM_Z));
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_modulate_by_alpha, 0x1d2300)

void draw2d_scale_where_alpha(GuestContext& c, u32 target, u32 texture, u32 factor,
                              u32 frame_mask) {
  using namespace area_pass_kit;
  using namespace alpha_mask_detail;
  const u32 tw = ap_width(target), th = ap_height(target);
  pass_frame_begin(c);
  am_common_settings(c, 1);
  // The texture's colour does not enter the blend; its alpha only selects pixels. Factor 192 turns
  // 100 into 150.
  rstate_set_blend(c, 1, 2, 2, 2, factor);  // Cd * FIX / 128
  rstate_set_viewport(c, s32(tw), s32(th), AP_VIEWPORT_ORIGIN0);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, AP_ATEST_GREATER);
  rstate_set_alpha_ref(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, AP_ZTEST_ALWAYS);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);
  direct_pkt_open(c);
  // Blending leaves alpha out, so unless `frame_mask` covers the top byte the drawn alpha replaces
  // the target's.
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(target, AP_PSMCT32, frame_mask));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(texture, AP_PSMCT32));
  direct_pkt_ad(GSR_TEX1_1, 0);
  am_strips(32, tw, th, 4);
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_scale_where_alpha, 0x1d26b0)

}  // namespace guest

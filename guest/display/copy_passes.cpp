// Full-area passes that copy one Surface image onto another inside GS memory in 64-texel strips:
// a region at the source's origin stretched over the destination (or copied texel for texel in
// raw mode, through a frame mask), and a rectangle from anywhere in the source copied to the
// destination's origin. The Surfaces are bound inline by A+D writes; the pushed render and
// texture states put the caller's registers back afterwards.
#include "guest/display/draw2d_support.h"
#include "runtime/host/diag.h"

namespace guest {

namespace draw2d_support {

// Sprites from 0, texture on, no fog, blending, alpha tests or depth writes; dithering only
// into a 16-bit destination.
void d2s_copy_pass_settings(GuestContext& c, s32 width, s32 height, u32 dst) {
  rstate_set_prim_type(c, 6, 1);
  rstate_set_texture_enable(c, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_set_viewport(c, width, height, 3);
  rstate_set_alpha_test(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_dither(c, mem_load32(dst + SURFACE_FORMAT) == 2 ? 1 : 0);
  rstate_emit(c);
}

// Strips that fit the room of the pass's packet after its four register writes. The GS is 2048
// pixels wide, so only a damaged size reaches the limit; the packet then stops at its room
// instead of running over what follows it in the ring.
s32 d2s_strips_in_room(s32 strips) {
  constexpr s32 ROOM = s32((DIRECT_PKT_AD_ROOM - 4) / 4);
  static host::DiagLimit limit(4);
  if (strips <= ROOM) return strips;
  if (limit.take()) host::diag("[display] copy pass of %d strips cut to %d\n", strips, ROOM);
  return ROOM;
}

}  // namespace draw2d_support

void draw2d_copy_strips(GuestContext& c, u32 src, u32 dst, u32 frame_mask, s32 width,
                        s32 height, u32 raw, u32 filter) {
  using namespace draw2d_support;
  const s32 sw = width != 0 ? width : s32(mem_load16(src + SURFACE_WIDTH));
  const s32 sh = height != 0 ? height : s32(mem_load16(src + SURFACE_HEIGHT));
  const s32 aw = raw == 0 ? s32(mem_load16(dst + SURFACE_WIDTH)) : sw;
  const s32 ah = raw == 0 ? s32(mem_load16(dst + SURFACE_HEIGHT)) : sh;
  const s32 n = d2s_strips_in_room(sw >> 6);
  const f32 step = fpu_div(fpu_cvt_s(aw * 64), fpu_cvt_s(sw));
  const u32 o = filter != 0 ? 8 : 0;
  const u32 dst_psm = raw == 0 ? d2s_psm_of(dst) : surface_format_psm(0);
  const u32 src_psm = raw == 0 ? d2s_psm_of(src) : surface_format_psm(0);

  pass_frame_begin(c);
  d2s_copy_pass_settings(c, s32(mem_load16(dst + SURFACE_WIDTH)),
                         s32(mem_load16(dst + SURFACE_HEIGHT)), dst);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(dst, dst_psm, frame_mask));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(src, src_psm));
  direct_pkt_ad(GSR_TEX1_1, filter != 0 ? D2S_TEX1_FILTERED : 0);
  // The screen edges are the running single-precision sum of the step, so strips meet.
  f32 x0 = 0.0f;
  for (s32 j = 0; j < n; ++j) {
    const f32 x1 = fpu_add(x0, step);
    direct_pkt_ad(D2S_UV, d2s_uv(u32(64 * j * 16) + o, o));
    direct_pkt_ad(D2S_XYZ3, d2s_xyz(u32(fpu_cvt_w(fpu_mul(x0, 16.0f))), 0, 0xffffffff));
    direct_pkt_ad(D2S_UV, d2s_uv(u32((64 * j + 64) * 16) + o, u32(sh * 16) + o));
    direct_pkt_ad(D2S_XYZ2,
                  d2s_xyz(u32(fpu_cvt_w(fpu_mul(x1, 16.0f))), u32(ah * 16), 0xffffffff));
    x0 = x1;
  }
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_copy_strips, 0x1d12f0)

// Texel centres sampled one to one; one band of the whole height (also for a height of 0, whose
// sprites cover nothing).
void draw2d_copy_rect_strips(GuestContext& c, u32 src, u32 dst, s32 x, s32 y, s32 width,
                             s32 height) {
  using namespace draw2d_support;
  pass_frame_begin(c);
  d2s_copy_pass_settings(c, 0, 0, dst);
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(dst, d2s_psm_of(dst), 0));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, d2s_tex0(src, d2s_psm_of(src)));
  direct_pkt_ad(GSR_TEX1_1, 0);
  const s32 n = d2s_strips_in_room(width >> 6);
  for (s32 j = 0; j < n; ++j) {
    const s32 u = x + 64 * j;
    direct_pkt_ad(D2S_UV, d2s_uv(u32(u * 16 + 8), u32(y * 16 + 8)));
    direct_pkt_ad(D2S_XYZ3, d2s_xyz(u32(64 * j * 16), 0, 0xffffffff));
    direct_pkt_ad(D2S_UV, d2s_uv(u32((u + 64) * 16 + 8), u32((y + height) * 16 + 8)));
    direct_pkt_ad(D2S_XYZ2, d2s_xyz(u32((64 * j + 64) * 16), u32(height * 16), 0xffffffff));
  }
  direct_pkt_close(c);
  pass_frame_end(c);
}
GUEST_FUNCTION(draw2d_copy_rect_strips, 0x1d1990)

}  // namespace guest

// Module n's screen blend pass: while enabled, the draw Surface is copied with bilinear filtering
// into a work Surface of the game's fixed size and drawn back over the whole display, mixed with
// the frame by the blend amount (end callback of draw type 0x8078).
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render/render.h"

namespace guest {
namespace screen_blend_detail {

u64 n_xy(u32 x, u32 y) { return u64(x & 0xffff) | u64(y & 0xffff) << 16; }

// One block: the target bound, the source bound, one bilinear sprite from texels (0.5, 0.5) to
// (tw - 0.5, th - 0.5) over (0, 0)-(dw, dh).
void n_block(GuestContext& c, u32 target, u32 source, u32 tw, u32 th, u32 dw, u32 dh) {
  direct_pkt_open(c);
  direct_pkt_ad(GSR_FRAME_1, pass_frame_value(target, geo_psm(target), 0));
  direct_pkt_ad(GSR_TEXFLUSH, 1);
  direct_pkt_ad(GSR_TEX0_1, geo_tex0(source, tw, th, 1));
  direct_pkt_ad(GSR_TEX1_1, PASS_TEX1_BILINEAR);
  direct_pkt_ad(GSR_UV, n_xy(8, 8));
  direct_pkt_ad(GSR_XYZ3, n_xy(0, 0));
  direct_pkt_ad(GSR_UV, n_xy(16 * tw - 8, 16 * th - 8));
  direct_pkt_ad(GSR_XYZ2, n_xy(16 * dw, 16 * dh));
  direct_pkt_close(c);
}

}  // namespace screen_blend_detail

void vu1draw_n_blend_init(GuestContext&) {
  mem_storef(N_BLEND_AMOUNT, 0.0f);
  mem_store8(N_BLEND_ON, 0);
}
GUEST_FUNCTION(vu1draw_n_blend_init, 0x262e40)

void vu1draw_n_set_value(GuestContext&, f32 amount) { mem_storef(N_BLEND_AMOUNT, amount); }
GUEST_FUNCTION(vu1draw_n_set_value, 0x2637f0)

void vu1draw_n_set_flag(GuestContext&, u32 on) { mem_store8(N_BLEND_ON, u8(on)); }
GUEST_FUNCTION(vu1draw_n_set_flag, 0x263800)

void vu1draw_n_end(GuestContext& c) {
  if (mem_load8(N_BLEND_ON) != 0) vu1draw_n_blend_pass(c);
}
GUEST_FUNCTION(vu1draw_n_end, 0x263810)

void vu1draw_n_blend_pass(GuestContext& c) {
  using namespace screen_blend_detail;
  const s32 w = s32(mem_load32(N_WORK_W)), h = s32(mem_load32(N_WORK_H));
  const s32 wd = fpu_cvt_w(mem_loadf(DISP_WIDTH_F)), hd = fpu_cvt_w(mem_loadf(DISP_HEIGHT_F));
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_viewport(c, w, h, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
  GuestFrame f(c, SURFACE_HEADER_BYTES);
  const u32 work = f.at(0);
  surface_init(c, work, 1, u32(w), u32(h), 0);
  render_tex_acquire(c, work, TEX_POOL_PERSISTENT, 0, 0, 0);
  n_block(c, work, DISP_BACK, u32(wd), u32(hd), u32(w), u32(h));
  rstate_set_viewport(c, wd, hd, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 2, 1, u32(fpu_cvt_w(fpu_mul(mem_loadf(N_BLEND_AMOUNT), 128.0f))) & 0xff);
  rstate_emit(c);
  n_block(c, DISP_BACK, work, u32(w), u32(h), u32(wd), u32(hd));
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
  render_tex_release_b(c, work);
}
GUEST_FUNCTION(vu1draw_n_blend_pass, 0x262e50)

}  // namespace guest

// The frame cycle every frame loop of the game runs: begin a frame on both packet contexts,
// present the previous back image on the front Surface (with the letterbox bars), clear the
// back and depth Surfaces, end the frame, and the two waits that pace the loop.
#include "guest/display/draw2d_support.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/world/world.h"

namespace guest {
namespace frame_cycle_detail {

// One unit in the last place below 1/8: the letterbox bar's share of the height.
inline f32 frame_bar_share() { return f32_from_bits(0x3dffffff); }
constexpr u32 FRAME_BAR_COLOUR = 0xff000000;  // opaque black

}  // namespace frame_cycle_detail

void disp_frame_begin(GuestContext& c) {
  sys_perf_begin(c, 0);
  render_tex_frame_begin(c);
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_BEGIN_FRAME);
  cxx_vcall(c, mem_load32(DPK_GIF_CONTEXT_WORD), DPK_OP_BEGIN_FRAME);
}
GUEST_FUNCTION(disp_frame_begin, 0x1bdae0)

// The GIF chain first: ending the VIF1 chain is what completes the frame in the frame queue.
void disp_frame_end(GuestContext& c) {
  sys_perf_end(c, 0);
  render_tex_frame_end(c);
  cxx_vcall(c, mem_load32(DPK_GIF_CONTEXT_WORD), DPK_OP_END_FRAME);
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_END_FRAME);
}
GUEST_FUNCTION(disp_frame_end, 0x1bde60)

void disp_wait_packets(GuestContext& c) {
  cxx_vcall(c, mem_load32(DPK_GIF_CONTEXT_WORD), DPK_OP_WAIT);
  cxx_vcall(c, mem_load32(DPK_VIF1_CONTEXT_WORD), DPK_OP_WAIT);
}
GUEST_FUNCTION(disp_wait_packets, 0x1be0b0)

// Waits for a vertical blank after the previous return: one that came since returns at once.
void disp_wait_vblank(GuestContext& c) {
  constexpr u32 LOOP_HEAD = 0x1be0f0;
  while (mem_load8(VBLANK_FLAG) == 0) guest_wait_edge(c, LOOP_HEAD);
  mem_store8(VBLANK_FLAG, 0);
}
GUEST_FUNCTION(disp_wait_vblank, 0x1be0f0)

void disp_set_two_vblank_mode(GuestContext&, u32 flag) { mem_store8(VBLANK_TWO_MODE, u8(flag)); }
GUEST_FUNCTION(disp_set_two_vblank_mode, 0x1be150, 0x1d4290)

// The copy lands at the head of the frame being built, before anything is drawn into the back
// Surface; the bars are drawn into the back Surface and reach the front with the next present.
void disp_present(GuestContext& c) {
  using namespace frame_cycle_detail;
  const u32 bw = mem_load16(DISP_BACK + SURFACE_WIDTH), bh = mem_load16(DISP_BACK + SURFACE_HEIGHT);
  if (bw == mem_load16(DISP_FRONT + SURFACE_WIDTH) &&
      bh == mem_load16(DISP_FRONT + SURFACE_HEIGHT))
    draw2d_copy_rect_strips(c, DISP_BACK, DISP_FRONT, 0, 0, s32(bw), s32(bh));
  else
    draw2d_stretch_copy(c, DISP_FRONT, DISP_BACK, 1);
  if (mem_load32(DISP_ASPECT_MODE) != 2) return;
  const f32 scaled = fpu_mul(mem_loadf(DISP_HEIGHT_F), frame_bar_share());
  const s32 bar = fpu_cvt_w(scaled < 0.0f ? fpu_sub(scaled, 0.5f) : fpu_add(scaled, 0.5f));
  const s32 w = fpu_cvt_w(mem_loadf(DISP_WIDTH_F));
  const s32 h = s32(mem_load32(DISP_HEIGHT));
  GuestFrame frame(c, 16);
  const u32 colour = frame.at(0);
  mem_store32(colour, FRAME_BAR_COLOUR);
  draw2d_fill_rect(c, 0, 0, w, bar, colour);
  draw2d_fill_rect(c, 0, h - bar, w, bar, colour);
}
GUEST_FUNCTION(disp_present, 0x1bdf50)

// Sprites 32 pixels wide over the drawing rows (between the bars in letterbox mode). In the
// draw-type passes with world items present, pixels whose destination alpha is set keep their
// colour and depth.
void disp_clear_surface(GuestContext& c, u32 red, u32 green, u32 blue, u32 depth) {
  const u32 z = depth == 0 ? 0 : (depth & 0x00ffff00) - 1;
  const s32 width = s32(mem_load32(DISP_WIDTH)), height = s32(mem_load32(DISP_HEIGHT));
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 1);
  rstate_set_texture_enable(c, 0);
  rstate_set_gouraud(c, 0);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_viewport(c, width, height, 3);
  if (s32(mem_load32(RENDER_PASS_INDEX)) > 0 && world_count_positive(c) != 0) {
    rstate_set_dest_alpha_test(c, 1);
    rstate_set_dest_alpha_mode(c, 0);
  }
  rstate_emit(c);

  s32 top = 0, bottom = height;
  if (mem_load32(DISP_ASPECT_MODE) == 2) {
    const s32 bar = s32(mem_load32(DISP_BAR_HEIGHT));
    top = bar;
    bottom = top + height - 2 * bar;
  }
  direct_pkt_open(c);
  direct_pkt_ad(draw2d_support::D2S_RGBAQ,
                u64(red & 0xff) | u64(green & 0xff) << 8 | u64(blue & 0xff) << 16 |
                    u64(0x3f800000) << 32);
  for (s32 i = 0; i < (width >> 5); ++i) {
    const u64 y0 = u64(u32(top * 16) & 0xffff) << 16, y1 = u64(u32(bottom * 16) & 0xffff) << 16;
    direct_pkt_ad(draw2d_support::D2S_XYZ3, u64(u32(32 * i * 16) & 0xffff) | y0 | u64(z) << 32);
    direct_pkt_ad(draw2d_support::D2S_XYZ2,
                  u64(u32((32 * i + 32) * 16) & 0xffff) | y1 | u64(z) << 32);
  }
  direct_pkt_close(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(disp_clear_surface, 0x1be160)

}  // namespace guest

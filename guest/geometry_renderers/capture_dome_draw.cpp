// Module h's dome drawing (draw type 0x8040): the begin callback copies the picture drawn so far
// into the 64 x 64 capture Surface and sets up VU1 program 41; the dome's draw routine sends a
// 48-quadword parameter block (waves, world, basis and texture matrices, counts, fade and steps)
// that starts the program, then the static dome block that continues it; the end callback
// restores the state.
#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace capture_dome_draw_detail {

constexpr u32 H_UNPACK_48 = 0x6c304000, H_PACKET_QWORDS = 50;
constexpr u32 H_CAPTURE_SIZE = 64;
constexpr f32 H_MIN_LENGTH = 0.01f, H_HALF_TEXEL = 0.0078125f, H_NINTH = 0.11111111f;
constexpr u32 H_RING_PAIRS = 4, H_RING_POINTS = 20, H_STEPS = 9;

}  // namespace capture_dome_draw_detail

void vu1draw_h_begin(GuestContext& c) {
  using namespace capture_dome_draw_detail;
  geo_capture_picture(c, H_CAPTURE, H_CAPTURE_SIZE, TEX_POOL_TRANSIENT, 3,
                      mem_load16(DISP_BACK + SURFACE_WIDTH), mem_load16(DISP_BACK + SURFACE_HEIGHT));
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 4, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_emit(c);
  vu1prog_acquire(c, H_PROGRAM);
}
GUEST_FUNCTION(vu1draw_h_begin, 0x259b90)

u32 vu1draw_h_draw_item(GuestContext& c, u32 record) {
  vu1draw_h_draw_dome(c, mem_load32(record + RREC_CAMERA));
  return 1;
}
GUEST_FUNCTION(vu1draw_h_draw_item, 0x259cc0)

void vu1draw_h_end(GuestContext& c) {
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
  render_tex_release_a(c, H_CAPTURE);
}
GUEST_FUNCTION(vu1draw_h_end, 0x259cf0)

void vu1draw_h_draw_dome(GuestContext& c, u32 camera) {
  using namespace capture_dome_draw_detail;
  // The axis from R to C, its length, and the frame around it.
  vu0::lqc2(c, 1, H_CENTRE);
  vu0::lqc2(c, 2, H_REFERENCE);
  vu0::vsub(c, vu0::XYZW, 3, 1, 2);
  const f32 length = vu0::length(c, 4, 3);
  if (length < H_MIN_LENGTH) return;
  vu0::set_x(c, 6, fpu_div(1.0f, length));
  vu0::vmulbc(c, vu0::XYZW, 7, 3, 6, vu0::BX);  // axis
  c.vf[8].f[0] = 0.0f, c.vf[8].f[1] = 0.0f, c.vf[8].f[2] = 1.0f, c.vf[8].f[3] = 0.0f;
  vu0::cross(c, 9, 7, 8);  // side
  vu0::vmove(c, vu0::W, 9, 0);
  vu0::cross(c, 10, 9, 7);  // up
  vu0::vmove(c, vu0::W, 10, 0);

  GuestFrame f(c, 240);
  const u32 mt = f.at(0), basis = f.at(64), mw = f.at(128), side = f.at(192), axis = f.at(208),
            up = f.at(224);
  vu0::sqc2(c, 9, side);
  vu0::sqc2(c, 7, axis);
  vu0::sqc2(c, 10, up);
  geo_screen_copy_matrix(c, mt, camera, H_HALF_TEXEL);

  const f32 scale = mem_loadf(H_SCALE), fade = mem_loadf(H_FADE);
  const f32 g = fpu_mul(fpu_add(fpu_div(length, mem_loadf(H_DISTANCE_DIVISOR)), 1.0f), scale);
  mem_storef(side + 12, 0.0f);
  mem_storef(axis + 12, 0.0f);
  mat4_set_rows(c, basis, side, axis, up);
  const f32 k = fpu_mul(-128.0f, fade);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(basis + 48 + 4 * i, fpu_mul(mem_loadf(camera + GCAM_WORLD_ROW1 + 4 * i), k));
  mem_storef(basis + 60, 1.0f);
  geo_scaled_world_matrix(c, mw, scale, H_CENTRE, camera);

  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = geo_open_wave_block(c, ctx, H_PACKET_QWORDS, H_UNPACK_48, H_WAVES);
  for (u32 i = 0; i < 4; ++i) {
    geo_copy_qword(p + 528 + 16 * i, mw + 16 * i);
    geo_copy_qword(p + 592 + 16 * i, basis + 16 * i);
    geo_copy_qword(p + 656 + 16 * i, mt + 16 * i);
  }
  geo_qword(p + 720, H_RING_PAIRS, H_RING_POINTS, H_STEPS, mem_load32(camera + GCAM_WORD0));
  geo_qword(p + 736, 0, 0, 0, f32_bits(fpu_mul(128.0f, fade)));
  vu0::lqc2(c, 11, H_REFERENCE);
  vu0::lqc2(c, 12, H_CENTRE);
  vu0::vsub(c, vu0::XYZW, 13, 11, 12);
  vu0::set_x(c, 14, H_NINTH);
  vu0::vmulbc(c, vu0::XYZW, 13, 13, 14, vu0::BX);
  vu0::sqc2(c, 13, p + 752);
  mem_storef(p + 764, fpu_div(fpu_sub(mem_loadf(H_END_FACTOR), 1.0f), 9.0f));
  mem_storef(p + 768, fpu_div(fpu_sub(g, 1.0f), 9.0f));
  geo_qword(p + 784, 0, 0, 0, vu1prog_mscal(c, H_PROGRAM, 0));
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16 * H_PACKET_QWORDS);
  cxx_vcall(c, ctx, DPK_OP_REF, H_BLOCK, H_BLOCK_QWORDS);
}
GUEST_FUNCTION(vu1draw_h_draw_dome, 0x259560)

}  // namespace guest

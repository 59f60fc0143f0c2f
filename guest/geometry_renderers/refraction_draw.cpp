// Module c's draw: the picture drawn so far is copied into a 128 x 128 texture, then the sphere
// goes to VU1 program 43 (one constant block, then the ten prebuilt bands by reference); with an
// overlay record, a second additive pass sends it again to program 44 with the overlay texture.
#include "guest/display/display.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace refraction_draw_detail {

constexpr u32 C_UNPACK_45 = 0x6c2d4000, C_PACKET_QWORDS = 47;
constexpr u32 C_COPY_SIZE = 128, C_SURFACE_FRAME = 111;
constexpr f32 C_HALF_TEXEL = 0.00390625f, C_SHIFT_SCALE = -128.0f;

// Lanes x, y, z of vf `v` and w 0.0.
void c_xyz0(GuestContext& c, u32 at, u32 v) {
  for (u32 i = 0; i < 3; ++i) mem_storef(at + 4 * i, vu0::lane(c, v, int(i)));
  mem_storef(at + 12, 0.0f);
}

}  // namespace refraction_draw_detail

void vu1draw_c_build_packet(GuestContext& c, u32 camera, u32 pass) {
  using namespace refraction_draw_detail;
  // The axis frame: N the unit axis, U = N x (0, 0, 1), and U x N.
  vu0::lqc2(c, 1, C_AXIS);
  vu0::set_x(c, 4, fpu_div(1.0f, vu0::length(c, 2, 1)));
  vu0::vmulbc(c, vu0::XYZW, 5, 1, 4, vu0::BX);
  c.vf[6].f[0] = 0.0f, c.vf[6].f[1] = 0.0f, c.vf[6].f[2] = 1.0f, c.vf[6].f[3] = 0.0f;
  vu0::cross(c, 7, 5, 6);
  vu0::cross(c, 8, 7, 5);
  GuestFrame f(c, 176);
  const u32 t = f.at(0), m = f.at(64), frame = f.at(128);
  c_xyz0(c, frame, 7);
  c_xyz0(c, frame + 16, 5);
  c_xyz0(c, frame + 32, 8);

  if (pass == 0) {
    geo_screen_copy_matrix(c, t, camera, C_HALF_TEXEL);
  } else {
    mat4_identity(c, t);
    const f32 k = fpu_mul(0.5f, mem_loadf(C_OVERLAY_SCALE));
    mat4_scale(c, t, k, k, 1.0f);
    mat4_translate(c, t, 0.5f, 0.5f, 0.0f);
  }
  const f32 s = fpu_mul(C_SHIFT_SCALE, mem_loadf(C_SHIFT));
  geo_scaled_world_matrix(c, m, mem_loadf(C_SIZE), C_CENTRE, camera);

  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = geo_open_wave_block(c, ctx, C_PACKET_QWORDS, C_UNPACK_45, C_WOBBLES);
  for (u32 i = 0; i < 4; ++i) geo_copy_qword(p + 528 + 16 * i, m + 16 * i);
  for (u32 i = 0; i < 3; ++i) geo_copy_qword(p + 592 + 16 * i, frame + 16 * i);
  for (u32 i = 0; i < 3; ++i) mem_storef(p + 640 + 4 * i, fpu_mul(s, mem_loadf(camera + GCAM_WORLD_ROW1 + 4 * i)));
  mem_storef(p + 652, 1.0f);
  for (u32 i = 0; i < 4; ++i) geo_copy_qword(p + 656 + 16 * i, t + 16 * i);
  geo_qword(p + 720, 0, 0, 0, mem_load32(camera + GCAM_WORD0));
  geo_qword(p + 736, 0, 0, 0, vu1prog_mscal(c, pass == 0 ? C_PROGRAM : C_OVERLAY_PROGRAM, 0));
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p + 16 * C_PACKET_QWORDS);
  cxx_vcall(c, ctx, DPK_OP_REF, C_BANDS, C_BANDS_QWORDS, 0u);
}
GUEST_FUNCTION(vu1draw_c_build_packet, 0x254df0)

u32 vu1draw_c_draw(GuestContext& c, u32 record) {
  using namespace refraction_draw_detail;
  const u32 camera = mem_load32(record + 12);
  geo_capture_picture(c, C_SCREEN_COPY, C_COPY_SIZE, TEX_POOL_PERSISTENT, 0,
                      fpu_cvt_w(mem_loadf(DISP_WIDTH_F)), fpu_cvt_w(mem_loadf(DISP_HEIGHT_F)));
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 4, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_blend(c, 0, 1, 0, 1, 0);
  rstate_set_wrap_s(c, 1);
  rstate_set_wrap_t(c, 1);
  rstate_emit(c);
  vu1prog_acquire(c, C_PROGRAM);
  vu1draw_c_build_packet(c, camera, 0);
  const u32 overlay = mem_load32(C_OVERLAY);
  if (overlay != 0) {
    const u32 x = mem_load32(overlay + C_OVERLAY_SURFACE);
    render_tex_acquire(c, x, TEX_POOL_TRANSIENT, 3, 0, mem_load8(x + C_SURFACE_FRAME));
    render_tex_bind(c, x, 0, 0);
    texstate_set_tfx(c, 0);
    texstate_set_filter(c, 1, 1);
    texstate_set_tcc(c, 1);
    texstate_emit(c);
    rstate_set_blend(c, 0, 2, 0, 1, 0);
    rstate_emit(c);
    vu1prog_acquire(c, C_OVERLAY_PROGRAM);
    vu1draw_c_build_packet(c, camera, 1);
    render_tex_release_a(c, x);
  }
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
  render_tex_release_b(c, C_SCREEN_COPY);
  return 1;
}
GUEST_FUNCTION(vu1draw_c_draw, 0x255460)

}  // namespace guest

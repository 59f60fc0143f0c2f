// 2D drawing for callers that place things in floating point: sprites whose corners have
// sub-pixel positions, and an image drawn on any four-cornered shape as a textured strip with
// normalised texture coordinates, which also acquires and releases its texture.
#include <utility>

#include "guest/display/draw2d_support.h"
#include "guest/platform/cxx.h"
#include "guest/math/math.h"

namespace guest {
namespace draw2d_float_detail {

// A float position in 12.4 fixed point, by the processor's rules (saturating).
s32 fixed_12_4(f32 v) { return fpu_cvt_w(fpu_mul(v, 16.0f)); }

void float_vertex(u32 v, u32 ox, u32 oy, u32 xyz_reg) {
  using namespace draw2d_support;
  direct_pkt_ad(D2S_RGBAQ, d2s_rgbaq(mem_load32(v + D2F_COLOUR)));
  direct_pkt_ad(D2S_UV, d2s_uv(u32(mem_load16(v + D2F_U)) << 4, u32(mem_load16(v + D2F_V)) << 4));
  direct_pkt_ad(xyz_reg, d2s_xyz(u32(fixed_12_4(mem_loadf(v + D2F_X))) + (ox << 4),
                                 u32(fixed_12_4(mem_loadf(v + D2F_Y))) + (oy << 4), 0xffffffff));
}

// Image quad packet: NLOOP 4, PRE 1 with PRIM triangle strip, IIP, TME, ABE; registers ST,
// RGBAQ, XYZF2.
constexpr u64 QUAD_TAG = 0x302e400000008004ull, QUAD_REGS = 0x412;
constexpr u32 QUAD_QWORDS = 14;

// Stores one qword at the image quad's cursor and advances it.
void quad_put(u32 w0, u32 w1, u32 w2, u32 w3) {
  const u32 at = mem_load32(DRAW2D_QUAD_CURSOR);
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
  mem_store32(DRAW2D_QUAD_CURSOR, at + 16);
}

}  // namespace draw2d_float_detail

void draw2d_sprite_record(GuestContext& c, u32 holder, u32 first, u32 second) {
  GuestFrame frame(c, 2 * D2F_BYTES);
  const u32 a = frame.at(0), b = a + D2F_BYTES;
  for (const auto& [to, from] : {std::pair{a, first}, std::pair{b, second}}) {
    mem_store32(to + D2F_X, mem_load32(from + D2F_X));
    mem_store32(to + D2F_Y, mem_load32(from + D2F_Y));
    mem_store32(to + D2F_COLOUR,
                draw2d_support::d2s_texture_colour(mem_load32(from + D2F_COLOUR)));
    mem_store16(to + D2F_U, mem_load16(from + D2F_U));
    mem_store16(to + D2F_V, mem_load16(from + D2F_V));
  }
  draw2d_sprites_f(c, a, b, mem_load32(holder + IMAGE_HOLDER_SURFACE));
}
GUEST_FUNCTION(draw2d_sprite_record, 0x1c0780)

// Like draw2d_sprites, but the alpha-test flag also selects DECAL, and with blending off the
// sprite replaces what is under it.
void draw2d_sprites_f(GuestContext& c, u32 first, u32 second, u32 texture) {
  using namespace draw2d_support;
  using namespace draw2d_float_detail;
  const bool textured = texture != 0;
  const u32 tfx = mem_load8(DRAW2D_ALPHA_TEST_FLAG) != 0 ? 1 : 0;
  const u32 preset = mem_load8(DRAW2D_BLEND_OFF) == 0 ? 1 : 0;
  draw2d_setup(c, {.texture = texture,
                   .bind_texture = textured,
                   .tfx = tfx,
                   .load_defaults = true,
                   .tme = textured ? 1u : 0u,
                   .blend_preset = preset,
                   .alpha_test = true,
                   .alpha_method_ref = true,
                   .depth_write = 1,
                   .prim = 6});
  const u32 ox = u32(rstate_get_origin_x(c)), oy = u32(rstate_get_origin_y(c));
  direct_pkt_open(c);
  float_vertex(first, ox, oy, D2S_XYZ3);
  float_vertex(second, ox, oy, D2S_XYZ2);
  direct_pkt_close(c);
  draw2d_restore(c, textured);
}
GUEST_FUNCTION(draw2d_sprites_f, 0x1c02d0)

// Positions are GS coordinates (nothing added) and u, v whole texture sizes. The texture state
// is bound without a push: the next textured draw binds its own.
void draw2d_image_quad(GuestContext& c, u32 holder, u32 vertices) {
  using namespace draw2d_support;
  using namespace draw2d_float_detail;
  const u32 s = mem_load32(holder + IMAGE_HOLDER_SURFACE);
  render_tex_acquire(c, s, TEX_POOL_TRANSIENT, TEX_PART_IMAGE | TEX_PART_PALETTE, TEX_LEVELS_ALL,
                     0);
  render_tex_bind(c, s, 0, 0);
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_blend_preset(c, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, mem_load8(DRAW2D_BLEND_OFF) == 0 ? 1 : 0);
  rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 1);
  rstate_set_prim_type(c, 4, 0);
  rstate_emit(c);

  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  mem_store32(DRAW2D_QUAD_CURSOR, cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, QUAD_QWORDS));
  quad_put(0, 0, 0, vifcode_direct(QUAD_QWORDS - 1));
  quad_put(u32(QUAD_TAG), u32(QUAD_TAG >> 32), QUAD_REGS, 0);
  for (u32 i = 0; i < 4; ++i) {
    const u32 v = vertices + D2F_BYTES * i;
    quad_put(f32_bits(fpu_cvt_s(mem_load16(v + D2F_U))),
             f32_bits(fpu_cvt_s(mem_load16(v + D2F_V))), f32_bits(1.0f), 0);
    const u32 colour = d2s_texture_colour(mem_load32(v + D2F_COLOUR));
    quad_put(colour & 0xff, colour >> 8 & 0xff, colour >> 16 & 0xff, colour >> 24);
    quad_put(u32(fixed_12_4(mem_loadf(v + D2F_X))), u32(fixed_12_4(mem_loadf(v + D2F_Y))),
             0xffff, 0);
  }
  cxx_vcall(c, vif1, DPK_OP_CLOSE, mem_load32(DRAW2D_QUAD_CURSOR));
  rstate_pop(c);
  rstate_emit(c);
  render_tex_release_a(c, s);
}
GUEST_FUNCTION(draw2d_image_quad, 0x1c08d0)

}  // namespace guest

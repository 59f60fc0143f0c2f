// The core of the 2D drawing module: its module-wide settings (clip rectangle, alpha test,
// blend switch), the 2D set-up every drawer runs on the render and texture states, and the
// sprite and quad writers that put screen-space vertices into an immediate DIRECT packet.
// Each drawer leaves the GS in its caller's state by popping and re-emitting what it pushed.
#include "guest/display/draw2d_support.h"

namespace guest {

namespace draw2d_support {

void draw2d_setup(GuestContext& c, const Draw2dSetup& s) {
  if (s.bind_texture) {
    texstate_push(c);
    texstate_set_tfx(c, s.tfx);
    texstate_set_filter(c, 0, 0);
    texstate_set_lod(c, 0, 0.0f);
    render_tex_bind(c, s.texture, 0, 0);
  }
  rstate_push(c);
  if (s.load_defaults) rstate_load_defaults(c);
  rstate_set_texture_enable(c, s.tme);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, mem_load8(DRAW2D_BLEND_OFF) == 0 ? 1 : 0);
  rstate_set_blend_preset(c, s32(s.blend_preset));
  rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 1);
  rstate_set_scissor(c, mem_load32(DRAW2D_CLIP_X0), mem_load32(DRAW2D_CLIP_Y0),
                     mem_load32(DRAW2D_CLIP_X1), mem_load32(DRAW2D_CLIP_Y1));
  rstate_set_alpha_test(c, s.alpha_test ? mem_load8(DRAW2D_ALPHA_TEST_FLAG) & 1 : 0);
  if (s.alpha_method_ref) {
    rstate_set_alpha_method(c, mem_load32(DRAW2D_ALPHA_METHOD));
    rstate_set_alpha_ref(c, mem_load8(DRAW2D_ALPHA_REF));
  }
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, s.depth_write);
  rstate_set_gouraud(c, 1);
  rstate_set_prim_type(c, s.prim, 1);
  rstate_emit(c);
}

void draw2d_restore(GuestContext& c, bool texture_bound) {
  rstate_pop(c);
  rstate_emit(c);
  if (texture_bound) {
    texstate_pop(c);
    texstate_emit(c);
  }
}

}  // namespace draw2d_support

namespace draw2d_core_detail {

// RGBAQ, UV and one XYZ register of a Draw2dVertex at the origin (ox, oy).
void core_vertex(u32 v, u32 ox, u32 oy, u32 xyz_reg) {
  using namespace draw2d_support;
  direct_pkt_ad(D2S_RGBAQ, d2s_rgbaq(mem_load32(v + D2V_COLOUR)));
  direct_pkt_ad(D2S_UV, d2s_uv(u32(mem_load16(v + D2V_U)) << 4, u32(mem_load16(v + D2V_V)) << 4));
  direct_pkt_ad(xyz_reg, d2s_xyz((mem_load16(v + D2V_X) + ox) << 4,
                                 (mem_load16(v + D2V_Y) + oy) << 4, 0xffffffff));
}

// The sprite from `first` (queued) to `second` (kicked) in the current state.
void core_sprite(GuestContext& c, u32 first, u32 second) {
  using namespace draw2d_support;
  const u32 ox = u32(rstate_get_origin_x(c)), oy = u32(rstate_get_origin_y(c));
  direct_pkt_open(c);
  core_vertex(first, ox, oy, D2S_XYZ3);
  core_vertex(second, ox, oy, D2S_XYZ2);
  direct_pkt_close(c);
}

}  // namespace draw2d_core_detail

void draw2d_sprites(GuestContext& c, u32 first, u32 second, u32 texture) {
  using namespace draw2d_support;
  const bool textured = texture != 0;
  draw2d_setup(c, {.texture = texture,
                   .bind_texture = textured,
                   .tfx = 0,
                   .load_defaults = true,
                   .tme = textured ? 1u : 0u,
                   .blend_preset = 1,
                   .alpha_test = true,
                   .alpha_method_ref = true,
                   .depth_write = 1,
                   .prim = 6});
  draw2d_core_detail::core_sprite(c, first, second);
  draw2d_restore(c, textured);
}
GUEST_FUNCTION(draw2d_sprites, 0x1be730)

void draw2d_sprite_packet(GuestContext& c, u32 first, u32 second) {
  draw2d_core_detail::core_sprite(c, first, second);
}
GUEST_FUNCTION(draw2d_sprite_packet, 0x1beb70)

// A triangle strip over the four corners (given around the quad) on a copy of the caller's
// state: the third and fourth corners swap places so the strip covers the quad.
void draw2d_quad(GuestContext& c, u32 v1, u32 v2, u32 v3, u32 v4, u32 texture) {
  using namespace draw2d_support;
  using namespace draw2d_core_detail;
  const bool textured = texture != 0;
  draw2d_setup(c, {.texture = texture,
                   .bind_texture = textured,
                   .tfx = 0,
                   .load_defaults = false,
                   .tme = textured ? 1u : 0u,
                   .blend_preset = 1,
                   .alpha_test = false,
                   .alpha_method_ref = false,
                   .depth_write = 1,
                   .prim = 4});
  const u32 ox = u32(rstate_get_origin_x(c)), oy = u32(rstate_get_origin_y(c));
  direct_pkt_open(c);
  core_vertex(v1, ox, oy, D2S_XYZ3);
  core_vertex(v2, ox, oy, D2S_XYZ3);
  core_vertex(v4, ox, oy, D2S_XYZ2);
  core_vertex(v3, ox, oy, D2S_XYZ2);
  direct_pkt_close(c);
  draw2d_restore(c, textured);
}
GUEST_FUNCTION(draw2d_quad, 0x1bee80)

void disp_clip_reset(GuestContext&) {
  const u32 w = mem_load32(DISP_WIDTH), h = mem_load32(DISP_HEIGHT);
  mem_store32(DRAW2D_CLIP_X0, 0);
  mem_store32(DRAW2D_CLIP_Y0, 0);
  mem_store8(DRAW2D_ALPHA_TEST_FLAG, 0);
  mem_store32(DRAW2D_ALPHA_METHOD, 0);
  mem_store32(DRAW2D_ALPHA_REF, 0);
  mem_store32(DRAW2D_CLIP_X1, w - 1);
  mem_store32(DRAW2D_CLIP_Y1, h - 1);
}
GUEST_FUNCTION(disp_clip_reset, 0x1bf430)

void draw2d_reset_clip(GuestContext&) {
  mem_store32(DRAW2D_CLIP_X0, 0);
  mem_store32(DRAW2D_CLIP_Y0, 0);
  mem_store32(DRAW2D_CLIP_X1, mem_load32(DISP_WIDTH) - 1);
  mem_store32(DRAW2D_CLIP_Y1, mem_load32(DISP_HEIGHT) - 1);
}
GUEST_FUNCTION(draw2d_reset_clip, 0x1c02a0)

// Also clips drawing that runs on the current state without a 2D set-up.
void draw2d_set_clip(GuestContext& c, s32 x0, s32 y0, s32 x1, s32 y1) {
  mem_store32(DRAW2D_CLIP_X0, u32(x0));
  mem_store32(DRAW2D_CLIP_Y0, u32(y0));
  mem_store32(DRAW2D_CLIP_X1, u32(x1));
  mem_store32(DRAW2D_CLIP_Y1, u32(y1));
  rstate_set_scissor(c, u32(x0), u32(y0), u32(x1), u32(y1));
  rstate_emit(c);
}
GUEST_FUNCTION(draw2d_set_clip, 0x1c0270)

void draw2d_set_blend(GuestContext&, u32 off) { mem_store8(DRAW2D_BLEND_OFF, u8(off)); }
GUEST_FUNCTION(draw2d_set_blend, 0x1bf460)

u32 draw2d_get_blend(GuestContext&) { return mem_load8(DRAW2D_BLEND_OFF); }
GUEST_FUNCTION(draw2d_get_blend, 0x1bf470)

void draw2d_set_alpha_test(GuestContext&, u32 on) { mem_store8(DRAW2D_ALPHA_TEST_FLAG, u8(on)); }
GUEST_FUNCTION(draw2d_set_alpha_test, 0x1bf480)

void draw2d_set_alpha_method(GuestContext&, u32 method) {
  mem_store32(DRAW2D_ALPHA_METHOD, method);
}
GUEST_FUNCTION(draw2d_set_alpha_method, 0x1bf490)

void draw2d_set_alpha_ref(GuestContext&, u32 ref) { mem_store32(DRAW2D_ALPHA_REF, ref); }
GUEST_FUNCTION(draw2d_set_alpha_ref, 0x1bf4a0)

}  // namespace guest

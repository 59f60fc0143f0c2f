// The HUD's centre panel: setters that store a value and lay the sprites out again.
#include "guest/small_systems/hud_centre_panel.h"

#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "runtime/core/fpu.h"

namespace guest {
namespace hud_centre_panel_detail {

constexpr f32 HCP_FRAME_ASPECT = 0.66f;  // 0x3f28f5c3
constexpr u32 HCP_IMAGE_OP_SIZE = 20;

s32 nearest(f32 v) { return fpu_cvt_w(v < 0.0f ? fpu_sub(v, 0.5f) : fpu_add(v, 0.5f)); }

void place(u32 sprite, f32 left, f32 top, f32 width, f32 height) {
  mem_storef(sprite + HPS_LEFT, left);
  mem_storef(sprite + HPS_TOP, top);
  mem_storef(sprite + HPS_WIDTH, width);
  mem_storef(sprite + HPS_HEIGHT, height);
}

}  // namespace hud_centre_panel_detail

using namespace hud_centre_panel_detail;

void panel_layout(GuestContext&, u32 panel) {
  const f32 x = mem_loadf(panel + HCP_X), y = mem_loadf(panel + HCP_Y);
  const f32 s = mem_loadf(panel + HCP_SCALE);
  const f32 w0 = fpu_mul(fpu_mul(s, mem_loadf(HCP_FRAME + HPS_TEX_W)), HCP_FRAME_ASPECT);
  const f32 h0 = fpu_mul(s, mem_loadf(HCP_FRAME + HPS_TEX_H));
  place(HCP_FRAME, fpu_sub(x, w0), y, w0, h0);
  // The mirrored frame: the frame's image and texture, flipped left to right.
  mem_store32(HCP_MIRROR + HPS_IMAGE, mem_load32(HCP_FRAME + HPS_IMAGE));
  mem_store32(HCP_MIRROR + HPS_COLOUR, mem_load32(HCP_FRAME + HPS_COLOUR));
  for (u32 f = HPS_F24; f <= HPS_F40; f += 4) mem_store32(HCP_MIRROR + f, mem_load32(HCP_FRAME + f));
  mem_store8(HCP_MIRROR + HPS_MIRROR_TB, mem_load8(HCP_FRAME + HPS_MIRROR_TB));
  mem_store8(HCP_MIRROR + HPS_MIRROR_LR, 1);
  place(HCP_MIRROR, x, y, w0, h0);
  // The value bar inside the frame.
  const f32 left = fpu_sub(x, w0);
  mem_store32(HCP_BAR_LEFT, u32(nearest(fpu_add(left, fpu_div(fpu_mul(22.0f, w0), 128.0f)))));
  mem_store32(HCP_BAR_TOP, u32(nearest(fpu_add(y, fpu_div(fpu_mul(15.0f, h0), 32.0f)))));
  mem_store32(HCP_BAR_HEIGHT, u32(nearest(fpu_div(fpu_mul(9.0f, h0), 32.0f))));
  mem_store32(HCP_BAR_WIDTH, u32(nearest(fpu_div(fpu_mul(109.0f, fpu_mul(2.0f, w0)), 128.0f))));
  // The icon above the frame, the emblem on the icon.
  const f32 w2 = fpu_mul(s, mem_loadf(HCP_ICON + HPS_TEX_W));
  const f32 h2 = fpu_mul(s, mem_loadf(HCP_ICON + HPS_TEX_H));
  const f32 icon_top = fpu_add(fpu_sub(y, fpu_mul(0.78125f, h2)), fpu_mul(0.40625f, h0));
  place(HCP_ICON, fpu_sub(x, fpu_mul(0.5f, w2)), icon_top, w2, h2);
  const f32 w3 = fpu_mul(fpu_mul(2.0f, s), mem_loadf(HCP_EMBLEM + HPS_TEX_W));
  const f32 h3 = fpu_mul(fpu_mul(2.0f, s), mem_loadf(HCP_EMBLEM + HPS_TEX_H));
  place(HCP_EMBLEM, fpu_sub(x, fpu_mul(0.46875f, w3)),
        fpu_sub(fpu_add(icon_top, fpu_mul(0.65625f, h2)), fpu_mul(0.5f, h3)), w3, h3);
}

void panel_sprite_set_image(GuestContext& c, u32, u32 image, u32 sprite) {
  mem_store32(sprite + HPS_IMAGE, image);
  if (image == 0) return;
  GuestFrame frame(c, 16);
  cxx_vcall(c, image, HCP_IMAGE_OP_SIZE, frame.at(0), frame.at(4));
  mem_storef(sprite + HPS_F24, 0.0f);
  mem_storef(sprite + HPS_F28, 0.0f);
  mem_storef(sprite + HPS_TEX_W, fpu_cvt_s(s32(mem_load32(frame.at(0)))));
  mem_storef(sprite + HPS_TEX_H, fpu_cvt_s(s32(mem_load32(frame.at(4)))));
  mem_storef(sprite + HPS_F40, 1.0f);
  mem_store32(sprite + HPS_COLOUR, mem_load32(HCP_COLOUR));
  mem_store8(sprite + HPS_MIRROR_LR, 0);
  mem_store8(sprite + HPS_MIRROR_TB, 0);
}

void panel_set_position(GuestContext& c, u32 panel, f32 x, f32 y) {
  if (x == mem_loadf(panel + HCP_X) && y == mem_loadf(panel + HCP_Y)) return;
  mem_storef(panel + HCP_X, x);
  mem_storef(panel + HCP_Y, y);
  panel_layout(c, panel);
}

void panel_set_scale(GuestContext& c, u32 panel, f32 scale) {
  if (scale == mem_loadf(panel + HCP_SCALE)) return;
  mem_storef(panel + HCP_SCALE, scale);
  panel_layout(c, panel);
}

void panel_set_frame_image(GuestContext& c, u32 panel, u32 image) {
  panel_sprite_set_image(c, panel, image, HCP_FRAME);
  panel_layout(c, panel);
}

void panel_set_icon_image(GuestContext& c, u32 panel, u32 image) {
  panel_sprite_set_image(c, panel, image, HCP_ICON);
  panel_layout(c, panel);
}

void panel_set_emblem_image(GuestContext& c, u32 panel, u32 image) {
  panel_sprite_set_image(c, panel, image, HCP_EMBLEM);
  panel_layout(c, panel);
}

void panel_set_opacity(GuestContext&, u32 panel, f32 opacity) { mem_storef(panel + HCP_OPACITY, opacity); }

void panel_set_visible(GuestContext&, u32 panel, u8 visible) {
  mem_store8(panel + HCP_VISIBLE, visible);
  mem_storef(HCP_EMBLEM_FADE_RATE, 0.8f);
}

}  // namespace guest

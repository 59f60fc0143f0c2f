// The HUD's centre panel: setters that store a value and lay the sprites out again, and the
// drawing of the character's bar, frame, icon and pulsing emblem.
#include "guest/small_systems/hud_centre_panel.h"

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/system/system.h"
#include "runtime/core/fpu.h"

namespace guest {
namespace hud_centre_panel_detail {

// Scales the drawn width of one frame half against its texture width; the height is left unscaled
// by it.
constexpr f32 HCP_FRAME_ASPECT = 0.66f;  // 0x3f28f5c3

// The half is added away from zero, so that a conversion which drops the fraction lands on the
// nearest whole number: 2.6 becomes 3.1 and then 3, and -2.6 becomes -3.1 and then -3.
s32 nearest(f32 v) { return fpu_cvt_w(v < 0.0f ? fpu_sub(v, 0.5f) : fpu_add(v, 0.5f)); }

void place(u32 sprite, f32 left, f32 top, f32 width, f32 height) {
  mem_storef(sprite + HPS_LEFT, left);
  mem_storef(sprite + HPS_TOP, top);
  mem_storef(sprite + HPS_WIDTH, width);
  mem_storef(sprite + HPS_HEIGHT, height);
}

}  // namespace hud_centre_panel_detail

using namespace hud_centre_panel_detail;

u32 panel_ctor(GuestContext&, u32 panel) {
  mem_store32(panel, HCP_BASE_VTABLE);
  mem_store32(panel + HCP_NEXT, 0);
  // The panel's own table must be written after the base one, since both go to the same word and
  // the last store decides which methods run.
  mem_store32(panel, HCP_VTABLE);
  mem_storef(panel + HCP_X, 0.0f);
  mem_storef(panel + HCP_Y, 0.0f);
  // The panel starts hidden, so panel_tick returns at once until panel_set_visible stores a
  // nonzero byte.
  mem_store8(panel + HCP_VISIBLE, 0);
  mem_storef(panel + HCP_BAR_VALUE, 0.0f);
  mem_storef(panel + HCP_BAR_ALPHA, 1.0f);
  mem_storef(panel + HCP_BAR_SPEED, 2.0f);
  mem_storef(panel + HCP_OPACITY, 1.0f);
  mem_storef(panel + HCP_SCALE, 1.0f);
  return panel;
}
GUEST_FUNCTION(panel_ctor, 0x2d0740)

// Without a character to show nothing is drawn and neither pulse advances.
void panel_tick(GuestContext& c, u32 panel, f32 step) {
  if (mem_load8(panel + HCP_VISIBLE) == 0) return;
  u32 shown = 0;
  const s32 n = registry_global_a(c);
  // The lowest key that qualifies wins, and the search ends there. The kind test comes first
  // because the word at HCP_CHAR_SELECT has meaning only in an object of that kind.
  for (s32 i = 0; i < n && shown == 0; ++i) {
    const u32 o = registry_object_by_key(c, i);
    if (registry_is_kind_of_36f088(c, o) != 0 && mem_load32(o + HCP_CHAR_SELECT) != 0) shown = o;
  }
  if (shown == 0) return;
  if (mem_load8(shown + HCP_CHAR_SHOW_BAR) != 0) {
    // The value is a float moved as a raw word; panel_draw_bar reads the same bits back as a
    // float.
    mem_store32(panel + HCP_BAR_VALUE, mem_load32(shown + HCP_CHAR_BAR_VALUE));
    panel_draw_bar(c, panel, step);
  }
  // The order is bar, frame halves, icon, emblem. The layout makes these pieces overlap, so keep
  // the order when adding one.
  for (u32 sprite : {HCP_FRAME, HCP_MIRROR, HCP_ICON}) panel_draw_sprite(c, panel, sprite);
  if (mem_load8(shown + HCP_CHAR_SHOW_EMBLEM) != 0) panel_draw_emblem(c, panel, step);
}
GUEST_FUNCTION(panel_tick, 0x2d0ab0)

// A full bar pulses between 0.3 and 1.0; anything less shows at half.
void panel_draw_bar(GuestContext& c, u32 panel, f32 step) {
  const f32 value = mem_loadf(panel + HCP_BAR_VALUE);
  // The speed is left alone here, so a bar that fills up again starts its pulse from 0.5 in
  // whichever direction it last moved.
  if (value < 1.0f) {
    mem_storef(panel + HCP_BAR_ALPHA, 0.5f);
  } else {
    f32 alpha = fpu_add(mem_loadf(panel + HCP_BAR_ALPHA), fpu_mul(step, mem_loadf(panel + HCP_BAR_SPEED)));
    mem_storef(panel + HCP_BAR_ALPHA, alpha);
    // The alpha is clamped before the speed changes sign, so the next step moves back into the
    // range. With speed 2.0 and a step of 0.05, 0.95 goes to 1.05, is held at 1.0, and the speed
    // becomes -2.0.
    if (alpha > 1.0f) {
      alpha = 1.0f;
      mem_storef(panel + HCP_BAR_ALPHA, alpha);
      mem_storef(panel + HCP_BAR_SPEED, fpu_neg(mem_loadf(panel + HCP_BAR_SPEED)));
    }
    if (alpha < 0.3f) {
      mem_storef(panel + HCP_BAR_ALPHA, 0.3f);
      mem_storef(panel + HCP_BAR_SPEED, fpu_neg(mem_loadf(panel + HCP_BAR_SPEED)));
    }
  }
  // Read back from the panel because the lower clamp corrects only the stored alpha, not the local
  // one.
  const u32 a = u32(fpu_cvt_w(fpu_mul(255.0f, mem_loadf(panel + HCP_BAR_ALPHA))));
  // The opacity scales the alpha byte: 255 with an opacity of 0.2 gives 51, which goes into the
  // top byte of the fill colour.
  const u32 alpha = u32(fpu_cvt_w(fpu_mul(fpu_cvt_s(s32(a & 0xff)), mem_loadf(panel + HCP_OPACITY)))) & 0xff;
  // Only the width follows the value: a full width of 200 at value 0.5 draws 100, from the same
  // left edge.
  const s32 width = nearest(fpu_mul(fpu_cvt_s(s32(mem_load32(HCP_BAR_WIDTH))), value));
  state_classes_1::hud_fill_rect(c, s32(mem_load32(HCP_BAR_LEFT)), s32(mem_load32(HCP_BAR_TOP)), width,
                                 s32(mem_load32(HCP_BAR_HEIGHT)), alpha << 24 | 0x0000ffu);
}

// The emblem rises once to full, then swings between full and 0.7.
void panel_draw_emblem(GuestContext& c, u32 panel, f32 step) {
  using namespace startup;
  fade_update(c, HCP_EMBLEM_FADE, step);
  // Taken before the switch, so a level or state written below affects the drawing only from the
  // next tick.
  const f32 level = fade_get_level(c, HCP_EMBLEM_FADE);
  // State 0 resets the level and enters 1, state 2 passes straight on to 3, and 3 goes back to 1
  // once the level is under 0.7. Nothing here returns to 0, so the swing does not drop to nothing
  // by itself.
  switch (mem_load32(HCP_EMBLEM_FADE + FADE_STATE)) {
    case 3:
      if (fade_get_level(c, HCP_EMBLEM_FADE) < 0.7f) mem_store32(HCP_EMBLEM_FADE + FADE_STATE, 1);
      break;
    case 2:
      mem_store32(HCP_EMBLEM_FADE + FADE_STATE, 3);
      break;
    case 0:
      mem_storef(HCP_EMBLEM_FADE + FADE_LEVEL, 0.0f);
      mem_store32(HCP_EMBLEM_FADE + FADE_STATE, 1);
      break;
    default:
      break;
  }
  // The whole colour word is copied first and its alpha byte replaced afterwards; the other order
  // would lose the computed alpha. The shared colour itself is not changed.
  mem_store32(HCP_EMBLEM + HPS_COLOUR, mem_load32(HCP_COLOUR));
  // The three factors multiply: level 0.5, opacity 0.5 and a shared alpha byte of 128 give 32.
  const f32 alpha = fpu_mul(fpu_mul(level, mem_loadf(panel + HCP_OPACITY)), fpu_cvt_s(s32(mem_load8(HCP_COLOUR + 3))));
  mem_store8(HCP_EMBLEM + HPS_COLOUR + 3, u8(fpu_cvt_w(alpha)));
  panel_draw_sprite(c, panel, HCP_EMBLEM);
}

void panel_draw_sprite(GuestContext& c, u32, u32 sprite) {
  const u32 image = mem_load32(sprite + HPS_IMAGE);
  if (image == 0) return;
  const u32 u = u32(nearest(mem_loadf(sprite + HPS_TEX_W))) & 0xffff,
            v = u32(nearest(mem_loadf(sprite + HPS_TEX_H))) & 0xffff;
  const bool lr = mem_load8(sprite + HPS_MIRROR_LR) != 0, tb = mem_load8(sprite + HPS_MIRROR_TB) != 0;
  const f32 left = mem_loadf(sprite + HPS_LEFT), top = mem_loadf(sprite + HPS_TOP);
  // Holds two 16-byte corners, top left and bottom right, each made of x, y, a colour word and two
  // 16-bit texture coordinates.
  GuestFrame frame(c, 32);
  const u32 a = frame.at(0), b = frame.at(16);
  const u32 colour = mem_load32(sprite + HPS_COLOUR);
  mem_storef(a, left);
  mem_storef(a + 4, top);
  mem_store32(a + 8, colour);
  // Mirroring swaps the texture coordinates between the corners and leaves the positions alone.
  // For a texture 64 wide the corners get 0 and 64, or 64 and 0 when mirrored.
  mem_store16(a + 12, u16(lr ? u : 0));
  mem_store16(a + 14, u16(tb ? v : 0));
  mem_storef(b, fpu_add(left, mem_loadf(sprite + HPS_WIDTH)));
  mem_storef(b + 4, fpu_add(top, mem_loadf(sprite + HPS_HEIGHT)));
  mem_store32(b + 8, colour);
  mem_store16(b + 12, u16(lr ? 0 : u));
  mem_store16(b + 14, u16(tb ? 0 : v));
  const u32 surface = keyed_image_surface(image);
  // Leaves before the acquire, so the release below stays paired with it.
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, 0);
  draw2d_sprite_record(c, image, a, b);
  render_tex_release_a(c, surface);
}

// Works from the texture sizes that panel_sprite_set_image stored, so it has to run after an image
// changes. The x position is the seam between the two frame halves and y is their top edge.
void panel_layout(GuestContext&, u32 panel) {
  const f32 x = mem_loadf(panel + HCP_X), y = mem_loadf(panel + HCP_Y);
  const f32 s = mem_loadf(panel + HCP_SCALE);
  // At scale 1 a 100 by 32 frame texture gives a half of 66 by 32, placed from x - 66 to x.
  const f32 w0 = fpu_mul(fpu_mul(s, mem_loadf(HCP_FRAME + HPS_TEX_W)), HCP_FRAME_ASPECT);
  const f32 h0 = fpu_mul(s, mem_loadf(HCP_FRAME + HPS_TEX_H));
  place(HCP_FRAME, fpu_sub(x, w0), y, w0, h0);
  // The mirrored frame: the frame's image and texture, flipped left to right.
  mem_store32(HCP_MIRROR + HPS_IMAGE, mem_load32(HCP_FRAME + HPS_IMAGE));
  mem_store32(HCP_MIRROR + HPS_COLOUR, mem_load32(HCP_FRAME + HPS_COLOUR));
  // Copies the five words from +24 to +40, the texture size among them, so the mirrored half draws
  // the same part of the image.
  for (u32 f = HPS_F24; f <= HPS_F40; f += 4) mem_store32(HCP_MIRROR + f, mem_load32(HCP_FRAME + f));
  mem_store8(HCP_MIRROR + HPS_MIRROR_TB, mem_load8(HCP_FRAME + HPS_MIRROR_TB));
  mem_store8(HCP_MIRROR + HPS_MIRROR_LR, 1);
  place(HCP_MIRROR, x, y, w0, h0);
  // The value bar inside the frame.
  const f32 left = fpu_sub(x, w0);
  // The bar's place is given in parts of a 128 by 32 frame half. With w0 128 and h0 32 it starts
  // 22 right and 15 down, is 9 high and 218 wide, and so runs across the seam into the mirrored
  // half.
  mem_store32(HCP_BAR_LEFT, u32(nearest(fpu_add(left, fpu_div(fpu_mul(22.0f, w0), 128.0f)))));
  mem_store32(HCP_BAR_TOP, u32(nearest(fpu_add(y, fpu_div(fpu_mul(15.0f, h0), 32.0f)))));
  mem_store32(HCP_BAR_HEIGHT, u32(nearest(fpu_div(fpu_mul(9.0f, h0), 32.0f))));
  mem_store32(HCP_BAR_WIDTH, u32(nearest(fpu_div(fpu_mul(109.0f, fpu_mul(2.0f, w0)), 128.0f))));
  // The icon above the frame, the emblem on the icon.
  const f32 w2 = fpu_mul(s, mem_loadf(HCP_ICON + HPS_TEX_W));
  const f32 h2 = fpu_mul(s, mem_loadf(HCP_ICON + HPS_TEX_H));
  // With an icon 64 high and a frame 32 high this is y - 50 + 13, so the icon's top lies 37 above
  // the frame's.
  const f32 icon_top = fpu_add(fpu_sub(y, fpu_mul(0.78125f, h2)), fpu_mul(0.40625f, h0));
  place(HCP_ICON, fpu_sub(x, fpu_mul(0.5f, w2)), icon_top, w2, h2);
  // The emblem is drawn at twice the panel's scale. Its left offset is a little under half its
  // width: at a width of 64 it starts at x - 30, which puts its middle 2 right of the seam.
  const f32 w3 = fpu_mul(fpu_mul(2.0f, s), mem_loadf(HCP_EMBLEM + HPS_TEX_W));
  const f32 h3 = fpu_mul(fpu_mul(2.0f, s), mem_loadf(HCP_EMBLEM + HPS_TEX_H));
  place(HCP_EMBLEM, fpu_sub(x, fpu_mul(0.46875f, w3)),
        fpu_sub(fpu_add(icon_top, fpu_mul(0.65625f, h2)), fpu_mul(0.5f, h3)), w3, h3);
}

void panel_sprite_set_image(GuestContext& c, u32, u32 image, u32 sprite) {
  mem_store32(sprite + HPS_IMAGE, image);
  // Image 0 only stops the sprite from being drawn; its old texture size stays and still counts in
  // panel_layout.
  if (image == 0) return;
  GuestFrame frame(c, 16);
  keyed_image_size(c, image, frame.at(0), frame.at(4));
  mem_storef(sprite + HPS_F24, 0.0f);
  mem_storef(sprite + HPS_F28, 0.0f);
  mem_storef(sprite + HPS_TEX_W, fpu_cvt_s(s32(mem_load32(frame.at(0)))));
  mem_storef(sprite + HPS_TEX_H, fpu_cvt_s(s32(mem_load32(frame.at(4)))));
  mem_storef(sprite + HPS_F40, 1.0f);
  // The colour is copied when the image is set. A later change of the shared colour reaches the
  // emblem at its next draw, but the other sprites only when their image is set again.
  mem_store32(sprite + HPS_COLOUR, mem_load32(HCP_COLOUR));
  mem_store8(sprite + HPS_MIRROR_LR, 0);
  mem_store8(sprite + HPS_MIRROR_TB, 0);
}

void panel_set_position(GuestContext& c, u32 panel, f32 x, f32 y) {
  // An unchanged position skips the layout. The image setters run the layout themselves, so
  // nothing is left waiting for this one.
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

// The frame's size decides the bar's place and the heights of icon and emblem, so everything is
// laid out again.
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

// Needs no layout, as the draw functions read it each time. It fades the bar and the emblem only;
// the frame halves and the icon keep their own colour.
void panel_set_opacity(GuestContext&, u32 panel, f32 opacity) { mem_storef(panel + HCP_OPACITY, opacity); }

void panel_set_visible(GuestContext&, u32 panel, u8 visible) {
  mem_store8(panel + HCP_VISIBLE, visible);
  // Set on hiding as well as on showing; fade_update works on the fade this rate belongs to.
  mem_storef(HCP_EMBLEM_FADE_RATE, 0.8f);
}

}  // namespace guest

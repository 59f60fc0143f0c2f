// HudGauge: a frame image, its portrait icon drawn mirrored inside it, and a bar of value / max.
// Owners set it up, link it into the tick list and feed the value; the tick only draws.
#include <algorithm>

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/hud_module.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace hud_gauge_detail {

// Draws a gauge from a record its owner fills in: first the frame and icon, then the bar over a
// black backing. The style byte picks the layout, and the scale applies to sizes and inner offsets
// but not to the gauge's own position. The bar's opacity and its rate of change live in the
// record, so the pulse carries on from one tick to the next and stands still while the gauge is
// invisible.
constexpr u32 HG_CORNER_BYTES = 16;
constexpr u32 HG_WHITE = 0xffffffffu, HG_BLACK = 0xff000000u;

// Layout of a style: 0 a wide bar beside the icon, any other value a short bar below it.
struct HgLayout {
  // Unscaled, with x and y counted from the gauge's position. At scale 2 the wide bar is 300 by 16
  // and starts 110 to the right and 68 down.
  f32 bar_w, bar_h, bar_x, bar_y, icon_x, icon_y;
};
constexpr HgLayout HG_WIDE = {150.0f, 8.0f, 55.0f, 34.0f, 8.0f, 8.0f};
constexpr HgLayout HG_SHORT = {57.0f, 7.0f, 35.0f, 53.0f, 38.0f, 5.0f};
constexpr f32 HG_ICON_SIDE = 46.0f;

const HgLayout& hg_layout(u32 g) { return mem_load8(g + HGAUGE_STYLE) == 0 ? HG_WIDE : HG_SHORT; }

// Writes one corner as two floats, a colour and two 16-bit texture coordinates. The coordinates
// count image pixels, not fractions: callers pass the image's width and height for the far edge.
void hg_corner(u32 at, s32 x, s32 y, u32 u, u32 v) {
  mem_storef(at, fpu_cvt_s(x));
  mem_storef(at + 4, fpu_cvt_s(y));
  mem_store32(at + 8, HG_WHITE);
  mem_store16(at + 12, u16(u));
  mem_store16(at + 14, u16(v));
}

// The image's sprite between the two corners, when it has a Surface to texture it.
void hg_sprite(GuestContext& c, u32 image, u32 corners) {
  const u32 surface = keyed_image_surface(image);
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, 0);
  draw2d_sprite_record(c, image, corners, corners + HG_CORNER_BYTES);
  render_tex_release_a(c, surface);
}

s32 hg_scaled(f32 scale, f32 v) { return fpu_cvt_w(fpu_mul(v, scale)); }

}  // namespace hud_gauge_detail

using namespace hud_gauge_detail;

u32 hud_gauge_init(GuestContext&, u32 g) {
  mem_store32(g, HGAUGE_BASE_VTABLE);
  mem_store32(g + HGAUGE_NEXT, 0);
  mem_store32(g, HGAUGE_VTABLE);
  mem_storef(g + HGAUGE_X, 0.0f);
  mem_storef(g + HGAUGE_Y, 0.0f);
  mem_store32(g + HGAUGE_FRAME, 0);
  mem_store32(g + HGAUGE_ICON, 0);
  mem_store8(g + HGAUGE_VISIBLE, 0);
  mem_store8(g + HGAUGE_STYLE, 0);
  // With a value of 0 against 1, a gauge that has not been fed yet shows an empty bar.
  mem_storef(g + HGAUGE_MAX, 1.0f);
  mem_storef(g + HGAUGE_VALUE, 0.0f);
  // An empty warning range: no pulse until the owner sets one.
  mem_storef(g + HGAUGE_LOW, 1.0f);
  mem_storef(g + HGAUGE_HIGH, 0.0f);
  mem_storef(g + HGAUGE_OPACITY, 1.0f);
  mem_storef(g + HGAUGE_RATE, 2.0f);
  mem_storef(g + HGAUGE_SCALE, 1.0f);
  return g;
}
GUEST_FUNCTION(hud_gauge_init, 0x2d2860)

void gauge_set_position(GuestContext&, u32 g, f32 x, f32 y) {
  mem_storef(g + HGAUGE_X, x);
  mem_storef(g + HGAUGE_Y, y);
}
GUEST_FUNCTION(gauge_set_position, 0x2d21c0)
// These three are the one-field setters other records share.
void gauge_set_frame_image(GuestContext& c, u32 g, u32 image) { field_set_w16(c, g, image); }
void gauge_set_icon_image(GuestContext& c, u32 g, u32 image) { field_set_w20(c, g, image); }
// The shared setter's name speaks of alpha, but what it carries here is the gauge's value; the
// opacity is worked out in gauge_draw_bar.
void gauge_set_value(GuestContext& c, u32 g, f32 value) { ui_elem_set_alpha(c, g, value); }
void gauge_set_visible(GuestContext&, u32 g, u8 visible) { mem_store8(g + HGAUGE_VISIBLE, visible); }
GUEST_FUNCTION(gauge_set_visible, 0x2d21f0)
void gauge_set_style(GuestContext&, u32 g, u8 style) { mem_store8(g + HGAUGE_STYLE, style); }
void gauge_set_max(GuestContext&, u32 g, f32 max) { mem_storef(g + HGAUGE_MAX, max); }
GUEST_FUNCTION(gauge_set_max, 0x2d2220)
void gauge_set_blink_range(GuestContext&, u32 g, f32 low, f32 high) {
  mem_storef(g + HGAUGE_LOW, low);
  mem_storef(g + HGAUGE_HIGH, high);
}
GUEST_FUNCTION(gauge_set_blink_range, 0x2d2240)
void gauge_set_scale(GuestContext&, u32 g, f32 scale) { mem_storef(g + HGAUGE_SCALE, scale); }
GUEST_FUNCTION(gauge_set_scale, 0x2d2210)

void gauge_tick(GuestContext& c, u32 g, f32 step) {
  if (mem_load8(g + HGAUGE_VISIBLE) == 0) return;
  gauge_draw_images(c, g);
  gauge_draw_bar(c, g, step);
}
GUEST_FUNCTION(gauge_tick, 0x2d2250)

void gauge_draw_images(GuestContext& c, u32 g) {
  const u32 frame_image = mem_load32(g + HGAUGE_FRAME);
  // Without a frame image the icon is left out too, while gauge_tick still draws the bar.
  if (frame_image == 0) return;
  const f32 scale = mem_loadf(g + HGAUGE_SCALE);
  s32 w = 0, h = 0;
  state_classes_1::hud_image_size(c, frame_image, w, h);
  const s32 xi = fpu_cvt_w(mem_loadf(g + HGAUGE_X)), yi = fpu_cvt_w(mem_loadf(g + HGAUGE_Y));
  const s32 ws = hg_scaled(scale, fpu_cvt_s(w)), hs = hg_scaled(scale, fpu_cvt_s(h));
  GuestFrame frame(c, 2 * HG_CORNER_BYTES);
  const u32 a = frame.at(0), b = a + HG_CORNER_BYTES;
  hg_corner(a, xi, yi, 0, 0);
  // Only the screen position uses the scaled size; the texture coordinates keep the image's real
  // size, so the whole image is stretched over the area.
  hg_corner(b, xi + ws, yi + hs, u32(w), u32(h));
  hg_sprite(c, frame_image, a);

  const u32 icon = mem_load32(g + HGAUGE_ICON);
  if (icon == 0) return;
  const HgLayout& l = hg_layout(g);
  const s32 s = hg_scaled(scale, HG_ICON_SIDE), ox = hg_scaled(scale, l.icon_x),
            oy = hg_scaled(scale, l.icon_y);
  // Reuses w and h for the icon's texture coordinates only. On screen the icon is a square of the
  // scaled side, whatever its image size.
  state_classes_1::hud_image_size(c, icon, w, h);
  // u runs from the width down to 0: the portrait faces the other way.
  hg_corner(a, xi + ox, yi + oy, u32(w), 0);
  hg_corner(b, xi + ox + s, yi + oy + s, 0, u32(h));
  hg_sprite(c, icon, a);
}

void gauge_draw_bar(GuestContext& c, u32 g, f32 step) {
  const HgLayout& l = hg_layout(g);
  const f32 scale = mem_loadf(g + HGAUGE_SCALE);
  const s32 w = fpu_cvt_w(fpu_mul(scale, l.bar_w)), h = fpu_cvt_w(fpu_mul(scale, l.bar_h));
  const f32 value = mem_loadf(g + HGAUGE_VALUE);
  // Both bounds belong to the range: with 0 to 25, a value of 25 pulses and 26 shows a steady half
  // opacity. The initial range of 1 to 0 excludes every number.
  if (mem_loadf(g + HGAUGE_LOW) > value || mem_loadf(g + HGAUGE_HIGH) < value) {
    mem_storef(g + HGAUGE_OPACITY, 0.5f);
  } else {
    // The opacity swings between 0.3 and 1. From 0.5 with rate 2 and steps of 0.1 it goes to 0.7,
    // 0.9, then 1.1, which is cut to 1 and turns the rate to -2, so 0.8 follows.
    f32 opacity = fpu_add(mem_loadf(g + HGAUGE_OPACITY), fpu_mul(step, mem_loadf(g + HGAUGE_RATE)));
    mem_storef(g + HGAUGE_OPACITY, opacity);
    if (opacity > 1.0f) {
      opacity = 1.0f;
      // Setting the opacity exactly to the limit keeps the next step from passing it again and
      // turning the rate back the wrong way.
      mem_storef(g + HGAUGE_OPACITY, opacity);
      mem_storef(g + HGAUGE_RATE, -mem_loadf(g + HGAUGE_RATE));
    }
    if (opacity < 0.3f) {
      mem_storef(g + HGAUGE_OPACITY, 0.3f);
      mem_storef(g + HGAUGE_RATE, -mem_loadf(g + HGAUGE_RATE));
    }
  }
  const s32 bx = fpu_cvt_w(fpu_add(mem_loadf(g + HGAUGE_X), fpu_mul(scale, l.bar_x)));
  const s32 by = fpu_cvt_w(fpu_add(mem_loadf(g + HGAUGE_Y), fpu_mul(scale, l.bar_y)));
  // One pixel larger on each side and drawn first: it forms the border and shows through as the
  // unfilled part of the bar.
  state_classes_1::hud_fill_rect(c, bx - 1, by - 1, w + 2, h + 2, HG_BLACK);
  const f32 max = mem_loadf(g + HGAUGE_MAX);
  f32 ratio = 0.0f;
  // A maximum of 0 or less leaves the bar empty and avoids the division. The clamp keeps the fill
  // inside the backing: 50 of 100 on a bar 150 wide fills 75, and 120 of 100 fills 150.
  if (max > 0.0f) ratio = std::clamp(fpu_div(value, max), 0.0f, 1.0f);
  // The opacity becomes the top byte of the colour: 1.0 gives 255, so the colour is 0xff0000ff.
  const u32 alpha = u32(fpu_cvt_w(fpu_mul(255.0f, mem_loadf(g + HGAUGE_OPACITY)))) & 0xff;
  state_classes_1::hud_fill_rect(c, bx, by, fpu_cvt_w(fpu_mul(ratio, fpu_cvt_s(w))), h,
                                 alpha << 24 | 0x0000ffu);
}

}  // namespace guest

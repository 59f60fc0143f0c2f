// A player panel: binding to its player object (images, marker size, side), the per-frame draw
// sequence (split bar, badge, portrait, meters) and the marker widget's per-frame call.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/large_object/large_object.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {
namespace hud_panel_detail {

using namespace state_classes_1;

// Ties a panel record to the object it reports on and draws that panel each frame. Binding resets
// the animation state and looks up the images; drawing then works from the record, where an owner
// of 0 switches the panel off and an image of 0 its own part. One draw runs split bar, badge,
// portrait and meters in that order, the last three sharing the record's scale and fade. Badge and
// portrait each build two opposite corner records and pass them to one helper that acquires the
// texture, draws and releases it.
constexpr u32 HPC_X = 0, HPC_Y = 4, HPC_COLOUR = 8, HPC_U = 12, HPC_V = 14, HPC_BYTES = 16;

// Positions are stored as floats but u and v as 16-bit values, so larger texture coordinates lose
// their upper bits.
void corner(u32 at, f32 x, f32 y, u32 colour, u32 u, u32 v) {
  mem_storef(at + HPC_X, x);
  mem_storef(at + HPC_Y, y);
  mem_store32(at + HPC_COLOUR, colour);
  mem_store16(at + HPC_U, u16(u));
  mem_store16(at + HPC_V, u16(v));
}

// White with the panel's fade as its alpha.
u32 white(u32 p) { return 0x00ffffffu | u32(u8(fpu_cvt_w(fpu_mul(255.0f, mem_loadf(p + HPNL_FADE))))) << 24; }

// The two corners drawn with the image's Surface, when it has one.
void sprite(GuestContext& c, u32 image, u32 corners) {
  const u32 surface = keyed_image_surface(image);
  // Returning before the acquire keeps acquire and release paired.
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, 0);
  draw2d_sprite_record(c, image, corners, corners + HPC_BYTES);
  render_tex_release_a(c, surface);
}

// The badge reads a flag through the owner, so this test must pass before that read.
bool drawable(u32 p, u32 image) {
  return mem_load32(p + HPNL_OWNER) != 0 && mem_load8(p + HPNL_SHOWN) != 0 && image != 0;
}

}  // namespace hud_panel_detail

using namespace state_classes_1;
using namespace hud_panel_detail;

void hud_panel_bind(GuestContext& c, u32 p, u32 o) {
  mem_store32(p + HPNL_OWNER, o);
  mem_storef(p + HPNL_BLINK, 0.0f);
  // The shown health starts full, so after a bind the drain bar runs down from 1.0 to the owner's
  // real ratio.
  mem_storef(p + HPNL_SHOWN_HEALTH, 1.0f);
  mem_storef(p + HPNL_F132, 1.0f);
  mem_store32(p + HPNL_PORTRAIT, 0);
  mem_store32(p + HPNL_BADGE, 0);
  mem_store8(p + HPNL_SIDE, 0);
  mem_storef(p + HPNL_IDLE, 0.0f);
  mem_storef(p + HPNL_GLOW, 1.0f);
  mem_storef(p + HPNL_GLOW_SPEED, 2.0f);
  mem_storef(p + HPNL_SHARE0, 0.0f);
  mem_storef(p + HPNL_SHARE1, 0.0f);
  mem_storef(p + HPNL_IDLE, 0.0f);
  mem_storef(p + HPNL_FADE, 1.0f);
  mem_storef(p + HPNL_BAR_W, 100.0f);
  mem_storef(p + HPNL_SCALE, 1.0f);
  mem_storef(p + HPNL_BADGE_PULSE, 0.0f);
  mem_storef(p + HPNL_BADGE_SPEED, 2.0f);
  mem_store8(p + HPNL_FROZEN, 0);
  mem_storef(p + HPNL_TIMED_TOTAL, 0.0f);
  mem_store8(p + HPNL_TIMED, 0);
  u32 entry = 0, mirrored = 0;
  // The first key that yields an entry ends the loop, and mirrored then describes that key: an
  // entry found at k = 2 leaves it 1, one found at k = 3 leaves it 0.
  for (s32 k = 0; k < 4 && entry == 0; ++k) {
    entry = game_keytable_find(c, HUDM_KEY_SLOT, HUDM_KEY, k);
    mirrored = k == 1 || k == 2 ? 1 : 0;
  }
  // Without an entry the marker and portrait are missing and the side stays 0, even for player 0,
  // because the side is chosen inside this block.
  if (entry != 0) {
    const u32 image = table16_find(c, entry, HUDM_ID_MARKER);
    mem_store32(p + HPNL_MARKER_IMAGE, image);
    if (image != 0) {
      s32 w = 0, h = 0;
      hud_image_size(c, image, w, h);
      cxx_vcall(c, p + HPNL_WIDGET, HPNL_WOP_SIZE, w, h);
      for (u32 i = 0; i < 4; ++i) mem_store8(p + HPNL_W_COLOUR + i, 255);
      mem_store8(p + HPNL_W_BYTE108, 1);
      mem_storef(p + HPNL_W_U0, 0.0f);
      mem_storef(p + HPNL_W_V0, 0.0f);
      // The texture rectangle spans the whole image in texels, not in 0 to 1: a 32 x 16 image
      // gives 0, 0, 32, 16.
      mem_storef(p + HPNL_W_U1, fpu_cvt_s(w));
      mem_storef(p + HPNL_W_V1, fpu_cvt_s(h));
      for (u32 i = 0; i < 4; ++i) mem_store32(p + HPNL_W_WORDS + 4 * i, 0);
      mem_storef(p + HPNL_W_SIZE_W, fpu_cvt_s(w));
      mem_storef(p + HPNL_W_SIZE_H, fpu_cvt_s(h));
      mem_store8(p + HPNL_W_BYTE76, 0);
      mem_store8(p + HPNL_W_BYTE77, 0);
    }
    mem_store32(p + HPNL_PORTRAIT, table16_find(c, entry, HUDM_ID_PORTRAIT));
    // Player 0 takes the left layout; with the mirrored entries player 1 gets no panel. A panel
    // bound to no owner has no player index.
    if (o != 0 && mem_load32(o + HPNL_O_PLAYER) == 0)
      mem_store8(p + HPNL_SIDE, 1);
    else if (o != 0 && mirrored != 0)
      mem_store32(p + HPNL_OWNER, 0);
  }
  // The badge comes from the owner's own table, not the HUD's. This tests the argument o, so it
  // also runs when the panel's owner was just cleared; drawable then keeps the badge off the
  // screen.
  if (o != 0 && mem_load32(o + LO_MODEL_TABLE) != 0)
    mem_store32(p + HPNL_BADGE, table16_find(c, mem_load32(o + LO_MODEL_TABLE), HUDM_ID_BADGE));
}
GUEST_FUNCTION(hud_panel_bind, 0x29f290)

void hud_panel_draw(GuestContext& c, u32 p, s32 x, s32 y, f32 dt) {
  if (mem_load32(p + HPNL_OWNER) == 0 || mem_load8(p + HPNL_SHOWN) == 0) return;
  // Cleared ahead of the meters, which use it to advance the idle clock at most once per draw.
  mem_store8(p + HPNL_IDLE_STEPPED, 0);
  if (mem_load8(HUDM_KEEP_ACTIVE) != 0) mem_storef(p + HPNL_IDLE, 0.0f);
  hud_panel_draw_split_bar(c, p, dt);
  // The badge is placed from the portrait's width, so a panel without a portrait draws no badge
  // either.
  if (const u32 portrait = mem_load32(p + HPNL_PORTRAIT)) {
    s32 w = 0, h = 0;
    hud_image_size(c, portrait, w, h);
    // The width passed on is already scaled: a 64 pixel portrait at scale 1.5 gives 96.
    hud_panel_draw_badge(c, p, x, y, fpu_cvt_w(fpu_mul(fpu_cvt_s(w), mem_loadf(p + HPNL_SCALE))), dt);
    hud_panel_draw_portrait(c, p, x, y);
  }
  hud_panel_draw_meters(c, p, x, y);
}
GUEST_FUNCTION(hud_panel_draw, 0x29f620)

// The right-hand panel's portrait is mirrored.
void hud_panel_draw_portrait(GuestContext& c, u32 p, s32 x, s32 y) {
  const u32 r = mem_load32(p + HPNL_PORTRAIT);
  if (!drawable(p, r)) return;
  const f32 s = mem_loadf(p + HPNL_SCALE);
  const u32 colour = white(p);
  s32 w = 0, h = 0;
  hud_image_size(c, r, w, h);
  const bool left = mem_load8(p + HPNL_SIDE) != 0;
  // The last texel column, 63 for a width of 64. The left panel runs u from 0 to 63 and the right
  // one from 63 to 0, which flips the picture without moving its corners.
  const u32 last_u = u32(w - 1) & 0xffff;
  GuestFrame frame(c, 2 * HPC_BYTES);
  corner(frame.at(0), fpu_cvt_s(x), fpu_cvt_s(y), colour, left ? 0 : last_u, 0);
  corner(frame.at(HPC_BYTES), fpu_add(fpu_mul(s, fpu_cvt_s(w)), fpu_add(fpu_cvt_s(x), 0.0f)),
         fpu_add(fpu_mul(s, fpu_cvt_s(h)), fpu_add(fpu_cvt_s(y), 0.0f)), colour, left ? last_u : 0,
         (u32(h) & 0xffff) - 1);
  sprite(c, r, frame.at(0));
}
GUEST_FUNCTION(hud_panel_draw_portrait, 0x29f720)

// A square inside the portrait's top corner, tinted and pulsing while the owner's +4447 is set.
void hud_panel_draw_badge(GuestContext& c, u32 p, s32 x, s32 y, s32 n, f32 dt) {
  const u32 b = mem_load32(p + HPNL_BADGE);
  if (!drawable(p, b)) return;
  const f32 s = mem_loadf(p + HPNL_SCALE);
  // Margins and size are truncated to whole pixels: scale 1.5 gives 6, 7 and 75.
  const s32 m4 = fpu_cvt_w(fpu_mul(4.0f, s)), m5 = fpu_cvt_w(fpu_mul(5.0f, s));
  const s32 size = fpu_cvt_w(fpu_mul(50.0f, s));
  u32 colour = white(p);
  s32 w2 = 0, h2 = 0;
  hud_image_size(c, b, w2, h2);
  if (mem_load8(mem_load32(p + HPNL_OWNER) + HPNL_O_FLAG_C) != 0) {
    // The pulse bounces between 0.3 and 1.0, its speed changing sign at either end. A bind leaves
    // it at 0, below the floor, so with dt = 1/60 the first step is lifted to 0.3 and turns the
    // speed to -2, the second falls below again and turns it back to 2, and then it climbs.
    mem_storef(p + HPNL_BADGE_PULSE, fpu_add(fpu_add(mem_loadf(p + HPNL_BADGE_PULSE), 0.0f),
                                             fpu_mul(dt, mem_loadf(p + HPNL_BADGE_SPEED))));
    if (mem_loadf(p + HPNL_BADGE_PULSE) > 1.0f) {
      mem_storef(p + HPNL_BADGE_PULSE, 1.0f);
      mem_storef(p + HPNL_BADGE_SPEED, fpu_mul(mem_loadf(p + HPNL_BADGE_SPEED), -1.0f));
    }
    if (mem_loadf(p + HPNL_BADGE_PULSE) < 0.3f) {
      mem_storef(p + HPNL_BADGE_PULSE, 0.3f);
      mem_storef(p + HPNL_BADGE_SPEED, fpu_mul(mem_loadf(p + HPNL_BADGE_SPEED), -1.0f));
    }
    // Red and green follow the pulse while blue stays 255: at 0.3 they are 76, a strong blue, and
    // at 1.0 the badge is white again. The alpha still comes from the fade.
    const u32 t = u32(fpu_cvt_w(fpu_mul(255.0f, mem_loadf(p + HPNL_BADGE_PULSE))));
    colour = ((t | t << 8 | 0xffff0000u) & 0x00ffffffu) | (white(p) & 0xff000000u);
    mem_storef(p + HPNL_IDLE, 0.0f);
  }
  const f32 y1 = fpu_add(fpu_cvt_s(y), 4.0f), y2 = fpu_add(fpu_cvt_s(size), y1);
  const bool left = mem_load8(p + HPNL_SIDE) != 0;
  // With a portrait width of 64 at scale 1, the badge starts at x + 5 on the left panel and at x +
  // 64 - 50 - 4 = x + 10 on the right.
  const s32 lx = left ? x + m5 : x + n - size - m4;
  const u32 wu = u32(w2) & 0xffff;
  GuestFrame frame(c, 2 * HPC_BYTES);
  // Mirroring is the reverse of the portrait's: here the left panel has the flipped image.
  corner(frame.at(0), fpu_cvt_s(lx), y1, colour, left ? wu : 0, 0);
  corner(frame.at(HPC_BYTES), fpu_add(fpu_cvt_s(lx), fpu_cvt_s(size)), y2, colour, left ? 0 : wu,
         u32(h2) & 0xffff);
  sprite(c, b, frame.at(0));
}
GUEST_FUNCTION(hud_panel_draw_badge, 0x29f930)

void hud_panel_marker_flush(GuestContext& c, u32 p, f32 dt) {
  // The marker image is tested because the widget is sized and given its texture rectangle only
  // when a bind found one.
  if (mem_load32(p + HPNL_OWNER) == 0 || mem_load32(p + HPNL_MARKER_IMAGE) == 0) return;
  ps2_invoke<void>(c, cxx_vslot(p + HPNL_WIDGET, HPNL_WOP_FLUSH), p + HPNL_WIDGET, dt);
}
GUEST_FUNCTION(hud_panel_marker_flush, 0x29f4e0)

}  // namespace guest

// The screen marker's tick: the trail or the single drawing, then its timer; the gauge image in
// two parts and the pointer round it; each part a sprite of its own DIRECT packet.
#include <utility>

#include "guest/display/display.h"
#include "guest/display/draw2d_support.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/small_systems/screen_marker.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {
namespace screen_marker_detail {

// Depths up to 10 draw at scale 1. Beyond that the scale falls in a straight line and is held at
// 0.5 or more, so a distant marker stays readable.
constexpr f32 SMARK_NEAR_DEPTH = 10.0f, SMARK_MIN_SCALE = 0.5f;

// from + (to - from) * i / 9: the i-th of the trail's copies.
f32 smark_trail_point(f32 from, f32 to, u32 i) {
  // Copy 0 lies on from and copy 9 on to. From 100 to 190, copy 3 is 100 + 90 * 3 / 9 = 130.
  return fpu_add(from, fpu_div(fpu_mul(fpu_sub(to, from), fpu_cvt_s(s32(i))), 9.0f));
}

// Fills one corner record in guest memory. u and v are in texels, not 0 to 1, and the colour
// carries its alpha in the top byte.
void smark_corner(u32 at, f32 x, f32 y, f32 u, f32 v, u32 colour) {
  mem_storef(at + SMARK_V_X, x);
  mem_storef(at + SMARK_V_Y, y);
  mem_storef(at + SMARK_V_U, u);
  mem_storef(at + SMARK_V_V, v);
  mem_store32(at + SMARK_V_COLOUR, colour);
}

// Float to unsigned as the processor's compiled conversion does it: values from 2^31 up go
// through a subtraction of 2^31.
u32 smark_to_unsigned(f32 v) {
  // 3000000000.0 takes the second path: 852516352 is converted and the top bit put back. A
  // negative value takes the first path and wraps to a large unsigned number.
  if (v < 2147483648.0f) return u32(fpu_cvt_w(v));
  return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) | 0x80000000u;
}

// RGBAQ, UV and one XYZ register of a corner, at the origin (ox, oy).
void smark_vertex(u32 v, s32 ox, s32 oy, u32 xyz_reg) {
  using namespace draw2d_support;
  // Colour and UV go out before the position, because the GS takes up the current RGBAQ and UV
  // when an XYZ register is written.
  direct_pkt_ad(D2S_RGBAQ, d2s_rgbaq(mem_load32(v + SMARK_V_COLOUR)));
  direct_pkt_ad(D2S_UV, d2s_uv(smark_to_unsigned(fpu_mul(16.0f, mem_loadf(v + SMARK_V_U))),
                               smark_to_unsigned(fpu_mul(16.0f, mem_loadf(v + SMARK_V_V)))));
  // Positions are fixed point with 4 fraction bits, so the whole-pixel origin is scaled by 16 too.
  // x = 100.5 with ox = 1000 gives 1608 + 16000 = 17608.
  const s32 x = fpu_cvt_w(fpu_mul(16.0f, mem_loadf(v + SMARK_V_X))) + 16 * ox;
  const s32 y = fpu_cvt_w(fpu_mul(16.0f, mem_loadf(v + SMARK_V_Y))) + 16 * oy;
  direct_pkt_ad(xyz_reg, d2s_xyz(u32(x), u32(y), 0xffffffffu));
}

// One part of the gauge: the image's texture taken for the sprite, when it has one.
void smark_part(GuestContext& c, u32 image, u32 first, u32 second) {
  // An image without a surface draws nothing. Otherwise the acquire and the release bracket the
  // drawing, so an early return put between them would leave the texture held.
  const u32 surface = keyed_image_surface(image);
  if (surface == 0) return;
  render_tex_acquire(c, surface, TEX_POOL_TRANSIENT, TEX_PART_IMAGE | TEX_PART_PALETTE,
                     TEX_LEVELS_ALL, 0);
  smarker_draw_image(c, image, first, second);
  render_tex_release_a(c, surface);
}

}  // namespace screen_marker_detail

using namespace screen_marker_detail;

// Builds the marker in place and returns its address. It starts hidden and without an image,
// either of which is enough to stop smarker_draw, so both must be set before anything shows.
u32 smarker_ctor(GuestContext& c, u32 m) {
  mem_store32(m, SMARK_BASE_VTABLE);
  mem_store32(m + SMARK_NEXT, 0);
  mem_store32(m, SMARK_VTABLE);
  dirsprite_ctor(c, m + SMARK_POINTER);
  for (u32 f : {SMARK_X, SMARK_Y, SMARK_OFFSET_X, SMARK_OFFSET_Y, SMARK_TIMER, SMARK_STEADY_X,
                SMARK_STEADY_Y, SMARK_SAVED_X, SMARK_SAVED_Y, SMARK_SAVED_DEPTH,
                SMARK_STEADY_DEPTH})
    mem_storef(m + f, 0.0f);
  // A negative depth is below the near limit, so a marker whose depth is not set draws unscaled.
  mem_storef(m + SMARK_DEPTH, -1.0f);
  mem_store32(m + SMARK_WORD68, 0);
  mem_storef(m + SMARK_F72, 2.0f);
  mem_storef(m + SMARK_SIZE_FACTOR, 1.0f);
  for (u32 f : {SMARK_IMAGE, SMARK_OWNER, SMARK_TRAIL_FRAMES}) mem_store32(m + f, 0);
  for (u32 f : {SMARK_LEVEL, SMARK_LEVEL_SCALE, SMARK_SAVED_LEVEL}) mem_store32(m + f, 255);
  mem_store32(m + SMARK_TRAIL_LEVEL, u32(SMARK_TRAIL_START_LEVEL));
  for (u32 f : {SMARK_VISIBLE, SMARK_SHOW_POINTER, SMARK_TRIGGER, SMARK_TIMER_ON})
    mem_store8(m + f, 0);
  return m;
}

// While the timer is on, smarker_draw withholds the green of a full gauge. Zero seconds still
// lasts into the second tick, since only a value below zero turns it off.
void smarker_set_timer(GuestContext&, u32 m, u8 on, f32 seconds) {
  mem_store8(m + SMARK_TIMER_ON, on);
  mem_storef(m + SMARK_TIMER, seconds);
}

// The last steady point stands still during a trail, so every copy lies on the line from where
// the trail began to the marker's point now.
void smarker_tick(GuestContext& c, u32 m, f32 step) {
  if (mem_load8(m + SMARK_VISIBLE) != 0) {
    const bool trigger = mem_load8(m + SMARK_TRIGGER) != 0;
    // The steady point follows the marker only here, with no trigger set and no trail frames left.
    // It therefore holds the last place drawn before a trail, which is where the trail starts.
    if (!trigger && s32(mem_load32(m + SMARK_TRAIL_FRAMES)) <= 0) {
      mem_store32(m + SMARK_STEADY_X, mem_load32(m + SMARK_X));
      mem_store32(m + SMARK_STEADY_Y, mem_load32(m + SMARK_Y));
      mem_store32(m + SMARK_STEADY_DEPTH, mem_load32(m + SMARK_DEPTH));
      smarker_draw(c, m);
    } else {
      // The tick does not clear the trigger. While it stays set, each visible tick restarts the
      // trail at full length and level, and the countdown begins once it is clear.
      if (trigger) {
        mem_store32(m + SMARK_TRAIL_FRAMES, u32(SMARK_TRAIL_START_FRAMES));
        mem_store32(m + SMARK_TRAIL_LEVEL, u32(SMARK_TRAIL_START_LEVEL));
      } else {
        // The tick that brings the count to 0 still draws a trail; the next one is steady. The
        // level halves each time, so a level of 100 would go 50, 25, 12.
        mem_store32(m + SMARK_TRAIL_FRAMES, mem_load32(m + SMARK_TRAIL_FRAMES) - 1);
        mem_store32(m + SMARK_TRAIL_LEVEL, u32(s32(mem_load32(m + SMARK_TRAIL_LEVEL)) / 2));
      }
      // smarker_draw reads point, depth and level from the marker itself, so the loop overwrites
      // them for each copy. The real values are kept here and must be put back afterwards.
      mem_store32(m + SMARK_SAVED_X, mem_load32(m + SMARK_X));
      mem_store32(m + SMARK_SAVED_Y, mem_load32(m + SMARK_Y));
      mem_store32(m + SMARK_SAVED_LEVEL, mem_load32(m + SMARK_LEVEL));
      mem_store32(m + SMARK_SAVED_DEPTH, mem_load32(m + SMARK_DEPTH));
      mem_store32(m + SMARK_LEVEL, mem_load32(m + SMARK_TRAIL_LEVEL));
      for (u32 i = 0; i < SMARK_TRAIL_COPIES; guest_back_edge(c, SMARK_TICK_ENTRY), ++i) {
        // Interpolates from the steady and saved fields, not from SMARK_X, which already holds the
        // previous copy's position.
        mem_storef(m + SMARK_X, smark_trail_point(mem_loadf(m + SMARK_STEADY_X),
                                                  mem_loadf(m + SMARK_SAVED_X), i));
        mem_storef(m + SMARK_Y, smark_trail_point(mem_loadf(m + SMARK_STEADY_Y),
                                                  mem_loadf(m + SMARK_SAVED_Y), i));
        mem_storef(m + SMARK_DEPTH, smark_trail_point(mem_loadf(m + SMARK_STEADY_DEPTH),
                                                      mem_loadf(m + SMARK_SAVED_DEPTH), i));
        smarker_draw(c, m);
      }
      // Restoring comes before the last drawing, so the marker itself is drawn after its copies,
      // at its own point and level.
      mem_store32(m + SMARK_LEVEL, mem_load32(m + SMARK_SAVED_LEVEL));
      mem_store32(m + SMARK_X, mem_load32(m + SMARK_SAVED_X));
      mem_store32(m + SMARK_Y, mem_load32(m + SMARK_SAVED_Y));
      mem_store32(m + SMARK_DEPTH, mem_load32(m + SMARK_SAVED_DEPTH));
      smarker_draw(c, m);
    }
  }
  // The timer runs for hidden markers too, and after the drawing, so this tick's picture used the
  // state from before the step.
  if (mem_load8(m + SMARK_TIMER_ON) == 0) return;
  const f32 timer = mem_loadf(m + SMARK_TIMER);
  // The flag drops on the tick after the time passes below zero. With 0.05 left and a step of 0.02
  // the timer goes 0.03, 0.01, -0.01, and the fourth tick turns it off.
  if (timer < 0.0f)
    mem_store8(m + SMARK_TIMER_ON, 0);
  else
    mem_storef(m + SMARK_TIMER, fpu_sub(timer, step));
}
GUEST_FUNCTION(smarker_tick, 0x2cf3b0)

void smarker_draw(GuestContext& c, u32 m) {
  if (mem_load8(m + SMARK_VISIBLE) == 0) return;
  // Two levels of 255 give 65025 >> 8 = 254. Both should stay within 0 to 255: only the low 8 bits
  // of the result survive the shift into the colour's top byte.
  const s32 alpha =
      s32(mem_load32(m + SMARK_LEVEL) * mem_load32(m + SMARK_LEVEL_SCALE)) >> 8;
  const u32 owner = mem_load32(m + SMARK_OWNER);
  const s32 amount = owner != 0 ? s32(mem_load32(owner + SMARK_OWNER_AMOUNT)) : 0;
  const s32 max = owner != 0 ? s32(mem_load32(owner + SMARK_OWNER_AMOUNT_MAX)) : 0;
  // Without an owner both amounts are 0, which counts as full, so the image is green unless the
  // timer is on.
  const bool full = mem_load8(m + SMARK_TIMER_ON) == 0 && amount >= max;
  u32 colour = (full ? SMARK_GREEN : SMARK_WHITE) | u32(alpha) << 24;
  const u32 image = mem_load32(m + SMARK_IMAGE);
  if (image == 0) return;

  s32 w = 0, h = 0;
  state_classes_1::hud_image_size(c, image, w, h);
  // Taken before scaling, because the texture coordinates must span the whole image whatever its
  // size on screen.
  const f32 tex_w = fpu_cvt_s(w & 0xffff), tex_h = fpu_cvt_s(h & 0xffff);
  f32 scale = 1.0f;
  if (const f32 depth = mem_loadf(m + SMARK_DEPTH); depth > SMARK_NEAR_DEPTH) {
    // Depth 30 gives 20 / 80 + 0.5 = 0.75, and depth 10 would give 1, so with a size factor of 1
    // there is no jump at the near limit. The factor has no effect on nearer markers.
    scale = fpu_mul(fpu_add(fpu_div(fpu_sub(50.0f, depth), 80.0f), 0.5f),
                    mem_loadf(m + SMARK_SIZE_FACTOR));
    if (scale < SMARK_MIN_SCALE) scale = SMARK_MIN_SCALE;
    w = fpu_cvt_w(fpu_mul(fpu_cvt_s(w), scale));
    h = fpu_cvt_w(fpu_mul(fpu_cvt_s(h), scale));
  }
  const f32 left = fpu_add(mem_loadf(m + SMARK_X), fpu_mul(scale, mem_loadf(m + SMARK_OFFSET_X)));
  const f32 top = fpu_add(mem_loadf(m + SMARK_Y), fpu_mul(scale, mem_loadf(m + SMARK_OFFSET_Y)));
  const f32 fraction = owner != 0 ? mem_loadf(owner + SMARK_OWNER_FRACTION) : 0.0f;
  const f32 right = fpu_add(left, fpu_cvt_s(w));
  // The gauge fills from the bottom. With a height of 64 and a fraction of 0.25 the cut lies 48
  // below the top, and split_v cuts the texture at the same proportion so the two parts join.
  const f32 rest = fpu_sub(1.0f, fraction);
  const f32 split_y = fpu_add(top, fpu_mul(rest, fpu_cvt_s(h)));
  const f32 split_v = fpu_mul(tex_h, rest);

  GuestFrame frame(c, 2 * SMARK_V_BYTES);
  const u32 a = frame.at(0), b = a + SMARK_V_BYTES;
  smark_corner(a, left, top, 0.0f, 0.0f, colour);
  smark_corner(b, right, split_y, tex_w, split_v, colour);
  smark_part(c, image, a, b);
  // An empty gauge skips the lower part. Otherwise colour stays blue from here on, and the pointer
  // takes it as well.
  if (fraction > 0.0f) {
    colour = SMARK_BLUE | u32(alpha) << 24;
    smark_corner(a, left, split_y, 0.0f, split_v, colour);
    smark_corner(b, right, fpu_add(top, fpu_cvt_s(h)), tex_w, tex_h, colour);
    smark_part(c, image, a, b);
  }
  if (mem_load8(m + SMARK_SHOW_POINTER) == 0) return;

  const s32 dw = s32(mem_load32(DISP_WIDTH)), dh = s32(mem_load32(DISP_HEIGHT));
  rstate_set_viewport(c, dw, dh, 1);
  // The origin is read under the same viewport setting that smarker_draw_sprite uses, so the
  // pointer's anchor is shifted as the image was. Reading it after the next call could give
  // another origin.
  const f32 ox = f32(u32(rstate_get_origin_x(c))), oy = f32(u32(rstate_get_origin_y(c)));
  rstate_set_viewport(c, dw, dh, 2);
  // Half the scaled width on both axes: the pointer circles the image's upper square.
  const f32 half = fpu_mul(fpu_cvt_s(w), 0.5f);
  const u32 p = m + SMARK_POINTER;
  mem_storef(p + DSPR_ANCHOR_X, fpu_add(fpu_add(left, half), ox));
  mem_storef(p + DSPR_ANCHOR_Y, fpu_add(fpu_add(top, half), oy));
  mem_storef(p + DSPR_DISTANCE,
             fpu_add(fpu_mul(0.5f, dirsprite_image_width(c, p)), fpu_mul(0.5f, fpu_cvt_s(w))));
  mem_store32(p + DSPR_COLOUR, colour);
  mem_storef(p + DSPR_SCALE, scale);
  dirsprite_draw(c, p);
}

// Textured drawing halves the colour channels and quarters alpha (255 becomes 128 and 64).
void smarker_draw_image(GuestContext& c, u32 image, u32 first, u32 second) {
  // Works on copies because the colours are changed for texturing; the caller's corners keep their
  // full values.
  GuestFrame frame(c, 2 * SMARK_V_BYTES);
  const u32 a = frame.at(0), b = a + SMARK_V_BYTES;
  for (const auto& [from, to] : {std::pair{first, a}, std::pair{second, b}}) {
    for (u32 f : {SMARK_V_X, SMARK_V_Y, SMARK_V_U, SMARK_V_V})
      mem_store32(to + f, mem_load32(from + f));
    mem_store32(to + SMARK_V_COLOUR,
                draw2d_support::d2s_texture_colour(mem_load32(from + SMARK_V_COLOUR)));
  }
  smarker_draw_sprite(c, a, b, keyed_image_surface(image));
}

// A surface of 0 draws a plain coloured rectangle, leaving the texture state alone. The corners
// must be opposite ones, as a sprite is spanned by two vertices.
void smarker_draw_sprite(GuestContext& c, u32 first, u32 second, u32 surface) {
  using namespace draw2d_support;
  const bool textured = surface != 0;
  if (textured) {
    texstate_push(c);
    texstate_set_tfx(c, 0);
    texstate_set_filter(c, 0, 0);
    texstate_set_lod(c, 0, 0.0f);
    render_tex_bind(c, surface, 0, 0);
  }
  const s32 dw = s32(mem_load32(DISP_WIDTH)), dh = s32(mem_load32(DISP_HEIGHT));
  rstate_push(c);
  rstate_load_defaults(c);
  rstate_set_texture_enable(c, textured ? 1 : 0);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend_preset(c, 1);
  rstate_set_viewport(c, dw, dh, 1);
  // The scissor's limits are inclusive, hence the - 1: a width of 640 covers columns 0 to 639.
  rstate_set_scissor(c, 0, 0, u32(dw - 1), u32(dh - 1));
  rstate_set_alpha_test(c, 0);
  rstate_set_alpha_method(c, 0);
  rstate_set_alpha_ref(c, 0);
  rstate_set_dest_alpha_test(c, 0);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 1);
  rstate_set_gouraud(c, 1);
  rstate_set_prim_type(c, 6, 1);
  rstate_emit(c);
  const s32 ox = rstate_get_origin_x(c), oy = rstate_get_origin_y(c);
  direct_pkt_open(c);
  // XYZ3 queues the first corner without drawing, and XYZ2 on the second sets the sprite off, so
  // the two registers cannot be swapped.
  smark_vertex(first, ox, oy, D2S_XYZ3);
  smark_vertex(second, ox, oy, D2S_XYZ2);
  direct_pkt_close(c);
  draw2d_restore(c, textured);
}

}  // namespace guest

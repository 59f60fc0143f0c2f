// The controlled objects' marker sprite: an image drawn as a rotated, scaled screen quad that
// shrinks with distance, with a trail of copies from where a triggered trail began, and an
// optional direction sprite beside it.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {
namespace marker_sprite_detail {

using namespace state_classes_1;

// Draws a marker as a rotated quad sized by distance and, after a trigger, a fading row of copies
// behind it. The trail routine is a wrapper around the plain draw: it temporarily overwrites the
// position, distance and alpha fields that the draw reads, calls it once per copy, then restores
// them for the marker itself. While no trail runs, it keeps recording the current place as the
// next trail's start. The constructor must run first, and it leaves the marker hidden and
// disabled.
constexpr u32 MSPR_BASE_VT = 0x395ee8;
constexpr u32 MSPR_TRAIL_LOOP = 0x29aff0;  // the loop as the watchdog sees it: marker_draw_trail

// Step 0 yields `from` and step 9 yields `to`, so ten steps include both ends: from 100 to 190,
// step 3 gives 130.
f32 lerp9(f32 from, f32 to, u32 i) {
  return fpu_add(fpu_div(fpu_mul(fpu_sub(to, from), fpu_cvt_s(s32(i))), 9.0f), from);
}

}  // namespace marker_sprite_detail

using namespace state_classes_1;
using namespace marker_sprite_detail;

void marker_draw(GuestContext& c, u32 m) {
  if (mem_load8(m + MSPR_VISIBLE) == 0 || mem_load32(m + MSPR_ENABLED) == 0) return;
  // The shift divides by 256, so two full alphas of 255 give 254, and a trail alpha of 80 with 255
  // gives 79.
  const s32 alpha = s32(mem_load32(m + MSPR_ALPHA2)) * s32(mem_load32(m + MSPR_ALPHA1)) >> 8;
  const u32 rgb = mem_load8(m + MSPR_WHITE) != 0 ? 0xffffffu : mem_load32(m + MSPR_COLOUR);
  const u32 colour = u32(alpha) << 24 | rgb;
  const u32 image = mem_load32(m + MSPR_IMAGE);
  s32 w = 0, h = 0;
  hud_image_size(c, image, w, h);
  f32 s = mem_loadf(m + MSPR_SCALE);
  const f32 distance = mem_loadf(m + MSPR_DISTANCE);
  // Up to 10 the marker keeps its full scale. Beyond that the factor falls linearly, 0.75 at 30
  // and 0.5 at 50, and stays at 0.5 from there on.
  if (distance > 10.0f) {
    f32 k = fpu_add(fpu_div(fpu_sub(50.0f, distance), 80.0f), 0.5f);
    if (k < 0.5f) k = 0.5f;
    s = fpu_mul(mem_loadf(m + MSPR_SCALE), k);
  }
  w = fpu_cvt_w(fpu_mul(fpu_cvt_s(w), s));
  h = fpu_cvt_w(fpu_mul(fpu_cvt_s(h), s));
  rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 1);
  const f32 ox = f32(u32(rstate_get_origin_x(c))), oy = f32(u32(rstate_get_origin_y(c)));
  const f32 hw = fpu_mul(fpu_cvt_s(w), 0.5f), hh = fpu_mul(fpu_cvt_s(h), 0.5f);
  // X and Y name the top left corner of the unrotated, scaled image, so half its size is added to
  // reach the centre. The offset scales too: X 100, drawn width 16, offset 4 and scale 0.5 give
  // 110 plus the origin.
  const f32 cx = fpu_add(fpu_add(fpu_add(ox, mem_loadf(m + MSPR_X)), hw), fpu_mul(s, mem_loadf(m + MSPR_OFFSET_X)));
  const f32 cy = fpu_add(fpu_add(hh, fpu_add(oy, mem_loadf(m + MSPR_Y))), fpu_mul(s, mem_loadf(m + MSPR_OFFSET_Y)));
  const f32 angle = mem_loadf(m + MSPR_ANGLE);
  // The cosine is obtained as the sine a quarter turn ahead.
  const f32 sn = math_sin_approx(angle), cs = math_sin_approx(fpu_add(angle, MATH_HALF_PI));
  GuestFrame frame(c, 4 * DSPR_VERTEX_BYTES);
  dirsprite_quad(frame.at(0), fpu_mul(fpu_cvt_s(-w), 0.5f), fpu_mul(fpu_cvt_s(-h), 0.5f), hw, hh, cs, sn, cx, cy,
       colour);
  if (keyed_image_surface(image) != 0) {
    draw2d_image_quad(c, image, frame.at(0));
    rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 2);
  }
  if (mem_load8(m + MSPR_SHOW_SECOND) == 0) return;
  const u32 r = m + MSPR_SECOND;
  const f32 d = dirsprite_image_width(c, r);
  // Half of each image's width is the distance between the centres, which places the second sprite
  // beside the marker instead of over it.
  mem_storef(r + DSPR_DISTANCE, fpu_add(fpu_mul(0.5f, d), fpu_mul(0.5f, fpu_cvt_s(w))));
  mem_storef(r + DSPR_ANCHOR_X, cx);
  mem_storef(r + DSPR_ANCHOR_Y, cy);
  mem_store32(r + DSPR_COLOUR, colour);
  mem_storef(r + DSPR_SCALE, s);
  dirsprite_draw(c, r);
}
GUEST_FUNCTION(marker_draw, 0x29aa00)

void marker_draw_trail(GuestContext& c, u32 m, f32) {
  if (mem_load8(m + MSPR_VISIBLE) == 0) return;
  const bool trigger = mem_load8(m + MSPR_TRIGGER) != 0;
  // With no trail running, the start follows the marker on every visible draw, so a later trigger
  // begins the trail where the marker was last drawn.
  if (!trigger && s32(mem_load32(m + MSPR_COUNTDOWN)) <= 0) {
    mem_store32(m + MSPR_START_X, mem_load32(m + MSPR_X));
    mem_store32(m + MSPR_START_Y, mem_load32(m + MSPR_Y));
    mem_store32(m + MSPR_START_DISTANCE, mem_load32(m + MSPR_DISTANCE));
    marker_draw(c, m);
    return;
  }
  // The trigger frame draws at alpha 80, and the six frames after it at 40, 20, 10, 5, 2 and 1.
  // The trigger byte is not cleared here, and while it stays set the trail is held at 80.
  if (!trigger) {
    mem_store32(m + MSPR_COUNTDOWN, mem_load32(m + MSPR_COUNTDOWN) - 1);
    mem_store32(m + MSPR_TRAIL_ALPHA, u32(s32(mem_load32(m + MSPR_TRAIL_ALPHA)) / 2));
  } else {
    mem_store32(m + MSPR_COUNTDOWN, 6);
    mem_store32(m + MSPR_TRAIL_ALPHA, 80);
  }
  // marker_draw takes its input from these fields, so the real values are set aside before the
  // loop borrows them.
  mem_store32(m + MSPR_SAVED_X, mem_load32(m + MSPR_X));
  mem_store32(m + MSPR_SAVED_Y, mem_load32(m + MSPR_Y));
  mem_store32(m + MSPR_SAVED_ALPHA1, mem_load32(m + MSPR_ALPHA1));
  mem_store32(m + MSPR_SAVED_DISTANCE, mem_load32(m + MSPR_DISTANCE));
  mem_store32(m + MSPR_ALPHA1, mem_load32(m + MSPR_TRAIL_ALPHA));
  // The first copy sits at the trail's start and the tenth at the marker's present place. Distance
  // is interpolated as well, so copies change size along the way.
  for (u32 i = 0; i < 10; guest_back_edge(c, MSPR_TRAIL_LOOP), ++i) {
    mem_storef(m + MSPR_X, lerp9(mem_loadf(m + MSPR_START_X), mem_loadf(m + MSPR_SAVED_X), i));
    mem_storef(m + MSPR_Y, lerp9(mem_loadf(m + MSPR_START_Y), mem_loadf(m + MSPR_SAVED_Y), i));
    mem_storef(m + MSPR_DISTANCE,
               lerp9(mem_loadf(m + MSPR_START_DISTANCE), mem_loadf(m + MSPR_SAVED_DISTANCE), i));
    marker_draw(c, m);
  }
  // The real values must be back before the last draw, which puts the marker over its copies at
  // its own alpha.
  mem_store32(m + MSPR_ALPHA1, mem_load32(m + MSPR_SAVED_ALPHA1));
  mem_store32(m + MSPR_X, mem_load32(m + MSPR_SAVED_X));
  mem_store32(m + MSPR_Y, mem_load32(m + MSPR_SAVED_Y));
  mem_store32(m + MSPR_DISTANCE, mem_load32(m + MSPR_SAVED_DISTANCE));
  marker_draw(c, m);
}
GUEST_FUNCTION(marker_draw_trail, 0x29aff0)

u32 marker_ctor(GuestContext& c, u32 m) {
  mem_store32(m, MSPR_BASE_VT);
  mem_store32(m + MSPR_WORD4, 0);
  mem_store32(m, MSPR_VT);
  mem_store32(m + MSPR_ENABLED, 0);
  dirsprite_ctor(c, m + MSPR_SECOND);
  for (u32 f : {MSPR_X, MSPR_Y, MSPR_ANGLE, MSPR_OFFSET_X, MSPR_OFFSET_Y, MSPR_START_X, MSPR_START_Y,
                MSPR_SAVED_X, MSPR_SAVED_Y, MSPR_SAVED_DISTANCE, MSPR_START_DISTANCE})
    mem_storef(m + f, 0.0f);
  mem_storef(m + MSPR_SCALE, 1.0f);
  // A negative distance is below the shrink threshold, so the marker draws at full scale until a
  // real distance is stored.
  mem_storef(m + MSPR_DISTANCE, -1.0f);
  mem_store32(m + MSPR_IMAGE, 0);
  mem_store32(m + MSPR_ALPHA1, 255);
  mem_store32(m + MSPR_ALPHA2, 255);
  mem_store32(m + MSPR_COLOUR, 0xffffff);
  for (u32 b : {MSPR_WHITE, MSPR_VISIBLE, MSPR_SHOW_SECOND, MSPR_TRIGGER}) mem_store8(m + b, 0);
  mem_store32(m + MSPR_SAVED_ALPHA1, 255);
  mem_store32(m + MSPR_TRAIL_ALPHA, 80);
  // A zero countdown with the trigger clear sends the first visible trail draw down the plain
  // path, which records a real start position.
  mem_store32(m + MSPR_COUNTDOWN, 0);
  return m;
}
GUEST_FUNCTION(marker_ctor, 0x29b180)

}  // namespace guest

// The controlled objects' marker sprite: an image drawn as a rotated, scaled screen quad that
// shrinks with distance, with a trail of copies from where a triggered trail began, and an
// optional direction sprite beside it. The direction sprite's functions have no entries of
// their own (the game inlines no call to them by address).
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {
namespace marker_sprite_detail {

using namespace state_classes_1;

constexpr u32 MSPR_BASE_VT = 0x395ee8, MSPR_TRAIL_LOOP = 0x29b0a0;
constexpr u32 MSPR_VERTEX_BYTES = 16;

// The four corners (-hw,-hh) (hw,-hh) (-hw,hh) (hw,hh), turned by (cs, sn) about the centre,
// with their u, v corner selectors.
void quad(u32 at, f32 left, f32 top, f32 right, f32 bottom, f32 cs, f32 sn, f32 cx, f32 cy,
          u32 colour) {
  const f32 xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
  for (u32 i = 0; i < 4; ++i) {
    const u32 v = at + MSPR_VERTEX_BYTES * i;
    const f32 x = fpu_sub(fpu_mul(cs, xs[i]), fpu_mul(sn, ys[i]));
    const f32 y = fpu_add(fpu_mul(cs, ys[i]), fpu_mul(sn, xs[i]));
    mem_storef(v, fpu_add(x, cx));
    mem_storef(v + 4, fpu_add(y, cy));
    mem_store32(v + 8, colour);
    mem_store16(v + 12, u16(i & 1));
    mem_store16(v + 14, u16(i >> 1));
  }
}

f32 lerp9(f32 from, f32 to, u32 i) {
  return fpu_add(fpu_div(fpu_mul(fpu_sub(to, from), fpu_cvt_s(s32(i))), 9.0f), from);
}

}  // namespace marker_sprite_detail

using namespace state_classes_1;
using namespace marker_sprite_detail;

void marker_draw(GuestContext& c, u32 m) {
  if (mem_load8(m + MSPR_VISIBLE) == 0 || mem_load32(m + MSPR_ENABLED) == 0) return;
  const s32 alpha = s32(mem_load32(m + MSPR_ALPHA2)) * s32(mem_load32(m + MSPR_ALPHA1)) >> 8;
  const u32 rgb = mem_load8(m + MSPR_WHITE) != 0 ? 0xffffffu : mem_load32(m + MSPR_COLOUR);
  const u32 colour = u32(alpha) << 24 | rgb;
  const u32 image = mem_load32(m + MSPR_IMAGE);
  s32 w = 0, h = 0;
  hud_image_size(c, image, w, h);
  f32 s = mem_loadf(m + MSPR_SCALE);
  const f32 distance = mem_loadf(m + MSPR_DISTANCE);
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
  const f32 cx = fpu_add(fpu_add(fpu_add(ox, mem_loadf(m + MSPR_X)), hw), fpu_mul(s, mem_loadf(m + MSPR_OFFSET_X)));
  const f32 cy = fpu_add(fpu_add(hh, fpu_add(oy, mem_loadf(m + MSPR_Y))), fpu_mul(s, mem_loadf(m + MSPR_OFFSET_Y)));
  const f32 angle = mem_loadf(m + MSPR_ANGLE);
  const f32 sn = math_sin_approx(angle), cs = math_sin_approx(fpu_add(angle, MATH_HALF_PI));
  GuestFrame frame(c, 4 * MSPR_VERTEX_BYTES);
  quad(frame.at(0), fpu_mul(fpu_cvt_s(-w), 0.5f), fpu_mul(fpu_cvt_s(-h), 0.5f), hw, hh, cs, sn, cx, cy,
       colour);
  if (mem_load32(image + IMAGE_HOLDER_SURFACE) != 0) {
    draw2d_image_quad(c, image, frame.at(0));
    rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 2);
  }
  if (mem_load8(m + MSPR_SHOW_SECOND) == 0) return;
  const u32 r = m + MSPR_SECOND;
  const f32 d = dirsprite_image_width(c, r);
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
  if (!trigger && s32(mem_load32(m + MSPR_COUNTDOWN)) <= 0) {
    mem_store32(m + MSPR_START_X, mem_load32(m + MSPR_X));
    mem_store32(m + MSPR_START_Y, mem_load32(m + MSPR_Y));
    mem_store32(m + MSPR_START_DISTANCE, mem_load32(m + MSPR_DISTANCE));
    marker_draw(c, m);
    return;
  }
  if (!trigger) {
    mem_store32(m + MSPR_COUNTDOWN, mem_load32(m + MSPR_COUNTDOWN) - 1);
    mem_store32(m + MSPR_TRAIL_ALPHA, u32(s32(mem_load32(m + MSPR_TRAIL_ALPHA)) / 2));
  } else {
    mem_store32(m + MSPR_COUNTDOWN, 6);
    mem_store32(m + MSPR_TRAIL_ALPHA, 80);
  }
  mem_store32(m + MSPR_SAVED_X, mem_load32(m + MSPR_X));
  mem_store32(m + MSPR_SAVED_Y, mem_load32(m + MSPR_Y));
  mem_store32(m + MSPR_SAVED_ALPHA1, mem_load32(m + MSPR_ALPHA1));
  mem_store32(m + MSPR_SAVED_DISTANCE, mem_load32(m + MSPR_DISTANCE));
  mem_store32(m + MSPR_ALPHA1, mem_load32(m + MSPR_TRAIL_ALPHA));
  for (u32 i = 0; i < 10; guest_back_edge(c, MSPR_TRAIL_LOOP), ++i) {
    mem_storef(m + MSPR_X, lerp9(mem_loadf(m + MSPR_START_X), mem_loadf(m + MSPR_SAVED_X), i));
    mem_storef(m + MSPR_Y, lerp9(mem_loadf(m + MSPR_START_Y), mem_loadf(m + MSPR_SAVED_Y), i));
    mem_storef(m + MSPR_DISTANCE,
               lerp9(mem_loadf(m + MSPR_START_DISTANCE), mem_loadf(m + MSPR_SAVED_DISTANCE), i));
    marker_draw(c, m);
  }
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
  mem_storef(m + MSPR_DISTANCE, -1.0f);
  mem_store32(m + MSPR_IMAGE, 0);
  mem_store32(m + MSPR_ALPHA1, 255);
  mem_store32(m + MSPR_ALPHA2, 255);
  mem_store32(m + MSPR_COLOUR, 0xffffff);
  for (u32 b : {MSPR_WHITE, MSPR_VISIBLE, MSPR_SHOW_SECOND, MSPR_TRIGGER}) mem_store8(m + b, 0);
  mem_store32(m + MSPR_SAVED_ALPHA1, 255);
  mem_store32(m + MSPR_TRAIL_ALPHA, 80);
  mem_store32(m + MSPR_COUNTDOWN, 0);
  return m;
}
GUEST_FUNCTION(marker_ctor, 0x29b180)

// ---- the direction sprite ----

u32 dirsprite_ctor(GuestContext&, u32 r) {
  mem_store32(r, DSPR_VT);
  for (u32 f = DSPR_DIR_X; f <= DSPR_COLOUR; f += 4) mem_store32(r + f, 0);
  return r;
}

f32 dirsprite_image_width(GuestContext& c, u32 r) {
  const u32 image = mem_load32(r + DSPR_IMAGE);
  if (image == 0) return 0.0f;
  s32 w = 0, h = 0;
  hud_image_size(c, image, w, h);
  return fpu_cvt_s(w);
}

f32 dirsprite_atan(f32 x, f32 y) {
  if (y == 0.0f) {
    if (x == 0.0f) return 0.0f;
    return x < 0.0f ? -MATH_HALF_PI : MATH_HALF_PI;
  }
  const bool a = x <= fpu_neg(y), b = x <= y;
  f32 base, sign, q;
  if (a && b) {
    base = -MATH_HALF_PI, sign = -1.0f, q = fpu_div(fpu_neg(y), x);
  } else if (a) {
    base = 0.0f, sign = 1.0f, q = fpu_div(x, fpu_neg(y));
  } else if (b) {
    base = x <= 0.0f ? -MATH_PI : MATH_PI, sign = 1.0f, q = fpu_div(x, fpu_neg(y));
  } else {
    base = MATH_HALF_PI, sign = -1.0f, q = fpu_div(fpu_neg(y), x);
  }
  return fpu_add(base, fpu_mul(sign, math_atan_poly(q)));
}

void dirsprite_draw(GuestContext& c, u32 r) {
  const u32 image = mem_load32(r + DSPR_IMAGE);
  if (image == 0) return;
  const f32 angle = dirsprite_atan(mem_loadf(r + DSPR_DIR_X), mem_loadf(r + DSPR_DIR_Y));
  mem_storef(r + DSPR_ANGLE, angle);
  s32 w = 0, h = 0;
  hud_image_size(c, image, w, h);
  rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 1);
  const f32 distance = mem_loadf(r + DSPR_DISTANCE);
  const f32 cx = fpu_add(mem_loadf(r + DSPR_ANCHOR_X), fpu_mul(distance, mem_loadf(r + DSPR_DIR_X)));
  const f32 cy = fpu_add(mem_loadf(r + DSPR_ANCHOR_Y), fpu_mul(distance, mem_loadf(r + DSPR_DIR_Y)));
  const f32 sn = math_sin_approx(angle), cs = math_sin_approx(fpu_add(angle, MATH_HALF_PI));
  GuestFrame frame(c, 4 * MSPR_VERTEX_BYTES);
  quad(frame.at(0), fpu_mul(fpu_cvt_s(-w), 0.5f), fpu_mul(fpu_cvt_s(-h), 0.5f),
       fpu_mul(fpu_cvt_s(w), 0.5f), fpu_mul(fpu_cvt_s(h), 0.5f), cs, sn, cx, cy,
       mem_load32(r + DSPR_COLOUR));
  if (mem_load32(image + IMAGE_HOLDER_SURFACE) != 0) {
    draw2d_image_quad(c, image, frame.at(0));
    rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 2);
  }
}

}  // namespace guest

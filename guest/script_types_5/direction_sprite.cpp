// DirSprite: an image drawn as a screen quad turned so that its upper edge faces a direction,
// centred a distance along that direction from an anchor. Owners write its fields each frame.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/state_classes_1/hud_module.h"

namespace guest {

// Draws an image as a quad turned toward a direction, from a record of direction, distance,
// anchor, colour and image. Drawing turns the direction into an angle, stores it in the record,
// rotates the image's corners about its middle and moves them to the anchor plus distance times
// direction. The direction is not normalised, so its length scales the distance as well.
u32 dirsprite_ctor(GuestContext&, u32 r) {
  mem_store32(r, DSPR_VT);
  for (u32 f = DSPR_DIR_X; f <= DSPR_COLOUR; f += 4) mem_store32(r + f, 0);
  return r;
}

// A record embedded in its owner is destroyed with flags of 0 or less: only the deleting form
// frees it.
u32 dirsprite_dtor(GuestContext& c, u32 r, s16 flags) {
  if (r == 0) return 0;
  mem_store32(r, DSPR_VT);
  if (flags > 0) operator_delete(c, r);
  return r;
}
GUEST_FUNCTION(dirsprite_dtor, 0x2d99b0)

f32 dirsprite_image_width(GuestContext& c, u32 r) {
  const u32 image = mem_load32(r + DSPR_IMAGE);
  if (image == 0) return 0.0f;
  s32 w = 0, h = 0;
  state_classes_1::hud_image_size(c, image, w, h);
  return fpu_cvt_s(w);
}

// The angle of (x, y) measured from screen up, growing toward the right: (0, -1) gives 0, (1, 0) a
// quarter turn. The two comparisons pick the quadrant around the nearest axis, so q is the smaller
// component over the larger and stays within -1 to 1 for the polynomial.
f32 dirsprite_atan(f32 x, f32 y) {
  // Handled apart because a zero direction would otherwise divide 0 by 0.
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
    // Downward directions take the half turn with the sign of x, which keeps the result between
    // -pi and pi; straight down gives -pi.
    base = x <= 0.0f ? -MATH_PI : MATH_PI, sign = 1.0f, q = fpu_div(x, fpu_neg(y));
  } else {
    base = MATH_HALF_PI, sign = -1.0f, q = fpu_div(fpu_neg(y), x);
  }
  return fpu_add(base, fpu_mul(sign, math_atan_poly(q)));
}

// The corners are relative to the centre (cx, cy) and rotated before it is added. With a quarter
// turn (cs 0, sn 1) the top middle (0, -10) lands at (10, 0), so the upper edge faces right.
void dirsprite_quad(u32 at, f32 left, f32 top, f32 right, f32 bottom, f32 cs, f32 sn, f32 cx,
                    f32 cy, u32 colour) {
  const f32 xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
  for (u32 i = 0; i < 4; ++i) {
    const u32 v = at + DSPR_VERTEX_BYTES * i;
    const f32 x = fpu_sub(fpu_mul(cs, xs[i]), fpu_mul(sn, ys[i]));
    const f32 y = fpu_add(fpu_mul(cs, ys[i]), fpu_mul(sn, xs[i]));
    mem_storef(v, fpu_add(x, cx));
    mem_storef(v + 4, fpu_add(y, cy));
    mem_store32(v + 8, colour);
    // Bit 0 of i selects right and bit 1 selects bottom, matching xs and ys: corner 2, the bottom
    // left, gets u 0 and v 1.
    mem_store16(v + 12, u16(i & 1));
    mem_store16(v + 14, u16(i >> 1));
  }
}

void dirsprite_draw(GuestContext& c, u32 r) {
  const u32 image = mem_load32(r + DSPR_IMAGE);
  if (image == 0) return;
  const f32 angle = dirsprite_atan(mem_loadf(r + DSPR_DIR_X), mem_loadf(r + DSPR_DIR_Y));
  mem_storef(r + DSPR_ANGLE, angle);
  s32 w = 0, h = 0;
  state_classes_1::hud_image_size(c, image, w, h);
  rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 1);
  const f32 distance = mem_loadf(r + DSPR_DISTANCE);
  const f32 cx = fpu_add(mem_loadf(r + DSPR_ANCHOR_X), fpu_mul(distance, mem_loadf(r + DSPR_DIR_X)));
  const f32 cy = fpu_add(mem_loadf(r + DSPR_ANCHOR_Y), fpu_mul(distance, mem_loadf(r + DSPR_DIR_Y)));
  // The cosine is the sine a quarter turn ahead.
  const f32 sn = math_sin_approx(angle), cs = math_sin_approx(fpu_add(angle, MATH_HALF_PI));
  GuestFrame frame(c, 4 * DSPR_VERTEX_BYTES);
  dirsprite_quad(frame.at(0), fpu_mul(fpu_cvt_s(-w), 0.5f), fpu_mul(fpu_cvt_s(-h), 0.5f),
                 fpu_mul(fpu_cvt_s(w), 0.5f), fpu_mul(fpu_cvt_s(h), 0.5f), cs, sn, cx, cy,
                 mem_load32(r + DSPR_COLOUR));
  if (keyed_image_surface(image) != 0) {
    draw2d_image_quad(c, image, frame.at(0));
    rstate_set_viewport(c, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 2);
  }
}

}  // namespace guest

// The screen image: a tick-list node that draws one textured, tinted quad each frame, placed by
// its corner or centre from the drawing area's origin, scaled, and turned about a pivot.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/state_classes_2/state_classes_2.h"

namespace guest {

using namespace state_classes_2;

namespace simg_detail {

// One corner of the strip, turned about the pivot (px, py) by (cs, sn).
void simg_vertex(u32 v, u32 image, f32 x, f32 y, f32 px, f32 py, f32 cs, f32 sn, u32 uv_at) {
  // The corner's offset from the pivot is rotated and added back, so a corner on the pivot stays
  // put. With pivot (100, 100), cs 0 and sn 1, corner (110, 100) lands on (100, 110).
  const f32 dx = fpu_sub(x, px), dy = fpu_sub(y, py);
  mem_storef(v + D2F_X, fpu_sub(fpu_add(px, fpu_mul(cs, dx)), fpu_mul(sn, dy)));
  mem_storef(v + D2F_Y, fpu_add(fpu_add(py, fpu_mul(sn, dx)), fpu_mul(cs, dy)));
  for (u32 k = 0; k < 4; ++k) mem_store8(v + D2F_COLOUR + k, mem_load8(image + SIMG_RED + k));
  // A zero uv_at stands for texture coordinates (0, 0), not for an address to read.
  mem_store16(v + D2F_U, uv_at != 0 ? mem_load16(uv_at + SIMG_TEMPLATE_U) : 0);
  mem_store16(v + D2F_V, uv_at != 0 ? mem_load16(uv_at + SIMG_TEMPLATE_V) : 0);
}

}  // namespace simg_detail

using namespace simg_detail;

u32 simg_construct(GuestContext&, u32 image) {
  mem_store32(image + SIMG_VTABLE, SIMG_TICK_VTABLE);
  mem_store32(image + SIMG_VTABLE, SIMG_VTABLE_ADDRESS);
  mem_store32(image + SIMG_NEXT, 0);
  mem_store32(image + SIMG_IMAGE, 0);
  // A new image starts hidden and without a record, so ticks draw nothing until the visible byte
  // is set.
  mem_store8(image + SIMG_VISIBLE, 0);
  mem_store8(image + SIMG_CENTRED, 1);
  for (u32 k = 0; k < 4; ++k) mem_store8(image + SIMG_RED + k, 255);
  mem_storef(image + SIMG_HEIGHT, 20.0f);
  mem_storef(image + SIMG_WIDTH, 20.0f);
  for (u32 f : {SIMG_X, SIMG_Y, SIMG_ANGLE, SIMG_PIVOT_X, SIMG_PIVOT_Y}) mem_storef(image + f, 0.0f);
  mem_storef(image + SIMG_SCALE, 1.0f);
  return image;
}
GUEST_FUNCTION(simg_construct, 0x2bf640)

void simg_tick(GuestContext& c, u32 image, f32) {
  if (mem_load8(image + SIMG_VISIBLE) == 0) return;
  const f32 scale = mem_loadf(image + SIMG_SCALE);
  const f32 w = fpu_mul(scale, mem_loadf(image + SIMG_WIDTH));
  const f32 h = fpu_mul(scale, mem_loadf(image + SIMG_HEIGHT));
  const s32 dw = s32(mem_load32(DISP_WIDTH)), dh = s32(mem_load32(DISP_HEIGHT));
  rstate_set_viewport(c, dw, dh, 1);
  const f32 ox = f32(u32(rstate_get_origin_x(c))), oy = f32(u32(rstate_get_origin_y(c)));
  f32 left = fpu_add(ox, mem_loadf(image + SIMG_X)), top = fpu_add(oy, mem_loadf(image + SIMG_Y));
  // X and Y name the centre or the top left corner. With origin 0, X 100, width 20 and scale 1,
  // the quad spans 90 to 110 when centred, otherwise 100 to 120.
  if (mem_load8(image + SIMG_CENTRED) != 0) {
    left = fpu_sub(left, fpu_mul(w, 0.5f));
    top = fpu_sub(top, fpu_mul(h, 0.5f));
  }
  const f32 right = fpu_add(w, left), bottom = fpu_add(h, top);
  // The pivot is measured from the drawing origin, not from the image, and is not scaled. To turn
  // a centred image in place, it must equal X and Y.
  const f32 px = fpu_add(ox, mem_loadf(image + SIMG_PIVOT_X));
  const f32 py = fpu_add(oy, mem_loadf(image + SIMG_PIVOT_Y));
  math_cossin_vu0(c, mem_loadf(image + SIMG_ANGLE), SIMG_SINCOS_TABLE);
  // The cosine and sine come back in VU0 register 12, so they are read before other vector code
  // can overwrite it.
  const f32 cs = c.vf[12].f[0], sn = c.vf[12].f[1];

  GuestFrame frame(c, 4 * D2F_BYTES);
  const u32 q = frame.at(0);
  // Strip order: each side runs bottom then top, left side first.
  simg_vertex(q, image, left, bottom, px, py, cs, sn, SIMG_UV_TEMPLATE);
  simg_vertex(q + D2F_BYTES, image, left, top, px, py, cs, sn, 0);
  simg_vertex(q + 2 * D2F_BYTES, image, right, bottom, px, py, cs, sn, SIMG_UV_TEMPLATE + 16);
  simg_vertex(q + 3 * D2F_BYTES, image, right, top, px, py, cs, sn, SIMG_UV_TEMPLATE + 32);
  const u32 record = mem_load32(image + SIMG_IMAGE);
  // Without a surface only the draw is skipped; the closing viewport call still pairs with the
  // opening one.
  if (keyed_image_surface(record) != 0) draw2d_image_quad(c, record, q);
  rstate_set_viewport(c, dw, dh, 2);
}
GUEST_FUNCTION(simg_tick, 0x2bf170)

}  // namespace guest

// Image elements: UiImage (a texture rectangle stretched over the element, tinted and faded),
// the animated image that steps its Surface's frames, the four-image button, and the line.
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace element_images_detail {

// Corner of draw2d_sprite_record: float position, colour bytes, texel position.
constexpr u32 CORNER_BYTES = D2F_BYTES;
// Advances one animation update may make: a tiny frame time against a long step would
// otherwise keep the frame loop going (and a float time left can stop changing at all).
constexpr u32 MAX_FRAME_ADVANCES = 4096;

// A float truncated toward zero to 32 bits, values from 2^31 up taken as unsigned.
u32 trunc_u32(f32 v) {
  if (v >= 2147483648.0f) return u32(fpu_cvt_w(fpu_sub(v, 2147483648.0f))) + 0x80000000u;
  return u32(fpu_cvt_w(v));
}

void put_corner(u32 at, f32 x, f32 y, u32 colour, f32 u, f32 v) {
  mem_storef(at + D2F_X, x);
  mem_storef(at + D2F_Y, y);
  mem_store32(at + D2F_COLOUR, mem_load32(colour));
  mem_store16(at + D2F_U, u16(trunc_u32(u)));
  mem_store16(at + D2F_V, u16(trunc_u32(v)));
}

u32 button_text(u32 b, u32 i) { return b + UB_TEXTS + UB_TEXT_BYTES * i; }
u32 button_image(u32 b, u32 i) { return b + UB_IMAGES + UB_IMAGE_BYTES * i; }

}  // namespace element_images_detail

using namespace element_images_detail;

// ---- UiImage ----

u32 ui_image_ctor(GuestContext&, u32 image) {
  ui_element_init(image);
  mem_store32(image + UE_VTABLE, UI_IMAGE_VT);
  mem_store32(image + UIM_IMAGE, 0);
  mem_store32(image + UIM_ALPHA_REF, UIM_ALPHA_TEST_OFF);
  return image;
}
GUEST_FUNCTION(ui_image_ctor, 0x290fa0)

void ui_image_draw_rect(GuestContext& c, u32 object, s32 x, s32 y, s32 w, s32 h, u32 colour, u32,
                        u32 alpha_ref, f32 left, f32 top, f32 right, f32 bottom) {
  if (object == 0) return;
  if (alpha_ref == UIM_ALPHA_TEST_OFF) {
    draw2d_set_alpha_test(c, 0);
  } else {
    draw2d_set_alpha_test(c, 1);
    draw2d_set_alpha_method(c, 3);
    draw2d_set_alpha_ref(c, alpha_ref);
  }
  GuestFrame f(c, 2 * CORNER_BYTES);
  put_corner(f.at(0), fpu_cvt_s(x), fpu_cvt_s(y), colour, left, top);
  put_corner(f.at(CORNER_BYTES), fpu_cvt_s(x + w), fpu_cvt_s(y + h), colour, right, bottom);
  const u32 surface = keyed_image_surface(object);
  if (surface == 0) return;
  render_tex_acquire(c, surface, 0, 3, 0, mem_load8(surface + SURF_FRAME));
  draw2d_sprite_record(c, object, f.at(0), f.at(CORNER_BYTES));
  render_tex_release_a(c, surface);
}
GUEST_FUNCTION(ui_image_draw_rect, 0x291010)

void ui_image_draw(GuestContext& c, u32 image, f32) {
  const f32 alpha = mem_loadf(image + UE_ALPHA);
  const u32 mode = mem_load8(image + UIM_MODE);
  GuestFrame f(c, 16);
  for (u32 i = 0; i < 4; ++i) {
    const u8 byte = mem_load8(image + UIM_COLOUR + i);
    const bool scaled = mode == 0 ? i < 3 : i == 3;
    mem_store8(f.at(i), scaled ? ui_scale_byte(byte, alpha) : byte);
  }
  const u32 saved = draw2d_get_blend(c);
  draw2d_set_blend(c, mode == 0 ? 1 : 0);
  ui_image_draw_rect(c, mem_load32(image + UIM_IMAGE), s32(mem_load32(image + UE_X)),
                     s32(mem_load32(image + UE_Y)), s32(mem_load32(image + UE_W)),
                     s32(mem_load32(image + UE_H)), f.at(0), mode, mem_load32(image + UIM_ALPHA_REF),
                     mem_loadf(image + UIM_SRC_LEFT), mem_loadf(image + UIM_SRC_TOP),
                     mem_loadf(image + UIM_SRC_RIGHT), mem_loadf(image + UIM_SRC_BOTTOM));
  draw2d_set_blend(c, saved);
}
GUEST_FUNCTION(ui_image_draw, 0x2912c0)

// ---- UiAnimImage ----

u32 ui_anim_image_ctor(GuestContext& c, u32 image) {
  ui_image_ctor(c, image);
  mem_store32(image + UE_VTABLE, UI_ANIM_IMAGE_VT);
  return image;
}
GUEST_FUNCTION(ui_anim_image_ctor, 0x293a30)

u32 ui_anim_image_dtor(GuestContext& c, u32 image, u32 flag) {
  if (image == 0) return 0;
  mem_store32(image + UE_VTABLE, UI_ANIM_IMAGE_VT);
  if (s16(flag) > 0) operator_delete(c, image);
  return image;
}
GUEST_FUNCTION(ui_anim_image_dtor, 0x293a70)

// An image whose holder names no Surface steps nothing (its draw says so).
void ui_anim_image_update(GuestContext&, u32 image, f32 dt) {
  dt = fe_frame_time(dt);
  const u32 r = keyed_image_surface(mem_load32(image + UIM_IMAGE), false);
  if (r == 0) return;
  const u32 count = mem_load32(r + SURF_FRAME_COUNT);
  if (count < 2) return;
  f32 left = fpu_sub(mem_loadf(r + SURF_FRAME_LEFT), dt);
  const f32 frame_time = mem_loadf(r + SURF_FRAME_TIME);
  u32 frame = mem_load8(r + SURF_FRAME);
  // A frame time of 0 or less is refused: the time left would never come back above 0.
  for (u32 n = 0; frame_time > 0.0f && left <= 0.0f && n < MAX_FRAME_ADVANCES; ++n) {
    frame += 1;
    if (frame == count) frame = 0;
    left = fpu_add(left, frame_time);
  }
  mem_store8(r + SURF_FRAME, u8(frame));
  mem_storef(r + SURF_FRAME_LEFT, left);
}
GUEST_FUNCTION(ui_anim_image_update, 0x293ac0)

void ui_anim_image_draw(GuestContext& c, u32 image, f32 d) { ui_image_draw(c, image, d); }
GUEST_FUNCTION(ui_anim_image_draw, 0x293b60)

// ---- UiButton ----

void ui_button_draw(GuestContext& c, u32 b, f32 d) {
  const u32 state = mem_load32(b + UE_FOCUS_STATE);
  // Only four images exist; another state word would name memory past them.
  if (state < UB_PARTS) cxx_vcall(c, button_image(b, state), UE_OP_DRAW, d);
}
GUEST_FUNCTION(ui_button_draw, 0x293630)

void ui_button_set_alpha(GuestContext& c, u32 b, f32 alpha) {
  mem_storef(b + UE_ALPHA, alpha);
  for (u32 i = 0; i < UB_PARTS; ++i) cxx_vcall(c, button_image(b, i), UE_OP_SET_ALPHA, alpha);
}
GUEST_FUNCTION(ui_button_set_alpha, 0x293660)

u32 ui_button_input(GuestContext& c, u32 b, u32 bit) {
  if (bit != UI_INPUT_CONFIRM) return 0;
  ui_tell_listener(c, b);
  return 1;
}
GUEST_FUNCTION(ui_button_input, 0x2936c0)

void ui_button_set_position(GuestContext& c, u32 b, s32 x, s32 y) {
  for (u32 i = 0; i < UB_PARTS; ++i) {
    cxx_vcall(c, button_text(b, i), UE_OP_SET_POSITION, x, y);
    cxx_vcall(c, button_image(b, i), UE_OP_SET_POSITION, x, y);
  }
  mem_store32(b + UE_X, u32(x));
  mem_store32(b + UE_Y, u32(y));
}
GUEST_FUNCTION(ui_button_set_position, 0x293710)

// ---- UiLine ----

void ui_line_draw(GuestContext& c, u32 line, f32) {
  const f32 alpha = mem_loadf(line + UE_ALPHA);
  GuestFrame f(c, 16);
  for (u32 k = 0; k < 2; ++k) {
    mem_store32(f.at(4 * k), mem_load32(line + ULN_COLOUR1 + 4 * k));
    const u8 a = mem_load8(line + ULN_COLOUR1 + 4 * k + 3);
    mem_store8(f.at(4 * k + 3), u8(trunc_u32(fpu_mul(fpu_cvt_s(a), alpha))));
  }
  const s32 x0 = s32(mem_load32(line + UE_X)), y0 = s32(mem_load32(line + UE_Y));
  const s32 x1 = s32(mem_load32(line + ULN_END_X)), y1 = s32(mem_load32(line + ULN_END_Y));
  if (mem_load8(line + ULN_TWO_COLOURS) == 0)
    draw2d_line(c, x0, y0, x1, y1, f.at(0));
  else
    draw2d_line_gradient(c, x0, y0, x1, y1, f.at(0), f.at(4));
}
GUEST_FUNCTION(ui_line_draw, 0x293490)

}  // namespace guest

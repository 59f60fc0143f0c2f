// Shapes: the rectangle in one colour or a two-colour gradient, and the progress bar built from
// two rectangles whose fill width follows an animated value.
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"

namespace guest {
namespace element_shapes_detail {

u32 back(u32 bar) { return bar + UBR_BACK; }
u32 fill(u32 bar) { return bar + UBR_FILL; }

// Runs on memory embedded in the bar's record. The vtable is stored after ui_element_init because
// that call writes the plain element's own vtable.
void rect_init(u32 rect) {
  ui_element_init(rect);
  mem_store32(rect + UE_VTABLE, UI_RECT_VT);
  mem_store32(rect + URC_MODE, UI_RECT_FLAT);
}


}  // namespace element_shapes_detail

using namespace element_shapes_detail;

void ui_rect_set_colours(GuestContext&, u32 rect, u32 colour1, u32 colour2, s32 mode) {
  // The colours come as addresses. Both are read before either store, so either may point into
  // this same rectangle.
  const u32 first = mem_load32(colour1), second = mem_load32(colour2);
  mem_store32(rect + URC_COLOUR1, first);
  mem_store32(rect + URC_COLOUR2, second);
  // Two equal colours force the flat mode whatever was asked for, which spares the draw a gradient
  // with nothing to blend.
  mem_store32(rect + URC_MODE, first == second ? u32(UI_RECT_FLAT) : u32(mode));
}
GUEST_FUNCTION(ui_rect_set_colours, 0x292bf0)

void ui_rect_draw_gradient(GuestContext& c, u32 rect, f32) {
  const f32 alpha = mem_loadf(rect + UE_ALPHA);
  const s32 x = ui_s32(rect + UE_X), y = ui_s32(rect + UE_Y), w = ui_s32(rect + UE_W), h = ui_s32(rect + UE_H);
  GuestFrame f(c, 16);
  // The scaled colour goes into the frame and not back into the rectangle. Writing it back would
  // multiply the alpha again on every draw and fade the shape away.
  ui_scaled_alpha(f.at(0), rect + URC_COLOUR1, alpha);
  const s32 mode = ui_s32(rect + URC_MODE);
  if (mode == UI_RECT_FLAT) {
    draw2d_fill_rect(c, x, y, w, h, f.at(0));
    return;
  }
  ui_scaled_alpha(f.at(4), rect + URC_COLOUR2, alpha);
  // A mode that is none of the three matches neither test, so nothing is drawn.
  if (mode == UI_RECT_LEFT_RIGHT) draw2d_fill_rect_hgrad(c, x, y, w, h, f.at(0), f.at(4));
  if (mode == UI_RECT_TOP_BOTTOM) draw2d_fill_rect_vgrad(c, x, y, w, h, f.at(0), f.at(4));
}
GUEST_FUNCTION(ui_rect_draw_gradient, 0x292a20)

// Nothing of the bar's sets its value: it starts with none (no target: the full width), so that
// its update reads no word of what its memory held before.
u32 ui_bar_ctor(GuestContext&, u32 bar) {
  ui_element_init(bar);
  mem_store32(bar + UE_VTABLE, UI_BAR_VT);
  rect_init(back(bar));
  rect_init(fill(bar));
  for (u32 o : {UA_CURRENT, UA_START, UA_TARGET, UA_RATE}) mem_storef(bar + UBR_VALUE + o, 0.0f);
  // A zero offset keeps the fill exactly on the back rectangle until ui_bar_set_fill stores
  // another.
  mem_store32(bar + UBR_FILL_DX, 0);
  mem_store32(bar + UBR_FILL_DY, 0);
  return bar;
}
GUEST_FUNCTION(ui_bar_ctor, 0x291550)

void ui_bar_setup(GuestContext& c, u32 bar, u32 size, u32 colour1, u32 colour2, s32 mode) {
  ui_rect_set_colours(c, back(bar), colour1, colour2, mode);
  cxx_vcall(c, back(bar), UE_OP_SET_SIZE, mem_load32(size), mem_load32(size + 4));
  GuestFrame f(c, 16);
  mem_store32(f.at(0), 0);
  mem_store32(f.at(4), 0);
  // The whole word is copied first so that the fourth byte keeps its value. The loop then halves
  // the other three, dropping fractions: 200 becomes 100 and 255 becomes 127.
  mem_store32(f.at(8), mem_load32(colour1));
  for (u32 i = 0; i < 3; ++i)
    mem_store8(f.at(8 + i), u8(fpu_cvt_w(fpu_mul(fpu_cvt_s(mem_load8(colour1 + i)), 0.5f))));
  // By default the fill is a flat, half-bright copy of the first colour with no offset and the
  // full size. A caller wanting another look calls ui_bar_set_fill after this, since this call
  // overwrites it.
  ui_bar_set_fill(c, bar, f.at(0), size, f.at(8), f.at(8), UI_RECT_FLAT);
}
GUEST_FUNCTION(ui_bar_setup, 0x291800)

void ui_bar_set_fill(GuestContext& c, u32 bar, u32 offset, u32 size, u32 colour1, u32 colour2, s32 mode) {
  const u32 w = mem_load32(size), h = mem_load32(size + 4);
  const s32 dx = ui_s32(offset), dy = ui_s32(offset + 4);
  // The full width is kept apart from the fill's own width, because ui_bar_update keeps changing
  // the latter and must scale from a fixed number.
  mem_store32(bar + UBR_FULL_W, w);
  mem_store32(bar + UBR_FILL_DX, u32(dx));
  mem_store32(bar + UBR_FILL_DY, u32(dy));
  ui_rect_set_colours(c, fill(bar), colour1, colour2, mode);
  cxx_vcall(c, fill(bar), UE_OP_SET_SIZE, w, h);
  // The place is taken from where the back rectangle stands now. The offsets stored above let
  // ui_bar_set_position apply the same shift when the bar moves later.
  cxx_vcall(c, fill(bar), UE_OP_SET_POSITION, ui_s32(back(bar) + UE_X) + dx, ui_s32(back(bar) + UE_Y) + dy);
}
GUEST_FUNCTION(ui_bar_set_fill, 0x291a10)

void ui_bar_draw(GuestContext& c, u32 bar, f32 d) {
  // The back goes first so that the fill is painted over it.
  cxx_vcall(c, back(bar), UE_OP_DRAW, d);
  cxx_vcall(c, fill(bar), UE_OP_DRAW, d);
}
GUEST_FUNCTION(ui_bar_draw, 0x291640)

void ui_bar_update(GuestContext& c, u32 bar, f32 dt) {
  // The value is stepped before it is read, so the width set below belongs to this frame.
  ui_tween_step(c, bar + UBR_VALUE, fe_frame_time(dt));
  const f32 current = mem_loadf(bar + UBR_VALUE + UA_CURRENT);
  const f32 target = mem_loadf(bar + UBR_VALUE + UA_TARGET);
  s32 width = ui_s32(bar + UBR_FULL_W);
  const s32 whole_target = fpu_cvt_w(target);
  // Current and target are cut to whole numbers before dividing. With a full width of 200, a
  // current of 2.9 and a target of 4.0, the width is 200 * 2 / 4 = 100. A target below 1 would
  // divide by zero, so it leaves the full width, as does a value that has reached its target.
  if (whole_target > 0 && current != target)
    width = fpu_cvt_w(fpu_div(fpu_mul(fpu_cvt_s(width), fpu_cvt_s(fpu_cvt_w(current))),
                              fpu_cvt_s(whole_target)));
  cxx_vcall(c, fill(bar), UE_OP_SET_SIZE, width, ui_s32(bar + UE_H));
}
GUEST_FUNCTION(ui_bar_update, 0x291690)

void ui_bar_set_position(GuestContext& c, u32 bar, s32 x, s32 y) {
  cxx_vcall(c, back(bar), UE_OP_SET_POSITION, x, y);
  cxx_vcall(c, fill(bar), UE_OP_SET_POSITION, x + ui_s32(bar + UBR_FILL_DX), y + ui_s32(bar + UBR_FILL_DY));
  mem_store32(bar + UE_X, u32(x));
  mem_store32(bar + UE_Y, u32(y));
}
GUEST_FUNCTION(ui_bar_set_position, 0x291730)

void ui_bar_set_alpha(GuestContext& c, u32 bar, f32 alpha) {
  cxx_vcall(c, fill(bar), UE_OP_SET_ALPHA, alpha);
  cxx_vcall(c, back(bar), UE_OP_SET_ALPHA, alpha);
  mem_storef(bar + UE_ALPHA, alpha);
}
GUEST_FUNCTION(ui_bar_set_alpha, 0x2917a0)

}  // namespace guest

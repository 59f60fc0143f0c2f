// The element base's own operations (position, size, alpha, and the placement it runs when it is
// attached to a node) and the float tween that the element classes glide values with.
#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace ui_element_detail {

struct Area {
  f32 x, y, w, h;
};

// The area the element is placed in: its linked sibling, the display, or the display's part that
// the aspect mode leaves for the picture.
Area reference_area(u32 e) {
  const u32 link = mem_load32(e + UE_LINK);
  if (link != 0)
    return {fpu_cvt_s(s32(mem_load32(link + UE_X))), fpu_cvt_s(s32(mem_load32(link + UE_Y))),
            fpu_cvt_s(s32(mem_load32(link + UE_W))), fpu_cvt_s(s32(mem_load32(link + UE_H)))};
  const f32 W = mem_loadf(DISP_WIDTH_F), H = mem_loadf(DISP_HEIGHT_F);
  if (mem_load32(e + UE_LINK_ID) == 0) return {0.0f, 0.0f, W, H};
  switch (s32(mem_load32(DISP_ASPECT_MODE))) {
    case 2: {
      const f32 h = fpu_div(fpu_mul(W, 9.0f), 16.0f);
      return {0.0f, fpu_div(fpu_sub(H, h), 2.0f), W, h};
    }
    case 1: {
      const f32 w = fpu_div(fpu_mul(H, 16.0f), 9.0f);
      return {fpu_div(fpu_sub(W, w), 2.0f), 0.0f, w, H};
    }
    default: return {0.0f, 0.0f, W, H};
  }
}

}  // namespace ui_element_detail

using namespace ui_element_detail;

void ui_elem_place(GuestContext& c, u32 e) {
  Area a = reference_area(e);
  const f32 size_w = mem_loadf(e + UE_SIZE_W), size_h = mem_loadf(e + UE_SIZE_H);
  if (mem_load8(e + UE_SIZE_PX) == 0)
    cxx_vcall(c, e, UE_OP_SET_SIZE, fpu_cvt_w(fpu_mul(a.w, size_w)), fpu_cvt_w(fpu_mul(a.h, size_h)));
  else
    cxx_vcall(c, e, UE_OP_SET_SIZE, fpu_cvt_w(size_w), fpu_cvt_w(size_h));
  // The alignment takes the size the class stored, not the one asked for.
  const f32 w = fpu_cvt_s(s32(mem_load32(e + UE_W))), h = fpu_cvt_s(s32(mem_load32(e + UE_H)));
  switch (s32(mem_load32(e + UE_ALIGN))) {
    case UI_ALIGN_CENTRE:
      a.x = fpu_add(a.x, fpu_div(fpu_sub(a.w, w), 2.0f));
      a.y = fpu_add(a.y, fpu_div(fpu_sub(a.h, h), 2.0f));
      break;
    case UI_ALIGN_CORNER:
      a.x = fpu_add(a.x, fpu_sub(a.w, w));
      a.y = fpu_add(a.y, fpu_sub(a.h, h));
      break;
    case UI_ALIGN_BOTTOM: a.y = fpu_add(a.y, fpu_sub(a.h, h)); break;
    case UI_ALIGN_RIGHT: a.x = fpu_add(a.x, fpu_sub(a.w, w)); break;
    default: break;
  }
  const f32 ox = mem_loadf(e + UE_OFFSET_X), oy = mem_loadf(e + UE_OFFSET_Y);
  if (mem_load8(e + UE_OFFSET_PX) == 0)
    cxx_vcall(c, e, UE_OP_SET_POSITION, fpu_cvt_w(fpu_add(fpu_mul(a.w, ox), a.x)),
              fpu_cvt_w(fpu_add(fpu_mul(a.h, oy), a.y)));
  else
    cxx_vcall(c, e, UE_OP_SET_POSITION, fpu_cvt_w(fpu_add(a.x, ox)), fpu_cvt_w(fpu_add(a.y, oy)));
}
GUEST_FUNCTION(ui_elem_place, 0x1ea130)

void ui_elem_set_position(GuestContext&, u32 e, s32 x, s32 y) {
  mem_store32(e + UE_X, u32(x));
  mem_store32(e + UE_Y, u32(y));
}
GUEST_FUNCTION(ui_elem_set_position, 0x1ea0d0)

void ui_elem_set_size(GuestContext&, u32 e, s32 w, s32 h) {
  mem_store32(e + UE_W, u32(w));
  mem_store32(e + UE_H, u32(h));
}
GUEST_FUNCTION(ui_elem_set_size, 0x1ea430, 0x2912b0)

void ui_elem_set_alpha(GuestContext&, u32 e, f32 alpha) { mem_storef(e + UE_ALPHA, alpha); }
GUEST_FUNCTION(ui_elem_set_alpha, 0x1ea120, 0x2d2230)

// A time below 0 or NaN moves no tween (it would run it away from its target, or to it at once).
void ui_tween_step(GuestContext&, u32 t, f32 dt) {
  const f32 current = mem_loadf(t + UA_CURRENT), target = mem_loadf(t + UA_TARGET);
  if (current == target) return;
  const f32 step = fpu_mul(sys_time_step(dt), mem_loadf(t + UA_RATE));
  f32 next;
  if (mem_loadf(t + UA_START) < target) {
    next = fpu_add(current, step);
    if (next > target) next = target;
  } else {
    next = fpu_sub(current, step);
    if (next < target) next = target;
  }
  mem_storef(t + UA_CURRENT, next);
}
GUEST_FUNCTION(ui_tween_step, 0x1e97d0)

}  // namespace guest

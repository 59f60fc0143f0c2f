// The plain UiWidget's frame: the screen darkened behind it as it fades in, then its frame image
// centred on the box or, without one, a drop shadow and a left-to-right gradient panel.
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace widget_frame_detail {

constexpr s32 SHADOW_OFFSET = 16;

s32 frame_word(u32 at) { return s32(mem_load32(at)); }
u8 byte_times(u32 byte, f32 k) { return u8(fpu_cvt_w(fpu_mul(fpu_cvt_s(s32(byte)), k))); }


}  // namespace widget_frame_detail

using namespace widget_frame_detail;

void widget_draw_backdrop(GuestContext& c, u32 w) {
  if (mem_load8(w + W_BACKDROP_ON) == 0) return;
  mem_storef(w + W_BACKDROP_FADE + WF_LEVEL, fpu_sub(1.0f, fpu_mul(0.8f, fade_get_level(c, w + W_FADE))));
  fade_draw(c, w + W_BACKDROP_FADE, 1.0f);
}

void widget_draw_frame(GuestContext& c, u32 w) {
  if (mem_load8(w + W_FRAME_ON) == 0) return;
  widget_draw_backdrop(c, w);
  const f32 scale = mem_loadf(w + W_SCALE), alpha = widget_get_alpha(c, w);
  const s32 x = frame_word(w + W_X), y = frame_word(w + W_Y), width = frame_word(w + W_WIDTH), height = frame_word(w + W_HEIGHT);
  GuestFrame f(c, 32);
  if (const u32 image = mem_load32(w + W_FRAME_IMAGE); image != 0) {
    const u8 c255 = byte_times(255, scale);
    mem_store32(f.at(0), u32(c255) | u32(c255) << 8 | u32(c255) << 16 |
                             u32(byte_times(255, fpu_mul(alpha, mem_loadf(w + W_FRAME_ALPHA)))) << 24);
    keyed_image_size(c, image, f.at(8), f.at(12));
    const s32 box_w = frame_word(w + W_BOX_W), box_h = frame_word(w + W_BOX_H);
    ui_image_draw_rect(c, image, x + (width - box_w) / 2, y + (height - box_h) / 2, box_w, box_h,
                       f.at(0), 0u, 255u, 0.0f, 0.0f, fpu_cvt_s(frame_word(f.at(8))),
                       fpu_cvt_s(frame_word(f.at(12))));
    return;
  }
  // The shadow: scaled like the panel, with half its stored alpha before the widget's.
  widget_scaled_colour(c, w, f.at(0), w + W_COLOR7);
  mem_store8(f.at(3), byte_times(byte_times(mem_load8(w + W_COLOR7 + 3), 0.5f), alpha));
  if (mem_load8(w + W_DROP_SHADOW) != 0) {
    draw2d_fill_rect(c, x + width, y + SHADOW_OFFSET, SHADOW_OFFSET, height, f.at(0));
    draw2d_fill_rect(c, x + SHADOW_OFFSET, y + height, width - SHADOW_OFFSET, SHADOW_OFFSET, f.at(0));
  }
  widget_scaled_colour(c, w, f.at(4), w + W_COLOR5);
  widget_scaled_colour(c, w, f.at(8), w + W_COLOR6);
  draw2d_fill_rect_hgrad(c, x, y, width, height, f.at(4), f.at(8));
}
GUEST_FUNCTION(widget_draw_frame, 0x1e74e0)

}  // namespace guest

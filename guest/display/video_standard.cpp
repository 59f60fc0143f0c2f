// The video standard and the display metrics: the size of the drawing surface, field rate and
// line counts, title-safe margins and the aspect mode, written here and read across the game,
// and the rectangles menus and UI place their items in. All arithmetic in single precision as
// the game does it; rectangle words are truncated toward zero and stored one by one.
#include "guest/display/display.h"

namespace guest {
namespace video_standard_detail {

// One column of the standard's table.
struct VideoColumn {
  f32 width_f, field_lines, height_f;
  s32 width;
  f32 frame_lines;
  s32 height;
  f32 field_rate;
  s32 safe_x, safe_y;
};
constexpr VideoColumn VIDEO_NTSC = {640.0f, 262.0f, 448.0f, 640, 525.0f, 448, 59.94f, 32, 32};
constexpr VideoColumn VIDEO_PAL = {576.0f, 312.0f, 512.0f, 576, 625.0f, 512, 50.0f, 32, 32};

// 4/3, 16/9 and one unit in the last place below 1/8: the letterbox fraction.
inline f32 aspect_4_3() { return f32_from_bits(0x3faaaaab); }
inline f32 aspect_16_9() { return f32_from_bits(0x3fe38e39); }
inline f32 letterbox_k() { return f32_from_bits(0x3dffffff); }

s32 video_margin_x() { return s32(mem_load32(DISP_SAFE_X)); }
s32 video_margin_y() { return s32(mem_load32(DISP_SAFE_Y)); }

// margin / (4/3) + 0.0 + size * k, truncated.
s32 video_inset(s32 margin, f32 size) {
  const f32 m = fpu_add(fpu_div(fpu_cvt_s(margin), aspect_4_3()), 0.0f);
  return fpu_cvt_w(fpu_add(m, fpu_mul(size, letterbox_k())));
}
// size - the word already stored at `at`, truncated.
s32 video_far_side(f32 size, u32 at) {
  return fpu_cvt_w(fpu_sub(size, fpu_cvt_s(s32(mem_load32(at)))));
}

}  // namespace video_standard_detail

void disp_set_video_standard(GuestContext& c, u8 standard, u8 progressive, s32 aspect_mode) {
  using namespace video_standard_detail;
  mem_store8(DISP_VIDEO_STANDARD, standard);
  mem_store8(DISP_PROGRESSIVE, progressive);
  // Before the new height: aspect mode 2 takes its bar from the previous set-up.
  disp_set_aspect_mode(c, aspect_mode);
  const VideoColumn& v = mem_load8(DISP_VIDEO_STANDARD) == 0 ? VIDEO_NTSC : VIDEO_PAL;
  mem_storef(DISP_WIDTH_F, v.width_f);
  mem_storef(DISP_FIELD_LINES, v.field_lines);
  mem_storef(DISP_HEIGHT_F, v.height_f);
  mem_store32(DISP_FRONT_FORMAT, 0);
  mem_store32(DISP_WIDTH, u32(v.width));
  mem_storef(DISP_FRAME_LINES, v.frame_lines);
  mem_store32(DISP_HEIGHT, u32(v.height));
  mem_storef(DISP_FIELD_RATE, v.field_rate);
  mem_store32(DISP_SAFE_X, u32(v.safe_x));
  mem_store32(DISP_SAFE_Y, u32(v.safe_y));
  mem_store32(DISP_HALF_WIDTH, u32(s32(mem_load32(DISP_WIDTH)) / 2));
  mem_store32(DISP_HALF_HEIGHT, u32(s32(mem_load32(DISP_HEIGHT)) / 2));
  mem_storef(DISP_FRAME_PERIOD, fpu_div(1.0f, fpu_div(mem_loadf(DISP_FIELD_RATE), 2.0f)));
}
GUEST_FUNCTION(disp_set_video_standard, 0x1bd380)

void disp_set_progressive(GuestContext&, u8 flag) { mem_store8(DISP_PROGRESSIVE, flag); }
GUEST_FUNCTION(disp_set_progressive, 0x1bda70)

void disp_set_aspect_mode(GuestContext&, s32 mode) {
  using namespace video_standard_detail;
  mem_store32(DISP_ASPECT_MODE, u32(mode));
  switch (mode) {
    case 0:
    case 1:
      mem_storef(DISP_ASPECT_RATIO, aspect_4_3());
      mem_storef(DISP_ASPECT_SCALE, 1.0f);
      mem_store32(DISP_BAR_HEIGHT, 0);
      break;
    case 2:
      mem_storef(DISP_ASPECT_RATIO, aspect_16_9());
      mem_storef(DISP_ASPECT_SCALE, 1.0f);
      mem_store32(DISP_BAR_HEIGHT,
                  u32(fpu_cvt_w(fpu_mul(mem_loadf(DISP_HEIGHT_F), letterbox_k()))));
      break;
    case 3:  // full-height wide screen: the bar stays as it was
      mem_storef(DISP_ASPECT_RATIO, aspect_16_9());
      mem_storef(DISP_ASPECT_SCALE, 1.0f);
      break;
    case 4:
      mem_storef(DISP_ASPECT_RATIO, aspect_4_3());
      mem_storef(DISP_ASPECT_SCALE, aspect_4_3());
      mem_store32(DISP_BAR_HEIGHT, 0);
      break;
    default:
      break;
  }
}
GUEST_FUNCTION(disp_set_aspect_mode, 0x1be670)

void disp_get_video_metrics(GuestContext&, u32 left, u32 right, u32 top, u32 bottom) {
  using namespace video_standard_detail;
  mem_store32(left, u32(fpu_cvt_w(fpu_cvt_s(video_margin_x()))));
  mem_store32(right, u32(video_far_side(mem_loadf(DISP_WIDTH_F), left)));
  mem_store32(top, u32(fpu_cvt_w(fpu_cvt_s(video_margin_y()))));
  mem_store32(bottom, u32(video_far_side(mem_loadf(DISP_HEIGHT_F), top)));
}
GUEST_FUNCTION(disp_get_video_metrics, 0x1bddc0)

void disp_get_picture_rect(GuestContext&, u32 left, u32 right, u32 top, u32 bottom) {
  using namespace video_standard_detail;
  const f32 w = mem_loadf(DISP_WIDTH_F), h = mem_loadf(DISP_HEIGHT_F);
  switch (s32(mem_load32(DISP_ASPECT_MODE))) {
    case 3:
      mem_store32(left, u32(video_inset(video_margin_x(), w)));
      mem_store32(right, u32(video_far_side(w, left)));
      mem_store32(top, u32(fpu_cvt_w(fpu_cvt_s(video_margin_y()))));
      mem_store32(bottom, u32(video_far_side(h, top)));
      break;
    case 1:
    case 2:
      mem_store32(left, u32(video_inset(video_margin_x(), w)));
      mem_store32(right, u32(video_far_side(w, left)));
      mem_store32(top, u32(video_inset(video_margin_y(), h)));
      mem_store32(bottom, u32(video_far_side(h, top)));
      break;
    case 0:
      mem_store32(left, 0);
      mem_store32(right, u32(fpu_cvt_w(w)));
      mem_store32(top, u32(fpu_cvt_w(fpu_mul(h, letterbox_k()))));
      mem_store32(bottom, u32(video_far_side(h, top)));
      break;
    default:  // mode 4 and others leave the caller's words alone
      break;
  }
}
GUEST_FUNCTION(disp_get_picture_rect, 0x1bdb40)

void disp_get_center_margin(GuestContext&, u32 x, u32 y) {
  using namespace video_standard_detail;
  mem_store32(x, u32(fpu_cvt_w(fpu_add(fpu_div(mem_loadf(DISP_WIDTH_F), 2.0f),
                                       fpu_cvt_s(video_margin_x())))));
  mem_store32(y, u32(fpu_cvt_w(fpu_add(fpu_div(mem_loadf(DISP_HEIGHT_F), 2.0f),
                                       fpu_cvt_s(video_margin_y())))));
}
GUEST_FUNCTION(disp_get_center_margin, 0x1bde10)

u32 disp_get_circuit_blend(GuestContext&) { return mem_load8(DISP_CIRCUIT_BLEND); }
GUEST_FUNCTION(disp_get_circuit_blend, 0x1be490)

}  // namespace guest

// The log overlay of the loading display: a dark gradient over the whole display, the newest
// complete lines of the log ring, the line being written, a status line, the log's pulsing
// progress bar and, while the file-service client reports a load, its status text with a grey
// bar. Every line is queued with console_printf and drawn by the console in font 1.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/system/display_support.h"
#include "guest/system/system.h"

namespace guest {
namespace log_overlay_detail {

using namespace display_support;

// LogRing fields the overlay uses.
constexpr u32 OVL_RING = 0x3bdb50;
constexpr u32 OVL_FLAGS = OVL_RING + 0, OVL_PAGE_TOP = OVL_RING + 12;
constexpr u32 OVL_VISIBLE_LINES = OVL_RING + 32, OVL_COLUMNS = OVL_RING + 36;
constexpr u32 OVL_LINE_HEIGHT = OVL_RING + 40, OVL_PROGRESS = OVL_RING + 44;
constexpr u32 OVL_BLINK = OVL_RING + 48, OVL_TOP_MARGIN = OVL_RING + 52;
constexpr u32 OVL_BOTTOM_MARGIN = OVL_RING + 56, OVL_SLOTS = OVL_RING + 64;
constexpr u8 OVL_FLAG_PROGRESS = 4;
constexpr s32 OVL_LINES = 200, OVL_LINE_BYTES = 128;

constexpr s32 OVL_DEFAULT_LINE_HEIGHT = 10;
constexpr s32 OVL_ROWS_KEPT_FREE = 3;
constexpr u32 OVL_COLUMN_GLYPH = 32;
constexpr s32 OVL_TEXT_X = 16;

// Format texts of the executable.
constexpr u32 OVL_FMT_LINE = 0x373718, OVL_FMT_CURRENT = 0x373720, OVL_FMT_STATUS = 0x373740;
constexpr u32 OVL_FMT_FILE_STATUS = 0x373750;

// The file-service client's status text and its two status words.
constexpr u32 OVL_FILE_STATUS_TEXT = 0x3cde34;

// Colour words of the executable's data, set on first use under their guard bytes.
struct OvlColour {
  u32 word, guard, value;
};
constexpr OvlColour OVL_FILE_BAR_FRAME = {0x373728, 0x399984, 0xff808080};
constexpr OvlColour OVL_FILE_BAR_FILL = {0x373730, 0x399988, 0xff404040};
constexpr OvlColour OVL_BAR_FRAME = {0x373768, 0x39998c, 0xffffffff};
constexpr OvlColour OVL_BAR_INSIDE = {0x373770, 0x399990, 0xff000000};

constexpr u32 OVL_BACKGROUND_TOP = 0xff600000, OVL_BACKGROUND_BOTTOM = 0xff000000;
constexpr u32 OVL_BAR_FILL = 0xffff0000;  // blue, scaled by the pulse

constexpr s32 OVL_BAR_WIDTH = 128, OVL_BAR_HEIGHT = 10, OVL_BAR_GAP_AFTER_TEXT = 6,
              OVL_FILE_BAR_GAP = 10;
constexpr f32 OVL_BAR_FILL_WIDTH = 122.0f;
constexpr f32 OVL_PULSE_BASE = 0.65f;         // 0x3f266666
constexpr f32 OVL_PULSE_RANGE = 0.35000002f;  // 0x3eb33334

u32 ovl_colour(const OvlColour& k) {
  if (mem_load8(k.guard) == 0) {
    mem_store32(k.word, k.value);
    mem_store8(k.guard, 1);
  }
  return k.word;
}

inline s32 ovl_ring_word(u32 a) { return s32(mem_load32(a)); }
inline u32 ovl_slot(s32 line) { return OVL_SLOTS + u32(line * OVL_LINE_BYTES); }

// The bar's top: centred on a line of the given height.
inline s32 ovl_bar_y(GuestContext& c, s32 line_height) {
  return con_last_y(c) + ds_div_s32(line_height - OVL_BAR_HEIGHT, 2);
}

}  // namespace log_overlay_detail

using namespace log_overlay_detail;

void log_layout(GuestContext& c) {
  s32 lh = s32(con_line_height(c));
  if (lh <= 0) lh = OVL_DEFAULT_LINE_HEIGHT;
  mem_store32(OVL_LINE_HEIGHT, u32(lh));
  const s32 height = s32(mem_load32(DISP_HEIGHT));
  s32 visible = 1;
  if (height >= lh)
    visible =
        ds_div_s32(height - ovl_ring_word(OVL_TOP_MARGIN) - ovl_ring_word(OVL_BOTTOM_MARGIN), lh) -
        OVL_ROWS_KEPT_FREE;
  mem_store32(OVL_VISIBLE_LINES, u32(visible));
  const s32 glyph = s32(con_glyph_width(c, OVL_COLUMN_GLYPH));
  mem_store32(OVL_COLUMNS, u32(ds_div_s32(s32(mem_load32(DISP_WIDTH)), glyph)));
}
GUEST_FUNCTION(log_layout, 0x1b9380)

void log_draw(GuestContext& c) {
  rstate_load_defaults(c);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_texture_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_set_blend_preset(c, 1);
  rstate_emit(c);
  log_draw_background(c);
  log_draw_text(c);
  rstate_set_depth_write(c, 1);  // not emitted
}
GUEST_FUNCTION(log_draw, 0x1b9870)

void log_draw_background(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 top = frame.at(0), bottom = frame.at(4);
  mem_store32(top, OVL_BACKGROUND_TOP);
  mem_store32(bottom, OVL_BACKGROUND_BOTTOM);
  draw2d_fill_rect_vgrad(c, 0, 0, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), top,
                         bottom);
}
GUEST_FUNCTION(log_draw_background, 0x1b98e0)

void log_draw_text(GuestContext& c) {
  const s32 lh = ovl_ring_word(OVL_LINE_HEIGHT), top = ovl_ring_word(OVL_TOP_MARGIN);
  const s32 visible = ovl_ring_word(OVL_VISIBLE_LINES);
  // The status line passes no argument of its own: its first variable-argument register still
  // holds the last row's slot, or what it held on entry when no row was drawn.
  u64 carried = reg_u64(c, R_A3);
  s32 i = ovl_ring_word(OVL_PAGE_TOP);
  if (i < 0 || i >= OVL_LINES) i = 0;  // a page top no tick set names no line: the first
  s32 row = 0;
  for (; row < visible; ++row) {
    carried = ovl_slot(i);
    console_printf(c, OVL_TEXT_X, top + row * lh, OVL_FMT_LINE, carried);
    if (++i > OVL_LINES - 1) i = 0;
  }
  const s32 status_y = (visible + 1) * lh + top;
  console_printf(c, OVL_TEXT_X, status_y, OVL_FMT_STATUS, carried);
  const bool progress = (mem_load8(OVL_FLAGS) & OVL_FLAG_PROGRESS) != 0;
  console_printf(c, OVL_TEXT_X, top + row * lh, progress ? OVL_FMT_LINE : OVL_FMT_CURRENT,
                 ovl_slot(i));
  con_fonts_acquire(c);
  con_draw(c, 1.0f);
  log_draw_progress(c);
  if (mem_load8(OVL_FILE_STATUS_TEXT) != 0) {
    GuestFrame frame(c, 16);
    const u32 done = frame.at(0), total = frame.at(4);
    iopcmd_file_status_words(c, done, total);
    console_printf(c, OVL_TEXT_X, status_y + lh, OVL_FMT_FILE_STATUS, OVL_FILE_STATUS_TEXT);
    con_draw(c, 1.0f);
    const s32 x = con_last_x(c) + OVL_FILE_BAR_GAP;
    const s32 y = ovl_bar_y(c, lh);
    log_draw_bar(c, x, y, ovl_colour(OVL_FILE_BAR_FRAME), ovl_colour(OVL_FILE_BAR_FILL),
                 fpu_div(mem_loadf(done), mem_loadf(total)));
  }
  con_fonts_release(c);
}
GUEST_FUNCTION(log_draw_text, 0x1b9920)

void log_draw_progress(GuestContext& c) {
  if ((mem_load8(OVL_FLAGS) & OVL_FLAG_PROGRESS) == 0) return;
  // A triangle wave over one second, smoothed: the brightness runs between 0.65 and 1.0.
  const f32 t = mem_loadf(OVL_BLINK);
  const f32 w = t < 0.5f ? fpu_mul(2.0f, t) : fpu_sub(2.0f, fpu_mul(2.0f, t));
  const f32 s = fpu_mul(fpu_mul(w, w), fpu_sub(3.0f, fpu_mul(2.0f, w)));
  const f32 b = fpu_add(OVL_PULSE_BASE, fpu_mul(OVL_PULSE_RANGE, s));
  GuestFrame frame(c, 16);
  const u32 fill = frame.at(0);
  mem_store32(fill, OVL_BAR_FILL);
  for (u32 k = 0; k < 3; ++k)
    mem_store8(fill + k, u8(ds_f32_to_u32(fpu_mul(fpu_cvt_s(mem_load8(fill + k)), b))));
  const s32 x = con_last_x(c) + OVL_BAR_GAP_AFTER_TEXT;
  const s32 y = ovl_bar_y(c, ovl_ring_word(OVL_LINE_HEIGHT));
  log_draw_bar(c, x, y, ovl_colour(OVL_BAR_FRAME), fill, mem_loadf(OVL_PROGRESS));
}
GUEST_FUNCTION(log_draw_progress, 0x1b9c60)

void log_draw_bar(GuestContext& c, s32 x, s32 y, u32 frame, u32 fill, f32 fraction) {
  draw2d_fill_rect(c, x, y, OVL_BAR_WIDTH, OVL_BAR_HEIGHT, frame);
  draw2d_fill_rect(c, x + 1, y + 1, OVL_BAR_WIDTH - 2, OVL_BAR_HEIGHT - 2, ovl_colour(OVL_BAR_INSIDE));
  draw2d_fill_rect(c, x + 3, y + 2, fpu_cvt_w(fpu_mul(fraction, OVL_BAR_FILL_WIDTH)), 6, fill);
}
GUEST_FUNCTION(log_draw_bar, 0x1b9f40)

}  // namespace guest

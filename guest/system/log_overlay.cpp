// The log overlay of the loading display: a dark gradient over the whole display, the newest
// complete lines of the log ring, the line being written, a status line, the log's pulsing
// progress bar and, while the file-service client reports a load, its status text with a grey
// bar. Every line is queued with console_printf and drawn by the console in font 1.
#include "guest/math/math.h"
#include "guest/system/display_support.h"
#include "guest/system/system.h"

namespace guest {
namespace log_overlay_detail {

using namespace display_support;

// LogRing fields the overlay uses.
constexpr u32 LOG_RING = 0x3bdb50;
constexpr u32 LOG_FLAGS = LOG_RING + 0, LOG_PAGE_TOP = LOG_RING + 12;
constexpr u32 LOG_VISIBLE_LINES = LOG_RING + 32, LOG_COLUMNS = LOG_RING + 36;
constexpr u32 LOG_LINE_HEIGHT = LOG_RING + 40, LOG_PROGRESS = LOG_RING + 44;
constexpr u32 LOG_BLINK = LOG_RING + 48, LOG_TOP_MARGIN = LOG_RING + 52;
constexpr u32 LOG_BOTTOM_MARGIN = LOG_RING + 56, LOG_SLOTS = LOG_RING + 64;
constexpr u8 LOG_FLAG_PROGRESS = 4;
constexpr s32 LOG_LINES = 200, LOG_LINE_BYTES = 128;

constexpr s32 DEFAULT_LINE_HEIGHT = 10;
constexpr s32 ROWS_KEPT_FREE = 3;
constexpr u32 COLUMN_GLYPH = 32;
constexpr s32 TEXT_X = 16;

// Format texts of the executable.
constexpr u32 FMT_LINE = 0x373718, FMT_CURRENT = 0x373720, FMT_STATUS = 0x373740;
constexpr u32 FMT_FILE_STATUS = 0x373750;

// The file-service client's status text and its two status words.
constexpr u32 FILE_STATUS_TEXT = 0x3cde34;

// Colour words of the executable's data, set on first use under their guard bytes.
struct GuardedColour {
  u32 word, guard, value;
};
constexpr GuardedColour FILE_BAR_FRAME = {0x373728, 0x399984, 0xff808080};
constexpr GuardedColour FILE_BAR_FILL = {0x373730, 0x399988, 0xff404040};
constexpr GuardedColour LOG_BAR_FRAME = {0x373768, 0x39998c, 0xffffffff};
constexpr GuardedColour BAR_INSIDE = {0x373770, 0x399990, 0xff000000};

constexpr u32 BACKGROUND_TOP = 0xff600000, BACKGROUND_BOTTOM = 0xff000000;
constexpr u32 LOG_BAR_FILL = 0xffff0000;  // blue, scaled by the pulse

constexpr s32 BAR_WIDTH = 128, BAR_HEIGHT = 10, BAR_GAP_AFTER_TEXT = 6, FILE_BAR_GAP = 10;
constexpr f32 BAR_FILL_WIDTH = 122.0f;
constexpr f32 PULSE_BASE = 0.65f;         // 0x3f266666
constexpr f32 PULSE_RANGE = 0.35000002f;  // 0x3eb33334

u32 colour(const GuardedColour& k) {
  if (mem_load8(k.guard) == 0) {
    mem_store32(k.word, k.value);
    mem_store8(k.guard, 1);
  }
  return k.word;
}

inline s32 ring_word(u32 a) { return s32(mem_load32(a)); }
inline u32 log_slot(s32 line) { return LOG_SLOTS + u32(line * LOG_LINE_BYTES); }

// The bar's top: centred on a line of the given height.
inline s32 bar_y(GuestContext& c, s32 line_height) {
  return con_last_y(c) + div_s32(line_height - BAR_HEIGHT, 2);
}

}  // namespace log_overlay_detail

using namespace log_overlay_detail;

void log_layout(GuestContext& c) {
  s32 lh = s32(con_line_height(c));
  if (lh <= 0) lh = DEFAULT_LINE_HEIGHT;
  mem_store32(LOG_LINE_HEIGHT, u32(lh));
  const s32 height = s32(mem_load32(DISP_HEIGHT));
  s32 visible = 1;
  if (height >= lh)
    visible = div_s32(height - ring_word(LOG_TOP_MARGIN) - ring_word(LOG_BOTTOM_MARGIN), lh) -
              ROWS_KEPT_FREE;
  mem_store32(LOG_VISIBLE_LINES, u32(visible));
  const s32 glyph = s32(con_glyph_width(c, COLUMN_GLYPH));
  mem_store32(LOG_COLUMNS, u32(div_s32(s32(mem_load32(DISP_WIDTH)), glyph)));
}
GUEST_FUNCTION(log_layout, 0x1b9380)

void log_draw(GuestContext& c) {
  ps2_invoke(c, RSTATE_LOAD_DEFAULTS);
  ps2_invoke(c, RSTATE_SET_DEPTH_TEST, u32(1));
  ps2_invoke(c, RSTATE_SET_DEPTH_WRITE, u32(0));
  ps2_invoke(c, RSTATE_SET_TEXTURE_ENABLE, u32(0));
  ps2_invoke(c, RSTATE_SET_BLEND_ENABLE, u32(1));
  ps2_invoke(c, RSTATE_SET_BLEND_PRESET, u32(1));
  ps2_invoke(c, RSTATE_EMIT);
  log_draw_background(c);
  log_draw_text(c);
  ps2_invoke(c, RSTATE_SET_DEPTH_WRITE, u32(1));  // not emitted
}
GUEST_FUNCTION(log_draw, 0x1b9870)

void log_draw_background(GuestContext& c) {
  GuestFrame frame(c, 16);
  const u32 top = frame.at(0), bottom = frame.at(4);
  mem_store32(top, BACKGROUND_TOP);
  mem_store32(bottom, BACKGROUND_BOTTOM);
  ps2_invoke(c, DRAW2D_FILL_RECT_VGRAD, u32(0), u32(0), mem_load32(DISP_WIDTH),
             mem_load32(DISP_HEIGHT), top, bottom);
}
GUEST_FUNCTION(log_draw_background, 0x1b98e0)

void log_draw_text(GuestContext& c) {
  const s32 lh = ring_word(LOG_LINE_HEIGHT), top = ring_word(LOG_TOP_MARGIN);
  const s32 visible = ring_word(LOG_VISIBLE_LINES);
  // The status line passes no argument of its own: its first variable-argument register still
  // holds the last row's slot, or what it held on entry when no row was drawn.
  u64 carried = reg_u64(c, R_A3);
  s32 i = ring_word(LOG_PAGE_TOP);
  s32 row = 0;
  for (; row < visible; ++row) {
    carried = log_slot(i);
    console_printf(c, TEXT_X, top + row * lh, FMT_LINE, carried);
    if (++i > LOG_LINES - 1) i = 0;
  }
  const s32 status_y = (visible + 1) * lh + top;
  console_printf(c, TEXT_X, status_y, FMT_STATUS, carried);
  const bool progress = (mem_load8(LOG_FLAGS) & LOG_FLAG_PROGRESS) != 0;
  console_printf(c, TEXT_X, top + row * lh, progress ? FMT_LINE : FMT_CURRENT, log_slot(i));
  con_fonts_acquire(c);
  con_draw(c, 1.0f);
  log_draw_progress(c);
  if (mem_load8(FILE_STATUS_TEXT) != 0) {
    GuestFrame frame(c, 16);
    const u32 done = frame.at(0), total = frame.at(4);
    ps2_invoke(c, IOPCMD_FILE_STATUS_WORDS, done, total);
    console_printf(c, TEXT_X, status_y + lh, FMT_FILE_STATUS, FILE_STATUS_TEXT);
    con_draw(c, 1.0f);
    const s32 x = con_last_x(c) + FILE_BAR_GAP;
    const s32 y = bar_y(c, lh);
    log_draw_bar(c, x, y, colour(FILE_BAR_FRAME), colour(FILE_BAR_FILL),
                 fpu_div(mem_loadf(done), mem_loadf(total)));
  }
  con_fonts_release(c);
}
GUEST_FUNCTION(log_draw_text, 0x1b9920)

void log_draw_progress(GuestContext& c) {
  if ((mem_load8(LOG_FLAGS) & LOG_FLAG_PROGRESS) == 0) return;
  // A triangle wave over one second, smoothed: the brightness runs between 0.65 and 1.0.
  const f32 t = mem_loadf(LOG_BLINK);
  const f32 w = t < 0.5f ? fpu_mul(2.0f, t) : fpu_sub(2.0f, fpu_mul(2.0f, t));
  const f32 s = fpu_mul(fpu_mul(w, w), fpu_sub(3.0f, fpu_mul(2.0f, w)));
  const f32 b = fpu_add(PULSE_BASE, fpu_mul(PULSE_RANGE, s));
  GuestFrame frame(c, 16);
  const u32 fill = frame.at(0);
  mem_store32(fill, LOG_BAR_FILL);
  for (u32 k = 0; k < 3; ++k)
    mem_store8(fill + k, u8(f32_to_u32_trunc(fpu_mul(fpu_cvt_s(mem_load8(fill + k)), b))));
  const s32 x = con_last_x(c) + BAR_GAP_AFTER_TEXT;
  const s32 y = bar_y(c, ring_word(LOG_LINE_HEIGHT));
  log_draw_bar(c, x, y, colour(LOG_BAR_FRAME), fill, mem_loadf(LOG_PROGRESS));
}
GUEST_FUNCTION(log_draw_progress, 0x1b9c60)

void log_draw_bar(GuestContext& c, s32 x, s32 y, u32 frame, u32 fill, f32 fraction) {
  ps2_invoke(c, DRAW2D_FILL_RECT, x, y, BAR_WIDTH, BAR_HEIGHT, frame);
  ps2_invoke(c, DRAW2D_FILL_RECT, x + 1, y + 1, BAR_WIDTH - 2, BAR_HEIGHT - 2, colour(BAR_INSIDE));
  ps2_invoke(c, DRAW2D_FILL_RECT, x + 3, y + 2, fpu_cvt_w(fpu_mul(fraction, BAR_FILL_WIDTH)), 6, fill);
}
GUEST_FUNCTION(log_draw_bar, 0x1b9f40)

}  // namespace guest

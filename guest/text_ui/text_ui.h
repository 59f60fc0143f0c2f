// Text layout and UI widgets: strings of 16-bit characters, and the text module that lays them
// out and draws them in the game's bitmap fonts (fonts and their texture pages, markup tags and
// the pluggable tag handler, line layout and measurement, glyph sprites).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- strings of 16-bit characters ----
u32 u16str_len(GuestContext& c, u32 s);
void u16str_copy(GuestContext& c, u32 dst, u32 src);
void u16str_copy_n(GuestContext& c, u32 dst, u32 src, s32 n);
void u16str_cat(GuestContext& c, u32 dst, u32 src);
void u16str_cat_cstr(GuestContext& c, u32 dst, u32 src);
void u16str_append_space(GuestContext& c, u32 dst);
void u16str_from_cstr(GuestContext& c, u32 dst, u32 src);
void u16str_to_cstr(GuestContext& c, u32 dst, u32 src);
void u16str_from_int(GuestContext& c, u32 dst, s32 value);
void u16str_cat_int(GuestContext& c, u32 dst, s32 value);
s32 u16str_parse_int(GuestContext& c, u32 cursor_word);
u32 u16char_to_lower(GuestContext& c, u32 ch);
u32 u16str_casecmp(GuestContext& c, u32 a, u32 b);
u32 u16str_ncasecmp(GuestContext& c, u32 a, u32 b, s32 n);

// ---- the text module's state (one record, written by callers by address) ----
constexpr u32 TEXT_STATE = 0x3eecd0;
constexpr u32 TLS_ALIGN_X = 0, TLS_ALIGN_Y = 4, TLS_LINE_COUNT = 8, TLS_CHAR_COUNT = 12,
              TLS_DRAWN = 16, TLS_REVEAL = 20, TLS_FONT_SLOT = 24, TLS_COLOUR = 28,
              TLS_SHADOW_COLOUR = 32, TLS_BOX_X = 36, TLS_BOX_Y = 40, TLS_BOX_W = 44,
              TLS_BOX_H = 48, TLS_SHADOW_X = 52, TLS_SHADOW_Y = 56, TLS_LINES = 60,
              TLS_FONTS = 660, TLS_TAG_HANDLER = 680, TLS_WORD_MODE = 684, TLS_SHADOW_ON = 685,
              TLS_TAG_COLOUR_ON = 686;
constexpr u32 TEXT_MAX_LINES = 50, TEXT_FONT_SLOTS = 5;
// TextLine: width, first character, one past the last.
constexpr u32 TL_WIDTH = 0, TL_START = 4, TL_END = 8, TL_BYTES = 12;
inline u32 text_line(u32 state, u32 i) { return state + TLS_LINES + TL_BYTES * i; }

// Horizontal and vertical alignment codes.
constexpr s32 TEXT_ALIGN_CENTRE = 0, TEXT_ALIGN_RIGHT = 2, TEXT_ALIGN_BOTTOM = 4;

// Module scratch and globals.
constexpr u32 TEXT_TAG_BUFFERS = 0x3ee8d0, TEXT_TAG_BUFFER_BYTES = 256, TEXT_TAG_DEPTH = 0x399bdc;
constexpr u32 TEXT_TAG_LEVELS = 4, TEXT_TAG_CAPACITY = 128;
constexpr u32 TEXT_ICON_PLACE = 0x399bd0, TEXT_ICON_FOUND = 0x399bd4, TEXT_TAG_COLOUR = 0x399bd8;
constexpr u32 TEXT_NULL_GLYPH = 0x3eef80;
constexpr u32 TEXT_SCALE_X = 0x399210, TEXT_SCALE_Y = 0x399214;
constexpr u32 TEXT_DEFAULT_HANDLER = 0x3811b0, TEXT_HANDLER_TABLE = 0x395180;
constexpr u32 TEXT_HANDLER_EXPAND = 12;  // slot of the tag handler's table
// "Empty" marks of the module: never-written engine-heap memory reads as this.
constexpr u32 HEAP_FILL_WORD = 0xbbbbbbbb;

// Tag keywords (16-bit strings of the game's data).
constexpr u32 TAG_EXPAND_MEASURE = 0x3811b8, TAG_EXPAND_DRAW = 0x3811c8, TAG_PLACE = 0x3811e0,
              TAG_PLACE_TOP = 0x3811f8, TAG_PLACE_CENTRE = 0x381200, TAG_PLACE_BOTTOM = 0x381210,
              TAG_COLOUR_RESET = 0x381230, TAG_COLOUR = 0x381240;
// Actions of text_tag_draw.
enum TextTagAction : u32 {
  TAG_ICON = 0,
  TAG_COLOUR_SET = 1,
  TAG_COLOUR_CLEAR = 2,
  TAG_EXPANDED = 3,
  TAG_TOO_DEEP = 4,
  TAG_NOTHING = 5,
};
// Tag flags handed to the handler.
constexpr u32 TAG_FLAG_LINE_START = 1, TAG_FLAG_LINE_END = 2;

// ---- fonts ----
// Font (52 bytes): header, eight glyph pages, icon page, use count, end of the glyph records.
constexpr u32 FONT_HEADER = 0, FONT_PAGES = 4, FONT_ICON_PAGE = 36, FONT_USES = 44,
              FONT_GLYPHS_END = 48, FONT_BYTES = 52, FONT_MAX_PAGES = 8;
// FontHeader: counts, then offsets that font_init turns into addresses.
constexpr u32 FH_GLYPH_COUNT = 8, FH_LINE_HEIGHT = 10, FH_PAGE_COUNT = 12, FH_ICON_COUNT = 14,
              FH_BUCKETS = 16, FH_GLYPHS = 20, FH_ICONS = 24, FH_ICON_IMAGE = 28,
              FH_PAGE_IMAGES = 32, FH_BUCKET_TABLE = 64;
// FontGlyph (28 bytes).
constexpr u32 FG_U0 = 0, FG_V0 = 4, FG_U1 = 8, FG_V1 = 12, FG_HEIGHT = 16, FG_WIDTH = 18,
              FG_PAGE = 19, FG_CODE = 20, FG_X_OFFSET = 22, FG_Y_OFFSET = 23, FG_ADVANCE = 24,
              FG_BYTES = 28;
// FontIcon (84 bytes).
constexpr u32 FI_NAME = 0, FI_WIDTH = 64, FI_HEIGHT = 66, FI_U0 = 68, FI_V0 = 72, FI_U1 = 76,
              FI_V1 = 80, FI_BYTES = 84;
// FontPage (24 bytes) and its tables of virtual operations, in construction order.
constexpr u32 FP_IMAGE = 20, FP_BYTES = 24;
constexpr u32 FONT_PAGE_VT_BASE = 0x3927f0, FONT_PAGE_VT_MID = 0x3927d0, FONT_PAGE_VT = 0x3927b0;

void text_startup(GuestContext& c);
void text_init(GuestContext& c);
u32 text_set_font(GuestContext& c, s32 slot, u32 font);
void text_select_font(GuestContext& c, s32 slot);
u32 text_font_line_height(GuestContext& c, s32 slot);
s32 text_char_advance(GuestContext& c, s32 slot, u32 ch);
u32 text_font_acquire(GuestContext& c, s32 slot);
void text_font_release(GuestContext& c, s32 slot);
u32 font_init(GuestContext& c, u32 font, u32 image, u32 unused);
void font_clear(GuestContext& c, u32 font);
u32 font_find_glyph(GuestContext& c, u32 font, u32 code);
void font_tex_acquire(GuestContext& c, u32 font);
void font_tex_release(GuestContext& c, u32 font);
u32 font_find_icon(GuestContext& c, u32 font, u32 name);
u32 font_icon_page(GuestContext& c, u32 font);

// The font in a slot of the table, and whether a font or header word means "none".
inline u32 text_font_in_slot(s32 slot) { return mem_load32(TEXT_STATE + TLS_FONTS + 4 * u32(slot)); }
inline bool text_absent(u32 word) { return word == 0 || word == HEAP_FILL_WORD; }
// A glyph or icon metric times the horizontal scale, truncated.
inline s32 text_scaled_x(s32 pixels) {
  return fpu_cvt_w(fpu_mul(fpu_cvt_s(pixels), mem_loadf(TEXT_SCALE_X)));
}

// ---- markup tags ----
s32 text_tag_measure(GuestContext& c, u32 cursor_word, u32 font, u32 flags, s32 limit);
u32 text_tag_draw(GuestContext& c, u32 state, u32 tag, u32 font, u32 glyph_pass, u32 flags);
u32 text_tag_default_expand(GuestContext& c, u32 handler, u32 entry, u32 value, s32 length,
                            s32 capacity, u32 flags);
u32 text_tag_handler_dtor(GuestContext& c, u32 object, s32 flags);
// Where the text goes on after the tag that starts at p: past its '}', or at the string's
// terminator when the tag is never closed.
u32 text_tag_after(u32 p);
void text_forget_level();

// ---- layout and measurement ----
u32 text_layout_markup(GuestContext& c, u32 string, s32 slot, s32 width);
void text_reset_layout(GuestContext& c);
void text_layout(GuestContext& c, u32 string);
s32 text_measure(GuestContext& c, s32 slot, u32 string);
u32 text_run_end(GuestContext& c, u32 p);
s32 text_measure_line(GuestContext& c, u32 cursor_word, u32 font, u32 word_mode, s32 limit);
s32 text_measure_run(GuestContext& c, u32 cursor_word, u32 run_end, u32 font, s32 limit,
                     u32 word_mode, u32 line_end);
void text_layout_chars(GuestContext& c, u32 state, u32 font, u32 string);
void text_layout_words(GuestContext& c, u32 state, u32 font, u32 string);
u32 text_is_break_char(GuestContext& c, u32 p);
u32 text_is_line_end(GuestContext& c, u32 p);
u32 text_is_brace(GuestContext& c, u32 p);

// ---- glyph drawing ----
void text_draw(GuestContext& c);
void text_draw_pass(GuestContext& c, u32 state, s32 ox, s32 oy, u32 colour);
void text_draw_line(GuestContext& c, u32 state, u32 font, s32 x, s32 y, u32 line, u32 colour,
                    s32 page, u32 shadow);
void text_draw_glyph(GuestContext& c, u32 state, u32 font, u32 x_word, u32 y_word, u32 ch,
                     u32 colour, s32 page);
void text_draw_icon(GuestContext& c, u32 state, s32 x, s32 y, u32 font, u32 icon, u32 colour);

}  // namespace guest

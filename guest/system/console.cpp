// The on-screen console: text queued at screen positions during a frame and drawn by the frame's
// drawer as one textured sprite per visible character, from the two bitmap fonts in the
// executable. Text carries colour codes in braces, tab stops and a blinking colour. The queue
// (entries, per-font draw lists and a pool of text copies) lives in fixed tables of the
// ConsoleState and is emptied by each draw.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/startup/startup.h"
#include "guest/system/display_support.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace console_detail {

using namespace display_support;

// ConsoleState fields, and their addresses in the one state.
constexpr u32 CON_FONT_BYTES = 8;
constexpr u32 CON_CS_COUNT = 16, CON_CS_FONT = 20, CON_CS_DEPTH = 24, CON_CS_LAST_X = 28,
              CON_CS_LAST_Y = 32;
constexpr u32 CON_CS_STACK = 36, CON_CS_DIGITS = 100;
constexpr u32 CON_CS_LISTS = 148, CON_CS_ENTRIES = 2204, CON_CS_POOL = 4252;
constexpr u32 CON_COUNT = CONSOLE_STATE + CON_CS_COUNT, CON_FONT = CONSOLE_STATE + CON_CS_FONT;
constexpr u32 CON_DEPTH = CONSOLE_STATE + CON_CS_DEPTH, CON_LAST_X = CONSOLE_STATE + CON_CS_LAST_X;
constexpr u32 CON_LAST_Y = CONSOLE_STATE + CON_CS_LAST_Y;
constexpr u32 CON_STACK = CONSOLE_STATE + CON_CS_STACK, CON_DIGITS = CONSOLE_STATE + CON_CS_DIGITS;
constexpr u32 CON_BLINK_TIMER = CONSOLE_STATE + CON_CS_BLINK_TIMER;
constexpr u32 CON_BLINK_PHASE = CONSOLE_STATE + CON_CS_BLINK_PHASE;
constexpr s32 CON_STACK_DEPTH = 16;
constexpr u32 CON_DIGIT_SLOTS = 10;
constexpr u32 CON_FONTS = 2;
constexpr u32 CON_ENTRY_LIMIT = 256;

// ConsoleDrawList: count, then entry addresses.
constexpr u32 CON_LIST_BYTES = 1028, CON_LIST_COUNT = 0, CON_LIST_ENTRIES = 4;
// ConsoleEntry.
constexpr u32 CON_ENTRY_BYTES = 8, CON_ENTRY_X = 0, CON_ENTRY_Y = 2, CON_ENTRY_TEXT = 4;
// ConsoleTextPool: used bytes, then text taken from the top end down.
constexpr u32 CON_POOL_USED = 0, CON_POOL_TEXT = 4, CON_POOL_BYTES = 16384;

// ConsoleFont.
constexpr u32 CON_FONT_IMAGE = 0, CON_FONT_USES = 4;
// FontImage, its glyph table and FontGlyph records.
constexpr u32 CON_IMAGE_LINE_HEIGHT = 10, CON_IMAGE_GLYPH_TABLE = 12, CON_IMAGE_SURFACE = 16;
constexpr u32 CON_TABLE_COUNT = 0, CON_TABLE_GLYPHS = 8;
constexpr u32 CON_GLYPH_BYTES = 20, CON_GLYPH_LEFT = 0, CON_GLYPH_TOP = 4, CON_GLYPH_RIGHT = 8,
              CON_GLYPH_BOTTOM = 12;
constexpr u32 CON_GLYPH_ADVANCE = 16;
constexpr s32 CON_GLYPH_FIRST_CODE = 32;
constexpr u32 CON_BUILTIN_FONT0 = 0x2fef00, CON_BUILTIN_FONT1 = 0x2faa80;

constexpr u32 CON_COLOUR_DEFAULT = 0xfff0f0f0;
constexpr u32 CON_COLOUR_BLINK_HIDDEN = 0x00f0f0f0, CON_COLOUR_BLINK_SHOWN = 0xfff0f0f0;
constexpr f32 CON_BLINK_PERIOD = 0.5f;

// console_printf's frame: the text buffer, then its five argument slots.
constexpr u32 CON_PRINTF_TEXT_BYTES = 168, CON_PRINTF_ARG_SLOTS = 5;

// One glyph: a cnt tag with DIRECT 7, a GIF tag with UV, RGBAQ, XYZF2 for two vertices.
constexpr u32 CON_GLYPH_QWORDS = 7;
constexpr u32 CON_GLYPH_VIF_DIRECT = 0x50000007;
constexpr u64 CON_GLYPH_GIF_TAG = 0x3000000000008002;  // NLOOP 2, EOP, PACKED, NREG 3
constexpr u64 CON_GLYPH_GIF_REGS = 0x413;
constexpr u32 CON_GLYPH_VERTEX_BYTES = 48;
constexpr s32 CON_GS_CENTRE = 2048;
constexpr u32 CON_Z_FAR = 0xffffffff;

constexpr s8 CON_CH_TAB = 9, CON_CH_BLANK = 32, CON_CH_OPEN = '{', CON_CH_CLOSE = '}';
constexpr s32 CON_TAB_STOP = 32;

inline u32 con_font_record(u32 index) { return CONSOLE_STATE + CON_FONT_BYTES * index; }
inline u32 con_draw_list(u32 state, u32 font) {
  return state + CON_CS_LISTS + CON_LIST_BYTES * font;
}
inline u32 con_current_font_record() { return con_font_record(mem_load32(CON_FONT)); }
inline u32 con_font_image(u32 record) { return mem_load32(record + CON_FONT_IMAGE); }
// The glyph table of a font's image; 0 for a font without an image (not loaded yet).
inline u32 con_glyph_table(u32 record) {
  const u32 image = con_font_image(record);
  return image != 0 ? mem_load32(image + CON_IMAGE_GLYPH_TABLE) : 0;
}

// Colour codes by their letter (either case); F, the blinking white, depends on the phase.
struct ConColourCode {
  s8 letter;
  u32 colour;
};
constexpr ConColourCode CON_COLOUR_CODES[] = {
    {'d', 0xff808080}, {'a', 0x20f0f0f0}, {'w', 0xfff0f0f0}, {'c', 0xfff0f000}, {'v', 0xfff000f0},
    {'b', 0xfff00000}, {'g', 0xff00f000}, {'y', 0xff00f0f0}, {'o', 0xff0080f0}, {'r', 0xff2020f0},
};

// The colour of a code letter, 0 when the character is not a colour code.
u32 con_letter_colour(s8 code) {
  const s8 lower = s8(code | 0x20);  // letters only: other characters never reach a letter
  if (lower == 'f')
    return mem_load32(CON_BLINK_PHASE) == 0 ? CON_COLOUR_BLINK_HIDDEN : CON_COLOUR_BLINK_SHOWN;
  for (const ConColourCode& k : CON_COLOUR_CODES)
    if (k.letter == lower) return k.colour;
  return 0;
}

// The colour stack's depth, kept within its 16 entries.
s32 con_depth() { return s32(mem_load32(CON_DEPTH)); }
void con_depth_push() {
  if (con_depth() < CON_STACK_DEPTH - 1) mem_store32(CON_DEPTH, u32(con_depth() + 1));
}
void con_depth_pop() {
  if (con_depth() > 0) mem_store32(CON_DEPTH, u32(con_depth() - 1));
}
inline u32 con_stack_entry(s32 d) { return CON_STACK + 4 * u32(d); }

// Walks one entry's text from x: colour codes, tabs and glyphs (see con_draw).
class ConEntryWalk {
 public:
  ConEntryWalk(GuestContext& c, u32 font, s32 line_height, s32 x, s32 y, f32 alpha)
      : c_(c), font_(font), lh_(line_height), x_(x), y_(y), alpha_(alpha) {}

  void run(u32 p) {
    const f32 right = mem_loadf(DISP_WIDTH_F);
    for (;;) {
      const s8 ch = s8(mem_load8(p));
      if (ch == 0) return;
      if (ch == CON_CH_TAB) {
        x_ += CON_TAB_STOP - (x_ & (CON_TAB_STOP - 1));
        ++p;
        continue;
      }
      if (!(fpu_cvt_s(x_) < right)) return;
      if (ch == CON_CH_CLOSE) {
        if (s8(mem_load8(p + 1)) == CON_CH_CLOSE) {
          draw(CON_CH_CLOSE);
          p += 2;
        } else {
          con_depth_pop();
          p += 1;
        }
        continue;
      }
      if (ch == CON_CH_OPEN) {
        const s8 n = s8(mem_load8(p + 1));
        if (n == CON_CH_OPEN) {
          draw(CON_CH_OPEN);
          p += 2;
          continue;
        }
        con_depth_push();
        if (n >= '0' && n <= '9') {
          mem_store32(con_stack_entry(con_depth()), mem_load32(CON_DIGITS + 4 * u32(n - '0')));
          p += 2;
        } else if (const u32 colour = con_letter_colour(n)) {
          mem_store32(con_stack_entry(con_depth()), colour);
          p += 2;
        } else if (n == CON_CH_CLOSE) {
          con_depth_pop();  // the push is undone; the '}' is looked at next
          p += 1;
        } else if (n == 0) {
          return;  // the depth stays raised
        } else {
          p += 2;
        }
        continue;
      }
      if (ch >= CON_CH_BLANK) draw(ch);  // other control codes and bytes 0x80 up: no advance
      ++p;
    }
  }

 private:
  void draw(s8 ch) {
    mem_store32(CON_LAST_X, u32(x_));
    const u32 g = con_font_glyph(c_, font_, u32(s32(ch)));
    if (g == 0) return;
    const s32 advance = mem_load16(g + CON_GLYPH_ADVANCE);
    if (x_ + advance > 0 && ch != CON_CH_BLANK)
      con_draw_glyph(c_, g, lh_, x_, y_, con_stack_entry(con_depth()), alpha_);
    x_ += advance;
  }

  GuestContext& c_;
  u32 font_;
  s32 lh_, x_, y_;
  f32 alpha_;
};

}  // namespace console_detail

using namespace console_detail;

u32 con_init(GuestContext& c) {
  mem_store32(CON_COUNT, 0);
  mem_store32(CON_FONT, 1);
  mem_store32(CON_STACK, CON_COLOUR_DEFAULT);
  mem_store32(CON_DEPTH, 0);
  for (u32 i = 0; i < CON_DIGIT_SLOTS; ++i) mem_store32(CON_DIGITS + 4 * i, CON_COLOUR_DEFAULT);
  mem_storef(CON_BLINK_TIMER, 0.0f);
  mem_store32(CON_BLINK_PHASE, 0);
  shared_store_zero(c, CONSOLE_STATE + CON_CS_POOL + CON_POOL_USED);  // the pool's reset
  con_clear(c, CONSOLE_STATE);
  con_font_load_builtin(c, 0, 0);
  con_font_load_builtin(c, 1, 0);
  return 1;
}
GUEST_FUNCTION(con_init, 0x1ba1d0)

u32 con_font_load_builtin(GuestContext& c, u32 index, u32 variant) {
  if (variant != 0 || index >= CON_FONTS) return 0;
  con_font_load(c, con_font_record(index), index,
                index == 0 ? CON_BUILTIN_FONT0 : CON_BUILTIN_FONT1);
  return 1;
}
GUEST_FUNCTION(con_font_load_builtin, 0x1ba280)

u32 con_glyph_width(GuestContext& c, u32 index) {
  return con_font_glyph_width(c, con_current_font_record(), index);
}
GUEST_FUNCTION(con_glyph_width, 0x1ba2e0)

u32 con_line_height(GuestContext& c) { return con_font_line_height(c, con_current_font_record()); }
GUEST_FUNCTION(con_line_height, 0x1ba300)

s32 con_display_width(GuestContext&) { return s32(mem_load32(DISP_WIDTH)); }
GUEST_FUNCTION(con_display_width, 0x1ba320)

s32 con_display_height(GuestContext&) { return s32(mem_load32(DISP_HEIGHT)); }
GUEST_FUNCTION(con_display_height, 0x1ba330)

u32 con_colour_slot(GuestContext&, u32 digit) {
  return CON_DIGITS + u32(4 * (s32(s8(digit)) - '0'));
}
GUEST_FUNCTION(con_colour_slot, 0x1ba340)

void con_reset(GuestContext& c) { con_clear(c, CONSOLE_STATE); }
GUEST_FUNCTION(con_reset, 0x1ba370)

// The text is cut to the 167 characters its buffer holds.
void console_printf(GuestContext& c, s32 x, s32 y, u32 format, u64 a3, u64 t0, u64 t1, u64 t2,
                    u64 t3) {
  GuestFrame frame(c, CON_PRINTF_TEXT_BYTES + 8 * CON_PRINTF_ARG_SLOTS);
  const u32 text = frame.at(0), args = frame.at(CON_PRINTF_TEXT_BYTES);
  const u64 slots[CON_PRINTF_ARG_SLOTS] = {a3, t0, t1, t2, t3};
  for (u32 i = 0; i < CON_PRINTF_ARG_SLOTS; ++i) mem_store64(args + 8 * i, slots[i]);
  vsnprintf(c, text, CON_PRINTF_TEXT_BYTES, format, args);
  if (mem_load8(text) == 0) return;
  mem_store32(CON_FONT, 1);
  con_add_text(c, CONSOLE_STATE, u32(x), u32(y), text);
}
GUEST_FUNCTION(console_printf, 0x1ba380)

void console_tick(GuestContext&, f32 step) {
  const f32 timer = fpu_add(mem_loadf(CON_BLINK_TIMER), sys_time_step(step));
  mem_storef(CON_BLINK_TIMER, timer);
  if (timer < CON_BLINK_PERIOD) return;
  mem_storef(CON_BLINK_TIMER, 0.0f);  // the excess is dropped
  mem_store32(CON_BLINK_PHASE, mem_load32(CON_BLINK_PHASE) ^ 1);
}
GUEST_FUNCTION(console_tick, 0x1ba430)

// Nested acquires make the textures resident once.
void con_fonts_acquire(GuestContext& c) {
  for (u32 f = 0; f < CON_FONTS; ++f) {
    const u32 r = con_font_record(f);
    if (mem_load32(r + CON_FONT_IMAGE) != 0 && mem_load32(r + CON_FONT_USES) == 0)
      render_tex_acquire(c, con_font_surface(c, r), TEX_POOL_TRANSIENT, 3, TEX_LEVELS_ALL, 0);
    mem_store32(r + CON_FONT_USES, mem_load32(r + CON_FONT_USES) + 1);
  }
}
GUEST_FUNCTION(con_fonts_acquire, 0x1ba480)

void con_draw(GuestContext& c, f32 alpha) {
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_preset(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_prim_type(c, 6, 1);  // sprites with texel coordinates
  rstate_set_gouraud(c, 1);
  rstate_set_blend_enable(c, 1);
  rstate_emit(c);
  const f32 bottom = mem_loadf(DISP_HEIGHT_F);
  for (u32 f = 0; f < CON_FONTS; ++f) {
    const u32 record = con_font_record(f), list = con_draw_list(CONSOLE_STATE, f);
    const u32 count = mem_load32(list + CON_LIST_COUNT);
    if (count == 0 || mem_load32(record + CON_FONT_IMAGE) == 0) continue;
    render_tex_bind(c, con_font_surface(c, record), 0, 0);
    texstate_set_filter(c, 0, 0);
    texstate_emit(c);
    const s32 lh = s32(con_font_line_height(c, record));
    for (u32 i = 0; i < count && i < CON_ENTRY_LIMIT; ++i) {
      const u32 e = mem_load32(list + CON_LIST_ENTRIES + 4 * i);
      const s32 x = s16(mem_load16(e + CON_ENTRY_X)), y = s16(mem_load16(e + CON_ENTRY_Y));
      if (!(y + lh > 0 && fpu_cvt_s(y) < bottom)) continue;
      ConEntryWalk(c, record, lh, x, y, alpha).run(mem_load32(e + CON_ENTRY_TEXT));
      mem_store32(CON_LAST_Y, u32(y));
    }
  }
  rstate_load_defaults(c);
  rstate_set_depth_write(c, 1);
  rstate_emit(c);
  con_clear(c, CONSOLE_STATE);
}
GUEST_FUNCTION(con_draw, 0x1ba510)

void con_fonts_release(GuestContext& c) {
  for (u32 f = 0; f < CON_FONTS; ++f) {
    const u32 r = con_font_record(f);
    if (mem_load32(r + CON_FONT_IMAGE) == 0 || mem_load32(r + CON_FONT_USES) == 0) continue;
    const u32 uses = mem_load32(r + CON_FONT_USES) - 1;
    mem_store32(r + CON_FONT_USES, uses);
    if (uses == 0) render_tex_release_a(c, con_font_surface(c, r));
  }
}
GUEST_FUNCTION(con_fonts_release, 0x1bab70)

s32 con_last_x(GuestContext&) { return s32(mem_load32(CON_LAST_X)); }
GUEST_FUNCTION(con_last_x, 0x1babf0)

s32 con_last_y(GuestContext&) { return s32(mem_load32(CON_LAST_Y)); }
GUEST_FUNCTION(con_last_y, 0x1bac00)

u32 con_font_construct(GuestContext&, u32 record) {
  mem_store32(record + CON_FONT_IMAGE, 0);
  return record;
}
GUEST_FUNCTION(con_font_construct, 0x1bac10)

// Offsets become addresses; the glyph rectangles' right and bottom become exclusive. Loading an
// image twice would relocate it twice.
u32 con_font_load(GuestContext& c, u32 record, u32, u32 image) {
  mem_store32(image + CON_IMAGE_GLYPH_TABLE, mem_load32(image + CON_IMAGE_GLYPH_TABLE) + image);
  mem_store32(image + CON_IMAGE_SURFACE, mem_load32(image + CON_IMAGE_SURFACE) + image);
  const u32 table = mem_load32(image + CON_IMAGE_GLYPH_TABLE);
  mem_store32(table + CON_TABLE_GLYPHS, mem_load32(table + CON_TABLE_GLYPHS) + image);
  const u32 glyphs = mem_load32(table + CON_TABLE_GLYPHS),
            count = mem_load32(table + CON_TABLE_COUNT);
  for (u32 i = 0; i < count; ++i) {
    const u32 g = glyphs + CON_GLYPH_BYTES * i;
    mem_store32(g + CON_GLYPH_RIGHT, mem_load32(g + CON_GLYPH_RIGHT) + 1);
    mem_store32(g + CON_GLYPH_BOTTOM, mem_load32(g + CON_GLYPH_BOTTOM) + 1);
    guest_back_edge(c, 0x1bac20);
  }
  surface_layout(c, mem_load32(image + CON_IMAGE_SURFACE));
  mem_store32(record + CON_FONT_IMAGE, image);
  mem_store32(record + CON_FONT_USES, 0);
  return 1;
}
GUEST_FUNCTION(con_font_load, 0x1bac20)

// A glyph index past the font's glyphs, or a font without an image, has no width: 0.
u32 con_font_glyph_width(GuestContext&, u32 record, u32 index) {
  const u32 table = con_glyph_table(record);
  if (table == 0 || index >= mem_load32(table + CON_TABLE_COUNT)) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[system] console font %08x: no glyph record %d: no width\n", record, s32(index));
    return 0;
  }
  return mem_load16(mem_load32(table + CON_TABLE_GLYPHS) + CON_GLYPH_BYTES * index +
                    CON_GLYPH_ADVANCE);
}
GUEST_FUNCTION(con_font_glyph_width, 0x1bacc0)

// A font without an image has no lines: 0.
u32 con_font_line_height(GuestContext&, u32 record) {
  const u32 image = con_font_image(record);
  return image != 0 ? mem_load16(image + CON_IMAGE_LINE_HEIGHT) : 0;
}
GUEST_FUNCTION(con_font_line_height, 0x1bacf0)

// Codes below 32 and bytes 0x80 to 0xff have no glyph, nor has a font without an image.
u32 con_font_glyph(GuestContext&, u32 record, u32 ch) {
  const u32 table = con_glyph_table(record);
  if (table == 0) return 0;
  const u32 i = u32(s32(s8(ch)) - CON_GLYPH_FIRST_CODE);
  if (i >= mem_load32(table + CON_TABLE_COUNT)) return 0;
  return mem_load32(table + CON_TABLE_GLYPHS) + CON_GLYPH_BYTES * i;
}
GUEST_FUNCTION(con_font_glyph, 0x1bad00)

// A font without an image has no Surface: 0.
u32 con_font_surface(GuestContext&, u32 record) {
  const u32 image = con_font_image(record);
  return image != 0 ? mem_load32(image + CON_IMAGE_SURFACE) : 0;
}
GUEST_FUNCTION(con_font_surface, 0x1bad40, 0x249fb0)

void con_clear(GuestContext& c, u32 state) {
  mem_store32(state + CON_CS_COUNT, 0);
  mem_store32(state + CON_CS_STACK, CON_COLOUR_DEFAULT);
  mem_store32(state + CON_CS_DEPTH, 0);
  mem_store32(state + CON_CS_FONT, 1);
  shared_store_zero(c, state + CON_CS_POOL + CON_POOL_USED);  // the pool's reset
  mem_store32(con_draw_list(state, 0) + CON_LIST_COUNT, 0);
  mem_store32(con_draw_list(state, 1) + CON_LIST_COUNT, 0);
}
GUEST_FUNCTION(con_clear, 0x1bad50)

// Text beyond the queue's 256 entries or the pool's 16384 bytes is dropped.
void con_add_text(GuestContext& c, u32 state, u32 x, u32 y, u32 text) {
  const u32 count = mem_load32(state + CON_CS_COUNT), font = mem_load32(state + CON_CS_FONT);
  if (count >= CON_ENTRY_LIMIT || font >= CON_FONTS) return;
  const u32 list = con_draw_list(state, font), listed = mem_load32(list + CON_LIST_COUNT);
  const u32 n = strlen(c, text) + 1;
  const u32 pool = state + CON_CS_POOL, used = mem_load32(pool + CON_POOL_USED);
  if (listed >= CON_ENTRY_LIMIT || used > CON_POOL_BYTES || n > CON_POOL_BYTES - used) return;
  const u32 e = state + CON_CS_ENTRIES + CON_ENTRY_BYTES * count;
  mem_store16(e + CON_ENTRY_X, u16(x));
  mem_store16(e + CON_ENTRY_Y, u16(y));
  const u32 copy = con_pool_alloc(c, pool, n);
  mem_store32(e + CON_ENTRY_TEXT, copy);
  memcpy(c, copy, text, n);
  mem_store32(state + CON_CS_COUNT, count + 1);
  mem_store32(list + CON_LIST_ENTRIES + 4 * listed, e);
  mem_store32(list + CON_LIST_COUNT, listed + 1);
}
GUEST_FUNCTION(con_add_text, 0x1bada0)

u32 con_pool_alloc(GuestContext&, u32 pool, u32 n) {
  const u32 used = mem_load32(pool + CON_POOL_USED) + n;
  mem_store32(pool + CON_POOL_USED, used);
  return pool + CON_POOL_TEXT + CON_POOL_BYTES - used;
}
GUEST_FUNCTION(con_pool_alloc, 0x1bae90)

// One sprite from (x, y) to (x + advance, y + height) into the VIF1 packet.
void con_draw_glyph(GuestContext& c, u32 g, s32 height, s32 x, s32 y, u32 colour, f32 alpha) {
  const u32 context = mem_load32(DS_VIF1_PACKET_CONTEXT);
  const u32 d = dmapkt_open_cnt(c, context, CON_GLYPH_QWORDS, 0, CON_GLYPH_VIF_DIRECT);
  mem_store64(d + 0, CON_GLYPH_GIF_TAG);
  mem_store64(d + 8, CON_GLYPH_GIF_REGS);
  const s32 advance = mem_load16(g + CON_GLYPH_ADVANCE);
  const s32 half_w = s32(mem_load32(DISP_WIDTH)) / 2,
            half_h = s32(mem_load32(DISP_HEIGHT)) / 2;
  const u32 alpha_word = ds_f32_to_u32(fpu_mul(fpu_cvt_s(mem_load8(colour + 3)), alpha)) >> 2;
  const s32 cx[2] = {x, x + advance}, cy[2] = {y, y + height};
  const u32 tu[2] = {CON_GLYPH_LEFT, CON_GLYPH_RIGHT}, tv[2] = {CON_GLYPH_TOP, CON_GLYPH_BOTTOM};
  for (u32 k = 0; k < 2; ++k) {
    const u32 v = d + 16 + CON_GLYPH_VERTEX_BYTES * k;
    mem_store32(v + 0, mem_load32(g + tu[k]) * 16);
    mem_store32(v + 4, mem_load32(g + tv[k]) * 16);
    mem_store32(v + 8, 0);
    mem_store32(v + 12, 0);
    mem_store32(v + 16, u32(mem_load8(colour + 0) >> 1));
    mem_store32(v + 20, u32(mem_load8(colour + 1) >> 1));
    mem_store32(v + 24, u32(mem_load8(colour + 2) >> 1));
    mem_store32(v + 28, alpha_word);
    mem_store32(v + 32, u32((cx[k] + CON_GS_CENTRE - half_w) * 16 + 8));
    mem_store32(v + 36, u32((cy[k] + CON_GS_CENTRE - half_h) * 16 + 8));
    mem_store32(v + 40, CON_Z_FAR);
    mem_store32(v + 44, 0);
  }
  dmapkt_close_cnt(c, context, d + 16 + 2 * CON_GLYPH_VERTEX_BYTES);
}
GUEST_FUNCTION(con_draw_glyph, 0x1ba000)

}  // namespace guest

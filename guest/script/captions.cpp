// Timed captions of scenes and movies: each frame the caption that is due on the track's clock
// is picked from the table of the current text variant, kept on screen for its duration (counted
// in frame time from the moment it was picked up) and drawn with the text module in the screen's
// safe area, unless the captions option is off and the caption is not marked to show always.
// A caption table is game data: its captions and their texts are read only inside the bytes
// that hold it.
#include "guest/script/script_internal.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/host/diag.h"

namespace guest {

namespace captions_detail {

constexpr s32 CAP_CAPTION_FONT = 3;
constexpr u32 CAP_VARIANT_1 = 1, CAP_VARIANT_2 = 2;

// Words of other modules.
constexpr u32 CAP_FRAME_TIME_STEP = 0x39992c;
constexpr u32 CAP_DISPLAY_WIDTH = 0x3999b4, CAP_DISPLAY_HEIGHT = 0x3999bc;
constexpr u32 CAP_SAFE_MARGIN_X = 0x3999dc, CAP_SAFE_MARGIN_Y = 0x3999e0;
// The state words of caption_set_state.
constexpr u32 CAP_STATE_BYTE = 0x3992fc, CAP_STATE_FLOAT = 0x3992f8, CAP_STATE_WORD = 0x399edc;
constexpr u32 CAP_STATE_BYTE_2 = 0x399ee0;

constexpr u32 CAP_NARROW_MODE = 2, CAP_NARROW_MARGIN = 64;

inline u32 cap_caption_at(u32 table, u32 i) { return table + CTABLE_CAPTIONS + CAPTION_BYTES * i; }
inline f32 cap_start_of(u32 caption) { return mem_loadf(caption + CAPTION_START); }
inline f32 cap_end_of(u32 caption) { return mem_loadf(caption + CAPTION_END); }

// A caption picked up stays for its full duration.
void cap_pick_up(u32 track, u32 caption) {
  mem_storef(track + CTRACK_REMAINING, fpu_sub(cap_end_of(caption), cap_start_of(caption)));
}

void cap_refuse(u32 table, const char* what, u64 value) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[captions] table %08x refused: %s (%llu), %u bytes hold it\n", table, what,
               (unsigned long long)value, res_bytes_left(table));
}

// The captions of a table: its count, or none for no table and for one whose captions do not
// all lie in the bytes that hold it (its resource's, else its memory region's).
u32 cap_count(u32 table) {
  if (table == 0) return 0;
  const u32 bytes = res_bytes_left(table);
  if (bytes < CTABLE_CAPTIONS) return cap_refuse(table, "header beyond its bytes", bytes), 0;
  const u32 n = mem_load32(table + CTABLE_COUNT);
  if (CTABLE_CAPTIONS + u64(CAPTION_BYTES) * n > bytes)
    return cap_refuse(table, "captions beyond its bytes, count", n), 0;
  return n;
}

// A caption the table does not hold, or whose text starts outside the table's bytes, is not
// drawn.
void cap_draw(GuestContext& c, u32 track, u32 table, u32 i) {
  if (i >= cap_count(table)) return;
  const u32 caption = cap_caption_at(table, i);
  const u32 text = mem_load32(caption + CAPTION_TEXT);
  if (text >= res_bytes_left(table)) return cap_refuse(table, "a text beyond its bytes, at", text);
  caption_draw(c, table + text, mem_load32(track + CTRACK_MODE),
               mem_load32(caption + CAPTION_ALWAYS) != 0 ? 1 : 0);
}

// T in [start, end), as the two comparisons T >= start and T >= end tell it.
inline bool cap_due(u32 caption, f32 time) {
  return time >= cap_start_of(caption) && !(time >= cap_end_of(caption));
}

}  // namespace captions_detail

using namespace captions_detail;

u32 caption_table_select(GuestContext& c, u32 track) {
  u32 table = mem_load32(track + CTRACK_TABLE);
  if (u32(sys_get_mode_id(c)) == CAP_VARIANT_1)
    table = mem_load32(track + CTRACK_TABLE_1);
  else if (u32(sys_get_mode_id(c)) == CAP_VARIANT_2)
    table = mem_load32(track + CTRACK_TABLE_2);
  if (table == 0) table = mem_load32(track + CTRACK_TABLE);
  return table;
}
GUEST_FUNCTION(caption_table_select, 0x24f6c0)

// The index only grows; at most the next caption is looked at once the current one has passed.
void rec_time_update(GuestContext& c, u32 track, u32 mode, f32 time) {
  mem_store32(track + CTRACK_MODE, mode);
  const u32 table = caption_table_select(c, track);
  f32 remaining = mem_loadf(track + CTRACK_REMAINING);
  if (remaining > 0.0f) {
    remaining = fpu_sub(remaining, sys_clock_step(CAP_FRAME_TIME_STEP));
    mem_storef(track + CTRACK_REMAINING, remaining);
    if (remaining > 0.0f) {
      cap_draw(c, track, table, mem_load32(track + CTRACK_INDEX));
      return;
    }
    mem_store32(track + CTRACK_INDEX, mem_load32(track + CTRACK_INDEX) + 1);
  }
  const u32 i = mem_load32(track + CTRACK_INDEX);
  const u32 count = cap_count(table);
  if (i >= count) return;
  const u32 caption = cap_caption_at(table, i);
  if (!(time >= cap_start_of(caption))) return;
  if (!(time >= cap_end_of(caption))) {
    cap_pick_up(track, caption);
    cap_draw(c, track, table, i);
    return;
  }
  mem_store32(track + CTRACK_INDEX, i + 1);
  if (i + 1 == count) return;
  const u32 next = cap_caption_at(table, i + 1);
  if (cap_due(next, time)) {
    cap_pick_up(track, next);
    cap_draw(c, track, table, i + 1);
  }
}
GUEST_FUNCTION(rec_time_update, 0x24f730)

void caption_draw(GuestContext& c, u32 text, u32 mode, u32 force) {
  if (mem_load8(CAPTIONS_OPTION) == 0 && force == 0) return;
  text_font_acquire(c, CAP_CAPTION_FONT);
  const s32 margin_y = s32(mem_load32(CAP_SAFE_MARGIN_Y));
  s32 x = s32(mem_load32(CAP_SAFE_MARGIN_X));
  if (mode >= CAP_NARROW_MODE) x += CAP_NARROW_MARGIN;
  const s32 display_h = s32(mem_load32(CAP_DISPLAY_HEIGHT));
  const s32 height = display_h - 2 * margin_y;
  const s32 width = s32(mem_load32(CAP_DISPLAY_WIDTH)) - 2 * x;
  text_select_font(c, CAP_CAPTION_FONT);
  const u32 t = TEXT_STATE;
  mem_store32(t + TLS_ALIGN_X, 0);
  mem_store32(t + TLS_ALIGN_Y, 4);
  mem_store8(t + TLS_WORD_MODE, 1);
  for (u32 k = 0; k < 4; ++k) mem_store8(t + TLS_SHADOW_COLOUR + k, k == 3 ? 0xff : 0x00);
  mem_store32(t + TLS_SHADOW_X, 2);
  mem_store8(t + TLS_SHADOW_ON, 1);
  mem_store32(t + TLS_BOX_X, u32(x));
  mem_store32(t + TLS_BOX_H, u32(height));
  mem_store32(t + TLS_SHADOW_Y, 1);
  for (u32 k = 0; k < 4; ++k) mem_store8(t + TLS_COLOUR + k, 0xff);
  mem_store32(t + TLS_BOX_Y, u32(display_h - height - margin_y));
  mem_store32(t + TLS_BOX_W, u32(width));
  text_reset_layout(c);
  text_layout(c, text);
  text_draw(c);
  mem_store8(t + TLS_SHADOW_ON, 0);
  text_font_release(c, CAP_CAPTION_FONT);
}
GUEST_FUNCTION(caption_draw, 0x24f520)

void caption_set_state(GuestContext&, u8 state) {
  mem_store8(CAP_STATE_BYTE, state);
  if (state != 0) return;
  mem_store8(CAP_STATE_BYTE_2, 0);
  mem_storef(CAP_STATE_FLOAT, -1.0f);
  mem_store32(CAP_STATE_WORD, 0);
}
GUEST_FUNCTION(caption_set_state, 0x24f8b0)

// The state a level's scenes set is the level's: at its leave the words are a fresh machine's.
void caption_forget_state(GuestContext&) {
  mem_store8(CAP_STATE_BYTE, 0);
  mem_store8(CAP_STATE_BYTE_2, 0);
  mem_storef(CAP_STATE_FLOAT, 0.0f);
  mem_store32(CAP_STATE_WORD, 0);
}

}  // namespace guest

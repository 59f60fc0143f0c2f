// Line layout and measurement: a string cut into at most 50 TextLine records by character or by
// word wrapping at the box width, the width of a string's first line, and the height a string
// takes wrapped at a width. Tags go through the measuring parser.
#include "guest/math/math.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace text_layout_detail {

// Cuts a 16-bit string into line records and works out text widths and heights. text_layout picks
// character or word wrapping; both walk the string once and append records through Lines, whose
// count in the state decides where the next record goes. A second path only measures:
// text_measure_line alternates tags with plain runs, and text_measure_run sizes a run. Tag
// measuring can call text_measure_line again for expanded text, so the two recurse. Successive
// layouts add to the same records until text_reset_layout zeroes the counters.
u16 ch_at(u32 p) { return mem_load16(p); }
bool line_end(u32 p) {
  const u16 ch = ch_at(p);
  return ch == 0 || ch == '\n' || ch == '\\';
}
// Characters a word may end after. Codes 256 to 1023 and from 1280 up break after each character,
// while 1024 to 1279 hold together like letters. The string's terminator is not a break, so
// callers must handle a last word themselves.
bool break_char(u16 ch) {
  return ch == ' ' || ch == '\n' || ch == '\\' || (ch >= 256 && ch <= 1023) || ch >= 1280;
}
// Width is an unsigned byte and suits the last glyph of a line; advance is signed and gives the
// step to the next glyph.
s32 glyph_width(u32 g) { return text_scaled_x(mem_load8(g + FG_WIDTH)); }
s32 glyph_advance(u32 g) { return text_scaled_x(s8(mem_load8(g + FG_ADVANCE))); }

// The glyph the layouts use: the null glyph for controls and backslashes, else the font's (0
// when it has none).
u32 layout_glyph(GuestContext& c, u32 font, u16 ch) {
  // The null glyph's address is not 0, so line controls and the terminator pass the callers' test
  // for a missing glyph and reach the code that closes lines.
  return ch < 32 || ch == '\\' ? TEXT_NULL_GLYPH : font_find_glyph(c, font, ch);
}

// Whether the tag at p is the last thing on its line (its '}' is followed by a line end).
bool tag_ends_line(u32 p) { return line_end(text_tag_after(p)); }

// The lines of one layout call: records appended from the state's line count.
struct Lines {
  u32 state;
  u32 count() const { return mem_load32(state + TLS_LINE_COUNT); }
  u32 current() const { return text_line(state, count()); }
  // Must be tested before open(): with 50 lines counted, current() is state + 60 + 12 * 50 = state
  // + 660, which is the start of the font table.
  bool full() const { return count() >= TEXT_MAX_LINES; }
  s32 width() const { return s32(mem_load32(current() + TL_WIDTH)); }
  void add_width(s32 w) const { mem_store32(current() + TL_WIDTH, u32(width() + w)); }
  // Writes the record just past the counted lines. It joins the layout when close() raises the
  // count, so a line left open is not part of it.
  void open(s32 width, u32 start, u32 end) const {
    const u32 l = current();
    mem_store32(l + TL_WIDTH, u32(width));
    mem_store32(l + TL_START, start);
    mem_store32(l + TL_END, end);
  }
  void close(u32 end) const {
    const u32 l = current();
    mem_store32(l + TL_END, end);
    mem_store32(state + TLS_LINE_COUNT, count() + 1);
    // Counts raw 16-bit units, tag markup included: a range from 0x1000 to 0x100a adds 5.
    const u32 chars = (end - mem_load32(l + TL_START)) / 2;
    mem_store32(state + TLS_CHAR_COUNT, mem_load32(state + TLS_CHAR_COUNT) + chars);
  }
};

// The tag at p measured with no limit; the cursor ends after it.
s32 measure_tag(GuestContext& c, u32& p, u32 font, u32 flags) {
  GuestFrame f(c, 16);
  mem_store32(f.at(0), p);
  // With limit 0 the parser cannot answer -1, so the cursor word is sure to be moved past the tag.
  const s32 w = text_tag_measure(c, f.at(0), font, flags, 0);
  p = mem_load32(f.at(0));
  return w;
}

}  // namespace text_layout_detail

using namespace text_layout_detail;

u32 text_is_break_char(GuestContext&, u32 p) { return break_char(ch_at(p)) ? 1 : 0; }
GUEST_FUNCTION(text_is_break_char, 0x1e4cf0)

u32 text_is_line_end(GuestContext&, u32 p) { return line_end(p) ? 1 : 0; }
GUEST_FUNCTION(text_is_line_end, 0x1e4d50)

u32 text_is_brace(GuestContext&, u32 p) { return ch_at(p) == '{' || ch_at(p) == '}' ? 1 : 0; }
GUEST_FUNCTION(text_is_brace, 0x1e4d80)

u32 text_run_end(GuestContext& c, u32 p) {
  // Without this step the run would be empty and text_measure_line would loop on the same '}'
  // without advancing.
  if (ch_at(p) == '}') p += 2;  // a stray '}' at the run's start is an ordinary character
  while (!line_end(p) && text_is_brace(c, p) == 0) p += 2;
  return p;
}
GUEST_FUNCTION(text_run_end, 0x1e37d0)

void text_reset_layout(GuestContext&) {
  // The line records keep their old contents; the zero count is what drops them.
  for (u32 o : {TLS_LINE_COUNT, TLS_CHAR_COUNT, TLS_REVEAL}) mem_store32(TEXT_STATE + o, 0);
}
GUEST_FUNCTION(text_reset_layout, 0x1e3640)

void text_layout(GuestContext& c, u32 string) {
  const u32 font = text_font_in_slot(s32(mem_load32(TEXT_STATE + TLS_FONT_SLOT)));
  if (mem_load8(TEXT_STATE + TLS_WORD_MODE) == 0)
    text_layout_chars(c, TEXT_STATE, font, string);
  else
    text_layout_words(c, TEXT_STATE, font, string);
  mem_store32(TEXT_TAG_DEPTH, 0);
  // Makes the reveal count cover the characters of the layouts since the last reset, not just this
  // string's.
  mem_store32(TEXT_STATE + TLS_REVEAL, mem_load32(TEXT_STATE + TLS_CHAR_COUNT));
}
GUEST_FUNCTION(text_layout, 0x1e3680)

s32 text_measure(GuestContext& c, s32 slot, u32 string) {
  GuestFrame f(c, 16);
  // The cursor lives in a frame word because measuring moves it; the caller's string address is
  // left alone.
  mem_store32(f.at(0), string);
  return text_measure_line(c, f.at(0), text_font_in_slot(slot), 0, 0);
}
GUEST_FUNCTION(text_measure, 0x1e3790)

s32 text_measure_run(GuestContext& c, u32 cursor_word, u32 run_end, u32 font, s32 limit,
                     u32 word_mode, u32 ends_line) {
  // In word mode sum is the width of whole pieces taken so far and pending that of the piece being
  // read; committed is the address where the accepted pieces end.
  s32 sum = 0, pending = 0;
  u32 p = mem_load32(cursor_word), committed = p;
  for (; p < run_end; p += 2, guest_back_edge(c, 0x1e3990)) {
    const u16 ch = ch_at(p);
    s32 w = 0;
    if (ch >= 32) {
      // A control or a character without a glyph is consumed at zero width.
      if (const u32 g = font_find_glyph(c, font, ch); g != 0)
        w = ends_line != 0 && p + 2 == run_end ? glyph_width(g) : glyph_advance(g);
    }
    if (word_mode == 0) {
      // With a limit of 10 and advances of 4, two characters give 8; the third would make 12, so
      // the cursor stays on it.
      if (limit > 0 && sum + w > limit) {
        if (sum == 0) sum = w, p += 2;  // not even the first piece fits: it is taken whole
        break;
      }
      sum += w;
      continue;
    }
    // Word mode: a piece is committed at a break character or at the run's end.
    pending += w;
    if (!break_char(ch) && p + 2 != run_end) continue;
    // With 3-pixel characters and a limit of 10, "ab " commits 9; "cd" would make 15, so the
    // cursor returns to 'c' and 9 is the result.
    if (limit > 0 && sum + pending > limit) {
      if (sum == 0) sum = pending, committed = p + 2;
      p = committed;
      mem_store32(cursor_word, p);
      return sum;
    }
    sum += pending;
    pending = 0;
    committed = p + 2;
  }
  mem_store32(cursor_word, p);
  return sum;
}
GUEST_FUNCTION(text_measure_run, 0x1e3990)

s32 text_measure_line(GuestContext& c, u32 cursor_word, u32 font, u32 word_mode, s32 limit) {
  u32 flags = TAG_FLAG_LINE_START;
  s32 sum = 0;
  for (;; guest_back_edge(c, 0x1e3820)) {
    const u32 p = mem_load32(cursor_word);
    if (ch_at(p) == '{') {
      // Tested before measuring, because the handler receives the flags during the measurement and
      // the cursor moves then.
      if (tag_ends_line(p)) flags |= TAG_FLAG_LINE_END;
      const s32 w = text_tag_measure(c, cursor_word, font, flags, 0);
      if (limit > 0 && sum + w > limit) return sum == 0 ? w : sum;
      sum += w;
    } else {
      const u32 end = text_run_end(c, p);
      const bool ends = line_end(end);
      sum += text_measure_run(c, cursor_word, end, font, limit > 0 ? limit - sum : 0, word_mode,
                              ends ? 1 : 0);
      // A cursor short of the run's end means the limit stopped it. At a line end the cursor stays
      // on the control or terminator.
      if (ends || mem_load32(cursor_word) != end) return sum;
    }
    flags &= ~TAG_FLAG_LINE_START;
  }
}
GUEST_FUNCTION(text_measure_line, 0x1e3820)

void text_layout_chars(GuestContext& c, u32 state, u32 font, u32 string) {
  const Lines lines{state};
  if (lines.full()) return;
  const s32 box = s32(mem_load32(state + TLS_BOX_W));
  u32 flags = TAG_FLAG_LINE_START;
  lines.open(0, string, string);
  for (u32 p = string;; guest_back_edge(c, 0x1e3dc0)) {
    const u16 ch = ch_at(p);
    if (ch == '\r') {
      p += 2;
      continue;
    }
    const u32 g = layout_glyph(c, font, ch);
    if (g == 0) {  // no glyph in the font: skipped, but inside the line's range
      p += 2;
      continue;
    }
    if (ch == '{') {
      if (tag_ends_line(p)) flags |= TAG_FLAG_LINE_END;
      lines.add_width(measure_tag(c, p, font, flags));
      flags &= ~TAG_FLAG_LINE_START;
      continue;
    }
    flags &= ~TAG_FLAG_LINE_START;
    if (ch == 0 || ch == '\n' || ch == '\\') {
      // An empty string also gets here and so yields one empty line, unlike word wrapping.
      lines.close(p);
      if (ch == 0 || lines.full()) return;
      // For "A\nB" the ranges hold 1 and 2 characters, and the character count becomes 3.
      lines.open(0, p, p);  // the line control stays in the next line's range
      p += 2;
      continue;
    }
    // A line may fill the box exactly. With a box of 100, a line at 95 and a glyph 8 wide, 103 is
    // too much, so the glyph starts the next line.
    if (box < lines.width() + s32(mem_load8(g + FG_WIDTH))) {
      lines.close(p);
      if (lines.full()) return;
      lines.open(glyph_advance(g), p, p);
    } else if (ch_at(p + 2) == 0) {
      lines.add_width(text_scaled_x(s8(mem_load8(g + FG_WIDTH))));
    } else {
      lines.add_width(glyph_advance(g));
    }
    p += 2;
  }
}
GUEST_FUNCTION(text_layout_chars, 0x1e3dc0)

void text_layout_words(GuestContext& c, u32 state, u32 font, u32 string) {
  const Lines lines{state};
  if (lines.full()) return;
  const s32 box = s32(mem_load32(state + TLS_BOX_W));
  u32 flags = TAG_FLAG_LINE_START;  // bit 0 stays set in word wrapping
  lines.open(0, string, string);
  // The line opened above stays uncounted, so an empty string adds none.
  if (ch_at(string) == 0) return;
  s32 pending = 0;
  u32 word_start = string, p = string;
  for (u16 ch = ch_at(p); ch != 0; ch = ch_at(p), guest_back_edge(c, 0x1e4040)) {
    if (ch == '\r') {
      p += 2;
      continue;
    }
    const u32 g = ch == '{' ? 0 : layout_glyph(c, font, ch);
    if (ch != '{' && g == 0) {
      p += 2;
      continue;
    }
    if (break_char(ch) || ch == '{') {
      // A line with no width yet takes its first word even when that is wider than the box, since
      // moving it down would gain nothing.
      if (lines.width() != 0) {
        s32 extra;
        if (ch == '{') {
          u32 q = p;  // measured, then the cursor goes back to the '{'
          extra = measure_tag(c, q, font, flags);
        } else {
          extra = glyph_width(g);
        }
        if (box < lines.width() + pending + extra) {
          lines.close(word_start);
          if (lines.full()) return;
          lines.open(0, word_start, word_start);
        }
      }
      lines.add_width(pending);
      pending = 0;
      word_start = ch == '{' ? p : p + 2;
    }
    if (ch == '{') {
      if (tag_ends_line(p)) flags |= TAG_FLAG_LINE_END;
      lines.add_width(measure_tag(c, p, font, flags));
      word_start = p;
    } else if (ch == '\n' || ch == '\\') {
      lines.close(p);
      if (lines.full()) return;
      // Here the control belongs to neither line, whereas character wrapping keeps it in the next
      // line's range.
      lines.open(0, p + 2, p + 2);
      pending = 0;
      p += 2;
      word_start = p;
    } else {
      pending += line_end(p + 2) ? glyph_width(g) : glyph_advance(g);
      p += 2;
    }
  }
  // Text that ends in a line control leaves nothing waiting, so no empty last line is added.
  if ((lines.width() == 0 && pending == 0) || lines.full()) return;
  if (lines.width() != 0 && box < lines.width() + pending) {
    lines.close(word_start);
    if (lines.full()) return;
    lines.open(pending, word_start, p);
    lines.close(p);
  } else {
    lines.add_width(pending);
    lines.close(p);
  }
}
GUEST_FUNCTION(text_layout_words, 0x1e4040)

u32 text_layout_markup(GuestContext& c, u32 string, s32 slot, s32 width) {
  const u32 lh = text_font_line_height(c, slot);
  if (width <= 0) return lh;
  const u32 font = text_font_in_slot(slot);
  u32 flags = TAG_FLAG_LINE_START, lines = 0;
  s32 line = 0, pending = 0;
  for (u32 p = string; ch_at(p) != 0; guest_back_edge(c, 0x1e3280)) {
    const u16 ch = ch_at(p);
    if (ch == '\r' || ch == '\n' || ch == '\\') {
      ++lines;  // the widths carry over a forced break
      flags = TAG_FLAG_LINE_START;
      p += 2;
      continue;
    }
    if (ch == '{') {
      line += pending;
      // The word before the tag is settled first, so that the tag gets the room left on the right
      // line.
      if (line > width) ++lines, line = pending;
      pending = 0;
      if (tag_ends_line(p)) flags |= TAG_FLAG_LINE_END;
      GuestFrame f(c, 16);
      mem_store32(f.at(0), p);
      const s32 w = text_tag_measure(c, f.at(0), font, flags, width - line);
      // On -1 the parser leaves the cursor word untouched, so the second call measures the same
      // tag, now without a limit, as the start of a new line.
      if (w == -1) {
        ++lines;
        line = text_tag_measure(c, f.at(0), font, flags, 0);
      } else {
        line += w;
      }
      p = mem_load32(f.at(0));
    } else {
      const s32 a = text_char_advance(c, slot, ch);
      if (break_char(ch)) {
        line += pending + a;
        if (line > width) ++lines, line = pending + a;
        pending = 0;
      } else {
        pending += a;
      }
      p += 2;
    }
    flags &= ~TAG_FLAG_LINE_START;
  }
  if (line > 0 || pending > 0) ++lines;
  if (line > 0 && pending > 0 && line + pending > width) ++lines;
  return lines * lh;
}
GUEST_FUNCTION(text_layout_markup, 0x1e3280)

}  // namespace guest

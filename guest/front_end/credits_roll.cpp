// CreditsRoll: lines from one string bank (markers '0' to '2' switch the font of the lines after
// them) scrolled up through a clipped box; each line is opaque at the box's centre line and
// transparent at its edges.
#include "guest/front_end/credits_roll.h"

#include <cmath>

#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace credits_roll_detail {

// Keeps a window of lines, given by a first index and a visible count, that moves down the loaded
// list as the roll scrolls. An update uses up the lead-in, the gap above the first line, before
// lines start leaving at the top, while a separate countdown lets lines join at the bottom.
// Drawing walks the same window without moving it. Heights are measured afresh through the shared
// text state, so a measurement overwrites the text box set there. When the last line has left, the
// roll rewinds and starts again.
constexpr u16 FIRST_MARKER = u'0', LAST_MARKER = u'2';
constexpr u32 LOADED_COLOUR = 0xffffffff;
constexpr s32 LEVELS = 3;
// Lines one scrolling step may pass: a huge frame time against short lines would otherwise go
// round the roll without end.
constexpr u32 MAX_STEP_LINES = 4096;


}  // namespace credits_roll_detail

using namespace credits_roll_detail;

u32 roll_ctor(GuestContext& c, u32 roll) {
  ui_element_init(roll);
  mem_store32(roll + UE_VTABLE, CREDITS_ROLL_VT);
  mem_store32(roll + CR_LINE_COUNT, 0);
  roll_rewind(c, roll);
  return roll;
}
GUEST_FUNCTION(roll_ctor, 0x1e9850)

void roll_rewind(GuestContext&, u32 roll) {
  // A lead-in of the full box height puts the first line at the bottom edge, so the box height has
  // to be set by now.
  mem_storef(roll + CR_LEAD_IN, fpu_cvt_s(ui_s32(roll + CR_BOX_H)));
  mem_storef(roll + CR_TOP_OFFSET, 0.0f);
  mem_storef(roll + CR_REVEAL_LEFT, 0.0f);
  for (u32 f : {CR_VISIBLE, CR_FIRST, CR_ZERO}) mem_store32(roll + f, 0);
}
GUEST_FUNCTION(roll_rewind, 0x1e98d0)

void roll_set_size(GuestContext&, u32 roll, s32 w, s32 h) {
  mem_store32(roll + CR_BOX_W, u32(w));
  mem_store32(roll + CR_BOX_H, u32(h));
  // The lead-in follows the new height, but the first and visible lines stay as they are, so the
  // size belongs before the scrolling starts.
  mem_storef(roll + CR_LEAD_IN, fpu_cvt_s(h));
}
GUEST_FUNCTION(roll_set_size, 0x1e9900)

void roll_load_lines(GuestContext& c, u32 roll, s32 bank) {
  // Loading leaves the scroll position alone. A rewind belongs before it, not after, because
  // rewinding clears the reveal countdown that the first line sets below.
  mem_store32(roll + CR_BANK, u32(bank));
  mem_store32(roll + CR_LINE_COUNT, 0);
  s32 level = 0;
  for (u32 id = 1;; ++id) {
    const u32 s = ui_string_find(c, bank, id);
    // Ids run from 1 without gaps: the first one missing ends the list.
    if (s == 0) return;
    const u16 first = mem_load16(s);
    // Only the first character is tested, so a text such as "1999" would also be taken as a
    // marker: it selects level 1 and is not shown.
    if (first >= FIRST_MARKER && first <= LAST_MARKER) {
      level = first - FIRST_MARKER;
      continue;
    }
    const s32 n = ui_s32(roll + CR_LINE_COUNT);
    const u32 line = roll_line(roll, n);
    mem_store32(line + CRL_LEVEL, u32(level));
    mem_store32(line + CRL_COLOUR, LOADED_COLOUR);
    // The line keeps the string's address, not a copy, so the bank's text must stay in place while
    // the roll is in use.
    mem_store32(line + CRL_STRING, s);
    mem_store32(roll + CR_LINE_COUNT, u32(n + 1));
    if (n == 0) mem_storef(roll + CR_REVEAL_LEFT, fpu_cvt_s(roll_line_height(c, roll, line)));
    if (u32(n + 1) >= CR_MAX_LINES) return;
  }
}
GUEST_FUNCTION(roll_load_lines, 0x1e9920)

void roll_set_speed(GuestContext&, u32 roll, f32 speed) { mem_storef(roll + CR_SPEED, speed); }
GUEST_FUNCTION(roll_set_speed, 0x1e9a60)

void roll_update(GuestContext& c, u32 roll, f32 dt) {
  const f32 step = fpu_mul(dt, mem_loadf(roll + CR_SPEED));
  if (mem_loadf(roll + CR_LEAD_IN) <= 0.0f) {
    roll_scroll_top(c, roll, step);
  } else {
    const f32 lead_in = fpu_sub(mem_loadf(roll + CR_LEAD_IN), step);
    mem_storef(roll + CR_LEAD_IN, lead_in);
    // The lead-in takes its share first and the excess moves the top: with 3 left and a step of 5,
    // the top scrolls by 2.
    if (lead_in < 0.0f) roll_scroll_top(c, roll, -lead_in);
  }
  // This runs during the lead-in too, since lines must join at the bottom long before the first
  // one reaches the top.
  roll_reveal_bottom(c, roll, step);
}
GUEST_FUNCTION(roll_update, 0x1e9a70)

void roll_draw(GuestContext& c, u32 roll) {
  mem_store32(TEXT_STATE + TLS_DRAWN, 0);
  mem_store32(TEXT_STATE + TLS_REVEAL, 0);
  mem_store8(TEXT_STATE + TLS_WORD_MODE, 1);
  const s32 x = ui_s32(roll + UE_X), y = ui_s32(roll + UE_Y);
  const s32 box_w = ui_s32(roll + CR_BOX_W), box_h = ui_s32(roll + CR_BOX_H);
  const f32 half = fpu_div(fpu_cvt_s(box_h), 2.0f), centre = fpu_add(fpu_cvt_s(y), half);
  draw2d_set_clip(c, x, y, x + box_w, y + box_h);
  const f32 element_alpha = mem_loadf(roll + UE_ALPHA);
  const s32 first = ui_s32(roll + CR_FIRST), visible = ui_s32(roll + CR_VISIBLE);
  // One pass per font, so each font is acquired once per draw. Every pass still visits all visible
  // lines, because the heights of the other fonts' lines are needed to advance the position.
  for (s32 pass = 0; pass < LEVELS; ++pass) {
    text_select_font(c, pass);
    text_font_acquire(c, pass);
    f32 ly = fpu_sub(fpu_add(fpu_cvt_s(y), mem_loadf(roll + CR_LEAD_IN)), mem_loadf(roll + CR_TOP_OFFSET));
    for (s32 i = first; i < first + visible && u32(i - first) < CR_MAX_LINES; ++i) {
      const u32 line = roll_line(roll, i);
      // Measured before the box is filled in below, because roll_line_height overwrites the same
      // box fields.
      const s32 h = roll_line_height(c, roll, line);
      if (ui_s32(line + CRL_LEVEL) == pass) {
        mem_store32(TEXT_STATE + TLS_BOX_X, u32(x));
        mem_store32(TEXT_STATE + TLS_BOX_Y, u32(fpu_cvt_w(ly)));
        mem_store32(TEXT_STATE + TLS_BOX_W, u32(box_w));
        mem_store32(TEXT_STATE + TLS_BOX_H, u32(h));
        // The distance is taken from the line's top to the centre. With the box at y 100 and 200
        // high, the centre is 200 and half is 100: a line at 150 gets 0.5, one at 300 gets 0.
        // Lines beyond the edges go negative and are clamped.
        f32 f = fpu_sub(1.0f, fpu_div(std::fabs(fpu_sub(centre, ly)), half));
        f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
        const u8 alpha = ui_scale_byte(ui_scale_byte(mem_load8(line + CRL_COLOUR + 3), element_alpha), f);
        mem_store32(TEXT_STATE + TLS_COLOUR, mem_load32(line + CRL_COLOUR));
        // Stored after the whole colour word, which would otherwise put the unfaded alpha back.
        mem_store8(TEXT_STATE + TLS_COLOUR + 3, alpha);
        if (const u32 s = mem_load32(line + CRL_STRING); s != 0) {
          text_reset_layout(c);
          text_layout(c, s);
          text_draw(c);
        }
      }
      ly = fpu_add(ly, fpu_cvt_s(h));
    }
    text_font_release(c, pass);
  }
  draw2d_reset_clip(c);
}
GUEST_FUNCTION(roll_draw, 0x1e9af0)

// Each pass of the loop is one line leaving at the top; what is left of the step goes on.
void roll_scroll_top(GuestContext& c, u32 roll, f32 d) {
  for (u32 n = 0; n < MAX_STEP_LINES; ++n) {
    // Tested on each pass, so a step that outlasts the last line carries on into the new round.
    if (ui_s32(roll + CR_FIRST) > ui_s32(roll + CR_LINE_COUNT) - 1) roll_rewind(c, roll);
    const f32 top = fpu_add(mem_loadf(roll + CR_TOP_OFFSET), d);
    mem_storef(roll + CR_TOP_OFFSET, top);
    const s32 h = roll_line_height(c, roll, roll_line(roll, ui_s32(roll + CR_FIRST)));
    const f32 rest = fpu_sub(top, fpu_cvt_s(h));
    if (top >= fpu_cvt_s(h)) {
      mem_store32(roll + CR_VISIBLE, u32(ui_s32(roll + CR_VISIBLE) - 1));
      mem_store32(roll + CR_FIRST, u32(ui_s32(roll + CR_FIRST) + 1));
      mem_storef(roll + CR_TOP_OFFSET, 0.0f);
    }
    if (!(rest > 0.0f) || h == 0) return;  // a line of no height would never use the step up
    d = rest;
  }
}
GUEST_FUNCTION(roll_scroll_top, 0x1e9e20)

// Each pass of the loop is one line joining at the bottom; what is left of the step goes on.
void roll_reveal_bottom(GuestContext& c, u32 roll, f32 d) {
  for (u32 n = 0; n < MAX_STEP_LINES; ++n) {
    const f32 left = fpu_sub(mem_loadf(roll + CR_REVEAL_LEFT), d);
    mem_storef(roll + CR_REVEAL_LEFT, left);
    const f32 rest = -left;
    if (left > 0.0f) return;
    const s32 first = ui_s32(roll + CR_FIRST), visible = ui_s32(roll + CR_VISIBLE);
    const s32 count = ui_s32(roll + CR_LINE_COUNT);
    // Measured before the visible count grows, so this is the line that was last until now; its
    // height is the wait for the next joining. With 4 left and a step of 10, a height of 20 is set
    // and the remaining 6 brings it to 14.
    const s32 h = roll_line_height(c, roll, roll_line(roll, first + visible - 1));
    mem_storef(roll + CR_REVEAL_LEFT, fpu_cvt_s(h));
    // The window never reaches past the last loaded line; from then on the countdown runs without
    // adding any.
    if (visible < count && first + visible < count) mem_store32(roll + CR_VISIBLE, u32(visible + 1));
    if (!(rest > 0.0f) || h == 0) return;  // a line of no height would never use the step up
    d = rest;
  }
}
GUEST_FUNCTION(roll_reveal_bottom, 0x1e9f20)

s32 roll_line_height(GuestContext& c, u32 roll, u32 line) {
  const s32 saved = ui_s32(TEXT_STATE + TLS_FONT_SLOT), level = ui_s32(line + CRL_LEVEL);
  text_select_font(c, level);
  const s32 lh = s32(text_font_line_height(c, level));
  mem_store32(TEXT_STATE + TLS_BOX_X, mem_load32(roll + UE_X));
  mem_store32(TEXT_STATE + TLS_BOX_Y, mem_load32(roll + UE_Y));
  // The roll's own width is used, so the text wraps here as it does when drawn.
  mem_store32(TEXT_STATE + TLS_BOX_W, mem_load32(roll + CR_BOX_W));
  mem_store32(TEXT_STATE + TLS_BOX_H, u32(3 * lh));
  text_reset_layout(c);
  s32 lines = 1;
  if (const u32 s = mem_load32(line + CRL_STRING); s != 0) {
    text_layout(c, s);
    lines = ui_s32(TEXT_STATE + TLS_LINE_COUNT);
    // A missing string or an empty layout still counts as one line. A text that wraps to two lines
    // in a font 18 high gives 36.
    if (lines == 0) lines = 1;
  }
  // The caller's font is selected again, which roll_draw relies on in the middle of a pass.
  text_select_font(c, saved);
  return lh * lines;
}
GUEST_FUNCTION(roll_line_height, 0x1e9ff0)

}  // namespace guest

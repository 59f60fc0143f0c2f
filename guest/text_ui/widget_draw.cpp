// UiWidget drawing: the draw entry (render state, the class's frame, fonts, the highlight pulse)
// and everything inside the frame: caption, body text, item rows with their value columns
// (choice text, slider, description, expanded option lists) and the selection arrow.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace widget_draw_detail {

// Phase gained per unit of time step, where a whole pulse runs from 0 to 1.
constexpr f32 PULSE_RATE = 1.1f;
constexpr s32 BODY_MARGIN = 8, ROW_GAP = 4, CAPTION_GAP = 6, ARROW_TIP = 6;
// One segment for each value from 0 to 10. A 7-pixel segment every 9 pixels leaves a gap of 2, so
// the bar spans 10 * 9 + 7 = 97 pixels.
constexpr s32 SLIDER_SEGMENTS = 11, SEGMENT_WIDTH = 7, SEGMENT_STEP = 9;
// Option lists drawn inside option lists: the walk and the nesting are guest data, so bounded.
constexpr s32 OPTION_WALK_LIMIT = 1024, NESTING_LIMIT = 8;
// Depth of option lists being expanded on this thread. It is raised and lowered around the option
// loop in widget_draw_item, so a return added inside that loop would leave it too high for later
// draws.
thread_local s32 item_nesting = 0;

s32 word(u32 at) { return s32(mem_load32(at)); }
// Keeps the low 8 bits and does not clamp, so the input has to lie within 0..255: 256 would store
// 0.
u8 to_byte(f32 v) { return u8(fpu_cvt_w(v)); }
f32 byte_f(u32 at) { return fpu_cvt_s(s32(mem_load8(at))); }

void copy_colour(u32 to, u32 from) {
  for (u32 i = 0; i < 4; ++i) mem_store8(to + i, mem_load8(from + i));
}
// Sets the box in the shared text state. It holds for the layouts and draws that follow until the
// next call replaces it.
void text_box(s32 x, s32 y, s32 width, s32 height) {
  mem_store32(TEXT_STATE + TLS_BOX_X, u32(x));
  mem_store32(TEXT_STATE + TLS_BOX_Y, u32(y));
  mem_store32(TEXT_STATE + TLS_BOX_W, u32(width));
  mem_store32(TEXT_STATE + TLS_BOX_H, u32(height));
}
void word_mode(u8 on) { mem_store8(TEXT_STATE + TLS_WORD_MODE, on); }
s32 layout_lines() { return word(TEXT_STATE + TLS_LINE_COUNT); }

}  // namespace widget_draw_detail

using namespace widget_draw_detail;

// Each byte is read before its own slot is written, so `to` may equal `from`. With scale 0.5 a
// channel of 200 becomes 100; the alpha factor is the fade level times the widget's own alpha.
void widget_scaled_colour(GuestContext& c, u32 w, u32 to, u32 from) {
  const f32 scale = mem_loadf(w + W_SCALE);
  for (u32 i = 0; i < 3; ++i) mem_store8(to + i, to_byte(fpu_mul(byte_f(from + i), scale)));
  mem_store8(to + 3, to_byte(fpu_mul(byte_f(from + 3), widget_get_alpha(c, w))));
}

void widget_draw(GuestContext& c, u32 w, f32 dt) {
  // A fully faded widget leaves before the highlight pulse, so its phase stands still while it is
  // hidden.
  if (fade_get_level(c, w + W_FADE) == 0.0f) return;
  rstate_load_defaults(c);
  rstate_set_viewport(c, word(DISP_WIDTH), word(DISP_HEIGHT), 2);
  rstate_set_blend_preset(c, 1);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_set_texture_enable(c, 0);
  rstate_set_blend_enable(c, 1);
  rstate_emit(c);
  // Called through the widget's table so that a class can draw its own frame. It must come after
  // the render state is set and before the text, which is drawn over it.
  cxx_vcall(c, w, WIDGET_OP_FRAME);
  const s32 caption_font = word(w + W_CAPTION_FONT), item_font = word(w + W_ITEM_FONT);
  text_font_acquire(c, caption_font);
  text_font_acquire(c, item_font);
  text_select_font(c, item_font);
  // Word mode off is the resting state for captions and rows. Code that turns it on for wrapped
  // text turns it off again afterwards.
  word_mode(0);
  mem_store32(TEXT_STATE + TLS_ALIGN_X, 1);  // left
  mem_store32(TEXT_STATE + TLS_ALIGN_Y, 3);  // top
  // Must run before the body is drawn, because the selected row and the slider read the highlight
  // colour stored here.
  widget_pulse_highlight(c, w, w + W_PULSE_PHASE, w + W_HIGHLIGHT, dt);
  widget_draw_body(c, w);
  text_font_release(c, word(w + W_CAPTION_FONT));
  text_font_release(c, word(w + W_ITEM_FONT));
}
GUEST_FUNCTION(widget_draw, 0x1e6180)

f32 widget_get_alpha(GuestContext& c, u32 w) {
  return fpu_mul(fade_get_level(c, w + W_FADE), mem_loadf(w + W_ALPHA));
}
GUEST_FUNCTION(widget_get_alpha, 0x1e6510)

void widget_pulse_highlight(GuestContext&, u32 w, u32 phase_at, u32 colour, f32 dt) {
  // A frozen widget holds the phase at 0.5, the peak of the pulse, where the blend below gives
  // pure W_COLOR4. When the pulse resumes it therefore starts from the colour already shown.
  if (word(w + W_STATE) == UIW_FROZEN) {
    mem_storef(phase_at, 0.5f);
    copy_colour(colour, w + W_COLOR4);
    return;
  }
  f32 phase = fpu_add(mem_loadf(phase_at), fpu_mul(sys_time_step(dt), PULSE_RATE));
  if (phase > 1.0f) phase = 0.0f;  // restarts, no wrap by subtraction
  mem_storef(phase_at, phase);
  // A triangle wave: 0 at phase 0, 1 at phase 0.5 and back to 0 at phase 1.
  const f32 tri = phase < 0.5f ? fpu_mul(2.0f, phase)
                               : fpu_sub(1.0f, fpu_mul(2.0f, fpu_sub(phase, 0.5f)));
  // Smoothstep rounds the corners of the triangle, and k then runs from 0.5 to 1. At phase 0.25,
  // tri and s are both 0.5 and k is 0.75, so the colour is three parts W_COLOR4 to one part
  // W_COLOR2.
  const f32 s = fpu_mul(fpu_mul(fpu_sub(3.0f, fpu_mul(2.0f, tri)), tri), tri);
  const f32 k = fpu_add(0.5f, fpu_mul(0.5f, s));
  for (u32 i = 0; i < 3; ++i) {
    const f32 hi = fpu_div(byte_f(w + W_COLOR4 + i), 255.0f);
    const f32 lo = fpu_div(byte_f(w + W_COLOR2 + i), 255.0f);
    const f32 mix = fpu_add(fpu_mul(hi, k), fpu_mul(lo, fpu_sub(1.0f, k)));
    mem_store8(colour + i, to_byte(fpu_mul(mix, 255.0f)));
  }
  // Stored opaque here; the widget's own alpha is applied when the colour is used.
  mem_store8(colour + 3, 255);
}
GUEST_FUNCTION(widget_pulse_highlight, 0x1e7160)

void widget_draw_body(GuestContext& c, u32 w) {
  // The y cursor lives in guest memory because the caption operation and the item rows receive its
  // address and move it down as they draw.
  GuestFrame frame(c, 16);
  const u32 y_at = frame.at(0), caption_colour = frame.at(4), shadow_colour = frame.at(8),
            body_colour = frame.at(12);
  const s32 x = word(w + W_X) + widget_pad_x(c, w);
  mem_store32(y_at, u32(word(w + W_Y) + widget_pad_y(c, w)));
  const s32 caption_lh = s32(text_font_line_height(c, word(w + W_CAPTION_FONT)));
  const s32 inner = widget_inner_width(c, w);
  widget_scaled_colour(c, w, caption_colour, w + W_COLOR1);
  widget_scaled_colour(c, w, shadow_colour, w + W_COLOR7);
  if (mem_load8(w + W_TEXT_SHADOW) != 0) {
    mem_store8(TEXT_STATE + TLS_SHADOW_ON, 1);
    copy_colour(TEXT_STATE + TLS_SHADOW_COLOUR, shadow_colour);
    mem_store32(TEXT_STATE + TLS_SHADOW_X, mem_load32(w + W_SHADOW_DX));
    mem_store32(TEXT_STATE + TLS_SHADOW_Y, mem_load32(w + W_SHADOW_DY));
  }
  // Height taken by the caption. It has to match what the caption operation adds to the y cursor,
  // and it stays 0 when there is no caption.
  s32 used = 0;
  if (mem_load32(w + W_CAPTION) != 0) {
    cxx_vcall(c, w, WIDGET_OP_CAPTION, u32(x), y_at, u32(caption_lh), caption_colour);
    used = caption_lh + widget_caption_gap(c, w);
  }
  // With a height of 200 and a caption line of 20, used is 20 + 6 = 26 and the body box gets 200 -
  // 8 - 26 = 166.
  const s32 available = word(w + W_HEIGHT) - BODY_MARGIN - used;
  const s32 item_lh = s32(text_font_line_height(c, word(w + W_ITEM_FONT)));
  const u32 body = mem_load32(w + W_BODY);
  if (body != 0) {
    widget_scaled_colour(c, w, body_colour, w + W_COLOR2);
    text_select_font(c, word(w + W_ITEM_FONT));
    copy_colour(TEXT_STATE + TLS_COLOUR, body_colour);
    text_box(x, word(y_at), inner, available);
    text_reset_layout(c);
    word_mode(1);
    text_layout(c, body);
    text_draw(c);
    word_mode(0);
    // The line count is the one left by the layout above, so it must be read before another
    // layout. Three lines of 18 move the cursor down 3 * 18 + 8 = 62.
    mem_store32(y_at, u32(word(y_at) + layout_lines() * item_lh + BODY_MARGIN));
  }
  widget_draw_items(c, w, x, y_at, item_lh);
}
GUEST_FUNCTION(widget_draw_body, 0x1e7ec0)

void widget_draw_caption(GuestContext& c, u32 w, s32 x, u32 y_at, s32 lh, u32 colour) {
  text_select_font(c, word(w + W_CAPTION_FONT));
  copy_colour(TEXT_STATE + TLS_COLOUR, colour);
  const s32 margin = widget_caption_margin(c, w);
  // The margin is added to the left edge and taken off the width, so the right edge stays where it
  // was.
  text_box(x + margin, word(y_at), widget_inner_width(c, w) - margin, lh);
  text_reset_layout(c);
  text_layout(c, mem_load32(w + W_CAPTION));
  text_draw(c);
  mem_store32(y_at, u32(word(y_at) + lh + CAPTION_GAP));
}
GUEST_FUNCTION(widget_draw_caption, 0x1e86c0)

void widget_draw_items(GuestContext& c, u32 w, s32 x, u32 y_at, s32 lh) {
  // A centred item is given the middle of the inner width as its x, and widget_draw_item then
  // spreads its box to both sides of that point.
  const s32 centre = x + fpu_cvt_w(fpu_mul(fpu_cvt_s(widget_inner_width(c, w)), 0.5f));
  u32 item = mem_load32(w + W_HEAD);
  // The record is guest data, so the walk stops at the stored count, at the number of cells or at
  // a null link, whichever comes first.
  for (s32 i = 0; i < word(w + W_COUNT) && i < s32(WIDGET_CELLS) && item != 0; ++i) {
    if (mem_loadf(item + UI_DELAY) <= 0.0f) {
      const s32 ax = word(item + UI_HALIGN) == TEXT_ALIGN_CENTRE ? centre : x;
      widget_draw_item(c, w, ax, word(y_at), lh, i == word(w + W_INDEX) ? 1 : 0, item);
    }
    // The cursor moves on for delayed items too. Their rows stay reserved, and the others do not
    // jump when a delay runs out.
    mem_store32(y_at, u32(word(y_at) + lh + ROW_GAP));
    item = mem_load32(item + UI_NEXT);
  }
}
GUEST_FUNCTION(widget_draw_items, 0x1e87d0)

void widget_draw_selection_arrow(GuestContext& c, u32, s32 x, s32 y, u32 colour) {
  // For x = 100 the shaft runs from 94 back to 66, and the head reaches back to 82, 6 pixels above
  // and below. The second pair of head lines lies one pixel further left to thicken it.
  const s32 tip = x - ARROW_TIP;
  draw2d_line(c, tip, y, x - 34, y, colour);
  draw2d_line(c, tip, y, x - 18, y - 6, colour);
  draw2d_line(c, x - 7, y, x - 19, y - 6, colour);
  draw2d_line(c, tip, y, x - 18, y + 6, colour);
  draw2d_line(c, x - 7, y, x - 19, y + 6, colour);
}
GUEST_FUNCTION(widget_draw_selection_arrow, 0x1e8930)

void widget_draw_item(GuestContext& c, u32 w, s32 x, s32 y, s32 lh, u32 selected, u32 item) {
  // Options are drawn through this same function, so a list that contains itself would recurse
  // without end; the depth limit stops it.
  if (item_nesting >= NESTING_LIMIT) return;
  GuestFrame frame(c, 16);
  const u32 colour = frame.at(0);
  // Zero means no fixed position, so an item takes the row position on that axis unless its own
  // coordinate is nonzero.
  if (word(item + UI_ABS_X) != 0) x = word(item + UI_ABS_X);
  if (word(item + UI_ABS_Y) != 0) y = word(item + UI_ABS_Y);
  const s32 kind = word(item + UI_KIND);
  const bool editing = mem_load8(w + W_EDIT_MODE) != 0;
  const s32 indent = word(w + W_INDENT), pad_x = widget_pad_x(c, w);
  // While an edit list is being edited its row gives up the highlight, which moves to the current
  // option drawn further down.
  if (selected == 0 || (kind == UIITEM_EDIT_LIST && editing)) {
    widget_scaled_colour(c, w, colour, w + (mem_load8(item + UI_SELECTABLE) != 0 ? W_COLOR2 : W_COLOR3));
  } else {
    widget_scaled_colour(c, w, colour, w + W_HIGHLIGHT);
    if (mem_load8(w + W_ARROW_ON) != 0) widget_draw_selection_arrow(c, w, x + indent, y + lh / 2, colour);
  }
  const s32 value_column = word(w + W_VALUE_COLUMN), width = word(w + W_WIDTH);
  // Without a value column the text may use the whole width. With a value column at 200, an indent
  // of 20 and padding of 8, the text column is 200 - 20 - 16 = 164 wide.
  const s32 column = (value_column != 0 ? value_column : width) - indent - 2 * pad_x;
  const s32 ilh = s32(text_font_line_height(c, word(w + W_ITEM_FONT)));
  text_select_font(c, word(w + W_ITEM_FONT));
  copy_colour(TEXT_STATE + TLS_COLOUR, colour);
  text_reset_layout(c);
  const s32 halign = word(item + UI_HALIGN), valign = word(item + UI_VALIGN);
  mem_store32(TEXT_STATE + TLS_ALIGN_X, u32(halign));
  mem_store32(TEXT_STATE + TLS_ALIGN_Y, u32(valign));
  // y is an anchor, not always the top: bottom alignment puts the box above it and centre
  // alignment puts it half a line higher.
  const s32 box_y = valign == TEXT_ALIGN_BOTTOM ? y - ilh : valign == TEXT_ALIGN_CENTRE ? y - ilh / 2 : y;
  const s32 left = x + indent;
  // The same idea sideways. A right-aligned box ends at the anchor, and a centred one 164 wide
  // starts 82 to its left.
  const s32 box_x = halign == TEXT_ALIGN_RIGHT ? left - column
                    : halign == TEXT_ALIGN_CENTRE ? left - column / 2 : left;
  text_box(box_x, box_y, column, ilh);
  if (mem_load32(item + UI_TEXT) != 0) text_layout(c, mem_load32(item + UI_TEXT));
  text_draw(c);

  // The value starts at the column offset from x, without the indent. A width of 300 with a column
  // at 200 and padding of 8 leaves 84.
  const s32 vx = x + value_column, vw = width - value_column - 2 * pad_x;
  const u32 current = mem_load32(item + UI_OPT_CURRENT);
  switch (kind) {
    case UIITEM_CYCLE:
      if (current == 0) break;  // no option to show
      text_box(vx, y, vw, ilh);
      text_reset_layout(c);
      text_layout(c, mem_load32(current + UI_TEXT));
      text_draw(c);
      break;
    case UIITEM_SLIDER: widget_draw_slider(c, w, vx, y, word(item + UI_VALUE), selected); break;
    case UIITEM_EDIT_LIST:
    case UIITEM_EDIT_CHOICE: {
      // Options are expanded for the selected row alone.
      if (selected == 0) break;
      u32 option = mem_load32(item + UI_OPT_FIRST);
      ++item_nesting;
      for (s32 i = 0; i < word(item + UI_OPT_COUNT) && i < OPTION_WALK_LIMIT && option != 0; ++i) {
        // An option is highlighted in edit mode alone; before that the options are shown in their
        // plain colours.
        const u32 is_current = option == current && mem_load8(w + W_EDIT_MODE) != 0 ? 1 : 0;
        widget_draw_item(c, w, word(option + UI_ABS_X), word(option + UI_ABS_Y), lh, is_current, option);
        option = mem_load32(option + UI_NEXT);
      }
      --item_nesting;
      break;
    }
    case UIITEM_LIST:
      if (current == 0) break;
      text_box(x, y, vw, ilh);
      text_reset_layout(c);
      word_mode(1);
      text_layout(c, mem_load32(current + UI_TEXT));
      // The height is known only after the layout, so the box is stretched between layout and
      // draw: three lines of 18 give 54.
      mem_store32(TEXT_STATE + TLS_BOX_H, u32(layout_lines() * ilh));
      text_draw(c);
      word_mode(0);
      break;
    default: break;
  }
}
GUEST_FUNCTION(widget_draw_item, 0x1e8a00)

void widget_draw_slider(GuestContext& c, u32 w, s32 x, s32 y, s32 value, u32 selected) {
  GuestFrame frame(c, 16);
  const u32 lit = frame.at(0), dim = frame.at(4), shadow = frame.at(8);
  const s32 ilh = s32(text_font_line_height(c, word(w + W_ITEM_FONT)));
  const s32 height = ilh - 4, top = y + 2;
  // The highlight's alpha serves all three colours, so selected and unselected sliders fade alike.
  const u8 alpha = to_byte(fpu_mul(byte_f(w + W_HIGHLIGHT + 3), widget_get_alpha(c, w)));
  const u32 base = w + (selected != 0 ? W_HIGHLIGHT : W_COLOR2);
  const f32 scale = mem_loadf(w + W_SCALE);
  for (u32 i = 0; i < 3; ++i) {
    mem_store8(lit + i, mem_load8(base + i));
    // Halving each channel gives the unlit shade of the same hue: 200 becomes 100.
    mem_store8(dim + i, u8(mem_load8(base + i) >> 1));
    mem_store8(shadow + i, to_byte(fpu_mul(byte_f(w + W_COLOR7 + i), scale)));
  }
  mem_store8(lit + 3, alpha);
  mem_store8(dim + 3, alpha);
  mem_store8(shadow + 3, alpha);
  const s32 dx = word(w + W_SHADOW_DX), dy = word(w + W_SHADOW_DY);
  for (s32 i = 0; i < SLIDER_SEGMENTS; ++i) {
    draw2d_fill_rect(c, x + dx, top + dy, SEGMENT_WIDTH, height, shadow);
    // One segment is lit, not a filled bar: value 3 lights the fourth, 27 pixels from the left. A
    // value outside 0..10 lights none.
    draw2d_fill_rect(c, x, top, SEGMENT_WIDTH, height, i == value ? lit : dim);
    x += SEGMENT_STEP;
  }
}
GUEST_FUNCTION(widget_draw_slider, 0x1e93d0)

s32 widget_pad_x(GuestContext&, u32 w) { return mem_load8(w + W_FRAME_ON) != 0 ? 8 : 0; }
GUEST_FUNCTION(widget_pad_x, 0x1e9710)

s32 widget_pad_y(GuestContext&, u32 w) { return mem_load8(w + W_FRAME_ON) != 0 ? 3 : 0; }
GUEST_FUNCTION(widget_pad_y, 0x1e9730)

s32 widget_caption_margin(GuestContext&, u32 w) {
  // Without a frame, and with the flag set, the caption shifts by the item indent and so lines up
  // with the item text.
  return mem_load8(w + W_FRAME_ON) == 0 && mem_load8(w + W_CAPTION_MARGIN_ON) != 0 ? word(w + W_INDENT) : 0;
}
GUEST_FUNCTION(widget_caption_margin, 0x1e9750)

s32 widget_inner_width(GuestContext& c, u32 w) { return word(w + W_WIDTH) - 2 * widget_pad_x(c, w); }
GUEST_FUNCTION(widget_inner_width, 0x1e9780)

s32 widget_caption_gap(GuestContext&, u32) { return CAPTION_GAP; }
GUEST_FUNCTION(widget_caption_gap, 0x1e97b0)

}  // namespace guest

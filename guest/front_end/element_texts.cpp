// Text elements: the one routine that draws an element's string with a style and a box, the
// focusable label and the plain caption, the option selector and the level meter.
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/host/diag.h"

namespace guest {
namespace element_texts_detail {

// Pips one meter draws at most: the count is a word of the record, and each pip is a packet.
constexpr s32 MAX_PIPS = 1024;

u32 style_at(u32 styles, u32 state) { return styles + UTS_BYTES * state; }
// The style of the element's focus state, or 0 for a state outside the four the element has
// styles for (another word would name the element's other fields, or memory past it).
u32 state_style(u32 e, u32 styles) {
  const u32 state = mem_load32(e + UE_FOCUS_STATE);
  return state < UI_FOCUS_STATES ? style_at(styles, state) : 0;
}



// The box and the element take the size together (the label's and the caption's set size).
void box_and_element_size(u32 e, u32 box, s32 w, s32 h) {
  mem_store32(box + UTB_W, u32(w));
  mem_store32(box + UTB_H, u32(h));
  mem_store32(e + UE_W, u32(w));
  mem_store32(e + UE_H, u32(h));
}
void box_align(u32 box, s32 horizontal, s32 vertical) {
  mem_store32(box + UTB_ALIGN_X, u32(horizontal));
  mem_store32(box + UTB_ALIGN_Y, u32(vertical));
}
void box_wrap(u32 box, u32 mode) { mem_store8(box + UTB_WORD_MODE, u8(mode)); }

// Relies on the layout of the box: whole words up to the word mode, then that one byte. A word
// field placed after the mode would not be cleared here.
void clear_box(u32 box) {
  for (u32 o = 0; o < UTB_WORD_MODE; o += 4) mem_store32(box + o, 0);
  mem_store8(box + UTB_WORD_MODE, 0);
}

}  // namespace element_texts_detail

using namespace element_texts_detail;

// White at full alpha with both shadow offsets at 0, which ui_text_draw_styled takes as no shadow.
void ui_style_default(u32 style) {
  mem_store32(style + UTS_FONT, 0);
  mem_store32(style + UTS_COLOUR, 0xffffffffu);
  mem_store32(style + UTS_SHADOW_X, 0);
  mem_store32(style + UTS_SHADOW_Y, 0);
  mem_store32(style + UTS_SHADOW_COLOUR, 0);
}

void ui_layout_on_attach(GuestContext& c, u32 e) {
  // Placing comes first, so that the box copies the size the element has after it and not the one
  // before.
  ui_elem_place(c, e);
  mem_store32(e + UTX_BOX + UTB_W, mem_load32(e + UE_W));
  mem_store32(e + UTX_BOX + UTB_H, mem_load32(e + UE_H));
}
GUEST_FUNCTION(ui_layout_on_attach, 0x2926c0)

// A style's font is a script's number: one outside the text module's font table draws nothing
// (one line), as no font of that slot exists.
void ui_text_draw_styled(GuestContext& c, u32 string, s32 x, s32 y, u32 box, u32 style, f32 alpha) {
  const s32 font = ui_s32(style + UTS_FONT);
  if (font < 0 || font >= s32(TEXT_FONT_SLOTS)) {
    // The limiter is static, so all text elements share one allowance and a bad style drawn every
    // frame cannot flood the log. Leaving here, before the font is acquired, also means there is
    // nothing to release.
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[ui] a text style names font %d: its text is not drawn\n", font);
    return;
  }
  // The layout state is shared by all text drawing. It is reset before the stores below, which
  // would otherwise be at risk of being overwritten, and then filled in for this one string.
  text_reset_layout(c);
  text_font_acquire(c, font);  // drawn whatever it answers
  text_select_font(c, font);
  ui_scaled_alpha(TEXT_STATE + TLS_COLOUR, style + UTS_COLOUR, alpha);
  // One nonzero offset is enough to turn the shadow on: 0 and 2 gives a shadow straight below. The
  // flag is written in both cases, so a shadow left on by an earlier text does not carry over.
  if (ui_s32(style + UTS_SHADOW_X) == 0 && ui_s32(style + UTS_SHADOW_Y) == 0) {
    mem_store8(TEXT_STATE + TLS_SHADOW_ON, 0);
  } else {
    mem_store8(TEXT_STATE + TLS_SHADOW_ON, 1);
    // The shadow fades with the same alpha as the text, so the two disappear together.
    ui_scaled_alpha(TEXT_STATE + TLS_SHADOW_COLOUR, style + UTS_SHADOW_COLOUR, alpha);
    mem_store32(TEXT_STATE + TLS_SHADOW_X, mem_load32(style + UTS_SHADOW_X));
    mem_store32(TEXT_STATE + TLS_SHADOW_Y, mem_load32(style + UTS_SHADOW_Y));
  }
  mem_store8(TEXT_STATE + TLS_WORD_MODE, mem_load8(box + UTB_WORD_MODE));
  mem_store32(TEXT_STATE + TLS_ALIGN_X, mem_load32(box + UTB_ALIGN_X));
  mem_store32(TEXT_STATE + TLS_ALIGN_Y, mem_load32(box + UTB_ALIGN_Y));
  // The position comes from the arguments and only the size from the box. This lets ui_choice_draw
  // shift its value without touching the box.
  mem_store32(TEXT_STATE + TLS_BOX_X, u32(x));
  mem_store32(TEXT_STATE + TLS_BOX_Y, u32(y));
  mem_store32(TEXT_STATE + TLS_BOX_W, mem_load32(box + UTB_W));
  mem_store32(TEXT_STATE + TLS_BOX_H, mem_load32(box + UTB_H));
  // Layout must follow all the stores above, since they hold the box, alignment and word mode it
  // is to work with. The font is released only once the text is drawn.
  text_layout(c, string);
  text_draw(c);
  text_font_release(c, font);
}
GUEST_FUNCTION(ui_text_draw_styled, 0x292440)

// ---- UiLabel and UiText ----

void ui_label_draw(GuestContext& c, u32 label, f32) {
  const u32 string = mem_load32(label + ULB_STRING);
  const u32 style = state_style(label, label + ULB_STYLES);
  // Without a string, or in a focus state outside the four styles, the label draws nothing at all.
  if (string == 0 || style == 0) return;
  ui_text_draw_styled(c, string, ui_s32(label + UE_X), ui_s32(label + UE_Y), label + ULB_BOX, style,
                      mem_loadf(label + UE_ALPHA));
}
GUEST_FUNCTION(ui_label_draw, 0x291ab0)

u32 ui_label_input(GuestContext& c, u32 label, u32 bit) {
  // Only confirm is taken. The 0 tells the caller that the label did nothing with the input.
  if (bit != UI_INPUT_CONFIRM) return 0;
  ui_tell_listener(c, label);
  return 1;
}
GUEST_FUNCTION(ui_label_input, 0x291b00)

void ui_label_set_size(GuestContext&, u32 label, s32 w, s32 h) {
  // The size is stored twice: in the box, which the text layout is given, and in the element
  // itself. Changing one alone would let them disagree.
  box_and_element_size(label, label + ULB_BOX, w, h);
}
GUEST_FUNCTION(ui_label_set_size, 0x291b50)

void ui_label_set_align(GuestContext&, u32 label, s32 horizontal, s32 vertical) {
  box_align(label + ULB_BOX, horizontal, vertical);
}
GUEST_FUNCTION(ui_label_set_align, 0x291b70)

void ui_label_set_wrap(GuestContext&, u32 label, u32 mode) {
  box_wrap(label + ULB_BOX, mode);
}
GUEST_FUNCTION(ui_label_set_wrap, 0x291b80)

u32 ui_element_can_focus(GuestContext&, u32 e) { return mem_load32(e + UE_FOCUS_STATE) != 3 ? 1 : 0; }
// One body is bound to four guest addresses, so a change to it reaches every caller of any of
// them. State 3 is the only one that refuses focus; a state beyond the four still answers 1.
GUEST_FUNCTION(ui_element_can_focus, 0x291b90, 0x292160, 0x292430, 0x2937c0)

void ui_text_draw(GuestContext& c, u32 text, f32) {
  const u32 string = mem_load32(text + UTX_STRING);
  if (string == 0) return;
  // A plain text has a single style, so its focus state has no effect on how it looks.
  ui_text_draw_styled(c, string, ui_s32(text + UE_X), ui_s32(text + UE_Y), text + UTX_BOX,
                      text + UTX_STYLE, mem_loadf(text + UE_ALPHA));
}
GUEST_FUNCTION(ui_text_draw, 0x2929d0)

// The text's flag byte is read by the shared byte getter `field_get_b116` (startup.h).

// ---- UiChoice ----

u32 ui_choice_ctor(GuestContext& c, u32 choice) {
  ui_element_init(choice);
  mem_store32(choice + UE_VTABLE, UI_CHOICE_VT);
  // All four caption styles get the defaults, as does the value's own style below. The value's
  // style is a separate copy and follows the captions' only through ui_choice_set_state.
  for (u32 i = 0; i < UI_FOCUS_STATES; ++i) ui_style_default(style_at(choice + UCH_STYLES, i));
  ui_style_default(choice + UCH_VALUE_STYLE);
  clear_box(choice + UCH_VALUE_BOX);
  clear_box(choice + UCH_LABEL_BOX);
  mem_store32(choice + UCH_LABEL, 0);
  ui_choice_clear(c, choice);
  return choice;
}
GUEST_FUNCTION(ui_choice_ctor, 0x291ba0)

u32 ui_choice_clear(GuestContext&, u32 choice) {
  mem_store32(choice + UCH_COUNT, 0);
  mem_store32(choice + UCH_INDEX, 0);
  // Every slot is emptied, not just the first ones up to the count, because ui_choice_draw reads
  // the slot at the index without looking at the count. After a clear, index 0 finds 0 and no
  // value is drawn.
  for (u32 i = 0; i < UCH_OPTION_SLOTS; ++i) mem_store32(choice + UCH_OPTIONS + 4 * i, 0);
  return 1;
}
GUEST_FUNCTION(ui_choice_clear, 0x291ec0)

u32 ui_choice_add(GuestContext&, u32 choice, u32 string) {
  const s32 count = ui_s32(choice + UCH_COUNT);
  // The last slot stays empty; a count outside the slots stores nothing.
  if (string == 0 || count + 1 >= s32(UCH_OPTION_SLOTS) || count < 0) return 0;
  // The slot is filled before the count grows. Only the string's address is kept, so the string
  // must stay in place for as long as the option does. If there were 8 slots, a count of 6 would
  // still store into slot 6, while a count of 7 would be refused.
  mem_store32(choice + UCH_OPTIONS + 4 * u32(count), string);
  mem_store32(choice + UCH_COUNT, u32(count + 1));
  return 1;
}
GUEST_FUNCTION(ui_choice_add, 0x291e70)

u32 ui_node_set_index(GuestContext&, u32 choice, s32 index) {
  // With no options the highest index allowed is -1, so every index is refused and the old one
  // stays. The listener is not told of a change made here, unlike one made through
  // ui_choice_input.
  if (index < 0 || index > ui_s32(choice + UCH_COUNT) - 1) return 0;
  mem_store32(choice + UCH_INDEX, u32(index));
  return 1;
}
GUEST_FUNCTION(ui_node_set_index, 0x291e30)

void ui_choice_draw(GuestContext& c, u32 choice, f32) {
  const s32 x = ui_s32(choice + UE_X), y = ui_s32(choice + UE_Y);
  const f32 alpha = mem_loadf(choice + UE_ALPHA);
  const u32 style = state_style(choice, choice + UCH_STYLES);
  // Only the caption depends on the focus state. In a state without a style the caption is left
  // out, but the value below is still drawn with its own style.
  if (const u32 label = mem_load32(choice + UCH_LABEL); label != 0 && style != 0)
    ui_text_draw_styled(c, label, x, y, choice + UCH_LABEL_BOX, style, alpha);
  // Read as unsigned, so a negative index becomes a huge number and is turned away by the same
  // test as one that is too large.
  const u32 index = mem_load32(choice + UCH_INDEX);
  if (index >= UCH_OPTION_SLOTS) return;  // not an option slot
  // The value's offset counts from the element's corner and not from the end of the caption box.
  if (const u32 value = mem_load32(choice + UCH_OPTIONS + 4 * index); value != 0)
    ui_text_draw_styled(c, value, x + ui_s32(choice + UCH_VALUE_DX), y + ui_s32(choice + UCH_VALUE_DY),
                        choice + UCH_VALUE_BOX, choice + UCH_VALUE_STYLE, alpha);
}
GUEST_FUNCTION(ui_choice_draw, 0x291f10)

// The value takes the caption's style of the state; a state the caption has no style for leaves
// the value's style as it was.
void ui_choice_set_state(GuestContext&, u32 choice, s32 state) {
  // The state is stored even when it has no style. Code that writes the focus state directly,
  // without this method, changes the caption's look but leaves the value in the earlier style.
  mem_store32(choice + UE_FOCUS_STATE, u32(state));
  if (u32(state) >= UI_FOCUS_STATES) return;
  const u32 from = style_at(choice + UCH_STYLES, u32(state));
  // The style is copied word by word, so a later change to a caption style shows in the value only
  // after the state is set again.
  for (u32 o = 0; o < UTS_BYTES; o += 4) mem_store32(choice + UCH_VALUE_STYLE + o, mem_load32(from + o));
}
GUEST_FUNCTION(ui_choice_set_state, 0x291fb0)

u32 ui_choice_input(GuestContext& c, u32 choice, u32 bit) {
  const s32 count = ui_s32(choice + UCH_COUNT);
  // An empty choice must leave here: the wrapping below would otherwise turn a decrease into index
  // -1.
  if (count <= 0) return 0;
  s32 index = ui_s32(choice + UCH_INDEX);
  if (bit == UI_INPUT_DECREASE) {
    // The index wraps at both ends. With three options, a decrease from 0 gives 2 and an increase
    // from 2 gives 0.
    if (--index < 0) index = count - 1;
  } else if (bit == UI_INPUT_INCREASE) {
    if (++index > count - 1) index = 0;
  } else {
    return 0;
  }
  // Stored before the listener is told, so that it can read the new index. With a single option
  // the index stays 0, yet the listener is still told and the input counts as taken.
  mem_store32(choice + UCH_INDEX, u32(index));
  ui_tell_listener(c, choice);
  return 1;
}
GUEST_FUNCTION(ui_choice_input, 0x292020)

void ui_choice_set_size(GuestContext&, u32 choice, s32 w, s32 h) {
  // Sizes the caption box and the element. The value's box has a size of its own, set by
  // ui_choice_set_value_size.
  box_and_element_size(choice, choice + UCH_LABEL_BOX, w, h);
}
GUEST_FUNCTION(ui_choice_set_size, 0x2920f0)

void ui_choice_set_label_align(GuestContext&, u32 choice, s32 horizontal, s32 vertical) {
  box_align(choice + UCH_LABEL_BOX, horizontal, vertical);
}
GUEST_FUNCTION(ui_choice_set_label_align, 0x292110)

void ui_choice_set_label_wrap(GuestContext&, u32 choice, u32 mode) {
  box_wrap(choice + UCH_LABEL_BOX, mode);
}
GUEST_FUNCTION(ui_choice_set_label_wrap, 0x292120)

void ui_choice_set_value_align(GuestContext&, u32 choice, s32 horizontal, s32 vertical) {
  box_align(choice + UCH_VALUE_BOX, horizontal, vertical);
}
GUEST_FUNCTION(ui_choice_set_value_align, 0x292130)

void ui_choice_set_value_wrap(GuestContext&, u32 choice, u32 mode) {
  box_wrap(choice + UCH_VALUE_BOX, mode);
}
GUEST_FUNCTION(ui_choice_set_value_wrap, 0x292140)

void ui_choice_set_value_size(GuestContext&, u32 choice, s32 w, s32 h) {
  mem_store32(choice + UCH_VALUE_BOX + UTB_W, u32(w));
  mem_store32(choice + UCH_VALUE_BOX + UTB_H, u32(h));
}
GUEST_FUNCTION(ui_choice_set_value_size, 0x292150)

// ---- UiMeter ----

void ui_meter_draw(GuestContext& c, u32 meter, f32) {
  const f32 alpha = mem_loadf(meter + UE_ALPHA);
  // Every creator sets a caption; one of 0 is skipped rather than laid out.
  const u32 style = state_style(meter, meter + UMT_STYLES);
  // The caption needs both a string and a style. The pips below need neither, so they are drawn
  // even when the caption is skipped.
  if (const u32 label = mem_load32(meter + UMT_LABEL); label != 0 && style != 0)
    ui_text_draw_styled(c, label, ui_s32(meter + UE_X), ui_s32(meter + UE_Y), meter + UMT_LABEL_BOX,
                        style, alpha);
  // The row starts after the caption box, whatever the length of the text in it. With x 100, a box
  // width of 80 and a row offset of 10, the first pip is at 190.
  s32 px = ui_s32(meter + UE_X) + ui_s32(meter + UMT_LABEL_BOX + UTB_W) + ui_s32(meter + UMT_ROW_DX);
  const s32 py = ui_s32(meter + UE_Y) + ui_s32(meter + UMT_ROW_DY);
  GuestFrame f(c, 16);
  // A count of 0 or less draws no pips.
  for (s32 i = 0; i < ui_s32(meter + UMT_PIPS) && i < MAX_PIPS; ++i) {
    // Pips below the level are lit. At level 3 of 5, pips 0 to 2 take the on colour and 3 and 4
    // the off colour.
    const u32 colour = i < ui_s32(meter + UMT_LEVEL) ? UMT_ON_COLOUR : UMT_OFF_COLOUR;
    ui_scaled_alpha(f.at(0), meter + colour, alpha);
    draw2d_fill_rect(c, px, py, ui_s32(meter + UMT_PIP_W), ui_s32(meter + UMT_PIP_H), f.at(0));
    // Pip width plus gap is the step: from 190, with a width of 12 and a gap of 4, the next pip is
    // at 206.
    px = px + ui_s32(meter + UMT_PIP_W) + ui_s32(meter + UMT_GAP);
  }
}
GUEST_FUNCTION(ui_meter_draw, 0x292170)

u32 ui_meter_input(GuestContext& c, u32 meter, u32 bit) {
  // The level runs from 0 (no pip lit) to the pip count (all lit) and stops at the ends instead of
  // wrapping as a choice does. A press against an end returns 0 and the listener hears nothing.
  const s32 level = ui_s32(meter + UMT_LEVEL);
  if (bit == UI_INPUT_DECREASE && level > 0) {
    mem_store32(meter + UMT_LEVEL, u32(level - 1));
  } else if (bit == UI_INPUT_INCREASE && level < ui_s32(meter + UMT_PIPS)) {
    mem_store32(meter + UMT_LEVEL, u32(level + 1));
  } else {
    return 0;
  }
  // Reached only after a change has been stored, so the listener can read the new level.
  ui_tell_listener(c, meter);
  return 1;
}
GUEST_FUNCTION(ui_meter_input, 0x292380)

u32 ui_meter_set_box(GuestContext& c, u32 meter, u32 box) {
  // Copies the word fields, then the mode byte on its own, following the same box layout as
  // clear_box.
  for (u32 o = 0; o < UTB_WORD_MODE; o += 4) mem_store32(meter + UMT_LABEL_BOX + o, mem_load32(box + o));
  mem_store8(meter + UMT_LABEL_BOX + UTB_WORD_MODE, mem_load8(box + UTB_WORD_MODE));
  // The size also goes through the meter's own set-size operation, whose answer is passed back to
  // the caller.
  return cxx_vcall<u32>(c, meter, UE_OP_SET_SIZE, mem_load32(box + UTB_W), mem_load32(box + UTB_H));
}
GUEST_FUNCTION(ui_meter_set_box, 0x2922e0)

// The pip count comes ninth, in the caller's outgoing argument area.
void ui_meter_setup(GuestContext& c, u32 meter, s32 dx, s32 dy, s32 pip_w, s32 pip_h, s32 gap,
                    u32 on_colour, u32 off_colour) {
  mem_store32(meter + UMT_ROW_DX, u32(dx));
  mem_store32(meter + UMT_ROW_DY, u32(dy));
  mem_store32(meter + UMT_PIP_W, u32(pip_w));
  mem_store32(meter + UMT_PIP_H, u32(pip_h));
  mem_store32(meter + UMT_GAP, u32(gap));
  // The colours arrive as addresses and are copied, so the caller's words may change or go away
  // afterwards.
  mem_store32(meter + UMT_ON_COLOUR, mem_load32(on_colour));
  mem_store32(meter + UMT_OFF_COLOUR, mem_load32(off_colour));
  // The eight register arguments are used up, so this one is read through the stack pointer. That
  // must still hold the caller's value here: nothing that moves it may be put before this load.
  mem_store32(meter + UMT_PIPS, mem_load32(reg_u32(c, R_SP)));
}
GUEST_FUNCTION(ui_meter_setup, 0x292320)

}  // namespace guest

// UiWidget record and items: the constructor, the 32-cell item pool and the list, and the
// one-field setters and getters.
#include "guest/math/math.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace widget_items_detail {

// Builds a widget record in guest memory and manages the items it owns. The constructor writes the
// defaults and chains the embedded cells into a free list, so it must run before an item is added.
// widget_add_item then takes a cell from that list, fills it and appends it to a doubly linked
// list kept by head, tail and count. widget_clear_items puts the whole pool back at once. The
// setters only write fields; widget_update and its helpers act on those values later.
void put_colour(u32 at, u8 r, u8 g, u8 b, u8 a) {
  mem_store8(at, r);
  mem_store8(at + 1, g);
  mem_store8(at + 2, b);
  mem_store8(at + 3, a);
}
// Colours are copied byte by byte: the source need not be word aligned.
void copy_colour(u32 to, u32 from) {
  for (u32 i = 0; i < 4; ++i) mem_store8(to + i, mem_load8(from + i));
}
// This wipes the UI_NEXT link along with the rest, so a caller must read the link before the call
// or write it after.
void zero_cell(u32 cell) {
  for (u32 i = 0; i < UI_BYTES; i += 4) mem_store32(cell + i, 0);
}

}  // namespace widget_items_detail

using namespace widget_items_detail;

// The ninth argument (input mode) arrives in the caller's argument area.
void widget_ctor(GuestContext& c, u32 w, s32 x, s32 y, s32 width, s32 height, u32 caption,
                 u32 body, u32 open_now, f32 fade_seconds) {
  const u32 input_mode = mem_load32(reg_u32(c, R_SP));
  // No slot has the number -1, so in WIDGET_INPUT_ALL_BUT mode widget_update reads every slot
  // until widget_set_excluded_slot names one.
  mem_store32(w + W_EXCLUDED_SLOT, u32(-1));
  mem_store32(w + W_INPUT_MODE, input_mode);
  mem_store8(w + W_INPUT_ON, 1);
  // The range is cleared as one block, both ends included. A field placed inside it that needs
  // another default must be written after this loop.
  for (u32 f = W_CHANGE_CB; f <= W_RESERVED16; f += 4) mem_store32(w + f, 0);
  mem_store32(w + W_CAPTION_FONT, 1);
  put_colour(w + W_COLOR1, 255, 255, 255, 255);
  mem_store32(w + W_ITEM_FONT, 0);
  put_colour(w + W_COLOR2, 255, 255, 255, 255);
  put_colour(w + W_COLOR3, 64, 64, 64, 255);
  put_colour(w + W_COLOR4, 255, 0, 0, 255);
  mem_store32(w + W_X, u32(x));
  field_set_w48(c, w, u32(y));
  mem_store32(w + W_WIDTH, u32(width));
  mem_store32(w + W_HEIGHT, u32(height));
  mem_store32(w + W_CAPTION, caption);
  mem_store32(w + W_BODY, body);
  mem_storef(w + W_SCALE, 1.0f);
  mem_storef(w + W_ALPHA, 1.0f);
  // A widget built with open_now at 0 starts in the closing state with a falling fade, and
  // step_state moves it to UIW_DONE_CLOSED once the fade state reads 0. No event or listener is
  // called from here.
  mem_store32(w + W_STATE, u32(open_now != 0 ? UIW_ACTIVE : UIW_CLOSING));
  mem_store32(w + W_COUNT, 0);
  mem_store32(w + W_HEAD, 0);
  mem_store32(w + W_TAIL, 0);
  // Cell 0 is current even though the list is empty, so widget_current_item_id has an address
  // inside the record to read through.
  mem_store32(w + W_CURRENT, widget_cell(w, 0));
  mem_store32(w + W_INDEX, 0);
  // The fade rate is the reciprocal of the duration and serves both fades: 0.25 seconds gives a
  // rate of 4.0.
  const f32 rate = fpu_div(1.0f, fade_seconds);
  mem_storef(w + W_FADE + WF_RATE, rate);
  mem_store32(w + W_FADE + WF_STATE, u32(open_now != 0 ? WF_RISING : WF_FALLING));
  mem_storef(w + W_FADE + WF_LEVEL, 0.0f);
  // The backdrop fade starts rising whatever open_now says, unlike the widget's own fade above.
  mem_store32(w + W_BACKDROP_FADE + WF_STATE, u32(WF_RISING));
  mem_storef(w + W_BACKDROP_FADE + WF_LEVEL, 0.0f);
  mem_storef(w + W_BACKDROP_FADE + WF_RATE, rate);
  put_colour(w + W_COLOR5, 48, 0, 0, 255);
  put_colour(w + W_COLOR6, 24, 0, 0, 255);
  mem_store32(w + W_FRAME_IMAGE, 0);
  mem_storef(w + W_FRAME_ALPHA, 1.0f);
  put_colour(w + W_HIGHLIGHT, 255, 255, 255, 128);
  mem_storef(w + W_PULSE_PHASE, 0.0f);
  put_colour(w + W_COLOR7, 0, 0, 0, 255);
  mem_store32(w + W_SHADOW_DX, 2);
  mem_store32(w + W_SHADOW_DY, 2);
  mem_store32(w + W_INDENT, 0);
  // Bit n of the mask lets event n through in widget_fire_event, so all ones blocks none.
  mem_store32(w + W_EVENT_MASK, 0xffffffff);
  mem_storef(w + W_TIMEOUT, 0.0f);
  mem_store8(w + W_TEXT_SHADOW, 1);
  mem_store8(w + W_BACK_CLOSES, 0);
  mem_store8(w + W_CANCEL_CLOSES, 0);
  mem_store8(w + W_FRAME_ON, 1);
  mem_store8(w + W_DROP_SHADOW, 1);
  mem_store8(w + W_BACKDROP_ON, 1);
  mem_store8(w + W_ARROW_ON, 0);
  mem_store8(w + W_CAPTION_MARGIN_ON, 1);
  mem_store8(w + W_IDLE, 1);
  mem_store8(w + W_EDIT_MODE, 0);
  // While this byte is 0, widget_tick_timeout returns at once, so the timeout of 0.0 stored above
  // does not cancel the widget.
  mem_store8(w + W_TIMEOUT_ARMED, 0);
  mem_store8(w + W_CONFIRM_CLOSES_EMPTY, 1);
  // The pool: every cell chained into the free list (not zeroed here).
  mem_store32(w + W_FREE, widget_cell(w, 0));
  for (u32 i = 0; i + 1 < WIDGET_CELLS; ++i)
    mem_store32(widget_cell(w, i) + UI_NEXT, widget_cell(w, i + 1));
  // The zero link ends the chain; widget_item_alloc takes it as an exhausted pool.
  mem_store32(widget_cell(w, WIDGET_CELLS - 1) + UI_NEXT, 0);
}
GUEST_FUNCTION(widget_ctor, 0x1e5930)

void widget_set_x(GuestContext&, u32 w, s32 x) { mem_store32(w + W_X, u32(x)); }
GUEST_FUNCTION(widget_set_x, 0x1e5bf0)

void widget_set_input_mode(GuestContext&, u32 w, s32 mode) { mem_store32(w + W_INPUT_MODE, u32(mode)); }
GUEST_FUNCTION(widget_set_input_mode, 0x1e5c10)

void widget_clear_items(GuestContext&, u32 w) {
  // The current item goes back to cell 0 and not to null. That cell is zeroed below, so
  // widget_current_item_id returns 0 after a clear, the same as for an item whose id is 0.
  mem_store32(w + W_CURRENT, widget_cell(w, 0));
  mem_store32(w + W_FREE, widget_cell(w, 0));
  for (u32 i = 0; i + 1 < WIDGET_CELLS; ++i) {
    // Zeroing comes first because the link is part of the cell; in the other order the free chain
    // would be lost.
    zero_cell(widget_cell(w, i));
    mem_store32(widget_cell(w, i) + UI_NEXT, widget_cell(w, i + 1));
  }
  mem_store32(widget_cell(w, WIDGET_CELLS - 1) + UI_NEXT, 0);
  mem_store32(w + W_HEAD, 0);
  mem_store32(w + W_TAIL, 0);
  mem_store32(w + W_COUNT, 0);
}
GUEST_FUNCTION(widget_clear_items, 0x1e5c20)

void widget_set_caption(GuestContext&, u32 w, u32 caption) { mem_store32(w + W_CAPTION, caption); }
GUEST_FUNCTION(widget_set_caption, 0x1e5ca0)

// The setters of the caption font (+20) and the item font (+28) are the shared one-word setters
// `field_set_w20` and `field_set_w28` (guest/startup/shared_bodies.cpp).

void widget_set_color2(GuestContext&, u32 w, u32 colour) { copy_colour(w + W_COLOR2, colour); }
GUEST_FUNCTION(widget_set_color2, 0x1e5cd0)

void widget_set_byte2644(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_TEXT_SHADOW, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2644, 0x1e5d00)

void widget_set_byte2648(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_DROP_SHADOW, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2648, 0x1e5d10)

void widget_set_byte2647(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_FRAME_ON, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2647, 0x1e5d20)

void widget_set_byte2649(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_BACKDROP_ON, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2649, 0x1e5d30)

void widget_set_color5_6(GuestContext&, u32 w, u32 left, u32 right) {
  copy_colour(w + W_COLOR5, left);
  copy_colour(w + W_COLOR6, right);
}
GUEST_FUNCTION(widget_set_color5_6, 0x1e5d40)

// The frame image takes the widget's size as it is now.
void widget_set_word2592(GuestContext&, u32 w, u32 image) {
  // The box size is a snapshot: a later change of the widget's size does not reach it, and this
  // call overwrites a size given earlier through widget_set_box2600.
  mem_store32(w + W_FRAME_IMAGE, image);
  mem_store32(w + W_BOX_W, mem_load32(w + W_WIDTH));
  mem_store32(w + W_BOX_H, mem_load32(w + W_HEIGHT));
}
GUEST_FUNCTION(widget_set_word2592, 0x1e5d90)

void widget_set_box2600(GuestContext&, u32 w, s32 width, s32 height) {
  mem_store32(w + W_BOX_W, u32(width));
  mem_store32(w + W_BOX_H, u32(height));
}
GUEST_FUNCTION(widget_set_box2600, 0x1e5db0)

void widget_set_byte2650(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_ARROW_ON, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2650, 0x1e5dc0)

void widget_set_byte2645(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_BACK_CLOSES, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2645, 0x1e5dd0)

void widget_set_byte2646(GuestContext&, u32 w, u32 flag) { mem_store8(w + W_CANCEL_CLOSES, u8(flag)); }
GUEST_FUNCTION(widget_set_byte2646, 0x1e5de0)

void widget_set_byte2656(GuestContext&, u32 w, u32 flag) {
  mem_store8(w + W_CONFIRM_CLOSES_EMPTY, u8(flag));
}
GUEST_FUNCTION(widget_set_byte2656, 0x1e5df0)

void widget_set_alpha(GuestContext&, u32 w, f32 alpha) { mem_storef(w + W_ALPHA, alpha); }
GUEST_FUNCTION(widget_set_alpha, 0x1e5e00)

void widget_set_timeout(GuestContext&, u32 w, f32 seconds) {
  // Calling this again restarts the countdown. A value of 0 still arms it rather than turning the
  // timeout off.
  mem_storef(w + W_TIMEOUT, seconds);
  mem_store8(w + W_TIMEOUT_ARMED, 1);
}
GUEST_FUNCTION(widget_set_timeout, 0x1e5e10)

f32 widget_get_fade(GuestContext& c, u32 w) { return fade_get_level(c, w + W_FADE); }
GUEST_FUNCTION(widget_get_fade, 0x1e5e20)

// The ninth argument (vertical alignment) arrives in the caller's argument area.
u32 widget_add_item(GuestContext& c, u32 w, s32 id, s32 abs_x, s32 abs_y, u32 text, u32 closes,
                    u32 selectable, s32 halign, f32 delay) {
  const u32 valign = mem_load32(reg_u32(c, R_SP));
  const u32 cell = widget_item_alloc(c, w);
  // With the pool used up, the caller gets 0 and the list, count and current item stay as they
  // were.
  if (cell == 0) return 0;
  mem_store32(cell + UI_KIND, u32(UIITEM_PLAIN));
  mem_store32(cell + UI_ID, u32(id));
  mem_store32(cell + UI_ABS_X, u32(abs_x));
  mem_store32(cell + UI_ABS_Y, u32(abs_y));
  mem_store32(cell + UI_TEXT, text);
  mem_store8(cell + UI_CLOSES, u8(closes));
  mem_store8(cell + UI_SELECTABLE, u8(selectable));
  mem_store32(cell + UI_HALIGN, u32(halign));
  mem_store32(cell + UI_VALIGN, valign);
  mem_storef(cell + UI_DELAY, delay);
  widget_item_link(c, w, cell);
  return cell;
}
GUEST_FUNCTION(widget_add_item, 0x1e5e30)

void widget_select_item(GuestContext&, u32 w, s32 id) {
  // The first match from the head wins when ids repeat. With ids 5, 9, 7, asking for 9 gives the
  // second item and index 1; asking for 4 gives the head and index 0.
  u32 item = mem_load32(w + W_HEAD);
  s32 index = 0;
  // At most one walk of the pool: a cycle in guest memory ends the search.
  for (u32 n = 0; item != 0 && s32(mem_load32(item + UI_ID)) != id && n <= WIDGET_CELLS; ++n) {
    item = mem_load32(item + UI_NEXT);
    ++index;
  }
  // The walk can end on a match, at the end of the list or at the step limit, so the id is tested
  // again. On an empty list the head is 0, and W_CURRENT becomes 0 too.
  if (item == 0 || s32(mem_load32(item + UI_ID)) != id) {
    item = mem_load32(w + W_HEAD);
    index = 0;
  }
  mem_store32(w + W_CURRENT, item);
  mem_store32(w + W_INDEX, u32(index));
}
GUEST_FUNCTION(widget_select_item, 0x1e5ef0)

s32 widget_current_item_id(GuestContext&, u32 w) {
  // W_CURRENT must hold a cell address here, as there is no test for 0.
  return s32(mem_load32(mem_load32(w + W_CURRENT) + UI_ID));
}
GUEST_FUNCTION(widget_current_item_id, 0x1e5f60)

void widget_set_open_listener(GuestContext&, u32 w, u32 listener) {
  mem_store32(w + W_OPEN_LISTENER, listener);
}
GUEST_FUNCTION(widget_set_open_listener, 0x1e5f70)

void widget_set_close_listener(GuestContext&, u32 w, u32 listener) {
  // The listener's address is kept, and 0 means none. widget_close calls it with -1.
  mem_store32(w + W_CLOSE_LISTENER, listener);
}
GUEST_FUNCTION(widget_set_close_listener, 0x1e5f80)

s32 widget_get_state(GuestContext&, u32 w) { return s32(mem_load32(w + W_STATE)); }
GUEST_FUNCTION(widget_get_state, 0x1e6290)

u32 widget_item_alloc(GuestContext&, u32 w) {
  const u32 cell = mem_load32(w + W_FREE);
  if (cell == 0) return 0;
  // The link has to be read before the cell is zeroed, or the rest of the free list would be
  // dropped.
  mem_store32(w + W_FREE, mem_load32(cell + UI_NEXT));
  // widget_item_link relies on this: it writes neither the new item's UI_NEXT nor, for the first
  // item, its UI_PREV.
  zero_cell(cell);
  return cell;
}
GUEST_FUNCTION(widget_item_alloc, 0x1e6480)

void widget_item_link(GuestContext&, u32 w, u32 item) {
  const u32 tail = mem_load32(w + W_TAIL);
  if (mem_load32(w + W_HEAD) == 0) {
    mem_store32(w + W_TAIL, item);
    mem_store32(w + W_HEAD, item);
  } else {
    // With A and B in the list, adding C sets C's previous to B, B's next to C and the tail to C.
    mem_store32(item + UI_PREV, tail);
    mem_store32(tail + UI_NEXT, item);
    mem_store32(w + W_TAIL, item);
  }
  // The count also bounds the walk in widget_items_tick, so it must keep step with the list.
  mem_store32(w + W_COUNT, mem_load32(w + W_COUNT) + 1);
  // The newest item becomes current, while W_INDEX keeps its value; widget_select_item sets the
  // two together.
  mem_store32(w + W_CURRENT, item);
}
GUEST_FUNCTION(widget_item_link, 0x1e64d0)

void widget_set_excluded_slot(GuestContext&, u32 w, s32 slot) {
  mem_store32(w + W_EXCLUDED_SLOT, u32(slot));
}
GUEST_FUNCTION(widget_set_excluded_slot, 0x1e97c0)

}  // namespace guest

// UiWidget pad input: moving the selection, stepping options and values, edit mode, choosing,
// going back and cancelling, and the change record sent to the widget's change callback.
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/system/support.h"
#include "guest/system/system.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace widget_input_detail {

// Pad slot operations and masks.
constexpr u32 PAD_OP_READY = 32, PAD_OP_PORT = 40, PAD_OP_NUMBER = 44, PAD_OP_BUTTON = 64,
              PAD_OP_DIRECTION = 68, PAD_OP_AXIS = 84;
// Passed to the pad's direction operation one bit at a time.
constexpr u32 PAD_UP = 1, PAD_DOWN = 2, PAD_LEFT = 4, PAD_RIGHT = 8;
constexpr u32 AXIS_VERTICAL = 0x8000000, AXIS_HORIZONTAL = 0x4000000;
constexpr u32 BUTTON_CANCEL = 16, BUTTON_CONFIRM = 256, BUTTON_BACK = 2048;
// Repeat times handed over with direction and axis reads; button reads take none.
constexpr f32 REPEAT_FIRST = 0.7f, REPEAT_NEXT = 0.15f;
// The change record's kind table: which kinds report an option and which a value.
constexpr u32 CHANGE_KIND_TABLE = 0x381280, CHANGE_KIND_COUNT = 10;
// The guest address range of widget_notify_change itself, end excluded. A table target inside it
// is one of the function's own cases.
constexpr u32 NOTIFY_ENTRY = 0x1e6380, NOTIFY_END = 0x1e6480;
// Tag and item id are filled in before the callback runs. Option and value are written according
// to the item's kind, so a callback must not read the one that does not apply.
constexpr u32 CR_TAG = 0, CR_ITEM = 4, CR_OPTION = 8, CR_VALUE = 12, CR_BYTES = 16;
// Options walked for one confirm (the list is guest data; the walk is bounded).
constexpr s32 OPTION_WALK_LIMIT = 1024;

s32 word(u32 at) { return s32(mem_load32(at)); }
void set_word(u32 at, s32 v) { mem_store32(at, u32(v)); }
u32 current_of(u32 w) { return mem_load32(w + W_CURRENT); }
// Works for items and options alike, since both use the same cell layout.
bool selectable(u32 cell) { return mem_load8(cell + UI_SELECTABLE) != 0; }
bool editing(u32 w) { return mem_load8(w + W_EDIT_MODE) != 0; }

// The option one back, wrapping from the first to the last.
void option_back(u32 item) {
  // Index and current pointer describe the same option and must move together. In a list of four,
  // index 0 goes to 3 and the pointer to the last option.
  if (word(item + UI_OPT_INDEX) == 0) {
    set_word(item + UI_OPT_INDEX, word(item + UI_OPT_COUNT) - 1);
    mem_store32(item + UI_OPT_CURRENT, mem_load32(item + UI_OPT_LAST));
  } else {
    set_word(item + UI_OPT_INDEX, word(item + UI_OPT_INDEX) - 1);
    mem_store32(item + UI_OPT_CURRENT, mem_load32(mem_load32(item + UI_OPT_CURRENT) + UI_PREV));
  }
}
void option_to(u32 item, s32 index, u32 option) {
  set_word(item + UI_OPT_INDEX, index);
  mem_store32(item + UI_OPT_CURRENT, option);
}
// The option one on: the right step tests against the last index, the down and confirm steps
// against the count (they differ only for an index out of range).
void option_right(u32 item) {
  const s32 i = word(item + UI_OPT_INDEX);
  // With four options, index 3 fails the test and returns to the first.
  if (i < word(item + UI_OPT_COUNT) - 1)
    option_to(item, i + 1, mem_load32(mem_load32(item + UI_OPT_CURRENT) + UI_NEXT));
  else
    option_to(item, 0, mem_load32(item + UI_OPT_FIRST));
}
void option_forward(u32 item) {
  const s32 i = word(item + UI_OPT_INDEX);
  // Index 3 of 4 wraps as in option_right, but an index already past the end, such as 5, walks on
  // along the links instead of returning to the first.
  if (i + 1 == word(item + UI_OPT_COUNT))
    option_to(item, 0, mem_load32(item + UI_OPT_FIRST));
  else
    option_to(item, i + 1, mem_load32(mem_load32(item + UI_OPT_CURRENT) + UI_NEXT));
}

void value_up(GuestContext& c, u32 w, u32 item) {
  // The event fires before the limit is tested, so a press at 10 sends both the increase and the
  // at-maximum event, and no change record.
  widget_fire_event(c, w, UIW_EV_INC);
  if (word(item + UI_VALUE) < UIITEM_VALUE_TOP) {
    set_word(item + UI_VALUE, word(item + UI_VALUE) + 1);
    widget_notify_change(c, w);
  } else {
    widget_fire_event(c, w, UIW_EV_AT_MAX);
  }
}

// Closes the widget on a pad action and tells the close listener which slot did it.
void tell_close_listener(GuestContext& c, u32 w, s32 slot) {
  // A zero listener means none. The slot is passed on as received, so it can be negative when the
  // active pad was read.
  const u32 listener = mem_load32(w + W_CLOSE_LISTENER);
  if (listener != 0) cxx_vcall(c, listener, LISTENER_OP, slot);
}
// Sets the fade's direction and leaves its level alone, so the widget is still visible when this
// returns.
void fade_out(u32 w) { set_word(w + W_FADE + WF_STATE, WF_FALLING); }

// Needs a current item; widget_input drops the directions when the list is empty. Kinds without
// options or a slider ignore the press.
void left_step(GuestContext& c, u32 w) {
  const u32 item = current_of(w);
  const s32 kind = word(item + UI_KIND);
  if (kind == UIITEM_CYCLE || kind == UIITEM_LIST) {
    // The option moves first because the change record is built from the item's current option.
    option_back(item);
    widget_notify_change(c, w);
    widget_fire_event(c, w, UIW_EV_OPTION);
  } else if (kind == UIITEM_SLIDER) {
    widget_fire_event(c, w, UIW_EV_DEC);
    // Tested before the subtraction, so the value does not step from 0 to -1.
    if (word(item + UI_VALUE) == 0) {
      widget_fire_event(c, w, UIW_EV_AT_MIN);
    } else {
      set_word(item + UI_VALUE, word(item + UI_VALUE) - 1);
      widget_notify_change(c, w);
    }
  }
}

// Mirrors left_step, with value_up enforcing the upper limit.
void right_step(GuestContext& c, u32 w) {
  const u32 item = current_of(w);
  const s32 kind = word(item + UI_KIND);
  if (kind == UIITEM_CYCLE || kind == UIITEM_LIST) {
    option_right(item);
    widget_notify_change(c, w);
    widget_fire_event(c, w, UIW_EV_OPTION);
  } else if (kind == UIITEM_SLIDER) {
    value_up(c, w, item);
  }
}

// Where a vertical step may rest: on a selectable item, or in edit mode on a selectable option.
bool rests(u32 w) {
  const u32 item = current_of(w);
  return selectable(item) || (editing(w) && selectable(mem_load32(item + UI_OPT_CURRENT)));
}
// A search with no resting place ends after one full pass (where it started, for a sound list).
s32 pass_length(u32 w) {
  // In edit mode the step moves through the current item's options, otherwise through the widget's
  // items. The result is held within 1..1024, so even a zero count gives one step.
  const s32 n = editing(w) ? word(current_of(w) + UI_OPT_COUNT) : word(w + W_COUNT);
  return n < 1 ? 1 : n > OPTION_WALK_LIMIT ? OPTION_WALK_LIMIT : n;
}

void up_step(GuestContext& c, u32 w) {
  // A value being edited has no list to move through, so up raises it and the selection stays.
  if (editing(w) && word(current_of(w) + UI_KIND) == UIITEM_EDIT_VALUE) {
    value_up(c, w, current_of(w));
    return;
  }
  const s32 limit = pass_length(w);
  for (s32 n = 0; n < limit; ++n) {
    if (editing(w)) {
      option_back(current_of(w));
      // Sent for each option passed, including one the search does not stop at.
      widget_notify_change(c, w);
    } else if (word(w + W_INDEX) == 0) {
      // From index 0 of five items the selection wraps to index 4 and the tail. W_INDEX and
      // W_CURRENT must change together, as drawing highlights by index while input acts on the
      // pointer.
      set_word(w + W_INDEX, word(w + W_COUNT) - 1);
      mem_store32(w + W_CURRENT, mem_load32(w + W_TAIL));
    } else {
      set_word(w + W_INDEX, word(w + W_INDEX) - 1);
      mem_store32(w + W_CURRENT, mem_load32(current_of(w) + UI_PREV));
    }
    // Stops at the first place the selection may rest; otherwise the loop goes on until the pass
    // length is used up.
    if (rests(w)) return;
  }
}

void down_step(GuestContext& c, u32 w) {
  const u32 first = current_of(w);
  if (editing(w) && word(first + UI_KIND) == UIITEM_EDIT_VALUE) {
    // At 0 the at-minimum event is sent alone, whereas the slider's left step sends the decrease
    // event as well.
    if (word(first + UI_VALUE) == 0) {
      widget_fire_event(c, w, UIW_EV_AT_MIN);
    } else {
      widget_fire_event(c, w, UIW_EV_DEC);
      set_word(first + UI_VALUE, word(first + UI_VALUE) - 1);
      widget_notify_change(c, w);
    }
    return;
  }
  const s32 limit = pass_length(w);
  for (s32 n = 0; n < limit; ++n) {
    if (editing(w)) {
      option_forward(current_of(w));
      widget_notify_change(c, w);
    } else {
      set_word(w + W_INDEX, word(w + W_INDEX) + 1);
      mem_store32(w + W_CURRENT, mem_load32(current_of(w) + UI_NEXT));
      // Past the tail the pointer has just followed the last link, so it is replaced by the head
      // in the same step. With five items the index goes 4, 5, 0.
      if (word(w + W_INDEX) == word(w + W_COUNT)) {
        set_word(w + W_INDEX, 0);
        mem_store32(w + W_CURRENT, mem_load32(w + W_HEAD));
      }
    }
    if (rests(w)) return;
  }
}

// Asked before edit mode is entered on an option list, so that the pad does not get caught in a
// list with nothing to pick.
bool has_selectable_option(u32 item) {
  const s32 count = word(item + UI_OPT_COUNT);
  u32 option = mem_load32(item + UI_OPT_FIRST);
  for (s32 i = 0; i < count && i < OPTION_WALK_LIMIT && option != 0; ++i) {
    if (selectable(option)) return true;
    option = mem_load32(option + UI_NEXT);
  }
  return false;
}

// A choice: state 1, and a closing item also fades the widget out and tells the listener.
void choose(GuestContext& c, u32 w, u32 item, s32 slot) {
  widget_fire_event(c, w, UIW_EV_CONFIRM);
  // This state also stops further input, since widget_input acts in the active state alone. That
  // holds for an item that does not close the widget, until the state is set back.
  set_word(w + W_STATE, UIW_CHOSEN);
  if (mem_load8(item + UI_CLOSES) == 0) return;
  fade_out(w);
  widget_fire_event(c, w, UIW_EV_CLOSE);
  tell_close_listener(c, w, slot);
}

void confirm(GuestContext& c, u32 w, s32 slot) {
  // A widget without items, such as a plain message, can still be confirmed when its flag is set.
  // This path sends the confirm event but neither the close event nor the listener call.
  if (word(w + W_COUNT) == 0 && mem_load8(w + W_CONFIRM_CLOSES_EMPTY) != 0) {
    widget_fire_event(c, w, UIW_EV_CONFIRM);
    set_word(w + W_STATE, UIW_CHOSEN);
    fade_out(w);
    return;
  }
  const u32 item = current_of(w);
  // With no current item there is nothing to confirm, and the cases below would read through a
  // null pointer.
  if (item == 0) return;
  switch (word(item + UI_KIND)) {
    case UIITEM_PLAIN:
    case UIITEM_LIST:
      // An item still waiting out its delay ignores the press.
      if (mem_loadf(item + UI_DELAY) <= 0.0f) choose(c, w, item, slot);
      break;
    case UIITEM_CYCLE:
      // Confirm on a cycling item steps to its next option, much as right does, and leaves the
      // widget active.
      option_forward(item);
      widget_notify_change(c, w);
      widget_fire_event(c, w, UIW_EV_OPTION);
      break;
    case UIITEM_EDIT_LIST:
      widget_fire_event(c, w, UIW_EV_CONFIRM);
      // Leaving edit mode is unconditional; entering it needs an option that can be selected.
      if (editing(w))
        mem_store8(w + W_EDIT_MODE, 0);
      else if (has_selectable_option(item))
        mem_store8(w + W_EDIT_MODE, 1);
      break;
    case UIITEM_EDIT_CHOICE:
      // Takes two presses: the first opens the options without an event, the second chooses the
      // item.
      if (!editing(w)) {
        if (has_selectable_option(item)) mem_store8(w + W_EDIT_MODE, 1);
      } else {
        choose(c, w, item, slot);
      }
      break;
    case UIITEM_EDIT_VALUE:
      widget_fire_event(c, w, UIW_EV_CONFIRM);
      // A value can be edited without options, so this is a plain toggle.
      mem_store8(w + W_EDIT_MODE, editing(w) ? 0 : 1);
      break;
    default: break;
  }
}

// The pad slot an input slot reads: the active pad for a negative slot, else that slot of port
// 0 (the device answers none for a slot it does not have).
u32 pad_for(GuestContext& c, s32 slot) {
  if (slot < 0) return pad_get_active_slot(c, system_support::PAD_DEVICE);
  return pad_get_slot(c, system_support::PAD_DEVICE, 0, slot);
}
bool fires(GuestContext& c, u32 pad, u32 mask) {
  return cxx_vcall<f32>(c, pad, PAD_OP_DIRECTION, mask, REPEAT_FIRST, REPEAT_NEXT) != 0.0f;
}
// The sign carries the direction, and the caller compares it with zero.
f32 axis(GuestContext& c, u32 pad, u32 mask) {
  return cxx_vcall<f32>(c, pad, PAD_OP_AXIS, mask, REPEAT_FIRST, REPEAT_NEXT);
}
bool pressed(GuestContext& c, u32 pad, u32 mask) {
  return cxx_vcall<f32>(c, pad, PAD_OP_BUTTON, mask) != 0.0f;
}
// Tells whether at least one item has finished its delay; until then widget_input ignores the
// directions.
bool some_item_ready(u32 w) {
  const s32 count = word(w + W_COUNT);
  u32 item = mem_load32(w + W_HEAD);
  for (s32 i = 0; i < count && i < s32(WIDGET_CELLS) && item != 0; ++i) {
    if (mem_loadf(item + UI_DELAY) <= 0.0f) return true;
    item = mem_load32(item + UI_NEXT);
  }
  return false;
}

}  // namespace widget_input_detail

using namespace widget_input_detail;

void widget_notify_change(GuestContext& c, u32 w) {
  const u32 callback = mem_load32(w + W_CHANGE_CB);
  if (callback == 0) return;
  // The record lives in this call's guest stack frame, so a callback that needs it later must copy
  // it.
  GuestFrame frame(c, CR_BYTES);
  const u32 record = frame.at(0), item = current_of(w);
  mem_store32(record + CR_TAG, mem_load32(w + W_CHANGE_TAG));
  mem_store32(record + CR_ITEM, mem_load32(item + UI_ID));
  const u32 kind = mem_load32(item + UI_KIND);
  // The kind is unsigned here, so a negative one also falls outside the table. The callback then
  // still gets the tag and item id.
  if (kind < CHANGE_KIND_COUNT) {
    const u32 target = mem_load32(CHANGE_KIND_TABLE + 4 * kind);
    // A target outside this function's own range is run in place of the rest, and the callback
    // below is not reached from here.
    if (target < NOTIFY_ENTRY || target >= NOTIFY_END) {
      ps2_call_tail(c, target);
      return;
    }
    // The option kinds share the case of the cycle kind, the value kinds that of the slider.
    if (target == mem_load32(CHANGE_KIND_TABLE + 4 * UIITEM_CYCLE)) {
      mem_store32(record + CR_OPTION, mem_load32(mem_load32(item + UI_OPT_CURRENT) + UI_ID));
    } else if (target == mem_load32(CHANGE_KIND_TABLE + 4 * UIITEM_SLIDER)) {
      const f32 lo = mem_loadf(item + UI_VALUE_MIN), hi = mem_loadf(item + UI_VALUE_MAX);
      // Maps 0..10 onto the item's range. With limits 20 and 80, a value of 3 gives 20 + 0.3 * 60
      // = 38.
      const f32 step = fpu_mul(fpu_div(fpu_cvt_s(word(item + UI_VALUE)), 10.0f), fpu_sub(hi, lo));
      f32 v = fpu_add(lo, step);
      // The limits may be stored in reverse, so they are ordered before the clamp. From 80 down to
      // 20, a value of 3 gives 62. The clamp holds a stored value outside 0..10 to the ends.
      const f32 top = hi > lo ? hi : lo, bottom = hi > lo ? lo : hi;
      if (v > top) v = top;
      if (v < bottom) v = bottom;
      mem_storef(record + CR_VALUE, v);
    }
  }
  ps2_invoke(c, callback, record);
}
GUEST_FUNCTION(widget_notify_change, 0x1e6380)

void widget_input(GuestContext& c, u32 w, s32 slot, f32) {
  // Idle is assumed first, so the early returns for an inactive widget or a pad that is absent or
  // not ready leave it set.
  mem_store8(w + W_IDLE, 1);
  if (word(w + W_STATE) != UIW_ACTIVE) return;
  const u32 pad = pad_for(c, slot);
  if (pad == 0) return;
  const u32 port = cxx_vcall<u32>(c, pad, PAD_OP_PORT);
  const u32 number = cxx_vcall<u32>(c, pad, PAD_OP_NUMBER);
  // The readiness operation takes the pad's own port and number, which is why both are fetched
  // first.
  if (cxx_vcall<u32>(c, pad, PAD_OP_READY, port, number) == 0) return;
  mem_store8(w + W_IDLE, 0);
  // All directions and axes are read before the choice below, whichever branch then wins.
  const bool up_key = fires(c, pad, PAD_UP), down_key = fires(c, pad, PAD_DOWN);
  const bool left_key = fires(c, pad, PAD_LEFT), right_key = fires(c, pad, PAD_RIGHT);
  const f32 vertical = axis(c, pad, AXIS_VERTICAL), horizontal = axis(c, pad, AXIS_HORIZONTAL);
  // A positive vertical axis means up, while a negative horizontal one means left.
  bool up = up_key || vertical > 0.0f, down = down_key || vertical < 0.0f;
  bool left = left_key || horizontal < 0.0f, right = right_key || horizontal > 0.0f;
  // Also protects the step functions, which use the current item without a null test. Cancel, back
  // and confirm still work.
  if (word(w + W_COUNT) == 0 || !some_item_ready(w)) up = down = left = right = false;

  // One action per call, the first match winning: cancel, left, right, up, down, back, confirm.
  if (pressed(c, pad, BUTTON_CANCEL)) {
    // A cancel press that is not allowed still ends the call, so other keys held with it do
    // nothing.
    if (mem_load8(w + W_CANCEL_CLOSES) == 0) return;
    fade_out(w);
    set_word(w + W_STATE, UIW_CANCELLED);
    widget_fire_event(c, w, UIW_EV_CANCEL);
    widget_fire_event(c, w, UIW_EV_CLOSE);
    tell_close_listener(c, w, slot);
  } else if (left) {
    left_step(c, w);
  } else if (right) {
    right_step(c, w);
  } else if (up) {
    up_step(c, w);
    // Sent after the step whether or not the selection moved, and also when up changed an edited
    // value.
    widget_fire_event(c, w, UIW_EV_UP);
  } else if (down) {
    down_step(c, w);
    widget_fire_event(c, w, UIW_EV_DOWN);
  } else if (pressed(c, pad, BUTTON_BACK)) {
    // Back leaves edit mode first, so closing the widget from there takes a second press.
    if (editing(w)) {
      widget_fire_event(c, w, UIW_EV_BACK);
      mem_store8(w + W_EDIT_MODE, 0);
    } else if (mem_load8(w + W_BACK_CLOSES) != 0) {
      widget_fire_event(c, w, UIW_EV_BACK);
      widget_fire_event(c, w, UIW_EV_CLOSE);
      fade_out(w);
      // Ends in the same state as cancel; the event sent earlier, back or cancel, tells the two
      // apart.
      set_word(w + W_STATE, UIW_CANCELLED);
      tell_close_listener(c, w, slot);
    }
  } else if (pressed(c, pad, BUTTON_CONFIRM)) {
    confirm(c, w, slot);
  } else {
    // The pad was read but nothing was pressed, so the widget counts as idle again.
    mem_store8(w + W_IDLE, 1);
  }
}
GUEST_FUNCTION(widget_input, 0x1e6540)

}  // namespace guest

// UiWidget states, opening, closing and events: the per-frame step (fade, state machine, pad
// input, item delays, automatic cancel) and the event hook that plays the interface sounds.
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/text_ui/widget.h"

namespace guest {
namespace widget_states_detail {

s32 state_of(u32 w) { return s32(mem_load32(w + W_STATE)); }
void set_state(u32 w, s32 s) { mem_store32(w + W_STATE, u32(s)); }
s32 fade_state(u32 w) { return s32(mem_load32(w + W_FADE + WF_STATE)); }

// One step of the state machine, reading the fade's state as the fade update left it.
void step_state(u32 w) {
  const bool faded_out = fade_state(w) == 0;
  switch (state_of(w)) {
    case UIW_ACTIVE:
      if (fade_state(w) == WF_FALLING) set_state(w, UIW_FADED);
      break;
    case UIW_CHOSEN: set_state(w, UIW_CHOSEN_WAIT); break;
    case UIW_CANCELLED:
      if (faded_out) set_state(w, UIW_DONE_CANCELLED);
      break;
    case UIW_CLOSING:
      if (faded_out) set_state(w, UIW_DONE_CLOSED);
      break;
    case UIW_CHOSEN_WAIT:
      if (faded_out) set_state(w, UIW_DONE_CHOSEN);
      break;
    case UIW_FADED: set_state(w, UIW_DONE_CANCELLED); break;
    default: break;  // finished, frozen, or not a state of the widget
  }
}

}  // namespace widget_states_detail

using namespace widget_states_detail;

void widget_update(GuestContext& c, u32 w, f32 dt) {
  fade_update(c, w + W_FADE, dt);
  step_state(w);
  if (mem_load8(w + W_INPUT_ON) != 0) {
    const s32 mode = s32(mem_load32(w + W_INPUT_MODE));
    if (mode == WIDGET_INPUT_ALL_BUT) {
      for (s32 slot = 0; slot < WIDGET_INPUT_SLOTS; ++slot)
        if (slot != s32(mem_load32(w + W_EXCLUDED_SLOT))) widget_input(c, w, slot, dt);
    } else if (mode == WIDGET_INPUT_ALL) {
      for (s32 slot = 0; slot < WIDGET_INPUT_SLOTS; ++slot) widget_input(c, w, slot, dt);
    } else {
      widget_input(c, w, mode, dt);
    }
  }
  widget_items_tick(c, w, dt);
  widget_tick_timeout(c, w, dt);
}
GUEST_FUNCTION(widget_update, 0x1e5f90)

void widget_items_tick(GuestContext&, u32 w, f32 dt) {
  u32 item = mem_load32(w + W_HEAD);
  // The count is re-read after each item; a list never holds more than the pool's cells.
  for (u32 i = 0; i < mem_load32(w + W_COUNT) && i < WIDGET_CELLS && item != 0; ++i) {
    const f32 delay = mem_loadf(item + UI_DELAY);
    if (delay > 0.0f) mem_storef(item + UI_DELAY, fpu_sub(delay, sys_time_step(dt)));
    item = mem_load32(item + UI_NEXT);
  }
}
GUEST_FUNCTION(widget_items_tick, 0x1e6120)

void widget_open(GuestContext& c, u32 w) {
  widget_fire_event(c, w, UIW_EV_OPEN);
  set_state(w, UIW_ACTIVE);
  mem_store32(w + W_FADE + WF_STATE, u32(WF_RISING));
  const u32 listener = mem_load32(w + W_OPEN_LISTENER);
  if (listener != 0) cxx_vcall(c, listener, LISTENER_OP);
}
GUEST_FUNCTION(widget_open, 0x1e62a0)

void widget_close(GuestContext& c, u32 w) {
  widget_fire_event(c, w, UIW_EV_CLOSE);
  set_state(w, UIW_CLOSING);
  mem_store32(w + W_FADE + WF_STATE, u32(WF_FALLING));
  const u32 listener = mem_load32(w + W_CLOSE_LISTENER);
  if (listener != 0) cxx_vcall(c, listener, LISTENER_OP, s32(-1));  // closed by program
}
GUEST_FUNCTION(widget_close, 0x1e62f0)

void widget_fire_event(GuestContext& c, u32 w, s32 event) {
  const u32 hook = mem_load32(WIDGET_EVENT_HOOK);
  if (hook == 0) return;
  if ((mem_load32(w + W_EVENT_MASK) & (1u << (u32(event) & 31))) == 0) return;
  ps2_invoke(c, hook, event);
}
GUEST_FUNCTION(widget_fire_event, 0x1e6340)

void widget_tick_timeout(GuestContext& c, u32 w, f32 dt) {
  if (mem_load8(w + W_TIMEOUT_ARMED) == 0) return;
  const f32 left = fpu_sub(mem_loadf(w + W_TIMEOUT), sys_time_step(dt));
  mem_storef(w + W_TIMEOUT, left);
  if (left > 0.0f) return;
  mem_store8(w + W_TIMEOUT_ARMED, 0);
  mem_store32(w + W_FADE + WF_STATE, u32(WF_FALLING));
  set_state(w, UIW_CANCELLED);
  widget_fire_event(c, w, UIW_EV_CANCEL);
  widget_fire_event(c, w, UIW_EV_CLOSE);
}
GUEST_FUNCTION(widget_tick_timeout, 0x1e7470)

}  // namespace guest

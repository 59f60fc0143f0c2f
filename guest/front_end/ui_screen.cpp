// The menu page: a WidgetNode with a show/hide fade, a pulsing highlight on its focused child,
// and the pad input it reads each frame and routes to that child or uses to move the focus.
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"

namespace guest {
namespace ui_screen_detail {

constexpr f32 INPUT_LEVEL = 0.25f;                 // the show level from which input is read
// Passed with the directions and both stick axes, so holding one repeats. The BUTTONS are read
// through an operation that takes neither value.
constexpr f32 REPEAT_DELAY = 0.7f, REPEAT_EVERY = 0.15f;
constexpr u32 DIRECTIONS[] = {UI_INPUT_PREV, UI_INPUT_NEXT, UI_INPUT_DECREASE, UI_INPUT_INCREASE};
constexpr u32 BUTTONS[] = {0x4000, 0x10000, 0x40, 0x8000, 0x20000, 0x80,
                           0x10,   0x20,    0x800, 0x100, 0x400,   0x200};
// The bits a focused child is offered, in this order.
constexpr u32 OFFERED[] = {0x10, UI_INPUT_PREV, UI_INPUT_NEXT, UI_INPUT_DECREASE,
                           UI_INPUT_INCREASE, UI_INPUT_BACK, UI_INPUT_CONFIRM};

// Both fades lie inside the page's own memory, so these two return addresses into it rather than
// loaded pointers.
u32 show_fade(u32 s) { return s + US_SHOW_FADE; }
u32 pulse_fade(u32 s) { return s + US_PULSE_FADE; }
s32 fade_state(u32 fade) { return s32(mem_load32(fade + SF_STATE)); }
// The focus listener is told ids, with -1 standing for no child.
s32 id_or_none(u32 e) { return e == 0 ? -1 : s32(mem_load32(e + UE_ID)); }

}  // namespace ui_screen_detail

using namespace ui_screen_detail;

u32 ui_screen_ctor(GuestContext& c, u32 s) {
  // The base constructor goes first, so the stores after it have the last word on any field both
  // write.
  ui_node_ctor(c, s);
  mem_store32(s + UE_VTABLE, UI_SCREEN_VT);
  fade_init(c, show_fade(s));
  fade_init(c, pulse_fade(s));
  for (u32 field : {US_INPUT_LISTENER, US_FOCUS_LISTENER, US_LINK_ID, US_ALIGN, US_OFFSET_X,
                    US_OFFSET_Y, US_SIZE_W, US_SIZE_H, US_FOCUS})
    mem_store32(s + field, 0);
  mem_store8(s + US_OFFSET_PX, 0);
  mem_store8(s + US_SIZE_PX, 0);
  mem_store8(s + US_NAVIGATION, 1);
  mem_storef(s + US_TRANSITION_RATE, 2.0f);
  mem_storef(s + US_PULSE_FLOOR, 0.75f);
  mem_storef(s + US_PULSE_RATE, 0.55f);
  // The pulse starts at its floor, 0.75, and rises from there. These stores must follow fade_init,
  // which prepares the same fade.
  mem_storef(pulse_fade(s) + SF_LEVEL, mem_loadf(s + US_PULSE_FLOOR));
  mem_storef(pulse_fade(s) + SF_RATE, mem_loadf(s + US_PULSE_RATE));
  mem_store32(pulse_fade(s) + SF_STATE, u32(SF_RISING));
  // This byte gates input only: drawing goes by the show fade's level and never reads it.
  mem_store8(s + US_VISIBLE, 0);
  mem_store32(s + US_LAST_BITS, 0);
  mem_store32(s + US_FIXED_PAD, 0);
  // No pad has given input yet; ui_screen_route_input puts the slot's index here.
  mem_store32(s + US_INPUT_PAD, u32(-1));
  // While this is 1 the fixed pad word is not looked at.
  mem_store8(s + US_ALL_PADS, 1);
  // The debug flag is one global byte shared by the pages. Each construction reads the variable
  // again, and a missing variable leaves the flag as it was.
  if (const u32 var = sys_var_find(c, UI_FOCUS_DEBUG_VAR); var != 0)
    mem_store8(UI_FOCUS_DEBUG, mem_load32(var) != 0 ? 1 : 0);
  return s;
}
GUEST_FUNCTION(ui_screen_ctor, 0x28faa0)

u32 ui_screen_add_child(GuestContext& c, u32 s, u32 child) { return ui_node_add_child(c, s, child); }
GUEST_FUNCTION(ui_screen_add_child, 0x28fb90)

u32 ui_screen_remove_child(GuestContext& c, u32 s, u32 child) {
  if (!ui_node_given(s, "ui_screen_remove_child") || ui_node_remove_child(c, s, child) == 0) return 0;
  if (child == mem_load32(s + US_FOCUS)) {
    // The child has already left the page here but is still called, so its memory must outlive the
    // removal.
    cxx_vcall(c, child, UE_OP_FOCUS_CHANGED, 0u);
    mem_store32(s + US_FOCUS, 0);
  }
  return 1;
}
GUEST_FUNCTION(ui_screen_remove_child, 0x28fba0)

void ui_screen_clear_children(GuestContext& c, u32 s) {
  if (!ui_node_given(s, "ui_screen_clear_children")) return;
  ui_node_clear_children(c, s);
  // A focus word left behind would have the next input routed to a child the page no longer holds.
  mem_store32(s + US_FOCUS, 0);
}
GUEST_FUNCTION(ui_screen_clear_children, 0x28fc00)

void ui_screen_update(GuestContext& c, u32 s, f32 dt) {
  if (!ui_node_given(s, "ui_screen_update")) return;
  dt = fe_frame_time(dt);
  fade_update(c, show_fade(s), dt);
  fade_update(c, pulse_fade(s), dt);
  // Swings the pulse between its floor and the fully shown state: on reaching SF_SHOWN it is sent
  // down, and once below the floor it is put back on it and sent up. A level of 0.74 with the
  // floor at 0.75 becomes 0.75, rising.
  if (fade_get_level(c, pulse_fade(s)) >= mem_loadf(s + US_PULSE_FLOOR)) {
    if (fade_state(pulse_fade(s)) == SF_SHOWN) mem_store32(pulse_fade(s) + SF_STATE, u32(SF_FALLING));
  } else {
    mem_storef(pulse_fade(s) + SF_LEVEL, mem_loadf(s + US_PULSE_FLOOR));
    mem_store32(pulse_fade(s) + SF_STATE, u32(SF_RISING));
  }
  // Children are updated even while the page is invisible or barely faded in; only the input below
  // is held back.
  ui_node_update(c, s, dt);
  if (mem_load8(s + US_VISIBLE) == 0 || fade_get_level(c, show_fade(s)) < INPUT_LEVEL) return;
  if (mem_load8(s + US_ALL_PADS) == 0) {
    // A fixed pad of 0 means whichever slot is active, asked anew each frame.
    u32 pad = mem_load32(s + US_FIXED_PAD);
    if (pad == 0) pad = pad_get_active_slot(c, PAD_DEVICE_ADDRESS);
    ui_screen_route_input(c, s, pad, dt);
    return;
  }
  const s32 count = pad_slot_count(c, PAD_DEVICE_ADDRESS, 0);
  // The first pad with any input ends the scan, whether or not a child handled it, so one pad at
  // most drives the page per frame.
  for (s32 i = 0; i < count; ++i)
    if ((ui_screen_route_input(c, s, pad_get_slot(c, PAD_DEVICE_ADDRESS, 0, i), dt) & 0xff) != 0)
      break;
}
GUEST_FUNCTION(ui_screen_update, 0x28fc30)

void ui_screen_draw(GuestContext& c, u32 s, f32 d) {
  if (!ui_node_given(s, "ui_screen_draw")) return;
  const f32 level = fade_get_level(c, show_fade(s));
  if (level == 0.0f) return;
  GuestFrame f(c, 16);
  for (u32 i = 0; i < WN_SLOTS; ++i) {
    const u32 child = mem_load32(ui_node_slot(s, i));
    if (child == 0) continue;
    const f32 alpha = mem_loadf(child + UE_ALPHA);
    // The child's own alpha is scaled by the page's level and, for the focused child, by the
    // pulse: 0.8 at level 0.5 and pulse 0.75 is drawn at 0.3.
    f32 shown = fpu_mul(alpha, level);
    if (child == mem_load32(s + US_FOCUS)) shown = fpu_mul(shown, fade_get_level(c, pulse_fade(s)));
    cxx_vcall(c, child, UE_OP_SET_ALPHA, shown);
    if (mem_load8(child + UE_HIDDEN) == 0) {
      cxx_vcall(c, child, UE_OP_DRAW, d);
      if (mem_load8(UI_FOCUS_DEBUG) != 0 && cxx_vcall<u32>(c, child, UE_OP_CAN_FOCUS) != 0) {
        mem_store32(f.at(0), 0x400000ffu);  // 255, 0, 0, 64
        draw2d_fill_rect(c, s32(mem_load32(child + UE_X)), s32(mem_load32(child + UE_Y)),
                         s32(mem_load32(child + UE_W)), s32(mem_load32(child + UE_H)), f.at(0));
      }
    }
    // Puts the child's own alpha back, or the next draw would start from the scaled value and the
    // child would fade further every frame.
    cxx_vcall(c, child, UE_OP_SET_ALPHA, alpha);
  }
}
GUEST_FUNCTION(ui_screen_draw, 0x28fdc0)

void ui_node_transition_in(GuestContext&, u32 s) {
  if (!ui_node_given(s, "ui_node_transition_in")) return;
  mem_storef(show_fade(s) + SF_RATE, mem_loadf(s + US_TRANSITION_RATE));
  // Restarts from 0 even if the page was partly shown. The visible byte is not touched, so input
  // also needs ui_node_set_visible.
  mem_storef(show_fade(s) + SF_LEVEL, 0.0f);
  mem_store32(show_fade(s) + SF_STATE, u32(SF_RISING));
}
GUEST_FUNCTION(ui_node_transition_in, 0x28ff50)

void ui_node_transition_out(GuestContext& c, u32 s) {
  if (!ui_node_given(s, "ui_node_transition_out") || fade_is_past_2(c, show_fade(s)) != 0) return;
  // The level is left alone, so a page told to leave halfway through its entry fades from where it
  // stands.
  mem_storef(show_fade(s) + SF_RATE, mem_loadf(s + US_TRANSITION_RATE));
  mem_store32(show_fade(s) + SF_STATE, u32(SF_FALLING));
}
GUEST_FUNCTION(ui_node_transition_out, 0x28ff70)

void ui_node_close(GuestContext& c, u32 s, u32 at_once) {
  if (!ui_node_given(s, "ui_node_close")) return;
  ui_node_transition_out(c, s);
  // Closing at once cuts off input now, yet the page goes on being drawn until its fade reaches 0.
  if (at_once != 0) mem_store8(s + US_VISIBLE, 0);
}
GUEST_FUNCTION(ui_node_close, 0x28ffb0)

// No screen is a hidden one.
u32 ui_node_is_hidden(GuestContext&, u32 s) {
  if (!ui_node_given(s, "ui_node_is_hidden")) return 1;
  // State and level must both agree: a page just told to enter has level 0 but is rising, so it
  // counts as neither hidden nor shown.
  return fade_state(show_fade(s)) == SF_IDLE && mem_loadf(show_fade(s) + SF_LEVEL) == 0.0f ? 1 : 0;
}
GUEST_FUNCTION(ui_node_is_hidden, 0x290000)

u32 ui_node_is_shown(GuestContext&, u32 s) {
  if (!ui_node_given(s, "ui_node_is_shown")) return 0;
  return fade_state(show_fade(s)) == SF_SHOWN && mem_loadf(show_fade(s) + SF_LEVEL) == 1.0f ? 1 : 0;
}
GUEST_FUNCTION(ui_node_is_shown, 0x290050)

void ui_node_set_visible(GuestContext&, u32 s, u32 flag) {
  if (ui_node_given(s, "ui_node_set_visible")) mem_store8(s + US_VISIBLE, u8(flag));
}
GUEST_FUNCTION(ui_node_set_visible, 0x2900b0)

// ---- focus and pad routing ----

void ui_node_set_focus(GuestContext& c, u32 s, u32 child) {
  if (!ui_node_given(s, "ui_node_set_focus")) return;
  const u32 old = mem_load32(s + US_FOCUS);
  if (child == old) return;
  if (old != 0 && mem_load32(old + UE_FOCUS_STATE) == 1) cxx_vcall(c, old, UE_OP_FOCUS_CHANGED, 0u);
  if (child != 0) cxx_vcall(c, child, UE_OP_FOCUS_CHANGED, 1u);
  // Stored after both calls, so a handler reading the focus word still sees the old child, and a
  // focus set inside a handler is overwritten here.
  mem_store32(s + US_FOCUS, child);
}
GUEST_FUNCTION(ui_node_set_focus, 0x290750)

void ui_node_clear_focus(GuestContext& c, u32 s) {
  if (!ui_node_given(s, "ui_node_clear_focus")) return;
  if (const u32 old = mem_load32(s + US_FOCUS); old != 0) cxx_vcall(c, old, UE_OP_FOCUS_CHANGED, 0u);
  mem_store32(s + US_FOCUS, 0);
}
GUEST_FUNCTION(ui_node_clear_focus, 0x2907d0)

u32 ui_node_focus_child(GuestContext& c, u32 s, s32 id) {
  const u32 child = ui_node_find_child(c, s, id);
  if (child == 0 || mem_load8(child + UE_HIDDEN) != 0) return 0;
  ui_node_set_focus(c, s, child);
  return 1;
}
GUEST_FUNCTION(ui_node_focus_child, 0x290810)

u32 ui_node_next_focusable(GuestContext& c, u32 s, u32 current, u32 backward) {
  if (!ui_node_given(s, "ui_node_next_focusable")) return current;
  s32 position = 0;
  s32 step = 1;
  if (current != 0) {
    // A current child that is not on the page gives -1 and keeps the forward step, so the first
    // slot probed is 0. With no current child the walk starts at slot 1 and reaches slot 0 last.
    position = ui_node_child_index(c, s, current);
    if (position != -1 && (backward & 0xff) != 0) step = -1;
  }
  // One probe per slot goes round the ring once. If no other child accepts focus, the current one
  // is returned and ui_node_set_focus then does nothing.
  for (u32 probe = 0; probe < WN_SLOTS; ++probe) {
    position += step;
    if (position < 0) position = s32(WN_SLOTS) - 1;
    if (position == s32(WN_SLOTS)) position = 0;
    const u32 child = mem_load32(ui_node_slot(s, u32(position)));
    if (child != 0 && child != current && cxx_vcall<u32>(c, child, UE_OP_CAN_FOCUS) != 0) return child;
  }
  return current;
}
GUEST_FUNCTION(ui_node_next_focusable, 0x290860)

u32 ui_screen_read_pad(GuestContext& c, u32 pad) {
  u32 bits = 0;
  if (pad == 0) return bits;  // no pad slot: nothing fires
  for (u32 mask : DIRECTIONS)
    if (cxx_vcall<f32>(c, pad, PADSLOT_OP_REPEAT, mask, REPEAT_DELAY, REPEAT_EVERY) != 0.0f) bits |= mask;
  // The stick sets the same bits as the direction buttons, so callers cannot tell them apart. Up
  // is positive, and 0 sets neither bit.
  const f32 vertical = cxx_vcall<f32>(c, pad, PADSLOT_OP_AXIS, PAD_AXIS_VERTICAL, REPEAT_DELAY, REPEAT_EVERY);
  if (vertical > 0.0f) bits |= UI_INPUT_PREV;
  if (vertical < 0.0f) bits |= UI_INPUT_NEXT;
  const f32 horizontal =
      cxx_vcall<f32>(c, pad, PADSLOT_OP_AXIS, PAD_AXIS_HORIZONTAL, REPEAT_DELAY, REPEAT_EVERY);
  if (horizontal < 0.0f) bits |= UI_INPUT_DECREASE;
  if (horizontal > 0.0f) bits |= UI_INPUT_INCREASE;
  for (u32 mask : BUTTONS)
    if (cxx_vcall<f32>(c, pad, PADSLOT_OP_BUTTON, mask) != 0.0f) bits |= mask;
  return bits;
}
GUEST_FUNCTION(ui_screen_read_pad, 0x2900c0)

u32 ui_screen_route_input(GuestContext& c, u32 s, u32 pad, f32) {
  if (pad == 0 || !ui_node_given(s, "ui_screen_route_input")) return 0;
  const u32 bits = ui_screen_read_pad(c, pad);
  // Stored before the early return, so a pad with no input resets the word to 0.
  mem_store32(s + US_LAST_BITS, bits);
  if (bits == 0) return 0;
  mem_store32(s + US_INPUT_PAD, cxx_vcall<u32>(c, pad, PADSLOT_OP_INDEX));
  bool handled = false;
  for (u32 bit : OFFERED) {
    // A handler may move the focus: ask the child focused now.
    const u32 focus = mem_load32(s + US_FOCUS);
    if (focus == 0) break;
    // Every pressed bit is offered, even after one was handled.
    if ((bits & bit) != 0 && (cxx_vcall<u32>(c, focus, UE_OP_INPUT, bit) & 0xff) != 0) handled = true;
  }
  // One handled bit of any kind blocks the focus move for this pad's input. With both directions
  // pressed, the previous one wins.
  if (!handled && (bits & (UI_INPUT_PREV | UI_INPUT_NEXT)) != 0 && mem_load8(s + US_NAVIGATION) != 0) {
    const u32 old = mem_load32(s + US_FOCUS);
    const s32 old_id = id_or_none(old);
    ui_node_set_focus(c, s, ui_node_next_focusable(c, s, old, (bits & UI_INPUT_PREV) != 0 ? 1 : 0));
    const s32 new_id = id_or_none(mem_load32(s + US_FOCUS));
    // Told even when the focus stayed where it was; both ids are then equal.
    if (const u32 listener = mem_load32(s + US_FOCUS_LISTENER); listener != 0)
      cxx_vcall(c, listener, LISTENER_OP, old_id, new_id);
  }
  // Gets all the bits, including those a child handled, and runs after any focus move.
  if (const u32 listener = mem_load32(s + US_INPUT_LISTENER); listener != 0)
    cxx_vcall(c, listener, LISTENER_OP, bits);
  // Means that the pad had input, not that something used it; ui_screen_update stops its scan on
  // this.
  return 1;
}
GUEST_FUNCTION(ui_screen_route_input, 0x2904d0)

}  // namespace guest

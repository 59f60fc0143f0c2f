// The small panels the in-game menus put in front of themselves: the confirm panel (a question
// with two answers), the choice panel (one of three, preset to the difficulty), the cross-fade
// panel (the control-inversion switch and two cross-faded child pairs) and the settings page
// (sound output and level, the save-prompt flag and vibration, written to the game state at once).
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menu_panels.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"

namespace guest {
namespace panel_dialogs_detail {

constexpr s32 CFP_TITLE_CHILD = 10, CFP_MESSAGE_CHILD = 10004, CFP_YES_CHILD = 11,
              CFP_NO_CHILD = 12;
constexpr s32 CFP_ANSWER_BANK = 3;
constexpr u32 CFP_YES_STRING = 8, CFP_NO_STRING = 9;
constexpr u32 CFP_YES_STATE = 0, CFP_NO_STATE = 1;

constexpr s32 CHP_MESSAGE_CHILD = 10004, CHP_FIRST_CHILD = 10, CHP_LAST_CHILD = 12;

constexpr s32 XFP_SWITCH_CHILD = 10, XFP_PAIR1 = 1, XFP_PAIR2 = 2, XFP_PAIR1B = 21,
              XFP_PAIR2B = 22;

constexpr s32 SETP_OUTPUT = 10, SETP_LEVEL = 11, SETP_PROMPT = 12, SETP_VIBRATION = 13;
constexpr u32 SETP_RUMBLE_MOTOR = 1;
constexpr f32 SETP_RUMBLE_STRENGTH = 0.5f, SETP_RUMBLE_SECONDS = 1.0f;

void dlg_set_child_text(GuestContext& c, u32 p, s32 id, u32 text) {
  if (const u32 child = spanel_find_child(c, p, id); child != 0)
    mem_store32(child + SPN_CHILD_TEXT, text);
}

// The cross-fade pair is drawn with the panel's level, the other with one minus it, each at the
// panel's opacity asked anew.
void xfp_draw_faded(GuestContext& c, u32 p, u32 child, bool inverse, f32 v) {
  if (child == 0) return;
  const f32 level = fade_get_level(c, p + XFP_FADE);
  const f32 l = inverse ? fpu_sub(1.0f, level) : level;
  const f32 alpha = fpu_mul(l, cxx_vcall<f32>(c, p, SPN_OP_OPACITY));
  cxx_vcall(c, child, UE_OP_SET_ALPHA, alpha);
  cxx_vcall(c, child, UE_OP_DRAW, v);
}

}  // namespace panel_dialogs_detail

using namespace panel_dialogs_detail;

// ---- Children by index (settings and cross-fade class files share these bodies) ----

// A child the screen does not hold is skipped rather than written at its null address.
void panel_set_child_index(GuestContext& c, u32 p, s32 id, s32 index) {
  if (const u32 child = spanel_find_child(c, p, id); child != 0) ui_node_set_index(c, child, index);
}
GUEST_FUNCTION(panel_set_child_index, 0x2b5de0, 0x2de0a0)

s32 panel_child_index(GuestContext& c, u32 p, s32 id) {
  const u32 child = spanel_find_child(c, p, id);
  return child == 0 ? 0 : s32(mem_load32(child + UCH_INDEX));
}
GUEST_FUNCTION(panel_child_index, 0x2b5e10, 0x2de0d0)

// ---- ConfirmPanel ----

u32 confirm_panel_ctor(GuestContext& c, u32 p) {
  spanel_ctor(c, p, CFP_SCREEN, 0);
  mem_store32(p + SPN_VTABLE, CFP_VT);
  mem_store32(p + CFP_LISTENER, 0);
  mem_store32(p + CFP_TITLE, 0);
  mem_store32(p + CFP_MESSAGE, 0);
  mem_store8(p + CFP_TWO_ANSWERS, 1);
  return p;
}
GUEST_FUNCTION(confirm_panel_ctor, 0x2de130)

// Every open starts on the second answer and applies the stored texts and mode again.
void confirm_panel_open(GuestContext& c, u32 p) {
  spanel_open(c, p);
  spanel_focus_child(c, p, CFP_NO_CHILD);
  cxx_vcall(c, p, CFP_OP_SET_TITLE, mem_load32(p + CFP_TITLE));
  cxx_vcall(c, p, CFP_OP_SET_MESSAGE, mem_load32(p + CFP_MESSAGE));
  cxx_vcall(c, p, CFP_OP_SET_ANSWERS, u32(mem_load8(p + CFP_TWO_ANSWERS)));
}
GUEST_FUNCTION(confirm_panel_open, 0x2de180)

// The first matching bit wins; the back bit is not the panel's to handle.
void confirm_panel_on_input(GuestContext& c, u32 p, u32 mask) {
  if (mem_load8(p + CFP_TWO_ANSWERS) == 0) return;
  if ((mask & SPN_IN_LEFT) != 0) {
    spanel_focus_child(c, p, CFP_YES_CHILD);
  } else if ((mask & SPN_IN_RIGHT) != 0) {
    spanel_focus_child(c, p, CFP_NO_CHILD);
  } else if ((mask & SPN_IN_ACCEPT) != 0) {
    const u32 focused = spanel_focused_child(c, p);
    const u32 listener = mem_load32(p + CFP_LISTENER);
    if (focused == 0 || listener == 0) return;
    const s32 id = s32(mem_load32(focused + UE_ID));
    if (id == CFP_NO_CHILD) cxx_vcall(c, listener, PNL_CB_OP_INVOKE, 0u);
    else if (id == CFP_YES_CHILD) cxx_vcall(c, listener, PNL_CB_OP_INVOKE, 1u);
  }
}
GUEST_FUNCTION(confirm_panel_on_input, 0x2de1f0)

void confirm_panel_set_message_id(GuestContext& c, u32 p, s32 bank, u32 index) {
  cxx_vcall(c, p, CFP_OP_SET_MESSAGE, ui_string_get(c, bank, index));
}
GUEST_FUNCTION(confirm_panel_set_message_id, 0x2de2c0)

void confirm_panel_set_message(GuestContext& c, u32 p, u32 text) {
  mem_store32(p + CFP_MESSAGE, text);
  dlg_set_child_text(c, p, CFP_MESSAGE_CHILD, text);
}
GUEST_FUNCTION(confirm_panel_set_message, 0x2de300)

void confirm_panel_set_title_id(GuestContext& c, u32 p, s32 bank, u32 index) {
  cxx_vcall(c, p, CFP_OP_SET_TITLE, ui_string_get(c, bank, index));
}
GUEST_FUNCTION(confirm_panel_set_title_id, 0x2de340)

void confirm_panel_set_title(GuestContext& c, u32 p, u32 text) {
  mem_store32(p + CFP_TITLE, text);
  dlg_set_child_text(c, p, CFP_TITLE_CHILD, text);
}
GUEST_FUNCTION(confirm_panel_set_title, 0x2de380)

// Mode 0 blanks both answers. The second answer is touched only when the first exists, and is
// skipped when missing rather than called at a null address.
void confirm_panel_set_answers(GuestContext& c, u32 p, u32 mode) {
  mem_store8(p + CFP_TWO_ANSWERS, u8(mode));
  const bool two = u8(mode) != 0;
  const u32 yes = spanel_find_child(c, p, CFP_YES_CHILD);
  if (yes == 0) return;
  mem_store32(yes + SPN_CHILD_TEXT, two ? ui_string_get(c, CFP_ANSWER_BANK, CFP_YES_STRING) : 0);
  cxx_vcall(c, yes, UE_OP_FOCUS_CHANGED, two ? CFP_YES_STATE : SPN_CHILD_STATE_BLANK);
  const u32 no = spanel_find_child(c, p, CFP_NO_CHILD);
  if (no == 0) return;
  mem_store32(no + SPN_CHILD_TEXT, two ? ui_string_get(c, CFP_ANSWER_BANK, CFP_NO_STRING) : 0);
  cxx_vcall(c, no, UE_OP_FOCUS_CHANGED, two ? CFP_NO_STATE : SPN_CHILD_STATE_BLANK);
}
GUEST_FUNCTION(confirm_panel_set_answers, 0x2de3c0)

void confirm_panel_set_listener(GuestContext&, u32 p, u32 cb) { mem_store32(p + CFP_LISTENER, cb); }
GUEST_FUNCTION(confirm_panel_set_listener, 0x2de4b0)

// ---- ChoicePanel ----

u32 choice_ctor(GuestContext& c, u32 p) {
  spanel_ctor(c, p, CHP_SCREEN, 0);
  mem_store32(p + SPN_VTABLE, CHP_VT);
  mem_store32(p + CHP_TEXT, 0);
  mem_store32(p + CHP_LISTENER, 0);
  return p;
}
GUEST_FUNCTION(choice_ctor, 0x2e58d0)

// The focus starts on the choice of the current difficulty.
void choice_open(GuestContext& c, u32 p) {
  spanel_open(c, p);
  cxx_vcall(c, p, CHP_OP_SET_TEXT, mem_load32(p + CHP_TEXT));
  const s32 g = state_get_w08(c, GAME_STATE);
  if (g >= 0 && g <= CHP_LAST_CHILD - CHP_FIRST_CHILD)
    spanel_focus_child(c, p, CHP_FIRST_CHILD + g);
}
GUEST_FUNCTION(choice_open, 0x2e5920)

// Accepting reports the focused choice (the difficulty when none is focused), requests the
// first sound and closes the panel.
void choice_on_input(GuestContext& c, u32 p, u32 mask) {
  if ((mask & SPN_IN_ACCEPT) == 0) {
    spanel_on_input(c, p, mask);
    return;
  }
  s32 v = state_get_w08(c, GAME_STATE);
  if (const u32 focused = spanel_focused_child(c, p); focused != 0) {
    const s32 id = s32(mem_load32(focused + UE_ID));
    if (id >= CHP_FIRST_CHILD && id <= CHP_LAST_CHILD) v = id - CHP_FIRST_CHILD;
  }
  if (const u32 listener = mem_load32(p + CHP_LISTENER); listener != 0)
    cxx_vcall(c, listener, PNL_CB_OP_INVOKE, v);
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_OPEN);
  cxx_vcall(c, p, SPN_OP_CLOSE);
}
GUEST_FUNCTION(choice_on_input, 0x2e59b0)

void choice_set_message(GuestContext& c, u32 p, s32 bank, u32 index) {
  cxx_vcall(c, p, CHP_OP_SET_TEXT, ui_string_get(c, bank, index));
}
GUEST_FUNCTION(choice_set_message, 0x2e5a70)

void choice_set_text(GuestContext& c, u32 p, u32 text) {
  mem_store32(p + CHP_TEXT, text);
  dlg_set_child_text(c, p, CHP_MESSAGE_CHILD, text);
}
GUEST_FUNCTION(choice_set_text, 0x2e5ab0)

// ---- CrossFadePanel ----

u32 xfpanel_ctor(GuestContext& c, u32 p) {
  hpanel_ctor(c, p, XFP_SCREEN, -1);
  mem_store32(p + SPN_VTABLE, XFP_VT);
  fade_init(c, p + XFP_FADE);
  mem_store32(p + XFP_LISTENER, 0);
  mem_store8(p + XFP_PAIR, 0);
  return p;
}
GUEST_FUNCTION(xfpanel_ctor, 0x2ddc20)

u32 xfpanel_dtor(GuestContext& c, u32 p, u32 flags) {
  return panel_destroy(c, p, flags, {XFP_VT, HPN_VT, SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(xfpanel_dtor, 0x2a5c70)

// Each open that finds both pairs sets the cross-fade full: pair 1/21 shown, pair 2/22 not.
void xfpanel_open(GuestContext& c, u32 p) {
  spanel_open(c, p);
  spanel_bind_child(c, p, XFP_SWITCH_CHILD);
  panel_set_child_index(c, p, XFP_SWITCH_CHILD, s32(state_get_b16f8(c, GAME_STATE)));
  spanel_focus_child(c, p, XFP_SWITCH_CHILD);
  const u32 c1 = spanel_find_child(c, p, XFP_PAIR1), c2 = spanel_find_child(c, p, XFP_PAIR2);
  if (c1 == 0 || c2 == 0) return;
  mem_store8(p + XFP_PAIR, 1);
  mem_store32(p + XFP_FADE + SF_STATE, u32(SF_SHOWN));
  mem_storef(p + XFP_FADE + SF_RATE, XFP_RATE);
  mem_storef(p + XFP_FADE + SF_LEVEL, 1.0f);
  mem_store8(c1 + UE_HIDDEN, 1);
  mem_store8(c2 + UE_HIDDEN, 1);
  for (s32 id : {XFP_PAIR1B, XFP_PAIR2B})
    if (const u32 child = spanel_find_child(c, p, id); child != 0) mem_store8(child + UE_HIDDEN, 1);
}
GUEST_FUNCTION(xfpanel_open, 0x2ddc70)

u32 xfpanel_update(GuestContext& c, u32 p, f32 dt) {
  fade_update(c, p + XFP_FADE, dt);
  return hpanel_update(c, p, dt);
}
GUEST_FUNCTION(xfpanel_update, 0x2ddd60)

void xfpanel_draw(GuestContext& c, u32 p, f32 v) {
  hpanel_draw(c, p, v);
  if (mem_load8(p + XFP_PAIR) == 0) return;
  const u32 c1 = spanel_find_child(c, p, XFP_PAIR1), c2 = spanel_find_child(c, p, XFP_PAIR2),
            c21 = spanel_find_child(c, p, XFP_PAIR1B), c22 = spanel_find_child(c, p, XFP_PAIR2B);
  xfp_draw_faded(c, p, c1, false, v);
  xfp_draw_faded(c, p, c2, true, v);
  xfp_draw_faded(c, p, c21, false, v);
  xfp_draw_faded(c, p, c22, true, v);
}
GUEST_FUNCTION(xfpanel_draw, 0x2ddda0)

// Exactly the accept bit reverses the fade, by the case the guest's table gives for the fade
// state; a case back inside this routine is its join, any other is entered as guest code.
void xfpanel_on_input(GuestContext& c, u32 p, u32 mask) {
  if (mask == SPN_IN_ACCEPT) {
    const u32 s = mem_load32(p + XFP_FADE + SF_STATE);
    if (s < XFP_REVERSE_CASES) {
      const u32 target = mem_load32(XFP_REVERSE_TABLE + 4 * s);
      if (target == XFP_CASE_FALL) {
        mem_store32(p + XFP_FADE + SF_STATE, u32(SF_FALLING));
        cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_OPEN);
      } else if (target == XFP_CASE_RISE) {
        cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_OPEN);
        mem_store32(p + XFP_FADE + SF_STATE, u32(SF_RISING));
      } else if (target < XFP_INPUT_ENTRY || target >= XFP_INPUT_END) {
        reg_set_u32(c, R_A0, p);
        reg_set_u32(c, R_A1, mask);
        ps2_call_tail(c, target);
        return;
      }
    }
  }
  spanel_on_input(c, p, mask);
}
GUEST_FUNCTION(xfpanel_on_input, 0x2ddf80)

void xfpanel_on_activate(GuestContext& c, u32 p, s32 id) {
  if (id != XFP_SWITCH_CHILD) return;
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_MOVE);
  const s32 index = panel_child_index(c, p, XFP_SWITCH_CHILD);
  state_set_b16f8(c, GAME_STATE, index != 0 ? 1 : 0);
}
GUEST_FUNCTION(xfpanel_on_activate, 0x2de030)

void xfpanel_set_listener(GuestContext&, u32 p, u32 cb) { mem_store32(p + XFP_LISTENER, cb); }
GUEST_FUNCTION(xfpanel_set_listener, 0x2de0f0)

void xfpanel_notify(GuestContext& c, u32 p) {
  if (const u32 listener = mem_load32(p + XFP_LISTENER); listener != 0)
    cxx_vcall(c, listener, PNL_CB_OP_INVOKE, 0u);
}
GUEST_FUNCTION(xfpanel_notify, 0x2de100)

// ---- SettingsPanel ----

u32 setpanel_ctor(GuestContext& c, u32 p) {
  spanel_ctor(c, p, SETP_SCREEN, 0);
  mem_store32(p + SPN_VTABLE, SETP_VT);
  return p;
}
GUEST_FUNCTION(setpanel_ctor, 0x2b5bb0)

// Controls 10, 11 and 13 load from the game state; the level's step is rounded half away from
// zero.
void setpanel_open(GuestContext& c, u32 p) {
  spanel_open(c, p);
  spanel_bind_child(c, p, SETP_VIBRATION);
  spanel_bind_child(c, p, SETP_OUTPUT);
  spanel_focus_child(c, p, SETP_OUTPUT);
  panel_set_child_index(c, p, SETP_OUTPUT, state_get_w60(c, GAME_STATE));
  spanel_bind_child(c, p, SETP_LEVEL);
  panel_set_child_index(c, p, SETP_VIBRATION, s32(state_get_b8d(c, GAME_STATE)));
  const u32 level = spanel_find_child(c, p, SETP_LEVEL);
  if (level == 0) return;
  mem_store32(level + SETP_WORD192, 0);
  mem_store32(level + SETP_WORD196, 1);
  const f32 steps = fpu_cvt_s(s32(mem_load32(level + SETP_STEPS)));
  const f32 x = fpu_mul(steps, state_get_f64(c, GAME_STATE));
  const f32 rounded = x < 0.0f ? fpu_sub(x, 0.5f) : fpu_add(x, 0.5f);
  mem_store32(level + SETP_STEP, u32(fpu_cvt_w(rounded)));
}
GUEST_FUNCTION(setpanel_open, 0x2b5c50)

// Closing the page stops every vibration.
void setpanel_close(GuestContext& c, u32 p) {
  spanel_close(c, p);
  input_reset_ports(c);
}
GUEST_FUNCTION(setpanel_close, 0x2b5d50)

u32 setpanel_update(GuestContext& c, u32 p, f32 dt) {
  rumble_update(c, dt);
  return spanel_update(c, p, dt);
}
GUEST_FUNCTION(setpanel_update, 0x2b5d80)

f32 setpanel_child_fraction(GuestContext& c, u32 p, s32 id) {
  const u32 child = spanel_find_child(c, p, id);
  if (child == 0) return 0.0f;
  return fpu_div(fpu_cvt_s(s32(mem_load32(child + SETP_STEP))),
                 fpu_cvt_s(s32(mem_load32(child + SETP_STEPS))));
}
GUEST_FUNCTION(setpanel_child_fraction, 0x2b5e30)

// Every change goes to the game state at once; switching vibration on shakes the panel's pad.
void setpanel_on_activate(GuestContext& c, u32 p, s32 id) {
  if (id != SETP_VIBRATION && id != SETP_PROMPT && id != SETP_LEVEL && id != SETP_OUTPUT) return;
  cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_MOVE);
  if (id == SETP_VIBRATION) {
    const s32 v = panel_child_index(c, p, SETP_VIBRATION);
    state_set_b8d(c, GAME_STATE, v != 0 ? 1 : 0);
    if (v != 0) {
      const s32 pad = cxx_vcall<s32>(c, p, SPN_OP_PAD);
      rumble_start(c, u32(pad), SETP_RUMBLE_MOTOR, SETP_RUMBLE_STRENGTH, SETP_RUMBLE_SECONDS);
    } else {
      input_reset_ports(c);
    }
  } else if (id == SETP_PROMPT) {
    state_set_b90(c, GAME_STATE, panel_child_index(c, p, SETP_PROMPT) == 0 ? 1 : 0);
  } else if (id == SETP_LEVEL) {
    state_set_f64(c, GAME_STATE, setpanel_child_fraction(c, p, SETP_LEVEL));
  } else {
    state_set_w60(c, GAME_STATE, panel_child_index(c, p, SETP_OUTPUT));
  }
}
GUEST_FUNCTION(setpanel_on_activate, 0x2b5e70)

u32 setpanel_dtor(GuestContext& c, u32 p, u32 flags) {
  return panel_destroy(c, p, flags, {SETP_VT, SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(setpanel_dtor, 0x2b5fd0)

u32 setpanel_base_dtor(GuestContext& c, u32 p, u32 flags) {
  return panel_destroy(c, p, flags, {SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(setpanel_base_dtor, 0x2b5bf0)

}  // namespace guest

// The two in-game menus the gameplay object opens: the pause menu (items by owner key, five member
// panels shown in front of it, two button sequences fed while it is alone) and the end-of-play
// menu (two questions through its choice panel, or finish at once). Their answers go to the
// game-state object and then to the gameplay object's finishing operations.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"

namespace guest {
namespace pause_menu_detail {

constexpr s32 PSM_BANK = 3;
constexpr s32 PSM_FIRST_ITEM = 10, PSM_LAST_ITEM = 16;
constexpr s32 PSM_KEY_FIRST = 0, PSM_KEY_SECOND = 1;
constexpr s32 PSM_SECOND_PLAYER = 1;
constexpr u32 PSM_CLOSE_BITS = SPN_IN_BACK | SPN_IN_PAUSE;
// Item texts (bank 3) for items 11 to 16 by owner key.
constexpr u32 PSM_TEXTS_FIRST[6] = {42, 3, 400, 28, 4, 5};
constexpr u32 PSM_TEXTS_SECOND[6] = {400, 28, 40, 0, 0, 0};
// The questions: choice messages and the confirm panel's two texts.
constexpr u32 PSM_QUESTION_A = 42, PSM_QUESTION_B = 3, PSM_CONFIRM_MESSAGE = 10,
              PSM_CONFIRM_TITLE = 11;
constexpr u32 PEM_QUESTION_A = 41, PEM_QUESTION_B = 3;
constexpr s32 PEM_ITEM_A = 10, PEM_ITEM_B = 11, PEM_ITEM_FINISH = 12;

// The current mode object: the gameplay object during play.
u32 psm_mode_object() { return mem_load32(mem_load32(PNL_GAME_OBJECT_PTR) + PNL_GAME_MODE); }

// The game-state object's answer entry, with the answer as its second argument.
void psm_tell_state(GuestContext& c, u32 answer) {
  cxx_vcall(c, mem_load32(PNL_STATE_OBJECT_PTR), PNL_STATE_OP_ANSWER, answer);
}

s32 psm_focused_id(GuestContext& c, u32 m) {
  const u32 focused = spanel_focused_child(c, m);
  return focused == 0 ? -1 : s32(mem_load32(focused + UE_ID));
}

// A choice panel asked a question in front of its host.
void psm_ask_choice(GuestContext& c, u32 host, u32 choice, u32 listener, u32 message) {
  cxx_vcall(c, choice, CHP_OP_SET_LISTENER, listener);
  cxx_vcall(c, choice, CHP_OP_SET_MESSAGE, u32(PSM_BANK), message);
  cxx_vcall(c, host, SPN_OP_SET_SUB, choice);
}

void psm_show_member(GuestContext& c, u32 m, u32 offset) {
  cxx_vcall(c, m, SPN_OP_SET_SUB, m + offset);
}

void psm_feed_sequence(GuestContext& c, u32 m, u32 seq) {
  const s32 pad = registry_word8_by_key(c, cxx_vcall<s32>(c, m, SPN_OP_OWNER));
  btnseq_step(c, seq, pad);
}

}  // namespace pause_menu_detail

using namespace pause_menu_detail;

// ---- PauseMenu ----

u32 pause_ctor(GuestContext& c, u32 m) {
  hpanel_ctor(c, m, PSM_SCREEN, 0);
  mem_store32(m + SPN_VTABLE, PSM_VT);
  setpanel_ctor(c, m + PSM_SETTINGS);
  plist_ctor(c, m + PSM_LIST, 0);
  choice_ctor(c, m + PSM_CHOICE);
  xfpanel_ctor(c, m + PSM_XFADE);
  confirm_panel_ctor(c, m + PSM_CONFIRM);
  panel_callback_init(m + PSM_CB_A, PNL_CB_VT_BASE, PSM_CB_VT, m, PSM_PMF_A);
  panel_callback_init(m + PSM_CB_B, PNL_CB_VT_BASE, PSM_CB_VT, m, PSM_PMF_B);
  panel_callback_init(m + PSM_CB_C, PNL_CB_VT_BASE, PSM_CB_VT, m, PSM_PMF_C);
  return m;
}
GUEST_FUNCTION(pause_ctor, 0x2dc440)

// While no member panel is in front the owner's pad feeds both button sequences; the second one
// takes effect only while the first player's object holds neither word.
u32 pause_update(GuestContext& c, u32 m, f32 dt) {
  if (field_get_w92(c, m) == 0) {
    psm_feed_sequence(c, m, PSM_SEQ_A);
    psm_feed_sequence(c, m, PSM_SEQ_B);
    if (btnseq_is_complete(c, PSM_SEQ_A) != 0) btnseq_apply(c, PSM_SEQ_A);
    if (btnseq_is_complete(c, PSM_SEQ_B) != 0) {
      const u32 o = registry_object_by_key(c, 0);
      if (mem_load32(o + PSM_OWNER_W2268) == 0 && mem_load32(o + PSM_OWNER_W2264) == 0)
        btnseq_apply(c, PSM_SEQ_B);
      else
        btnseq_reset_progress(c, PSM_SEQ_B);
    }
  }
  return hpanel_update(c, m, dt);
}
GUEST_FUNCTION(pause_update, 0x2dc6c0)

// The items are set up anew for the owner at each open; other keys leave the screen's own.
void pause_open(GuestContext& c, u32 m) {
  spanel_open(c, m);
  const s32 key = cxx_vcall<s32>(c, m, SPN_OP_OWNER);
  if (key == PSM_KEY_SECOND) {
    for (u32 i = 0; i < 6; ++i) pause_set_item_text(c, m, 11 + s32(i), PSM_TEXTS_SECOND[i]);
    const bool scene = seq_any_scene_flag08(c) != 0;
    pause_set_item_state(c, m, 13, scene ? SPN_CHILD_STATE_BLANK : SPN_CHILD_STATE_USED);
    for (s32 id = 14; id <= 16; ++id) pause_set_item_state(c, m, id, SPN_CHILD_STATE_BLANK);
  } else if (key == PSM_KEY_FIRST) {
    for (u32 i = 0; i < 6; ++i) pause_set_item_text(c, m, 11 + s32(i), PSM_TEXTS_FIRST[i]);
    for (s32 id = 13; id <= 16; ++id) pause_set_item_state(c, m, id, SPN_CHILD_STATE_USED);
  }
  spanel_focus_child(c, m, PSM_FIRST_ITEM);
}
GUEST_FUNCTION(pause_open, 0x2dc7d0)

// Input is dropped while a sequence is being entered; the close bits act before the item.
void pause_on_input(GuestContext& c, u32 m, u32 mask) {
  if (btnseq_has_progress(c, PSM_SEQ_A) != 0 || btnseq_has_progress(c, PSM_SEQ_B) != 0) return;
  if ((mask & PSM_CLOSE_BITS) != 0) cxx_vcall(c, m, SPN_OP_CLOSE);
  const s32 key = cxx_vcall<s32>(c, m, SPN_OP_OWNER);
  if (key == PSM_KEY_SECOND) pause_select_second(c, m, mask);
  else if (key == PSM_KEY_FIRST) pause_select_first(c, m, mask);
}
GUEST_FUNCTION(pause_on_input, 0x2dc990)

// The end-of-play menu's two listener members are the same bodies.
void pause_on_choice_a(GuestContext& c, u32, u32 answer) {
  psm_tell_state(c, answer);
  game_play_leave_1(c, psm_mode_object());
}
GUEST_FUNCTION(pause_on_choice_a, 0x2dca60, 0x2e12f0)

void pause_on_choice_b(GuestContext& c, u32, u32 answer) {
  psm_tell_state(c, answer);
  game_play_leave_2(c, psm_mode_object());
}
GUEST_FUNCTION(pause_on_choice_b, 0x2dcaa0, 0x2e1330)

// Answer 0 closes only the confirm panel; any other finishes play.
void pause_on_answer(GuestContext& c, u32 m, u32 answer) {
  if (answer == 0) cxx_vcall(c, m + PSM_CONFIRM, SPN_OP_CLOSE);
  else game_play_leave_3(c, psm_mode_object());
}
GUEST_FUNCTION(pause_on_answer, 0x2dcae0)

// The first player's items go through the guest's jump table by item id; a case it names
// outside these is entered as guest code.
void pause_select_first(GuestContext& c, u32 m, u32 mask) {
  if ((mask & SPN_IN_ACCEPT) == 0) return;
  const s32 id = psm_focused_id(c, m);
  if (id < PSM_FIRST_ITEM || id > PSM_LAST_ITEM) return;
  const u32 target = mem_load32(PSM_ITEM_TABLE + 4 * u32(id - PSM_FIRST_ITEM));
  switch (target) {
    case PSM_CASE_RESUME: game_call_mode_zero(c, psm_mode_object()); break;
    case PSM_CASE_CHOICE_A:
      psm_ask_choice(c, m, m + PSM_CHOICE, m + PSM_CB_A, PSM_QUESTION_A);
      break;
    case PSM_CASE_CHOICE_B:
      psm_ask_choice(c, m, m + PSM_CHOICE, m + PSM_CB_B, PSM_QUESTION_B);
      break;
    case PSM_CASE_XFADE: psm_show_member(c, m, PSM_XFADE); break;
    case PSM_CASE_LIST: psm_show_member(c, m, PSM_LIST); break;
    case PSM_CASE_SETTINGS: psm_show_member(c, m, PSM_SETTINGS); break;
    case PSM_CASE_CONFIRM: {
      const u32 y = m + PSM_CONFIRM;
      cxx_vcall(c, y, CFP_OP_SET_LISTENER, m + PSM_CB_C);
      cxx_vcall(c, y, CFP_OP_SET_MESSAGE_ID, u32(PSM_BANK), PSM_CONFIRM_MESSAGE);
      cxx_vcall(c, y, CFP_OP_SET_TITLE_ID, u32(PSM_BANK), PSM_CONFIRM_TITLE);
      cxx_vcall(c, m, SPN_OP_SET_SUB, y);
      break;
    }
    default:
      reg_set_u32(c, R_A0, m);
      reg_set_u32(c, R_A1, mask);
      ps2_call_tail(c, target);
      break;
  }
}
GUEST_FUNCTION(pause_select_first, 0x2dcb20)

void pause_select_second(GuestContext& c, u32 m, u32 mask) {
  if ((mask & SPN_IN_ACCEPT) == 0) return;
  switch (psm_focused_id(c, m)) {
    case 13:
      registry_deactivate(c, PSM_SECOND_PLAYER);
      state_set_pair10(c, GAME_STATE, PSM_SECOND_PLAYER, -1);
      break;
    case 12: psm_show_member(c, m, PSM_LIST); break;
    case 11: psm_show_member(c, m, PSM_XFADE); break;
    case 10: cxx_vcall(c, m, SPN_OP_CLOSE); break;
    default: break;
  }
}
GUEST_FUNCTION(pause_select_second, 0x2dcce0)

void pause_set_item_text(GuestContext& c, u32 m, s32 id, u32 index) {
  if (const u32 child = spanel_find_child(c, m, id); child != 0)
    mem_store32(child + SPN_CHILD_TEXT, ui_string_get(c, PSM_BANK, index));
}
GUEST_FUNCTION(pause_set_item_text, 0x2dcdb0)

void pause_set_item_state(GuestContext& c, u32 m, s32 id, u32 state) {
  if (const u32 child = spanel_find_child(c, m, id); child != 0)
    cxx_vcall(c, child, UE_OP_FOCUS_CHANGED, state);
}
GUEST_FUNCTION(pause_set_item_state, 0x2dce00)

void pause_resume(GuestContext& c, u32) { game_call_mode_zero(c, psm_mode_object()); }
GUEST_FUNCTION(pause_resume, 0x2dce40)

// ---- PlayEndMenu ----

u32 endmenu_ctor(GuestContext& c, u32 m) {
  hpanel_ctor(c, m, PEM_SCREEN, 0);
  mem_store32(m + SPN_VTABLE, PEM_VT);
  choice_ctor(c, m + PEM_CHOICE);
  panel_callback_init(m + PEM_CB_A, PNL_CB_VT_BASE, PEM_CB_VT, m, PEM_PMF_A);
  panel_callback_init(m + PEM_CB_B, PNL_CB_VT_BASE, PEM_CB_VT, m, PEM_PMF_B);
  return m;
}
GUEST_FUNCTION(endmenu_ctor, 0x2e10f0)

void endmenu_open(GuestContext& c, u32 m) {
  spanel_open(c, m);
  spanel_focus_child(c, m, PEM_ITEM_A);
}
GUEST_FUNCTION(endmenu_open, 0x2e11c0)

// The menu has no way back: only the accept bit acts.
void endmenu_on_input(GuestContext& c, u32 m, u32 mask) {
  if ((mask & SPN_IN_ACCEPT) == 0) return;
  switch (psm_focused_id(c, m)) {
    case PEM_ITEM_FINISH: game_play_leave_3(c, psm_mode_object()); break;
    case PEM_ITEM_B: psm_ask_choice(c, m, m + PEM_CHOICE, m + PEM_CB_B, PEM_QUESTION_B); break;
    case PEM_ITEM_A: psm_ask_choice(c, m, m + PEM_CHOICE, m + PEM_CB_A, PEM_QUESTION_A); break;
    default: break;
  }
}
GUEST_FUNCTION(endmenu_on_input, 0x2e11f0)

}  // namespace guest

// The save panel menu screen: a port screen (screen 9), the slot screen (screen 28) and a message
// dialog over the card manager and the save-file flow; a manual path screen by screen and an
// automatic one that tries the remembered card, then card 0, then card 1.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/platform/cxx.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace save_panel_detail {

constexpr s32 SP_BANK_TEXT = 5, SP_BANK_TITLES = 4, SP_BANK_NAMES = 3;
constexpr s32 SP_YES = 339, SP_NO = 340;
// The value is the dialog's tag and also the index into SPNL_TAG_TABLE, through which
// savepanel_dialog_step picks the handler, so the order has to stay in step with that table.
enum SpTag : s32 {
  SP_CHECKING, SP_READING, SP_ERROR, SP_DAMAGED, SP_SAVED, SP_WRITING, SP_FORMATTING,
  SP_SAVE_EMPTY, SP_FORMAT, SP_OVERWRITE
};
// NONE is for dialogs that the panel closes by itself, such as the writing one; the YES_NO dialogs
// have handlers that branch on sp_answer.
enum class SpAnswers { NONE, OK, YES_NO };

u32 sp_dialog(u32 p) { return p + SPNL_DIALOG; }
u32 sp_port(u32 p) { return mem_load32(p + SPNL_PORT); }
s32 sp_slot(u32 p) { return s32(mem_load32(p + SPNL_SLOT)); }
void sp_flow(u32 p, s32 state) { mem_store32(p + SPNL_FLOW, u32(state)); }
bool sp_shown(GuestContext& c, u32 p) { return msgdlg_is_shown(c, sp_dialog(p)) == 1; }
// The handlers take 1 as yes and anything else as no. They read it after msgdlg_close, so the
// answer word has to outlive the close.
s32 sp_answer(GuestContext& c, u32 p) { return s32(field_get_w04(c, sp_dialog(p))); }

// The tag decides which handler follows the dialog from the next dialog step on, so opening a
// dialog is also how the manual path moves to its next stage.
void sp_open(GuestContext& c, u32 p, s32 tag, s32 bank, s32 text, SpAnswers answers) {
  switch (answers) {
    case SpAnswers::NONE: msgdlg_open(c, sp_dialog(p), tag, bank, text, 0, 0, 0); return;
    case SpAnswers::OK: msgdlg_open(c, sp_dialog(p), tag, bank, text, 0, 0, 1); return;
    case SpAnswers::YES_NO:
      msgdlg_open(c, sp_dialog(p), tag, bank, text, SP_BANK_TITLES, SP_YES, SP_NO);
      return;
  }
}
// A bank-5 message of the current port.
void sp_card_dialog(GuestContext& c, u32 p, s32 tag, s32 id, SpAnswers answers) {
  sp_open(c, p, tag, SP_BANK_TEXT, savepanel_card_text(c, p, id), answers);
}
// The profile entry index stored with a slot, or one outside the profile when the save block
// does not hold the slot.
u32 sp_slot_entry(GuestContext& c, s32 slot) {
  const u32 stream = mcflow_stream(c, slot);
  return stream != 0 ? mcflow_stream_value(c, stream) : PROFILE_ENTRIES;
}
// The manual path again from the port screen.
void sp_back(GuestContext& c, u32 p) {
  savepanel_show_ports(c, p);
  sp_flow(p, 0);
}
// An automatic write; a write that cannot start leaves the flow idle, so the panel can end.
void sp_write(GuestContext& c, u32 p) {
  // savepanel_begin_save returns nothing; the tag of the dialog it opened tells the outcome,
  // SP_WRITING for a started write and SP_ERROR for a refused one. SPNL_FLOW_SAVING then marks the
  // write as automatic for savepanel_on_saving.
  savepanel_begin_save(c, p);
  sp_flow(p, s32(field_get_w08(c, sp_dialog(p))) == SP_WRITING ? SPNL_FLOW_SAVING : 0);
}
// The last empty slot of those the save block holds, or -1.
bool sp_pick_slot(GuestContext& c, u32 p) {
  // The loop does not stop at a match, so the highest empty slot wins: with slots 1 and 3 empty
  // the word goes -1, 1, 3. Callers run mcflow_verify first, because the test reads the loaded
  // save block. A failed pick leaves -1 in the slot word.
  mem_store32(p + SPNL_SLOT, u32(-1));
  for (s32 i = 0; i < 4; ++i)
    if (mcflow_stream(c, i) != 0 && !cardpanel_slot_used(c, i)) mem_store32(p + SPNL_SLOT, u32(i));
  return sp_slot(p) != -1;
}

}  // namespace save_panel_detail

using namespace save_panel_detail;

// ---- the menu object ----

void savemenu_reset(GuestContext& c, u32 m) {
  savepanel_init(c, m + SAVEMENU_PANEL);
  mem_store32(m + MOBJ_NEXT_MODE, u32(MENU_DEFAULT_MODE));
}
GUEST_FUNCTION(savemenu_reset, 0x2a6cf0)

void savemenu_enter(GuestContext& c, u32 m, s32 previous) {
  // The mode the menu was entered from replaces the default that savemenu_reset stored. The 0
  // passed below selects the manual path, which starts at the port screen.
  mem_store32(m + MOBJ_NEXT_MODE, u32(previous));
  savepanel_open(c, m + SAVEMENU_PANEL, 0);
  sys_timer_reset(c);
}
GUEST_FUNCTION(savemenu_enter, 0x2a6d20)

void savemenu_leave(GuestContext& c, u32 m) { savepanel_close(c, m + SAVEMENU_PANEL); }
GUEST_FUNCTION(savemenu_leave, 0x2a6d50)

u32 savemenu_update(GuestContext& c, u32 m, f32 dt) { return savepanel_update(c, m + SAVEMENU_PANEL, dt); }
GUEST_FUNCTION(savemenu_update, 0x2a6d60)

void savemenu_draw(GuestContext& c, u32 m, f32 dt) {
  menu_draw_setup(c);
  savepanel_draw(c, m + SAVEMENU_PANEL, dt);
}
GUEST_FUNCTION(savemenu_draw, 0x2a6d80)

u32 savemenu_dtor(GuestContext& c, u32 m, u32 flags) {
  // A null object is accepted and gives 0. The flags count as a signed 16-bit number, so 1 frees
  // the object while 0 and 0xffff (-1) do not; the address is returned in either case.
  if (m == 0) return 0;
  mem_store32(m + MOBJ_VTABLE, MENU_VT_SAVE);
  mem_store32(m + MOBJ_VTABLE, MENU_OBJECT_VT);
  if (s16(flags) > 0) operator_delete(c, m);
  return m;
}
GUEST_FUNCTION(savemenu_dtor, 0x2a6dc0)

// ---- the panel ----

u32 savepanel_ctor(GuestContext& c, u32 p) {
  // Each callback ties a panel method to this panel's address, and the screens later store the
  // address of the callback itself as their listener. The panel must therefore stay in place for
  // as long as a screen can still call it.
  menu_callback_init(p + SPNL_PORTS_INPUT_CB, SPNL_CB_VT, p, SPNL_PMF_PORTS_INPUT);
  menu_callback_init(p + SPNL_PORTS_CHOOSE_CB, SPNL_CB_VT, p, SPNL_PMF_PORTS_CHOOSE);
  menu_callback_init(p + SPNL_SLOTS_INPUT_CB, SPNL_CB_VT, p, SPNL_PMF_SLOTS_INPUT);
  menu_callback_init(p + SPNL_SLOTS_CHOOSE_CB, SPNL_CB_VT, p, SPNL_PMF_SLOTS_CHOOSE);
  msgdlg_ctor(c, sp_dialog(p));
  return p;
}
GUEST_FUNCTION(savepanel_ctor, 0x2b6060)

void savepanel_init(GuestContext&, u32 p) {
  // Zero in these words means an idle flow and no screen, which is what savepanel_is_busy tests.
  // The port and slot are left alone, since savepanel_open loads them.
  mem_store32(p + SPNL_FLOW, 0);
  mem_store32(p + SPNL_SLOTS, 0);
  mem_store32(p + SPNL_PORTS, 0);
  mem_storef(p + SPNL_ELAPSED, 0.0f);
}
GUEST_FUNCTION(savepanel_init, 0x2b6190)

void savepanel_open(GuestContext& c, u32 p, u32 automatic) {
  // Port and slot start from the last successful save kept in the game state; -1 stands for none.
  // The automatic path does no card work here: it sets state 1, and the next update takes the
  // first step.
  mem_store32(p + SPNL_PORT, u32(state_get_w88(c, MENU_GAME_STATE)));
  mem_store32(p + SPNL_SLOT, u32(state_get_w84(c, MENU_GAME_STATE)));
  mem_store8(p + SPNL_SAVED, 0);
  if (automatic == 0)
    savepanel_show_ports(c, p);
  else
    sp_flow(p, 1);
}
GUEST_FUNCTION(savepanel_open, 0x2b6310)

// The screen words stay set until the next update finds their screens hidden.
void savepanel_close(GuestContext& c, u32 p) {
  // Both screens are treated alike, and a zero word means that screen is not up.
  for (u32 word : {SPNL_PORTS, SPNL_SLOTS}) {
    const u32 screen = mem_load32(p + word);
    if (screen == 0) continue;
    ui_node_set_visible(c, screen, 0);
    ui_node_transition_out(c, screen);
  }
  msgdlg_close(c, sp_dialog(p));
  sp_flow(p, 0);
}
GUEST_FUNCTION(savepanel_close, 0x2b6380)

u32 savepanel_update(GuestContext& c, u32 p, f32 dt) {
  // The flow goes first, so a dialog it opens is already stepped in this same update. The screen
  // calls get the address of each word, not its value, because a word is cleared once its screen
  // is hidden. The result is 1 when the panel has finished.
  savepanel_flow_step(c, p);
  cardpanel_update_screen(c, p + SPNL_PORTS, dt);
  cardpanel_update_screen(c, p + SPNL_SLOTS, dt);
  if (field_get_b0(c, sp_dialog(p)) != 0) savepanel_dialog_step(c, p, dt);
  return savepanel_is_busy(c, p) == 0 ? 1 : 0;
}
GUEST_FUNCTION(savepanel_update, 0x2b61b0)

void savepanel_draw(GuestContext& c, u32 p, f32 dt) {
  cardpanel_draw(c, p + SPNL_PORTS, p + SPNL_SLOTS, sp_dialog(p), dt);
}
GUEST_FUNCTION(savepanel_draw, 0x2b6290)

u32 savepanel_is_busy(GuestContext& c, u32 p) {
  // The panel counts as finished as soon as all four are clear. A handler that ends one stage must
  // therefore start the next in the same call, as savepanel_ports_on_choose does when it hides the
  // screen and opens the checking dialog.
  return mem_load32(p + SPNL_PORTS) != 0 || mem_load32(p + SPNL_SLOTS) != 0 ||
                 field_get_b0(c, sp_dialog(p)) != 0 || mem_load32(p + SPNL_FLOW) != 0
             ? 1
             : 0;
}
GUEST_FUNCTION(savepanel_is_busy, 0x2b63f0)

s32 savepanel_card_text(GuestContext&, u32 p, s32 id) { return sp_port(p) == 0 ? id : id + 1; }
GUEST_FUNCTION(savepanel_card_text, 0x2b6450)

void savepanel_begin_save(GuestContext& c, u32 p) {
  const u32 profile = state_get_profile(c, MENU_GAME_STATE);
  const s32 k = profile_next_after_current(c, profile);
  // Entries 0, 18 and 19 all take their name from entry 18, but k itself is still packed. With k =
  // 19 the slot is named after entry 18 and stores 19; with k = 5 both use 5.
  const s32 named = k == 0 || k == 18 || k == 19 ? 18 : k;
  const u32 n = field_get_w08(c, profile_entry(c, profile, named));
  mcflow_pack_slot(c, sp_slot(p), ui_string_get(c, SP_BANK_NAMES, n), u32(k));
  // Nothing is packed into a slot the save block does not hold: the write fails rather than
  // save the block unchanged under the saved message.
  if (mcflow_stream(c, sp_slot(p)) != 0 && mcflow_save(c, 1, sp_port(p)) != 0) {
    sp_card_dialog(c, p, SP_WRITING, 321, SpAnswers::NONE);
    // The clock restarts with each write; time left over from an earlier one would let
    // savepanel_on_saving close the dialog too soon.
    mem_storef(p + SPNL_ELAPSED, 0.0f);
    return;
  }
  sp_card_dialog(c, p, SP_ERROR, 317, SpAnswers::OK);
}
GUEST_FUNCTION(savepanel_begin_save, 0x2b6470)

u32 savepanel_slot_label(GuestContext& c, u32 p, s32 slot) {
  // Each slot has its own buffer inside the panel, because the rows keep a pointer to the text and
  // all four are on screen together.
  const u32 buffer = p + SPNL_LABELS + MCPANEL_LABEL_BYTES * u32(slot);
  if (cardpanel_slot_used(c, slot)) {
    mcpanel_build_label(c, buffer, mcflow_stream(c, slot), ui_string_get(c, SP_BANK_TITLES, 201));
  } else {
    // An empty slot gets a fixed title by its number: slot 2 uses text 102 of the titles bank.
    u16str_copy(c, buffer, ui_string_get(c, SP_BANK_TITLES, u32(100 + slot)));
  }
  return buffer;
}
GUEST_FUNCTION(savepanel_slot_label, 0x2b6590)

// The profile entry stored with a slot is card data: one outside the profile names no picture.
void savepanel_slot_picture(GuestContext& c, u32 p, s32 slot) {
  const u32 screen = mem_load32(p + SPNL_SLOTS);
  // The picture elements have ids 30 to 33 for slots 0 to 3.
  const u32 picture = screen == 0 ? 0 : ui_node_find_child(c, screen, 30 + slot);
  if (picture == 0) return;
  const u32 index = sp_slot_entry(c, slot);
  // The index is unsigned, so a negative stored value turns into a huge one and fails this test
  // too.
  if (index < PROFILE_ENTRIES) {
    const u32 e = profile_entry(c, state_get_profile(c, MENU_GAME_STATE), s32(index));
    const u32 r = namedrec_find(c, field_get_w04(c, e));
    if (r != 0 && s32(mem_load32(r + MCPANEL_REC_PICTURE)) > 0)
      mem_store32(picture + RSCR_PICTURE, rscr_picture(c, s32(mem_load32(r + MCPANEL_REC_PICTURE))));
  }
  // The element is shown even when no picture was found; it then keeps the picture word it had.
  mem_store8(picture + UE_HIDDEN, 0);
}
GUEST_FUNCTION(savepanel_slot_picture, 0x2b7550)

void savepanel_flow_step(GuestContext& c, u32 p) {
  // States that follow a read rely on this wait: mcflow_begin only starts the work, and its result
  // is looked at in a later step, once the card is idle. At most one state is handled per update.
  if (!cardpanel_step_idle(c)) return;
  const u32 state = mem_load32(p + SPNL_FLOW);
  if (state >= SPNL_FLOW_COUNT) return;
  // The state is turned into a guest code address by a table in guest memory, and the cases
  // compare against those addresses. A new state number needs an entry there as well as a case.
  const u32 target = mem_load32(SPNL_FLOW_TABLE + 4 * state);
  switch (target) {
    case SPNL_CASE_IDLE: return;
    case SPNL_CASE_LAST_CARD: {
      cardpanel_check_card(c);
      // Cards 0 and 1 are tried in turn only when no port is remembered. A remembered card that
      // fails a test below leads to the port screen instead.
      if (s32(sp_port(p)) == -1) {
        sp_flow(p, 2);
        return;
      }
      const u32 port = sp_port(p);
      // The remembered slot is worth using only if the card is unchanged, reports status 0 and
      // holds the file.
      if (save_mc_port_changed(c, port) != 0 || save_mc_port_word4(c, port) != 0 ||
          mcflow_query(c, 1, port) == 0) {
        sp_back(c, p);
        return;
      }
      mcflow_begin(c, 1, port);
      sp_flow(p, 9);
      return;
    }
    case SPNL_CASE_LAST_READ:
      // A good read is written straight back to the remembered slot without an overwrite question.
      // A slot of -1 leaves nothing to write to, so the player has to choose.
      if (mcflow_verify(c) == 0 || sp_slot(p) == -1)
        sp_back(c, p);
      else
        sp_write(c, p);
      return;
    case SPNL_CASE_TRY0:
    case SPNL_CASE_TRY1: {
      const u32 port = target == SPNL_CASE_TRY0 ? 0 : 1;
      // The port is stored before any test because savepanel_begin_save and the card messages take
      // it from the panel.
      mem_store32(p + SPNL_PORT, port);
      cardpanel_check_card(c);
      // Card 0 failing goes on to card 1; card 1 failing back to the port screen.
      auto next = [&] {
        if (port == 0) sp_flow(p, 3);
        else sp_back(c, p);
      };
      if (save_mc_port_word4(c, port) != 0) return next();
      // An existing file is read first so that its other slots are kept and an empty one can be
      // found; state 4 follows up for card 0 and state 5 for card 1.
      if (mcflow_query(c, 1, port) != 0) {
        mcflow_begin(c, 1, port);
        sp_flow(p, port == 0 ? 4 : 5);
        return;
      }
      // Strictly more room than the file needs.
      if (u32(mcflow_blocks_needed(c)) < u32(save_mc_port_value(c, port))) {
        mem_store32(p + SPNL_SLOT, 0);
        sp_write(c, p);
        return;
      }
      next();
      return;
    }
    case SPNL_CASE_READ0:
      // The check comes first because sp_pick_slot reads the block that was loaded. A bad file and
      // a file without an empty slot are treated alike: both move on to card 1.
      if (mcflow_verify(c) == 0 || !sp_pick_slot(c, p))
        sp_flow(p, 3);
      else
        sp_write(c, p);
      return;
    case SPNL_CASE_READ1:
      if (mcflow_verify(c) == 0 || !sp_pick_slot(c, p))
        sp_back(c, p);
      else
        sp_write(c, p);
      return;
    case SPNL_CASE_CURRENT:
      // Without a file on the current port there is nothing to read, so slot 0 is written at once;
      // otherwise state 7 waits for the read.
      if (mcflow_query(c, 1, sp_port(p)) == 0) {
        mem_store32(p + SPNL_SLOT, 0);
        sp_write(c, p);
        return;
      }
      mcflow_begin(c, 1, sp_port(p));
      sp_flow(p, 7);
      return;
    case SPNL_CASE_CURRENT_READ:
      // The flow is cleared before the branch, since sp_write sets it again to SPNL_FLOW_SAVING;
      // clearing it afterwards would lose the mark of an automatic write.
      sp_flow(p, 0);
      if (mcflow_verify(c) == 0 || !sp_pick_slot(c, p))
        savepanel_show_ports(c, p);
      else
        sp_write(c, p);
      return;
    default:
      // A target without a case here is run as guest code, with the panel in the first argument
      // register.
      reg_set_u32(c, R_A0, p);
      ps2_call_tail(c, target);
      return;
  }
}
GUEST_FUNCTION(savepanel_flow_step, 0x2b66d0)

void savepanel_dialog_step(GuestContext& c, u32 p, f32 dt) {
  // The dialog is updated before its handler runs, so the handler sees this frame's state.
  // Handlers are called on every update while the dialog is open, and most return early until it
  // is hidden.
  msgdlg_update(c, sp_dialog(p), dt);
  const u32 tag = field_get_w08(c, sp_dialog(p));
  if (tag >= SPNL_TAG_COUNT) return;
  const u32 target = mem_load32(SPNL_TAG_TABLE + 4 * tag);
  switch (target) {
    case SPNL_CASE_CHECKING: savepanel_on_checking(c, p); return;
    case SPNL_CASE_READING: savepanel_on_reading(c, p); return;
    case SPNL_CASE_ERROR: savepanel_on_error_closed(c, p); return;
    case SPNL_CASE_NOTICE: savepanel_on_notice_closed(c, p); return;
    case SPNL_CASE_SAVING: savepanel_on_saving(c, p); return;
    case SPNL_CASE_FORMAT_ANSWER: savepanel_on_format_answer(c, p); return;
    case SPNL_CASE_FORMATTING:
      // The formatting case goes on into the damaged-file case in the same step.
      savepanel_on_formatting(c, p);
      // While the formatting dialog is still shown, this second call returns at its first test.
      savepanel_on_damaged_answer(c, p);
      return;
    case SPNL_CASE_DAMAGED: savepanel_on_damaged_answer(c, p); return;
    case SPNL_CASE_SAVE_ANSWER: savepanel_on_save_answer(c, p); return;
    default:
      reg_set_u32(c, R_A0, p);
      // The time step goes in f12, the first floating-point argument register of the guest calling
      // convention.
      c.fpr[12].f = dt;
      ps2_call_tail(c, target);
      return;
  }
}
GUEST_FUNCTION(savepanel_dialog_step, 0x2b6bb0)

void savepanel_on_checking(GuestContext& c, u32 p) {
  // The first calls only take the dialog down; the card is checked once it is no longer shown. The
  // same dialog follows a finished format, so a new format passes through the same tests.
  if (sp_shown(c, p)) {
    msgdlg_hide(c, sp_dialog(p));
    return;
  }
  msgdlg_close(c, sp_dialog(p));
  cardpanel_wait_idle(c);
  cardpanel_check_card(c);
  const u32 port = sp_port(p);
  const s32 card = save_mc_port_word4(c, port);
  // Status 1 brings the format question, 2 and 3 an error. Any other status goes on to the file
  // and room tests.
  if (card == 1) return sp_card_dialog(c, p, SP_FORMAT, 310, SpAnswers::YES_NO);
  if (card == 2 || card == 3) return sp_card_dialog(c, p, SP_ERROR, 308, SpAnswers::OK);
  // Equal room is enough here. Without a file the read fails, but the slots are marked empty.
  if (mcflow_query(c, 1, port) == 0 &&
      u32(save_mc_port_value(c, port)) < u32(mcflow_blocks_needed(c)))
    return sp_card_dialog(c, p, SP_ERROR, 305, SpAnswers::OK);
  mcflow_begin(c, 1, port);
  sp_card_dialog(c, p, SP_READING, 323, SpAnswers::OK);
}
GUEST_FUNCTION(savepanel_on_checking, 0x2b6cc0)

void savepanel_on_reading(GuestContext& c, u32 p) {
  // The card has to be idle before the dialog is hidden, so the reading message covers the whole
  // read.
  if (!cardpanel_step_idle(c)) return;
  if (sp_shown(c, p)) {
    msgdlg_hide(c, sp_dialog(p));
    return;
  }
  msgdlg_close(c, sp_dialog(p));
  const u32 port = sp_port(p);
  // The status is read again after the read, so a card that has since gone to 2 or 3 gives an
  // error and not the damaged-file question.
  const s32 card = save_mc_port_word4(c, port);
  if (card == 2 || card == 3) return sp_card_dialog(c, p, SP_ERROR, 308, SpAnswers::OK);
  // The missing file is tested first: its read fails by design, and checking it would wrongly
  // report damage. The slot screen then shows the slots as empty.
  if (mcflow_query(c, 1, port) == 0 || mcflow_verify(c) != 0) return savepanel_show_slots(c, p);
  sp_card_dialog(c, p, SP_DAMAGED, 334, SpAnswers::YES_NO);
}
GUEST_FUNCTION(savepanel_on_reading, 0x2b6eb0)

void savepanel_on_damaged_answer(GuestContext& c, u32 p) {
  if (sp_shown(c, p)) return;
  msgdlg_close(c, sp_dialog(p));
  // Yes goes on to the slot screen although the file failed its check; any other answer returns to
  // the choice of port.
  if (sp_answer(c, p) == 1)
    savepanel_show_slots(c, p);
  else
    savepanel_show_ports(c, p);
}
GUEST_FUNCTION(savepanel_on_damaged_answer, 0x2b6fd0)

void savepanel_on_error_closed(GuestContext& c, u32 p) {
  if (sp_shown(c, p)) return;
  // This also follows a failed automatic write, so the player lands on the manual path and can
  // pick another card.
  msgdlg_close(c, sp_dialog(p));
  savepanel_show_ports(c, p);
}
GUEST_FUNCTION(savepanel_on_error_closed, 0x2b7040)

void savepanel_on_formatting(GuestContext& c, u32 p) {
  if (!cardpanel_step_idle(c)) return;
  msgdlg_close(c, sp_dialog(p));
  // A format that succeeded does not go straight to the slots: the checking dialog is opened again
  // and the card takes the normal path from there.
  if (save_mc_result(c) != 0) return sp_card_dialog(c, p, SP_ERROR, 315, SpAnswers::OK);
  cardpanel_check_card(c);
  sp_card_dialog(c, p, SP_CHECKING, 332, SpAnswers::OK);
}
GUEST_FUNCTION(savepanel_on_formatting, 0x2b7080)

// The writing dialog stays 1.25 s of the frame clock even when the card is done sooner.
void savepanel_on_saving(GuestContext& c, u32 p) {
  // The write advances through this call, so it has to run on every update while the dialog is
  // open.
  save_mc_step(c);
  const f32 elapsed = fpu_add(mem_loadf(p + SPNL_ELAPSED), sys_clock_step(FRAME_TIME_STEP));
  mem_storef(p + SPNL_ELAPSED, elapsed);
  // Both conditions must hold. A write done after 0.3 s still waits for the clock, and one that
  // takes 3 s keeps the dialog for 3 s.
  if (elapsed <= SPNL_WRITE_WAIT || save_mc_is_idle(c) == 0) return;
  msgdlg_close(c, sp_dialog(p));
  if (save_mc_result(c) != 0) {
    // An automatic write that failed ends its flow, so the panel can finish.
    if (s32(mem_load32(p + SPNL_FLOW)) == SPNL_FLOW_SAVING) sp_flow(p, 0);
    return sp_card_dialog(c, p, SP_ERROR, 317, SpAnswers::OK);
  }
  // Port and slot are remembered only after a successful write, so a failure leaves the previous
  // choice for the next time the panel opens.
  state_set_w84(c, MENU_GAME_STATE, sp_slot(p));
  state_set_w88(c, MENU_GAME_STATE, s32(sp_port(p)));
  mem_store8(p + SPNL_SAVED, 1);
  // Only an automatic write reports success with a message; a manual one just closes. The flow
  // must be tested before it is cleared below.
  if (s32(mem_load32(p + SPNL_FLOW)) == SPNL_FLOW_SAVING)
    sp_card_dialog(c, p, SP_SAVED, 319, SpAnswers::OK);
  sp_flow(p, 0);
}
GUEST_FUNCTION(savepanel_on_saving, 0x2b7160)

void savepanel_on_save_answer(GuestContext& c, u32 p) {
  if (sp_shown(c, p)) return;
  msgdlg_close(c, sp_dialog(p));
  // Refusing leads back to the slot screen, not to the port screen, because the card has already
  // been read.
  if (sp_answer(c, p) == 1)
    savepanel_begin_save(c, p);
  else
    savepanel_show_slots(c, p);
}
GUEST_FUNCTION(savepanel_on_save_answer, 0x2b7260)

void savepanel_on_format_answer(GuestContext& c, u32 p) {
  if (sp_shown(c, p)) return;
  msgdlg_close(c, sp_dialog(p));
  if (sp_answer(c, p) != 1) return savepanel_show_ports(c, p);
  // The format is only started here. Its dialog has no answers to give, and
  // savepanel_on_formatting closes it when the card is idle.
  save_mc_start_format(c, sp_port(p));
  sp_card_dialog(c, p, SP_FORMATTING, 313, SpAnswers::NONE);
}
GUEST_FUNCTION(savepanel_on_format_answer, 0x2b72d0)

void savepanel_on_notice_closed(GuestContext& c, u32 p) {
  // Nothing is opened afterwards, so with no screen up and the flow idle the panel finishes.
  if (!sp_shown(c, p)) msgdlg_close(c, sp_dialog(p));
}
GUEST_FUNCTION(savepanel_on_notice_closed, 0x2b7370)

void savepanel_show_ports(GuestContext& c, u32 p) {
  const u32 screen = ui_screen_find(c, SPNL_PORTS_ID);
  mem_store32(p + SPNL_PORTS, screen);
  // The port goes back to the remembered one, or to 0 when that is -1, so an earlier choice on
  // this screen is not kept.
  s32 port = state_get_w88(c, MENU_GAME_STATE);
  if (port == -1) port = 0;
  mem_store32(p + SPNL_PORT, u32(port));
  // The screen word is then 0 as well, so a missing screen does not keep the panel busy.
  if (screen == 0) return;
  for (s32 id : {102, 103})
    if (const u32 e = ui_node_find_child(c, screen, id); e != 0)
      mem_store32(e + UE_LISTENER, p + SPNL_PORTS_CHOOSE_CB);
  mem_store32(screen + US_INPUT_LISTENER, p + SPNL_PORTS_INPUT_CB);
  // Ports 0 and 1 are the elements 102 and 103.
  ui_node_focus_child(c, screen, 102 + port);
  ui_node_transition_in(c, screen);
  ui_node_set_visible(c, screen, 1);
}
GUEST_FUNCTION(savepanel_show_ports, 0x2b73b0)

// Back lets the port screen go; the flow is not touched, so the panel then finishes.
void savepanel_ports_on_input(GuestContext& c, u32 p, u32 mask) {
  log_printf(c, SPNL_FMT_PORTS_INPUT, mask);
  if ((mask & UI_INPUT_BACK) != 0) cardpanel_hide_screen(c, mem_load32(p + SPNL_PORTS));
}
GUEST_FUNCTION(savepanel_ports_on_input, 0x2b7450)

void savepanel_ports_on_choose(GuestContext& c, u32 p, s32 id) {
  log_printf(c, SPNL_FMT_PORT, u32(id));
  if (id != 102 && id != 103) return;
  mem_store32(p + SPNL_PORT, id == 102 ? 0 : 1);
  // The screen word stays set for now; the checking dialog opened next keeps the panel busy after
  // the word is cleared.
  cardpanel_hide_screen(c, mem_load32(p + SPNL_PORTS));
  sp_card_dialog(c, p, SP_CHECKING, 332, SpAnswers::NONE);
}
GUEST_FUNCTION(savepanel_ports_on_choose, 0x2b74b0)

void savepanel_show_slots(GuestContext& c, u32 p) {
  const u32 screen = ui_screen_find(c, SPNL_SLOTS_ID);
  mem_store32(p + SPNL_SLOTS, screen);
  if (screen == 0) return;
  ui_node_clear_focus(c, screen);
  for (s32 i = 0; i < 4; ++i) {
    if (const u32 row = ui_node_find_child(c, screen, 101 + i); row != 0) {
      mem_store32(row + UE_LISTENER, p + SPNL_SLOTS_CHOOSE_CB);
      // The row holds a pointer into the panel's label buffer, not a copy of its own made here.
      mem_store32(row + RSCR_TEXT, savepanel_slot_label(c, p, i));
    }
    savepanel_slot_picture(c, p, i);
  }
  mem_store32(screen + US_INPUT_LISTENER, p + SPNL_SLOTS_INPUT_CB);
  // The screen's own navigation is switched off because savepanel_slots_on_input moves the focus
  // itself; with both active a press could move twice.
  mem_store8(screen + US_NAVIGATION, 0);
  const s32 slot = state_get_w84(c, MENU_GAME_STATE);
  // This replaces whatever slot was set before with the remembered one. Slot 2 puts the focus on
  // row 103; -1 puts it on row 101.
  mem_store32(p + SPNL_SLOT, u32(slot));
  ui_node_focus_child(c, screen, slot == -1 ? 101 : 101 + slot);
  if (const u32 e = ui_node_find_child(c, screen, 106); e != 0) mem_store8(e + UE_HIDDEN, 1);
  if (const u32 e = ui_node_find_child(c, screen, 107); e != 0) mem_store8(e + UE_HIDDEN, 0);
  ui_node_transition_in(c, screen);
  ui_node_set_visible(c, screen, 1);
}
GUEST_FUNCTION(savepanel_show_slots, 0x2b7600)

void savepanel_slots_on_input(GuestContext& c, u32 p, u32 mask) {
  log_printf(c, SPNL_FMT_SLOTS_INPUT, mask);
  const u32 screen = mem_load32(p + SPNL_SLOTS);
  // Back goes up one level to the port screen, which is opened in the same call so that the panel
  // does not count as finished in between.
  if ((mask & UI_INPUT_BACK) != 0) {
    cardpanel_hide_screen(c, screen);
    savepanel_show_ports(c, p);
    return;
  }
  if (screen == 0 || slotgrid_is_move(c, p, mask) != 1) return;
  const u32 focused = mem_load32(screen + US_FOCUS);
  if (focused == 0) return;
  // The move is worked out from the id of the focused row, so without a focus there is nothing to
  // start from. The new row is asked whether it can take the focus; if not, the focus stays.
  const s32 next = slotgrid_move(c, p, mask, s32(mem_load32(focused + UE_ID)));
  const u32 row = ui_node_find_child(c, screen, next);
  if (row != 0 && cxx_vcall<u32>(c, row, UE_OP_CAN_FOCUS) != 0) ui_node_focus_child(c, screen, next);
}
GUEST_FUNCTION(savepanel_slots_on_input, 0x2b77a0)

void savepanel_slots_on_choose(GuestContext& c, u32 p, s32 id) {
  log_printf(c, SPNL_FMT_SLOT, u32(id));
  // Rows 101 to 104 become slots 0 to 3; any other id leaves the slot word as it was.
  if (id >= 101 && id <= 104) mem_store32(p + SPNL_SLOT, u32(id - 101));
  if (const u32 screen = mem_load32(p + SPNL_SLOTS); screen != 0) {
    ui_node_set_visible(c, screen, 0);
    ui_node_transition_out(c, screen);
  }
  // A used slot asks before it is overwritten, an empty one just asks whether to save. The write
  // itself starts from savepanel_on_save_answer.
  if (cardpanel_slot_used(c, sp_slot(p)))
    sp_open(c, p, SP_OVERWRITE, SP_BANK_TITLES, 333, SpAnswers::YES_NO);
  else
    sp_open(c, p, SP_SAVE_EMPTY, SP_BANK_TITLES, 332, SpAnswers::YES_NO);
}
GUEST_FUNCTION(savepanel_slots_on_choose, 0x2b7880)

}  // namespace guest

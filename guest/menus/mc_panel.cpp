// The memory-card panel the result screens and the load screen embed: a port screen, a slot
// screen and a message dialog over the card manager and the save-file flow, in load, save or
// choose-a-location mode, with a short automatic flow on the remembered card and slot.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/platform/cxx.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace mc_panel_detail {

// Takes the player from the choice of a port through the card check, the choice of a slot and the
// questions to a finished load, save or chosen location. mcpanel_open starts either the port
// screen or the automatic flow; mcpanel_update then advances the flow, the screens and the dialog
// each frame and returns 1 once none of them is left. The dialog's tag carries the current step:
// mcp_open sets it, and mcpanel_dialog_step hands the frame to that tag's handler, which waits,
// acts and opens what comes next. These steps share the port, slot, mode and flow words of the
// panel, and mcp_remember marks a successful end.
constexpr s32 MCP_MODE_LOAD = 0, MCP_MODE_LOCATION = 2;
constexpr s32 MCP_BANK_TITLES = 4, MCP_BANK_TEXT = 5, MCP_BANK_NAMES = 3;
constexpr s32 MCP_SOUND_CHOSEN = 3;
constexpr s32 MCP_ANSWER_OK = 354;
// mcpanel_begin_save keeps this last completed entry as it is; for other values it moves on to the
// next enabled entry.
constexpr s32 MCP_LAST_ENTRY_SPECIAL = 18;
constexpr u32 MCP_CLOCK_STAMP_BYTES = 8, MCP_DATE_CHARS = 20;
// Card states of a port after a check.
constexpr s32 MCP_CARD_OK = 0, MCP_CARD_UNFORMATTED = 1, MCP_CARD_NONE = 2, MCP_CARD_BUSY = 3;

// The values index MCP_ANSWERS here and the handler table in guest memory that mcpanel_dialog_step
// reads, so a tag cannot be moved or inserted without changing both.
enum Tag : s32 {
  TAG_CHECKING, TAG_READING, TAG_ERROR, TAG_DAMAGED, TAG_SAVED, TAG_WRITING, TAG_FORMATTING,
  TAG_SAVE_EMPTY, TAG_FORMAT, TAG_OVERWRITE, TAG_QUIT, TAG_NOT_SAVED
};
// Text ids of a dialog's two answers. A zero leaves that place without an answer: progress dialogs
// have {0, 0}, plain messages only the second.
struct Answers {
  s32 first, second;
};
// The answers (bank 5) of each tag.
constexpr Answers MCP_ANSWERS[] = {{0, 0},     {0, 0},     {0, MCP_ANSWER_OK}, {360, 359},
                                   {0, MCP_ANSWER_OK}, {0, 0}, {0, 0},         {360, 359},
                                   {353, 362}, {360, 359}, {366, 367},         {0, MCP_ANSWER_OK}};

u32 mcp_dialog(u32 p) { return p + MCPANEL_DIALOG; }
u32 mcp_port(u32 p) { return mem_load32(p + MCPANEL_PORT); }
s32 mcp_slot(u32 p) { return s32(mem_load32(p + MCPANEL_SLOT)); }
s32 mcp_mode(u32 p) { return s32(mem_load32(p + MCPANEL_MODE)); }
s32 mcp_flow(u32 p) { return s32(mem_load32(p + MCPANEL_FLOW)); }
void mcp_set_flow(u32 p, s32 state) { mem_store32(p + MCPANEL_FLOW, u32(state)); }
// The flag lives at a fixed guest address, not in the panel, so it outlasts a panel's run until a
// handler clears it. mcpanel_slot_label reads it to word the empty slots.
void mcp_read_failed(bool failed) { mem_store8(MCPANEL_READ_FAILED, failed ? 1 : 0); }
// Reads the state without starting a check, so a caller that needs the present state runs
// cardpanel_check_card first.
u32 mcp_card_state(GuestContext& c, u32 p) { return u32(save_mc_port_word4(c, mcp_port(p))); }

// The dialog with a tag's answers: message `text` of `bank`.
void mcp_open(GuestContext& c, u32 p, s32 tag, s32 bank, s32 text, s32 answer_bank = MCP_BANK_TEXT) {
  // The tag is used as an index with no range check, so it has to be one of the Tag values.
  const Answers& a = MCP_ANSWERS[tag];
  msgdlg_open(c, mcp_dialog(p), tag, bank, text, answer_bank, a.first, a.second);
}
// A bank-5 message of the current port (its pair's second string for any port but 0).
void mcp_card_dialog(GuestContext& c, u32 p, s32 tag, s32 id) {
  mcp_open(c, p, tag, MCP_BANK_TEXT, mcpanel_card_text(c, p, id));
}
void mcp_error(GuestContext& c, u32 p, s32 id) { mcp_card_dialog(c, p, TAG_ERROR, id); }

// True while the dialog has been up for less than its minimum time, so that a progress message
// stays readable even when the card work ends at once.
bool mcp_dialog_waiting(u32 p) { return mem_loadf(mcp_dialog(p) + MSGDLG_TIME) < MCPANEL_DIALOG_WAIT; }
bool mcp_shown(GuestContext& c, u32 p) { return msgdlg_is_shown(c, mcp_dialog(p)) == 1; }
// The handlers compare this with 2, whose meaning depends on the question: it goes ahead for a
// save or a damaged file, but turns back for a format or for quitting. They read it after
// msgdlg_close, so closing must leave the value in place.
s32 mcp_choice(GuestContext& c, u32 p) { return s32(field_get_w04(c, mcp_dialog(p))); }

// Takes a null screen and gives 0 for it, which lets the show functions set titles and listeners
// before they test the screen.
u32 mcp_child(GuestContext& c, u32 screen, s32 id) {
  return screen == 0 ? 0 : ui_node_find_child(c, screen, id);
}
void mcp_disable(GuestContext& c, u32 screen, s32 id, bool disabled) {
  if (const u32 e = mcp_child(c, screen, id); e != 0) mem_store8(e + UE_HIDDEN, disabled ? 1 : 0);
}
void mcp_title(GuestContext& c, u32 screen, s32 id, s32 text) {
  if (const u32 e = mcp_child(c, screen, id); e != 0)
    mem_store32(e + RSCR_TEXT, ui_string_get(c, MCP_BANK_TITLES, u32(text)));
}
// Records the slot and port in the game state, where the next mcpanel_open and the show functions
// find them, clears the flag for playing on without saving, and sets the done flag that
// mcpanel_open cleared.
void mcp_remember(GuestContext& c, u32 p) {
  state_set_w84(c, MENU_GAME_STATE, mcp_slot(p));
  state_set_w88(c, MENU_GAME_STATE, s32(mcp_port(p)));
  state_set_b90(c, MENU_GAME_STATE, 0);
  mem_store8(p + MCPANEL_DONE, 1);
}

// Appends the 16-bit string at `src` to the label, keeping room for the terminator.
void mcp_label_append(u32 buffer, u32& used, u32 src, u32 most = MCPANEL_LABEL_CHARS) {
  // `used` stops at MCPANEL_LABEL_CHARS - 1, so the terminator below has a place even in a full
  // label; text beyond that is cut off. `most` limits this one source string, for a source that
  // may be shorter than a label.
  for (u32 i = 0; i < most && used < MCPANEL_LABEL_CHARS - 1; ++i, ++used) {
    const u16 ch = mem_load16(src + 2 * i);
    if (ch == 0) break;
    mem_store16(buffer + 2 * used, ch);
  }
  mem_store16(buffer + 2 * used, 0);
}
void mcp_label_blank(u32 buffer, u32& used) {
  // In a full label the blank is dropped and only the terminator is written again.
  if (used < MCPANEL_LABEL_CHARS - 1) mem_store16(buffer + 2 * used++, u16(' '));
  mem_store16(buffer + 2 * used, 0);
}

}  // namespace mc_panel_detail

using namespace mc_panel_detail;

// The card manager's polling loop, as the watchdog sees it: mcpanel_flow_step, which holds it.
constexpr u32 CARDPANEL_WAIT_HEAD = 0x2e2e10;

void cardpanel_wait_idle(GuestContext& c) {
  // The manager is stepped at least once, even if it was idle on entry. The call does not return
  // until the manager reports idle, so the frame is held for as long as the card work takes.
  do {
    save_mc_step(c);
    guest_back_edge(c, CARDPANEL_WAIT_HEAD);
  } while (save_mc_is_idle(c) != 1);
}
// A complete card check: started and polled to its end within this call.
void cardpanel_check_card(GuestContext& c) {
  // The callers make sure the manager is idle before they come here, by cardpanel_step_idle or
  // cardpanel_wait_idle, so the check does not start on top of a running operation.
  save_mc_start_check(c);
  cardpanel_wait_idle(c);
}
bool cardpanel_slot_used(GuestContext& c, s32 slot) {
  // A slot without a stream counts as empty, so callers may go on to read the stream's name and
  // value once this returns true.
  const u32 stream = mcflow_stream(c, slot);
  return stream != 0 && mcflow_stream_used(c, stream) != 0;
}
// The card manager's step; true when it is idle.
bool cardpanel_step_idle(GuestContext& c) {
  save_mc_step(c);
  return save_mc_is_idle(c) == 1;
}
// Lets a screen go: not visible, fading out.
void cardpanel_hide_screen(GuestContext& c, u32 screen) {
  if (screen == 0) return;
  // The panel's word for the screen is left set: cardpanel_update_screen clears it when the fade
  // is over, and until then mcpanel_is_active still counts the screen.
  ui_node_transition_out(c, screen);
  ui_node_set_visible(c, screen, 0);
}
// The screen word's update; a screen whose hide transition has ended is let go.
void cardpanel_update_screen(GuestContext& c, u32 word, f32 dt) {
  const u32 screen = mem_load32(word);
  if (screen == 0) return;
  // The update comes before the hidden test, so a fade that ends in this frame also frees the word
  // in this frame.
  cxx_vcall(c, screen, UE_OP_UPDATE, dt);
  if (ui_node_is_hidden(c, screen) != 1) return;
  ui_node_set_visible(c, screen, 0);
  mem_store32(word, 0);
}
void cardpanel_draw(GuestContext& c, u32 ports, u32 slots, u32 dialog, f32 v) {
  // The dialog is drawn after both screens and so lies on top of them. A screen that is fading out
  // is still drawn, because its word is still set.
  for (u32 word : {ports, slots})
    if (const u32 screen = mem_load32(word); screen != 0) cxx_vcall(c, screen, UE_OP_DRAW, v);
  if (field_get_b0(c, dialog) != 0) msgdlg_draw(c, dialog);
}

void mcpanel_build_label(GuestContext& c, u32 buffer, u32 slot_record, u32 word) {
  // Room for 24 16-bit characters, four more than the label takes from the date.
  GuestFrame frame(c, 2 * (MCP_DATE_CHARS + 4));
  const u32 date = frame.at(0);
  const u32 data = field_get_w08(c, slot_record);
  u64 stamp = 0;
  // Puts the stamp together byte by byte with the lowest byte first: data starting 34 12 and then
  // zeros gives 0x1234. The slot data therefore needs no particular alignment.
  for (u32 i = 0; i < MCP_CLOCK_STAMP_BYTES; ++i) stamp |= u64(mem_load8(data + i)) << (8 * i);
  clock_format_datetime(c, date, stamp, -1, -1);
  u32 used = 0;
  // The label reads name, `word`, date, with a blank between them. `used` runs through all the
  // calls, so a long name shortens or drops the date at the end instead of running past the
  // buffer.
  mcp_label_append(buffer, used, mcflow_stream_name(c, slot_record));
  mcp_label_blank(buffer, used);
  mcp_label_append(buffer, used, word);
  mcp_label_blank(buffer, used);
  mcp_label_append(buffer, used, date, MCP_DATE_CHARS);
}

u32 mcpanel_ctor(GuestContext& c, u32 p) {
  // The callbacks lie inside the panel, and the screens are later given their addresses as
  // listeners, so the panel has to stay at the same address while a screen uses them. Port, slot
  // and mode get their values in mcpanel_open.
  menu_callback_init(p + MCPANEL_PORTS_INPUT_CB, MCPANEL_CB_VT, p, MCPANEL_PMF_PORTS_INPUT);
  menu_callback_init(p + MCPANEL_PORTS_CHOOSE_CB, MCPANEL_CB_VT, p, MCPANEL_PMF_PORTS_CHOOSE);
  menu_callback_init(p + MCPANEL_SLOTS_INPUT_CB, MCPANEL_CB_VT, p, MCPANEL_PMF_SLOTS_INPUT);
  menu_callback_init(p + MCPANEL_SLOTS_CHOOSE_CB, MCPANEL_CB_VT, p, MCPANEL_PMF_SLOTS_CHOOSE);
  msgdlg_ctor(c, mcp_dialog(p));
  return p;
}
GUEST_FUNCTION(mcpanel_ctor, 0x2e2420)

u32 mcpanel_update(GuestContext& c, u32 p, f32 dt) {
  // The flow runs first, so a screen or dialog it opens is already updated in this frame. The
  // activity test at the end comes after all the steps, so a step that closes one dialog and opens
  // another does not end the panel.
  mcpanel_flow_step(c, p);
  cardpanel_update_screen(c, p + MCPANEL_PORTS, dt);
  if (const u32 slots = mem_load32(p + MCPANEL_SLOTS); slots != 0) {
    // While the slot screen is up, a card that leaves the usable state closes it.
    if (mem_load8(slots + US_VISIBLE) != 0 && cardpanel_step_idle(c)) {
      // The check is repeated in each frame that finds the manager idle, which is how a card
      // pulled out under the slot screen is noticed. Hiding the screen clears US_VISIBLE and so
      // ends this watch.
      cardpanel_check_card(c);
      const u32 state = mcp_card_state(c, p);
      if (state != MCP_CARD_OK) {
        // The slot screen is told to close but keeps its word, so the update below goes on running
        // it beside the error dialog until it is hidden.
        ui_node_close(c, slots, 1);
        mcp_error(c, p, state == MCP_CARD_UNFORMATTED ? 330 : state == MCP_CARD_NONE ? 338 : 336);
      }
    }
    cardpanel_update_screen(c, p + MCPANEL_SLOTS, dt);
  }
  if (field_get_b0(c, mcp_dialog(p)) != 0) mcpanel_dialog_step(c, p, dt);
  return mcpanel_is_active(c, p) == 0 ? 1 : 0;
}
GUEST_FUNCTION(mcpanel_update, 0x2e2550)

void mcpanel_draw(GuestContext& c, u32 p, f32 v) {
  cardpanel_draw(c, p + MCPANEL_PORTS, p + MCPANEL_SLOTS, mcp_dialog(p), v);
}
GUEST_FUNCTION(mcpanel_draw, 0x2e2720)

void mcpanel_open(GuestContext& c, u32 p, s32 mode, u32 automatic, u32 shared) {
  // A new location is to be chosen, so the remembered port and slot are dropped from the game
  // state too. Otherwise mcpanel_show_ports and mcpanel_show_slots, which read them there, would
  // focus the old choice.
  if (mode == MCP_MODE_LOCATION) {
    mem_store32(p + MCPANEL_PORT, u32(-1));
    mem_store32(p + MCPANEL_SLOT, u32(-1));
    state_set_w88(c, MENU_GAME_STATE, -1);
    state_set_w84(c, MENU_GAME_STATE, -1);
  } else {
    mem_store32(p + MCPANEL_PORT, u32(state_get_w88(c, MENU_GAME_STATE)));
    mem_store32(p + MCPANEL_SLOT, u32(state_get_w84(c, MENU_GAME_STATE)));
  }
  log_printf(c, MCPANEL_FMT_OPEN, mcp_port(p), u32(mcp_slot(p)),
             u8(automatic) == 0 ? MCPANEL_TEXT_MANUAL : MCPANEL_TEXT_AUTO);
  // The mode has to be stored before mcpanel_show_ports runs, since the port screen's title
  // depends on it.
  mem_store32(p + MCPANEL_MODE, u32(mode));
  mem_store8(p + MCPANEL_DONE, 0);
  mem_store8(p + MCPANEL_SHARED, u8(shared));
  mem_store8(p + MCPANEL_AUTO, u8(automatic));
  // The automatic flow shows nothing yet; its first step runs in the next mcpanel_update. With no
  // remembered port or slot it falls back to the port screen by itself.
  if (u8(automatic) != 0)
    mcp_set_flow(p, MCFLOW_CHECK);
  else
    mcpanel_show_ports(c, p);
}
GUEST_FUNCTION(mcpanel_open, 0x2e27a0)

void mcpanel_close(GuestContext& c, u32 p) {
  // The screens' words are not cleared here, so mcpanel_is_active can still return 1 after a
  // close, until updates have seen both screens hidden.
  for (u32 word : {MCPANEL_PORTS, MCPANEL_SLOTS}) {
    const u32 screen = mem_load32(p + word);
    if (screen == 0) continue;
    ui_node_set_visible(c, screen, 0);
    ui_node_transition_out(c, screen);
  }
  msgdlg_close(c, mcp_dialog(p));
  mcp_set_flow(p, MCFLOW_IDLE);
}
GUEST_FUNCTION(mcpanel_close, 0x2e2890)

u32 mcpanel_is_active(GuestContext& c, u32 p) {
  // A fading screen, an open dialog or a running flow each keep the panel active. The flow has to
  // be counted because the automatic run can be between states with nothing on screen.
  if (mem_load32(p + MCPANEL_PORTS) != 0 || mem_load32(p + MCPANEL_SLOTS) != 0 ||
      field_get_b0(c, mcp_dialog(p)) != 0)
    return 1;
  return mcp_flow(p) != MCFLOW_IDLE ? 1 : 0;
}
GUEST_FUNCTION(mcpanel_is_active, 0x2e2900)

s32 mcpanel_card_text(GuestContext&, u32 p, s32 id) { return mcp_port(p) == 0 ? id : id + 1; }
GUEST_FUNCTION(mcpanel_card_text, 0x2e2960)

void mcpanel_begin_save(GuestContext& c, u32 p) {
  const u32 profile = state_get_profile(c, MENU_GAME_STATE);
  const s32 last = profile_last_completed(c, profile);
  // The entry gives the save its name and is stored with the slot; normally it is the next enabled
  // entry after the last completed one.
  const s32 e = last == MCP_LAST_ENTRY_SPECIAL ? last : profile_next_enabled(c, profile, last);
  const u32 name = ui_string_get(c, MCP_BANK_NAMES, field_get_w08(c, profile_entry(c, profile, e)));
  // Only the automatic flow can write the shared data alone, and it is recognised by MCFLOW_WRITE.
  // The caller must therefore set that state before calling here; otherwise the slot is packed as
  // in a manual save.
  const bool shared = mcp_flow(p) == MCFLOW_WRITE && mem_load8(p + MCPANEL_SHARED) != 0;
  if (shared)
    state_save_bits(c);
  else
    mcflow_pack_slot(c, mcp_slot(p), name, u32(e));
  // Nothing is packed into a slot the save block does not hold: the write fails rather than
  // save the block unchanged under the saved message.
  const bool packed = shared || mcflow_stream(c, mcp_slot(p)) != 0;
  if (packed && mcflow_save(c, 1, mcp_port(p)) != 0) {
    // The writing dialog has no answers. It stays up while the card manager works, and
    // mcpanel_on_saving closes it and reads the result.
    mcp_open(c, p, TAG_WRITING, MCP_BANK_TEXT, mcpanel_card_text(c, p, 321), 0);
    return;
  }
  // The flow is ended before the error shows, so closing the message leads to the port screen and
  // not to a further automatic step.
  mcp_set_flow(p, MCFLOW_IDLE);
  mcp_error(c, p, 317);
}
GUEST_FUNCTION(mcpanel_begin_save, 0x2e2980)

void mcpanel_read_card(GuestContext& c, u32 p) {
  const u32 port = mcp_port(p);
  const bool load = mcp_mode(p) == MCP_MODE_LOAD;
  // A nonzero query means there is a file to read; reading only begins here, and
  // mcpanel_on_reading takes over from the dialog.
  if (mcflow_query(c, 1, port) != 0) {
    if (mcflow_begin(c, 1, port) != 0) {
      mcp_card_dialog(c, p, TAG_READING, 332);
      return;
    }
    // The read could not start. The slots are emptied so that nothing from an earlier read shows,
    // and the flag gives them the text for a failed read. Load mode can only report this, while
    // the other modes offer to go on.
    mcp_read_failed(true);
    mcflow_clear_slots(c);
    if (load)
      mcp_open(c, p, TAG_ERROR, MCP_BANK_TEXT, 340);
    else
      mcp_card_dialog(c, p, TAG_DAMAGED, 334);
    return;
  }
  if (load) {
    mcp_error(c, p, 327);
    return;
  }
  // With no file on the card, a new one needs room. The comparison is unsigned, and exactly the
  // needed number of blocks is enough.
  if (u32(save_mc_port_value(c, port)) < u32(mcflow_blocks_needed(c))) {
    mcp_error(c, p, 305);
    return;
  }
  mcflow_clear_slots(c);
  mcpanel_show_slots(c, p);
}
GUEST_FUNCTION(mcpanel_read_card, 0x2e2ac0)

u32 mcpanel_slot_label(GuestContext& c, u32 p, s32 slot) {
  // Each slot has its own buffer in the panel, because the row keeps the returned address as its
  // text: slot 2 writes at two times MCPANEL_LABEL_BYTES past MCPANEL_LABELS.
  const u32 buffer = p + MCPANEL_LABELS + MCPANEL_LABEL_BYTES * u32(slot);
  if (cardpanel_slot_used(c, slot)) {
    mcpanel_build_label(c, buffer, mcflow_stream(c, slot), ui_string_get(c, MCP_BANK_TITLES, 201));
  } else {
    u32 used = 0;
    const u32 empty = mem_load8(MCPANEL_READ_FAILED) != 0 ? 343 : 100;
    mcp_label_append(buffer, used, ui_string_get(c, MCP_BANK_TITLES, empty));
  }
  return buffer;
}
GUEST_FUNCTION(mcpanel_slot_label, 0x2e2cb0)

// One state per frame while the card manager is idle, each after a complete card check.
void mcpanel_flow_step(GuestContext& c, u32 p) {
  const s32 state = mcp_flow(p);
  if (state == MCFLOW_IDLE) return;
  // The manager is stepped on each call, and while it is busy the flow stays in its state. This is
  // what lets MCFLOW_READ wait for the read that MCFLOW_FIND began.
  if (!cardpanel_step_idle(c)) return;
  cardpanel_check_card(c);
  const u32 port = mcp_port(p);
  switch (state) {
    case MCFLOW_CHECK: {
      // Nothing is remembered, so the automatic run turns into a manual one at the port screen.
      if (s32(port) == -1) {
        mcp_set_flow(p, MCFLOW_IDLE);
        mcpanel_show_ports(c, p);
        return;
      }
      // An absent or busy card is reported before a changed one, and a changed one before an
      // unformatted one. The ids are first ones of a pair: a changed card in port 1 gives 14 and
      // shows text 15.
      const u32 changed = save_mc_port_changed(c, port);
      const u32 card = mcp_card_state(c, p);
      s32 error = 0;
      if (card == MCP_CARD_NONE || card == MCP_CARD_BUSY) error = 16;
      else if (changed != 0) error = 14;
      else if (card == MCP_CARD_UNFORMATTED) error = 18;
      if (error == 0) {
        mcp_set_flow(p, MCFLOW_FIND);
        return;
      }
      mcp_set_flow(p, MCFLOW_IDLE);
      mcp_error(c, p, error);
      return;
    }
    case MCFLOW_FIND:
      if (mcp_slot(p) == -1) {
        mcp_set_flow(p, MCFLOW_IDLE);
        mcpanel_show_ports(c, p);
        return;
      }
      // An existing file is read first, so the write that follows keeps its other slots. Without a
      // file the slots are cleared and written as a new one.
      if (mcflow_query(c, 1, port) != 0) {
        if (mcflow_begin(c, 1, port) != 0) {
          mcp_set_flow(p, MCFLOW_READ);
          return;
        }
        mcp_set_flow(p, MCFLOW_IDLE);
        mcflow_clear_slots(c);
        mcp_error(c, p, 22);
        return;
      }
      if (u32(save_mc_port_value(c, port)) < u32(mcflow_blocks_needed(c))) {
        mcp_set_flow(p, MCFLOW_IDLE);
        mcp_error(c, p, 20);
        return;
      }
      // MCFLOW_WRITE comes before mcpanel_begin_save, which reads it to decide on a shared save;
      // mcpanel_on_saving also reads it, to leave out the saved message. If the save cannot start,
      // mcpanel_begin_save sets the flow back to idle.
      mcp_set_flow(p, MCFLOW_WRITE);
      mcflow_clear_slots(c);
      mcpanel_begin_save(c, p);
      return;
    case MCFLOW_READ:
      // The read has ended, as the manager is idle again. Only data that verifies is packed and
      // written back; otherwise the run ends with a message and the card's file is left alone.
      if (mcflow_verify(c) != 0) {
        mcp_set_flow(p, MCFLOW_WRITE);
        mcpanel_begin_save(c, p);
        return;
      }
      mcp_set_flow(p, MCFLOW_IDLE);
      mcp_error(c, p, 22);
      return;
    default:
      return;  // the writing dialog ends the write
  }
}
GUEST_FUNCTION(mcpanel_flow_step, 0x2e2e10)

void mcpanel_dialog_step(GuestContext& c, u32 p, f32 dt) {
  const u32 dialog = mcp_dialog(p);
  msgdlg_update(c, dialog, dt);
  const u32 tag = field_get_w08(c, dialog);
  // The tag is unsigned, so a negative value is also caught here, before it can index past the
  // table.
  if (tag >= MCPANEL_TAG_COUNT) return;
  // The table holds guest code addresses, four bytes for each tag: tag 3 reads the word 12 bytes
  // in. Several tags may share a handler.
  const u32 target = mem_load32(MCPANEL_TAG_TABLE + 4 * tag);
  switch (target) {
    case MCPANEL_CASE_CHECKING: mcpanel_on_checking(c, p, dt); return;
    case MCPANEL_CASE_READING: mcpanel_on_reading(c, p, dt); return;
    case MCPANEL_CASE_ERROR: mcpanel_on_error_closed(c, p, dt); return;
    case MCPANEL_CASE_NOTICE: mcpanel_on_notice_closed(c, p, dt); return;
    case MCPANEL_CASE_SAVING: mcpanel_on_saving(c, p, dt); return;
    case MCPANEL_CASE_FORMAT_ANSWER: mcpanel_on_format_answer(c, p, dt); return;
    case MCPANEL_CASE_FORMATTING: mcpanel_on_formatting(c, p, dt); return;
    case MCPANEL_CASE_DAMAGED: mcpanel_on_damaged_answer(c, p, dt); return;
    case MCPANEL_CASE_SAVE_ANSWER: mcpanel_on_save_answer(c, p, dt); return;
    case MCPANEL_CASE_QUIT: mcpanel_on_quit_answer(c, p, dt); return;
    default:
      // An address that is none of the known handlers is called as guest code, with the panel in
      // the first integer argument register and the frame time in the first float one.
      reg_set_u32(c, R_A0, p);
      c.fpr[12].f = dt;
      ps2_call_tail(c, target);
      return;
  }
}
GUEST_FUNCTION(mcpanel_dialog_step, 0x2e3130)

void mcpanel_on_checking(GuestContext& c, u32 p, f32) {
  // The handler runs in three phases over several frames: the minimum time passes, the dialog is
  // told to hide, and once it is no longer shown it is closed and the card is looked at.
  if (mcp_dialog_waiting(p)) return;
  if (mcp_shown(c, p)) {
    msgdlg_hide(c, mcp_dialog(p));
    return;
  }
  msgdlg_close(c, mcp_dialog(p));
  // An operation still running is polled to its end first, so that the check below starts from an
  // idle manager and its result belongs to the port just chosen.
  cardpanel_wait_idle(c);
  cardpanel_check_card(c);
  const u32 card = mcp_card_state(c, p);
  // Load mode has nothing to gain from formatting and gets the same message as a card without a
  // file; the other modes are asked whether to format.
  if (card == MCP_CARD_UNFORMATTED) {
    if (mcp_mode(p) == MCP_MODE_LOAD)
      mcp_error(c, p, 327);
    else
      mcp_card_dialog(c, p, TAG_FORMAT, 310);
  } else if (card == MCP_CARD_NONE || card == MCP_CARD_BUSY) {
    mcp_error(c, p, 308);
  } else {
    mcpanel_read_card(c, p);
  }
}
GUEST_FUNCTION(mcpanel_on_checking, 0x2e3260)

void mcpanel_on_reading(GuestContext& c, u32 p, f32) {
  // The manager's step stands first in the condition, so the read moves on in each frame, even
  // during the dialog's minimum time.
  if (!cardpanel_step_idle(c) || mcp_dialog_waiting(p)) return;
  if (mcp_shown(c, p)) {
    msgdlg_hide(c, mcp_dialog(p));
    return;
  }
  msgdlg_close(c, mcp_dialog(p));
  const u32 card = mcp_card_state(c, p);
  if (card == MCP_CARD_NONE || card == MCP_CARD_BUSY) {
    mcp_error(c, p, 308);
    return;
  }
  const s32 mode = mcp_mode(p);
  // Choosing a location opens the slots without verifying the data, and leaves the read-failed
  // flag as it is.
  if (mode == MCP_MODE_LOCATION) {
    mcpanel_show_slots(c, p);
    return;
  }
  if (mcflow_verify(c) != 0) {
    mcp_read_failed(false);
    mcpanel_show_slots(c, p);
    return;
  }
  // The flag is set before the dialog opens, so if the player goes on to the slots, the empty ones
  // show the text for a failed read.
  mcp_read_failed(true);
  if (mode == MCP_MODE_LOAD)
    mcp_error(c, p, 336);
  else
    mcp_card_dialog(c, p, TAG_DAMAGED, 334);
}
GUEST_FUNCTION(mcpanel_on_reading, 0x2e33f0)

void mcpanel_on_damaged_answer(GuestContext& c, u32 p, f32) {
  if (!cardpanel_step_idle(c)) return;
  cardpanel_check_card(c);
  // The card is checked again while the question is up. One that was changed or removed makes the
  // question pointless, and the flag is cleared because it described the former card.
  if (mcp_card_state(c, p) != MCP_CARD_OK) {
    mcp_read_failed(false);
    msgdlg_close(c, mcp_dialog(p));
    mcpanel_show_ports(c, p);
    return;
  }
  if (mcp_shown(c, p)) return;
  msgdlg_close(c, mcp_dialog(p));
  if (mcp_choice(c, p) == 2) {
    // The read-failed flag stays set on this path and words the empty slots; mcpanel_on_saving
    // clears it after a good write.
    mcpanel_show_slots(c, p);  // the damaged file will be overwritten
    return;
  }
  mcp_read_failed(false);
  mcpanel_show_ports(c, p);
}
GUEST_FUNCTION(mcpanel_on_damaged_answer, 0x2e3580)

void mcpanel_on_error_closed(GuestContext& c, u32 p, f32) {
  if (mcp_shown(c, p)) return;
  msgdlg_close(c, mcp_dialog(p));
  mcpanel_show_ports(c, p);
}
GUEST_FUNCTION(mcpanel_on_error_closed, 0x2e3660)

// After a good format the new card gets a fresh file at once, slot 0 filled.
void mcpanel_on_formatting(GuestContext& c, u32 p, f32) {
  // The manager is stepped before the time test, so the format goes on while the dialog is held
  // for its minimum time.
  if (!cardpanel_step_idle(c) || mcp_dialog_waiting(p)) return;
  msgdlg_close(c, mcp_dialog(p));
  // Nonzero means the format failed. The result is taken before the check below starts another
  // card operation.
  if (save_mc_result(c) != 0) {
    mcp_error(c, p, 315);
    return;
  }
  cardpanel_check_card(c);
  // The slot has to be set before mcpanel_begin_save, which packs the game into mcp_slot. The
  // slots are cleared first so that the new file holds no data from another card.
  mem_store32(p + MCPANEL_SLOT, 0);
  mcflow_clear_slots(c);
  mcpanel_begin_save(c, p);
}
GUEST_FUNCTION(mcpanel_on_formatting, 0x2e36a0)

void mcpanel_on_saving(GuestContext& c, u32 p, f32) {
  if (!cardpanel_step_idle(c) || mcp_dialog_waiting(p)) return;
  msgdlg_close(c, mcp_dialog(p));
  if (save_mc_result(c) != 0) {
    mcp_set_flow(p, MCFLOW_IDLE);
    mcp_error(c, p, 317);
    return;
  }
  // This test has to come before the flow is set to idle. A manual save shows the saved message,
  // while the automatic one ends silently, and with the flow idle the panel can then finish.
  if (mcp_flow(p) != MCFLOW_WRITE) mcp_card_dialog(c, p, TAG_SAVED, 319);
  mcp_remember(c, p);
  mcp_set_flow(p, MCFLOW_IDLE);
  mcp_read_failed(false);
}
GUEST_FUNCTION(mcpanel_on_saving, 0x2e3780)

namespace {

// The common start of a question's answer: with the card still in the state the question was
// about and the answer given, the dialog closes and the answer is acted on; a card that changed
// meanwhile closes the dialog and goes back to the ports.
bool mcp_answer_ready(GuestContext& c, u32 p, u32 card_state) {
  if (!cardpanel_step_idle(c)) return false;
  cardpanel_check_card(c);
  // The card is compared in each idle frame while the question is still shown, so a swapped card
  // ends it without waiting for an answer.
  if (mcp_card_state(c, p) != card_state) {
    msgdlg_close(c, mcp_dialog(p));
    mcpanel_show_ports(c, p);
    return false;
  }
  if (mcp_shown(c, p)) return false;
  msgdlg_close(c, mcp_dialog(p));
  return true;
}

}  // namespace

void mcpanel_on_save_answer(GuestContext& c, u32 p, f32) {
  if (!mcp_answer_ready(c, p, MCP_CARD_OK)) return;
  // Any answer but 2 returns to the slot screen, where another slot can be chosen.
  if (mcp_choice(c, p) != 2) {
    mcpanel_show_slots(c, p);
    return;
  }
  if (mcp_mode(p) == MCP_MODE_LOCATION)
    mcp_remember(c, p);  // nothing is written
  else
    mcpanel_begin_save(c, p);
}
GUEST_FUNCTION(mcpanel_on_save_answer, 0x2e3890)

void mcpanel_on_format_answer(GuestContext& c, u32 p, f32) {
  if (!mcp_answer_ready(c, p, MCP_CARD_UNFORMATTED)) return;
  // Here 2 is the refusal, unlike in the save question, so swapping this test would format a card
  // the player wanted to keep.
  if (mcp_choice(c, p) == 2) {
    mcpanel_show_ports(c, p);
    return;
  }
  save_mc_start_format(c, mcp_port(p));
  mcp_card_dialog(c, p, TAG_FORMATTING, 313);
}
GUEST_FUNCTION(mcpanel_on_format_answer, 0x2e39a0)

void mcpanel_on_quit_answer(GuestContext& c, u32 p, f32) {
  if (mcp_shown(c, p)) return;
  msgdlg_close(c, mcp_dialog(p));
  if (mcp_choice(c, p) == 2) {
    mcpanel_show_ports(c, p);
    return;
  }
  // The done flag stays clear on this path, so the flag set here is what tells playing on without
  // saving from a finished save; mcp_remember clears it again.
  state_set_b90(c, MENU_GAME_STATE, 1);  // the game goes on without saving
  mcp_open(c, p, TAG_NOT_SAVED, MCP_BANK_TEXT, 13);
}
GUEST_FUNCTION(mcpanel_on_quit_answer, 0x2e3ab0)

void mcpanel_on_notice_closed(GuestContext& c, u32 p, f32) {
  // Nothing is opened afterwards, so with no screen up and the flow idle the next activity test
  // ends the panel.
  if (!mcp_shown(c, p)) msgdlg_close(c, mcp_dialog(p));
}
GUEST_FUNCTION(mcpanel_on_notice_closed, 0x2e3b40)

void mcpanel_show_ports(GuestContext& c, u32 p) {
  const u32 screen = ui_screen_find(c, MCPANEL_PORTS_ID);
  mem_store32(p + MCPANEL_PORTS, screen);
  const s32 mode = mcp_mode(p);
  mcp_title(c, screen, 99, mode == MCP_MODE_LOAD ? 301 : mode == MCP_MODE_LOCATION ? 300 : 302);
  for (s32 id : {101, 102})
    if (const u32 e = mcp_child(c, screen, id); e != 0)
      mem_store32(e + UE_LISTENER, p + MCPANEL_PORTS_CHOOSE_CB);
  // The port comes from the game state, not from the panel, so a port that was chosen but never
  // completed is forgotten here. With none remembered, -1 becomes port 0 and button 101 gets the
  // focus.
  s32 port = state_get_w88(c, MENU_GAME_STATE);
  if (port == -1) port = 0;
  mem_store32(p + MCPANEL_PORT, u32(port));
  // Without a screen the port is still set, but there is nothing to focus or show.
  if (screen == 0) return;
  mem_store32(screen + US_INPUT_LISTENER, p + MCPANEL_PORTS_INPUT_CB);
  ui_node_focus_child(c, screen, 101 + port);
  ui_node_transition_in(c, screen);
  ui_node_set_visible(c, screen, 1);
}
GUEST_FUNCTION(mcpanel_show_ports, 0x2e3b80)

void mcpanel_ports_on_input(GuestContext& c, u32 p, u32 mask) {
  log_printf(c, MCPANEL_FMT_PORTS_INPUT, mask);
  if ((mask & UI_INPUT_BACK) != 0) {
    table_play_sound(c, MENU_SOUND_CANCEL);
    cardpanel_hide_screen(c, mem_load32(p + MCPANEL_PORTS));
    // Backing out of an automatic save first asks about going on without saving. A manual panel
    // opens nothing, so it ends once the port screen has faded, with the done flag still clear.
    if (mem_load8(p + MCPANEL_AUTO) != 0) mcp_open(c, p, TAG_QUIT, MCP_BANK_TEXT, 12);
  } else if ((mask & UI_INPUT_PREV) != 0) {
    table_play_sound(c, MENU_SOUND_UP);
  } else if ((mask & UI_INPUT_NEXT) != 0) {
    table_play_sound(c, MENU_SOUND_DOWN);
  }
}
GUEST_FUNCTION(mcpanel_ports_on_input, 0x2e3c70)

void mcpanel_ports_on_choose(GuestContext& c, u32 p, s32 id) {
  log_printf(c, MCPANEL_FMT_PORT, u32(id));
  if (id != 101 && id != 102) return;
  // The port is stored before the dialog opens, because the message depends on it: button 102
  // gives port 1 and text 324 instead of 323.
  mem_store32(p + MCPANEL_PORT, id == 101 ? 0 : 1);
  table_play_sound(c, MCP_SOUND_CHOSEN);
  cardpanel_hide_screen(c, mem_load32(p + MCPANEL_PORTS));
  mcp_card_dialog(c, p, TAG_CHECKING, 323);
}
GUEST_FUNCTION(mcpanel_ports_on_choose, 0x2e3d30)

// In load mode an empty row cannot be chosen: no listener and the blanked state.
void mcpanel_slot_row(GuestContext& c, u32 p, s32 slot) {
  const u32 row = mcp_child(c, mem_load32(p + MCPANEL_SLOTS), 101 + slot);
  if (row == 0) return;
  mem_store32(row + RSCR_TEXT, mcpanel_slot_label(c, p, slot));
  const bool used = cardpanel_slot_used(c, slot);
  const bool load = mcp_mode(p) == MCP_MODE_LOAD;
  if (!load || used) mem_store32(row + UE_LISTENER, p + MCPANEL_SLOTS_CHOOSE_CB);
  // State 3 marks a row that cannot be chosen. mcpanel_show_slots looks for it when it picks the
  // first row to focus.
  cxx_vcall(c, row, UE_OP_FOCUS_CHANGED, load && !used ? 3 : 0);
}
GUEST_FUNCTION(mcpanel_slot_row, 0x2e3de0)

// The profile entry stored with a slot is card data: one outside the profile names no picture.
void mcpanel_slot_picture(GuestContext& c, u32 p, s32 slot) {
  const u32 picture = mcp_child(c, mem_load32(p + MCPANEL_SLOTS), 30 + slot);
  if (picture == 0) return;
  if (!cardpanel_slot_used(c, slot)) {
    mem_store8(picture + UE_HIDDEN, 1);
    return;
  }
  const u32 index = mcflow_stream_value(c, mcflow_stream(c, slot));
  u32 name = 0, resource = 0;
  // The range is tested before the entry is looked up, as a damaged save could hold any number. An
  // index out of range leaves `resource` at 0 and ends with the picture hidden.
  if (index < PROFILE_ENTRIES) {
    name = field_get_w04(c, profile_entry(c, state_get_profile(c, MENU_GAME_STATE), s32(index)));
    const u32 named = namedrec_find(c, name);
    // A record without a positive picture number also leaves the resource at 0.
    if (named != 0 && s32(mem_load32(named + MCPANEL_REC_PICTURE)) > 0)
      resource = rscr_picture(c, s32(mem_load32(named + MCPANEL_REC_PICTURE)));
  }
  if (resource != 0) {
    mem_store32(picture + RSCR_PICTURE, resource);
    mem_store8(picture + UE_HIDDEN, 0);
    return;
  }
  log_printf(c, MCPANEL_FMT_NO_PICTURE, name);
  mem_store8(picture + UE_HIDDEN, 1);
}
GUEST_FUNCTION(mcpanel_slot_picture, 0x2e3ec0)

void mcpanel_show_slots(GuestContext& c, u32 p) {
  const u32 screen = ui_screen_find(c, MCPANEL_SLOTS_ID);
  // The word has to be stored before the rows are filled, since mcpanel_slot_row and
  // mcpanel_slot_picture find their children through it.
  mem_store32(p + MCPANEL_SLOTS, screen);
  if (screen == 0) return;
  const s32 mode = mcp_mode(p);
  mcp_title(c, screen, 100, mode == MCP_MODE_LOAD ? 304 : mode == MCP_MODE_LOCATION ? 303 : 305);
  ui_node_clear_focus(c, screen);
  for (s32 i = 0; i < 4; ++i) {
    mcpanel_slot_row(c, p, i);
    mcpanel_slot_picture(c, p, i);
  }
  mem_store32(screen + US_INPUT_LISTENER, p + MCPANEL_SLOTS_INPUT_CB);
  // The four rows form a two by two grid, and mcpanel_slots_on_input moves the focus in it through
  // slotgrid_move.
  mem_store8(screen + US_NAVIGATION, 0);
  const s32 slot = state_get_w84(c, MENU_GAME_STATE);
  mem_store32(p + MCPANEL_SLOT, u32(slot));
  if (slot != -1) {
    ui_node_focus_child(c, screen, 101 + slot);
  } else if (mode != MCP_MODE_LOAD) {
    ui_node_focus_child(c, screen, 101);
  } else {
    // Load mode focuses the first row that is not blanked. If all four are empty no row gets the
    // focus, a case mcpanel_slots_on_input handles.
    for (s32 id = 101; id <= 104; ++id) {
      const u32 row = mcp_child(c, screen, id);
      if (row == 0 || mem_load32(row + UE_FOCUS_STATE) == 3) continue;
      ui_node_focus_child(c, screen, id);
      break;
    }
  }
  // One of the three elements stays visible, the one for the mode: mode 1 hides 106 and 108 and
  // leaves 107.
  mcp_disable(c, screen, 106, mode != 0);
  mcp_disable(c, screen, 107, mode != 1);
  mcp_disable(c, screen, 108, mode != 2);
  ui_node_transition_in(c, screen);
  ui_node_set_visible(c, screen, 1);
}
GUEST_FUNCTION(mcpanel_show_slots, 0x2e3fb0)

void mcpanel_focus_other_row(GuestContext& c, u32 p, s32 skip) {
  const u32 screen = mem_load32(p + MCPANEL_SLOTS);
  // Tries the rows from the lowest id up; a skip of 0 matches no row and so tries all four. If
  // none can take the focus, it stays where it was.
  for (s32 id = 101; id <= 104; ++id) {
    if (id == skip) continue;
    const u32 row = mcp_child(c, screen, id);
    if (row == 0 || cxx_vcall<u32>(c, row, UE_OP_CAN_FOCUS) == 0) continue;
    ui_node_focus_child(c, screen, id);
    return;
  }
}
GUEST_FUNCTION(mcpanel_focus_other_row, 0x2e41c0)

void mcpanel_slots_on_input(GuestContext& c, u32 p, u32 mask) {
  log_printf(c, MCPANEL_FMT_SLOTS_INPUT, mask);
  const u32 screen = mem_load32(p + MCPANEL_SLOTS);
  if ((mask & UI_INPUT_BACK) != 0) {
    table_play_sound(c, MENU_SOUND_CANCEL);
    cardpanel_hide_screen(c, screen);
    // The flag belongs to the card being left, and would give the next card's empty slots the
    // wrong text.
    mcp_read_failed(false);
    mcpanel_show_ports(c, p);
    return;
  }
  if (slotgrid_is_move(c, 0, mask) == 0 || screen == 0) return;
  const u32 focused = mem_load32(screen + US_FOCUS);
  if (focused == 0) {
    table_play_sound(c, MENU_SOUND_UP);
    mcpanel_focus_other_row(c, p, 0);
    return;
  }
  const s32 from = s32(mem_load32(focused + UE_ID));
  const s32 to = slotgrid_move(c, p, mask, from);
  const u32 row = mcp_child(c, screen, to);
  // The target may be a blanked row in load mode. Then the first other row that can take the focus
  // gets it: from 101 with 103 blocked, 102 is tried first and 104 last.
  if (row != 0 && cxx_vcall<u32>(c, row, UE_OP_CAN_FOCUS) != 0) {
    table_play_sound(c, MENU_SOUND_UP);
    ui_node_focus_child(c, screen, to);
    return;
  }
  mcpanel_focus_other_row(c, p, from);
  table_play_sound(c, MENU_SOUND_UP);
}
GUEST_FUNCTION(mcpanel_slots_on_input, 0x2e4260)

void mcpanel_slots_on_choose(GuestContext& c, u32 p, s32 id) {
  log_printf(c, MCPANEL_FMT_SLOT, u32(id));
  // Other ids leave the slot as mcpanel_show_slots set it; 101 to 104 become slots 0 to 3.
  if (id >= 101 && id <= 104) mem_store32(p + MCPANEL_SLOT, u32(id - 101));
  table_play_sound(c, MENU_SOUND_SELECT);
  const u32 screen = mem_load32(p + MCPANEL_SLOTS);
  if (screen != 0) {
    // Clearing the visible flag also stops the card watch in mcpanel_update while the screen fades
    // and the question is up; mcp_answer_ready then checks the card instead.
    ui_node_set_visible(c, screen, 0);
    ui_node_transition_out(c, screen);
  }
  // A load needs no question and no further card access, because the slots were already read and
  // verified before the screen came up.
  if (mcp_mode(p) == MCP_MODE_LOAD) {
    mcflow_unpack_slot(c, mcp_slot(p));  // the game is restored from the slot
    mcp_remember(c, p);
    return;
  }
  if (cardpanel_slot_used(c, mcp_slot(p)))
    mcp_open(c, p, TAG_OVERWRITE, MCP_BANK_TITLES, 333);
  else
    mcp_open(c, p, TAG_SAVE_EMPTY, MCP_BANK_TITLES, 332);
}
GUEST_FUNCTION(mcpanel_slots_on_choose, 0x2e4390)

// ---- the slot buttons' grid (one body each for both class files' copies) ----

u32 slotgrid_minor(GuestContext&, u32, s32 id) { return id == 101 || id == 103 ? 0 : 1; }
GUEST_FUNCTION(slotgrid_minor, 0x2b7980, 0x2e44e0)

u32 slotgrid_major(GuestContext&, u32, s32 id) { return id == 101 || id == 102 ? 0 : 1; }
GUEST_FUNCTION(slotgrid_major, 0x2b79a0, 0x2e4500)

s32 slotgrid_id(GuestContext&, u32, s32 pair, s32 position) { return 101 + 2 * pair + position; }
GUEST_FUNCTION(slotgrid_id, 0x2b79c0, 0x2e4520)

// Bits 4 and 8 move within a pair; otherwise bits 1 and 2 move to the other pair.
s32 slotgrid_move(GuestContext& c, u32 unused, u32 mask, s32 id) {
  s32 pair = s32(slotgrid_major(c, unused, id)), position = s32(slotgrid_minor(c, unused, id));
  // With two places each way, both directions do the same and the move wraps round: from 102,
  // previous or next gives 104, and decrease or increase gives 101. If bits of both kinds are set,
  // the move stays within the pair.
  if ((mask & (UI_INPUT_DECREASE | UI_INPUT_INCREASE)) != 0)
    position = 1 - position;
  else if ((mask & (UI_INPUT_PREV | UI_INPUT_NEXT)) != 0)
    pair = 1 - pair;
  else
    return id;
  return slotgrid_id(c, unused, pair, position);
}
GUEST_FUNCTION(slotgrid_move, 0x2b79d0, 0x2e4530)

u32 slotgrid_is_move(GuestContext&, u32, u32 mask) {
  return (mask & (UI_INPUT_PREV | UI_INPUT_NEXT | UI_INPUT_DECREASE | UI_INPUT_INCREASE)) != 0 ? 1 : 0;
}
GUEST_FUNCTION(slotgrid_is_move, 0x2b7a90, 0x2e45f0)

}  // namespace guest

// The options screen: a settings list (screen 2) over a backdrop (screen 24) that edits the game
// state's audio word, sound level, save flag, vibration, progressive scan and screen format, and
// opens its cross-fade panel for the control settings. Switching progressive scan on runs a
// confirmation through the embedded countdown dialog (warning, ten-second test, keep question).
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace options_screen_detail {

// Loads the game state's settings into the list's widgets and writes each change straight back.
// options_enter runs options_show, which finds the two screens, stores them in the object and
// points their listeners at callback records embedded in it. From then on options_on_item applies
// a changed item, while options_update advances the nodes and carries out the answers of the
// progressive-scan dialog. The backdrop decides the lifetime: list, panel and dialog come and go
// above it, and closing it lets options_update report the end.
constexpr s32 HOOKED_ITEMS[] = {OPTS_ITEM_AUDIO,  OPTS_ITEM_LEVEL,  OPTS_ITEM_B90, OPTS_ITEM_VIBRATION,
                                OPTS_ITEM_ACTION, OPTS_ITEM_FORMAT, OPTS_ITEM_14};
// Slots are read at call time and empty ones skipped, so the two page slots may stay 0.
constexpr u32 REFRESH_ORDER[] = {OPTS_BACKDROP, OPTS_LIST, OPTS_PAGE1, OPTS_PAGE2};
constexpr s32 PANEL_SOUNDS[] = {1, 2, 5};
constexpr u32 VIBRATION_MOTOR = 1;
constexpr f32 VIBRATION_STRENGTH = 0.5f, VIBRATION_SECONDS = 1.0f;

u32 op_list(u32 o) { return mem_load32(o + OPTS_LIST); }
u32 op_backdrop(u32 o) { return mem_load32(o + OPTS_BACKDROP); }
u32 op_panel(u32 o) { return o + OPTS_PANEL; }
u32 op_dialog(u32 o) { return o + OPTS_DIALOG; }
u32 op_item(GuestContext& c, u32 o, s32 id) { return ui_node_find_child(c, op_list(o), id); }
s32 op_index_of(u32 child) { return s32(mem_load32(child + UCH_INDEX)); }

void op_show_list(GuestContext& c, u32 o) {
  ui_node_transition_in(c, op_list(o));
  ui_node_set_visible(c, op_list(o), 1);
}
// A list without this item is accepted: the index is dropped silently.
void op_set_item_index(GuestContext& c, u32 o, s32 id, s32 index) {
  if (const u32 child = op_item(c, o, id); child != 0) ui_node_set_index(c, child, index);
}
// The choice an aspect mode shows: 4:3 modes 0, letterbox 1, full 16:9 (and its variant) 2.
s32 op_format_index(s32 aspect) {
  // Any mode not named here falls back to choice 0.
  if (aspect == 2) return 1;
  if (aspect == 3 || aspect == 4) return 2;
  return 0;
}
// A level shown on a slider of `steps` steps, rounded half away from zero.
s32 op_slider_position(s32 steps, f32 level) {
  // With 10 steps, level 0.25 gives 2.5, plus 0.5 is 3, so step 3. A negative product moves down
  // by 0.5 instead.
  const f32 product = fpu_mul(fpu_cvt_s(steps), level);
  return fpu_cvt_w(product < 0.0f ? fpu_sub(product, 0.5f) : fpu_add(product, 0.5f));
}
// A case of a game jump table not known here: entered as guest code with the screen and id.
void op_enter_case(GuestContext& c, u32 target, u32 o, s32 id) {
  // The arguments go into the guest registers before the jump because the target is guest code and
  // takes them from there.
  reg_set_u32(c, R_A0, o);
  reg_set_u32(c, R_A1, u32(id));
  ps2_call_tail(c, target);
}
// A hint child of a page node gets string 361 or 364 of the hint bank.
void op_page_hint(GuestContext& c, u32 page, s32 child_id, bool first) {
  if (const u32 child = ui_node_find_child(c, page, child_id); child != 0)
    mem_store32(child + UTX_STRING, ui_string_get(c, OPTS_HINT_BANK, first ? OPTS_HINT_A : OPTS_HINT_B));
}

}  // namespace options_screen_detail

using namespace options_screen_detail;

u32 options_ctor(GuestContext& c, u32 o) {
  // The base constructor runs first and the class table is stored after it, so this class's table
  // is the one that stays.
  menu_base_ctor(c, o);
  mem_store32(o + MOBJ_VTABLE, MENU_VT_OPTIONS);
  // Records are 20 bytes each and hold the screen as their target. These six fill offsets 24 to
  // 143, right up to the panel at 144; the four wired ones fill 360 to 439, the end of the object.
  for (const OptsCallback& cb : OPTS_SPARE_CBS)
    panel_callback_init(o + cb.offset, cb.table == OPTS_CB_VT2 ? PNL_CB_VT_BASE2 : PNL_CB_VT_BASE,
                        cb.table, o, cb.record);
  xfpanel_ctor(c, op_panel(o));
  cdlg_ctor(c, op_dialog(o));
  // The focus record is the wired one on the second table pair: its handler takes two values, the
  // old and the new id, where the others take at most one.
  for (const OptsCallback& cb : OPTS_WIRED_CBS)
    panel_callback_init(o + cb.offset, cb.table == OPTS_CB_VT2 ? PNL_CB_VT_BASE2 : PNL_CB_VT_BASE,
                        cb.table, o, cb.record);
  return o;
}
GUEST_FUNCTION(options_ctor, 0x2a5990)

u32 options_dtor(GuestContext& c, u32 o, u32 flags) {
  if (o == 0) return 0;
  mem_store32(o + MOBJ_VTABLE, MENU_VT_OPTIONS);
  // Each store overwrites the one before, so the embedded panel ends up with the last table of the
  // chain.
  for (u32 table : MENU_VT_PANEL_CHAIN) mem_store32(op_panel(o), table);
  return panel_destroy(c, o, flags, {MENU_OBJECT_VT});
}
GUEST_FUNCTION(options_dtor, 0x2a6b70)

void options_reset(GuestContext&, u32 o) {
  mem_store32(o + OPTS_PAGE1, 0);
  mem_store32(o + OPTS_PAGE2, 0);
}
GUEST_FUNCTION(options_reset, 0x2a5d50)

void options_enter(GuestContext& c, u32 o, s32 previous) {
  // The default exit mode. options_page2_leave replaces it with 1, so it has to be set on each
  // entry.
  mem_store32(o + MOBJ_NEXT_MODE, u32(OPTS_NEXT_MODE));
  if (previous == MENU_DEFAULT_MODE) music_request(c, OPTS_MUSIC_FROM_MODE2);
  options_show(c, o);
  sys_timer_reset(c);
}
GUEST_FUNCTION(options_enter, 0x2a5d00)

// Without its two screens the screen has nothing to run: it reports itself finished.
u32 options_update(GuestContext& c, u32 o, f32 dt) {
  if (op_list(o) == 0 || op_backdrop(o) == 0) return 1;
  const u32 d = op_dialog(o);
  // The dialog is updated while shown, and its answer is read once the update returns nonzero.
  // Word 12 tells which of the three questions has just ended.
  if (cdlg_is_shown(c, d) != 0 && cdlg_update(c, d, dt) != 0) {
    const u32 answer = field_get_b0(c, d);
    switch (s32(field_get_w12(c, d))) {
      case OPTS_DLG_WARNING:
        // Answer 0 means yes. The mode is switched on before the countdown opens, so the ten
        // seconds run in progressive scan. Any other answer brings back the list, closed when the
        // warning opened, and returns the item to off.
        if (answer == 0) {
          disp_set_progressive(c, 1);
          cdlg_open(c, d, OPTS_DLG_COUNTDOWN);
          cdlg_set_time_limit(c, d, OPTS_COUNTDOWN_SECONDS);
        } else {
          op_show_list(c, o);
          op_set_item_index(c, o, OPTS_ITEM_PROGRESSIVE, 0);
        }
        break;
      case OPTS_DLG_COUNTDOWN:
        // However the countdown ends, the old mode comes back first, so the keep question is asked
        // with progressive scan off.
        disp_set_progressive(c, 0);
        cdlg_open(c, d, OPTS_DLG_KEEP);
        break;
      case OPTS_DLG_KEEP:
        op_show_list(c, o);
        // Yes switches the mode on again. No needs just the item's index put back to 0, since the
        // countdown's end already switched the mode off.
        if (answer == 0) disp_set_progressive(c, 1);
        else op_set_item_index(c, o, OPTS_ITEM_PROGRESSIVE, 0);
        break;
      default: break;
    }
  }
  cxx_vcall(c, op_list(o), UE_OP_UPDATE, dt);
  cxx_vcall(c, op_panel(o), SPN_OP_UPDATE, dt);
  cxx_vcall(c, op_backdrop(o), UE_OP_UPDATE, dt);
  // An active panel keeps the screen alive. Otherwise the backdrop alone is asked, not the list,
  // because the list is also closed while the dialog or the panel is up.
  if (cxx_vcall<u32>(c, op_panel(o), SPN_OP_ACTIVE) != 0) return 0;
  return ui_node_is_hidden(c, op_backdrop(o));
}
GUEST_FUNCTION(options_update, 0x2a5d70)

void options_draw(GuestContext& c, u32 o, f32 v) {
  menu_draw_setup(c);
  if (op_list(o) == 0 || op_backdrop(o) == 0) return;
  cxx_vcall(c, op_backdrop(o), UE_OP_DRAW, v);
  // One layer is drawn over the backdrop: the panel if active, else the dialog if shown, else the
  // list.
  if (cxx_vcall<u32>(c, op_panel(o), SPN_OP_ACTIVE) != 0)
    cxx_vcall(c, op_panel(o), SPN_OP_DRAW, v);
  else if (cdlg_is_shown(c, op_dialog(o)) != 0)
    cdlg_draw(c, op_dialog(o), v);
  else
    cxx_vcall(c, op_list(o), UE_OP_DRAW, v);
}
GUEST_FUNCTION(options_draw, 0x2a5f40)

void options_refresh(GuestContext& c, u32 o) {
  for (u32 slot : REFRESH_ORDER)
    if (const u32 n = mem_load32(o + slot); n != 0) cxx_vcall(c, n, UE_OP_ATTACHED);
}
GUEST_FUNCTION(options_refresh, 0x2a6670)

void options_hook_child(GuestContext& c, u32 o, s32 id) {
  // The child keeps an address inside this object, so the object must stay in place while the list
  // can still call it.
  if (const u32 child = op_item(c, o, id); child != 0) mem_store32(child + UE_LISTENER, o + OPTS_ITEM_CB);
}
GUEST_FUNCTION(options_hook_child, 0x2a5ff0)

void options_show(GuestContext& c, u32 o) {
  const u32 l = ui_screen_find(c, OPTS_SCREEN), b = ui_screen_find(c, OPTS_BACKDROP_SCREEN);
  // Both results are stored even when one is 0. options_update then finds the gap and reports the
  // screen finished.
  mem_store32(o + OPTS_LIST, l);
  mem_store32(o + OPTS_BACKDROP, b);
  if (l == 0 || b == 0) return;
  ui_node_set_visible(c, b, 1);
  ui_node_transition_in(c, b);
  mem_store32(o + OPTS_PAGE1, 0);
  cxx_vcall(c, op_panel(o), SPN_OP_RESET);
  cxx_vcall(c, op_panel(o), OPTS_PANEL_OP_SOUNDS, PANEL_SOUNDS[0], PANEL_SOUNDS[1], PANEL_SOUNDS[2]);
  cxx_vcall(c, op_panel(o), OPTS_PANEL_OP_LISTENER, o + OPTS_PANEL_CB);
  cxx_vcall(c, o, MOBJ_OP_REFRESH);
  for (s32 id : HOOKED_ITEMS) options_hook_child(c, o, id);
  mem_store32(l + US_INPUT_LISTENER, o + OPTS_INPUT_CB);
  mem_store32(l + US_FOCUS_LISTENER, o + OPTS_FOCUS_CB);

  op_set_item_index(c, o, OPTS_ITEM_AUDIO, state_get_w60(c, MENU_GAME_STATE));
  if (const u32 format = op_item(c, o, OPTS_ITEM_FORMAT); format != 0) {
    // The third choice, index 2 for 16:9, is offered when the game state allows wide mode;
    // otherwise the item has two choices.
    mem_store32(format + UCH_COUNT, state_wide_mode_allowed(c) != 0 ? 3 : 2);
    ui_node_set_index(c, format, op_format_index(s32(mem_load32(DISP_ASPECT_MODE))));
  }
  if (const u32 level = op_item(c, o, OPTS_ITEM_LEVEL); level != 0) {
    mem_store32(level + SETP_WORD192, 0);
    mem_store32(level + SETP_WORD196, 1);
    // Inverse of the division in options_on_item: step 7 of 10 is stored as 0.7 and comes back as
    // 7 through the rounding.
    mem_store32(level + SETP_STEP,
                u32(op_slider_position(s32(mem_load32(level + SETP_STEPS)),
                                    state_get_f64(c, MENU_GAME_STATE))));
  }
  op_set_item_index(c, o, OPTS_ITEM_B90, s32(state_get_b90(c, MENU_GAME_STATE)));
  // This item runs backwards: index 0 is vibration on, index 1 is off. options_on_item makes the
  // same inversion.
  op_set_item_index(c, o, OPTS_ITEM_VIBRATION, state_get_b8d(c, MENU_GAME_STATE) == 0 ? 1 : 0);
  if (const u32 progressive = op_item(c, o, OPTS_ITEM_PROGRESSIVE); progressive != 0) {
    ui_node_set_index(c, progressive, mem_load8(DISP_PROGRESSIVE));
    options_hook_child(c, o, OPTS_ITEM_PROGRESSIVE);
  }
  // The hint is set for the same item that takes the focus, so text and focus agree from the first
  // frame.
  ui_node_focus_child(c, l, OPTS_ITEM_ACTION);
  options_list_hint(c, o, OPTS_ITEM_ACTION);
  op_show_list(c, o);
}
GUEST_FUNCTION(options_show, 0x2a6030)

void options_list_hint(GuestContext& c, u32 o, s32 id) {
  // Ids outside 4 to 14 keep this string. Inside the range the table word decides: id 14 reads
  // entry 10, at 0x3899f0 + 40.
  s32 index = OPTS_HINT_A;
  if (id >= OPTS_TABLE_FIRST && id <= OPTS_TABLE_LAST) {
    const u32 target = mem_load32(OPTS_HINT_TABLE + 4 * u32(id - OPTS_TABLE_FIRST));
    if (target == OPTS_HINT_CASE_B) index = OPTS_HINT_B;
    else if (target != OPTS_HINT_CASE_A) {
      // An unknown target takes over completely, so no hint is written here afterwards.
      op_enter_case(c, target, o, id);
      return;
    }
  }
  if (const u32 child = op_item(c, o, OPTS_HINT_CHILD); child != 0)
    mem_store32(child + UTX_STRING, ui_string_get(c, OPTS_HINT_BANK, u32(index)));
}
GUEST_FUNCTION(options_list_hint, 0x2a6af0)

void options_page1_hint(GuestContext& c, u32 o, s32 id) {
  op_page_hint(c, mem_load32(o + OPTS_PAGE1), OPTS_PAGE_HINT_CHILD, id == OPTS_PAGE1_HINT_ID);
}
GUEST_FUNCTION(options_page1_hint, 0x2a69c0)

void options_page2_hint(GuestContext& c, u32 o, s32 id) {
  const u32 page = mem_load32(o + OPTS_PAGE2);
  if (const u32 toggle = ui_node_find_child(c, page, OPTS_PAGE2_TOGGLE_CHILD); toggle != 0) {
    // Item 106 hides the toggle child outright; on other items it is hidden when shared_return_0
    // gives 0.
    u8 disabled = 1;
    if (id != OPTS_PAGE2_HINT_ID) disabled = shared_return_0(c) == 0 ? 1 : 0;
    mem_store8(toggle + UE_HIDDEN, disabled);
  }
  op_page_hint(c, page, OPTS_PAGE_HINT_CHILD, id == OPTS_PAGE2_HINT_ID);
}
GUEST_FUNCTION(options_page2_hint, 0x2a6a30)

void options_page2_leave(GuestContext& c, u32 o) {
  const u32 page = mem_load32(o + OPTS_PAGE2);
  // Replaces the mode 3 set on entry. Closing the backdrop next is what lets options_update finish
  // and the new mode take effect.
  mem_store32(o + MOBJ_NEXT_MODE, u32(OPTS_PAGE2_NEXT_MODE));
  ui_node_close(c, op_backdrop(o), 1);
  ui_node_set_visible(c, page, 0);
  ui_node_close(c, page, 1);
}
GUEST_FUNCTION(options_page2_leave, 0x2a67a0)

void options_on_input(GuestContext& c, u32 o, u32 mask) {
  // The whole mask must equal the back bit: back pressed together with another input is ignored
  // here, whereas the page handlers test the bit alone.
  if (mask != UI_INPUT_BACK) return;
  table_play_sound(c, OPTS_SOUND_SELECT);
  ui_node_close(c, op_backdrop(o), 1);
  ui_node_close(c, op_list(o), 1);
}
GUEST_FUNCTION(options_on_input, 0x2a6370)

void options_reshow_list(GuestContext& c, u32 o) {
  table_play_sound(c, OPTS_SOUND_SELECT);
  // Undoes the hiding and closing that the panel case of options_on_item does to the list.
  op_show_list(c, o);
}
GUEST_FUNCTION(options_reshow_list, 0x2a63c0)

void options_on_item(GuestContext& c, u32 o, s32 id) {
  if (id < OPTS_TABLE_FIRST || id > OPTS_TABLE_LAST) return;
  // Dispatch goes by the address found in the game's table, not by id, so the data decides which
  // case an item runs. Ids out of range and the empty case return without a sound.
  const u32 target = mem_load32(OPTS_ITEM_TABLE + 4 * u32(id - OPTS_TABLE_FIRST));
  if (target == OPTS_CASE_NONE) return;
  const u32 child = op_item(c, o, id);
  switch (target) {
    case OPTS_CASE_AUDIO:
      table_play_sound(c, OPTS_SOUND_CHOICE);
      if (child != 0) state_set_w60(c, MENU_GAME_STATE, op_index_of(child));
      return;
    case OPTS_CASE_LEVEL:
      table_play_sound(c, OPTS_SOUND_SLIDER);
      // The sound has played by now even if the item is missing; just the store is skipped.
      if (child != 0)
        state_set_f64(c, MENU_GAME_STATE,
                      fpu_div(fpu_cvt_s(s32(mem_load32(child + SETP_STEP))),
                              fpu_cvt_s(s32(mem_load32(child + SETP_STEPS)))));
      return;
    case OPTS_CASE_B90:
      table_play_sound(c, OPTS_SOUND_CHOICE);
      if (child != 0) state_set_b90(c, MENU_GAME_STATE, op_index_of(child) != 0 ? 1 : 0);
      return;
    case OPTS_CASE_VIBRATION: {
      table_play_sound(c, OPTS_SOUND_CHOICE);
      if (child == 0) return;
      const u32 on = op_index_of(child) == 0 ? 1 : 0;
      state_set_b8d(c, MENU_GAME_STATE, on);
      // Switching vibration on gives a one-second sample at half strength on the pad that drives
      // the list.
      if (on != 0)
        rumble_start(c, mem_load32(op_list(o) + US_INPUT_PAD), VIBRATION_MOTOR, VIBRATION_STRENGTH,
                     VIBRATION_SECONDS);
      else
        input_reset_ports(c);
      return;
    }
    case OPTS_CASE_PROGRESSIVE:
      table_play_sound(c, OPTS_SOUND_CHOICE);
      if (child == 0) return;
      // Off applies at once. On merely swaps the list for the warning; the mode itself changes in
      // options_update after a yes.
      if (op_index_of(child) == 0) {
        disp_set_progressive(c, 0);
      } else {
        ui_node_close(c, op_list(o), 1);
        cdlg_open(c, op_dialog(o), OPTS_DLG_WARNING);
      }
      return;
    case OPTS_CASE_FORMAT: {
      table_play_sound(c, OPTS_SOUND_CHOICE);
      if (child == 0) return;
      const s32 index = op_index_of(child);
      state_set_w5c(c, MENU_GAME_STATE, index == 0 ? 0 : index == 1 ? 1 : 2);
      // Read back from the game state after the store, so the front end's copy matches what the
      // state holds.
      mem_store32(OPTS_APPLIED_FORMAT, u32(state_get_w5c(c, MENU_GAME_STATE)));
      cxx_vcall(c, o, MOBJ_OP_REFRESH);
      return;
    }
    case OPTS_CASE_ACTION:
      table_play_sound(c, OPTS_SOUND_SELECT);
      shared_return_void(c);
      return;
    case OPTS_CASE_PANEL:
      table_play_sound(c, OPTS_SOUND_SELECT);
      // The backdrop stays open, so the screen keeps running under the panel.
      ui_node_set_visible(c, op_list(o), 0);
      ui_node_close(c, op_list(o), 1);
      cxx_vcall(c, op_panel(o), OPTS_PANEL_OP_LISTENER, o + OPTS_PANEL_CB);
      cxx_vcall(c, op_panel(o), SPN_OP_OPEN);
      return;
    default:
      op_enter_case(c, target, o, id);
      return;
  }
}
GUEST_FUNCTION(options_on_item, 0x2a6400)

void options_on_focus(GuestContext& c, u32 o, s32, s32 id) {
  table_play_sound(c, OPTS_SOUND_FOCUS);
  options_list_hint(c, o, id);
}
GUEST_FUNCTION(options_on_focus, 0x2a6980)

void options_page1_on_input(GuestContext& c, u32 o, u32 mask) {
  if ((mask & UI_INPUT_BACK) == 0) return;
  const u32 page = mem_load32(o + OPTS_PAGE1);
  table_play_sound(c, OPTS_SOUND_SELECT);
  ui_node_close(c, page, 1);
  ui_node_set_visible(c, page, 0);
  // The backdrop is left open, so back on this page returns to the list and does not end the
  // screen.
  op_show_list(c, o);
}
GUEST_FUNCTION(options_page1_on_input, 0x2a6710)

void options_page1_on_focus(GuestContext& c, u32 o, s32, s32 id) {
  table_play_sound(c, OPTS_SOUND_FOCUS);
  options_page1_hint(c, o, id);
}
GUEST_FUNCTION(options_page1_on_focus, 0x2a6800)

void options_page2_on_input(GuestContext& c, u32 o, u32 mask) {
  const u32 page = mem_load32(o + OPTS_PAGE2);
  if (page == 0) return;
  // Back is tested first and wins when confirm arrives in the same mask.
  if ((mask & UI_INPUT_BACK) != 0) {
    table_play_sound(c, OPTS_SOUND_SELECT);
    ui_node_close(c, page, 1);
    ui_node_set_visible(c, page, 0);
    shared_return_void(c);
    return;
  }
  if ((mask & UI_INPUT_CONFIRM) == 0) return;
  const u32 focused = mem_load32(page + US_FOCUS);
  // Confirm does nothing while item 106 has the focus.
  if (focused != 0 && s32(mem_load32(focused + UE_ID)) == OPTS_PAGE2_HINT_ID) return;
  if (shared_return_0(c) == 0) return;
  // Taken before the shared_return_void call, and it picks the exit: 0 closes the page and
  // backdrop with the next mode unchanged, anything else leaves through options_page2_leave with
  // mode 1.
  const u8 second = u8(shared_return_0(c));
  shared_return_void(c);
  table_play_sound(c, OPTS_SOUND_SELECT);
  if (second == 0) {
    ui_node_close(c, op_backdrop(o), 1);
    ui_node_set_visible(c, page, 0);
    ui_node_close(c, page, 1);
  } else {
    options_page2_leave(c, o);
  }
}
GUEST_FUNCTION(options_page2_on_input, 0x2a6840)

void options_page2_on_focus(GuestContext& c, u32 o, s32, s32 id) {
  table_play_sound(c, OPTS_SOUND_FOCUS);
  options_page2_hint(c, o, id);
}
GUEST_FUNCTION(options_page2_on_focus, 0x2a6940)

void options_callback_invoke2(GuestContext& c, u32 listener, u32 first, u32 second) {
  spanel_callback_invoke2(c, listener, first, second);
}
GUEST_FUNCTION(options_callback_invoke2, 0x2a6c20)

}  // namespace guest

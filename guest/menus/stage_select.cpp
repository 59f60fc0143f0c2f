// The stage select screen: a list of the 23 profile entries (children 5 to 27 of screen 4) over a
// backdrop (screen 36) with the focused entry's name, picture and details. Confirming an entry
// starts it, or first asks the difficulty through the embedded chooser; quitting may ask through
// the embedded message dialog. While the list has the input the pads feed the button sequence
// whose flag makes every present entry selectable.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/menus/menu_panels.h"
#include "guest/menus/menus.h"
#include "guest/menus/option_screens.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace stage_select_detail {

constexpr u32 DIGITS_BYTES = 32;  // room for a count's decimal digits
// Each value is the guest address of the function that holds the loop, and is passed to
// guest_back_edge when the loop goes round.
constexpr u32 LOOP_STEP = 0x2a8b10, LOOP_ITEMS = 0x2a8d80, LOOP_LAST = 0x2a9250;

u32 ss_list(u32 s) { return mem_load32(s + STSEL_LIST); }
u32 ss_backdrop(u32 s) { return mem_load32(s + STSEL_BACKDROP); }
u32 ss_profile(GuestContext& c) { return state_get_profile(c, MENU_GAME_STATE); }
// The flag goes with the same record that stagesel_update polls and applies. While it is set,
// confirming an entry goes through the difficulty chooser.
u32 ss_unlocked(GuestContext& c) { return menu_state_bit_test(c, BSEQ_RECORD_C); }
// A child's disabled byte, when the node has that child.
void ss_set_disabled(GuestContext& c, u32 node, s32 id, bool disabled) {
  if (const u32 child = ui_node_find_child(c, node, id); child != 0)
    mem_store8(child + UE_HIDDEN, disabled ? 1 : 0);
}
void ss_set_text(GuestContext& c, u32 node, s32 id, u32 text) {
  if (const u32 child = ui_node_find_child(c, node, id); child != 0)
    mem_store32(child + UTX_STRING, text);
}
// The list is not tested for 0 here; the callers in stagesel_update have already returned when it
// is missing.
void ss_show_list(GuestContext& c, u32 s) {
  ui_node_set_visible(c, ss_list(s), 1);
  ui_node_transition_in(c, ss_list(s));
}
// The detail lines of an entry whose byte +116 is set.
void ss_show_details(GuestContext& c, u32 s, s32 focused, u32 entry) {
  const u32 diff_text = s + STSEL_DIFF_TEXT;
  // The line is put together in a buffer inside the screen because the child stores its address. A
  // stored difficulty outside 0 to 2 leaves the prefix standing alone.
  u16str_copy(c, diff_text, ui_string_get(c, STSEL_TITLE_BANK, STSEL_DIFF_PREFIX));
  const s32 d = s32(mem_load32(entry + PEN_BEST_VALUE));
  if (d >= 0 && d <= 2)
    u16str_cat(c, diff_text, ui_string_get(c, STSEL_NAME_BANK, u32(STSEL_LEVEL_NAMES + d)));
  if (const u32 child = ui_node_find_child(c, ss_list(s), STSEL_CHILD_DIFFICULTY); child != 0) {
    mem_store32(child + UTX_STRING, diff_text);
    mem_store8(child + UE_HIDDEN, 0);
  }
  u32 second;
  if (focused == STSEL_SPECIAL_ENTRY) {
    const s32 n = s32(mem_load32(entry + PEN_BEST_RESULT));
    // The digits are needed just until they are appended, so they live in a temporary guest stack
    // frame. The finished line goes to the screen's own buffer, which must outlast this call.
    GuestFrame frame(c, DIGITS_BYTES);
    const u32 digits = frame.at(0);
    // The count shown is one below the stored result, and 0 stays 0: a stored 3 gives 2.
    u16str_from_int(c, digits, n != 0 ? n - 1 : 0);
    second = s + STSEL_COUNT_TEXT;
    u16str_copy(c, second, ui_string_get(c, STSEL_TITLE_BANK, STSEL_COUNT_PREFIX));
    u16str_cat(c, second, digits);
  } else {
    second = ui_string_get(c, STSEL_TITLE_BANK,
                           mem_load8(entry + PEN_BONUS_EVER) != 0 ? STSEL_BONUS_YES : STSEL_BONUS_NO);
  }
  if (const u32 child = ui_node_find_child(c, ss_list(s), STSEL_CHILD_SECOND); child != 0) {
    mem_store8(child + UE_HIDDEN, 0);
    mem_store32(child + UTX_STRING, second);
  }
}

}  // namespace stage_select_detail

using namespace stage_select_detail;

// The two listeners point back at the screen, and the chooser and the dialog are built inside it,
// so it has to stay at one address while its list is hooked.
u32 stagesel_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  mem_store32(s + MOBJ_VTABLE, MENU_VT_STAGESEL);
  menu_callback_init(s + STSEL_ITEM_CB, STSEL_CB_VT, s, STSEL_PMF_ITEM);
  menu_callback_init(s + STSEL_INPUT_CB, STSEL_CB_VT, s, STSEL_PMF_INPUT);
  chooser_ctor(c, s + STSEL_CHOOSER);
  msgdlg_ctor(c, s + STSEL_DIALOG);
  return s;
}
GUEST_FUNCTION(stagesel_ctor, 0x2a85e0)

void stagesel_open(GuestContext& c, u32 s, s32 previous) {
  const u32 p = ss_profile(c);
  // When byte 108 of the current entry is 0, the last completed entry becomes current first, and
  // the focus is read after that correction.
  if (pentry_get_b108(c, profile_current_entry(c, p)) == 0)
    profile_set_current(c, p, profile_last_completed(c, p));
  mem_store32(s + STSEL_FOCUS, field_get_w00(c, p));
  mem_store8(s + STSEL_ASK, 1);
  mem_store32(s + MOBJ_NEXT_MODE, u32(previous));
  // Coming from mode 13 the focus moves on to the next enabled entry, but stays where it was if
  // that one cannot be selected. Clearing the ask byte lets a confirm start the entry without the
  // difficulty chooser.
  if (previous == STSEL_MODE_FROM_13) {
    const s32 i = profile_next_enabled(c, p, s32(mem_load32(s + STSEL_FOCUS)));
    if (stagesel_is_selectable(c, s, i) != 0) mem_store32(s + STSEL_FOCUS, u32(i));
    mem_store8(s + STSEL_ASK, 0);
    mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_FROM_13));
  } else if (previous == STSEL_MODE_FROM_9) {
    mem_store32(s + STSEL_FOCUS, u32(stagesel_last_selectable(c, s)));
    mem_store8(s + STSEL_ASK, 0);
    mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_FROM_13));
  } else if (previous == STSEL_MODE_BACK) {
    // The ask byte stays 1 on this path. The stored mode also makes stagesel_on_input ignore the
    // back button and stagesel_show switch off child 34.
    mem_store32(s + STSEL_FOCUS, u32(stagesel_last_selectable(c, s)));
    mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_BACK));
  }
  music_request(c, STSEL_MUSIC);
  // This comes after the branches above because it draws the list from the focus and reads the
  // next mode.
  stagesel_show(c, s);
  sys_timer_reset(c);
}
GUEST_FUNCTION(stagesel_open, 0x2a86c0)

// Without its two screens the screen has nothing to run: it reports itself finished.
u32 stagesel_update(GuestContext& c, u32 s, f32 dt) {
  const u32 l = ss_list(s), b = ss_backdrop(s);
  if (l == 0 || b == 0) return 1;
  const u32 chooser = s + STSEL_CHOOSER, dialog = s + STSEL_DIALOG;
  // One of three parts gets the frame: the dialog if it is open, else the chooser if it is open,
  // else the list. The button sequence is polled in the last case alone, so presses meant for the
  // chooser or the dialog do not count toward it.
  if (field_get_b0(c, dialog) == 0) {
    if (chooser_is_open(c, chooser) == 0) {
      btnseq_poll_pads(c, BSEQ_RECORD_C);
      // While a sequence is under way the list is set not visible; otherwise its flag follows
      // whether it is fully shown.
      ui_node_set_visible(c, l, btnseq_has_progress(c, BSEQ_RECORD_C) != 0 ? 0 : ui_node_is_shown(c, l));
      if (btnseq_is_complete(c, BSEQ_RECORD_C) != 0) {
        btnseq_apply(c, BSEQ_RECORD_C);
        // After the sequence is applied the flag may be off, and the focus may then stand on an
        // entry that needed it. In that case it moves to the last entry that is still selectable.
        if (ss_unlocked(c) == 0 && stagesel_is_selectable(c, s, s32(mem_load32(s + STSEL_FOCUS))) == 0)
          mem_store32(s + STSEL_FOCUS, u32(stagesel_last_selectable(c, s)));
        stagesel_refresh(c, s, s32(mem_load32(s + STSEL_FOCUS)));
      }
    } else if (chooser_update(c, chooser, dt) != 0) {
      if (chooser_was_cancelled(c, chooser) == 0) {
        state_set_w08(c, MENU_GAME_STATE, s32(field_get_w00(c, chooser)));
        // For a current entry of 0, the pad held in the second place of the pair is enabled again
        // and the place becomes -1. The pad number has to be read before it is overwritten.
        if (field_get_w00(c, ss_profile(c)) == 0) {
          const s32 pad = state_get_pair10(c, MENU_GAME_STATE, 1);
          pad_set_enabled(c, MENU_PAD_DEVICE, pad, 1);
          state_set_pair10(c, MENU_GAME_STATE, 1, -1);
        }
        mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_PLAY));
        // Closing the backdrop is what ends the screen, since the update returns whether the
        // backdrop is hidden.
        ui_node_close(c, b, 1);
      } else {
        table_play_sound(c, STSEL_SOUND_CANCEL);
        ss_show_list(c, s);
      }
    }
  } else if (msgdlg_update(c, dialog, dt) != 0) {
    msgdlg_close(c, dialog);
    // Answer 1 stays on the screen and brings the list back; any other answer quits.
    if (field_get_w04(c, dialog) == 1) {
      table_play_sound(c, STSEL_SOUND_CANCEL);
      ss_show_list(c, s);
    } else {
      mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_QUIT));
      ui_node_close(c, b, 1);
    }
  }
  // Both screens are updated whichever part had the frame, so their transitions go on behind the
  // chooser and the dialog.
  cxx_vcall(c, l, UE_OP_UPDATE, dt);
  cxx_vcall(c, b, UE_OP_UPDATE, dt);
  return ui_node_is_hidden(c, b);
}
GUEST_FUNCTION(stagesel_update, 0x2a8810)

void stagesel_draw(GuestContext& c, u32 s) {
  menu_draw_setup(c);
  if (const u32 b = ss_backdrop(s); b != 0) cxx_vcall(c, b, UE_OP_DRAW);
  if (const u32 l = ss_list(s); l != 0) cxx_vcall(c, l, UE_OP_DRAW);
  chooser_draw(c, s + STSEL_CHOOSER);
  msgdlg_draw(c, s + STSEL_DIALOG);
}
GUEST_FUNCTION(stagesel_draw, 0x2a8aa0)

void stagesel_on_input(GuestContext& c, u32 s, u32 mask) {
  const u32 l = ss_list(s), b = ss_backdrop(s);
  const s32 next = s32(mem_load32(s + MOBJ_NEXT_MODE));
  if ((mask & UI_INPUT_BACK) != 0) {
    if (next == STSEL_MODE_BACK) return;
    table_play_sound(c, STSEL_SOUND_SELECT);
    ui_node_close(c, b, 1);
    ui_node_close(c, l, 1);
    ui_node_set_visible(c, l, 0);
    return;
  }
  if ((mask & STSEL_IN_QUIT) != 0) {
    table_play_sound(c, STSEL_SOUND_SELECT);
    ui_node_close(c, l, 1);
    // The question is asked only when this state flag is set, and a completed save on the results
    // screen clears it. Otherwise quitting goes ahead at once.
    if (state_get_b8f(c, MENU_GAME_STATE) == 0) {
      mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_QUIT));
      ui_node_close(c, b, 1);
    } else {
      msgdlg_open(c, s + STSEL_DIALOG, 0, STSEL_QUIT_BANK, STSEL_QUIT_TEXT, STSEL_QUIT_ANSWER_BANK,
                  STSEL_QUIT_ANSWER1, STSEL_QUIT_ANSWER2);
    }
    return;
  }
  if ((mask & UI_INPUT_CONFIRM) != 0) {
    const s32 focused = s32(mem_load32(s + STSEL_FOCUS));
    table_play_sound(c, STSEL_SOUND_SELECT);
    // The entry is made current before the chooser opens, because stagesel_update looks at the
    // profile's current entry when the chooser answers.
    profile_set_current(c, ss_profile(c), focused);
    ui_node_transition_out(c, l);
    ui_node_set_visible(c, l, 0);
    // The difficulty question is skipped only when the ask byte is 0 and the unlock flag is off;
    // either one set opens the chooser.
    if (mem_load8(s + STSEL_ASK) == 0 && ss_unlocked(c) == 0) {
      mem_store32(s + MOBJ_NEXT_MODE, u32(STSEL_MODE_PLAY));
      // The rate is stored before the close so that the backdrop's way out already runs at it.
      mem_storef(b + US_TRANSITION_RATE, STSEL_START_RATE);
      ui_node_close(c, b, 1);
      // The pad that gave the list its input takes the first place of the pair and is selected,
      // provided it is enabled.
      const s32 pad = s32(mem_load32(l + US_INPUT_PAD));
      if (pad_is_enabled(c, MENU_PAD_DEVICE, pad) != 0) {
        state_set_pair10(c, MENU_GAME_STATE, 0, pad);
        pad_select(c, MENU_PAD_DEVICE, pad);
      }
    } else {
      chooser_open(c, s + STSEL_CHOOSER);
    }
    table_play_sound(c, s32(mem_load32(s + STSEL_FOCUS)) + STSEL_SOUND_ENTRY_BASE);
    return;
  }
  s32 step = 0;
  // When several directions arrive together the first test that matches wins: next goes before
  // previous, and decrease before increase.
  if ((mask & UI_INPUT_NEXT) != 0) step = 1;
  else if ((mask & (UI_INPUT_DECREASE | UI_INPUT_PREV)) != 0) step = -1;
  else if ((mask & UI_INPUT_INCREASE) != 0) step = 1;
  if (step == 0) return;
  // Each step either wraps or lands on a selectable entry; the wrap comes within 23 steps.
  for (;;) {
    // With entries 0, 1 and 4 selectable, a step forward from 1 passes 2 and 3 and stops on 4.
    // Another step gives 5, which is past the last one, and wraps to 0; a step back from 0 gives
    // -1 and wraps to 4.
    const s32 i = s32(mem_load32(s + STSEL_FOCUS)) + step;
    mem_store32(s + STSEL_FOCUS, u32(i));
    if (i < 0) {
      mem_store32(s + STSEL_FOCUS, u32(stagesel_last_selectable(c, s)));
      break;
    }
    if (stagesel_last_selectable(c, s) < i) {
      mem_store32(s + STSEL_FOCUS, 0);
      break;
    }
    if (stagesel_is_selectable(c, s, i) != 0) break;
    guest_back_edge(c, LOOP_STEP);
  }
  table_play_sound(c, STSEL_SOUND_MOVE);
  stagesel_refresh(c, s, s32(mem_load32(s + STSEL_FOCUS)));
}
GUEST_FUNCTION(stagesel_on_input, 0x2a8b10)

void stagesel_refresh(GuestContext& c, u32 s, s32 focused) {
  const u32 l = ss_list(s);
  for (s32 i = 0; i < STSEL_ENTRIES; ++i) {
    const u32 item = ui_node_find_child(c, l, STSEL_ITEM_FIRST + i);
    // A list without a child for this entry is accepted, and the entry is passed over.
    if (item == 0) continue;
    if (stagesel_is_selectable(c, s, i) == 0) {
      mem_store8(item + UE_HIDDEN, 1);
      continue;
    }
    mem_store8(item + UE_HIDDEN, 0);
    for (u32 k = 0; k < 3; ++k) mem_store8(item + UIM_COLOUR + k, 255);
    // The first three colour bytes are full for all selectable entries, so the focus is marked by
    // the fourth alone.
    mem_store8(item + UIM_COLOUR + 3, i == focused ? STSEL_ALPHA_FOCUSED : STSEL_ALPHA_DIMMED);
    guest_back_edge(c, LOOP_ITEMS);
  }
  const u32 entry = profile_entry(c, ss_profile(c), focused);
  const u32 record = namedrec_find(c, field_get_w04(c, entry));
  if (const u32 picture = ui_node_find_child(c, ss_backdrop(s), STSEL_CHILD_PICTURE); picture != 0) {
    // An entry without a named record counts as key 0, which hides the picture just as a record
    // without a positive key does.
    const s32 key = record != 0 ? s32(mem_load32(record + NREC_PICTURE)) : 0;
    if (key > 0) {
      const u32 keyed = game_keytable_find(c, MENU_KEYTABLE_SLOT, STSEL_PICTURE_KEY, key);
      mem_store32(picture + UIM_IMAGE, table16_find(c, keyed, STSEL_PICTURE_RECORD));
      mem_store8(picture + UE_HIDDEN, 0);
    } else {
      mem_store8(picture + UE_HIDDEN, 1);
    }
  }
  ss_set_text(c, l, STSEL_CHILD_NAME, ui_string_get(c, STSEL_NAME_BANK, field_get_w08(c, entry)));
  // Without this byte the two detail lines are hidden and their old texts stay in place unseen;
  // ss_show_details sets the texts again when it shows the lines.
  if (field_get_b116(c, entry) == 0) {
    ss_set_disabled(c, l, STSEL_CHILD_DIFFICULTY, true);
    ss_set_disabled(c, l, STSEL_CHILD_SECOND, true);
    return;
  }
  ss_show_details(c, s, focused, entry);
}
GUEST_FUNCTION(stagesel_refresh, 0x2a8d80)

void stagesel_on_item(GuestContext& c, u32 s, s32 id) {
  log_printf(c, STSEL_LOG_ITEM, u64(s64(id)));
  // Children are numbered from 5, so child 5 is entry 0 and child 27 is entry 22. This path goes
  // to the chooser in all cases, while a confirm in stagesel_on_input can start the entry
  // directly.
  profile_set_current(c, ss_profile(c), id - STSEL_ITEM_FIRST);
  table_play_sound(c, STSEL_SOUND_SELECT);
  chooser_open(c, s + STSEL_CHOOSER);
  ui_node_set_visible(c, ss_list(s), 0);
  ui_node_transition_out(c, ss_list(s));
}
GUEST_FUNCTION(stagesel_on_item, 0x2a90b0)

void stagesel_refresh_nodes(GuestContext& c, u32 s) {
  if (const u32 l = ss_list(s); l != 0) cxx_vcall(c, l, UE_OP_ATTACHED);
  if (const u32 b = ss_backdrop(s); b != 0) cxx_vcall(c, b, UE_OP_ATTACHED);
}
GUEST_FUNCTION(stagesel_refresh_nodes, 0x2a9120)

u32 stagesel_is_selectable(GuestContext& c, u32, s32 index) {
  // The upper bound is tested before the profile is read. There is no test for a negative index,
  // so the stepping loop deals with that case before it calls here.
  if (index >= STSEL_SELECTABLE) return 0;
  const u32 entry = profile_entry(c, ss_profile(c), index);
  // Byte 110 comes before the unlock flag: an entry without it stays closed even when the flag is
  // set.
  if (field_get_b110(c, entry) == 0) return 0;
  if (ss_unlocked(c) != 0) return 1;
  // The special entry needs its own byte 108 and also a nonzero answer from state_count_over_15;
  // the other entries need the byte alone.
  if (index == STSEL_SPECIAL_ENTRY)
    return pentry_get_b108(c, entry) != 0 && state_count_over_15(c, MENU_GAME_STATE) != 0 ? 1 : 0;
  return pentry_get_b108(c, entry);
}
GUEST_FUNCTION(stagesel_is_selectable, 0x2a9180)

s32 stagesel_last_selectable(GuestContext& c, u32 s) {
  // The result is 0 both when entry 0 is the last selectable one and when none is, so callers
  // cannot tell the two apart.
  s32 last = 0;
  for (s32 i = 0; i < STSEL_ENTRIES; ++i) {
    if (stagesel_is_selectable(c, s, i) != 0) last = i;
    guest_back_edge(c, LOOP_LAST);
  }
  return last;
}
GUEST_FUNCTION(stagesel_last_selectable, 0x2a9250)

void stagesel_show(GuestContext& c, u32 s) {
  const u32 l = ui_screen_find(c, STSEL_SCREEN);
  mem_store32(s + STSEL_LIST, l);
  if (l != 0) mem_store32(l + US_INPUT_LISTENER, s + STSEL_INPUT_CB);
  const u32 b = ui_screen_find(c, STSEL_BACKDROP_SCREEN);
  mem_store32(s + STSEL_BACKDROP, b);
  // Both words are stored even when one screen is missing, and the next stagesel_update then
  // reports the screen as finished.
  if (l == 0 || b == 0) return;
  cxx_vcall(c, s, MOBJ_OP_REFRESH);
  ui_node_transition_in(c, b);
  // The title, the entries and child 34 are set before the list comes in, so that its first frame
  // already shows the right content.
  stagesel_set_title(c, s);
  stagesel_refresh(c, s, s32(mem_load32(s + STSEL_FOCUS)));
  ss_set_disabled(c, l, STSEL_CHILD_34, s32(mem_load32(s + MOBJ_NEXT_MODE)) == STSEL_MODE_BACK);
  ui_node_transition_in(c, l);
  ui_node_set_visible(c, l, 1);
}
GUEST_FUNCTION(stagesel_show, 0x2a92c0)

void stagesel_set_title(GuestContext& c, u32 s) {
  ss_set_text(c, ss_list(s), STSEL_CHILD_TITLE, ui_string_get(c, STSEL_TITLE_BANK, STSEL_TITLE));
}
GUEST_FUNCTION(stagesel_set_title, 0x2a9360)

u32 stagesel_dtor(GuestContext& c, u32 s, u32 flags) {
  // panel_destroy writes through the panel's table offset, so this relies on a menu object keeping
  // its table word at the same place as a panel.
  return panel_destroy(c, s, flags, {MENU_VT_STAGESEL, MENU_OBJECT_VT});
}
GUEST_FUNCTION(stagesel_dtor, 0x2a93a0)

}  // namespace guest

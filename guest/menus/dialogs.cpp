// The dialogs that menu screens and panels embed: the countdown dialog, the three-way chooser and
// the message dialog. Each attaches a front-end screen while it is shown, hooks a MenuCallback
// as that screen's input listener, and reports once, from its update, that the screen has gone.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace dialogs_detail {

// The show and hide of a dialog's screen: visible and fading in, or fading out.
void show(GuestContext& c, u32 screen) {
  ui_node_set_visible(c, screen, 1);
  ui_node_transition_in(c, screen);
}
// The screen's own update; when its hide transition has ended, it is let go (1), once.
u32 screen_gone(GuestContext& c, u32 screen_word, f32 dt) {
  // Takes the address of the owner's screen word rather than the screen, so that it can clear the
  // word. The word must not be 0 on entry.
  const u32 screen = mem_load32(screen_word);
  cxx_vcall(c, screen, UE_OP_UPDATE, dt);
  if (ui_node_is_hidden(c, screen) != 1) return 0;
  ui_node_set_visible(c, screen, 0);
  // Clearing the word is what makes the report happen once: on the next update the owner finds no
  // screen and does not get here.
  mem_store32(screen_word, 0);
  return 1;
}
void draw_screen(GuestContext& c, u32 screen_word) {
  if (const u32 screen = mem_load32(screen_word); screen != 0) cxx_vcall(c, screen, UE_OP_DRAW);
}
// A child's disabled byte; a screen without that child is left as it is.
void set_disabled(GuestContext& c, u32 screen, s32 id, bool disabled) {
  if (const u32 child = ui_node_find_child(c, screen, id); child != 0)
    mem_store8(child + UE_HIDDEN, disabled ? 1 : 0);
}
void transition_out(GuestContext& c, u32 screen) {
  if (screen != 0) ui_node_transition_out(c, screen);
}

}  // namespace dialogs_detail

using namespace dialogs_detail;

// The callback ends up with the given table; the base table is in place only for a moment. The
// target and the words copied from pmf_source tell the callback whom to call, so the object must
// stay where it is while a screen refers to the callback inside it.
void menu_callback_init(u32 callback, u32 table, u32 target, u32 pmf_source) {
  mem_store32(callback + MCB_VTABLE, MCB_BASE_VT);
  mem_store32(callback + MCB_VTABLE, table);
  mem_store32(callback + MCB_TARGET, target);
  for (u32 o = 0; o < MCB_PMF_BYTES; o += 4)
    mem_store32(callback + MCB_PMF + o, mem_load32(pmf_source + o));
}

// ---- countdown dialog ----

u32 cdlg_ctor(GuestContext&, u32 d) {
  menu_callback_init(d + CDLG_CALLBACK, CDLG_VT, d, CDLG_PMF);
  mem_store32(d + CDLG_SCREEN, 0);
  mem_store8(d + CDLG_ANSWER, 1);
  // A limit of 0 means that no time limit runs.
  mem_storef(d + CDLG_LIMIT, 0.0f);
  mem_storef(d + CDLG_ELAPSED, 0.0f);
  return d;
}
GUEST_FUNCTION(cdlg_ctor, 0x2dbcc0)

// A screen id with no registered screen leaves the dialog closed.
void cdlg_open(GuestContext& c, u32 d, s32 id) {
  // Answer 1, the same as backing out, is set in advance, so it is also the result when the time
  // runs out.
  mem_store8(d + CDLG_ANSWER, 1);
  mem_storef(d + CDLG_ELAPSED, 0.0f);
  // Opening wipes the limit, so cdlg_set_time_limit has to be called after this, not before.
  mem_storef(d + CDLG_LIMIT, 0.0f);
  mem_store32(d + CDLG_SCREEN_ID, u32(id));
  const u32 screen = ui_screen_find(c, id);
  mem_store32(d + CDLG_SCREEN, screen);
  if (screen == 0) return;
  mem_store32(screen + US_INPUT_LISTENER, d + CDLG_CALLBACK);
  show(c, screen);
}
GUEST_FUNCTION(cdlg_open, 0x2dbd30)

u32 cdlg_is_shown(GuestContext&, u32 d) {
  // Reads the screen's visible byte, which stays set during the fade out until cdlg_update lets
  // the screen go.
  const u32 screen = mem_load32(d + CDLG_SCREEN);
  return screen != 0 ? mem_load8(screen + US_VISIBLE) : 0;
}
GUEST_FUNCTION(cdlg_is_shown, 0x2dbd90)

u32 cdlg_update(GuestContext& c, u32 d, f32 dt) {
  const u32 screen = mem_load32(d + CDLG_SCREEN);
  // A dialog without a screen reports 1 on every call, so one whose screen was not found ends at
  // once. The chooser and the message dialog return 0 in that state.
  if (screen == 0) return 1;
  if (screen_gone(c, d + CDLG_SCREEN, dt) != 0) return 1;
  const f32 limit = mem_loadf(d + CDLG_LIMIT);
  if (limit > 0.0f) {
    const f32 elapsed = fpu_add(mem_loadf(d + CDLG_ELAPSED), dt);
    mem_storef(d + CDLG_ELAPSED, elapsed);
    // The digits change only while time is left, so no negative number is shown during the fade
    // out.
    if (limit >= elapsed) {
      if (const u32 digits = ui_node_find_child(c, screen, CDLG_DIGITS_CHILD); digits != 0) {
        // Both times are cut to whole seconds before subtracting: a limit of 10 and 3.7 elapsed
        // show 10 - 3 = 7. The text lives in the dialog itself because the element is given its
        // address.
        u16str_from_int(c, d + CDLG_TEXT, fpu_cvt_w(limit) - fpu_cvt_w(elapsed));
        mem_store32(digits + UTX_STRING, d + CDLG_TEXT);
      }
    }
    // The clock keeps running after the limit, so the fade out is asked for at each update until
    // the screen has gone.
    if (elapsed > limit) ui_node_transition_out(c, screen);
  }
  return 0;
}
GUEST_FUNCTION(cdlg_update, 0x2dbdb0)

void cdlg_draw(GuestContext& c, u32 d, f32 v) {
  if (const u32 screen = mem_load32(d + CDLG_SCREEN); screen != 0)
    cxx_vcall(c, screen, UE_OP_DRAW, v);
}
GUEST_FUNCTION(cdlg_draw, 0x2dbec0)

void cdlg_on_input(GuestContext& c, u32 d, u32 mask) {
  u8 answer;
  // Back is tested first and wins when both bits are set: it answers 1, confirm answers 0. Other
  // input leaves the dialog open and its answer unchanged.
  if ((mask & UI_INPUT_BACK) != 0) answer = 1;
  else if ((mask & UI_INPUT_CONFIRM) != 0) answer = 0;
  else return;
  table_play_sound(c, MENU_SOUND_SELECT);
  mem_store8(d + CDLG_ANSWER, answer);
  transition_out(c, mem_load32(d + CDLG_SCREEN));
}
GUEST_FUNCTION(cdlg_on_input, 0x2dbf00)

void cdlg_set_time_limit(GuestContext&, u32 d, f32 seconds) { mem_storef(d + CDLG_LIMIT, seconds); }
GUEST_FUNCTION(cdlg_set_time_limit, 0x2dbf70)

// ---- three-way chooser ----

u32 chooser_ctor(GuestContext&, u32 ch) {
  // Two callbacks share one table and one target and differ in the words copied: the first
  // receives the screen's input, the second the options' selections.
  menu_callback_init(ch + CHOOSER_INPUT_CB, CHOOSER_VT, ch, CHOOSER_INPUT_PMF);
  menu_callback_init(ch + CHOOSER_OPTION_CB, CHOOSER_VT, ch, CHOOSER_OPTION_PMF);
  mem_store32(ch + CHOOSER_SCREEN, 0);
  return ch;
}
GUEST_FUNCTION(chooser_ctor, 0x2db7d0)

// Without screen 18 the chooser stays closed; missing option children are passed over.
void chooser_open(GuestContext& c, u32 ch) {
  mem_store8(ch + CHOOSER_CANCELLED, 0);
  const s32 choice = state_get_w08(c, MENU_GAME_STATE);
  mem_store32(ch + CHOOSER_CHOICE, u32(choice));
  const u32 screen = ui_screen_find(c, CHOOSER_SCREEN_ID);
  // Stored before the enable calls below, since both take the screen from this word.
  mem_store32(ch + CHOOSER_SCREEN, screen);
  if (screen == 0) return;
  for (s32 i = 0; i < 3; ++i)
    if (const u32 option = ui_node_find_child(c, screen, CHOOSER_FIRST_OPTION + i); option != 0)
      mem_store32(option + UE_LISTENER, ch + CHOOSER_OPTION_CB);
  // A stored value outside 0 to 2 matches no option, so the screen keeps the focus it has.
  if (choice >= 0 && choice <= 2) ui_node_focus_child(c, screen, CHOOSER_FIRST_OPTION + choice);
  chooser_enable_input(c, ch, 1);
  // Child 10 starts out disabled; an owner that wants it has to enable it after opening.
  chooser_enable_child10(c, ch, 0);
  mem_store32(screen + US_INPUT_LISTENER, ch + CHOOSER_INPUT_CB);
  show(c, screen);
}
GUEST_FUNCTION(chooser_open, 0x2db870)

void chooser_enable_input(GuestContext& c, u32 ch, u32 flag) {
  mem_store8(ch + CHOOSER_INPUT_ON, u8(flag));
  // The flag is cut to a byte here as it is in the stored word, so the two agree: 0x100 counts as
  // off for both.
  set_disabled(c, mem_load32(ch + CHOOSER_SCREEN), CHOOSER_CHILD_20, u8(flag) == 0);
}
GUEST_FUNCTION(chooser_enable_input, 0x2db980)

void chooser_enable_child10(GuestContext& c, u32 ch, u32 flag) {
  // Changes only the child's look; unlike chooser_enable_input it stores nothing that
  // chooser_on_input tests.
  set_disabled(c, mem_load32(ch + CHOOSER_SCREEN), CHOOSER_CHILD_10, flag == 0);
}
GUEST_FUNCTION(chooser_enable_child10, 0x2db9c0)

u32 chooser_is_open(GuestContext&, u32 ch) { return mem_load32(ch + CHOOSER_SCREEN) != 0 ? 1 : 0; }
GUEST_FUNCTION(chooser_is_open, 0x2dba00)

// Owners update only while the chooser is open; a closed one has nothing to report.
u32 chooser_update(GuestContext& c, u32 ch, f32 dt) {
  if (mem_load32(ch + CHOOSER_SCREEN) == 0) return 0;
  return screen_gone(c, ch + CHOOSER_SCREEN, dt);
}
GUEST_FUNCTION(chooser_update, 0x2dba10)

void chooser_draw(GuestContext& c, u32 ch) { draw_screen(c, ch + CHOOSER_SCREEN); }
GUEST_FUNCTION(chooser_draw, 0x2dba70)

u32 chooser_was_cancelled(GuestContext&, u32 ch) { return mem_load8(ch + CHOOSER_CANCELLED); }
GUEST_FUNCTION(chooser_was_cancelled, 0x2dbab0)

void chooser_on_option(GuestContext& c, u32 ch, s32 id) {
  // Option ids run from CHOOSER_FIRST_OPTION, so the third one gives 2. Ids outside the three are
  // ignored without a sound.
  const s32 choice = id - CHOOSER_FIRST_OPTION;
  if (choice < 0 || choice > 2) return;
  table_play_sound(c, MENU_SOUND_SELECT);
  // The choice is kept in the chooser and not written to the game state here; that is left to the
  // owner.
  mem_store32(ch + CHOOSER_CHOICE, u32(choice));
  chooser_take_pad(c, ch);
  if (const u32 screen = mem_load32(ch + CHOOSER_SCREEN); screen != 0) ui_node_close(c, screen, 1);
}
GUEST_FUNCTION(chooser_on_option, 0x2dbac0)

void chooser_on_input(GuestContext& c, u32 ch, u32 mask) {
  // This gate covers back and the move sounds. Option selections come through the other callback
  // and are not held up by it.
  if (mem_load8(ch + CHOOSER_INPUT_ON) == 0) return;
  if ((mask & UI_INPUT_BACK) != 0) {
    table_play_sound(c, MENU_SOUND_CANCEL);
    mem_store8(ch + CHOOSER_CANCELLED, 1);
    if (const u32 screen = mem_load32(ch + CHOOSER_SCREEN); screen != 0) ui_node_close(c, screen, 1);
  } else if ((mask & UI_INPUT_NEXT) != 0) {
    // Only the sound is made here; this handler does not move the focus.
    table_play_sound(c, MENU_SOUND_DOWN);
  } else if ((mask & UI_INPUT_PREV) != 0) {
    table_play_sound(c, MENU_SOUND_UP);
  }
}
GUEST_FUNCTION(chooser_on_input, 0x2dbb80)

void chooser_take_pad(GuestContext& c, u32 ch) {
  const u32 screen = mem_load32(ch + CHOOSER_SCREEN);
  if (screen == 0) return;
  const s32 slot = s32(mem_load32(screen + US_INPUT_PAD));
  // The pad that worked the screen becomes the selected one, in the game state and in the pad
  // device alike. If that pad is not enabled, both keep their earlier choice.
  if (pad_is_enabled(c, MENU_PAD_DEVICE, slot) == 0) return;
  state_set_pair10(c, MENU_GAME_STATE, 0, slot);
  pad_select(c, MENU_PAD_DEVICE, slot);
}
GUEST_FUNCTION(chooser_take_pad, 0x2dbc00)

// ---- message dialog ----

u32 msgdlg_ctor(GuestContext&, u32 d) {
  mem_store32(d + MSGDLG_SCREEN, 0);
  menu_callback_init(d + MSGDLG_CALLBACK, MSGDLG_VT, d, MSGDLG_PMF);
  return d;
}
GUEST_FUNCTION(msgdlg_ctor, 0x2dbf90)

// Without screen 23 the dialog is active with nothing shown; missing children are passed over.
void msgdlg_open(GuestContext& c, u32 d, s32 tag, s32 bank, s32 text, s32 answer_bank,
                 s32 answer1, s32 answer2) {
  mem_storef(d + MSGDLG_TIME, 0.0f);
  // 0 means no answer yet; msgdlg_on_input stores 1 or 2.
  mem_store32(d + MSGDLG_ANSWER, 0);
  mem_store8(d + MSGDLG_SPARE, 0);
  mem_store32(d + MSGDLG_TAG, u32(tag));
  mem_store32(d + MSGDLG_TEXT, u32(text));
  // The two answer indices are kept because msgdlg_on_input uses them as switches: index 0 means
  // that this answer is not on offer.
  mem_store32(d + MSGDLG_ANSWER1, u32(answer1));
  mem_store32(d + MSGDLG_ANSWER2, u32(answer2));
  const u32 screen = ui_screen_find(c, MSGDLG_SCREEN_ID);
  mem_store32(d + MSGDLG_SCREEN, screen);
  if (screen != 0) {
    mem_store32(screen + US_INPUT_LISTENER, d + MSGDLG_CALLBACK);
    ui_node_clear_focus(c, screen);
    msgdlg_set_text(c, d, bank, text);
    const struct {
      s32 child, index;
    } answers[] = {{MSGDLG_CHILD_ANSWER1, answer1}, {MSGDLG_CHILD_ANSWER2, answer2}};
    for (const auto& a : answers) {
      const u32 child = ui_node_find_child(c, screen, a.child);
      if (child == 0) continue;
      // The hidden byte is written in both cases, since the screen may still carry the state of an
      // earlier message.
      mem_store8(child + UE_HIDDEN, a.index == 0 ? 1 : 0);
      if (a.index != 0) mem_store32(child + UTX_STRING, ui_string_get(c, answer_bank, u32(a.index)));
    }
    // Shown last, when the text and the answers are in place.
    show(c, screen);
  }
  // Set even without a screen, in which case msgdlg_update keeps returning 0; msgdlg_close is what
  // clears it.
  mem_store8(d + MSGDLG_ACTIVE, 1);
}
GUEST_FUNCTION(msgdlg_open, 0x2dbff0)

void msgdlg_set_text(GuestContext& c, u32 d, s32 bank, s32 index) {
  // Also usable while the dialog is open. It changes the child's string only and leaves the index
  // stored in MSGDLG_TEXT as it was.
  const u32 screen = mem_load32(d + MSGDLG_SCREEN);
  if (screen == 0) return;
  if (const u32 child = ui_node_find_child(c, screen, MSGDLG_CHILD_TEXT); child != 0)
    mem_store32(child + UTX_STRING, ui_string_get(c, bank, u32(index)));
}
GUEST_FUNCTION(msgdlg_set_text, 0x2dc110)

void msgdlg_hide(GuestContext& c, u32 d) {
  const u32 screen = mem_load32(d + MSGDLG_SCREEN);
  if (screen == 0) return;
  // The screen word is kept, so msgdlg_update still has to run to notice the end of the transition
  // and clear it.
  ui_node_set_visible(c, screen, 0);
  ui_node_transition_out(c, screen);
}
GUEST_FUNCTION(msgdlg_hide, 0x2dc170)

void msgdlg_close(GuestContext& c, u32 d) {
  msgdlg_hide(c, d);
  mem_store8(d + MSGDLG_ACTIVE, 0);
}
GUEST_FUNCTION(msgdlg_close, 0x2dc1b0)

u32 msgdlg_is_shown(GuestContext& c, u32 d) {
  const u32 screen = mem_load32(d + MSGDLG_SCREEN);
  return screen != 0 && ui_node_is_hidden(c, screen) == 0 ? 1 : 0;
}
GUEST_FUNCTION(msgdlg_is_shown, 0x2dc1f0)

u32 msgdlg_update(GuestContext& c, u32 d, f32 dt) {
  if (mem_load32(d + MSGDLG_SCREEN) == 0) return 0;
  mem_storef(d + MSGDLG_TIME, fpu_add(mem_loadf(d + MSGDLG_TIME), dt));
  return screen_gone(c, d + MSGDLG_SCREEN, dt);
}
GUEST_FUNCTION(msgdlg_update, 0x2dc220)

void msgdlg_draw(GuestContext& c, u32 d) { draw_screen(c, d + MSGDLG_SCREEN); }
GUEST_FUNCTION(msgdlg_draw, 0x2dc2a0)

void msgdlg_on_input(GuestContext& c, u32 d, u32 mask) {
  if ((mask & UI_INPUT_BACK) != 0) {
    table_play_sound(c, MENU_SOUND_SELECT);
    // Without a first answer, back plays its sound but closes nothing, and the confirm bit of the
    // same mask is still looked at.
    if (mem_load32(d + MSGDLG_ANSWER1) != 0) {
      mem_store32(d + MSGDLG_ANSWER, 1);
      transition_out(c, mem_load32(d + MSGDLG_SCREEN));
      // Leaving here keeps a confirm bit in the same mask from replacing answer 1 with 2.
      return;
    }
  }
  if ((mask & UI_INPUT_CONFIRM) != 0) {
    table_play_sound(c, MENU_SOUND_SELECT);
    if (mem_load32(d + MSGDLG_ANSWER2) != 0) {
      mem_store32(d + MSGDLG_ANSWER, 2);
      transition_out(c, mem_load32(d + MSGDLG_SCREEN));
    }
  }
}
GUEST_FUNCTION(msgdlg_on_input, 0x2dc2f0)

}  // namespace guest

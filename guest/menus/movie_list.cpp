// The movie list screen: screen 14 with one row per unlocked movie (a viewed and a not-viewed
// element each); accepting a row asks the front end for its movie, the last row opens a message
// instead. The current row pulses; a reveal sequence shows the last row the first time it is
// unlocked. Backing out offers a save of the progress through the memory-card panel.
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace movie_list_detail {

// Runs the list over one UI screen node, looked up at each opening and held in the object; while
// that pointer is 0 there is nothing to update or draw. Opening counts the unlocked rows, shows
// the matching elements and installs the input listener. Presses then move or accept the current
// row, while the per-frame update drives the save panel, the message dialog, the reveal and the
// pulse. The list gives up its input while the panel, dialog or reveal runs; update later restores
// it or closes the screen. Both fades live at fixed addresses outside the object, so each opening
// sets them up again.
constexpr s32 MOVLIST_CHILD_LAST_A = 42, MOVLIST_CHILD_LAST_B = 43;
constexpr s32 MOVLIST_LAST_ROW = 15, MOVLIST_MESSAGE = 612, MOVLIST_MESSAGE_BANK = 1,
              MOVLIST_ANSWER_BANK = 5, MOVLIST_ANSWER = 354;
constexpr u32 MOVLIST_INPUT_PREV = 0x4, MOVLIST_INPUT_NEXT = 0x8;

u32 ml_screen_of(u32 s) { return mem_load32(s + MOVLIST_SCREEN); }
s32 ml_count_of(u32 s) { return s32(mem_load32(s + MOVLIST_COUNT)); }
s32 ml_current_of(u32 s) { return s32(mem_load32(s + MOVLIST_CURRENT)); }
// Callers take 0 to mean no such child and skip their write, so they can run while no screen is
// held.
u32 ml_child(GuestContext& c, u32 s, s32 id) {
  const u32 screen = ml_screen_of(s);
  return screen == 0 ? 0 : ui_node_find_child(c, screen, id);
}
void ml_set_disabled(GuestContext& c, u32 s, s32 id, bool disabled) {
  if (const u32 e = ml_child(c, s, id); e != 0) mem_store8(e + UE_HIDDEN, disabled ? 1 : 0);
}
void ml_set_alpha(GuestContext& c, u32 s, s32 id, f32 level) {
  if (const u32 e = ml_child(c, s, id); e != 0) cxx_vcall(c, e, UE_OP_SET_ALPHA, level);
}
// A child's fade factor is below 1.0 (a missing child counts as fully shown).
bool ml_fading(GuestContext& c, u32 s, s32 id) {
  const u32 e = ml_child(c, s, id);
  return e != 0 && mem_loadf(e + UE_ALPHA) < 1.0f;
}
// Both elements of a row get one colour.
void ml_colour_row(GuestContext& c, u32 s, s32 row, u8 grey) {
  // A row shows at most one of its two elements, yet both are coloured, so callers need not know
  // which. When accepting a row swaps them, the new element already has the same shade.
  for (s32 id : {MOVLIST_CHILD_ROW + 2 * row, MOVLIST_CHILD_ROW + 1 + 2 * row}) {
    const u32 e = ml_child(c, s, id);
    if (e == 0) continue;
    for (u32 i = 0; i < 3; ++i) mem_store8(e + RSCR_COLOUR + i, grey);
    mem_store8(e + RSCR_COLOUR + 3, 255);
  }
}
u32 ml_panel_of(u32 s) { return s + MOVLIST_PANEL; }
u32 ml_dialog_of(u32 s) { return s + MOVLIST_DIALOG; }

}  // namespace movie_list_detail

using namespace movie_list_detail;

// The base constructor runs first because the class table is stored over the object's table field
// afterwards. The row count and current row are not set here; movlist_open fills them, and the
// zero screen pointer holds off the frame methods until then.
u32 movlist_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  mem_store32(s + MOBJ_VTABLE, MENU_VT_MOVLIST);
  menu_callback_init(s + MOVLIST_CALLBACK, MOVLIST_CB_VT, s, MOVLIST_PMF);
  msgdlg_ctor(c, ml_dialog_of(s));
  mcpanel_ctor(c, ml_panel_of(s));
  mem_store32(s + MOVLIST_SCREEN, 0);
  return s;
}
GUEST_FUNCTION(movlist_ctor, 0x2d6630)

void movlist_reset(GuestContext&, u32 s) { mem_store32(s + MOVLIST_SCREEN, 0); }
GUEST_FUNCTION(movlist_reset, 0x2d66d0)

void movlist_enter(GuestContext& c, u32 s, s32 previous) {
  mem_store32(s + MOBJ_NEXT_MODE, u32(previous));
  movlist_open(c, s);
}
GUEST_FUNCTION(movlist_enter, 0x2d66f0)

void movlist_leave(GuestContext& c, u32 s) {
  if (const u32 screen = ml_screen_of(s); screen != 0) ui_node_set_visible(c, screen, 0);
}
GUEST_FUNCTION(movlist_leave, 0x2d6700)

u32 movlist_update(GuestContext& c, u32 s, f32 dt) {
  const u32 screen = ml_screen_of(s);
  if (screen == 0) return 1;
  const u32 panel = ml_panel_of(s);
  if (mcpanel_is_active(c, panel) != 0 &&
      (mcpanel_update(c, panel, dt) & 0xff) != 0) {
    // Only a panel that reports done marks the progress as saved, but the screen closes either
    // way. That is why the input switched off before the panel opened is not switched on again
    // here.
    if (mem_load8(panel + MCPANEL_DONE) != 0) mem_store8(MENU_VISIT_SAVED, 1);
    mcpanel_close(c, panel);
    ui_node_close(c, screen, 1);
  }
  const u32 dialog = ml_dialog_of(s);
  if (field_get_b0(c, dialog) != 0 && (msgdlg_update(c, dialog, dt) & 0xff) != 0) {
    msgdlg_close(c, dialog);
    // Pairs with the switch-off in movlist_on_input before the message opens; without it the list
    // would stay deaf after the answer.
    movlist_enable_input(c, s, 1);
  }
  cxx_vcall(c, screen, UE_OP_UPDATE, dt);
  movlist_reveal_step(c, s, dt);
  movlist_pulse_current(c, s, dt);
  return ui_node_is_hidden(c, screen);
}
GUEST_FUNCTION(movlist_update, 0x2d6710)

void movlist_draw(GuestContext& c, u32 s, f32 dt) {
  const u32 screen = ml_screen_of(s);
  if (screen == 0) return;
  cxx_vcall(c, screen, UE_OP_DRAW, dt);
  msgdlg_draw(c, ml_dialog_of(s));
  mcpanel_draw(c, ml_panel_of(s), dt);
}
GUEST_FUNCTION(movlist_draw, 0x2d6820)

u32 movlist_idle_query(GuestContext& c, u32 s) {
  const u32 screen = ml_screen_of(s);
  return screen == 0 ? 0 : cxx_vcall<u32>(c, screen, UE_OP_ATTACHED);
}
GUEST_FUNCTION(movlist_idle_query, 0x2d6880)

// The level swings between the lower bound and 1.0.
void movlist_pulse_current(GuestContext& c, u32 s, f32 dt) {
  const s32 row = ml_current_of(s);
  if (ml_screen_of(s) == 0 || row == -1) return;
  fade_update(c, MOVLIST_PULSE_FADE, dt);
  const f32 level = fade_get_level(c, MOVLIST_PULSE_FADE);
  // Below the floor the fade is turned upwards, and once fully shown it is turned down again. The
  // new direction takes effect at the next fade_update, so the level can dip slightly under the
  // floor for a step.
  if (mem_loadf(MOVLIST_PULSE_FLOOR) > level)
    mem_store32(MOVLIST_PULSE_FADE + SF_STATE, u32(SF_RISING));
  else if (s32(mem_load32(MOVLIST_PULSE_FADE + SF_STATE)) == SF_SHOWN)
    mem_store32(MOVLIST_PULSE_FADE + SF_STATE, u32(SF_FALLING));
  // The level scales a grey from 0 to 255: 1.0 gives 255 and 0.6 gives 153.
  ml_colour_row(c, s, row, u8(fpu_cvt_w(fpu_mul(255.0f, level))));
}
GUEST_FUNCTION(movlist_pulse_current, 0x2d68b0)

// Two passes: the last row fades in, then child 11; the step after gives the input back.
void movlist_reveal_step(GuestContext& c, u32 s, f32 dt) {
  if (ml_screen_of(s) == 0 || mem_load32(MOVLIST_REVEAL_FADE + SF_STATE) == 0) return;
  fade_update(c, MOVLIST_REVEAL_FADE, dt);
  const f32 level = fade_get_level(c, MOVLIST_REVEAL_FADE);
  if (ml_fading(c, s, MOVLIST_CHILD_LAST_A)) {
    ml_set_alpha(c, s, MOVLIST_CHILD_LAST_A, level);
    ml_set_alpha(c, s, MOVLIST_CHILD_LAST_B, level);
  } else if (ml_fading(c, s, MOVLIST_CHILD_ALL)) {
    ml_set_alpha(c, s, MOVLIST_CHILD_ALL, level);
  } else {
    movlist_enable_input(c, s, 1);
    mem_store32(MOVLIST_REVEAL_FADE + SF_STATE, 0);
    return;
  }
  // This comes after the level was applied, so the children get their full value before the fade
  // restarts from 0 for the next pass. Restarting earlier would leave them below 1.0 and repeat
  // the same pass.
  if (s32(mem_load32(MOVLIST_REVEAL_FADE + SF_STATE)) == SF_SHOWN) {
    mem_store32(MOVLIST_REVEAL_FADE + SF_STATE, u32(SF_RISING));
    mem_storef(MOVLIST_REVEAL_FADE + SF_LEVEL, 0.0f);
  }
}
GUEST_FUNCTION(movlist_reveal_step, 0x2d6aa0)

void movlist_disable_rows(GuestContext& c, u32 s) {
  ml_set_disabled(c, s, MOVLIST_CHILD_ALL, true);
  for (s32 i = 0; i < 2 * MOVLIST_ROWS; ++i) ml_set_disabled(c, s, MOVLIST_CHILD_ROW + i, true);
}
GUEST_FUNCTION(movlist_disable_rows, 0x2d6bf0)

// Callers select the old row before moving, which gives it its plain colour back.
void movlist_select_row(GuestContext& c, u32 s, s32 row) {
  if (row < 0 || row > ml_count_of(s) - 1) return;
  mem_store32(s + MOVLIST_CURRENT, u32(row));
  ml_colour_row(c, s, row, 255);
}
GUEST_FUNCTION(movlist_select_row, 0x2d6c90)

void movlist_refresh_rows(GuestContext& c, u32 s) {
  const s32 count = ml_count_of(s);
  for (s32 i = 0; i < MOVLIST_ROWS; ++i) {
    const bool viewed = state_test_bit_b(c, MENU_GAME_STATE, u32(i)) != 0;
    ml_set_disabled(c, s, MOVLIST_CHILD_ROW + 2 * i, i >= count || !viewed);
    ml_set_disabled(c, s, MOVLIST_CHILD_ROW + 1 + 2 * i, i >= count || viewed);
  }
  ml_set_disabled(c, s, MOVLIST_CHILD_ALL, count != MOVLIST_ROWS);
}
GUEST_FUNCTION(movlist_refresh_rows, 0x2d6d60)

void movlist_open(GuestContext& c, u32 s) {
  const u32 screen = ui_screen_find(c, MOVLIST_SCREEN_ID);
  mem_store32(s + MOVLIST_SCREEN, screen);
  mem_store32(s + MOVLIST_COUNT, state_count_bits(c, MENU_GAME_STATE));
  // No row is current until the count proves there is one; the list then starts on the last
  // unlocked row, so a count of 5 selects row 4.
  mem_store32(s + MOVLIST_CURRENT, u32(-1));
  mem_store8(s + MOVLIST_SPARE, 0);
  cxx_vcall(c, s, MOBJ_OP_REFRESH);
  movlist_disable_rows(c, s);
  movlist_refresh_rows(c, s);
  if (ml_count_of(s) > 0) movlist_select_row(c, s, ml_count_of(s) - 1);
  movlist_enable_input(c, s, 1);
  // Stops a reveal left running by an earlier visit, which would otherwise go on in
  // movlist_update.
  mem_store32(MOVLIST_REVEAL_FADE + SF_STATE, 0);
  // The w1708 mark is made when the last row is accepted, not when the reveal ends, so leaving the
  // list before that lets the reveal play again at the next opening.
  if (state_count_over_15(c, MENU_GAME_STATE) == 1 && state_test_w1708(c, MENU_GAME_STATE) == 0) {
    movlist_enable_input(c, s, 0);
    // The zero fade factors are what movlist_reveal_step looks for; without them it would find
    // nothing to fade and return the input at once.
    for (s32 id : {MOVLIST_CHILD_LAST_A, MOVLIST_CHILD_LAST_B, MOVLIST_CHILD_ALL})
      ml_set_alpha(c, s, id, 0.0f);
    mem_storef(MOVLIST_REVEAL_FADE + SF_LEVEL, 0.0f);
    mem_storef(MOVLIST_REVEAL_FADE + SF_RATE, MOVLIST_REVEAL_RATE);
    mem_store32(MOVLIST_REVEAL_FADE + SF_STATE, u32(SF_RISING));
  }
  mem_storef(MOVLIST_PULSE_FADE + SF_LEVEL, 1.0f);
  mem_storef(MOVLIST_PULSE_FADE + SF_RATE, mem_loadf(MOVLIST_PULSE_RATE));
  mem_store32(MOVLIST_PULSE_FADE + SF_STATE, u32(SF_FALLING));
  if (screen == 0) return;
  ui_node_transition_in(c, screen);
  ui_node_set_visible(c, screen, 1);
}
GUEST_FUNCTION(movlist_open, 0x2d6e60)

void movlist_enable_input(GuestContext& c, u32 s, u32 on) {
  if (const u32 screen = ml_screen_of(s); screen != 0)
    mem_store32(screen + US_INPUT_LISTENER, on != 0 ? s + MOVLIST_CALLBACK : 0);
  movlist_refresh_hints(c, s, on);
}
GUEST_FUNCTION(movlist_enable_input, 0x2d6ff0)

void movlist_refresh_hints(GuestContext& c, u32 s, u32 on) {
  const s32 count = ml_count_of(s);
  ml_set_disabled(c, s, MOVLIST_CHILD_HINT, on == 0);
  // This hint needs two rows, as there is nowhere to move with fewer; the next one needs a row to
  // accept. A count of 1 shows the first two hints and hides this one.
  ml_set_disabled(c, s, MOVLIST_CHILD_HINT + 2, on == 0 || count < 2);
  ml_set_disabled(c, s, MOVLIST_CHILD_HINT + 1, on == 0 || count < 1);
}
GUEST_FUNCTION(movlist_refresh_hints, 0x2d7020)

void movlist_on_input(GuestContext& c, u32 s, u32 mask) {
  const s32 row = ml_current_of(s);
  if ((mask & UI_INPUT_BACK) != 0) {
    table_play_sound(c, MENU_SOUND_SELECT);
    // Closes at once when the progress is already saved or one of the game-state checks rules out
    // the offer; otherwise the panel opens and movlist_update closes the screen after it.
    if (mem_load8(MENU_VISIT_SAVED) != 0 || state_get_w84(c, MENU_GAME_STATE) == -1 ||
        state_get_b91(c, MENU_GAME_STATE) != 0 || state_get_b90(c, MENU_GAME_STATE) != 0) {
      if (const u32 screen = ml_screen_of(s); screen != 0) ui_node_close(c, screen, 1);
      return;
    }
    movlist_enable_input(c, s, 0);
    mcpanel_open(c, ml_panel_of(s), 1, 1, 1);
    return;
  }
  if ((mask & UI_INPUT_CONFIRM) != 0 && row != -1) {
    table_play_sound(c, MENU_SOUND_SELECT);
    if (state_test_bit_b(c, MENU_GAME_STATE, u32(row)) == 0) {
      // A newly viewed row changes the progress, so the saved mark is cleared and backing out can
      // offer a save again. Accepting a row already viewed leaves the mark alone.
      mem_store8(MENU_VISIT_SAVED, 0);
      state_set_bit_b(c, MENU_GAME_STATE, u32(row));
      movlist_refresh_rows(c, s);
    }
    if (row >= MOVLIST_LAST_ROW) {
      if (state_test_w1708(c, MENU_GAME_STATE) == 0) {
        state_mark_w1708(c, MENU_GAME_STATE);
        mem_store8(MENU_VISIT_SAVED, 0);
      }
      movlist_enable_input(c, s, 0);
      msgdlg_open(c, ml_dialog_of(s), 0, MOVLIST_MESSAGE_BANK, MOVLIST_MESSAGE, MOVLIST_ANSWER_BANK,
                  0, MOVLIST_ANSWER);
      return;
    }
    // Movies are numbered from 1, so row 0 asks for movie 1 and row 14 for movie 15. The list only
    // leaves the name, the flag and the number in globals.
    sprintf_args(c, RSCR_MOVIE_NAME, MOVLIST_MOVIE_FORMAT, {u64(row + 1)});
    mem_store8(MENU_VISIT_MOVIE, 1);
    mem_store32(RSCR_MOVIE_NUMBER, u32(row + 1));
    return;
  }
  const s32 count = ml_count_of(s);
  if ((mask & MOVLIST_INPUT_PREV) != 0) {
    movlist_select_row(c, s, row);
    table_play_sound(c, MENU_SOUND_UP);
    s32 next = ml_current_of(s) - 1;
    // Wraps to the last row: with 5 rows, row 0 goes to row 4. With none, the result is -1 again.
    if (next < 0) next = count - 1;
    mem_store32(s + MOVLIST_CURRENT, u32(next));
    movlist_select_row(c, s, next);
    return;
  }
  if ((mask & MOVLIST_INPUT_NEXT) != 0) {
    table_play_sound(c, MENU_SOUND_DOWN);
    movlist_select_row(c, s, row);
    s32 next = ml_current_of(s) + 1;
    // Wraps to row 0 after the last row, but an empty list must keep -1, as 0 would name a row
    // that is not there. The direct store below is needed for that case because movlist_select_row
    // ignores -1.
    if (next > count - 1) next = count == 0 ? -1 : 0;
    mem_store32(s + MOVLIST_CURRENT, u32(next));
    movlist_select_row(c, s, next);
  }
}
GUEST_FUNCTION(movlist_on_input, 0x2d70b0)

}  // namespace guest

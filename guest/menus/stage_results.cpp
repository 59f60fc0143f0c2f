// The stage results screen: one profile entry summed up on screen 8 in front of screen 54, with
// two rows of figures that count up (the tally, with the menu loop sound), the difficulty, and an
// extra line. It may first offer a save through the memory-card panel; its input skips the tally
// phase by phase, leaves, or picks a difficulty with the three-way chooser and starts again.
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
namespace stage_results_detail {

// Mode 2 is used in both directions. results_open tests for it as the mode the player came from,
// and results_update stores it as the next mode once a difficulty is picked.
constexpr s32 RES_AGAIN_MODE = 2, RES_PLAIN_MODE = 12, RES_STATS_MODE = 13;
// These profile entries get special treatment in results_show: 19 turns the extra line into a
// count, 16 works out its first figure as 400 minus the second, and 6 sets both figures of the
// first row to 1.
constexpr s32 RES_COUNT_ENTRY = 19, RES_OFFSET_ENTRY = 16, RES_FIXED_ENTRY = 6;
constexpr s32 RES_OFFSET_TOTAL = 400;
constexpr s32 RES_BANK_LABELS = 1, RES_BANK_NAMES = 3;
constexpr s32 RES_ROW2_FLOAT_LABEL = 606, RES_ROW2_WORD_LABEL = 611, RES_COUNT_LABEL = 610,
              RES_EXTRA_LABEL = 609, RES_EXTRA_YES = 12, RES_EXTRA_NO = 13, RES_DIFFICULTY0 = 23;
constexpr s32 RES_SOUND_BACK = 1;
constexpr s32 RES_CMD1 = 101, RES_CMD2 = 102, RES_CMD3 = 103;
constexpr u32 RES_INPUT_SAVE = 0x200;
// A row's rate is half of its larger target, so a clock of 2.0 gives the full target at once.
constexpr f32 RES_SKIP_CLOCK = 2.0f;
// Shown values and targets: row r, column k.
constexpr u32 res_shown(u32 r, u32 k) { return RESULTS_SHOWN + 8 * r + 4 * k; }
// Words are laid out row by row, so row 1, column 1 lies 12 bytes after row 0, column 0.
constexpr u32 res_target(u32 r, u32 k) { return RESULTS_TARGET + 8 * r + 4 * k; }

u32 res_main(u32 s) { return mem_load32(s + RESULTS_MAIN); }
u32 res_backdrop(u32 s) { return mem_load32(s + RESULTS_BACKDROP); }
// Until results_show has found the main screen this gives 0, and the helpers built on it then
// change nothing.
u32 res_child(GuestContext& c, u32 s, s32 id) {
  const u32 main = res_main(s);
  return main == 0 ? 0 : ui_node_find_child(c, main, id);
}
void res_disable(GuestContext& c, u32 s, s32 id, bool disabled) {
  if (const u32 e = res_child(c, s, id); e != 0) mem_store8(e + UE_HIDDEN, disabled ? 1 : 0);
}
void res_text(GuestContext& c, u32 s, s32 id, u32 text) {
  if (const u32 e = res_child(c, s, id); e != 0) mem_store32(e + RSCR_TEXT, text);
}
u32 res_entry(GuestContext& c, u32 s) {
  return profile_entry(c, state_get_profile(c, MENU_GAME_STATE), s32(mem_load32(s + RESULTS_ENTRY)));
}
bool res_stats_shown() { return mem_load8(PROFILE_RECORD + PRF_LAST_COMPLETED) != 0; }
// Either the state flag or the entry's own lock is enough. The answer governs command 103 and the
// save button alike.
bool res_locked(GuestContext& c, u32 s) {
  return state_get_b91(c, MENU_GAME_STATE) != 0 || mem_load8(s + RESULTS_LOCKED) != 0;
}
// The command children once the tally has run: 101 and 102 on, 103 per the state.
void res_enable_commands(GuestContext& c, u32 s) {
  res_disable(c, s, RES_CMD2, false);
  res_disable(c, s, RES_CMD1, false);
  res_disable(c, s, RES_CMD3, res_locked(c, s));
}
// The larger of two targets over two seconds.
f32 res_rate(u32 s, u32 row) {
  // Both columns share one rate. With targets 300 and 120 the rate is 150 per second, so the first
  // column takes two seconds and the second stops after 0.8.
  const s32 a = s32(mem_load32(s + res_target(row, 0))), b = s32(mem_load32(s + res_target(row, 1)));
  return fpu_div(fpu_cvt_s(a > b ? a : b), 2.0f);
}
// One row counts toward its targets; returns true when both columns have reached them.
bool res_count_row(u32 s, u32 row) {
  // The value is computed from the clock each time and not added up, then cut off at each target.
  // At clock 1.0, rate 150 and targets 300 and 120 the row shows 150 and 120 and is not finished.
  // A row whose targets are both 0 finishes on its first step.
  const s32 value = fpu_cvt_w(fpu_mul(mem_loadf(s + RESULTS_CLOCK), mem_loadf(s + RESULTS_RATE)));
  for (u32 k = 0; k < 2; ++k) {
    const s32 target = s32(mem_load32(s + res_target(row, k)));
    mem_store32(s + res_shown(row, k), u32(target < value ? target : value));
  }
  return mem_load32(s + res_shown(row, 0)) == mem_load32(s + res_target(row, 0)) &&
         mem_load32(s + res_shown(row, 1)) == mem_load32(s + res_target(row, 1));
}
void res_start_loop(GuestContext& c, u32 s) {
  // The byte keeps what the sound call returned, so a start that gave 0 is tried again on the next
  // step.
  if (mem_load8(s + RESULTS_LOOPING) == 0)
    mem_store8(s + RESULTS_LOOPING, u8(menu_loop_sound_play(c, RSCR_TALLY_SOUND)));
}

}  // namespace stage_results_detail

using namespace stage_results_detail;

u32 results_ctor(GuestContext& c, u32 s) {
  menu_base_ctor(c, s);
  mem_store32(s + MOBJ_VTABLE, MENU_VT_RESULTS);
  menu_callback_init(s + RESULTS_CALLBACK, RESULTS_CB_VT, s, RESULTS_PMF);
  chooser_ctor(c, s + RESULTS_CHOOSER);
  mcpanel_ctor(c, s + RESULTS_PANEL);
  // The save offer can come before the main screen, so update and draw have to run without a main
  // node; they skip it while this word is 0.
  mem_store32(s + RESULTS_MAIN, 0);
  return s;
}
GUEST_FUNCTION(results_ctor, 0x2a74b0)

void results_clear_phase(GuestContext&, u32 s) { mem_store32(s + RESULTS_PHASE, 0); }
GUEST_FUNCTION(results_clear_phase, 0x2a7550)

void results_open(GuestContext& c, u32 s, s32 previous) {
  music_request(c, RESULTS_MUSIC);
  mem_store32(s + RESULTS_ENTRY, mem_load32(MENU_VISIT_ENTRY));
  s32 next = previous;
  // Coming from mode 2, the screen leads on to mode 13 when the figures are shown and the entry is
  // not 19, and to mode 12 otherwise. Coming from any other mode, that mode is also where it
  // returns to.
  if (previous == RES_AGAIN_MODE)
    next = s32(mem_load32(s + RESULTS_ENTRY)) == RES_COUNT_ENTRY || !res_stats_shown()
               ? RES_PLAIN_MODE
               : RES_STATS_MODE;
  mem_store32(s + MOBJ_NEXT_MODE, u32(next));
  const u32 entry = res_entry(c, s);
  mem_store8(s + RESULTS_BONUS, mem_load8(entry + PEN_BONUS));
  // The entry stores an unlocked byte while the screen keeps the opposite, so 0 in the entry
  // becomes 1 here.
  mem_store8(s + RESULTS_LOCKED, mem_load8(entry + PEN_UNLOCKED) == 0 ? 1 : 0);
  // This comes after the fields above because it runs on through results_begin, which reads the
  // lock and may go straight to results_show, which reads the entry index and the bonus byte.
  results_show_backdrop(c, s);
  sys_timer_reset(c);
}
GUEST_FUNCTION(results_open, 0x2a7560)

u32 results_update(GuestContext& c, u32 s, f32 dt) {
  const u32 chooser = s + RESULTS_CHOOSER;
  // A nonzero update means the chooser has an answer. A pick stores the difficulty, makes this
  // entry current and closes the backdrop, which ends the screen. A cancel brings back the main
  // screen that results_on_input had put away.
  if (chooser_is_open(c, chooser) != 0 && chooser_update(c, chooser, dt) != 0) {
    if (chooser_was_cancelled(c, chooser) == 0) {
      state_set_w08(c, MENU_GAME_STATE, s32(field_get_w00(c, chooser)));
      profile_set_current(c, state_get_profile(c, MENU_GAME_STATE), s32(mem_load32(s + RESULTS_ENTRY)));
      mem_store32(s + MOBJ_NEXT_MODE, u32(RES_AGAIN_MODE));
      if (const u32 back = res_backdrop(s); back != 0) ui_node_close(c, back, 1);
    } else if (const u32 main = res_main(s); main != 0) {
      ui_node_transition_in(c, main);
      ui_node_set_visible(c, main, 1);
    }
  }
  // The save panel is updated first, so that when it finishes, the main screen opened by
  // results_show gets its first update in the same frame.
  results_update_save(c, s, dt);
  results_update_main(c, s, dt);
  const u32 back = res_backdrop(s);
  // A nonzero result ends the screen. That happens when the backdrop is hidden or was not found,
  // which is why the ways out in this class all close the backdrop.
  if (back == 0) return 1;
  cxx_vcall(c, back, UE_OP_UPDATE, dt);
  return ui_node_is_hidden(c, back);
}
GUEST_FUNCTION(results_update, 0x2a7650)

void results_draw(GuestContext& c, u32 s) {
  menu_draw_setup(c);
  // Drawing goes from back to front: backdrop, main screen, save panel, and the chooser on top.
  if (const u32 back = res_backdrop(s); back != 0) cxx_vcall(c, back, UE_OP_DRAW);
  if (const u32 main = res_main(s); main != 0) cxx_vcall(c, main, UE_OP_DRAW);
  mcpanel_draw(c, s + RESULTS_PANEL, 0.0f);
  chooser_draw(c, s + RESULTS_CHOOSER);
}
GUEST_FUNCTION(results_draw, 0x2a7740)

void results_show_backdrop(GuestContext& c, u32 s) {
  const u32 back = ui_screen_find(c, RESULTS_BACKDROP_ID);
  mem_store32(s + RESULTS_BACKDROP, back);
  if (back != 0) ui_node_transition_in(c, back);
  cxx_vcall(c, s, MOBJ_OP_REFRESH);
  results_begin(c, s);
}
GUEST_FUNCTION(results_show_backdrop, 0x2a77c0)

void results_refresh_nodes(GuestContext& c, u32 s) {
  if (const u32 main = res_main(s); main != 0) cxx_vcall(c, main, UE_OP_ATTACHED);
  if (const u32 back = res_backdrop(s); back != 0) cxx_vcall(c, back, UE_OP_ATTACHED);
}
GUEST_FUNCTION(results_refresh_nodes, 0x2a7810)

// The tally advances only while the main node is fully shown.
void results_update_main(GuestContext& c, u32 s, f32 dt) {
  const u32 main = res_main(s);
  if (main == 0) return;
  cxx_vcall(c, main, UE_OP_UPDATE, dt);
  if (ui_node_is_shown(c, main) == 1) results_tick(c, s, dt);
}
GUEST_FUNCTION(results_update_main, 0x2a7870)

void results_tick(GuestContext& c, u32 s, f32 dt) {
  if (s32(mem_load32(s + RESULTS_PHASE)) == RESULTS_PHASE_DONE) {
    // The visit remembers that the count has run, so a later results_show, for example after
    // saving, brings the final figures up at once.
    if (mem_load8(MENU_VISIT_TALLIED) == 0) mem_store8(MENU_VISIT_TALLIED, 1);
    return;
  }
  results_tally_step(c, s, dt);
  results_refresh_numbers(c, s);
}
GUEST_FUNCTION(results_tick, 0x2a78d0)

// The phases run in sequence within one call, each reading the phase afresh.
void results_tally_step(GuestContext& c, u32 s, f32 dt) {
  // When row 0 finishes, the phase 1 block below also runs in this call, but with the clock back
  // at 0. A press that skips row 0 therefore does not skip a row 1 that still has something to
  // count.
  if (mem_load32(s + RESULTS_PHASE) == 0) {
    res_start_loop(c, s);
    if (res_count_row(s, 0)) {
      menu_loop_sound_stop(c);
      mem_store8(s + RESULTS_LOOPING, 0);
      // The rate for the second row is taken only now, when results_show has already cleared the
      // second target of an entry without a second column.
      mem_storef(s + RESULTS_RATE, res_rate(s, 1));
      mem_storef(s + RESULTS_CLOCK, 0.0f);
      mem_store32(s + RESULTS_PHASE, 1);
    }
  }
  if (mem_load32(s + RESULTS_PHASE) == 1) {
    res_start_loop(c, s);
    if (res_count_row(s, 1)) {
      menu_loop_sound_stop(c);
      mem_store8(s + RESULTS_LOOPING, 0);
      mem_store32(s + RESULTS_PHASE, u32(RESULTS_PHASE_DONE));
      mem_storef(s + RESULTS_CLOCK, 0.0f);
    }
  }
  // The commands were switched off when the count began, and this turns them on. It also covers a
  // screen shown with its count already done, since results_show makes one call here.
  if (s32(mem_load32(s + RESULTS_PHASE)) == RESULTS_PHASE_DONE) res_enable_commands(c, s);
  // The clock moves on after the counting, so the first step shows 0. The calls from results_show
  // and results_on_input pass 0.0 and add no time of their own.
  mem_storef(s + RESULTS_CLOCK, fpu_add(mem_loadf(s + RESULTS_CLOCK), dt));
}
GUEST_FUNCTION(results_tally_step, 0x2a7930)

// Column 2 texts only when the entry has a second column.
void results_refresh_numbers(GuestContext& c, u32 s) {
  const bool column2 = mem_load8(s + RESULTS_COLUMN2) != 0;
  for (u32 r = 0; r < 2; ++r)
    for (u32 k = 0; k < 2; ++k) {
      if (k == 1 && !column2) continue;
      // The child keeps the address of its text and not a copy, so each figure needs a buffer of
      // its own inside the screen. Row 1, column 1 uses buffer 3 and child 24.
      const u32 buffer = s + RESULTS_TEXTS + RESULTS_TEXT_BYTES * (2 * r + k);
      u16str_from_int(c, buffer, s32(mem_load32(s + res_shown(r, k))));
      res_text(c, s, s32(21 + 2 * r + k), buffer);
    }
}
GUEST_FUNCTION(results_refresh_numbers, 0x2a7b60)

// The save offer comes first unless there is nothing to save or it was answered this visit.
void results_begin(GuestContext& c, u32 s) {
  if (mem_load8(s + RESULTS_LOCKED) != 0 || state_get_b91(c, MENU_GAME_STATE) != 0 ||
      state_get_b90(c, MENU_GAME_STATE) != 0 || mem_load8(MENU_VISIT_SAVED) != 0) {
    results_show(c, s);
    return;
  }
  // The main screen is not opened yet; results_update_save calls results_show when the panel has
  // finished.
  mcpanel_open(c, s + RESULTS_PANEL, 1, 1, 0);
}
GUEST_FUNCTION(results_begin, 0x2a7c20)

void results_update_save(GuestContext& c, u32 s, f32 dt) {
  const u32 panel = s + RESULTS_PANEL;
  if (mcpanel_is_active(c, panel) == 0 ||
      mcpanel_update(c, panel, dt) == 0)
    return;
  mcpanel_close(c, panel);
  // Only a completed save marks the visit and clears the state flag. That is the flag the stage
  // select tests to decide whether quitting needs a question. Completed or not, the results are
  // shown next.
  if (mem_load8(panel + MCPANEL_DONE) != 0) {
    mem_store8(MENU_VISIT_SAVED, 1);
    state_set_b8f(c, MENU_GAME_STATE, 0);
  }
  results_show(c, s);
}
GUEST_FUNCTION(results_update_save, 0x2a7cc0)

void results_show_plain(GuestContext& c, u32 s) {
  const u32 entry = res_entry(c, s);
  res_text(c, s, 4, ui_string_get(c, RES_BANK_NAMES, field_get_w08(c, entry)));
  // Child 3 belongs to this layout alone: results_show switches it off when it brings up the
  // figures, which are switched off here instead.
  res_disable(c, s, 3, false);
  for (s32 id : {5, 7, 9, 23, 24, 8, 21, 22, 11, 27, 12, 28}) res_disable(c, s, id, true);
  res_disable(c, s, RES_CMD3, res_locked(c, s));
  res_disable(c, s, RES_CMD2, false);
  res_disable(c, s, RES_CMD1, false);
}
GUEST_FUNCTION(results_show_plain, 0x2a7d50)

void results_show(GuestContext& c, u32 s) {
  const u32 main = ui_screen_find(c, RESULTS_MAIN_ID);
  // The node must be stored before the texts are set, because the res_ helpers find their children
  // through this word.
  mem_store32(s + RESULTS_MAIN, main);
  if (main != 0) mem_store32(main + US_INPUT_LISTENER, s + RESULTS_CALLBACK);
  cxx_vcall(c, s, MOBJ_OP_REFRESH);
  if (main != 0) {
    ui_node_transition_in(c, main);
    ui_node_set_visible(c, main, 1);
  }
  if (!res_stats_shown()) {
    results_show_plain(c, s);
    return;
  }
  const s32 index = s32(mem_load32(s + RESULTS_ENTRY));
  const u32 entry = res_entry(c, s);
  const s32 row2 = s32(mem_load32(entry + PEN_W52));
  for (u32 k = 0; k < 2; ++k) {
    mem_store32(s + res_target(0, k), field_get_w16_indexed(c, entry, s32(k)));
    // A word of -1 means the entry has no single figure for the second row, so each column takes
    // its own float, converted to an integer. Any other value is used for both columns.
    if (row2 == -1) {
      mem_store32(s + res_target(1, k), u32(fpu_cvt_w(pentry_get_f32(c, entry, s32(k)))));
      if (k == 0) res_text(c, s, 9, ui_string_get(c, RES_BANK_LABELS, RES_ROW2_FLOAT_LABEL));
    } else {
      mem_store32(s + res_target(1, k), u32(row2));
      if (k == 0) res_text(c, s, 9, ui_string_get(c, RES_BANK_LABELS, RES_ROW2_WORD_LABEL));
    }
  }
  // A second figure of 150 gives a first figure of 250. This has to stand after the loop that
  // loads the second target and before the code that clears it for entries without a second
  // column.
  if (index == RES_OFFSET_ENTRY)
    mem_store32(s + res_target(0, 0), u32(RES_OFFSET_TOTAL - s32(mem_load32(s + res_target(0, 1)))));
  if (index == RES_FIXED_ENTRY) {
    mem_store32(s + res_target(0, 0), 1);
    mem_store32(s + res_target(0, 1), 1);
  }
  // Once the count has run in this visit, the phase starts at done and the shown values equal the
  // targets, so the step at the end just enables the commands.
  const bool tallied = mem_load8(MENU_VISIT_TALLIED) != 0;
  mem_store8(s + RESULTS_LOOPING, tallied ? 1 : 0);
  mem_store32(s + RESULTS_PHASE, tallied ? u32(RESULTS_PHASE_DONE) : 0);
  mem_storef(s + RESULTS_CLOCK, 0.0f);
  for (u32 r = 0; r < 2; ++r)
    for (u32 k = 0; k < 2; ++k)
      mem_store32(s + res_shown(r, k), tallied ? mem_load32(s + res_target(r, k)) : 0);
  // Uses the column 2 target before a missing second column clears it.
  mem_storef(s + RESULTS_RATE, res_rate(s, 0));
  res_disable(c, s, 3, true);
  res_text(c, s, 4, ui_string_get(c, RES_BANK_NAMES, field_get_w08(c, entry)));
  const u32 record = namedrec_find(c, field_get_w04(c, entry));
  const u32 label = record == 0 ? 0 : mem_load32(record + NREC_LABEL);
  mem_store8(s + RESULTS_COLUMN2, label != 0 ? 1 : 0);
  // With no label there is no second column. Its targets become 0 so that counting does not wait
  // for figures that are not on screen.
  if (label == 0) {
    mem_store32(s + res_target(1, 1), 0);
    mem_store32(s + res_target(0, 1), 0);
  } else {
    res_text(c, s, 7, ui_string_get(c, RES_BANK_LABELS, label));
  }
  for (s32 id : {7, 22, 24}) res_disable(c, s, id, label == 0);
  const s32 d = state_get_w08(c, MENU_GAME_STATE);
  // A stored difficulty of 1 selects name 24 and 2 selects name 25; any other value falls back to
  // name 23.
  res_text(c, s, 27, ui_string_get(c, RES_BANK_NAMES, u32(RES_DIFFICULTY0 + (d == 2 ? 2 : d == 1 ? 1 : 0))));
  if (index == RES_COUNT_ENTRY) {
    res_text(c, s, 12, ui_string_get(c, RES_BANK_LABELS, RES_COUNT_LABEL));
    const s32 n = s32(mem_load32(entry + PEN_RESULT));
    // The count shown is one less than the stored result, with 0 staying 0: a stored 5 shows 4,
    // and both 1 and 0 show 0.
    u16str_from_int(c, s + RESULTS_EXTRA_TEXT, n == 0 ? 0 : n - 1);
    res_text(c, s, 28, s + RESULTS_EXTRA_TEXT);
  } else {
    res_text(c, s, 12, ui_string_get(c, RES_BANK_LABELS, RES_EXTRA_LABEL));
    res_text(c, s, 28, ui_string_get(c, RES_BANK_LABELS,
                                     mem_load8(s + RESULTS_BONUS) != 0 ? RES_EXTRA_YES : RES_EXTRA_NO));
  }
  // Until the count is over the commands stay off; res_enable_commands then applies the same lock
  // test to 103.
  res_disable(c, s, RES_CMD3, res_locked(c, s) || !tallied);
  res_disable(c, s, RES_CMD2, !tallied);
  res_disable(c, s, RES_CMD1, !tallied);
  // This step fills in the starting figures before the first frame is drawn, and a row with
  // nothing to count is already finished here.
  results_tally_step(c, s, 0.0f);
  results_refresh_numbers(c, s);
}
GUEST_FUNCTION(results_show, 0x2a7f10)

void results_on_input(GuestContext& c, u32 s, u32 mask) {
  // Until both rows are done the other buttons are ignored, so leaving takes a confirm for each
  // row still counting and then one more press.
  if (s32(mem_load32(s + RESULTS_PHASE)) < RESULTS_PHASE_DONE) {
    // Each press ends one phase: the clock makes every value of the row reach its target.
    if ((mask & UI_INPUT_CONFIRM) == 0) return;
    mem_storef(s + RESULTS_CLOCK, RES_SKIP_CLOCK);
    results_tally_step(c, s, 0.0f);
    results_refresh_numbers(c, s);
    return;
  }
  const u32 main = res_main(s);
  if ((mask & UI_INPUT_BACK) != 0) {
    menu_loop_sound_stop(c);
    table_play_sound(c, RES_SOUND_BACK);
    // The main screen is put away while the chooser is open, and results_update shows it again if
    // the player cancels.
    chooser_open(c, s + RESULTS_CHOOSER);
    if (main != 0) {
      ui_node_set_visible(c, main, 0);
      ui_node_close(c, main, 1);
    }
    return;
  }
  if ((mask & UI_INPUT_CONFIRM) != 0) {
    table_play_sound(c, MENU_SOUND_SELECT);
    // The next mode is left as results_open set it, so closing the backdrop leads there.
    if (const u32 back = res_backdrop(s); back != 0) ui_node_close(c, back, 1);
    if (main != 0) ui_node_close(c, main, 1);
    return;
  }
  if ((mask & RES_INPUT_SAVE) != 0 && !res_locked(c, s)) {
    // The main screen closes behind the save panel; results_update_save brings it back through
    // results_show when the panel is done.
    mcpanel_open(c, s + RESULTS_PANEL, 1, 0, 0);
    if (main != 0) ui_node_close(c, main, 1);
  }
}
GUEST_FUNCTION(results_on_input, 0x2a8400)

u32 results_dtor(GuestContext& c, u32 s, u32 flags) {
  // A null screen is ignored, and the memory is freed only when the low half of flags is positive
  // as a signed value.
  if (s == 0) return 0;
  mem_store32(s + MOBJ_VTABLE, MENU_VT_RESULTS);
  mem_store32(s + MOBJ_VTABLE, MENU_OBJECT_VT);
  if (s16(flags) > 0) operator_delete(c, s);
  return s;
}
GUEST_FUNCTION(results_dtor, 0x2a8520)

}  // namespace guest
